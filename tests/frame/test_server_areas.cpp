// What an account that is not an administrator reaches over the network:
// exactly the tables of the areas its Users flags tick, as the rights table
// of the permission gate says, through every kind of request; and it changes
// nobody's rights, its own included.
#include "accounting/accountingpagelogic.h"
#include "agenda/agendapagelogic.h"
#include "records/documentslogic.h"
#include "agenda/eventformlogic.h"
#include "records/noteslogic.h"
#include "records/passwordslogic.h"
#include "reports/reportslogic.h"
#include "data/moneysql.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "contacts/contactformlogic.h"
#include "contacts/contactspagelogic.h"
#include "projects/projectformlogic.h"
#include "projects/projectspagelogic.h"
#include "tests/support/rawsession.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <functional>

using qvtest::RawSession;

namespace {

// Every clerk account shares this password. addClerk stores its digest, and logIn and the page
// test send it in plain, so all three must read the same constant for the logins to match.
constexpr const char* kPassword = "a clerk's own";

// The rights table, one row per area: the Users flags the row ticks, the
// tables it reads whole and those it writes. Every account reads Version.
struct AreaRow {
    // The label printed in every failure message, naming the row whose expectation broke.
    const char* area;
    // The Users column names that addClerk sets to 1 for this row's account.
    QStringList flags;
    // The tables where each read operation must answer 2xx. Every other table must answer 403,
    // except Version, which the test allows to every account.
    QStringList reads;
    // The tables where each write operation must answer 2xx. A write to any table not listed must
    // answer 403, even if the table appears in reads.
    QStringList writes;
};

// Shared lists are joined with + into rows. Any overlap between lists does no harm, because the
// test only asks contains().
const QStringList kProjectTables = {"Projects",          "ProjectsCustomers", "ProjectsUsers",    "ProjectsTasks",
                                    "ProjectsFlows",     "ProjectsDocuments", "ListProjectsFiles", "ListProjectsTypes"};
const QStringList kInvoiceTables = {"ProjectsInvoices", "InvoicesCustomers", "InvoicesUsers"};
const QStringList kAgendaTables = {"Agenda", "AgendaUsers", "AgendaAllarms", "ListAgendaPlaces"};
// What the invoice builder reads and writes, whoever opens it.
const QStringList kBuilderReads = {"Projects",      "ProjectsCustomers", "ProjectsUsers",    "Contacts",
                                   "Users",         "ProjectsFlows",     "ListInvoicesTypes"};
// Five tables: the three invoice tables, ListInvoicesTypes and ProjectsFlows.
const QStringList kBuilderWrites = kInvoiceTables + QStringList{"ListInvoicesTypes", "ProjectsFlows"};

// The function-local static is built on first call, during a test, so the namespace-scope lists
// above are already filled. The "none" row ticks nothing, so it may read only Version and write
// nothing. The "invoicing" row grants no table, so it expects exactly what "none" expects.
const std::vector<AreaRow>& areaRows()
{
    static const std::vector<AreaRow> rows = {
        {"none", {}, {}, {}},
        // The editor's hidden flows and the delete's cascade, the invoice builder it opens.
        {"projects", {"AccessReadProject", "AccessWriteProject"},
         kProjectTables + kInvoiceTables + kBuilderReads + QStringList{"ProjectsFlowsB"},
         kProjectTables + kBuilderWrites + QStringList{"ProjectsFlowsB"}},
        {"contacts", {"AccessReadContacts", "AccessWriteContacts"}, {"Contacts"}, {"Contacts"}},
        {"agenda", {"AccessReadAgenda", "AccessWriteAgenda"}, kAgendaTables, kAgendaTables},
        // "Make an Invoice" and the accounting section ask the settings read
        // code; the database properties are an administrator's.
        {"settings", {"AccessReadSettings", "AccessWriteSettings"},
         kBuilderReads + kInvoiceTables + QStringList{"CommonCashFlows", "Movements", "MovementsB"}, kBuilderWrites},
        // Common cash flows are written under a code no network account holds.
        {"accounting", {"AccessReadAccouting", "AccessWriteAccouting"}, {"Movements", "MovementsB"},
         {"Movements", "MovementsB"}},
        {"documents", {"AccessReadDocuments", "AccessWriteDocuments"}, {"Documents"}, {"Documents"}},
        {"passwords", {"AccessReadPassword", "AccessWritePassword"}, {"Password"}, {"Password"}},
        {"notes", {"AccessReadNotes", "AccessWriteNotes"}, {"Notes"}, {"Notes"}},
        // Invoicing chooses who may issue a project's invoices; no action asks it.
        {"invoicing", {"InvoiceUse"}, {}, {}},
        // The reports open the invoice list.
        {"reports", {"AccessReadReports", "AccessWriteReports"},
         {"Projects", "ProjectsFlows", "ProjectsInvoices", "InvoicesUsers", "InvoicesCustomers", "ProjectsFlowsB",
          "CommonCashFlows", "Movements", "MovementsB"},
         {}},
    };
    // Returned by reference, so every test walks the same rows in the same order.
    return rows;
}

// An account in the group the users manager gives non-administrators, with
// a Users row ticking `flags`; answers the Users row's ID.
qint64 addClerk(orm::Database& db, const QString& logon, const QStringList& flags)
{
    TSQLAuthUser account;
    account.LogonName = logon;
    account.DisplayName = logon;
    account.PasswordHashHexa = PasswordDigest(QString::fromLatin1(kPassword));
    account.GroupRights = 2;
    // Zero means the login account was not stored. Callers turn this into a failure with
    // ASSERT_GT(..., 0).
    if (db.add(account) <= 0)
        return 0;
    // account.ID, read after the add, links the Users row to the login account through AuthUserID.
    // AsAdministrator is written as 0 explicitly.
    QVariantMap row{{"AuthUserID", account.ID}, {"FullName", logon}, {"AsAdministrator", 0}};
    // Each flag name becomes a column set to 1. Columns not named are left out of the insert.
    for (const QString& f : flags)
        row.insert(f, 1);
    // Returns the ID of the new Users row, not of the login account. The tests use it in
    // root/Users/<id> URIs.
    return db.addValues(TSQLUsers::info(), row);
}

// Both arrays and objects become compact JSON text. Any other value goes through toObject(), which
// yields an empty object, so the output is "{}".
QByteArray json(const QJsonValue& v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Percent-encodes a query-string value. For example, "ID=?" becomes "ID%3D%3F" and "[7]" becomes
// "%5B7%5D".
QByteArray enc(const QString& s) { return QUrl::toPercentEncoding(s); }

// One kind of request against a row of a table; answers the HTTP status.
struct Operation {
    const char* name;
    // Chooses which list decides the expected answer: the area's writes when true, its reads when
    // false. Six operations read and eight write.
    bool writes;
    // Returns the HTTP status, or -1 when the operation cannot apply to the table. The test loop
    // skips those cases.
    std::function<int(RawSession&, const orm::TableInfo&, qint64 id)> run;
};

// Walks the fields in declared order and returns the name of the first one whose blob-ness equals
// `blob`. Returns an empty string when no field matches. Blob operations call it with true; put
// and the update service call it with false.
QString firstColumn(const orm::TableInfo& t, bool blob)
{
    for (int i = 0; i < t.fieldCount(); ++i)
        if ((t.field(i).kind == orm::FieldKind::Blob) == blob)
            return t.field(i).name;
    return {};
}

// Gives a JSON literal that is spliced raw into a request body, so text kinds carry their own
// quotes. A String column named Title gives {"Title":"x"}; any other kind gets the number 1.
QString textValueFor(const orm::TableInfo& t, const QString& column)
{
    const int i = t.fieldIndex(column);
    switch (t.field(i).kind) {
    case orm::FieldKind::RawUTF8:
    case orm::FieldKind::String:
    case orm::FieldKind::DateTime: return QStringLiteral("\"x\"");
    default: return QStringLiteral("1");
    }
}

// Each operation targets the table either by its REST path or by naming it inside SQL. This way a
// forbidden table must be refused whether it is the URI, the FROM target, a joined table or a
// subquery.
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> ops = {
        {"get", false, [](RawSession& s, const orm::TableInfo& t, qint64 id) {
             // Reads one row by its ID on the table's REST path.
             return s.send("GET", "root/" + t.name().toUtf8() + "/" + QByteArray::number(id)).status;
         }},
        {"where", false, [](RawSession& s, const orm::TableInfo& t, qint64 id) {
             // Reads the same row through a parametrised where clause. For ID 7 this sends
             // where=ID%3D%3F&values=%5B7%5D.
             return s.send("GET", "root/" + t.name().toUtf8() + "?where=" + enc("ID=?") + "&values="
                                      + enc(QStringLiteral("[%1]").arg(id)))
                 .status;
         }},
        {"list", false, [](RawSession& s, const orm::TableInfo& t, qint64) {
             // Raw SQL posted to root, reading the whole table.
             return s.send("POST", "root", json(QJsonObject{{"sql", "SELECT * FROM " + t.name()}})).status;
         }},
        {"join", false, [](RawSession& s, const orm::TableInfo& t, qint64) {
             // The table appears only as the joined side, behind Version, which every account may
             // read. A refusal therefore has to come from the joined table.
             return s.send("POST", "root",
                           json(QJsonObject{{"sql", "SELECT x.* FROM Version AS v JOIN " + t.name()
                                                        + " AS x ON x.ID = v.ID"}}))
                 .status;
         }},
        {"subquery", false, [](RawSession& s, const orm::TableInfo& t, qint64) {
             // The table is named only inside an EXISTS subquery, while the outer select reads
             // Version.
             return s.send("POST", "root",
                           json(QJsonObject{{"sql", "SELECT ID FROM Version WHERE EXISTS (SELECT * FROM " + t.name()
                                                        + ")"}}))
                 .status;
         }},
        {"blob", false, [](RawSession& s, const orm::TableInfo& t, qint64 id) {
             const QString blob = firstColumn(t, true);
             // Tables without a blob column answer -1, which the loop treats as not applicable.
             if (blob.isEmpty())
                 return -1;
             return s.send("GET", "root/" + t.name().toUtf8() + "/" + QByteArray::number(id) + "/" + blob.toUtf8())
                 .status;
         }},
        {"add", true, [](RawSession& s, const orm::TableInfo& t, qint64) {
             // Inserts a row with no values, so only the table's permission decides the answer.
             return s.send("POST", "root/" + t.name().toUtf8(), "{}").status;
         }},
        {"batch", true, [](RawSession& s, const orm::TableInfo& t, qint64) {
             // A batch holding one empty insert into the table.
             return s.send("POST", "root/Batch",
                           json(QJsonArray{QJsonObject{{"table", t.name()}, {"values", QJsonObject{}}}}))
                 .status;
         }},
        {"put", true, [](RawSession& s, const orm::TableInfo& t, qint64 id) {
             const QString c = firstColumn(t, false);
             // Changes the first non-blob column of the fresh row, using the literal chosen by
             // textValueFor.
             return s.send("PUT", "root/" + t.name().toUtf8() + "/" + QByteArray::number(id),
                           QStringLiteral("{\"%1\":%2}").arg(c, textValueFor(t, c)).toUtf8())
                 .status;
         }},
        {"blob put", true, [](RawSession& s, const orm::TableInfo& t, qint64 id) {
             const QString blob = firstColumn(t, true);
             if (blob.isEmpty())
                 return -1;
             // Uploads raw bytes into the row's first blob column.
             return s.send("PUT", "root/" + t.name().toUtf8() + "/" + QByteArray::number(id) + "/" + blob.toUtf8(),
                           "bytes")
                 .status;
         }},
        {"delete", true, [](RawSession& s, const orm::TableInfo& t, qint64 id) {
             return s.send("DELETE", "root/" + t.name().toUtf8() + "/" + QByteArray::number(id)).status;
         }},
        {"update service", true, [](RawSession& s, const orm::TableInfo& t, qint64 id) {
             const QString c = firstColumn(t, false);
             // The table goes in a, the where clause in b, a one-column JSON list in c, the new
             // values ["1"] in d, the row's ID list in e, and json in f.
             return s.send("GET", "root/ServiceRecordsUpdate?a=" + enc(t.name()) + "&b=" + enc("ID=?") + "&c="
                                      + enc("[\"" + c + "\"]") + "&d=" + enc("[\"1\"]")
                                      + "&e=" + enc(QStringLiteral("[%1]").arg(id)) + "&f=json")
                 .status;
         }},
        {"delete service", true, [](RawSession& s, const orm::TableInfo& t, qint64 id) {
             // Same table, where clause and ID list as the update service, but without columns or
             // values.
             return s.send("GET", "root/ServiceRecordsDelete?a=" + enc(t.name()) + "&b=" + enc("ID=?") + "&e="
                                      + enc(QStringLiteral("[%1]").arg(id)))
                 .status;
         }},
        {"begin", true, [](RawSession& s, const orm::TableInfo& t, qint64) {
             const int status = s.send("BEGIN", "root/" + t.name().toUtf8()).status;
             // A transaction that was granted is aborted at once, so no open transaction carries
             // over into the next request of the same session.
             if (status == 200)
                 s.send("ABORT", "root/" + t.name().toUtf8());
             return status;
         }},
    };
    return ops;
}

// A single served database is built once for the whole suite and filled by every test. Tests never
// remove what they add, so each test picks logons no other test uses.
class ServerAreas : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The reports sum money as the program does.
        InstallMoneyFunction();
        // Heap-allocated so both objects outlive individual tests. The teardown deletes the server
        // before the directory that holds its file.
        dir = new qvtest::TempDir;
        served = new qvtest::ServedDatabase(dir->file("areas.qdb"));
        // Thousands of rows are added one by one; none needs to reach the disk.
        if (served->ok())
            served->db->execute(QStringLiteral("PRAGMA synchronous=OFF"));
    }
    static void TearDownTestSuite()
    {
        delete served;
        delete dir;
    }
    // Each test stops at once, with the server's open error, instead of going on to use a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(served->ok()) << served->error.toStdString(); }

    // A failed login is reported with the logon, but the session is still returned. Later requests
    // then show the failure as wrong statuses.
    static std::unique_ptr<RawSession> logIn(const QString& logon)
    {
        auto s = RawSession::open(served->http->port(), logon, QString::fromLatin1(kPassword));
        EXPECT_EQ(s->login.status, 200) << logon.toStdString();
        return s;
    }

    // Inserts an empty row straight into the database, not over the network, so it succeeds
    // whatever the area. Returns the new ID.
    static qint64 freshRow(const QString& table)
    {
        // Every column is left to its default.
        return served->db->addValues(*served->db->model().findTable(table), {});
    }

    static inline qvtest::TempDir* dir = nullptr;
    static inline qvtest::ServedDatabase* served = nullptr;
};

