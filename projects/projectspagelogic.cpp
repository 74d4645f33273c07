/*
 * Builds the projects page's data without its window: the grid's column list, the sort key and SQL
 * text of the two list queries, and the rows joined from their result tables. BuildProjectRows
 * first splits the task table into one run of rows per project. This works only because
 * ProjectTasksQuerySql sorts by IDProject first. It then walks the project table and appends each
 * project's run to a flat task vector. Page rows and DeadlinePercent both compute deadlines
 * through deadlineAt, with stored dates and the clock parsed the same way. DeleteProjects acts on
 * the server in one transaction, and MayMakeInvoice may ask the user.
 */
#include "projects/projectspagelogic.h"

#include "data/records.h"
#include "platform/orm/collations.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/statement.h"
#include "frame/boundids.h"
#include "platform/i18n/prompter.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace qvprojects {

namespace {

// The stored date layout; clockSeconds writes the clock in it so that now is parsed exactly like a
// stored date.
const char kStoredDateFormat[] = "yyyy-MM-ddTHH:mm:ss";

// Seconds of a stored date text; empty or unparsable text gives no value, and the milliseconds
// from parseIso8601 lose their fraction in the division by 1000.
std::optional<qint64> storedSeconds(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    const auto ms = orm::parseIso8601(utf8);
    if (!ms)
        return std::nullopt;
    return *ms / 1000;
}

}  // namespace

QList<TListColumn> ProjectsColumns()
{
    using K = TListColumnKind;
    // Entries follow the ProjectsColumn enum, so each entry's position equals its enum value. The
    // last field is true for Image, Title, File and Kind, the same four columns ProjectsSortKey
    // turns into a sort column.
    return {
        {QStringLiteral("clmProjectID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clProjectInternal1"), QStringLiteral("IDAttivita"), K::Id, -1, false},
        {QStringLiteral("clmProjectNumber"), QStringLiteral("#"), K::Number, 30, false},
        {QStringLiteral("clmProjectCheck"), QString(), K::Check, 22, false},
        {QStringLiteral("clmProjectImage"), QString(), K::Picture, 20, true},
        {QStringLiteral("clmProjectTitle"), QStringLiteral("Title"), K::Text, 180, true},
        {QStringLiteral("clmProjectCustomers"), QStringLiteral("Customers"), K::Memo, 130, false},
        {QStringLiteral("clmProjectUsers"), QStringLiteral("Users"), K::Memo, 130, false},
        {QStringLiteral("clmProjectFile"), QStringLiteral("File"), K::Text, -1, true},
        // Drawn as a bar; its text is the percentage.
        {QStringLiteral("clmProjectDeadline"), QStringLiteral("Deadline"), K::Text, -1, false},
        {QStringLiteral("clmProjectKind"), QStringLiteral("Kind"), K::Text, 110, true},
    };
}

QList<int> ProjectsSearchColumns() { return {clmProjectTitle, clmProjectCustomers, clmProjectUsers, clmProjectDeadline}; }

TListSearchResult ProjectsSearch(int rowCount, int selectedRow, const QString& text, const QList<int>& columns,
                                 const std::function<QString(int, int)>& cell)
{
    // The page adds nothing to the shared list search; only the columns passed in differ.
    return ListSearch(rowCount, selectedRow, text, columns, cell);
}

QColor ProjectStatusColour(int status)
{
    static const QColor colours[kProjectStatusCount] = {
        QColor(0xEF, 0x29, 0x29), QColor(0xFC, 0xAF, 0x3E), QColor(0xFC, 0xE9, 0x4F), QColor(0x8A, 0xE2, 0x34),
        QColor(0x72, 0x9F, 0xCF), QColor(0x88, 0x8A, 0x85), QColor(0xAD, 0x7F, 0xA8),
    };
    // Any status outside 0 to kProjectStatusCount - 1, such as the -1 of a task row, falls back to
    // white.
    return status >= 0 && status < kProjectStatusCount ? colours[status] : QColor(Qt::white);
}

