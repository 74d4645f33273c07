#pragma once

// The project editor without its window: a draft of one project with the
// rows of its customers, users, tasks, cash flows, hidden B flows, documents
// and invoices, the people its grids choose from, and the load and the save
// through the database client.
//
// Grids refer to people by ID. A row keeps its person's ID whatever happens
// to the lists; it shows (and counts as having a person) only while that ID
// is in the list behind its column, so refilling a list never moves a row to
// somebody else.
//
// The save writes exactly what this window changed: stored rows removed here
// are deleted by ID, rows that were never loaded (a customer link whose
// contact is no longer a customer, a task of a deleted user) stay untouched.
// It is one transaction over the header and every child table, the blobs of
// B flows and documents and the deletes of removed invoices included: a
// refused step, or an exception, leaves the database as it was and the draft
// as it was typed (a new project's ID back at -1), so OK can simply be
// pressed again. A project that another user changed after the load, or one
// of whose loaded rows another user deleted, is not saved: `guard` says so.

#include "data/numbers.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "projects/projectdocuments.h"
#include "projects/projectflows.h"
#include "projects/projectinvoices.h"
#include "projects/projectrows.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orm {
class RestClient;
}

namespace qvprojects {

struct TCustomerRow {
    qint64 rowId = 0;      // ProjectsCustomers.ID; 0 for a row added here
    qint64 contactId = 0;  // 0: nobody chosen
    QString role;
    QString quote;
    bool createdHere = false;  // the contact was made with New in this window
    bool operator==(const TCustomerRow&) const = default;
};

struct TUserRow {
    qint64 rowId = 0;  // ProjectsUsers.ID; 0 for a row added here
    qint64 userId = 0;
    bool operator==(const TUserRow&) const = default;
};

struct TTaskRow {
    qint64 rowId = 0;  // ProjectsTasks.ID; 0 for a task added here
    bool done = false;
    QString title;
    qint64 userId = 0;
    QString date;  // stored form
    QString hours = QStringLiteral("0");  // as shown: the stored whole hours, or the text typed
    QString quote;  // the amount as shown
    qint64 eventId = -1;  // the linked Agenda row; below 1 for none
    bool hasEvent() const { return eventId >= 1; }
    bool operator==(const TTaskRow&) const = default;
};

// The most hours a task holds.
inline constexpr int kMaxTaskHours = 100000;
// Hours from typed text; 0 when it is not a number.
double HoursFromText(const QString& text);
// The whole hours a task takes from typed text (halves to even); nothing
// for a text that is no number or lies outside 0 to kMaxTaskHours, which
// the save refuses rather than store other hours than typed.
std::optional<qint32> TaskHoursFromText(const QString& text);
// The message that refuses such a text, naming the field.
QString HoursRefusedText(const QString& field, const QString& typed);
// Dates in the grids and the header: the stored text of a day at midnight.
QString StoredDay(const QDate& day);
QDate DayOfStored(const QString& stored);

// Whether a pick list already holds a text, ignoring the case of A to Z only
// (an accented letter in another case is another entry).
bool PickListHolds(const QStringList& titles, const QString& text);

// The child rows as the window loaded them: the save writes a stored row only
// when it differs from its loaded one, and then only the cells that differ.
struct TLoadedRows {
    QList<TCustomerRow> customers;
    QList<TUserRow> users;
    QList<TTaskRow> tasks;
    QList<TFlowRow> flows;
    QList<TFlowBRow> flowsB;
    // The header's pick-list values as loaded: only a value the user changed
    // may add a row to its list.
    QString kind;
    QString files;
};

// An amount cell the save refuses: its grid, its row and what it holds.
struct TRefusedAmount {
    enum Grid { Customers, Tasks, Flows, FlowsB, TaskHours };
    Grid grid = Customers;
    int row = -1;
    QString typed;
    AmountFault fault = AmountFault::None;  // None for TaskHours
};

class TProjectDraft {
public:
    qint64 ProjectID = -1;
    TSQLProjects header;  // Title, Kind, Files, DateFrom, DateTo, Status, Note; RecordCreated as loaded

    // The lists behind the columns.
    TPeople allCustomers;  // contacts of role 1, by full name
    TPeople allUsers;      // every user, by full name
    QStringList kinds;     // ListProjectsTypes titles
    QStringList files;     // ListProjectsFiles titles

