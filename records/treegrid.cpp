/*
 * Holds a tree of rows for a QTreeView in flat parallel arrays indexed by node number, and draws
 * and handles push buttons in the cells of entry rows. TTreeRows collects rows that each name a
 * parent, and setRows moves them into TTreeGridModel, which builds each node's child list and
 * records the node's row among its siblings; a QModelIndex carries the node number as its internal
 * ID. appendNode and removeNode change the tree in place, and removed nodes are only marked dead,
 * so node numbers stay valid and are not reused until the next setRows. TTreeGridView paints the
 * even rows itself and tracks a pressed cell button from press to release, emitting buttonClicked
 * only when the release lands on the same button. TTreeGridDelegate draws those buttons, and draws
 * the blank tick cells of non-entry rows in the colour drawRow has just chosen.
 */
#include "records/treegrid.h"

#include "frame/listpage.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// ---------------------------------------------------------------------------
// Rows being built

void TTreeRows::reserve(int rows)
{
    // A negative count reserves nothing; the texts need textCount_ slots per row, one for each
    // Text or Tree column.
    const size_t n = size_t(std::max(rows, 0));
    ids_.reserve(n);
    parents_.reserve(n);
    entries_.reserve(n);
    pictures_.reserve(n);
    texts_.reserve(n * size_t(textCount_));
}

QString* TTreeRows::append(qint64 id, int parent, bool entry, int picture)
{
    ids_.push_back(id);
    // The parent is checked after the new ID is pushed: only a value from 0 up to size() - 2 is
    // kept, and any other value, -1 included, makes the row top-level.
    parents_.push_back(parent >= 0 && parent < size() - 1 ? parent : -1);
    entries_.push_back(entry ? 1 : 0);
    pictures_.push_back(picture);
    // The row's text slots are added empty; the returned pointer lets the caller fill them in slot
    // order and is only good until the next append grows the store. It is null when there are no
    // text columns.
    texts_.resize(texts_.size() + size_t(textCount_));
    return textCount_ > 0 ? &texts_[texts_.size() - size_t(textCount_)] : nullptr;
}

// ---------------------------------------------------------------------------
// Model

TTreeGridModel::TTreeGridModel(QList<TTreeColumn> columns, QObject* parent)
    : QAbstractItemModel(parent), columns_(std::move(columns))
{
    // Text and Tree columns get consecutive text slots and all others get -1; for columns Id,
    // Tree, Text, Check the slots are -1, 0, 1, -1 and textCount_ ends at 2.
    for (const TTreeColumn& c : columns_) {
        const bool text = c.kind == TTreeColumnKind::Text || c.kind == TTreeColumnKind::Tree;
        textSlots_.push_back(text ? textCount_++ : -1);
    }
}

int TTreeGridModel::columnOf(TTreeColumnKind kind) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].kind == kind)
            return c;
    return -1;
}

void TTreeGridModel::setPictures(QList<QPixmap> pictures) { pictures_ = std::move(pictures); }

void TTreeGridModel::setTitles(const QStringList& titles)
{
    // Extra titles are ignored and columns without a title keep their old one; the whole header is
    // then announced as changed.
    for (int c = 0; c < columns_.size() && c < titles.size(); ++c)
        columns_[c].title = titles[c];
    if (!columns_.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

void TTreeGridModel::setRows(TTreeRows rows)
{
    beginResetModel();
    const size_t n = rows.ids_.size();
    ids_ = std::move(rows.ids_);
    parents_ = std::move(rows.parents_);
    entries_ = std::move(rows.entries_);
    pictureIndex_ = std::move(rows.pictures_);
    // Node numbers are the builder's row numbers, and every node starts live and unticked.
    live_.assign(n, 1);
    checked_.assign(n, 0);
    // The builder's slots become the model's when the column count agrees;
    // otherwise each row's texts are copied into place.
    if (rows.textCount_ == textCount_) {
        texts_ = std::move(rows.texts_);
    } else {
        texts_.assign(n * size_t(textCount_), QString());
        // Slots past the builder's count stay empty, and the builder's extra slots are dropped.
        const size_t common = size_t(std::min(rows.textCount_, textCount_));
        for (size_t i = 0; i < n; ++i)
            for (size_t t = 0; t < common; ++t)
                texts_[i * size_t(textCount_) + t] = std::move(rows.texts_[i * size_t(rows.textCount_) + t]);
    }
    // Each node goes to the end of its parent's list, or of top_ when its parent is -1, and rows_
    // records that position as the row its QModelIndex uses.
    children_.assign(n, {});
    top_.clear();
    rows_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        std::vector<int>& siblings = parents_[i] < 0 ? top_ : children_[size_t(parents_[i])];
        rows_[i] = int(siblings.size());
        siblings.push_back(int(i));
    }
    endResetModel();
}

// Clearing is a reset with an empty builder of the same text width, so every node number is
// dropped.
void TTreeGridModel::clear() { setRows(TTreeRows(textCount_)); }

int TTreeGridModel::nodeOfId(qint64 id) const
{
    // A linear scan; dead nodes keep their IDs, so they are skipped, and the first live match
    // wins.
    for (size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id && live_[i])
            return int(i);
    return -1;
}

int TTreeGridModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // The internal ID is the node number; an index to a removed node gives -1.
    const int node = int(index.internalId());
    return isLive(node) ? node : -1;
}