TEST_F(ServerAreas, EachAreaReachesExactlyItsTablesThroughEveryRequest)
{
    const orm::Model& model = served->db->model();
    // Gives one logon per rights row, in order. The "contacts" row is the third, so it logs in as
    // clerk3.
    int clerk = 0;
    for (const AreaRow& area : areaRows()) {
        const QString logon = QStringLiteral("clerk%1").arg(++clerk);
        ASSERT_GT(addClerk(*served->db, logon, area.flags), 0);
        auto session = logIn(logon);
        for (int ti = 0; ti < model.tableCount(); ++ti) {
            const orm::TableInfo& t = model.table(ti);
            // Version is readable by every account, whatever the row lists.
            const bool reads = area.reads.contains(t.name()) || t.name() == QLatin1String("Version");
            // Every account records its own alarm confirmations, in a
            // transaction of their own.
            const bool ownRows = t.name() == QLatin1String("AgendaAllarms");
            for (const Operation& op : operations()) {
                // A row of its own for every write; a shared one for reads.
                const qint64 id = freshRow(t.name());
                // A failed direct insert would make every status meaningless, so the test stops
                // here.
                ASSERT_GT(id, 0) << t.name().toStdString();
                const int status = op.run(*session, t, id);
                // Only the two blob operations return negative values.
                if (status < 0)
                    continue;  // the table has no blob
                // Opening a transaction on AgendaAllarms counts as a write every account holds.
                // For the "none" row on AgendaAllarms, begin expects 2xx while add expects 403.
                const bool writes = area.writes.contains(t.name()) || (ownRows && op.name == std::string("begin"));
                // Any 2xx passes, since an add answers 201 and the others 200. A refusal must be
                // exactly 403, not some other error.
                const bool allowed = op.writes ? writes : reads;
                if (allowed)
                    EXPECT_TRUE(status >= 200 && status < 300)
                        << area.area << " " << op.name << " " << t.name().toStdString() << ": " << status;
                else
                    EXPECT_EQ(status, 403) << area.area << " " << op.name << " " << t.name().toStdString();
            }
        }
    }
}

