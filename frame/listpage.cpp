/*
 * Builds, shows and fits a list grid of records. TListRows collects the rows before loading: ids,
 * picture indexes, colours, and texts that are either held per row or bound to a result-table
 * column and made only when a cell is shown. TListGridModel::setRows takes these arrays over in
 * one reset and serves them to a TListGridView, and sort reorders the parallel arrays through one
 * permutation. TListPage ties a model to its view and fits the column widths, measuring only the
 * longest texts and sharing one width among texts of one figure form through TextWidths. It also
 * gives spare or missing room to the free text columns, keeps the chosen record across reloads by
 * its id, searches, and enables the edit buttons.
 */
#include "frame/listpage.h"

#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QTreeView>
#include <QScrollBar>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Text, Link and Memo columns are the only ones given a text slot; every other kind shows an id, a
// row number, a tick or a picture.
bool isTextKind(TListColumnKind kind)
{
    return kind == TListColumnKind::Text || kind == TListColumnKind::Link || kind == TListColumnKind::Memo;
}

// Whether the font gives every figure 0-9 one advance.
bool FiguresAlike(const QFontMetrics& metrics)
{
    // Each figure is compared with the advance of '0'; a single figure that differs returns false,
    // and TextWidths then measures every text by itself.
    const int zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char figure = '1'; figure <= '9'; ++figure)
        if (metrics.horizontalAdvance(QLatin1Char(figure)) != zero)
            return false;
    return true;
}

// A text with its figures 1-9 written as 0.
QString FigureForm(const QString& text)
{
    // The result has the text's length, and every figure becomes '0': "3,750.25" becomes
    // "0,000.00", so all amounts written this way share one form.
    QString form(text.size(), Qt::Uninitialized);
    QChar* out = form.data();
    for (const QChar ch : text)
        *out++ = ch >= QLatin1Char('1') && ch <= QLatin1Char('9') ? QLatin1Char('0') : ch;
    return form;
}

// The widths of a column's texts, each form measured once. Texts that differ
// only in their figures 0-9 share a form when the font gives every figure
// one advance, as the fonts of a desktop do: a column of dates, times or
// amounts then costs a few measures instead of one per row. A form whose
// first text is not as wide as the form itself (a font that kerns figures)
// has its texts measured one by one.
class TextWidths {
public:
    // The metrics are held by reference, so they must outlive this object.
    TextWidths(const QFontMetrics& metrics, int margins)
        : metrics_(metrics), margins_(margins), figuresAlike_(FiguresAlike(metrics))
    {
    }

    // Returns the text's advance plus the margins. The text is first turned into its figure form.
    // When that form was looked up on the call before, the width from that call is reused.
    // Otherwise the width is found in widths_, or the form is measured and stored. For example,
    // "1,250" and "3,999" both have the form "0,000": the first is measured, and the second is
    // answered from the stored width with no measure.
    int operator()(const QString& text)
    {
        if (!figuresAlike_)
            return measure(text);
        // The form is written into one buffer, and a run of texts of one
        // form (a column of dates) is answered without a look-up.
        form_.resize(text.size());
        QChar* out = form_.data();
        for (const QChar ch : text)
            *out++ = ch >= QLatin1Char('1') && ch <= QLatin1Char('9') ? QLatin1Char('0') : ch;
        // last_ is -2 until the first look-up, so the first text is looked up even when its form
        // is empty and matches the empty lastForm_.
        if (last_ < -1 || QStringView(form_) != QStringView(lastForm_)) {
            const auto known = widths_.constFind(form_);
            if (known != widths_.constEnd()) {
                last_ = known.value();
                lastForm_ = known.key();
            } else {
                // lastForm_ is a copy, because form_ is rewritten on the next call; that copy is
                // also the key stored in widths_.
                lastForm_ = QString(form_.constData(), form_.size());
                const int width = measure(lastForm_);
                // The form's width counts for all its texts only when the text is its own form or
                // measures exactly as wide; otherwise -1 is stored and every text of the form is
                // measured.
                last_ = lastForm_ == text || measure(text) == width ? width : -1;
                widths_.insert(lastForm_, last_);
            }
        }
        // A form marked -1 has its text measured here on each call.
        return last_ >= 0 ? last_ : measure(text);
    }

    // The width of a text given as its stored UTF-8 bytes; `text` makes the
    // string, only for the first text of a form (or every text of a form
    // whose texts differ in width). Digits are single bytes in UTF-8, so
    // texts whose bytes share a form share it as strings too.
    int ofUtf8(QByteArrayView utf8, const std::function<QString()>& text)
    {
        // With figures of different advances there are no shared forms, so every text is made and
        // measured.
        if (!figuresAlike_)
            return (*this)(text());
        byteForm_.resize(utf8.size());
        char* out = byteForm_.data();
        for (const char ch : utf8)
            *out++ = ch >= '1' && ch <= '9' ? '0' : ch;
        // A column holds a few forms, often in turns (phone numbers of four
        // and five figures): the forms met last answer without a look-up.
        for (const RecentForm& recent : recentForms_)
            if (recent.width >= 0 && recent.form == byteForm_)
                return recent.width;
        // The look-up key wraps the buffer without copying; a copy is made only when a new form is
        // inserted below.
        const auto known = byteForms_.constFind(QByteArray::fromRawData(byteForm_.constData(), byteForm_.size()));
        // A known form stored as -1 falls through, so its text is made and measured each time.
        if (known != byteForms_.cend() && known.value() >= 0) {
            rememberForm(known.key(), known.value());
            return known.value();
        }
        // The call through operator() leaves last_ at the string form's width, or at -1 when the
        // texts of that form differ.
        const int width = (*this)(text());
        // A byte form is inserted once, on its first text; a known form marked -1 is neither
        // inserted again nor remembered.
        if (known == byteForms_.cend()) {
            const auto added = byteForms_.insert(QByteArray(byteForm_.constData(), byteForm_.size()), last_);
            rememberForm(added.key(), last_);
        }
        return width;
    }

private:
    // Every width includes the margins given at construction, so callers compare whole cell
    // widths.
    int measure(const QString& text) const { return metrics_.horizontalAdvance(text) + margins_; }

    const QFontMetrics& metrics_;
    const int margins_;
    const bool figuresAlike_;
    QHash<QString, int> widths_;  // -1: measured text by text
    QString form_;                // the buffer
    QString lastForm_;            // the form looked up last, and its width
    // -2 means no form has been looked up yet; -1 means the texts of the last form are measured
    // one by one; 0 or more is the shared width.
    int last_ = -2;
    QByteArray byteForm_;                // the buffer of ofUtf8
    QHash<QByteArray, int> byteForms_;  // as widths_, by the forms of stored bytes
    // The byte forms met last whose texts share a width, the oldest replaced first.
    struct RecentForm {
        QByteArray form;
        int width = -1;
    };
    // A ring of four: an unused entry keeps width -1, so an empty byte form cannot match it in
    // ofUtf8.
    RecentForm recentForms_[4];
    int nextRecent_ = 0;