    QList<TCustomerRow> customers;
    QList<TUserRow> users;
    QList<TTaskRow> tasks;
    QList<TFlowRow> flows;
    QList<TFlowBRow> flowsB;
    QList<TDocumentRow> documents;
    QList<TInvoiceRow> invoices;
    // Stored rows removed in this window.
    QList<qint64> removedCustomers;
    QList<qint64> removedUsers;
    QList<qint64> removedTasks;
    QList<qint64> removedFlows;
    QList<qint64> removedFlowsB;
    QList<qint64> removedDocuments;
    QList<qint64> removedInvoices;
    // The hidden mode: the B flows are loaded (LoadProject leaves them to
    // LoadProjectCashFlowsB), and saveFlowsB lets the save write them.
    bool hiddenMode = false;
    bool saveFlowsB = false;
    // People that stored B flows name while they are not loaded (they lock
    // their rows all the same).
    QList<qint64> namedCustomers;
    QList<qint64> namedUsers;
    // Why the last save failed when a chosen file was the cause; empty when
    // it was the database.
    QString failedFile;
    TFileCheck failedFileCheck = TFileCheck::Ok;
    // The Projects row as loaded (LoadProject remembers it).
    TRowGuard guard{TSQLProjects::info()};

    // The people of the project as the grids stand (one entry per row that
    // has a person; a person in two rows twice).
    TPeople ProjectCustomers() const;
    TPeople ProjectUsers() const;

    bool CustomerLocked(int row) const;
    bool UserLocked(int row) const;
    // Deletes every row whose person also stands in an earlier row of the
    // same grid (stored ones are remembered for the save).
    void RemoveDuplicateRows();
    void RemoveCustomer(int row);
    void RemoveUser(int row);
    void RemoveTask(int row);
    // A billed flow is never removed; false when the row stays.
    bool RemoveFlow(int row);
    void RemoveFlowB(int row);
    void RemoveDocument(int row);
    void RemoveInvoice(int row);

    // The pick lists of Type and Number; false when a read failed.
    bool LoadKindAndFileLists(orm::RestClient& client);
    // The customers and users to choose from; false when a read failed.
    bool LoadCustomerAndUserLists(orm::RestClient& client);
    // The header, customers, users and tasks of ProjectID; false when a read
    // failed (what was read stays).
    bool LoadProject(orm::RestClient& client);
    // The other pages of ProjectID; false when a read failed.
    bool LoadProjectCashFlows(orm::RestClient& client);
    bool LoadProjectCashFlowsB(orm::RestClient& client);
    bool LoadProjectDocuments(orm::RestClient& client);
    bool LoadProjectInvoices(orm::RestClient& client);
    bool RefreshFlowInvoiceLinks(orm::RestClient& client);

    // Takes the rows as they stand as the ones loaded (after the loads).
    void MarkLoaded();

    // The first amount cell (customers' and tasks' quotes, the values of cash
    // flows and readable B flows) changed in this window, a new row's
    // included, that is no amount a cell takes (see ReadTypedAmount);
    // nothing when the save can store every one. Then the first task's
    // Hours cell changed here (or of a new task) that holds no hours a task
    // takes (TaskHoursFromText), as a TaskHours refusal. The save itself
    // fails without a write on such a cell: the window asks this first.
    std::optional<TRefusedAmount> RefusedAmount() const;

    // Writes the draft in one transaction (see the file comment). A new
    // project gets its ID only when the whole save committed. Never throws.
    bool Save(orm::RestClient& client);

private:
    bool SaveSteps(orm::RestClient& client, qint64& projectId);
    // Whether a stored row of the grids is no longer stored for the project.
    bool LoadedRowGone(orm::RestClient& client) const;

    TLoadedRows loaded_;
};

// The event of a task: what the event editor starts with for a new event
// (eventId -1), or the event to open.
struct TTaskEventRequest {
    qint64 eventId = -1;
    QString title;
    QColor color;
    qint64 userId = 0;  // the participant to tick; 0 for none
    QString dateFrom;
    QString dateTo;
    bool allDay = true;
    bool alarm = true;
    qint32 alarmWhen = 1;
    qint32 alarmWhenKind = 2;  // days
    bool taskComplete = true;
};

// The request New Event makes for a task of a project titled projectTitle.
TTaskEventRequest NewTaskEventRequest(const QString& projectTitle, const TTaskRow& task, bool userInProject);

// Deletes an event made for a task: its participants, then the event; the
// results are not checked (a failed delete leaves the event in the agenda).
void DeleteTaskEvent(orm::RestClient& client, qint64 eventId);

}  // namespace qvprojects