TEST_F(ServerAreas, NobodyButAnAdministratorChangesRights)
{
    // This account holds the settings write right, which lets it change non-right columns of its
    // own row further down. It still may not touch rights.
    const qint64 own = addClerk(*served->db, QStringLiteral("narrowed"), {"AccessReadNotes", "AccessWriteNotes",
                                                                         "AccessReadSettings", "AccessWriteSettings"});
    const qint64 other = addClerk(*served->db, QStringLiteral("colleague"), {"AccessReadNotes"});
    // int64(0, 0) reads the first column of the first row: the ID of a Users row flagged as
    // administrator.
    const qint64 admin = served->db->query(QStringLiteral("SELECT ID FROM Users WHERE AsAdministrator=1"))->int64(0, 0);
    // The AuthUser row behind this clerk, which is targeted by the "own group" case.
    const qint64 ownAccount =
        served->db->query(QStringLiteral("SELECT AuthUserID FROM Users WHERE ID=?"), {own})->int64(0, 0);
    auto s = logIn(QStringLiteral("narrowed"));
    // Snapshots taken before the attempts. They are compared afterwards to show that no refused
    // request changed any row or column of either table.
    const auto rowsBefore = served->db->query(QStringLiteral("SELECT * FROM Users ORDER BY ID"));
    const auto accountsBefore = served->db->query(QStringLiteral("SELECT * FROM AuthUser ORDER BY ID"));

    struct Case {
        const char* name;
        QByteArray method, uri, body;
        int status;
    };
    // Builds root/Users/<id> for a given Users row ID.
    auto users = [](qint64 id) { return "root/Users/" + QByteArray::number(id); };
    // Every case expects 403, whether it targets its own row, another user's row or the
    // administrator's, and whether it goes by PUT, DELETE, POST or the record services.
    const Case cases[] = {
        {"own flags", "PUT", users(own), R"({"AccessReadProject":1,"AccessWriteProject":1})", 403},
        {"own administrator flag", "PUT", users(own), R"({"AsAdministrator":1})", 403},
        {"own invoicing", "PUT", users(own), R"({"InvoiceUse":1})", 403},
        {"own account link", "PUT", users(own), R"({"AuthUserID":1})", 403},
        {"another user's row", "PUT", users(other), R"({"FullName":"taken"})", 403},
        {"another user's flags", "PUT", users(other), R"({"AccessReadPassword":1})", 403},
        {"the administrator's row", "PUT", users(admin), R"({"FullName":"gone"})", 403},
        {"deleting the administrator", "DELETE", users(admin), {}, 403},
        {"deleting itself", "DELETE", users(own), {}, 403},
        {"a new user", "POST", "root/Users", R"({"AsAdministrator":1,"AuthUserID":1})", 403},
        {"own group", "PUT", "root/AuthUser/" + QByteArray::number(ownAccount), R"({"GroupRights":1})", 403},
        {"flags through the service", "GET",
         "root/ServiceRecordsUpdate?a=Users&b=" + enc("ID=?") + "&c=" + enc(R"(["AccessReadPassword"])") + "&d="
             + enc(R"(["1"])") + "&e=" + enc(QStringLiteral("[%1]").arg(own)) + "&f=json",
         {}, 403},
        {"users through the delete service", "GET", "root/ServiceRecordsDelete?a=Users&b=" + enc("ID>0"), {}, 403},
    };
    // All cases run in a single session, in order, so any case that slipped through would also
    // show in the snapshot comparison.
    for (const Case& c : cases)
        EXPECT_EQ(s->send(c.method, c.uri, c.body).status, c.status) << c.name;
    EXPECT_EQ(served->db->query(QStringLiteral("SELECT * FROM Users ORDER BY ID")), rowsBefore);
    EXPECT_EQ(served->db->query(QStringLiteral("SELECT * FROM AuthUser ORDER BY ID")), accountsBefore);

    // What stays its own: reading its row, and with the settings write right
    // changing what is not a right.
    EXPECT_EQ(s->send("GET", users(own)).status, 200);
    // Its own row is also found by AuthUserID, the same way the page test looks it up after login.
    EXPECT_EQ(s->send("GET", "root/Users?where=" + enc("AuthUserID=?") + "&values="
                                 + enc(QStringLiteral("[%1]").arg(ownAccount))).status,
              200);
    // The settings read right is what lets it see a colleague's row. Without that right the next
    // test expects 403.
    EXPECT_EQ(s->send("GET", users(other)).status, 200);  // settings read
    // Telephone is not a right, so the settings write right is enough here.
    EXPECT_EQ(s->send("PUT", users(own), R"({"Telephone":"555"})").status, 200);
    // Confirms the allowed change actually reached the database, not just the status.
    EXPECT_EQ(served->db->query(QStringLiteral("SELECT Telephone FROM Users WHERE ID=?"), {own})->text(0, 0),
              QStringLiteral("555"));
}