    void rememberForm(const QByteArray& form, int width)
    {
        // Forms whose texts differ in width are kept out of the ring, so every entry found there
        // is a width to return as it stands.
        if (width < 0)
            return;
        recentForms_[nextRecent_] = {form, width};
        // Wraps around the ring: after slot 3 the next form written goes to slot 0, which replaces
        // the oldest.
        nextRecent_ = (nextRecent_ + 1) % int(std::size(recentForms_));
    }
};

}  // namespace

// The expression is static, so it is compiled once. Leading and trailing spaces are allowed. "5
// KB" and "-12 %" match, while "5 kg" does not, because only the listed unit words may follow a
// number. A time alone such as "9:05:30" matches the last alternative.
bool ListTextIsFigure(const QString& text)
{
    // Numbers with an optional sign, thousands and decimal marks, a currency
    // or unit word after them; dates with "/", "-" or "." and an optional
    // time; times alone.
    static const QRegularExpression figure(QStringLiteral(
        "^\\s*(?:[-+]?[0-9][0-9.,' ]*(?:\\s?(?:%|€|\\$|[KMGT]?B|bytes?))?"
        "|[0-9]{1,4}[/.-][0-9]{1,2}[/.-][0-9]{1,4}(?:[ T][0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?)?"
        "|[0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?)\\s*$"));
    return figure.match(text).hasMatch();
}

// The picture is a 14 by 14 white box with a green tick on a transparent ground. It is drawn on
// the first call only, and headerData shows it over the tick column.
QPixmap ListCheckHeaderPicture()
{
    static const QPixmap picture = [] {
        QPixmap p(14, 14);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(0.5, 0.5, 12, 12));
        painter.setPen(QPen(QColor(0x10, 0x60, 0x10), 2));
        painter.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(5.5, 10), QPointF(10.5, 3.5)}));
        return p;
    }();
    return picture;
}

// ---------------------------------------------------------------------------
// Rows

void TListRows::reserve(int rows)
{
    // The pictures take pictureCount_ indexes per row and the texts take rowTexts() per row; row
    // indexes into the table are kept only once a slot is bound.
    ids_.reserve(size_t(rows));
    pictures_.reserve(size_t(rows) * size_t(pictureCount_));
    colours_.reserve(size_t(rows));
    texts_.reserve(size_t(rows) * size_t(rowTexts()));
    if (!bindings_.empty())
        tableRows_.reserve(size_t(rows));
}

QString* TListRows::append(qint64 id, int picture)
{
    // The first picture slot gets the given index and the other slots get 0 from the resize. The
    // colour starts at 0, which means none, and the table row at -1 until appendFrom sets it. The
    // pointer returned is to this row's texts, or null when rows hold no texts of their own. Since
    // it points into a vector, it is valid only until the next append.
    ids_.push_back(id);
    pictures_.push_back(picture);
    pictures_.resize(pictures_.size() + size_t(pictureCount_ - 1));
    colours_.push_back(0);
    if (!bindings_.empty())
        tableRows_.push_back(-1);
    const int own = rowTexts();
    texts_.resize(texts_.size() + size_t(own));
    return own ? &texts_[texts_.size() - size_t(own)] : nullptr;
}

void TListRows::bindSlot(int slot, const orm::ResultTable& table, int column, TListTextFormat format, TListTextTip tip,
                         TListTextKey key)
{
    // Binding must happen before any row is added; without asserts a late call returns silently.
    // The first binding sizes bindings_ to one entry per text slot. The key is kept only together
    // with a format, because slotText uses it only to cache formatted texts.
    Q_ASSERT(ids_.empty());
    if (slot < 0 || slot >= textCount_ || column < 0 || column >= table.columnCount() || !ids_.empty())
        return;
    if (bindings_.empty())
        bindings_.resize(size_t(textCount_));
    table_ = table;
    bindings_[size_t(slot)] = {column, format, tip, format ? key : nullptr};
}

// The source's text function is required. kSourceColumn marks the slot as read through the
// source's functions rather than through a table column.
void TListRows::bindSlot(int slot, TListSlotSource source)
{
    Q_ASSERT(ids_.empty());
    if (slot < 0 || slot >= textCount_ || !source.text || !ids_.empty())
        return;
    if (bindings_.empty())
        bindings_.resize(size_t(textCount_));
    Binding& b = bindings_[size_t(slot)];
    b = Binding();
    b.column = kSourceColumn;
    b.source = std::move(source);
}

// The table row ties this list row to a row of the bound table; it is ignored while no slot is
// bound.
void TListRows::appendFrom(qint64 id, int tableRow, int picture)
{
    append(id, picture);
    if (!tableRows_.empty())
        tableRows_.back() = tableRow;
}

// Only the last appended row is set. Without bindings, the text goes into the row's block at row ×
// textCount_ + slot. With bindings, only a slot whose binding has column -1 takes a text, kept in
// ownTexts_ under the row's id, so rows sharing an id share the text; a bound slot ignores the
// call.
void TListRows::setText(int slot, const QString& text)
{
    if (ids_.empty() || slot < 0 || slot >= textCount_)
        return;
    if (bindings_.empty())
        texts_[(ids_.size() - 1) * size_t(textCount_) + size_t(slot)] = text;
    else if (bindings_[size_t(slot)].column == -1)
        ownTexts_.insert({ids_.back(), slot}, text);
}

// Sets a picture slot of the last appended row; an index outside the range of slots is ignored.
void TListRows::setPicture(int slot, int index)
{
    if (!ids_.empty() && slot >= 0 && slot < pictureCount_)
        pictures_[(ids_.size() - 1) * size_t(pictureCount_) + size_t(slot)] = index;
}

// Applies to the last appended row; an invalid colour leaves the row on the alternating colours.
void TListRows::setColour(const QColor& colour)
{
    // An opaque colour always has a non-zero alpha, so 0 can mean none.
    if (!colours_.empty())
        colours_.back() = colour.isValid() ? (colour.rgb() | 0xFF000000u) : 0;
}

// An empty tip is not stored, so the cell falls back to its binding's tip or to its own text.
void TListRows::setTip(int slot, const QString& tip)
{
    if (!ids_.empty() && slot >= 0 && slot < textCount_ && !tip.isEmpty())
        tips_.insert({ids_.back(), slot}, tip);
}

// ---------------------------------------------------------------------------
// Model

TListGridModel::TListGridModel(QList<TListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
    // Each text column takes the next text slot and each picture column the next picture slot;
    // every other column gets -1. For example, the columns Id, Picture, Text, Check and Text give
    // text slots -1, -1, 0, -1, 1 and picture slots -1, 0, -1, -1, -1.
    textSlots_.reserve(size_t(columns_.size()));
    pictureSlots_.reserve(size_t(columns_.size()));
    int pictures = 0;
    for (const TListColumn& c : columns_) {
        textSlots_.push_back(isTextKind(c.kind) ? textCount_++ : -1);
        pictureSlots_.push_back(c.kind == TListColumnKind::Picture ? pictures++ : -1);
    }
    // There is at least one picture slot, so that setPictures(list) and picture(row) have slot 0
    // even without a picture column.
    pictureCount_ = std::max(1, pictures);
    pictures_.resize(size_t(pictureCount_));
}