QString ProjectsSortKey(int sortColumn, bool ascending)
{
    const char* column = nullptr;
    switch (sortColumn) {
    case clmProjectImage:
        column = "Projects.Status";
        break;
    case clmProjectTitle:
        column = "Projects.Title";
        break;
    case clmProjectFile:
        column = "Projects.Files";
        break;
    case clmProjectKind:
        column = "Projects.Kind";
        break;
    default:
        // Every other column ignores ascending: the key is the bare ID with no direction.
        return QStringLiteral("Projects.ID");
    }
    // For example column 5 with ascending false gives "Projects.Title DESC".
    return QString::fromLatin1(column) + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

QString ProjectsQuerySql(const QString& sortKey)
{
    // One row per project, its names joined by SQLite: the names are
    // grouped from a subquery sorted by project and name, whose order the
    // concatenation follows.
    const auto names = [](const char* link, const char* person, const char* id) {
        // %1 is the link table, %2 the table holding FullName and %3 the link column pointing into
        // it; one row per IDProject comes out.
        return QStringLiteral("(SELECT IDProject, group_concat(FullName, char(13, 10)) AS Names FROM ("
                              "SELECT %1.IDProject AS IDProject, %2.FullName AS FullName FROM %1 "
                              "INNER JOIN %2 ON %2.ID = %1.%3 ORDER BY %1.IDProject, %2.FullName"
                              ") GROUP BY IDProject)")
            .arg(QLatin1String(link), QLatin1String(person), QLatin1String(id));
    };
    // Both name lists are LEFT JOINed, so a project with no linked customer or user still appears,
    // with a null Names. The sort key is placed verbatim, and Projects.ID then breaks ties so
    // equal keys keep a fixed order between loads.
    return QStringLiteral("SELECT Projects.ID, Projects.Title, Projects.Kind, Projects.Files, Projects.DateFrom, "
                          "Projects.DateTo, Projects.Status, Customers.Names, Staff.Names FROM Projects "
                          "LEFT JOIN ")
        + names("ProjectsCustomers", "Contacts", "IDCustomer")
        + QStringLiteral(" AS Customers ON Customers.IDProject = Projects.ID LEFT JOIN ")
        + names("ProjectsUsers", "Users", "IDUser")
        + QStringLiteral(" AS Staff ON Staff.IDProject = Projects.ID ORDER BY ") + sortKey
        + QStringLiteral(", Projects.ID");
}

QString ProjectTasksQuerySql()
{
    // IDProject must stay the first ORDER BY term: BuildProjectRows takes each project's tasks as
    // one consecutive run of rows.
    return QStringLiteral(
        "SELECT ProjectsTasks.IDProject, ProjectsTasks.ID, ProjectsTasks.Title, ProjectsTasks.Status, "
        "Users.FullName FROM ProjectsTasks LEFT JOIN Users ON Users.ID = ProjectsTasks.IDUser "
        "ORDER BY ProjectsTasks.IDProject, ProjectsTasks.Status DESC, ProjectsTasks.Date ASC, "
        "ProjectsTasks.Title ASC");
}

namespace {

// The deadline with the dates and the clock already in seconds; see
// DeadlinePercent.
int deadlineAt(std::optional<qint64> f, std::optional<qint64> t, std::optional<qint64> n)
{
    // Any missing time, or a period of zero or negative length, gives -1 and so avoids dividing by
    // zero below.
    if (!f || !t || !n || *t <= *f)
        return -1;
    // 100 x (to - now) / (to - from), rounded half to even in whole numbers,
    // so that an exact half is never lost to a binary fraction.
    const qint64 num = 100 * (*t - *n);
    const qint64 den = *t - *f;
    // C++ division truncates toward zero; the fix-up below makes it a floor with 0 <= r < den.
    // From 0, to 200, now 201: num is -100, giving q 0 and r -100, corrected to q -1 and r 100.
    qint64 q = num / den;
    qint64 r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    // Half to even: den 8 and num 100 give q 12, r 4, an exact half with q even, so 12 stays; num
    // 300 gives q 37, r 4, q odd, so 38.
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        ++q;
    // Past the end date the percent clamps to 0; with now long before from it exceeds 100 and is
    // capped at the largest int.
    return q < 0 ? 0 : int(std::min<qint64>(q, std::numeric_limits<int>::max()));
}

std::optional<qint64> clockSeconds(const QDateTime& now)
{
    return storedSeconds(now.toString(QLatin1String(kStoredDateFormat)));
}

}  // namespace

int DeadlinePercent(const QString& from, const QString& to, const QDateTime& now)
{
    // Each text is parsed on every call; BuildProjectRows instead reads the dates straight from
    // the result columns.
    return deadlineAt(storedSeconds(from), storedSeconds(to), clockSeconds(now));
}

namespace {

// The columns of the two queries, by position.
enum { pID, pTitle, pKind, pFiles, pFrom, pTo, pStatus, pCustomers, pUsers, pCount };
// Positions in the SELECT lists of ProjectsQuerySql and ProjectTasksQuerySql; pCount and tCount
// are the least column counts BuildProjectRows accepts.
enum { tProject, tID, tTitle, tStatus, tUser, tCount };

// The seconds of a stored date read from its bytes where they are plain
// ASCII (as every stored date is); any other value as its text reads.
std::optional<qint64> storedSecondsAt(const orm::ResultColumn& column, int row)
{
    const QByteArrayView bytes = column.utf8(row);
    // Only a Text column of pure ASCII bytes is parsed in place; any other kind, or bytes of
    // multibyte UTF-8, go through the QString path of storedSeconds.
    if (column.kind() != orm::ResultColumn::Kind::Text
        || std::any_of(bytes.begin(), bytes.end(), [](char ch) { return uchar(ch) >= 0x80; }))
        return storedSeconds(column.text(row));
    // An empty text is no date, as in storedSeconds.
    if (bytes.isEmpty())
        return std::nullopt;
    const auto ms = orm::parseIso8601(bytes);
    if (!ms)
        return std::nullopt;
    return *ms / 1000;
}

}  // namespace

// Each text accessor reads its table cell on demand; the row passed in must come from this same
// TProjectsRows, since its row index points into these tables.
QString TProjectsRows::title(const TProjectRow& project) const { return projectTable.column(pTitle).text(project.row); }
QString TProjectsRows::customers(const TProjectRow& project) const
{
    return projectTable.column(pCustomers).text(project.row);
}
QString TProjectsRows::users(const TProjectRow& project) const { return projectTable.column(pUsers).text(project.row); }
QString TProjectsRows::files(const TProjectRow& project) const { return projectTable.column(pFiles).text(project.row); }
QString TProjectsRows::kind(const TProjectRow& project) const { return projectTable.column(pKind).text(project.row); }
QString TProjectsRows::title(const TProjectTaskRow& task) const { return taskTable.column(tTitle).text(task.row); }
QString TProjectsRows::user(const TProjectTaskRow& task) const { return taskTable.column(tUser).text(task.row); }

TProjectsRows BuildProjectRows(const orm::ResultTable& projects, const orm::ResultTable& tasks, const QDateTime& now)
{
    TProjectsRows rows;
    // The tasks of each project: one run of the task table, by project.
    QHash<qint64, std::pair<int, int>> runs;
    // A task table with too few columns leaves runs empty, so projects are still built but each
    // gets zero tasks.
    if (tasks.columnCount() >= tCount) {
        const orm::ResultColumn& taskProjects = tasks.column(tProject);
        const int n = tasks.rowCount();
        for (int i = 0; i < n;) {
            const qint64 project = taskProjects.int64(i);
            int end = i + 1;
            // The run extends while the project ID repeats: IDs 7, 7, 9 give 7 -> {0, 2} and 9 ->
            // {2, 3}. An ID recurring after another would start a second run that replaces the
            // first in the hash.
            while (end < n && taskProjects.int64(end) == project)
                ++end;
            runs.insert(project, {i, end});
            i = end;
        }
    }
    // A project table of the wrong shape returns before either table is copied, so the result is
    // wholly empty.
    if (projects.columnCount() < pCount)
        return rows;

    rows.projectTable = projects;
    rows.taskTable = tasks;
    // The clock is converted once for all rows.
    const std::optional<qint64> clock = clockSeconds(now);
    rows.tasks.reserve(size_t(tasks.rowCount()));
    rows.projects.reserve(size_t(projects.rowCount()));
    const orm::ResultColumn& ids = projects.column(pID);
    const orm::ResultColumn& statuses = projects.column(pStatus);
    const orm::ResultColumn& froms = projects.column(pFrom);
    const orm::ResultColumn& tos = projects.column(pTo);
    for (int r = 0; r < projects.rowCount(); ++r) {
        TProjectRow row;
        row.id = ids.int64(r);
        row.row = r;
        row.status = int(statuses.int64(r));
        row.deadline = deadlineAt(storedSecondsAt(froms, r), storedSecondsAt(tos, r), clock);
        // firstTask is the vector's size before this project's tasks are appended, so its tasks
        // lie at firstTask to firstTask + taskCount - 1.
        row.firstTask = int(rows.tasks.size());
        // Tasks whose project is not among the project rows are never copied.
        if (const auto run = runs.constFind(row.id); run != runs.cend()) {
            const orm::ResultColumn& taskIds = tasks.column(tID);
            const orm::ResultColumn& taskStatuses = tasks.column(tStatus);
            for (int k = run->first; k < run->second; ++k)
                rows.tasks.push_back({taskIds.int64(k), k, int(taskStatuses.int64(k))});
        }
        row.taskCount = int(rows.tasks.size()) - row.firstTask;
        rows.projects.push_back(row);
    }
    return rows;
}

bool DeleteProjects(orm::RestClient& client, const QList<qint64>& ids)
{
    // An empty list returns true without opening a transaction.
    if (ids.isEmpty())
        return true;
    // The invoices' own links go before the invoices that select them.
    struct Step {
        const char* table;
        const char* before;
        const char* after;
    };
    // Each step deletes from its table where before + placeholders + after; for ProjectsCustomers
    // the condition is IDProject IN ( followed by the chunk's marks and ).
    static const Step steps[] = {
        {"Projects", "ID IN (", ")"},
        {"ProjectsCustomers", "IDProject IN (", ")"},
        {"ProjectsUsers", "IDProject IN (", ")"},
        {"ProjectsDocuments", "IDProject IN (", ")"},
        {"ProjectsTasks", "IDProject IN (", ")"},
        {"ProjectsFlows", "IDProject IN (", ")"},
        {"ProjectsFlowsB", "aaa IN (", ")"},
        {"InvoicesUsers", "IDInvoice IN (SELECT ProjectsInvoices.ID FROM ProjectsInvoices WHERE "
                          "ProjectsInvoices.IDProject IN (", "))"},
        {"InvoicesCustomers", "IDInvoice IN (SELECT ProjectsInvoices.ID FROM ProjectsInvoices WHERE "
                              "ProjectsInvoices.IDProject IN (", "))"},
        {"ProjectsInvoices", "IDProject IN (", ")"},
    };
    const orm::TableInfo& table = TSQLProjects::info();
    // If the transaction cannot start, nothing is deleted and no rollback is called.
    if (!client.transactionBegin(table))
        return false;
    bool ok = true;
    // IDs go in chunks of kBoundIdChunk, each running every step before the next chunk; ok also
    // stops the outer loop after a failure in the inner one.
    for (qsizetype from = 0; ok && from < ids.size(); from += kBoundIdChunk) {
        const QList<qint64> chunk = ids.mid(from, kBoundIdChunk);
        const QVariantList values = BoundIds(chunk);
        const QString marks = SqlPlaceholders(chunk.size());
        for (const Step& s : steps) {
            ok = client.recordsDelete(QString::fromLatin1(s.table),
                                      QLatin1String(s.before) + marks + QLatin1String(s.after), values);
            if (!ok)
                break;
        }
    }
    // A failed step or a failed commit both lead to the rollback, undoing the chunks deleted so
    // far.
    if (ok && client.commit(table))
        return true;
    client.rollback(table);
    return false;
}

bool MayMakeInvoice(int status, const std::function<bool(int code)>& checkAccess, qvi18n::Prompter& prompter)
{
    constexpr int kInvoicing = 50;
    constexpr int kFinishedAndSettled = 4;
    // A null checkAccess skips the gate; a refusal returns before any prompt.
    if (checkAccess && !checkAccess(kInvoicing))
        return false;
    using qvi18n::MessageButton;
    // Any status but 4 goes on without asking; for 4 only a Yes answer lets it through.
    return status != kFinishedAndSettled
           || prompter.message(QStringLiteral("Quorvel"),
                               QStringLiteral("Il lavoro risulta chiuso e saldato, sicuro di voler continuare?"),
                               qvi18n::MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
                  == MessageButton::Yes;
}

}  // namespace qvprojects