TEST_F(ServerAreas, AnAccountWithoutSettingsReadsOnlyItsOwnUsersRow)
{
    const qint64 own = addClerk(*served->db, QStringLiteral("notes only"), {"AccessReadNotes", "AccessWriteNotes"});
    const qint64 admin = served->db->query(QStringLiteral("SELECT ID FROM Users WHERE AsAdministrator=1"))->int64(0, 0);
    auto s = logIn(QStringLiteral("notes only"));
    // Without any settings right, a clerk may still read its own row but gets 403 on the
    // administrator's row and on changing its own.
    EXPECT_EQ(s->send("GET", "root/Users/" + QByteArray::number(own)).status, 200);
    EXPECT_EQ(s->send("GET", "root/Users/" + QByteArray::number(admin)).status, 403);
    EXPECT_EQ(s->send("PUT", "root/Users/" + QByteArray::number(own), R"({"Telephone":"1"})").status, 403);
    // Names of people are for every page.
    EXPECT_EQ(s->send("POST", "root", json(QJsonObject{{"sql", "SELECT ID, FullName FROM Users"}})).status, 200);
    // The same table as the FullName query, but a different column is refused. The gate therefore
    // decides by the columns asked for, not just by the table.
    EXPECT_EQ(s->send("POST", "root", json(QJsonObject{{"sql", "SELECT ID, FiscalCode FROM Users"}})).status, 403);
    // A notes-only account is refused the Password table even through raw SQL.
    EXPECT_EQ(s->send("POST", "root",
                      json(QJsonObject{{"sql", "SELECT Title, Username, Password FROM Password"}})).status,
              403);
}