// Returns the first column of that kind, or -1 when there is none.
int TListGridModel::columnOf(TListColumnKind kind) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].kind == kind)
            return i;
    return -1;
}

// Without a picture column, the list is kept in slot 0 and nothing is repainted.
void TListGridModel::setPictures(QList<QPixmap> pictures)
{
    const int c = columnOf(TListColumnKind::Picture);
    if (c < 0)
        pictures_[0] = std::move(pictures);
    else
        setPictures(c, std::move(pictures));
}

// Only the cells of this column are told to repaint their decoration.
void TListGridModel::setPictures(int column, QList<QPixmap> pictures)
{
    if (column < 0 || column >= columns_.size() || pictureSlot(column) < 0)
        return;
    pictures_[size_t(pictureSlot(column))] = std::move(pictures);
    if (!ids_.empty())
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DecorationRole});
}

// These colours are used for rows that carry no colour of their own; a reset repaints every cell's
// background.
void TListGridModel::setRowColours(const QColor& even, const QColor& odd)
{
    evenColour_ = even;
    oddColour_ = odd;
    if (!ids_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

// Titles beyond the columns are ignored, and columns beyond the titles keep their titles.
void TListGridModel::setTitles(const QStringList& titles)
{
    for (int i = 0; i < columns_.size() && i < titles.size(); ++i)
        columns_[i].title = titles[i];
    if (!columns_.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

// The counts are checked by assertion only, so rows built for another column layout would index
// out of the slot blocks. formattedSlot_ is reset because the cached formatted text belongs to the
// old table. Every tick is cleared.
void TListGridModel::setRows(TListRows rows)
{
    Q_ASSERT(rows.textCount() == textCount_);
    Q_ASSERT(rows.pictureCount() == pictureCount_);
    beginResetModel();
    ids_ = std::move(rows.ids_);
    pictureIndex_ = std::move(rows.pictures_);
    colours_ = std::move(rows.colours_);
    texts_ = std::move(rows.texts_);
    rowTexts_ = rows.rowTexts();
    table_ = std::move(rows.table_);
    bindings_ = std::move(rows.bindings_);
    tableRows_ = std::move(rows.tableRows_);
    ownTexts_ = std::move(rows.ownTexts_);
    formattedSlot_ = -1;
    tips_ = std::move(rows.tips_);
    checked_.assign(ids_.size(), 0);
    endResetModel();
}

// Loads an empty set of rows with the model's own counts, which keeps the assertions in setRows
// true.
void TListGridModel::clear() { setRows(TListRows(textCount_, pictureCount_)); }

// The new row has no table row, so its bound slots show empty until setText gives them an own
// text. Its pictures are 0 and it carries no colour.
int TListGridModel::appendRow(qint64 id)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    ids_.push_back(id);
    pictureIndex_.resize(pictureIndex_.size() + size_t(pictureCount_), 0);
    colours_.push_back(0);
    checked_.push_back(0);
    texts_.resize(texts_.size() + size_t(rowTexts_));
    if (!bindings_.empty())
        tableRows_.push_back(-1);
    endInsertRows();
    return row;
}

// Writes the row's first picture slot, which belongs to the first picture column.
void TListGridModel::setPicture(int row, int index)
{
    const int column = columnOf(TListColumnKind::Picture);
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    pictureIndex_[size_t(row) * size_t(pictureCount_)] = index;
    Q_EMIT dataChanged(this->index(row, column), this->index(row, column));
}

// With bindings, the text is kept as an own text even for a bound slot, and ownText then wins over
// the binding in slotText. Any stored tip for the cell is dropped, so it no longer describes the
// old text.
void TListGridModel::setText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size() || textSlot(column) < 0)
        return;
    const int slot = textSlot(column);
    if (!bindings_.empty())
        ownTexts_.insert({ids_[size_t(row)], slot}, text);
    else
        texts_[size_t(row) * size_t(rowTexts_) + size_t(slot)] = text;
    tips_.remove({ids_[size_t(row)], slot});
    Q_EMIT dataChanged(index(row, column), index(row, column));
}

// Any row outside the model gives id 0.
qint64 TListGridModel::rowId(int row) const
{
    return row >= 0 && row < rowCount() ? ids_[size_t(row)] : 0;
}

int TListGridModel::picture(int row) const
{
    return row >= 0 && row < rowCount() ? pictureIndex_[size_t(row) * size_t(pictureCount_)] : 0;
}

int TListGridModel::picture(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size() || pictureSlot(column) < 0)
        return 0;
    return pictureIndex_[size_t(row) * size_t(pictureCount_) + size_t(pictureSlot(column))];
}

// A row's own colour wins; otherwise even rows, counted from 0, take the even colour. An invalid
// result means no background is given.
QColor TListGridModel::rowColour(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (const QRgb own = colours_[size_t(row)])
        return QColor::fromRgb(own);
    return row % 2 == 0 ? evenColour_ : oddColour_;
}

bool TListGridModel::isChecked(int row) const
{
    return row >= 0 && row < rowCount() && checked_[size_t(row)];
}

// Nothing is emitted when the tick is already as asked, so a repeated call repaints nothing.
void TListGridModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= rowCount() || bool(checked_[size_t(row)]) == checked)
        return;
    checked_[size_t(row)] = checked;
    const int c = columnOf(TListColumnKind::Check);
    if (c >= 0)
        Q_EMIT dataChanged(index(row, c), index(row, c), {Qt::CheckStateRole, kListValueRole});
}

// The pointer points into ownTexts_ and is valid until that hash changes. The empty check avoids
// hashing for every cell of a list with no own texts.
const QString* TListGridModel::ownText(int row, int slot) const
{
    if (ownTexts_.isEmpty())
        return nullptr;
    const auto it = ownTexts_.constFind({ids_[size_t(row)], slot});
    return it == ownTexts_.cend() ? nullptr : &it.value();
}

// The sources are tried in this order: the per-row texts when nothing is bound, an own text, the
// slot's binding, and the row's table row. A source function comes next, then the stored text
// unchanged when there is no format. Null cells and cells that are not text are formatted
// directly. Text cells are formatted once for each run of equal stored bytes, or equal key bytes,
// in one slot, and the result is reused; for example, rows that share a key all show the first
// row's formatted text.
QString TListGridModel::slotText(int row, int slot) const
{
    if (bindings_.empty())
        return texts_[size_t(row) * size_t(rowTexts_) + size_t(slot)];
    if (const QString* own = ownText(row, slot))
        return *own;
    const TListRows::Binding* b = binding(slot);
    if (!b)
        return QString();
    const int tableRow = tableRows_[size_t(row)];
    if (tableRow < 0)
        return QString();
    if (b->source.text)
        return b->source.text(tableRow);
    const orm::ResultColumn& column = table_.column(b->column);
    if (!b->format)
        return column.text(tableRow);
    if (column.kind() != orm::ResultColumn::Kind::Text || column.isNull(tableRow))
        return b->format(column.text(tableRow));
    const QByteArrayView stored = b->key ? b->key(column.utf8(tableRow)) : column.utf8(tableRow);
    if (formattedSlot_ != slot || QByteArrayView(formattedStored_) != stored) {
        formattedShown_ = b->format(column.text(tableRow));
        formattedStored_.resize(stored.size());  // the buffer is kept
        std::memcpy(formattedStored_.data(), stored.data(), size_t(stored.size()));
        formattedSlot_ = slot;
    }
    return formattedShown_;
}