QModelIndex TTreeGridModel::indexOf(int node, int column) const
{
    if (!isLive(node) || column < 0 || column >= columns_.size())
        return {};
    // The row is the node's place among its siblings, which setRows, appendNode and removeNode
    // keep current.
    return createIndex(rows_[size_t(node)], column, quintptr(node));
}

bool TTreeGridModel::isLive(int node) const { return node >= 0 && size_t(node) < live_.size() && live_[size_t(node)]; }
// A dead or unknown node reports one below kRootId, so it cannot be taken for the root's ID.
qint64 TTreeGridModel::id(int node) const { return isLive(node) ? ids_[size_t(node)] : qvtree::kRootId - 1; }
bool TTreeGridModel::isEntry(int node) const { return isLive(node) && entries_[size_t(node)]; }
int TTreeGridModel::parentNode(int node) const { return isLive(node) ? parents_[size_t(node)] : -1; }
int TTreeGridModel::picture(int node) const { return isLive(node) ? pictureIndex_[size_t(node)] : -1; }
bool TTreeGridModel::isChecked(int node) const { return isLive(node) && checked_[size_t(node)]; }

QString TTreeGridModel::text(int node, int column) const
{
    if (!isLive(node) || column < 0 || column >= columns_.size())
        return {};
    // An Id column has no text slot; its text is the ID itself.
    if (columns_[column].kind == TTreeColumnKind::Id)
        return QString::number(ids_[size_t(node)]);
    const int slot = textSlot(column);
    return slot < 0 ? QString() : texts_[size_t(node) * size_t(textCount_) + size_t(slot)];
}

std::vector<int> TTreeGridModel::shownNodes() const
{
    std::vector<int> out;
    // Dead nodes are never reached, because removeNode takes them out of their parent's list.
    out.reserve(ids_.size());
    // Depth first without recursion: a stack of (siblings, next position).
    std::vector<std::pair<const std::vector<int>*, size_t>> stack{{&top_, 0}};
    while (!stack.empty()) {
        auto& [siblings, next] = stack.back();
        if (next >= siblings->size()) {
            stack.pop_back();
            continue;
        }
        // The position advances before the push, because the push may move the stack and leave the
        // bound references dangling.
        const int node = (*siblings)[next++];
        out.push_back(node);
        stack.push_back({&children_[size_t(node)], 0});
    }
    return out;
}

int TTreeGridModel::appendNode(int parent, qint64 id, bool entry, int picture, const QStringList& texts)
{
    // -1 appends at the top level, and any other parent must be live. The new node goes last among
    // its siblings, so its row is the current sibling count.
    if (parent != -1 && !isLive(parent))
        return -1;
    const std::vector<int>& siblings = childrenOf(parent);
    const int row = int(siblings.size());
    // indexOf(-1) is invalid, which the view takes as the top level.
    beginInsertRows(indexOf(parent), row, row);
    const int node = int(ids_.size());
    ids_.push_back(id);
    parents_.push_back(parent);
    rows_.push_back(row);
    entries_.push_back(entry ? 1 : 0);
    live_.push_back(1);
    checked_.push_back(0);
    pictureIndex_.push_back(picture);
    // Missing texts are blank and extra ones are dropped.
    for (int t = 0; t < textCount_; ++t)
        texts_.push_back(t < texts.size() ? texts[t] : QString());
    children_.emplace_back();
    (parent < 0 ? top_ : children_[size_t(parent)]).push_back(node);
    endInsertRows();
    return node;
}

