// A user who holds one area of the permission gate (its read code, or its
// read and write codes) connects over HTTP to a served office, as a second
// instance does, and tries every action of the action table through the
// page logic and the real client, each after the real gate. What the gate
// lets through must work and leave the rows it should; what it refuses shows
// the gate's message and changes nothing. An action the table lists but the
// user's codes do not allow is tried once more past the gate (a page that
// forgot to ask, a right taken away meanwhile): the server refuses it, no row
// changes and the window's message is the gate's.
#include "accounting/accountingformlogic.h"
#include "accounting/accountingpagelogic.h"
#include "agenda/agendapagelogic.h"
#include "agenda/agendaplannerlogic.h"
#include "agenda/eventformlogic.h"
#include "contacts/contactformlogic.h"
#include "contacts/contactspagelogic.h"
#include "data/moneysql.h"
#include "data/requestfailure.h"
#include "frame/accessactions.h"
#include "invoicing/invoicelistlogic.h"
#include "invoicing/invoicingformlogic.h"
#include "projects/projectformlogic.h"
#include "projects/projectspagelogic.h"
#include "records/documentslogic.h"
#include "records/noteslogic.h"
#include "records/passwordslogic.h"
#include "reports/reportslogic.h"
#include "tests/frame/test_session_support.h"
#include "tests/support/serveddatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <map>

using namespace sessiontest;