// Any column outside the model, and any column without a text slot, gives an empty text.
QString TListGridModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size() || textSlot(column) < 0)
        return QString();
    return slotText(row, textSlot(column));
}

// For an unformatted bound cell, the length is read from the table or from the source's length
// function without making the string; a formatted text or an own text is made in order to count
// it.
qsizetype TListGridModel::textLength(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size() || textSlot(column) < 0)
        return 0;
    const int slot = textSlot(column);
    const TListRows::Binding* b = binding(slot);
    if (b && !b->format && !ownText(row, slot) && (!b->source.text || b->source.length)) {
        const int tableRow = tableRows_[size_t(row)];
        if (tableRow < 0)
            return 0;
        return b->source.length ? b->source.length(tableRow) : table_.column(b->column).textLength(tableRow);
    }
    return slotText(row, slot).size();
}

// Gives the cell's raw UTF-8 bytes, or its key bytes, only for a bound text cell of the table that
// is not null. shownAsStored is true when no format applies, so the shown text is those bytes
// decoded. Own texts and source slots give false.
bool TListGridModel::storedText(int row, int column, QByteArrayView* bytes, bool* shownAsStored) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size() || textSlot(column) < 0)
        return false;
    const int slot = textSlot(column);
    const TListRows::Binding* b = binding(slot);
    if (!b || ownText(row, slot))
        return false;
    const int tableRow = tableRows_[size_t(row)];
    if (tableRow < 0 || b->source.text)
        return false;
    const orm::ResultColumn& stored = table_.column(b->column);
    if (stored.kind() != orm::ResultColumn::Kind::Text || stored.isNull(tableRow))
        return false;
    *bytes = b->key ? b->key(stored.utf8(tableRow)) : stored.utf8(tableRow);
    if (shownAsStored)
        *shownAsStored = !b->format;
    return true;
}

// Only source slots with a form function give a form; an empty form counts as no form.
bool TListGridModel::textForm(int row, int column, QByteArrayView* form) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size() || textSlot(column) < 0)
        return false;
    const int slot = textSlot(column);
    const TListRows::Binding* b = binding(slot);
    if (!b || !b->source.form || ownText(row, slot))
        return false;
    const int tableRow = tableRows_[size_t(row)];
    if (tableRow < 0)
        return false;
    *form = b->source.form(tableRow);
    return !form->isEmpty();
}

// Used by the search: ids, row numbers and picture indexes are given as digits, and tick cells as
// an empty text.
QString TListGridModel::cellText(int row, int column) const
{
    if (column < 0 || column >= columns_.size())
        return QString();
    switch (columns_[column].kind) {
    case TListColumnKind::Id:
        return QString::number(rowId(row));
    case TListColumnKind::Number:
        return QString::number(row + 1);
    case TListColumnKind::Picture:
        return QString::number(picture(row, column));
    case TListColumnKind::Check:
        return QString();
    default:
        return text(row, column);
    }
}

// A linear scan that returns the first row holding the id, or -1 when no row does.
int TListGridModel::rowOfId(qint64 id) const
{
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : int(it - ids_.begin());
}

// The first row decides: if it is ticked, every row is unticked; otherwise every row is ticked.
void TListGridModel::toggleAllChecks()
{
    if (ids_.empty())
        return;
    const char value = checked_[0] ? 0 : 1;
    std::fill(checked_.begin(), checked_.end(), value);
    const int c = columnOf(TListColumnKind::Check);
    if (c >= 0)
        Q_EMIT dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::CheckStateRole, kListValueRole});
}

// A flat table: an index with a parent has no children.
int TListGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ids_.size());
}

int TListGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

// The row id and the background colour are given for every column; the other roles depend on the
// column's kind.
QVariant TListGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columns_.size())
        return {};
    const int row = index.row();
    const TListColumn& column = columns_[index.column()];

    if (role == kListRowIdRole)
        return ids_[size_t(row)];
    if (role == Qt::BackgroundRole) {
        const QColor colour = rowColour(row);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }

    switch (column.kind) {
    case TListColumnKind::Id:
        if (role == Qt::DisplayRole)
            return QString::number(ids_[size_t(row)]);
        if (role == kListValueRole)
            return ids_[size_t(row)];
        break;
    case TListColumnKind::Number:
        // Shown as plain digits: the view would group an int's thousands.
        if (role == Qt::DisplayRole)
            return QString::number(row + 1);
        if (role == kListValueRole)
            return row + 1;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case TListColumnKind::Check:
        if (role == Qt::CheckStateRole)
            return checked_[size_t(row)] ? Qt::Checked : Qt::Unchecked;
        if (role == kListValueRole)
            return bool(checked_[size_t(row)]);
        break;
    case TListColumnKind::Picture: {
        // A picture index outside its column's list shows no decoration, but its value role still
        // gives the index.
        const QList<QPixmap>& list = pictures_[size_t(pictureSlot(index.column()))];
        const int p = picture(row, index.column());
        if (role == Qt::DecorationRole)
            return p >= 0 && p < list.size() ? QVariant(list[p]) : QVariant();
        if (role == kListValueRole)
            return p;
        break;
    }
    // A link is drawn blue and underlined, then answers every text role as a plain text cell.
    case TListColumnKind::Link:
        if (role == Qt::ForegroundRole)
            return QColor(0x00, 0x3D, 0xB2);
        if (role == Qt::FontRole) {
            QFont f;
            f.setUnderline(true);
            return f;
        }
        [[fallthrough]];
    case TListColumnKind::Text:
    case TListColumnKind::Memo: {
        // The text is made only for the roles that show it: a bound cell
        // makes it from the stored bytes.
        const int slot = textSlot(index.column());
        if (role == Qt::TextAlignmentRole)
            return column.alignRight ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
        if (role == Qt::DisplayRole || role == kListValueRole)
            return slotText(row, slot);
        // The tip comes from the row's own tip if there is one, then from the binding's tip
        // function for a bound text, and otherwise from the text itself.
        if (role == Qt::ToolTipRole) {
            if (!tips_.isEmpty())
                if (const auto tip = tips_.constFind({ids_[size_t(row)], slot}); tip != tips_.cend())
                    return tip.value();
            const QString text = slotText(row, slot);
            if (const TListRows::Binding* b = binding(slot); b && b->tip && !ownText(row, slot))
                if (QString own = b->tip(text); !own.isEmpty())
                    return own;
            return text;
        }
        if (role == Qt::ForegroundRole && column.positiveColour.isValid() && slotText(row, slot).toDouble() > 0)
            return column.positiveColour;
        break;
    }
    }
    return {};
}