void TTreeGridModel::setText(int node, int column, const QString& text)
{
    // Only Text and Tree cells can be set; Id and Check cells have no slot.
    if (!isLive(node) || column < 0 || column >= columns_.size() || textSlot(column) < 0)
        return;
    texts_[size_t(node) * size_t(textCount_) + size_t(textSlot(column))] = text;
    const QModelIndex cell = indexOf(node, column);
    Q_EMIT dataChanged(cell, cell);
}

void TTreeGridModel::removeNode(int node)
{
    if (!isLive(node))
        return;
    const int parent = parents_[size_t(node)];
    const int row = rows_[size_t(node)];
    // Only the node's own row is announced as removed; its descendants leave the view with it.
    beginRemoveRows(indexOf(parent), row, row);
    std::vector<int>& siblings = parent < 0 ? top_ : children_[size_t(parent)];
    siblings.erase(siblings.begin() + row);
    // Later siblings move up one row, so their rows_ must follow: removing b from a, b, c gives c
    // row 1.
    for (size_t r = size_t(row); r < siblings.size(); ++r)
        rows_[size_t(siblings[r])] = int(r);
    // The rows below go with it; their slots stay, unused.
    std::vector<int> below{node};
    // Dead nodes keep their numbers and IDs, so node numbers held elsewhere stay valid; their
    // texts are cleared to free the strings.
    while (!below.empty()) {
        const int n = below.back();
        below.pop_back();
        live_[size_t(n)] = 0;
        for (int child : children_[size_t(n)])
            below.push_back(child);
        children_[size_t(n)].clear();
        for (int t = 0; t < textCount_; ++t)
            texts_[size_t(n) * size_t(textCount_) + size_t(t)].clear();
    }
    endRemoveRows();
}

QModelIndex TTreeGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columns_.size() || row < 0)
        return {};
    // An invalid parent means the top level; a valid one that names a dead node has no children.
    const int p = parent.isValid() ? nodeOf(parent) : -1;
    if (parent.isValid() && p < 0)
        return {};
    const std::vector<int>& siblings = childrenOf(p);
    if (size_t(row) >= siblings.size())
        return {};
    return createIndex(row, column, quintptr(siblings[size_t(row)]));
}

QModelIndex TTreeGridModel::parent(const QModelIndex& child) const
{
    const int node = nodeOf(child);
    // A top-level node's parent is -1, whose index is invalid, which is the top level.
    return node < 0 ? QModelIndex() : indexOf(parents_[size_t(node)]);
}

int TTreeGridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(top_.size());
    // Only the first column holds the rows below, as a tree view asks.
    if (parent.column() != 0)
        return 0;
    const int node = nodeOf(parent);
    return node < 0 ? 0 : int(children_[size_t(node)].size());
}

int TTreeGridModel::columnCount(const QModelIndex&) const { return int(columns_.size()); }

bool TTreeGridModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TTreeGridModel::data(const QModelIndex& index, int role) const
{
    const int node = nodeOf(index);
    if (node < 0 || index.column() >= columns_.size())
        return {};
    // The row ID is given for every column, whatever its kind.
    if (role == kListRowIdRole)
        return ids_[size_t(node)];
    const TTreeColumn& column = columns_[index.column()];
    switch (column.kind) {
    case TTreeColumnKind::Id:
        if (role == Qt::DisplayRole)
            return QString::number(ids_[size_t(node)]);
        break;
    case TTreeColumnKind::Check:
        // Rows that are not entries return no check state, so no box is drawn for them.
        if (role == Qt::CheckStateRole && entries_[size_t(node)])
            return checked_[size_t(node)] ? Qt::Checked : Qt::Unchecked;
        break;
    case TTreeColumnKind::Tree:
        if (role == Qt::DecorationRole) {
            const int p = pictureIndex_[size_t(node)];
            return p >= 0 && p < pictures_.size() ? QVariant(pictures_[p]) : QVariant();
        }
        // A Tree cell also shows its text through the Text handling below.
        [[fallthrough]];
    case TTreeColumnKind::Text:
        // The tip shows a text the column is too narrow for.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return texts_[size_t(node) * size_t(textCount_) + size_t(textSlot(index.column()))];
        break;
    }
    return {};
}