namespace {

// The same password is hashed into the clerk's account in seed() and given at login in SetUp().
const QString kClerkPassword = QStringLiteral("a clerk's own");
// One fixed day for the alarm, the agenda filter and the invoice builder. The actions therefore do
// not depend on the real date.
const QDate kToday(2026, 3, 10);

// One configuration of the matrix: the Users flags the clerk holds.
struct Holding {
    // Name of the configuration. After non-alphanumerics are stripped, it also names the test
    // instance.
    const char* name;
    // Users columns that seed() sets to 1 on the clerk's row.
    QStringList flags;
    // Access codes those flags grant. The test expects the session's gate to agree with these.
    QList<int> codes;
};

// Builds 20 configurations: one with nothing, one read-only row for each of the 10 areas, and a
// read-and-write row for each of the 9 areas that have a write flag. For projects, the rows are
// {"projects", {AccessReadProject}, {10}} and {"AccessWriteProject", {AccessReadProject,
// AccessWriteProject}, {10, 11}}.
std::vector<Holding> holdings()
{
    // Each area's read and write Users columns and its read code. The write code is the read code
    // plus one.
    const struct {
        const char* area;
        const char* read;
        const char* write;
        int code;
    } areas[] = {
        {"projects", "AccessReadProject", "AccessWriteProject", 10},
        {"contacts", "AccessReadContacts", "AccessWriteContacts", 30},
        {"agenda", "AccessReadAgenda", "AccessWriteAgenda", 40},
        {"settings", "AccessReadSettings", "AccessWriteSettings", 50},
        {"accounting", "AccessReadAccouting", "AccessWriteAccouting", 60},
        {"documents", "AccessReadDocuments", "AccessWriteDocuments", 70},
        {"passwords", "AccessReadPassword", "AccessWritePassword", 80},
        {"notes", "AccessReadNotes", "AccessWriteNotes", 90},
        {"invoicing", "InvoiceUse", nullptr, 100},
        {"reports", "AccessReadReports", "AccessWriteReports", 110},
    };
    // The common cash flows' codes (20, 21) have no flag: nobody holds them
    // over the network, which the actions asking 21 show in every row.
    std::vector<Holding> out{{"nothing", {}, {}}};
    // The write row is named after its write flag and holds both flags and both codes. A write
    // code is never tried alone.
    for (const auto& a : areas) {
        out.push_back({a.area, {a.read}, {a.code}});
        if (a.write)
            out.push_back({a.write, {a.read, a.write}, {a.code, a.code + 1}});
    }
    return out;
}

// The rows of the office the actions work on.
struct Office {
    qint64 clerk = 0;       // the clerk's Users row
    qint64 issuer = 0;      // a user who issues the project's invoices
    qint64 customer = 0;
    qint64 project = 0;     // with a customer, users, a task, flows, a hidden flow, an invoice
    qint64 doomed = 0;      // a project with a row in each of its tables, for the delete
    qint64 single = 0;      // a bare project, for the popup's delete
    qint64 invoice = 0;
    qint64 flowForEditor = 0, flowForMenu = 0;
    qint64 event = 0;       // an event with an alarm, the clerk among its users
    qint64 passwordFolder = 0, noteFolder = 0, note = 0;
};

// What an action does through the page logic and the client; true when it
// went through. `check` then tells whether the rows are as it should leave
// them; without one, the action changes no row.
struct ActionRun {
    // Runs one action as the page would. It gets the clerk's client, the office ids, and the
    // program folder that holds the invoice template.
    std::function<bool(orm::RestClient&, const Office&, const QString& programFolder)> act;
    // Reads the served database directly, not through the client, to tell whether the action left
    // the rows it should.
    std::function<bool(orm::Database&, const Office&)> check;
};

// A braced list evaluates every element before the call, in order, so all() runs every step even
// after one fails. It then reports false if any step failed.
bool all(std::initializer_list<bool> steps)
{
    for (bool s : steps)
        if (!s)
            return false;
    return true;
}

// Unlike all(), stops at the first query that fails.
bool queries(orm::RestClient& c, std::initializer_list<QString> sqls)
{
    for (const QString& sql : sqls)
        if (!c.query(sql))
            return false;
    return true;
}

// Gives the first cell of the first row, or -1 when the query fails or returns no rows. A failed
// query never matches an expected count, which is 0 or more.
qint64 count(orm::Database& db, const QString& sql, const QVariantList& values = {})
{
    const auto t = db.query(sql, values);
    return t && t->rowCount() > 0 ? t->int64(0, 0) : -1;
}

// The range around kToday used by the reports and the invoice list. It takes in the seeded invoice
// and flow dates.
const QDateTime kFrom(QDate(2026, 1, 1), QTime(0, 0)), kTo(QDate(2026, 12, 31), QTime(23, 59, 59));

// The invoice builder as its window drives it: the first issuer, the first
// recipient, one flow ticked, drawn and stored.
bool issueInvoice(orm::RestClient& c, const Office& o, const QString& programFolder, qint64 flow)
{
    // A builder for the office's main project, as the invoice window opens it.
    qvinvoices::TInvoiceBuilder b(&c, programFolder, o.project, -1);
    // Fails when no issuing user or recipient loads, since the steps below pick the first of each.
    if (!b.Load(kToday) || b.users.empty() || b.entries.recipients.empty())
        return false;
    // The first user is the issuer, the only Users row seeded with InvoiceUse set. That user's
    // defaults fill the remaining entries.
    b.entries.user = 0;
    b.ApplyUserDefaults(0);
    b.entries.number = QStringLiteral("12");
    b.entries.kind = QStringLiteral("Parcella");
    b.entries.recipients[0] = true;
    // LoadValues fills the flow rows that the loop below ticks.
    if (!b.LoadValues())
        return false;
    bool found = false;
    // Ticks only the row whose id is the given flow. found becomes true if any row matched, so a
    // missing flow fails the issue.
    for (qvinvoices::TFlowItem& r : b.entries.rows)
        found |= (r.ticked = r.id == flow);
    // Marks the entries changed so that Draw renders them before the save.
    b.NeedsUpdate = true;
    return found && b.Draw() && b.Save(QStringLiteral("billed")) == qvinvoices::TInvoiceBuilder::TSaveOutcome::Saved;
}

// True when the flow's IDInvoice names an existing invoice. seed() stores 0 there, which names no
// row.
bool billed(orm::Database& db, qint64 flow)
{
    return count(db, "SELECT COUNT(*) FROM ProjectsInvoices WHERE ID = (SELECT IDInvoice FROM ProjectsFlows WHERE ID = ?)",
                 {flow}) == 1;
}

// Every action of the table, by its name.
std::map<std::string, ActionRun> runs()
{
    // Keyed by the action names of the access table. The test requires a run for every action the
    // table lists.
    std::map<std::string, ActionRun> r;
    // Logging in reads the Version row, the user's own Users row by its auth id, and the list of
    // user names.
    r["log in"] = {[](orm::RestClient& c, const Office&, const QString&) {
                       TSQLVersion version;
                       TSQLUsers own;
                       return c.retrieve(1, version) && c.retrieveWhere(own, QStringLiteral("AuthUserID=?"), {c.userId()})
                              && c.query(QStringLiteral("SELECT ID, FullName FROM Users ORDER BY FullName"));
                   },
                   nullptr};
    r["see names on every page"] = {[](orm::RestClient& c, const Office&, const QString&) {
                                        return queries(c, {QStringLiteral("SELECT ID, FullName FROM Contacts")});
                                    },
                                    nullptr};
    // The check looks for one alarm-confirmation row for the seeded event and the clerk.
    r["confirm an alarm"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                 return qvagenda::ConfirmAlarms(c, o.clerk, {o.event}, QDateTime(kToday, QTime(9, 0)));
                             },
                             [](orm::Database& db, const Office& o) {
                                 return count(db, "SELECT COUNT(*) FROM AgendaAllarms WHERE IDEvent = ? AND IDUser = ?",
                                              {o.event, o.clerk})
                                        == 1;
                             }};
    r["show the projects page"] = {[](orm::RestClient& c, const Office&, const QString&) {
                                       return queries(c, {qvprojects::ProjectsQuerySql(qvprojects::ProjectsSortKey(5, true)),
                                                          qvprojects::ProjectTasksQuerySql()});
                                   },
                                   nullptr};
    r["open a project the reports list"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                                TSQLProjects p;
                                                return c.retrieve(o.project, p);
                                            },
                                            nullptr};
    // Loads everything the project window loads before a save, then marks the draft loaded,
    // changes only the title and saves.
    r["save a project"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                               qvprojects::TProjectDraft d;
                               d.ProjectID = o.project;
                               if (!all({d.LoadKindAndFileLists(c), d.LoadCustomerAndUserLists(c), d.LoadProject(c),
                                         d.LoadProjectCashFlows(c), d.LoadProjectDocuments(c), d.LoadProjectInvoices(c)}))
                                   return false;
                               d.MarkLoaded();
                               d.header.Title = QStringLiteral("Ristrutturazione bis");
                               return d.Save(c);
                           },
                           [](orm::Database& db, const Office& o) {
                               TSQLProjects p;
                               return db.retrieve(o.project, p) && p.Title == QLatin1String("Ristrutturazione bis");
                           }};
    // Works in hidden mode with the B flows saved. It copies the first seeded B row with rowId 0,
    // so the copy is saved as a new row. The seed gave the project one B row, so two are expected.
    r["save a project's hidden flows"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                              qvprojects::TProjectDraft d;
                                              d.ProjectID = o.project;
                                              d.hiddenMode = d.saveFlowsB = true;
                                              if (!all({d.LoadKindAndFileLists(c), d.LoadCustomerAndUserLists(c),
                                                        d.LoadProject(c), d.LoadProjectCashFlows(c),
                                                        d.LoadProjectCashFlowsB(c), d.LoadProjectDocuments(c),
                                                        d.LoadProjectInvoices(c)})
                                                  || d.flowsB.isEmpty())
                                                  return false;
                                              d.MarkLoaded();
                                              // The copied row keeps the first row's other
                                              // columns, so it belongs to the same project.
                                              qvprojects::TFlowBRow added = d.flowsB.first();
                                              added.rowId = 0;
                                              added.value = QStringLiteral("7");
                                              d.flowsB << added;
                                              return d.Save(c);
                                          },
                                          [](orm::Database& db, const Office& o) {
                                              return count(db, "SELECT COUNT(*) FROM ProjectsFlowsB WHERE aaa = ?",
                                                           {o.project})
                                                     == 2;
                                          }};
    // Deletes the doomed project. The check expects every table with a project id to hold no row
    // for it. seed() gave each of the two projects one invoice with one user row and one customer
    // row, so one of each remains.
    r["delete projects"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                return qvprojects::DeleteProjects(c, {o.doomed});
                            },
                            [](orm::Database& db, const Office& o) {
                                for (const char* sql :
                                     {"SELECT COUNT(*) FROM Projects WHERE ID = ?",
                                      "SELECT COUNT(*) FROM ProjectsCustomers WHERE IDProject = ?",
                                      "SELECT COUNT(*) FROM ProjectsUsers WHERE IDProject = ?",
                                      "SELECT COUNT(*) FROM ProjectsDocuments WHERE IDProject = ?",
                                      "SELECT COUNT(*) FROM ProjectsTasks WHERE IDProject = ?",
                                      "SELECT COUNT(*) FROM ProjectsFlows WHERE IDProject = ?",
                                      "SELECT COUNT(*) FROM ProjectsFlowsB WHERE aaa = ?",
                                      "SELECT COUNT(*) FROM ProjectsInvoices WHERE IDProject = ?"})
                                    if (count(db, QString::fromLatin1(sql), {o.doomed}) != 0)
                                        return false;
                                // The invoices' own rows went with them; the other project's stay.
                                return count(db, "SELECT COUNT(*) FROM InvoicesUsers") == 1
                                       && count(db, "SELECT COUNT(*) FROM InvoicesCustomers") == 1
                                       && count(db, "SELECT COUNT(*) FROM Projects WHERE ID = ?", {o.project}) == 1;
                            }};
    // Removes the bare project inside a transaction on the Projects table. When the remove or the
    // commit fails, the rollback keeps a refused delete from leaving the transaction open.
    r["delete the selected project"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                            const orm::TableInfo& t = TSQLProjects::info();
                                            if (!c.transactionBegin(t))
                                                return false;
                                            if (c.remove(t, o.single) && c.commit(t))
                                                return true;
                                            c.rollback(t);
                                            return false;
                                        },
                                        [](orm::Database& db, const Office& o) {
                                            return count(db, "SELECT COUNT(*) FROM Projects WHERE ID = ?", {o.single}) == 0;
                                        }};
    // The two invoice actions bill different flows. A flow billed by the first is then not the one
    // the second ticks.
    r["issue or show a project's invoice"] = {[](orm::RestClient& c, const Office& o, const QString& folder) {
                                                  return issueInvoice(c, o, folder, o.flowForEditor);
                                              },
                                              [](orm::Database& db, const Office& o) { return billed(db, o.flowForEditor); }};
    r["make an invoice"] = {[](orm::RestClient& c, const Office& o, const QString& folder) {
                                return issueInvoice(c, o, folder, o.flowForMenu);
                            },
                            [](orm::Database& db, const Office& o) { return billed(db, o.flowForMenu); }};
    // The contacts page also loads the projects of the seeded customer.
    r["show the contacts page"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                       return c.query(qvcontacts::ContactsQuerySql())
                                              && qvcontacts::LoadContactProjects(c, o.customer).has_value();
                                   },
                                   nullptr};
    // An id of -1 adds a new contact. The result is the new row's id, which is above 0 on success.
    r["add, edit or delete contacts"] = {[](orm::RestClient& c, const Office&, const QString&) {
                                             TSQLContacts contact;
                                             contact.FullName = QStringLiteral("Verdi Luca");
                                             contact.Role = 1;
                                             return qvcontacts::SaveContact(c, contact, -1) > 0;
                                         },
                                         [](orm::Database& db, const Office&) {
                                             return count(db, "SELECT COUNT(*) FROM Contacts WHERE FullName = 'Verdi Luca'")
                                                    == 1;
                                         }};
    // Shows old events in client mode, as seen by the clerk at nine on kToday, so the seeded
    // meeting at ten falls within the filter.
    r["show the agenda and its alarms"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                               qvagenda::TAgendaFilter f;
                                               f.showOld = true;
                                               f.clientMode = true;
                                               f.userId = o.clerk;
                                               f.now = QDateTime(kToday, QTime(9, 0));
                                               return c.query(qvagenda::AgendaWatchSql())
                                                      && qvagenda::LoadAgendaEvents(c, f).has_value()
                                                      && qvagenda::LoadEventUsers(c).has_value()
                                                      && qvagenda::LoadEventPlaces(c).has_value();
                                           },
                                           nullptr};
    // Moves the seeded event by 5 × 3600 = 18000 seconds and renames it. The check reads only the
    // new title.
    r["add, edit, move or delete events"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                                 qvagenda::TPlannerEdit move;
                                                 move.id = o.event;
                                                 move.title = QStringLiteral("Spostata");
                                                 move.moveSecs = 5 * 3600;
                                                 return qvagenda::SavePlannerEvent(c, move);
                                             },
                                             [](orm::Database& db, const Office& o) {
                                                 return count(db, "SELECT COUNT(*) FROM Agenda WHERE ID = ? AND Title = 'Spostata'",
                                                              {o.event})
                                                        == 1;
                                             }};
    // The accounting pages read the common cash flows and both movement lists.
    r["show the accounting pages"] = {[](orm::RestClient& c, const Office&, const QString&) {
                                          return queries(c, {qvaccounting::CommonCashFlowsSql(), qvaccounting::MovementsSql(),
                                                             qvaccounting::MovementsBSql()});
                                      },
                                      nullptr};
    // A new movement from the clerk to the issuer. SaveMovement with -1 adds a row, and the id it
    // returns is above 0 on success.
    r["add, edit or delete movements"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                              TSQLMovements m;
                                              m.IDUserSender = qint32(o.clerk);
                                              m.IDUserRecipient = qint32(o.issuer);
                                              m.Title = QStringLiteral("Anticipo");
                                              m.Date = QStringLiteral("2026-03-10T00:00:00");
                                              m.Value = QStringLiteral("25");
                                              return qvaccounting::SaveMovement(c, m, -1).id > 0;
                                          },
                                          [](orm::Database& db, const Office&) {
                                              return count(db, "SELECT COUNT(*) FROM Movements WHERE Title = 'Anticipo'") == 1;
                                          }};
    // A new common cash flow of the clerk. The check finds it by its title.
    r["add, edit or delete common cash flows"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                                      TSQLCommonCashFlows f;
                                                      f.IDUser = qint32(o.clerk);
                                                      f.Title = QStringLiteral("Affitto");
                                                      f.Date = QStringLiteral("2026-03-10T00:00:00");
                                                      f.Value = QStringLiteral("-500");
                                                      f.Kind = QStringLiteral("Sede");
                                                      return qvaccounting::SaveCommonCashFlow(c, f, -1).id > 0;
                                                  },
                                                  [](orm::Database& db, const Office&) {
                                                      return count(db, "SELECT COUNT(*) FROM CommonCashFlows WHERE Title = 'Affitto'")
                                                             == 1;
                                                  }};
    r["show the documents page"] = {[](orm::RestClient& c, const Office&, const QString&) {
                                        return queries(c, {qvdocuments::DocumentsSql()});
                                    },
                                    nullptr};
    // The document is saved together with its content bytes.
    r["add, edit or delete documents"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                              TSQLDocuments d;
                                              d.IDUser = qint32(o.clerk);
                                              d.Title = QStringLiteral("Statuto");
                                              const QByteArray content("testo");
                                              return qvdocuments::SaveDocument(c, d, -1, &content) > 0;
                                          },
                                          [](orm::Database& db, const Office&) {
                                              return count(db, "SELECT COUNT(*) FROM Documents WHERE Title = 'Statuto'") == 1;
                                          }};
    r["show the passwords page"] = {[](orm::RestClient& c, const Office&, const QString&) {
                                        return queries(c, {qvpasswords::PasswordsSql()});
                                    },
                                    nullptr};
    // The new entry goes into the seeded password folder, which is the Kind 0 row.
    r["add, edit or delete passwords"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                              TSQLPassword p;
                                              p.Parent = qint32(o.passwordFolder);
                                              p.Kind = 1;
                                              p.Title = QStringLiteral("Banca");
                                              p.Password = QStringLiteral("segreta");
                                              return qvpasswords::SaveEntry(c, p, -1, false) > 0;
                                          },
                                          [](orm::Database& db, const Office&) {
                                              return count(db, "SELECT COUNT(*) FROM Password WHERE Title = 'Banca'") == 1;
                                          }};
    // The notes page lists the notes and reads the seeded note.
    r["show the notes page"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                    return queries(c, {qvnotes::NotesSql()}) && qvnotes::ReadNote(c, o.note).has_value();
                                },
                                nullptr};
    // Saves new rich and plain text into the seeded note. The check reads the plain Text column.
    r["add, save or delete notes"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                          return qvnotes::SaveNote(c, o.note, QStringLiteral("{\\rtf1 Nuovo}"),
                                                                   QStringLiteral("Nuovo"));
                                      },
                                      [](orm::Database& db, const Office& o) {
                                          return count(db, "SELECT COUNT(*) FROM Notes WHERE ID = ? AND Text = 'Nuovo'",
                                                       {o.note})
                                                 == 1;
                                      }};
    // The reports load five summaries, three of them over the whole range.
    r["show the reports"] = {[](orm::RestClient& c, const Office&, const QString&) {
                                 return qvreports::LoadProjectsSummary(c, kFrom, kTo, true).has_value()
                                        && qvreports::LoadInvoicesSummary(c, kFrom, kTo).has_value()
                                        && qvreports::LoadInvoiceWarnings(c, kFrom, kTo).has_value()
                                        && qvreports::LoadHiddenFlows(c).has_value()
                                        && qvreports::LoadHiddenMovements(c).has_value();
                             },
                             nullptr};
    // The issuer is tied to the seeded invoices through InvoicesUsers, so the list must not come
    // back empty.
    r["open the invoice list from the reports"] = {[](orm::RestClient& c, const Office& o, const QString&) {
                                                       const auto rows = qvinvoices::LoadInvoiceRows(c, o.issuer, kFrom, kTo);
                                                       return rows && !rows->empty();
                                                   },
                                                   nullptr};
    return r;
}