bool TListGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the tick state of a tick column can be set, and the view's own signals then go through
    // setChecked.
    if (!index.isValid() || role != Qt::CheckStateRole || columns_[index.column()].kind != TListColumnKind::Check)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TListGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only tick cells can be checked by the user; no cell can be edited.
    if (columns_[index.column()].kind == TListColumnKind::Check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TListGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the model are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TListColumn& c = columns_[section];
    if (role == Qt::DisplayRole)
        return c.title;
    if (role == Qt::DecorationRole && c.kind == TListColumnKind::Check)
        return ListCheckHeaderPicture();
    return {};
}

void TListGridModel::sort(int column, Qt::SortOrder order)
{
    // Lists of fewer than two rows are left as they are.
    if (column < 0 || column >= columns_.size() || !columns_[column].sortable || ids_.size() < 2)
        return;
    const TListColumnKind kind = columns_[column].kind;
    std::vector<int> perm(ids_.size());
    std::iota(perm.begin(), perm.end(), 0);
    // A text column's texts, made once for the whole sort.
    std::vector<QString> keys;
    // The keys are made once, so that each comparison does not make two texts from the stored
    // bytes.
    if (isTextKind(kind)) {
        keys.reserve(ids_.size());
        for (int r = 0; r < rowCount(); ++r)
            keys.push_back(slotText(r, textSlot(column)));
    }
    const auto less = [&](int a, int b) {
        switch (kind) {
        case TListColumnKind::Id:
            return ids_[size_t(a)] < ids_[size_t(b)];
        case TListColumnKind::Number:
            // The row-number column sorts by the current position. Because the sort is stable,
            // ascending keeps the order and descending reverses it.
            return a < b;
        case TListColumnKind::Check:
            return checked_[size_t(a)] < checked_[size_t(b)];
        case TListColumnKind::Picture:
            return picture(a, column) < picture(b, column);
        default:
            return QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseInsensitive) < 0;
        }
    };
    // The descending order swaps the arguments, so rows with equal keys keep their current order
    // in both directions.
    if (order == Qt::AscendingOrder)
        std::stable_sort(perm.begin(), perm.end(), less);
    else
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return less(b, a); });

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(perm.size());
    // newRowOf inverts the permutation: perm {2, 0, 1} gives newRowOf[2] = 0, newRowOf[0] = 1 and
    // newRowOf[1] = 2. The persistent indexes, such as the current row, are moved with it.
    for (size_t i = 0; i < perm.size(); ++i)
        newRowOf[size_t(perm[i])] = int(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newRowOf[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);

    // Own texts and tips are keyed by id, and the formatted cache by stored bytes, so only these
    // arrays of row positions need reordering.
    const auto permute = [&](auto& values) {
        std::remove_reference_t<decltype(values)> sorted;
        sorted.reserve(values.size());
        for (int from : perm)
            sorted.push_back(std::move(values[size_t(from)]));
        values = std::move(sorted);
    };
    permute(ids_);
    permute(colours_);
    permute(checked_);
    if (!tableRows_.empty())
        permute(tableRows_);
    // Pictures and texts are kept in blocks per row, so each block moves as a whole.
    std::vector<int> pictures;
    pictures.reserve(pictureIndex_.size());
    for (int from : perm)
        for (int s = 0; s < pictureCount_; ++s)
            pictures.push_back(pictureIndex_[size_t(from) * size_t(pictureCount_) + size_t(s)]);
    pictureIndex_ = std::move(pictures);
    std::vector<QString> texts;
    texts.reserve(texts_.size());
    for (int from : perm)
        for (int s = 0; s < rowTexts_; ++s)
            texts.push_back(std::move(texts_[size_t(from) * size_t(rowTexts_) + size_t(s)]));
    texts_ = std::move(texts);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------------------
// View

TListGridView::TListGridView(QWidget* parent) : QTableView(parent)
{
    // Whole rows are selected one at a time and cannot be edited; rows are a fixed 20 pixels high,
    // and the last column takes any free width.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    setSortingEnabled(false);  // the page sorts, so that the tick header does not
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
}

// The horizontal position is put back after the scroll, so choosing a row in a wide grid scrolls
// only up or down.
void TListGridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}

// ---------------------------------------------------------------------------
// Figure columns of other grids

namespace {

// The shown rows of a grid, as indexes of their first column: every row of
// a table, and the rows of a tree under expanded parents.
void shownRows(const QAbstractItemView* view, const QModelIndex& parent, QModelIndexList& rows)
{
    // Rows are collected depth first in shown order; in a view that is not a tree, every child row
    // counts as shown.
    const QAbstractItemModel* model = view->model();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        rows.append(index);
        if (model->hasChildren(index) && (!tree || tree->isExpanded(index)))
            shownRows(view, index, rows);
    }
}

}  // namespace

// Widens each visible column whose non-empty texts all read as figures, or whose title is "#", to
// fit its widest cell. A column is never narrowed below its current size or its size hint. The
// scan of a column stops at its first text that is not a figure. Only cells within two characters
// of the longest text are measured: if the longest has 10 characters, texts of 7 or fewer are
// skipped.
void FitFigureColumns(QAbstractItemView* view, QHeaderView* header)
{
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !header)
        return;
    QModelIndexList rows;
    shownRows(view, QModelIndex(), rows);
    const QFontMetrics metrics(view->font());
    const bool figuresAlike = FiguresAlike(metrics);
    struct Cell {
        QModelIndex index;
        QString text;
    };
    std::vector<Cell> cells;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const bool numbered = model->headerData(c, Qt::Horizontal).toString() == QLatin1String("#");
        cells.clear();
        qsizetype longest = 0;
        bool figures = true;
        for (const QModelIndex& row : rows) {
            const QModelIndex cell = row.siblingAtColumn(c);
            QString text = cell.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            figures = figures && (numbered || ListTextIsFigure(text));
            if (!figures)
                break;
            longest = std::max(longest, text.size());
            cells.push_back({cell, std::move(text)});
        }
        if (!figures || (cells.empty() && !numbered))
            continue;
        int width = std::max(header->sectionSize(c), header->sectionSizeHint(c));
        // A cell that only shows its text is as wide as any other plain cell
        // of its column whose text has the same form (see TextWidths): a
        // column of thousands of numbers is measured a few times, not once
        // per row. A form whose first text is not as wide as the form itself
        // has its cells measured one by one.
        QHash<QString, int> formWidths;  // -1: measured cell by cell
        // A cell with its own font, decoration, tick or size hint may be wider than its text
        // alone, so it is measured on its own through the view.
        const auto plain = [](const QModelIndex& cell) {
            for (const int role : {int(Qt::FontRole), int(Qt::DecorationRole), int(Qt::CheckStateRole),
                                   int(Qt::SizeHintRole)})
                if (cell.data(role).isValid())
                    return false;
            return true;
        };
        for (const Cell& cell : cells) {
            if (cell.text.size() + 2 < longest)
                continue;
            if (!figuresAlike || !plain(cell.index)) {
                width = std::max(width, view->sizeHintForIndex(cell.index).width() + 1);
                continue;
            }
            const QString form = FigureForm(cell.text);
            const auto known = formWidths.constFind(form);
            if (known != formWidths.cend() && known.value() >= 0) {
                width = std::max(width, known.value());
                continue;
            }
            const int measured = view->sizeHintForIndex(cell.index).width() + 1;
            width = std::max(width, measured);
            if (known == formWidths.cend()) {
                // The form's width is shared only when the form's text and the cell's text measure
                // alike in the view's font; otherwise -1 is stored and each such cell is measured.
                const bool alike =
                    form == cell.text || metrics.horizontalAdvance(form) == metrics.horizontalAdvance(cell.text);
                formWidths.insert(form, alike ? measured : -1);
            }
        }
        if (width != header->sectionSize(c))
            header->resizeSection(c, width);
    }
}

