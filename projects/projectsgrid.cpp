/*
 * Shows projects and their tasks as a two-level tree model, with a flat-row view of the same data,
 * a delegate that draws a deadline bar and a view that colours the branch indentation. A project
 * index has internal ID 0, while a task index holds its project's position plus one, so any index
 * leads back to its project. Flat rows list each project followed by its tasks. flatStart_ holds
 * each project's flat position, and checked_ holds one tick per flat row. setRows rebuilds both,
 * and every lookup in this file depends on them.
 */
#include "projects/projectsgrid.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

using namespace qvprojects;

namespace {

const QColor kTaskText(0x80, 0x80, 0x80);
constexpr int kBarHeight = 12;

}  // namespace

// ---------------------------------------------------------------------------
// Flat rows

int TProjectsFlatRows::rowCount() const { return int(model_.checked_.size()); }

// upper_bound finds the first project starting after the row, and the project before it owns the
// row. With two projects of 2 and 1 tasks, flatStart_ is {0, 3}. Row 4 gives upper_bound position
// 2, so project 1.
int TProjectsFlatRows::projectOf(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    const auto& starts = model_.flatStart_;
    return int(std::upper_bound(starts.begin(), starts.end(), row) - starts.begin()) - 1;
}

qint64 TProjectsFlatRows::rowId(int row) const
{
    const int p = projectOf(row);
    return p < 0 ? 0 : model_.rows_.projects[size_t(p)].id;
}

bool TProjectsFlatRows::isChecked(int row) const { return row >= 0 && row < rowCount() && model_.checked_[size_t(row)]; }

bool TProjectsFlatRows::isTaskRow(int row) const
{
    const int p = projectOf(row);
    // A row is a task row whenever it is not its project's own starting row.
    return p >= 0 && row != model_.flatStart_[size_t(p)];
}

qint64 TProjectsFlatRows::taskId(int row) const
{
    if (!isTaskRow(row))
        return 0;
    const int p = projectOf(row);
    const TProjectRow& project = model_.rows_.projects[size_t(p)];
    // The offset past the project's row, minus one, is the task's place within the project, and
    // firstTask turns it into an index of tasks. Row 4 above gives 4 - 3 - 1 = 0, so
    // tasks[firstTask + 0].
    return model_.rows_.tasks[size_t(project.firstTask + row - model_.flatStart_[size_t(p)] - 1)].id;
}

QString TProjectsFlatRows::cellText(int row, int column) const
{
    const QModelIndex index = model_.indexOfFlatRow(row, column);
    if (!index.isValid())
        return QString();
    // The deadline is read straight from the project row, and task rows give an empty text.
    if (column == clmProjectDeadline)
        return isTaskRow(row) ? QString() : QString::number(model_.rows_.projects[size_t(projectOf(row))].deadline);
    // The image column gives the status as a number, and -1 for a task row.
    if (column == clmProjectImage)
        return QString::number(model_.data(index, kListValueRole).toInt());
    if (column == clmProjectCheck)
        return QString();
    return model_.data(index, kListValueRole).toString();
}

// ---------------------------------------------------------------------------
// Model

TProjectsGridModel::TProjectsGridModel(QObject* parent) : QAbstractItemModel(parent), columns_(ProjectsColumns()) {}

void TProjectsGridModel::setTitles(const QStringList& titles)
{
    // Extra titles are ignored, and columns past the end of the list keep their old titles.
    for (int i = 0; i < columns_.size() && i < titles.size(); ++i)
        columns_[i].title = titles[i];
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

void TProjectsGridModel::setPictures(QList<QPixmap> pictures)
{
    pictures_ = std::move(pictures);
    // With no projects, index(rowCount() - 1, …) would be invalid, so no signal is sent.
    if (!rows_.projects.empty())
        Q_EMIT dataChanged(index(0, clmProjectImage), index(rowCount() - 1, clmProjectImage), {Qt::DecorationRole});
}

void TProjectsGridModel::setRows(TProjectsRows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // Project p starts at p plus the number of tasks listed before it; project 1 after a two-task
    // project starts at 3.
    flatStart_.resize(rows_.projects.size());
    for (size_t p = 0; p < rows_.projects.size(); ++p)
        flatStart_[p] = int(p) + rows_.projects[p].firstTask;
    // One tick per project and per task, and all of them are cleared on every setRows.
    checked_.assign(rows_.projects.size() + rows_.tasks.size(), 0);
    endResetModel();
}

void TProjectsGridModel::clear() { setRows({}); }

void TProjectsGridModel::setHighlight(bool on)
{
    // Setting the same value sends no signal.
    if (highlight_ == on)
        return;
    highlight_ = on;
    if (rows_.projects.empty())
        return;
    // Every cell's background changes, task rows included.
    Q_EMIT layoutAboutToBeChanged();
    // A dataChanged covers one parent's range, so a layout change is what reaches the tasks under
    // every project.
    Q_EMIT layoutChanged();
}

QModelIndex TProjectsGridModel::indexOfFlatRow(int row, int column) const
{
    const int p = flat().projectOf(row);
    if (p < 0 || column < 0 || column >= columns_.size())
        return {};
    const int start = flatStart_[size_t(p)];
    // A project's own row maps to a top-level index. A task row maps to child row row - start - 1
    // under parent p + 1.
    return row == start ? createIndex(p, column, quintptr(0)) : createIndex(row - start - 1, column, quintptr(p + 1));
}

int TProjectsGridModel::flatRowOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const int p = projectOf(index);
    // A project index gives taskOf -1 and so its start; task t gives start + t + 1.
    return flatStart_[size_t(p)] + taskOf(index) + 1;
}

