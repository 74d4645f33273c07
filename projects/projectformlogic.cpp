/*
 * Reads a project and its customer links, users, tasks, flows, documents and invoices through the
 * REST client into the draft's lists, and writes them back in one transaction.
 * LoadCustomerAndUserLists has to run before LoadProject, whose customer links are filtered
 * through allCustomers. MarkLoaded records the loaded rows, and both the save and RefusedAmount
 * compare each row with its recorded twin by rowId, so unchanged rows are skipped. The Remove
 * methods collect stored IDs that Save deletes; these lists are cleared only after a commit, so a
 * failed save keeps them for the next try.
 */
#include "projects/projectformlogic.h"

#include "data/dates.h"
#include "data/messages.h"
#include "data/numbers.h"
#include "data/textcase.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <exception>

namespace qvprojects {

namespace {

// The stored date-time form. DayOfStored reads the first 19 characters with it.
const char kStoredDateFormat[] = "yyyy-MM-ddTHH:mm:ss";

bool loadPeople(orm::RestClient& client, const QString& sql, TPeople* people)
{
    // The list is cleared before the query, so a failed query leaves it empty. Rows with ID 0 are
    // skipped. The answer is false only when the query itself fails.
    people->clear();
    const auto rows = client.query(sql);
    if (!rows)
        return false;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (const qint64 id = rows->int64(r, 0); id != 0)
            people->append({rows->text(r, 1), id});
    return true;
}

bool loadTitles(orm::RestClient& client, const QString& sql, QStringList* titles)
{
    titles->clear();
    const auto rows = client.query(sql);
    if (!rows)
        return false;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->int64(r, 0) != 0)
            titles->append(rows->text(r, 1));
    return true;
}

// Adds a title to a pick list unless the list holds it.
bool addToPickList(orm::RestClient& client, orm::Record& record, QString& title, const QString& text,
                   const QString& table)
{
    // An empty text is never added, and that counts as success.
    if (text.isEmpty())
        return true;
    QStringList stored;
    // The whole pick list is re-read inside the save, so a title stored meanwhile by someone else
    // is matched rather than added twice.
    if (!loadTitles(client, QStringLiteral("SELECT ID, Title FROM ") + table, &stored))
        return false;
    // Titles are compared after FoldAToZ on both sides.
    if (PickListHolds(stored, text))
        return true;
    title = text;
    // ID 0 makes add create a new record. Success means add answered a positive ID.
    record.ID = 0;
    return client.add(record) > 0;
}

// The answer is true when no earlier index holds the same ID. For example, with ids {5, 7, 5}, row
// 0 answers true and row 2 answers false.
bool firstInGrid(const QList<qint64>& ids, int row)
{
    for (int i = 0; i < row; ++i)
        if (ids[i] == ids[row])
            return false;
    return true;
}

}  // namespace

double HoursFromText(const QString& text) { return DecimalTextToFloat(text.trimmed()); }

std::optional<qint32> TaskHoursFromText(const QString& text)
{
    // The text must be a plain decimal number with an optional sign, using either '.' or ',' as
    // the separator: "7,5" and ".5" pass, "1e3" and "" do not. The value is rounded to the nearest
    // whole number with ties to even, so "2.5" gives 2 and "-0,4" gives -0, which is not below 0
    // and is taken as 0. Anything outside 0..kMaxTaskHours is refused.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const double whole = std::nearbyint(HoursFromText(text));
    if (whole < 0 || whole > kMaxTaskHours)
        return std::nullopt;
    return qint32(whole);
}

QString HoursRefusedText(const QString& field, const QString& typed)
{
    return MSG_HOURSREFUSED.arg(field, typed, QString::number(kMaxTaskHours));
}

QString StoredDay(const QDate& day)
{
    // The day as written: a local midnight that the zone skips would write nothing.
    return StoredDateText(day);
}

QDate DayOfStored(const QString& stored)
{
    // A full date-time is tried on the first 19 characters. Failing that, the first 10 characters
    // are read as an ISO day, so a text holding only the day still reads.
    const QDateTime dt = QDateTime::fromString(stored.left(19), QLatin1String(kStoredDateFormat));
    return dt.isValid() ? dt.date() : QDate::fromString(stored.left(10), Qt::ISODate);
}