// Fits at once, then again after any reset, insert, data or header change, or tree expansion. The
// single-shot timer with no interval is restarted by each change, so a burst of changes is fitted
// once when the event loop runs. The timer belongs to the view, so it and its connections end with
// it.
void KeepFigureColumnsFitted(QAbstractItemView* view, QHeaderView* header)
{
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model || !header)
        return;
    // Many changes in a row (a grid filled cell by cell) are fitted once.
    auto* timer = new QTimer(view);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, view, [view, header] { FitFigureColumns(view, header); });
    const auto later = [timer] { timer->start(); };
    QObject::connect(model, &QAbstractItemModel::modelReset, timer, later);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, timer, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, timer, later);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, timer, later);
    if (auto* tree = qobject_cast<QTreeView*>(view))
        QObject::connect(tree, &QTreeView::expanded, timer, later);
    FitFigureColumns(view, header);
}

// ---------------------------------------------------------------------------
// Search

TListSearchResult ListSearch(int rowCount, int selectedRow, const QString& text, const QList<int>& columns,
                             const std::function<QString(int, int)>& cell)
{
    // Without text the result is the selected row, unfound. Without a selection the search starts
    // at row 0.
    TListSearchResult result;
    result.row = selectedRow;
    if (text.isEmpty())
        return result;
    if (result.row < 0 && rowCount > 0)
        result.row = 0;
    // Rows from `from` up to, but not including, `to` are searched for a case-insensitive part of
    // a cell.
    const auto find = [&](int column, int from, int to) {
        for (int r = from; r < to; ++r)
            if (cell(r, column).contains(text, Qt::CaseInsensitive))
                return r;
        return -1;
    };
    // Each column is searched from the row after the start, then wraps around to include the start
    // row last. With 10 rows and row 7 selected, rows 8 and 9 come first, then rows 0 to 7. The
    // first column that has any hit wins, even when a later column has a nearer hit.
    for (int column : columns) {
        int hit = find(column, result.row + 1, rowCount);
        if (hit < 0)
            hit = find(column, 0, std::min(result.row + 1, rowCount));
        if (hit >= 0) {
            result.row = hit;
            result.found = true;
            return result;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Page

TListPage::TListPage(TListGridModel* model, TListGridView* view, QObject* parent)
    : QObject(parent), model_(model), view_(view)
{
    // The viewport's events are watched so that a resize gives room to the free column.
    view_->setModel(model_);
    view_->viewport()->installEventFilter(this);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TListPage::headerClicked);
    // A width the user drags is the column's own from then on.
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!sizing_ && section >= 0 && section < int(baseWidths_.size()))
            baseWidths_[size_t(section)] = size;
    });
    // Titles change the header's size hints, so the widths are fitted again, but only once
    // applyColumnLayout has fitted them first.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this] {
        if (!baseWidths_.empty())
            fitColumns();
    });
    connect(view_, &QAbstractItemView::clicked, this, &TListPage::updateEditButtons);
    // Delete acts on the ticked rows, so a tick (one box or the header's)
    // switches it as a selection does.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    updateEditButtons();
            });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListPage::updateEditButtons);
    // The current index moves before the selection on a click and after it on
    // a key: both changes are followed and the row is told once.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListPage::followShownRow);
    // followShownRow emits only when the row differs, so the two signals of one move are told
    // once.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TListPage::followShownRow);
    connect(model_, &QAbstractItemModel::modelReset, this, &TListPage::followShownRow);
    // A double click on empty space with no row shown does not ask for an edit.
    connect(view_, &QAbstractItemView::doubleClicked, this, [this] {
        if (selectedRow() >= 0)
            Q_EMIT editRequested();
    });
}

void TListPage::setEditButtons(QAbstractButton* edit, QAbstractButton* remove)
{
    // Either button may be null and is then not switched.
    edit_ = edit;
    delete_ = remove;
    updateEditButtons();
}

// Row commands are enabled and disabled together with Edit.
void TListPage::addRowCommand(QAbstractButton* command)
{
    rowCommands_.append(command);
    updateEditButtons();
}

// Enter in the box and the search button both search with the box's text. The clear button only
// empties the box. The columns are searched in the given order.
void TListPage::setSearch(QLineEdit* box, QAbstractButton* searchButton, QAbstractButton* clear, QList<int> columns)
{
    searchBox_ = box;
    searchColumns_ = std::move(columns);
    if (box)
        connect(box, &QLineEdit::returnPressed, this, [this] { search(); });
    if (searchButton)
        connect(searchButton, &QAbstractButton::clicked, this, [this] { search(); });
    if (clear)
        connect(clear, &QAbstractButton::clicked, this, [this] {
            if (searchBox_)
                searchBox_->clear();
        });
}

// Id columns are hidden and designed widths applied before the fit. Widths follow reloads and
// title changes only after this has run once.
void TListPage::applyColumnLayout()
{
    const QList<TListColumn>& columns = model_->columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].kind == TListColumnKind::Id)
            view_->hideColumn(i);
        else if (columns[i].width > 0)
            view_->setColumnWidth(i, columns[i].width);
    }
    fitColumns();
}