int TProjectsGridModel::projectOf(const QModelIndex& index)
{
    return index.internalId() == 0 ? index.row() : int(index.internalId()) - 1;
}

int TProjectsGridModel::taskOf(const QModelIndex& index) { return index.internalId() == 0 ? -1 : index.row(); }

void TProjectsGridModel::setChecked(int flatRow, bool checked)
{
    // A row out of range, or one that already has this state, changes nothing and sends no signal.
    if (flatRow < 0 || flatRow >= int(checked_.size()) || bool(checked_[size_t(flatRow)]) == checked)
        return;
    checked_[size_t(flatRow)] = checked;
    const QModelIndex cell = indexOfFlatRow(flatRow, clmProjectCheck);
    Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole, kListValueRole});
}

void TProjectsGridModel::toggleAllChecks()
{
    if (checked_.empty())
        return;
    // Every tick, task entries included, becomes the opposite of the first. If row 0 is ticked all
    // are cleared; otherwise all are set.
    std::fill(checked_.begin(), checked_.end(), checked_[0] ? 0 : 1);
    // The change is announced for the top-level rows only.
    Q_EMIT dataChanged(index(0, clmProjectCheck), index(rowCount() - 1, clmProjectCheck),
                       {Qt::CheckStateRole, kListValueRole});
}

QModelIndex TProjectsGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columns_.size() || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(rows_.projects.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Task indexes have no children, and a parent row past the projects yields nothing.
    if (parent.internalId() != 0 || parent.row() >= int(rows_.projects.size()))
        return {};
    const TProjectRow& project = rows_.projects[size_t(parent.row())];
    return row < project.taskCount ? createIndex(row, column, quintptr(parent.row() + 1)) : QModelIndex();
}

QModelIndex TProjectsGridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent of a task is its project's index in column 0.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int TProjectsGridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(rows_.projects.size());
    // Tasks hang only under column 0 of a project row.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return rows_.projects[size_t(parent.row())].taskCount;
}

int TProjectsGridModel::columnCount(const QModelIndex&) const { return int(columns_.size()); }