bool TTreeGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int node = nodeOf(index);
    // Only ticking an entry's Check cell is accepted; any value other than Qt::Checked unticks it.
    if (node < 0 || role != Qt::CheckStateRole || columns_[index.column()].kind != TTreeColumnKind::Check
        || !entries_[size_t(node)])
        return false;
    checked_[size_t(node)] = value.toInt() == Qt::Checked ? 1 : 0;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TTreeGridModel::flags(const QModelIndex& index) const
{
    const int node = nodeOf(index);
    if (node < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only an entry's tick can be changed; no cell takes typed text.
    if (columns_[index.column()].kind == TTreeColumnKind::Check && entries_[size_t(node)])
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TTreeGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size() || role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    return columns_[section].title;
}

// ---------------------------------------------------------------------------
// Delegate

namespace {

// The button sits at the cell's right edge, a pixel inside it, wide enough
// for its caption.
QRect buttonIn(const QRect& cell, const TTreeColumn& column, const QFontMetrics& metrics)
{
    // With a cell from x 100 to 199 and a width of 40, the left edge is 160, and the inset gives
    // 161 to 198. The left edge never passes the cell's own.
    const int width = std::max(column.buttonWidth, metrics.horizontalAdvance(column.button) + 12);
    QRect r = cell;
    r.setLeft(std::max(cell.left(), cell.right() - width + 1));
    return r.adjusted(1, 1, -1, -1);
}

const TTreeGridModel* gridModel(const QModelIndex& index)
{
    // Null for an index of any other model, which then gets the plain base painting.
    return qobject_cast<const TTreeGridModel*>(index.model());
}

// The button column of a cell of an entry row; null when the cell has none.
const TTreeColumn* buttonColumn(const QModelIndex& index)
{
    const TTreeGridModel* model = gridModel(index);
    if (!model || index.column() < 0 || index.column() >= model->columns().size())
        return nullptr;
    const TTreeColumn& column = model->columns()[index.column()];
    // Rows that are not entries, and columns without a caption, have no button.
    return !column.button.isEmpty() && model->isEntry(model->nodeOf(index)) ? &column : nullptr;
}

}  // namespace

TTreeGridDelegate::TTreeGridDelegate(TTreeGridView* view) : QStyledItemDelegate(view), view_(view) {}

QRect TTreeGridDelegate::buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TTreeColumn* column = buttonColumn(index);
    return column ? buttonIn(option.rect, *column, option.fontMetrics) : QRect();
}

void TTreeGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TTreeGridModel* model = gridModel(index);
    if (!model) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int node = model->nodeOf(index);
    const bool selected = option.state & QStyle::State_Selected;
    // This uses the background that drawRow stored for this row just before the base row drawing
    // reached the delegate.
    if (model->columns()[index.column()].kind == TTreeColumnKind::Check && !model->isEntry(node)) {
        // The root and the folders take no tick: their cell is one plain fill.
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(option.rect, selected ? option.palette.brush(group, QPalette::Highlight)
                                                : QBrush(view_->rowBackground()));
        return;
    }
    const QRect button = buttonRect(option, index);
    if (button.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The whole cell takes the row's selection; the text stops at the button.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, option.widget);
    // A two pixel gap is kept between the text and the button.
    cell.rect.setRight(button.left() - 2);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    QStyleOptionButton push;
    push.rect = button;
    push.text = model->columns()[index.column()].button;
    push.palette = option.palette;
    push.fontMetrics = option.fontMetrics;
    // The button looks pressed only while the view tracks a press on this very cell.
    push.state = QStyle::State_Enabled
                 | (view_->pressedButton() == QPersistentModelIndex(index) ? QStyle::State_Sunken : QStyle::State_Raised);
    style->drawControl(QStyle::CE_PushButton, &push, painter, option.widget);
}

// ---------------------------------------------------------------------------
// View