// Confirming an alarm asks no code: every account records its own
// confirmations, and only its own, whichever way the rows travel.
TEST_F(ServerAreas, EveryAccountConfirmsItsOwnAlarmsAndNoOneElses)
{
    // Neither account ticks any flag. Confirming alarms needs none.
    const qint64 own = addClerk(*served->db, QStringLiteral("alarmed"), {});
    const qint64 other = addClerk(*served->db, QStringLiteral("absent"), {});
    // Created directly in the database, so the event exists whatever the clerk may reach.
    const qint64 event = served->db->addValues(TSQLAgenda::info(), {{"Title", "Scadenza"}, {"Allarm", 1}});
    auto s = logIn(QStringLiteral("alarmed"));
    // A single confirmation of the event by the given user.
    const auto row = [event](qint64 user) {
        return QJsonObject{{"IDEvent", event}, {"IDUser", user}, {"Date", "2026-03-10T09:00:00"}};
    };
    // A batch with one AgendaAllarms insert per user listed.
    const auto batch = [&](std::initializer_list<qint64> users) {
        QJsonArray items;
        for (qint64 u : users)
            items.append(QJsonObject{{"table", "AgendaAllarms"}, {"values", row(u)}});
        return json(items);
    };
    // Only the first two cases store rows: 1 from the single insert and 2 from the batch. The
    // mixed batch is refused as a whole, so even its own row stays out.
    const struct {
        const char* name;
        QByteArray method, uri, body;
        int status;
    } cases[] = {
        {"its own, alone", "POST", "root/AgendaAllarms", json(row(own)), 201},
        {"its own, in a batch", "POST", "root/Batch", batch({own, own}), 200},
        {"another user's", "POST", "root/AgendaAllarms", json(row(other)), 403},
        {"no user named", "POST", "root/AgendaAllarms", json(QJsonObject{{"IDEvent", event}}), 403},
        {"another user's among its own", "POST", "root/Batch", batch({own, other}), 403},
        {"changing one", "PUT", "root/AgendaAllarms/1", json(row(own)), 403},
        {"deleting one", "DELETE", "root/AgendaAllarms/1", {}, 403},
        {"through the delete service", "GET", "root/ServiceRecordsDelete?a=AgendaAllarms&b=" + enc("ID>0"), {}, 403},
    };
    for (const auto& c : cases) {
        // Counted before each case, so a refused case is shown to leave the table unchanged.
        const qint64 before = served->db->query(QStringLiteral("SELECT COUNT(*) FROM AgendaAllarms"))->int64(0, 0);
        const int status = s->send(c.method, c.uri, c.body).status;
        EXPECT_EQ(status, c.status) << c.name;
        // Cases that succeed are checked by the totals at the end instead.
        if (status == 403)
            EXPECT_EQ(served->db->query(QStringLiteral("SELECT COUNT(*) FROM AgendaAllarms"))->int64(0, 0), before)
                << c.name;
    }
    // 1 + 2 = 3 rows, all belonging to this account.
    EXPECT_EQ(served->db->query(QStringLiteral("SELECT COUNT(*) FROM AgendaAllarms WHERE IDUser=?"), {own})->int64(0, 0),
              3);
    // No row for any other user got in, including through the mixed batch.
    EXPECT_EQ(served->db->query(QStringLiteral("SELECT COUNT(*) FROM AgendaAllarms WHERE IDUser<>?"), {own})->int64(0, 0),
              0);
}