// Recomputes every column's base width from its content. For example, a focus-frame margin of 2
// gives 2 × (2 + 1) + 1 = 7 pixels per text. Text columns that are not fitted and are visible
// become free columns, and the last of them is the stretch column.
void TListPage::fitColumns()
{
    const QList<TListColumn>& columns = model_->columns();
    QHeaderView* header = view_->horizontalHeader();
    const QFontMetrics metrics(view_->font());
    // What the item delegate keeps on each side of a text, and the grid line.
    const int margins = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 1;
    TextWidths textWidth(metrics, margins);
    const int rows = model_->rowCount();

    // sizing_ keeps the resizes below from being taken for the user's drags.
    sizing_ = true;
    baseWidths_.assign(size_t(columns.size()), 0);
    stretchColumn_ = -1;
    freeColumns_.clear();
    for (int c = 0; c < columns.size(); ++c) {
        const TListColumn& column = columns[c];
        // A column is never narrower than its designed width, or than its present size when no
        // width is designed.
        int width = column.width > 0 ? column.width : header->sectionSize(c);
        bool fitted = column.kind == TListColumnKind::Number;
        int needed = 0;
        if (column.kind == TListColumnKind::Number) {
            // The widest row number is measured against as many zeros: 1234 rows measure "1234"
            // and "0000" and keep the wider.
            const QString widest = QString::number(std::max(rows, 1));
            needed = std::max(textWidth(widest), textWidth(QString(widest.size(), QLatin1Char('0'))));
        } else if (isTextKind(column.kind) && column.fit != TListColumnFit::Free) {
            // The longest texts by length are the widest ones in practice;
            // measuring only those keeps a reload of many rows quick.
            qsizetype longest = 0;
            int figures = 0;
            bool allFigures = true;
            for (int r = 0; r < rows; ++r) {
                const qsizetype length = model_->textLength(r, c);
                longest = std::max(longest, length);
                // An Auto column samples its first 64 non-empty texts for figures; when all 64 are
                // figures, the rest of the column is taken as figures without being read.
                if (column.fit == TListColumnFit::Auto && allFigures && figures < 64 && length > 0) {
                    allFigures = ListTextIsFigure(model_->text(r, c));
                    ++figures;
                    // A column of other texts is not fitted: its lengths do
                    // not matter.
                    if (!allFigures)
                        break;
                }
            }
            // A column is fitted when it is set to Fit, when its sampled texts are all figures, or
            // when it is Auto with a designed widest text and no sampled text that is not a
            // figure.
            fitted = column.fit == TListColumnFit::Fit || (allFigures && figures > 0)
                     || (!column.widest.isEmpty() && column.fit == TListColumnFit::Auto && allFigures);
            if (fitted) {
                if (!column.widest.isEmpty())
                    needed = textWidth(column.widest);
                // Texts read from a result column are measured by the form of
                // their bytes, and a run of one stored text (a day's dates)
                // once: no string is made for most rows.
                QByteArrayView previous;
                bool inRun = false;
                for (int r = 0; r < rows; ++r) {
                    // As in FitFigureColumns, only texts within two characters of the longest are
                    // measured.
                    if (model_->textLength(r, c) + 2 < longest)
                        continue;
                    QByteArrayView stored;
                    bool asStored = false;
                    if (model_->textForm(r, c, &stored)) {
                        inRun = false;
                        needed = std::max(needed, textWidth.ofUtf8(stored, [&] { return model_->text(r, c); }));
                        continue;
                    }
                    if (model_->storedText(r, c, &stored, &asStored)) {
                        // A run of rows with the same stored bytes is measured once, since they
                        // show the same text.
                        if (inRun && stored == previous)
                            continue;
                        previous = stored;
                        inRun = true;
                        if (asStored) {
                            needed = std::max(needed, textWidth.ofUtf8(stored, [&] { return model_->text(r, c); }));
                            continue;
                        }
                    } else {
                        inRun = false;
                    }
                    needed = std::max(needed, textWidth(model_->text(r, c)));
                }
            }
        }
        // A fitted column takes the largest of its start width, its widest text and the header's
        // hint.
        if (fitted)
            width = std::max({width, needed, header->sectionSizeHint(c)});
        else if (isTextKind(column.kind) && !view_->isColumnHidden(c)) {
            stretchColumn_ = c;
            freeColumns_.push_back(c);
        }
        baseWidths_[size_t(c)] = width;
        // Id columns are hidden, so they are not resized.
        if (column.kind != TListColumnKind::Id) {
            header->resizeSection(c, width);
            // The header keeps a section at its least size (a picture
            // column designed narrower): what is shown counts.
            if (!view_->isColumnHidden(c))
                baseWidths_[size_t(c)] = header->sectionSize(c);
        }
    }
    // The page stretches its free column itself, so the header must not also stretch the last
    // section.
    if (stretchColumn_ >= 0)
        header->setStretchLastSection(false);
    sizing_ = false;
    // sizing_ is cleared first, and stretchFreeColumn sets it again around its own resizes.
    stretchFreeColumn();
}

int TListPage::fittedWidth() const
{
    // The width that shows every visible column at its base width: the columns, the frame on both
    // sides and a vertical scroll bar.
    int width = 2 * view_->frameWidth() + view_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < int(baseWidths_.size()); ++c)
        if (!view_->isColumnHidden(c))
            width += baseWidths_[size_t(c)];
    return width;
}

// The base widths are left unchanged, so a view that grows again gets each column's fitted width
// back.
void TListPage::stretchFreeColumn()
{
    if (stretchColumn_ < 0 || stretchColumn_ >= int(baseWidths_.size()))
        return;
    int used = 0;
    for (int c = 0; c < int(baseWidths_.size()); ++c)
        if (!view_->isColumnHidden(c))
            used += baseWidths_[size_t(c)];
    const int room = view_->viewport()->width() - used;
    QHeaderView* header = view_->horizontalHeader();
    sizing_ = true;
    if (room >= 0) {
        for (int c : freeColumns_)
            header->resizeSection(c, baseWidths_[size_t(c)]);
        // Free columns go back to their base widths, and the stretch column takes all the spare
        // room.
        header->resizeSection(stretchColumn_, baseWidths_[size_t(stretchColumn_)] + room);
    } else {
        // Too narrow for every column: the free texts give up room, each
        // down to its title, so that the dates and amounts stay whole in
        // view; what a free text then cannot show its tip shows whole.
        const QFontMetrics titles(header->font());
        const int headerMargins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        std::vector<int> floors;
        int spare = 0;
        for (int c : freeColumns_) {
            const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            // A column's floor is its title plus the header margins, but at least the width of
            // "Mmmm", and never more than its base width.
            const int floor = std::min(baseWidths_[size_t(c)],
                                       std::max(titles.horizontalAdvance(title) + headerMargins,
                                                titles.horizontalAdvance(QStringLiteral("Mmmm"))));
            floors.push_back(floor);
            spare += baseWidths_[size_t(c)] - floor;
        }
        // At most the spare width is taken; what is still missing stays out of view behind the
        // scroll bar.
        const int wanted = std::min(-room, spare);
        int given = 0;
        for (size_t i = 0; i < freeColumns_.size(); ++i) {
            const int c = freeColumns_[i];
            const int own = baseWidths_[size_t(c)] - floors[i];
            // Each gives in proportion to what it can spare; the last takes
            // the rounding.
            const int share = i + 1 == freeColumns_.size() ? wanted - given
                                                            : (spare > 0 ? int(qint64(wanted) * own / spare) : 0);
            given += share;
            header->resizeSection(c, baseWidths_[size_t(c)] - share);
        }
    }
    sizing_ = false;
}