// Whether the actions of these codes (and those that ask none) reach every
// step of `action`: then the server lets the action through whichever code
// the page asked.
bool coveredBy(const TAction& action, const QList<int>& codes)
{
    // The step's column list is split on spaces, and empty parts are dropped.
    const auto columns = [](const TActionStep& s) {
        return QString::fromLatin1(s.columns).split(' ', Qt::SkipEmptyParts);
    };
    for (const TActionStep& need : action.steps) {
        bool found = false;
        for (const TAction& other : AccessActions()) {
            // Actions with code 0 are open to everyone, so their steps always count.
            if (other.code != 0 && !codes.contains(other.code))
                continue;
            for (const TActionStep& has : other.steps) {
                if (QLatin1String(has.table) != QLatin1String(need.table))
                    continue;
                switch (need.kind) {
                case TStepKind::Read: found |= has.kind == TStepKind::Read; break;
                case TStepKind::ReadColumns: {
                    const QStringList wanted = columns(need), held = columns(has);
                    found |= has.kind == TStepKind::Read
                             || (has.kind == TStepKind::ReadColumns
                                 && std::all_of(wanted.begin(), wanted.end(),
                                                [&](const QString& c) { return held.contains(c); }));
                    break;
                }
                case TStepKind::Write: found |= has.kind == TStepKind::Write; break;
                case TStepKind::AddOwn: found |= has.kind == TStepKind::Write || has.kind == TStepKind::AddOwn; break;
                }
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// Uses the session, prompter and messages of SessionFixture, once for each configuration from
// holdings().
class AreaMatrix : public SessionFixture, public ::testing::WithParamInterface<Holding> {
protected:
    void SetUp() override
    {
        InstallMoneyFunction();
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("office.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        // The program folder gets a copy of the invoice template, the file named in the issuer's
        // InvoiceTemplate.
        programFolder = dir.file("program");
        ASSERT_TRUE(QDir().mkpath(programFolder + "/templates"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/resources/templates/Invoice.frf"),
                                programFolder + "/templates/Invoice.frf"));
        // Rows are seeded straight into the server's database before the login, which then finds
        // the clerk's Users row.
        seed(*served->db);
        // The clerk logs in over HTTP on the served port, as a second instance would. A failure
        // prints the session log.
        ASSERT_TRUE(session.OpenRemoteDatabase(QStringLiteral("127.0.0.1"), served->http->port(), QStringLiteral("clerk"),
                                               kClerkPassword, false))
            << log.text().toStdString();
        // The session's user must be the clerk's Users row, not another row that matches.
        ASSERT_EQ(session.UserData.ID, office.clerk);
    }
    void TearDown() override
    {
        // The session is closed before the server stops.
        session.CloseDatabase();
        served.reset();
    }

    void seed(orm::Database& db)
    {
        TSQLAuthUser account;
        account.LogonName = QStringLiteral("clerk");
        account.DisplayName = QStringLiteral("clerk");
        // The account's stored digest is that of kClerkPassword, so the login in SetUp() succeeds.
        account.PasswordHashHexa = PasswordDigest(kClerkPassword);
        account.GroupRights = 2;
        ASSERT_GT(db.add(account), 0);
        // AsAdministrator is 0, so the clerk's rights come only from the holding's flags, each set
        // to 1.
        QVariantMap clerk{{"AuthUserID", account.ID}, {"FullName", "Rossi Anna"}, {"AsAdministrator", 0}};
        for (const QString& f : GetParam().flags)
            clerk.insert(f, 1);
        office.clerk = db.addValues(TSQLUsers::info(), clerk);
        // The issuer may invoice and has a template, so the invoice builder finds it as its first
        // user.
        office.issuer = db.addValues(TSQLUsers::info(), {{"FullName", "Bianchi Studio"}, {"InvoiceUse", 1},
                                                         {"InvoiceTemplate", "Invoice.frf"}, {"Variable1", "[FullName]"}});
        office.customer = db.addValues(TSQLContacts::info(), {{"FullName", "Neri Carlo"}, {"Role", 1}});

        // Each project gets one row in every table the delete check reads, plus an invoice with
        // one user row and one customer row.
        const auto project = [&](const char* title) {
            const qint64 p = db.addValues(TSQLProjects::info(), {{"Title", title}, {"Status", 1}});
            db.addValues(TSQLProjectsCustomers::info(), {{"IDProject", p}, {"IDCustomer", office.customer}});
            db.addValues(TSQLProjectsUsers::info(), {{"IDProject", p}, {"IDUser", office.issuer}});
            db.addValues(TSQLProjectsTasks::info(), {{"IDProject", p}, {"Title", "Rilievo"}});
            db.addValues(TSQLProjectsDocuments::info(), {{"IDProject", p}, {"Title", "Pianta"}});
            db.addValues(TSQLProjectsFlowsB::info(), {{"aaa", p}, {"bbb", office.issuer}, {"ccc", office.customer}});
            const qint64 invoice = db.addValues(TSQLProjectsInvoices::info(),
                                                {{"IDProject", p}, {"Number", "1"}, {"Date", "2026-02-01T00:00:00"}});
            db.addValues(TSQLInvoicesUsers::info(), {{"IDInvoice", invoice}, {"IDUser", office.issuer}});
            db.addValues(TSQLInvoicesCustomers::info(), {{"IDInvoice", invoice}, {"IDCustomer", office.customer}});
            return std::make_pair(p, invoice);
        };
        // The main project keeps its invoice id. Only the doomed project's id is kept for the
        // delete.
        std::tie(office.project, office.invoice) = project("Ristrutturazione");
        office.doomed = project("Demolizione").first;
        // The bare project has no child rows, so a single remove deletes it.
        office.single = db.addValues(TSQLProjects::info(), {{"Title", "Bozza"}});
        // Both flows belong to the main project and are unbilled, with IDInvoice 0, so billed() is
        // false until an invoice action runs.
        const auto flow = [&](const char* title) {
            return db.addValues(TSQLProjectsFlows::info(), {{"IDProject", office.project}, {"IDUser", office.issuer},
                                                            {"IDCustomer", office.customer}, {"Title", title},
                                                            {"Date", "2026-03-02T00:00:00"}, {"Value", "100"},
                                                            {"IDInvoice", 0}});
        };
        office.flowForEditor = flow("Progetto");
        office.flowForMenu = flow("Sopralluogo");

        // The event has its alarm on, and the clerk is among its users, so the confirm and agenda
        // actions find it.
        office.event = db.addValues(TSQLAgenda::info(), {{"Title", "Riunione"}, {"DateFrom", "2026-03-10T10:00:00"},
                                                         {"DateTo", "2026-03-10T11:00:00"}, {"Allarm", 1}});
        db.addValues(TSQLAgendaUsers::info(), {{"IDEvent", office.event}, {"IDUser", office.clerk}});
        db.addValues(TSQLMovements::info(), {{"Title", "Cassa"}, {"IDUserSender", office.issuer},
                                             {"IDUserRecipient", office.clerk}, {"Value", "10"}});
        db.addValues(TSQLCommonCashFlows::info(), {{"Title", "Luce"}, {"IDUser", office.issuer}, {"Value", "-40"}});
        db.addValues(TSQLDocuments::info(), {{"Title", "Regolamento"}, {"IDUser", office.issuer}});
        // Folders are Kind 0 rows at Parent 0. The note is Kind 1 inside the notes folder.
        office.passwordFolder = db.addValues(TSQLPassword::info(), {{"Title", "Siti"}, {"Kind", 0}, {"Parent", 0}});
        office.noteFolder = db.addValues(TSQLNotes::info(), {{"Title", "Appunti"}, {"Kind", 0}, {"Parent", 0}});
        office.note = db.addValues(TSQLNotes::info(), {{"Title", "Idee"}, {"Kind", 1}, {"Parent", office.noteFolder},
                                                       {"Note", "{\\rtf1 Vecchio}"}, {"Text", "Vecchio"}});
    }

    // Every row of every table, to tell that nothing changed.
    QList<orm::ResultTable> snapshot() const
    {
        // Every table of the model, read in ID order, so two snapshots compare equal only when no
        // row changed.
        QList<orm::ResultTable> out;
        const orm::Model& m = served->db->model();
        for (int t = 0; t < m.tableCount(); ++t)
            out << served->db->query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(m.table(t).name())).value();
        return out;
    }

    std::unique_ptr<qvtest::ServedDatabase> served;
    QString programFolder;
    Office office;
};

TEST_P(AreaMatrix, EveryActionWorksAsTheGateSaysAndNothingMore)
{
    const Holding& holding = GetParam();
    // The actions run through the session's own client, the one the pages use.
    orm::RestClient* client = session.DatabaseClient();
    ASSERT_NE(client, nullptr);
    const std::map<std::string, ActionRun> table = runs();
    // The actions run in table order on one office, so each one starts from the rows the earlier
    // allowed actions left.
    for (const TAction& action : AccessActions()) {
        SCOPED_TRACE(std::string(holding.name) + ": " + action.name);
        const auto run = table.find(action.name);
        // Fails at once when the access table holds an action the run map has no entry for.
        ASSERT_NE(run, table.end()) << "an action of the table that the matrix does not try";
        // Messages are cleared so that only this action's messages are compared.
        prompter.clear();
        const auto before = snapshot();

        // Allowed comes from the holding's codes. Granted comes from the session's real gate, and
        // the two must agree.
        const bool allowed = action.code == 0 || holding.codes.contains(action.code);
        const bool granted = action.code == 0 || session.CheckAccess(action.code);
        EXPECT_EQ(granted, allowed);
        if (allowed) {
            // An allowed action passes the gate without showing a message.
            EXPECT_TRUE(messages().isEmpty()) << messages().join(' ').toStdString();
            // A failure prints the client's last HTTP status, its error text and any messages
            // shown.
            EXPECT_TRUE(run->second.act(*client, office, programFolder))
                << client->lastFailedStatus() << " " << client->lastError().toStdString() << " "
                << messages().join(' ').toStdString();
            // Without a check, the action reads only, and every table must be as it was.
            if (run->second.check)
                EXPECT_TRUE(run->second.check(*served->db, office));
            else
                EXPECT_EQ(snapshot(), before) << "a reading action changed rows";
            continue;
        }
        // A refused action shows exactly the permission message and changes nothing.
        EXPECT_EQ(messages(), QStringList{MSG_DBNOTPERMISSION});
        EXPECT_EQ(snapshot(), before) << "refused at the gate";
        // Past the gate: what no code the user holds reaches is refused by
        // the server, told as the gate tells it, and nothing changes.
        if (coveredBy(action, holding.codes))
            continue;
        prompter.clear();
        EXPECT_FALSE(run->second.act(*client, office, programFolder)) << "the server let it through";
        EXPECT_EQ(snapshot(), before) << "past the gate";
        // The failure the client reports is turned into the same permission message the gate
        // shows.
        EXPECT_EQ(FailureMessage(client).text, MSG_DBNOTPERMISSION) << client->lastFailedStatus();
    }
}

// One test instance for each of the 20 configurations. Each is named after the holding's name with
// every character other than a letter or a digit removed.
INSTANTIATE_TEST_SUITE_P(EveryCodeHeldAlone, AreaMatrix, ::testing::ValuesIn(holdings()),
                         [](const ::testing::TestParamInfo<Holding>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                             return name.toStdString();
                         });

}  // namespace