QVariant TProjectsGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int p = projectOf(index);
    const int t = taskOf(index);
    const int column = index.column();
    const TProjectRow& project = rows_.projects[size_t(p)];
    // The task is found through the project's firstTask, as in the flat rows.
    const TProjectTaskRow* task = t < 0 ? nullptr : &rows_.tasks[size_t(project.firstTask + t)];

    switch (role) {
    case kListRowIdRole:
        return project.id;
    case Qt::BackgroundRole:
        // While highlighting, project cells in columns from clmProjectNumber on take the status
        // colour. Earlier columns and every task cell are white.
        if (highlight_)
            return column >= clmProjectNumber && !task ? ProjectStatusColour(project.status) : QColor(Qt::white);
        // By the project's number, so that a project and its tasks share one colour.
        return (p + 1) % 2 == 0 ? QVariant(kListEvenRowColour) : QVariant();
    case Qt::ForegroundRole:
        return task ? QVariant(kTaskText) : QVariant();
    case Qt::FontRole:
        // Only a task's title is struck through, and only when the task's status is 1.
        if (task && column == clmProjectTitle && task->status == 1) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return column == clmProjectNumber ? QVariant(int(Qt::AlignRight | Qt::AlignTop))
                                          : QVariant(int(Qt::AlignLeft | Qt::AlignTop));
    case Qt::CheckStateRole:
        if (column == clmProjectCheck && !task)
            return checked_[size_t(flatRowOf(index))] ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        // A status outside the pictures list shows no picture.
        if (column == clmProjectImage && !task && project.status >= 0 && project.status < pictures_.size())
            return pictures_[project.status];
        return {};
    case kListValueRole:
        switch (column) {
        case clmProjectID:
            return project.id;
        case clProjectInternal1:
            return task ? QVariant(task->id) : QVariant(QString());
        case clmProjectNumber:
            // Numbers count from 1 within their level: project p shows p + 1, and task t shows t +
            // 1 within its project.
            return (task ? t : p) + 1;
        case clmProjectCheck:
            return bool(checked_[size_t(flatRowOf(index))]);
        case clmProjectImage:
            return task ? -1 : project.status;
        case clmProjectDeadline:
            // An invalid value for a task row is what makes the delegate skip the bar.
            return task ? QVariant() : QVariant(project.deadline);
        case clmProjectCustomers:
            return task ? QString() : rows_.customers(project);
        case clmProjectUsers:
            return task ? rows_.user(*task) : rows_.users(project);
        default:
            // Columns not listed here give their display text.
            return data(index, Qt::DisplayRole);
        }
    case Qt::ToolTipRole:
        // A text the column is too narrow for reads whole from its tip.
        if (column >= clmProjectTitle)
            return data(index, Qt::DisplayRole);
        return {};
    case Qt::DisplayRole:
        switch (column) {
        case clmProjectID:
            return QString::number(project.id);
        case clProjectInternal1:
            return task ? QString::number(task->id) : QString();
        case clmProjectNumber:
            return QString::number((task ? t : p) + 1);
        case clmProjectTitle:
            return task ? rows_.title(*task) : rows_.title(project);
        // The names are held one per CR LF line; the view breaks lines at LF.
        case clmProjectCustomers:
            return task ? QString() : rows_.customers(project).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        case clmProjectUsers:
            return task ? rows_.user(*task) : rows_.users(project).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        case clmProjectFile:
            return task ? QString() : rows_.files(project);
        case clmProjectKind:
            return task ? QString() : rows_.kind(project);
        default:
            return {};
        }
    default:
        return {};
    }
}

bool TProjectsGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the check state of a project row's tick column can be set; every other write is
    // refused.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != clmProjectCheck || taskOf(index) >= 0)
        return false;
    // Qt::Checked sets the tick, and any other value clears it.
    setChecked(flatRowOf(index), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TProjectsGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The tick of a project row is the grid's only editable cell.
    if (index.column() == clmProjectCheck && taskOf(index) < 0)
        f |= Qt::ItemIsUserCheckable;
    // Told so, the tree asks a task row nothing about children: otherwise it
    // keeps a tracked index of each task row it lays out, and expanding
    // thousands of projects took seconds and closing the page minutes.
    if (taskOf(index) >= 0)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

QVariant TProjectsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractItemModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[section].title;
    // The tick column's header shows a picture beside its title.
    if (role == Qt::DecorationRole && section == clmProjectCheck)
        return ListCheckHeaderPicture();
    return {};
}

// ---------------------------------------------------------------------------
// Delegate

void TProjectsGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // The default painting comes first, so the bar is drawn over the cell's text and background.
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != clmProjectDeadline)
        return;
    const QVariant value = index.data(kListValueRole);
    // A task row's invalid value and any negative deadline draw no bar.
    if (!value.isValid() || value.toInt() < 0)
        return;
    QStyleOptionProgressBar bar;
    bar.initFrom(option.widget);
    bar.rect = option.rect.adjusted(2, 0, -2, 0);
    bar.rect.setTop(option.rect.top() + 3);
    // The bar is inset 2 pixels at each side and starts 3 pixels down. Its height is at most 12: a
    // 16-pixel row gives min(12, 12) = 12, and a 14-pixel row gives 10.
    bar.rect.setHeight(std::min(kBarHeight, option.rect.height() - 4));
    bar.minimum = 0;
    bar.maximum = 100;
    // Values are clamped, so 150 draws a full bar and values below 0 never reach here.
    bar.progress = std::clamp(value.toInt(), 0, 100);
    bar.textVisible = false;
    bar.state |= QStyle::State_Horizontal;
    // Without a widget in the option, the application's style draws the bar.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

// ---------------------------------------------------------------------------
// View

void TProjectsGridView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // The indentation of the tree column takes the row's colour like its cells.
    const QVariant background = index.siblingAtColumn(clmProjectTitle).data(Qt::BackgroundRole);
    // A colour is only filled in when the row is not selected, so selected rows keep the selection
    // look. A project without shading gives no colour and keeps the default.
    if (background.canConvert<QColor>() && !selectionModel()->isRowSelected(index.row(), index.parent()))
        painter->fillRect(rect, background.value<QColor>());
    QTreeView::drawBranches(painter, rect, index);
}