bool TListPage::eventFilter(QObject* watched, QEvent* event)
{
    // The event still passes on, so the viewport handles its own resize.
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        stretchFreeColumn();
    return QObject::eventFilter(watched, event);
}

void TListPage::setRows(TListRows rows)
{
    // The record, not the position: after another user's insert or delete
    // the same index holds a different record.
    const qint64 remembered = selectedRow() >= 0 ? selectedId() : 0;
    // reloading_ keeps the signals raised during the reset from switching the buttons against an
    // unfinished selection.
    reloading_ = true;
    model_->setRows(std::move(rows));
    // The new rows come in their loaded order, so no sort is shown.
    view_->horizontalHeader()->setSortIndicatorShown(false);
    sortColumn_ = -1;
    if (!baseWidths_.empty())
        fitColumns();
    // An id of 0 counts as no record, so such a row is not chosen again.
    const int row = remembered != 0 ? model_->rowOfId(remembered) : -1;
    if (row >= 0)
        selectRow(row);
    else
        forgetShownRow();
    reloading_ = false;
    // The buttons and the shown row are brought up to date once, after the row is chosen again.
    updateEditButtons();
    followShownRow();
    view_->viewport()->update();
}

void TListPage::forgetShownRow()
{
    // Without a current index a later key press or Edit cannot reach a row
    // the page no longer shows as chosen.
    QItemSelectionModel* selection = view_->selectionModel();
    selection->clearSelection();
    // NoUpdate clears the current index without changing the selection once more.
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// With nothing selected, a current index alone counts as no row. Otherwise the current index is
// preferred, and the first selected cell stands in for it.
QModelIndex ShownIndex(const QAbstractItemView& view)
{
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection || !selection->hasSelection())
        return {};
    const QModelIndex current = selection->currentIndex();
    if (current.isValid())
        return current;
    // A row is selected when any of its visible cells is.
    const QModelIndexList cells = selection->selectedIndexes();
    return cells.isEmpty() ? QModelIndex() : cells.first();
}

int ShownRow(const QAbstractItemView& view)
{
    const QModelIndex shown = ShownIndex(view);
    return shown.isValid() ? shown.row() : -1;
}

int TListPage::selectedRow() const { return ShownRow(*view_); }

// shownRowChanged is emitted only when the row differs from the one last told, with -1 for none.
void TListPage::followShownRow()
{
    const int row = selectedRow();
    if (row == shownRow_)
        return;
    shownRow_ = row;
    Q_EMIT shownRowChanged(row);
}

qint64 TListPage::selectedId() const { return model_->rowId(selectedRow()); }

void TListPage::selectRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // The first visible column is chosen, which skips a hidden Id column; when every column is
    // hidden, the last one is used.
    int column = 0;
    while (column < model_->columnCount() - 1 && view_->isColumnHidden(column))
        ++column;
    const QModelIndex cell = model_->index(row, column);
    // ClearAndSelect with Rows selects the whole row and makes it current in one step.
    view_->selectionModel()->setCurrentIndex(
        cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(cell);
}

bool TListPage::selectId(qint64 id)
{
    const int row = model_->rowOfId(id);
    if (row < 0)
        return false;
    // Returns false and leaves the selection as it is when no row holds the id.
    selectRow(row);
    return true;
}

// The current index is kept, but with no selection ShownIndex reports no row.
void TListPage::clearSelection() { view_->selectionModel()->clearSelection(); }

// Without a search box the text is empty, so nothing is searched.
bool TListPage::search() { return search(searchBox_ ? searchBox_->text() : QString()); }

bool TListPage::search(const QString& text)
{
    if (text.isEmpty())
        return false;
    const TListSearchResult r = ListSearch(model_->rowCount(), selectedRow(), text, searchColumns_,
                                           [this](int row, int column) { return model_->cellText(row, column); });
    // A hit on the row already chosen is only scrolled into view.
    if (r.row >= 0 && r.row != selectedRow())
        selectRow(r.row);
    else if (r.row >= 0)
        view_->scrollTo(model_->index(r.row, 0));
    if (!r.found)
        qvi18n::prompter().beep();
    return r.found;
}

void TListPage::updateEditButtons()
{
    // Skipped during a reload; setRows calls this itself once the selection is restored.
    if (reloading_)
        return;
    // A shown row and any ticked row are passed to ListCommands, which decides what is enabled.
    const TListCommands on = ListCommands(selectedRow() >= 0, AnyRowChecked(*model_));
    if (edit_)
        edit_->setEnabled(on.edit);
    if (delete_)
        delete_->setEnabled(on.remove);
    for (const QPointer<QAbstractButton>& command : rowCommands_)
        if (command)
            command->setEnabled(on.edit);
}

void TListPage::headerClicked(int section)
{
    if (section < 0 || section >= model_->columns().size())
        return;
    const TListColumn& c = model_->columns()[section];
    // Clicking the tick column's header ticks or unticks every row rather than sorting.
    if (c.kind == TListColumnKind::Check) {
        model_->toggleAllChecks();
        return;
    }
    if (!c.sortable)
        return;
    // A second click on the column that is sorted ascending sorts it descending; any other click
    // sorts ascending.
    sortOrder_ = sortColumn_ == section && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = section;
    model_->sort(section, sortOrder_);
    QHeaderView* header = view_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(section, sortOrder_);
}

QStringList TranslatedColumnTitles(const QString& windowName, const QString& gridName, const QStringList& designed)
{
    // Each designed title has "|" escaped as "\|", and the titles are joined with "|" to form the
    // default value. The key is the window name followed directly by "Grids.", the grid name and
    // ".Columns". The value found is split at unescaped bars, so {"Name", "A|B"} goes out as
    // "Name|A\|B" and comes back as "Name" and "A|B". A backslash before any other character is
    // kept as it stands.
    QStringList escaped;
    for (QString t : designed)
        escaped << t.replace(QLatin1Char('|'), QLatin1String("\\|"));
    const QString value = qvi18n::languageManager().lookup(
        windowName + QStringLiteral("Grids.") + gridName + QStringLiteral(".Columns"), escaped.join(QLatin1Char('|')));
    QStringList titles;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size() && value[i + 1] == QLatin1Char('|')) {
            current += QLatin1Char('|');
            ++i;
        } else if (value[i] == QLatin1Char('|')) {
            titles << current;
            current.clear();
        } else {
            current += value[i];
        }
    }
    // The last title is added after the loop, so an empty value gives one empty title.
    titles << current;
    return titles;
}

// A linear scan that stops at the first ticked row.
bool AnyRowChecked(const TListGridModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.isChecked(row))
            return true;
    return false;
}

// The ids come in the rows' present order, including any sort.
QList<qint64> CheckedRowIds(const TListGridModel& model)
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.isChecked(row))
            ids.append(model.rowId(row));
    }
    return ids;
}