bool PickListHolds(const QStringList& titles, const QString& text)
{
    const QString folded = FoldAToZ(text);
    for (const QString& t : titles)
        if (FoldAToZ(t) == folded)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Rows

TPeople TProjectDraft::ProjectCustomers() const
{
    TPeople people;
    // One entry per customer row whose contact is in allCustomers, in grid order. Repeated rows
    // are not merged.
    for (const TCustomerRow& row : customers)
        if (HasPerson(allCustomers, row.contactId))
            people.append({PersonName(allCustomers, row.contactId), row.contactId});
    return people;
}

TPeople TProjectDraft::ProjectUsers() const
{
    TPeople people;
    for (const TUserRow& row : users)
        if (HasPerson(allUsers, row.userId))
            people.append({PersonName(allUsers, row.userId), row.userId});
    return people;
}

bool TProjectDraft::CustomerLocked(int row) const
{
    // Not locked when: out of range, no contact chosen, or a later duplicate. Otherwise the first
    // row of a contact is locked while a B flow names it (namedCustomers, filled outside the
    // hidden mode) or any cash flow or B flow row names it.
    if (row < 0 || row >= customers.size() || customers[row].contactId <= 0)
        return false;
    QList<qint64> ids;
    for (const TCustomerRow& c : customers)
        ids << c.contactId;
    // A duplicate can always be removed.
    if (!firstInGrid(ids, row))
        return false;
    const qint64 customer = customers[row].contactId;
    if (namedCustomers.contains(customer))
        return true;
    for (const TFlowRow& f : flows)
        if (f.customerId == customer)
            return true;
    for (const TFlowBRow& f : flowsB)
        if (f.customerId == customer)
            return true;
    return false;
}

bool TProjectDraft::UserLocked(int row) const
{
    // Same rules as CustomerLocked, except that tasks and documents naming the user also lock it.
    if (row < 0 || row >= users.size() || users[row].userId <= 0)
        return false;
    QList<qint64> ids;
    for (const TUserRow& u : users)
        ids << u.userId;
    if (!firstInGrid(ids, row))
        return false;
    const qint64 user = users[row].userId;
    if (namedUsers.contains(user))
        return true;
    for (const TTaskRow& t : tasks)
        if (t.userId == user)
            return true;
    for (const TFlowRow& f : flows)
        if (f.userId == user)
            return true;
    for (const TFlowBRow& f : flowsB)
        if (f.userId == user)
            return true;
    for (const TDocumentRow& d : documents)
        if (d.userId == user)
            return true;
    return false;
}

void TProjectDraft::RemoveDuplicateRows()
{
    QSet<qint64> seen;
    // The first row of each person stays. Only people found in allCustomers or allUsers count as
    // duplicates, so repeated unknown IDs all stay. For example, customers {4, 9, 4} lose the
    // third row. i does not advance after a removal because removeAt shifts the next row into
    // place.
    for (int i = 0; i < customers.size();) {
        const qint64 id = customers[i].contactId;
        if (HasPerson(allCustomers, id) && seen.contains(id)) {
            RemoveCustomer(i);
            continue;
        }
        seen.insert(id);
        ++i;
    }
    seen.clear();
    for (int i = 0; i < users.size();) {
        const qint64 id = users[i].userId;
        if (HasPerson(allUsers, id) && seen.contains(id)) {
            RemoveUser(i);
            continue;
        }
        seen.insert(id);
        ++i;
    }
}

void TProjectDraft::RemoveCustomer(int row)
{
    // Each Remove method ignores a row out of range. It notes the ID only of a stored row, so a
    // row added here simply disappears.
    if (row < 0 || row >= customers.size())
        return;
    if (customers[row].rowId > 0)
        removedCustomers << customers[row].rowId;
    customers.removeAt(row);
}

void TProjectDraft::RemoveUser(int row)
{
    if (row < 0 || row >= users.size())
        return;
    if (users[row].rowId > 0)
        removedUsers << users[row].rowId;
    users.removeAt(row);
}

void TProjectDraft::RemoveTask(int row)
{
    if (row < 0 || row >= tasks.size())
        return;
    if (tasks[row].rowId > 0)
        removedTasks << tasks[row].rowId;
    tasks.removeAt(row);
}

bool TProjectDraft::RemoveFlow(int row)
{
    // A billed flow is never removed, and the caller learns this from the false answer.
    if (row < 0 || row >= flows.size() || flows[row].invoiced())
        return false;
    if (flows[row].rowId > 0)
        removedFlows << flows[row].rowId;
    flows.removeAt(row);
    return true;
}

void TProjectDraft::RemoveFlowB(int row)
{
    if (row < 0 || row >= flowsB.size())
        return;
    if (flowsB[row].rowId > 0)
        removedFlowsB << flowsB[row].rowId;
    flowsB.removeAt(row);
}

void TProjectDraft::RemoveDocument(int row)
{
    if (row < 0 || row >= documents.size())
        return;
    if (documents[row].rowId > 0)
        removedDocuments << documents[row].rowId;
    documents.removeAt(row);
}

void TProjectDraft::RemoveInvoice(int row)
{
    if (row < 0 || row >= invoices.size())
        return;
    if (invoices[row].id > 0)
        removedInvoices << invoices[row].id;
    invoices.removeAt(row);
}

// ---------------------------------------------------------------------------
// Loading

bool TProjectDraft::LoadKindAndFileLists(orm::RestClient& client)
{
    // Both lists are always queried. The answer is true only when both queries succeeded, and a
    // failed list is left empty.
    const bool ok = loadTitles(client, QStringLiteral("SELECT ID, Title FROM ListProjectsFiles ORDER BY Title"), &files);
    return loadTitles(client, QStringLiteral("SELECT ID, Title FROM ListProjectsTypes ORDER BY Title"), &kinds) && ok;
}

bool TProjectDraft::LoadCustomerAndUserLists(orm::RestClient& client)
{
    // Customers are the contacts with Role = 1.
    const bool ok = loadPeople(
        client, QStringLiteral("SELECT ID, FullName FROM Contacts WHERE Role = 1 ORDER BY FullName"), &allCustomers);
    return loadPeople(client, QStringLiteral("SELECT ID, FullName FROM Users ORDER BY FullName"), &allUsers) && ok;
}

bool TProjectDraft::LoadProject(orm::RestClient& client)
{
    const QVariantList id{ProjectID};
    guard.Remember(client, ProjectID);
    TSQLProjects loaded;
    // Each failed read answers false at once. Lists replaced before the failure keep their new
    // content, and later lists keep their old content.
    if (!client.retrieveWhere(loaded, QStringLiteral("ID = ?"), id))
        return false;
    header = loaded;

    // A link whose contact is no longer a customer is not shown, and so
    // never removed here.
    const auto links = client.query(
        QStringLiteral("SELECT ProjectsCustomers.ID, ProjectsCustomers.IDCustomer, ProjectsCustomers.Role, "
                       "ProjectsCustomers.Quote FROM ProjectsCustomers INNER JOIN Contacts ON "
                       "Contacts.ID = ProjectsCustomers.IDCustomer WHERE ProjectsCustomers.IDProject = ? "
                       "ORDER BY Contacts.FullName ASC"),
        id);
    if (!links)
        return false;
    customers.clear();
    // Only links whose contact is in allCustomers are kept, so the load must come after
    // LoadCustomerAndUserLists.
    for (int r = 0; r < links->rowCount(); ++r)
        if (HasPerson(allCustomers, links->int64(r, 1)))
            customers.append({links->int64(r, 0), links->int64(r, 1), links->text(r, 2), QuoteText(links->text(r, 3)),
                              false});

    const auto staff = client.query(
        QStringLiteral("SELECT ProjectsUsers.ID, ProjectsUsers.IDUser FROM ProjectsUsers INNER JOIN Users ON "
                       "Users.ID = ProjectsUsers.IDUser WHERE ProjectsUsers.IDProject = ? ORDER BY Users.FullName"),
        id);
    if (!staff)
        return false;
    users.clear();
    for (int r = 0; r < staff->rowCount(); ++r)
        users.append({staff->int64(r, 0), staff->int64(r, 1)});

    // Tasks of a user who is gone are listed too (with no user), so that
    // they stay as they are instead of being lost at the next save.
    const auto work = client.query(
        QStringLiteral("SELECT ProjectsTasks.ID, ProjectsTasks.Status, ProjectsTasks.Title, ProjectsTasks.IDUser, "
                       "ProjectsTasks.Date, ProjectsTasks.Hours, ProjectsTasks.Value, ProjectsTasks.IDEvent "
                       "FROM ProjectsTasks WHERE ProjectsTasks.IDProject = ? "
                       "ORDER BY ProjectsTasks.Status DESC, ProjectsTasks.Date ASC, ProjectsTasks.Title ASC"),
        id);
    if (!work)
        return false;
    tasks.clear();
    for (int r = 0; r < work->rowCount(); ++r) {
        TTaskRow t;
        t.rowId = work->int64(r, 0);
        // A nonzero Status means done. Hours are kept as text for the grid. A NULL IDEvent becomes
        // -1.
        t.done = work->int64(r, 1) != 0;
        t.title = work->text(r, 2);
        t.userId = work->int64(r, 3);
        t.date = work->text(r, 4);
        t.hours = QString::number(work->int64(r, 5));
        t.quote = QuoteText(work->text(r, 6));
        t.eventId = work->value(r, 7).isNull() ? -1 : work->int64(r, 7);
        tasks.append(t);
    }

    namedUsers.clear();
    namedCustomers.clear();
    // In the hidden mode namedUsers and namedCustomers stay empty, and the locks come from the B
    // flow rows themselves. Outside it, each B flow's bbb and ccc values feed the lock lists.
    if (hiddenMode)
        return true;  // the B flows are rows of their grid
    const auto named = client.query(QStringLiteral("SELECT bbb, ccc FROM ProjectsFlowsB WHERE aaa = ?"), id);
    if (!named)
        return false;
    for (int r = 0; r < named->rowCount(); ++r) {
        namedUsers << named->int64(r, 0);
        namedCustomers << named->int64(r, 1);
    }
    return true;
}

bool TProjectDraft::LoadProjectCashFlows(orm::RestClient& client)
{
    return qvprojects::LoadProjectCashFlows(client, ProjectID, &flows);
}

bool TProjectDraft::LoadProjectCashFlowsB(orm::RestClient& client)
{
    return qvprojects::LoadProjectCashFlowsB(client, ProjectID, &flowsB);
}

bool TProjectDraft::LoadProjectDocuments(orm::RestClient& client)
{
    return qvprojects::LoadProjectDocuments(client, ProjectID, &documents);
}

bool TProjectDraft::LoadProjectInvoices(orm::RestClient& client)
{
    return qvprojects::LoadProjectInvoices(client, ProjectID, removedInvoices, &invoices);
}

bool TProjectDraft::RefreshFlowInvoiceLinks(orm::RestClient& client)
{
    return qvprojects::RefreshFlowInvoiceLinks(client, ProjectID, flows);
}

// ---------------------------------------------------------------------------
// Saving

void TProjectDraft::MarkLoaded()
{
    // The baseline for Save and RefusedAmount: the rows as loaded, plus the kind and files texts.
    loaded_ = TLoadedRows{customers, users, tasks, flows, flowsB, header.Kind, header.Files};
}

namespace {

// The first row of a grid whose amount the user changed (or a row added
// here) and the save would refuse; rows the save skips are not asked.
template <class Row>
std::optional<TRefusedAmount> refusedIn(TRefusedAmount::Grid grid, const QList<Row>& rows, const QList<Row>& loaded,
                                        QString Row::*amount, bool (*skipped)(const Row&) = nullptr)
{
    // A row is passed over when its loaded twin has the same amount text, or when skipped says so.
    // A new row has no twin and is always checked. The first amount that StoredQuote refuses is
    // answered with its grid, index, text and fault.
    for (int r = 0; r < rows.size(); ++r) {
        const Row* was = LoadedRow(loaded, rows[r].rowId);
        const QString& typed = rows[r].*amount;
        if ((was && was->*amount == typed) || (skipped && skipped(rows[r])))
            continue;
        if (StoredQuote(typed))
            continue;
        return TRefusedAmount{grid, r, typed, ReadTypedAmount(typed).fault};
    }
    return std::nullopt;
}

}  // namespace

std::optional<TRefusedAmount> TProjectDraft::RefusedAmount() const
{
    // Grids are asked in a fixed order: customers, tasks, flows, B flows (damaged ones skipped),
    // then task hours. The first refusal found is the one answered.
    if (auto refused = refusedIn(TRefusedAmount::Customers, customers, loaded_.customers, &TCustomerRow::quote))
        return refused;
    if (auto refused = refusedIn(TRefusedAmount::Tasks, tasks, loaded_.tasks, &TTaskRow::quote))
        return refused;
    if (auto refused = refusedIn(TRefusedAmount::Flows, flows, loaded_.flows, &TFlowRow::value))
        return refused;
    if (auto refused = refusedIn(TRefusedAmount::FlowsB, flowsB, loaded_.flowsB, &TFlowBRow::value,
                                 +[](const TFlowBRow& row) { return row.damaged; }))
        return refused;
    for (int r = 0; r < tasks.size(); ++r) {
        const TTaskRow* was = LoadedRow(loaded_.tasks, tasks[r].rowId);
        if ((was && was->hours == tasks[r].hours) || TaskHoursFromText(tasks[r].hours))
            continue;
        // A refused hours text carries fault None; HoursRefusedText builds its message.
        return TRefusedAmount{TRefusedAmount::TaskHours, r, tasks[r].hours, AmountFault::None};
    }
    return std::nullopt;
}

bool TProjectDraft::Save(orm::RestClient& client)
{
    const orm::TableInfo& table = TSQLProjects::info();
    // The new ID is kept in a local, so a failed save of a new project leaves ProjectID negative.
    qint64 projectId = ProjectID;
    bool ok = false;
    // The file failure is reset on each try, so a message only ever reports this attempt.
    failedFile.clear();
    failedFileCheck = TFileCheck::Ok;
    try {
        // If no transaction starts, the answer is false with nothing to roll back.
        if (!client.transactionBegin(table))
            return false;
        ok = guard.Check(client) && SaveSteps(client, projectId) && guard.Seal(client, projectId)
          && client.commit(table);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        try {
            client.rollback(table);
            // A write of a loaded row fails when another user deleted it.
            if (guard.Stop() == TGuardStop::None && projectId > 0 && ProjectID > 0 && LoadedRowGone(client))
                guard.NoteRowGone();
        } catch (...) {
        }
        return false;
    }
    guard.Committed();
    ProjectID = projectId;
    header.ID = projectId;
    // The removal lists are emptied only after the commit, so a failed save keeps them for the
    // next try.
    removedCustomers.clear();
    removedUsers.clear();
    removedTasks.clear();
    removedFlows.clear();
    removedFlowsB.clear();
    removedDocuments.clear();
    removedInvoices.clear();
    return true;
}

bool TProjectDraft::LoadedRowGone(orm::RestClient& client) const
{
    // The answer is true when some positive ID in the draft is missing from the table's IDs for
    // this project. An empty ID list or a failed query answers false. For example, draft ids {3,
    // 8, 0} against stored {3} give true because 8 is missing; 0 is an unsaved row and is ignored.
    const auto gone = [&](const QString& table, const QString& projectColumn, const QList<qint64>& ids) {
        if (ids.isEmpty())
            return false;
        const auto stored = client.query(
            QStringLiteral("SELECT ID FROM %1 WHERE %2 = ?").arg(table, projectColumn), {ProjectID});
        if (!stored)
            return false;
        QSet<qint64> there;
        for (int r = 0; r < stored->rowCount(); ++r)
            there.insert(stored->int64(r, 0));
        for (qint64 id : ids)
            if (id > 0 && !there.contains(id))
                return true;
        return false;
    };
    const auto ids = [](const auto& rows) {
        QList<qint64> out;
        for (const auto& row : rows)
            out << row.rowId;
        return out;
    };
    // B flows are checked only when saveFlowsB is set, and their project column is aaa.
    return gone(QStringLiteral("ProjectsCustomers"), QStringLiteral("IDProject"), ids(customers))
        || gone(QStringLiteral("ProjectsUsers"), QStringLiteral("IDProject"), ids(users))
        || gone(QStringLiteral("ProjectsTasks"), QStringLiteral("IDProject"), ids(tasks))
        || gone(QStringLiteral("ProjectsFlows"), QStringLiteral("IDProject"), ids(flows))
        || (saveFlowsB && gone(QStringLiteral("ProjectsFlowsB"), QStringLiteral("aaa"), ids(flowsB)))
        || gone(QStringLiteral("ProjectsDocuments"), QStringLiteral("IDProject"), ids(documents));
}

bool TProjectDraft::SaveSteps(orm::RestClient& client, qint64& projectId)
{
    TSQLProjects project = header;
    // A new project is added with ID 0, and add must answer a positive ID. A stored one is updated
    // with the header as edited.
    if (projectId < 0) {
        project.ID = 0;
        projectId = client.add(project);
        if (projectId <= 0)
            return false;
    } else {
        project.ID = projectId;
        if (!client.update(project))
            return false;
    }
    // The link records take 32-bit IDs, so the project ID is narrowed here.
    const qint32 pid = qint32(projectId);

    // For each table, the deletions come before the writes.
    if (!DeleteProjectRows(client, QStringLiteral("ProjectsCustomers"), QStringLiteral("IDProject"), removedCustomers, projectId))
        return false;
    for (const TCustomerRow& row : customers) {
        const TCustomerRow* was = LoadedRow(loaded_.customers, row.rowId);
        if (was && *was == row)
            continue;
        // A customer missing from allCustomers is written only when it is the same contact the row
        // was loaded with.
        if (!HasPerson(allCustomers, row.contactId) && !(was && was->contactId == row.contactId))
            continue;
        TSQLProjectsCustomers link;
        // A stored link is read first so that only the changed role and quote overwrite it. A new
        // link starts blank and takes every field.
        if (was && !client.retrieve(row.rowId, link))
            return false;
        link.IDProject = pid;
        link.IDCustomer = qint32(row.contactId);
        if (!was || row.role != was->role)
            link.Role = row.role;
        if (!was || row.quote != was->quote) {
            const std::optional<QString> quote = StoredQuote(row.quote);
            // A quote StoredQuote refuses fails the whole save, which is then rolled back.
            if (!quote)
                return false;
            link.Quote = *quote;
        }
        if (!WriteProjectRow(client, link, row.rowId))
            return false;
    }

    if (!DeleteProjectRows(client, QStringLiteral("ProjectsUsers"), QStringLiteral("IDProject"), removedUsers, projectId))
        return false;
    for (const TUserRow& row : users) {
        const TUserRow* was = LoadedRow(loaded_.users, row.rowId);
        // Users that are unchanged, or not in allUsers, are not written.
        if ((was && *was == row) || !HasPerson(allUsers, row.userId))
            continue;
        TSQLProjectsUsers link;
        link.IDProject = pid;
        link.IDUser = qint32(row.userId);
        if (!WriteProjectRow(client, link, row.rowId))
            return false;
    }

    TSQLListProjectsFiles file;
    // The pick lists are touched only when the header's text differs from the loaded one.
    if (header.Files != loaded_.files
        && !addToPickList(client, file, file.Title, header.Files, QStringLiteral("ListProjectsFiles")))
        return false;
    TSQLListProjectsTypes kind;
    if (header.Kind != loaded_.kind
        && !addToPickList(client, kind, kind.Title, header.Kind, QStringLiteral("ListProjectsTypes")))
        return false;

    // A task without a title or a user is not written; a stored one stays
    // as it is. Its agenda event stays when the task goes.
    if (!DeleteProjectRows(client, QStringLiteral("ProjectsTasks"), QStringLiteral("IDProject"), removedTasks, projectId))
        return false;
    // Project users as they stand after the user rows above. A new user on a task must be one of
    // them.
    const TPeople staff = ProjectUsers();
    for (const TTaskRow& row : tasks) {
        const TTaskRow* was = LoadedRow(loaded_.tasks, row.rowId);
        if (was && *was == row)
            continue;
        // A task that keeps its loaded user is written even when that user has left the project,
        // and its IDUser is not rewritten.
        const bool userKept = was && was->userId == row.userId;
        if (row.title.isEmpty() || (!userKept && !HasPerson(staff, row.userId)))
            continue;
        // A changed stored task takes over only the cells that changed.
        TSQLProjectsTasks task;
        if (was && !client.retrieve(row.rowId, task))
            return false;
        task.IDProject = pid;
        if (!userKept)
            task.IDUser = qint32(row.userId);
        // A task with no event is stored with IDEvent -1.
        if (!was || row.eventId != was->eventId)
            task.IDEvent = qint32(row.hasEvent() ? row.eventId : -1);
        if (!was || row.done != was->done)
            task.Status = row.done ? 1 : 0;
        if (!was || row.title != was->title)
            task.Title = row.title;
        if (!was || row.date != was->date)
            task.Date = row.date;
        if (!was || row.hours != was->hours) {
            const std::optional<qint32> hours = TaskHoursFromText(row.hours);
            // Hours that TaskHoursFromText refuses fail the whole save.
            if (!hours)
                return false;
            task.Hours = *hours;
        }
        if (!was || row.quote != was->quote) {
            const std::optional<QString> quote = StoredQuote(row.quote);
            if (!quote)
                return false;
            task.Value = *quote;
        }
        if (!WriteProjectRow(client, task, row.rowId))
            return false;
    }

    const TPeople clients = ProjectCustomers();
    // Flows are saved with the project's users and customers, along with the removed invoices.
    if (!SaveProjectCashFlows(client, projectId, flows, loaded_.flows, removedFlows, staff, clients, removedInvoices))
        return false;
    // Hidden flows are neither read nor deleted nor written outside the
    // hidden mode.
    if (saveFlowsB
        && !SaveProjectCashFlowsB(client, projectId, flowsB, loaded_.flowsB, removedFlowsB, staff, clients))
        return false;
    if (!SaveProjectDocuments(client, projectId, documents, removedDocuments, staff, &failedFile, &failedFileCheck))
        return false;
    // Removed invoices are deleted last, after every flow has been written.
    for (qint64 invoice : removedInvoices)
        if (!DeleteProjectInvoice(client, invoice, projectId))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Events of tasks

TTaskEventRequest NewTaskEventRequest(const QString& projectTitle, const TTaskRow& task, bool userInProject)
{
    TTaskEventRequest request;
    // eventId -1 asks for a new event. The title joins the project title and the task title. The
    // user is 0 when the task's user is not in the project. The event covers the task's single
    // day.
    request.eventId = -1;
    request.title = projectTitle + QStringLiteral(" - ") + task.title;
    request.color = QColor(0xFF, 0x00, 0x00);
    request.userId = userInProject ? task.userId : 0;
    request.dateFrom = task.date;
    request.dateTo = task.date;
    return request;
}

void DeleteTaskEvent(orm::RestClient& client, qint64 eventId)
{
    // IDs below 1 mean no event. The agenda user links are deleted before the event itself, and
    // the results of both calls are ignored.
    if (eventId < 1)
        return;
    client.recordsDelete(QStringLiteral("AgendaUsers"), QStringLiteral("AgendaUsers.IDEvent = ?"), {eventId});
    client.remove(TSQLAgenda::info(), eventId);
}

}  // namespace qvprojects