TTreeGridView::TTreeGridView(QWidget* parent) : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAlternatingRowColors(false);  // drawRow paints the even rows
    setAllColumnsShowFocus(true);
    setWordWrap(false);
    setExpandsOnDoubleClick(false);  // a double click edits
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    // The delegate is a child of the view and draws the cell buttons and the blank tick cells.
    setItemDelegate(new TTreeGridDelegate(this));
}

TTreeGridModel* TTreeGridView::treeModel() const { return qobject_cast<TTreeGridModel*>(model()); }

void TTreeGridView::applyColumnLayout()
{
    const TTreeGridModel* grid = treeModel();
    if (!grid)
        return;
    for (int c = 0; c < grid->columns().size(); ++c) {
        const TTreeColumn& column = grid->columns()[c];
        // Id columns are always hidden; a width of 0 or less leaves the view's own width.
        setColumnHidden(c, column.hidden || column.kind == TTreeColumnKind::Id);
        if (column.width > 0)
            setColumnWidth(c, column.width);
    }
    const int tree = grid->columnOf(TTreeColumnKind::Tree);
    // The expand arrows go in the Tree column, or in the first column when there is none.
    setTreePosition(tree < 0 ? 0 : tree);
}

int TTreeGridView::selectedNode() const
{
    const TTreeGridModel* grid = treeModel();
    if (!grid || !selectionModel())
        return -1;
    const QModelIndex shown = ShownIndex(*this);
    // -1 when ShownIndex gives an invalid index or one that names a removed node.
    return shown.isValid() ? grid->nodeOf(shown) : -1;
}

void TTreeGridView::selectNode(int node)
{
    const TTreeGridModel* grid = treeModel();
    if (!grid || !selectionModel())
        return;
    const QModelIndex index = grid->indexOf(node);
    // A dead or unknown node clears the selection instead.
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    // Each folder above the row is expanded first, so the row can be shown and scrolled to.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

QRect TTreeGridView::cellButtonRect(const QModelIndex& index) const
{
    const TTreeColumn* column = buttonColumn(index);
    // A hidden column has no button to hit, so clicks there never count.
    return column && !isColumnHidden(index.column()) ? buttonIn(visualRect(index), *column, fontMetrics()) : QRect();
}

void TTreeGridView::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const
{
    // Rows are all one height, so the position gives the row's number as
    // shown, which decides its colour whatever is folded above it.
    const int height = std::max(1, options.rect.height());
    // With rows of 20 pixels, a row drawn at y 40 in a view scrolled by 20 is shown row 3, so it
    // is odd and keeps the base colour.
    const bool even = ((options.rect.top() + verticalOffset()) / height) % 2 == 0;
    // This is stored for the delegate, which fills the blank tick cells with it; selected even
    // rows keep the selection colour from the base drawing.
    rowBackground_ = even ? kListEvenRowColour : options.palette.color(QPalette::Base);
    if (even && !(selectionModel() && selectionModel()->isSelected(index)))
        painter->fillRect(options.rect, kListEvenRowColour);
    QTreeView::drawRow(painter, options, index);
}

void TTreeGridView::mousePressEvent(QMouseEvent* event)
{
    // The base class handles selection first, and the press is then recorded if it hit a button.
    QTreeView::mousePressEvent(event);
    pressButtonAt(event);
}

void TTreeGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on a button is one more click on it, not an edit.
    if (!pressButtonAt(event))
        QTreeView::mouseDoubleClickEvent(event);
}

void TTreeGridView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (!pressed_.isValid())
        return;
    // The press is dropped and its cell repainted raised, whether or not the click counts.
    const QModelIndex was = pressed_;
    pressed_ = QPersistentModelIndex();
    viewport()->update(visualRect(was));
    const QPoint at = event->position().toPoint();
    // A click counts only when the left button is released over the same cell's button, so moving
    // off the button before releasing cancels it.
    if (event->button() == Qt::LeftButton && indexAt(at) == was && cellButtonRect(was).contains(at))
        Q_EMIT buttonClicked(was);
}

bool TTreeGridView::pressButtonAt(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // An empty spot gives an invalid index and an empty rectangle, so a press there never counts.
    if (event->button() != Qt::LeftButton || !cellButtonRect(index).contains(at))
        return false;
    // pressed_ is a persistent index, so it follows the cell while rows above it are inserted or
    // removed.
    pressed_ = index;
    viewport()->update(visualRect(index));
    return true;
}