// Each page and editor as it loads, with nothing but its own area: the
// names it shows from other areas come with it.
TEST_F(ServerAreas, EveryPageLoadsForAUserOfItsAreaAlone)
{
    orm::Database& db = *served->db;
    // Seeds one contact, a project linked to it and to user 1, a flow, an event, a document and a
    // movement. This gives each page rows that point into other areas.
    TSQLContacts customer;
    customer.FullName = QStringLiteral("Rossi Mario");
    customer.Role = 1;
    const qint64 contact = db.add(customer);
    TSQLProjects p;
    p.Title = QStringLiteral("Lavori");
    const qint64 project = db.add(p);
    db.addValues(TSQLProjectsCustomers::info(), {{"IDProject", project}, {"IDCustomer", contact}});
    db.addValues(TSQLProjectsUsers::info(), {{"IDProject", project}, {"IDUser", 1}});
    db.addValues(TSQLProjectsFlows::info(), {{"IDProject", project}, {"IDCustomer", contact}, {"Value", "10"}});
    const qint64 event = db.addValues(TSQLAgenda::info(), {{"Title", "Riunione"}});
    db.addValues(TSQLAgendaUsers::info(), {{"IDEvent", event}, {"IDUser", 1}});
    db.addValues(TSQLDocuments::info(), {{"Title", "Statuto"}, {"IDUser", 1}});
    db.addValues(TSQLMovements::info(), {{"Title", "Cassa"}, {"IDUserSender", 1}, {"IDUserRecipient", 1}});

    using Load = std::function<bool(orm::RestClient&)>;
    // Turns a list of SQL strings into a loader that runs them in order and returns false at the
    // first failed query.
    const auto all = [](std::initializer_list<QString> sqls) {
        // The strings are copied into a vector, because the initializer list's array does not
        // outlive the call that builds the loader.
        return [sqls = std::vector<QString>(sqls)](orm::RestClient& c) {
            for (const QString& sql : sqls)
                if (!c.query(sql))
                    return false;
            return true;
        };
    };
    // Each page gets only the flags named in its entry. The accounting page loads with the
    // settings read flag, matching what the settings row of the rights table reads.
    const struct {
        const char* page;
        QStringList flags;
        Load load;
    } pages[] = {
        {"projects page", {"AccessReadProject"},
         all({qvprojects::ProjectsQuerySql(qvprojects::ProjectsSortKey(5, true)), qvprojects::ProjectTasksQuerySql()})},
        {"project editor", {"AccessReadProject", "AccessWriteProject"},
         [project](orm::RestClient& c) {
             // The editor's loads are chained with &&, so the first failing step stops the chain,
             // and its status is the one printed.
             qvprojects::TProjectDraft d;
             d.ProjectID = project;
             return d.LoadKindAndFileLists(c) && d.LoadCustomerAndUserLists(c) && d.LoadProject(c)
                    && d.LoadProjectCashFlows(c) && d.LoadProjectDocuments(c) && d.LoadProjectInvoices(c);
         }},
        {"contacts page and editor", {"AccessReadContacts"},
         [contact](orm::RestClient& c) {
             return c.query(qvcontacts::ContactsQuerySql()) && qvcontacts::LoadContactProjects(c, contact);
         }},
        {"agenda", {"AccessReadAgenda"},
         [](orm::RestClient& c) {
             qvagenda::TAgendaFilter f;
             f.showOld = true;
             f.clientMode = true;
             f.now = qvagenda::AgendaNow();
             return c.query(qvagenda::AgendaWatchSql()) && qvagenda::LoadAgendaEvents(c, f)
                    && qvagenda::LoadEventUsers(c) && qvagenda::LoadEventPlaces(c);
         }},
        {"accounting", {"AccessReadSettings"},
         all({qvaccounting::CommonCashFlowsSql(), qvaccounting::MovementsSql(), qvaccounting::MovementsBSql()})},
        {"documents", {"AccessReadDocuments"}, all({qvdocuments::DocumentsSql()})},
        {"passwords", {"AccessReadPassword"}, all({qvpasswords::PasswordsSql()})},
        {"notes", {"AccessReadNotes"}, all({qvnotes::NotesSql()})},
        {"reports", {"AccessReadReports"},
         [](orm::RestClient& c) {
             // Covers one whole year, from its first second to its last.
             const QDateTime from(QDate(2026, 1, 1), QTime(0, 0)), to(QDate(2026, 12, 31), QTime(23, 59, 59));
             return qvreports::LoadProjectsSummary(c, from, to, true) && qvreports::LoadInvoicesSummary(c, from, to)
                    && qvreports::LoadInvoiceWarnings(c, from, to) && qvreports::LoadHiddenFlows(c)
                    && qvreports::LoadHiddenMovements(c);
         }},
    };
    // Logons "page clerk N" cannot collide with the "clerkN" logons of the first test.
    int clerk = 0;
    for (const auto& page : pages) {
        const QString logon = QStringLiteral("page clerk %1").arg(++clerk);
        ASSERT_GT(addClerk(db, logon, page.flags), 0);
        auto c = served->client(true, logon, QString::fromLatin1(kPassword));
        ASSERT_NE(c, nullptr);
        // What every login and refresh reads: the database's settings, the
        // account's own row and the names of the users.
        TSQLVersion version;
        // Reads Version row 1, which every account may read.
        EXPECT_TRUE(c->retrieve(1, version)) << page.page;
        TSQLUsers own;
        // The account's own Users row is found by its login ID, which the gate allows without any
        // settings right.
        EXPECT_TRUE(c->retrieveWhere(own, QStringLiteral("AuthUserID=?"), {c->userId()})) << page.page;
        EXPECT_TRUE(c->query(QStringLiteral("SELECT ID, FullName FROM Users ORDER BY FullName"))) << page.page;
        // On failure, the client's last status and error tell which request the page was refused.
        EXPECT_TRUE(page.load(*c)) << page.page << ": " << c->lastStatus() << " " << c->lastError().toStdString();
    }
}

}  // namespace
