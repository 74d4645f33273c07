#pragma once

// The projects page without its window: the two list queries, the project
// and task rows built from them, the sort key of a load, the deadline of a
// project, the status colours and the delete.
//
// The page runs a fixed number of queries per load: slot 1 of the page
// query cache holds the projects with the full names of their customers and
// users, slot 2 every task with its user's full name; the two are joined in
// memory. Both read the link tables with LEFT JOINs from the project's or
// the task's side, so a task whose user is gone is still listed (with an
// empty user) instead of vanishing from the page.

#include "frame/listpage.h"
#include "platform/orm/resulttable.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace orm {
class RestClient;
}  // namespace orm
namespace qvi18n {
class Prompter;
}

namespace qvprojects {

// The columns of grdProjects. Other pages rely on 0 holding the project ID
// on every row and 3 holding the tick; a row is a task row exactly when
// column 1 holds a task ID.
enum ProjectsColumn : int {
    clmProjectID = 0,
    clProjectInternal1,
    clmProjectNumber,
    clmProjectCheck,
    clmProjectImage,
    clmProjectTitle,
    clmProjectCustomers,
    clmProjectUsers,
    clmProjectFile,
    clmProjectDeadline,
    clmProjectKind,
    kProjectsColumnCount
};

// The grid's columns, with their designed titles and widths; the sortable
// ones are those a header click reloads by.
QList<TListColumn> ProjectsColumns();
// The columns the search looks at, in order.
QList<int> ProjectsSearchColumns();

// The page's search, without regard to case and on parts of the texts: with
// no selection and some rows, row 0 counts as selected; each column in turn
// is searched from the row below the selection to the last row and on from
// the top, and the first column with a match ends the search there. The
// rows are the ones the grid shows (tasks of collapsed projects left out).
// The list pages' search (ListSearch): an empty text finds nothing and
// leaves the selection where it is.
TListSearchResult ProjectsSearch(int rowCount, int selectedRow, const QString& text, const QList<int>& columns,
                                 const std::function<QString(int row, int column)>& cell);

// Projects.Status: 0 "Recorded" to 6 "Pending".
inline constexpr int kProjectStatusCount = 7;
// The background a highlighted row takes: the status colour of a project
// row, white for any other status (task rows pass -1).
QColor ProjectStatusColour(int status);

// The ORDER BY key of a load: column 4 sorts by status, 5 by title, 8 by
// file, 10 by kind, each ASC or DESC; any other column by ID alone.
QString ProjectsSortKey(int sortColumn, bool ascending);

// Slot 1: one row per project, in the order of the sort key, with the full
// names of its customers and of its users, each in name order and one per
// line.
QString ProjectsQuerySql(const QString& sortKey);
// Slot 2: every task with its user's full name, by project, then status
// (descending), date and title.
QString ProjectTasksQuerySql();

// The deadline of a project, in percent of its period still to run: 100 -
// (now - from) / (to - from) x 100, rounded half to even, 0 once it is
// negative; -1 when to is not after from or either date is unreadable. Whole
// seconds on the texts as written, so a daylight-saving change moves nothing.
int DeadlinePercent(const QString& from, const QString& to, const QDateTime& now);

struct TProjectRow {
    qint64 id = 0;
    int row = 0;  // its row in TProjectsRows::projectTable
    int status = 0;
    int deadline = -1;
    int firstTask = 0;  // index of its first task in TProjectsRows::tasks
    int taskCount = 0;
};

struct TProjectTaskRow {
    qint64 id = 0;
    int row = 0;  // its row in TProjectsRows::taskTable
    int status = 0;
};

// The rows of the page: projects in list order, each with its tasks in one
// run of `tasks`. The texts stay in the two queries' tables (copies that
// share their columns) and are made when read, so a load of thousands of
// projects makes no string for the rows nobody draws or searches.
struct TProjectsRows {
    std::vector<TProjectRow> projects;
    std::vector<TProjectTaskRow> tasks;
    orm::ResultTable projectTable;
    orm::ResultTable taskTable;

    QString title(const TProjectRow& project) const;
    // Full names, one per CR LF line, in name order.
    QString customers(const TProjectRow& project) const;
    QString users(const TProjectRow& project) const;
    QString files(const TProjectRow& project) const;
    QString kind(const TProjectRow& project) const;
    QString title(const TProjectTaskRow& task) const;
    // Empty when the user is gone.
    QString user(const TProjectTaskRow& task) const;
};

// Joins the two slots' tables; a table of an unexpected shape gives no rows
// of its kind.
TProjectsRows BuildProjectRows(const orm::ResultTable& projects, const orm::ResultTable& tasks,
                               const QDateTime& now);

// Deletes projects with everything that hangs on them, in one transaction:
// the Projects rows, their customers, users, documents, tasks, cash flows,
// hidden flows and invoices, and the deleted invoices' recipients and
// issuers. The IDs travel as bound values. The agenda events of the tasks
// stay. Answers false when a step failed; then nothing was deleted.
bool DeleteProjects(orm::RestClient& client, const QList<qint64>& ids);

// Whether a new invoice may be started for a project of `status`: the
// invoicing gate (code 50) must grant it, and a project finished and settled
// asks first whether to go on; only Yes goes on. A refusal of the gate asks
// nothing.
bool MayMakeInvoice(int status, const std::function<bool(int code)>& checkAccess, qvi18n::Prompter& prompter);

}  // namespace qvprojects
