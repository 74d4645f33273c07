/*
 * Tests the database server end to end through RestClient, over both an in-process transport and
 * HTTP, and by raw hand-written requests. The ServerTest fixture builds a fresh ServedDatabase in
 * a temporary directory before each test, collects the server's log lines under a mutex, and keeps
 * non-owning pointers to its model, database, server and HTTP listener for direct checks.
 * EveryTransport makes each TEST_P run twice, once per Via value, through the instantiation near
 * the end of the file. Most tests act through a client and then check the stored rows with direct
 * queries on db, so a client and the database are compared against each other. Other tests open a
 * raw session and post bodies by hand to see how the server reads and judges each shape.
 */
#include "data/models.h"
#include "data/newdatabase.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/inprocessentry.h"
#include "platform/orm/restclient.h"
#include "platform/orm/signature.h"
#include "tests/support/rawsession.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

using orm::RestClient;

namespace {

// Chooses the transport a test goes through: Http is passed as true to the ServedDatabase's
// transport and client factories, InProcess as false.
enum class Via { InProcess, Http };

// Names each parametrized instance by its transport, so gtest reports names such as
// "Transports/EveryTransport.ListQueriesOnlyRead/Http"; it is also called directly with a
// hand-built TestParamInfo to label traces.
std::string viaName(const ::testing::TestParamInfo<Via>& info)
{
    return info.param == Via::Http ? "Http" : "InProcess";
}

// Fixture shared by every test: one served database per test, plus helpers that reach the database
// directly rather than through the client under test.
class ServerTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from its own database file and its own server.
    void SetUp() override
    {
        // The lambda may be called while other threads drive the server, so it appends under
        // logMutex, the same lock takeLog takes to read and empty the list.
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("served.qdb"), [this](const QString& line) {
            std::lock_guard<std::mutex> l(logMutex);
            log << line;
        }, 16);
        // ASSERT inside SetUp ends the test at once; the pointers below then stay null, so nothing
        // after this line may run without a served database.
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        // The four pointers below are non-owning views into served and stay valid only until
        // TearDown resets it.
        model = served->model.get();
        db = served->db.get();
        server = served->server.get();
        http = served->http.get();
    }

    // Ends the served database while the fixture is still whole; after this the four pointers
    // above dangle.
    void TearDown() override { served.reset(); }

    // Hands out a fresh transport of the chosen kind, for tests that wrap it or build their own
    // RestClient.
    std::unique_ptr<orm::Transport> transport(Via via) { return served->transport(via == Via::Http); }

    // Defaults to the administrator account with the served password, so most tests get a
    // logged-in client with one call.
    std::unique_ptr<RestClient> client(Via via, const QString& user = QStringLiteral("administrator"),
                                       const QString& password = QString::fromLatin1(qvtest::kServedPassword))
    {
        return served->client(via == Via::Http, user, password);
    }

    // Returns the value of add: the new row's ID when stored, and 0 when refused, which the rights
    // and transaction tests check for.
    qint64 addAgenda(RestClient& c, const QString& title)
    {
        TSQLAgenda a;
        a.Title = title;
        a.Place = QStringLiteral("office");
        a.Note = QStringLiteral("note");
        return c.add(a);
    }

    // Reads the row straight from the database, past the client; the result of retrieve is not
    // checked, so a missing row comes back as a default record with empty fields.
    TSQLAgenda agenda(qint64 id)
    {
        TSQLAgenda a;
        db->retrieve(id, a);
        return a;
    }

    // The table name is joined into the SQL text as it stands, so callers pass only fixed table
    // names.
    qint64 count(const QString& table) { return db->query("SELECT count(*) FROM " + table)->int64(0, 0); }

    // std::exchange hands back the lines gathered so far and leaves the log empty, so each case
    // sees only the lines its own call wrote.
    QStringList takeLog()
    {
        std::lock_guard<std::mutex> l(logMutex);
        return std::exchange(log, {});
    }

    // Declared before served so that it is destroyed after it: the database file must outlive the
    // server that has it open.
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    TSQLModel* model = nullptr;
    orm::Database* db = nullptr;
    TSQLRestServerDBWithService* server = nullptr;
    orm::HttpServer* http = nullptr;
    std::mutex logMutex;
    QStringList log;
};

// Adds the Via parameter to the fixture; TEST_P tests on it run once per transport.
class EveryTransport : public ServerTest, public ::testing::WithParamInterface<Via> {};

}  // namespace

// The record services, run the same way in-process and over HTTP.
TEST_P(EveryTransport, RecordServicesCaseTable)
{
    // The cases below share this one row and run in order: each expected title and place is what
    // the row holds after that case and every case before it.
    auto c = client(GetParam());
    const qint64 id = addAgenda(*c, QStringLiteral("first"));
    ASSERT_GT(id, 0);
    // Used as the condition of most cases, so updates reach only the row just added.
    const QString where = QStringLiteral("ID=%1").arg(id);
    using P = QList<QPair<QString, QString>>;
    // Parameter a names the table, b the condition, c the columns, d the values, e values bound to
    // the condition, f the form of c and d; the answer is "200" when the service ran and empty
    // when it refused.
    struct Case {
        const char* what;
        P params;
        const char* expected;
        const char* title;  // the row's title afterwards
        const char* place;
    };
    // For example, "value, empty piece, value" splits "t2||n2" at each bar into three values, so
    // Place becomes empty; the next case gives two values for three columns and is refused,
    // leaving t2 and the empty place.
    const Case cases[] = {
        {"no parameters", {}, "", "first", "office"},
        {"missing values", {{"a", "Agenda"}, {"b", where}, {"c", "Title"}}, "", "first", "office"},
        {"empty condition", {{"a", "Agenda"}, {"b", ""}, {"c", "Title"}, {"d", "x"}}, "", "first", "office"},
        {"value, empty piece, value", {{"a", "Agenda"}, {"b", where}, {"c", "Title|Place|Note"}, {"d", "t2||n2"}},
         "200", "t2", ""},
        {"two values for three columns", {{"a", "Agenda"}, {"b", where}, {"c", "Title|Place|Note"}, {"d", "t3|p3"}},
         "", "t2", ""},
        {"no row matches", {{"a", "Agenda"}, {"b", "ID=-5"}, {"c", "Title"}, {"d", "none"}}, "200", "t2", ""},
        {"quote and bar in a listed value", {{"a", "Agenda"}, {"b", where}, {"c", "[\"Title\"]"}, {"d", "[\"say \\\"hi\\\" | bye\"]"}, {"f", "json"}},
         "200", "say \"hi\" | bye", ""},
        {"value equal to a column name", {{"a", "Agenda"}, {"b", where}, {"c", "Place"}, {"d", "Title"}},
         "200", "say \"hi\" | bye", "Title"},
        {"table outside the model", {{"a", "sqlite_master"}, {"b", "1=1"}, {"c", "name"}, {"d", "x"}}, "", "say \"hi\" | bye", "Title"},
        {"unknown column", {{"a", "Agenda"}, {"b", where}, {"c", "Nope"}, {"d", "x"}}, "", "say \"hi\" | bye", "Title"},
        {"second statement", {{"a", "Agenda"}, {"b", where + "; DELETE FROM Agenda"}, {"c", "Title"}, {"d", "x"}},
         "", "say \"hi\" | bye", "Title"},
        {"escaping the brackets", {{"a", "Agenda"}, {"b", "1) OR (1"}, {"c", "Title"}, {"d", "x"}}, "", "say \"hi\" | bye", "Title"},
        {"condition with its own values", {{"a", "Agenda"}, {"b", "ID=? AND Title<>?"}, {"c", "[\"Place\"]"}, {"d", "[\"bound\"]"},
          {"e", QStringLiteral("[%1,\"zzz\"]").arg(id)}, {"f", "json"}}, "200", "say \"hi\" | bye", "bound"},
        {"another table written from the condition", {{"a", "Agenda"}, {"b", "ID IN (SELECT ID FROM Notes)"}, {"c", "Title"}, {"d", "x"}},
         "200", "say \"hi\" | bye", "bound"},
        {"plain value that looks like JSON", {{"a", "Agenda"}, {"b", where}, {"c", "Place"}, {"d", "[\"x\"]"}},
         "200", "say \"hi\" | bye", "[\"x\"]"},
        {"unknown form of the lists", {{"a", "Agenda"}, {"b", where}, {"c", "Place"}, {"d", "y"}, {"f", "xml"}},
         "", "say \"hi\" | bye", "[\"x\"]"},
    };
    // Calls the service by name with the raw parameters, the same way on either transport, then
    // reads the row back directly to see what was written.
    for (const Case& k : cases) {
        const QString answer = c->callService(QStringLiteral("ServiceRecordsUpdate"), k.params);
        EXPECT_EQ(answer, QString::fromUtf8(k.expected)) << k.what;
        const TSQLAgenda a = agenda(id);
        EXPECT_EQ(a.Title, QString::fromUtf8(k.title)) << k.what;
        EXPECT_EQ(a.Place, QString::fromUtf8(k.place)) << k.what;
    }
    // Every case updated or refused; none added or removed a row, whatever its condition held.
    EXPECT_EQ(count("Agenda"), 1);

    // The list form the pages use: any text survives.
    const QString nasty = QStringLiteral("a|b \"c\" 'd' ; -- Zoë");
    // The list form binds the condition's values and sends columns and values as lists; the second
    // value equals a column name and must still be stored as plain text.
    ASSERT_TRUE(c->recordsUpdate("Agenda", "ID=?", {id}, {"Title", "Note"}, {nasty, "Title"}));
    EXPECT_EQ(agenda(id).Title, nasty);
    EXPECT_EQ(agenda(id).Note, QStringLiteral("Title"));
}

TEST_P(EveryTransport, DeleteServiceLogsEachOutcome)
{
    // Two rows, so a refused delete can be seen to keep both and the bound delete to remove only
    // one.
    auto c = client(GetParam());
    const qint64 keep = addAgenda(*c, QStringLiteral("keep"));
    const qint64 gone = addAgenda(*c, QStringLiteral("gone"));
    // Drops the log lines the two adds wrote, so the first case compares only its own lines.
    takeLog();
    using P = QList<QPair<QString, QString>>;
    struct Case { const char* what; P params; const char* expected; QStringList lines; };
    // Each case lists the exact log lines it must write: a missing condition exits early with 404,
    // an empty one finishes with 404 and no parameters, a malformed one finishes with 404 and
    // echoes them, and a bound ID finishes with 200.
    const Case cases[] = {
        {"missing condition", {{"a", "Agenda"}}, "",
         {"Call ServiceRecordsDelete function.", "Exit from ServiceRecordsDelete function: error 404."}},
        {"empty condition", {{"a", "Agenda"}, {"b", ""}}, "",
         {"Call ServiceRecordsDelete function.", "Finish ServiceRecordsDelete function: code 404 (parameters null)."}},
        {"bad condition", {{"a", "Agenda"}, {"b", "ID=; DROP TABLE Agenda"}}, "",
         {"Call ServiceRecordsDelete function.",
          "Finish ServiceRecordsDelete function: code 404 (parameters Table: \"Agenda\", Codition: \"ID=; DROP TABLE Agenda\")."}},
        {"bound ID", {{"a", "Agenda"}, {"b", "ID=?"}, {"e", QStringLiteral("[%1]").arg(gone)}}, "200",
         {"Call ServiceRecordsDelete function.", "Finish ServiceRecordsDelete function: code 200."}},
    };
    // takeLog after every call checks that each outcome leaves exactly its own lines.
    for (const Case& k : cases) {
        EXPECT_EQ(c->callService(QStringLiteral("ServiceRecordsDelete"), k.params), QString::fromUtf8(k.expected)) << k.what;
        EXPECT_EQ(takeLog(), k.lines) << k.what;
    }
    // The bound delete took "gone" alone; the malformed condition with a second statement removed
    // nothing.
    EXPECT_EQ(agenda(keep).Title, QStringLiteral("keep"));
    EXPECT_EQ(count("Agenda"), 1);
    // The convenience form binds "keep" as a value, clearing the table.
    EXPECT_TRUE(c->recordsDelete("Agenda", "Title=?", {"keep"}));
    EXPECT_EQ(count("Agenda"), 0);
}

TEST_P(EveryTransport, RecordsBlobsQueriesAndBatches)
{
    // Exercises records of two models, a blob, a lookup by condition, a list query and a batch
    // through whichever transport the parameter names.
    auto c = client(GetParam());
    TSQLContacts r;
    r.FullName = QStringLiteral("Rossi Zoë \"Z\" | Ltd");
    r.PrivateBirthDate = QStringLiteral("1980-02-29T00:00:00");
    r.Role = 3;
    // The explicit length keeps every byte past the leading zero byte, where the QByteArray
    // constructor taking only a char pointer would stop.
    r.Document = QByteArray("\x00\xff\x10jpeg", 7);
    // The second argument of add is true here and the blob is later read back by retrieveBlobs, so
    // the blob goes with the record.
    ASSERT_GT(c->add(r, true), 0) << c->lastError().toStdString();

    TSQLContacts back;
    ASSERT_TRUE(c->retrieve(r.ID, back));
    EXPECT_EQ(back.FullName, r.FullName);
    EXPECT_EQ(back.PrivateBirthDate, r.PrivateBirthDate);
    EXPECT_EQ(back.Role, 3);
    // RecordCreated was never set on r, so a positive value shows the server stamped the row.
    EXPECT_GT(back.RecordCreated, 0);
    // The blob is compared only after retrieveBlobs, which fills Document on the record it is
    // given.
    ASSERT_TRUE(c->retrieveBlobs(back));
    EXPECT_EQ(back.Document, r.Document);

    // Every kind of field reads back as written, however the answer travels.
    TSQLAgenda event;
    event.Title = QStringLiteral("line\nbreak \"q\" \\ Zoë 🙂");
    // A null string; it must read back empty.
    event.Place = QString();
    event.Priority = -3;
    event.Allarm = true;
    event.AllDay = false;
    event.DateFrom = QStringLiteral("2026-03-29T02:30:00");
    // 300000 characters, a text far longer than the others, to show a long text travels whole.
    event.Note = QString(300000, QLatin1Char('n'));
    ASSERT_GT(c->add(event), 0);
    TSQLAgenda eventBack;
    // Pre-filled with values the stored row does not hold, so the checks below prove retrieve
    // overwrites every field, writing an empty place and a false flag too.
    eventBack.Place = QStringLiteral("stale");
    eventBack.AllDay = true;
    ASSERT_TRUE(c->retrieve(event.ID, eventBack));
    EXPECT_EQ(eventBack.ID, event.ID);
    EXPECT_EQ(eventBack.Title, event.Title);
    EXPECT_TRUE(eventBack.Place.isEmpty());
    EXPECT_EQ(eventBack.Priority, -3);
    EXPECT_TRUE(eventBack.Allarm);
    EXPECT_FALSE(eventBack.AllDay);
    EXPECT_EQ(eventBack.DateFrom, event.DateFrom);
    EXPECT_EQ(eventBack.Note, event.Note);
    EXPECT_GT(eventBack.RecordModified, 0);

    back.WorkCity = QStringLiteral("Città");
    // Changed only on the client: the update below names WorkCity alone, so the stored FullName
    // must stay r's.
    back.FullName = QStringLiteral("not written");
    ASSERT_TRUE(c->update(back, {QStringLiteral("WorkCity")}));
    TSQLContacts found;
    // The lookup text differs from the stored one only in the case of its first letter, and the
    // row is still found, so the comparison here ignores case, the accented letter included.
    ASSERT_TRUE(c->retrieveWhere(found, QStringLiteral("WorkCity=?"), {QStringLiteral("città")}));
    EXPECT_EQ(found.ID, r.ID);
    EXPECT_EQ(found.FullName, r.FullName);
    // A condition that matches nothing makes retrieveWhere return false.
    EXPECT_FALSE(c->retrieveWhere(found, QStringLiteral("WorkCity=?"), {QStringLiteral("nowhere")}));

    // Values are bound to the placeholder, and the answer is a table read by row and column.
    const auto rows = c->query(QStringLiteral("SELECT ID, FullName FROM Contacts WHERE Role=?"), {3});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->text(0, 1), r.FullName);

    // A batch is all or nothing.
    TSQLNotes a, b, clash;
    a.Title = QStringLiteral("a");
    // b and clash ask for the same ID 500, so the batch must fail as a whole and a, which asked
    // for no ID, must not be kept either.
    b.ID = 500;
    clash.ID = 500;
    EXPECT_FALSE(c->batchAdd({&a, &b, &clash}));
    // Nothing of the refused batch stays, a's row included.
    EXPECT_EQ(count("Notes"), 0);
    // The two transports differ on IDs a client chooses: over HTTP any own ID is refused with 400,
    // in-process it is kept unless taken.
    if (GetParam() == Via::Http) {
        // Over the network the server gives every new row its ID.
        EXPECT_EQ(c->lastStatus(), 400);
        // Clearing both IDs lets the server give all three rows new IDs.
        b.ID = clash.ID = 0;
        ASSERT_TRUE(c->batchAdd({&a, &b, &clash}));
        EXPECT_EQ(count("Notes"), 3);
    } else {
        // Only the clash is cleared; b keeps asking for 500 and gets it.
        clash.ID = 0;
        ASSERT_TRUE(c->batchAdd({&a, &b, &clash}));
        EXPECT_EQ(count("Notes"), 3);
        EXPECT_EQ(b.ID, 500);
    }

    // The second remove of the same ID fails because the row is already gone, and retrieve then
    // finds nothing.
    EXPECT_TRUE(c->remove(TSQLContacts::info(), r.ID));
    EXPECT_FALSE(c->remove(TSQLContacts::info(), r.ID));
    EXPECT_FALSE(c->retrieve(r.ID, back));
}

// A row's version moves with every change of the row, also one that leaves
// its modification stamp (whole seconds) as it was, and a blob's; a guarded
// update is made only while the version is the one given.
TEST_P(EveryTransport, RowVersionsSeeEveryChangeAndGuardTheUpdate)
{
    // Each version below is read back through the client, while some of the changes are made
    // directly on the database, so the version must come from the row itself.
    auto c = client(GetParam());
    TSQLContacts r;
    r.FullName = QStringLiteral("Rossi");
    r.Document = QByteArray("jpeg");
    ASSERT_GT(c->add(r, true), 0);
    const auto first = c->rowVersion(TSQLContacts::info(), r.ID);
    ASSERT_TRUE(first);
    // A version is 64 characters long, and reading it twice with no change between gives the same
    // value.
    EXPECT_EQ(first->size(), 64);
    EXPECT_EQ(c->rowVersion(TSQLContacts::info(), r.ID), first);

    // Written directly, past the client and server, yet the version must still move.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Contacts SET WorkCity = 'Roma' WHERE ID = ?"), {r.ID}));
    const auto second = c->rowVersion(TSQLContacts::info(), r.ID);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // A blob-only change must also move the version.
    ASSERT_TRUE(c->updateBlob(TSQLContacts::info(), r.ID, QStringLiteral("Document"), QByteArray("png")));
    const auto third = c->rowVersion(TSQLContacts::info(), r.ID);
    EXPECT_NE(third, second);

    // Keeps the real modification stamp so the touch below can be checked not to take it
    // backwards.
    const qint64 stamp = db->query(QStringLiteral("SELECT RecordModified FROM Contacts WHERE ID = ?"), {r.ID})->int64(0, 0);
    // Puts the stamp back to 1, a change that no comparison of stamps alone would see as newer;
    // the version read next must still differ.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Contacts SET RecordModified = 1 WHERE ID = ?"), {r.ID}));
    const auto old = c->rowVersion(TSQLContacts::info(), r.ID);
    ASSERT_TRUE(old);
    // Guarded by the older version third, which no longer matches, so the touch is refused with
    // 412 and the version stays as it was.
    EXPECT_FALSE(c->touchIfUnchanged(TSQLContacts::info(), r.ID, *third));
    EXPECT_EQ(c->lastStatus(), 412);
    EXPECT_EQ(c->rowVersion(TSQLContacts::info(), r.ID), old);
    // Guarded by the current version, so the touch is made: the stamp moves to at least its saved
    // value while WorkCity keeps what the direct update wrote.
    EXPECT_TRUE(c->touchIfUnchanged(TSQLContacts::info(), r.ID, *old));
    EXPECT_GE(db->query(QStringLiteral("SELECT RecordModified FROM Contacts WHERE ID = ?"), {r.ID})->int64(0, 0), stamp);
    EXPECT_EQ(db->query(QStringLiteral("SELECT WorkCity FROM Contacts WHERE ID = ?"), {r.ID})->text(0, 0), "Roma");

    // After the row is removed, both reading a version and a guarded touch answer 404.
    ASSERT_TRUE(c->remove(TSQLContacts::info(), r.ID));
    EXPECT_FALSE(c->rowVersion(TSQLContacts::info(), r.ID));
    EXPECT_EQ(c->lastStatus(), 404);
    EXPECT_FALSE(c->touchIfUnchanged(TSQLContacts::info(), r.ID, *old));
    EXPECT_EQ(c->lastStatus(), 404);
}

// A batch's texts arrive as they were written, whatever they hold, each row
// in its own table; a row refused after rows of another table takes them all
// back.
TEST_P(EveryTransport, ABatchCarriesEveryTextAsWrittenAcrossTables)
{
    auto c = client(GetParam());
    // Eight texts: a null string, escapes written as plain characters, control characters,
    // characters outside the basic plane, a text shaped like a fragment of a batch, and leading
    // U+FEFF marks.
    const QString texts[] = {QString(),
                             QStringLiteral("plain"),
                             QStringLiteral("quote \" backslash \\ slash / \\u0041"),
                             QStringLiteral("line\nbreak\r\ttab\x01\x1f end"),
                             QString::fromUtf8("Citt\xc3\xa0 \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80"),
                             QStringLiteral("{\"table\":\"Notes\",\"values\":{}}],["),
                             QChar(0xFEFF) + QStringLiteral("a mark first"),
                             QString(2, QChar(0xFEFF))};
    // n is 8, so the batch below holds 16 records, a note and an agenda row for each text.
    constexpr size_t n = std::size(texts);
    TSQLNotes notes[n];
    TSQLAgenda events[n];
    std::vector<orm::Record*> batch;
    for (size_t i = 0; i < n; ++i) {
        notes[i].Title = texts[i];
        // Kind runs from -2 to 5 and Priority from 0 to 7000000, so negative values and values of
        // several digits travel too.
        notes[i].Kind = int(i) - 2;
        events[i].Place = texts[i];
        events[i].Priority = qint32(i * 1000000);
        // Notes and agenda rows alternate in the batch, so consecutive records belong to different
        // tables.
        batch.push_back(&notes[i]);
        batch.push_back(&events[i]);
    }
    // Every record gets its ID filled in by the batch; the loop below looks the rows up by those
    // IDs.
    ASSERT_TRUE(c->batchAdd(batch)) << c->lastError().toStdString();
    EXPECT_EQ(count("Notes"), qint64(n));
    EXPECT_EQ(count("Agenda"), qint64(n));
    for (size_t i = 0; i < n; ++i) {
        TSQLNotes note;
        // Read directly from the database first, to check what was stored rather than what the
        // client would echo.
        ASSERT_TRUE(db->retrieve(notes[i].ID, note)) << i;
        EXPECT_EQ(note.Title, texts[i]) << i;
        EXPECT_EQ(note.Kind, int(i) - 2) << i;
        EXPECT_GT(note.RecordCreated, 0) << i;
        const TSQLAgenda event = agenda(events[i].ID);
        EXPECT_EQ(event.Place, texts[i]) << i;
        EXPECT_EQ(event.Priority, qint32(i * 1000000)) << i;
        // And they come back to the client as they went.
        TSQLNotes back;
        ASSERT_TRUE(c->retrieve(notes[i].ID, back)) << i;
        EXPECT_EQ(back.Title, texts[i]) << i;
        EXPECT_EQ(back.Kind, int(i) - 2) << i;
        // The creation stamp read through the client equals the one stored, so the client gets the
        // server's stamp back and not one of its own.
        EXPECT_EQ(back.RecordCreated, note.RecordCreated) << i;
        TSQLAgenda eventBack;
        ASSERT_TRUE(c->retrieve(events[i].ID, eventBack)) << i;
        EXPECT_EQ(eventBack.Place, texts[i]) << i;
        EXPECT_EQ(eventBack.Priority, qint32(i * 1000000)) << i;
        // A list query is a third path for the same text, read through the list answer rather than
        // a record.
        const auto listed = c->query(QStringLiteral("SELECT Title FROM Notes WHERE ID = ?"), {notes[i].ID});
        ASSERT_TRUE(listed) << i;
        EXPECT_EQ(listed->text(0, 0), texts[i]) << i;
    }

    // The last row is refused (an ID already taken in-process; any ID of its
    // own over the network): nothing of the batch stays.
    TSQLNotes more;
    // Takes the ID of the first event, already stored, so this last record is refused.
    TSQLAgenda clash;
    clash.ID = events[0].ID;
    // more would be a new note, but once the batch fails it must not stay: both counts are
    // unchanged.
    EXPECT_FALSE(c->batchAdd({&more, &events[1], &clash}));
    EXPECT_EQ(count("Notes"), qint64(n));
    EXPECT_EQ(count("Agenda"), qint64(n));
}

// A record added or updated arrives as it was written, whatever its texts
// hold: an update writes the named columns alone, and one naming a column
// the table lacks writes nothing.
TEST_P(EveryTransport, ARecordCarriesEveryTextAsWrittenByAddAndUpdate)
{
    // Each text is added, updated by named columns, and then updated with a column name the table
    // lacks, and the stored row is checked after each step.
    auto c = client(GetParam());
    // A long note in RTF: a backslash every few characters, past the pieces
    // a long text is written in, with a character of two UTF-16 units
    // astride the first piece's end.
    QString rtf = QStringLiteral("{\\rtf1\\ansi ");
    // Adds the piece until the text is at least 65535 characters long; the piece holds
    // backslashes, an accented letter, a quote and a line break.
    while (rtf.size() < 65535)
        rtf += QStringLiteral("\\b0 Citt\u00e0 \\'e8 \"q\" \\par\n");
    // Exactly 65535 UTF-16 units, so the two units of the character appended next sit at 65535 and
    // 65536, one on each side of the mark at 65536.
    rtf.truncate(65535);
    rtf += QString::fromUtf8("\xf0\x9f\x98\x80 end}");
    const QString texts[] = {QString(),
                             QStringLiteral("plain"),
                             QStringLiteral("quote \" backslash \\ slash / \\u0041"),
                             QStringLiteral("line\nbreak\r\ttab\x01\x1f end"),
                             QString::fromUtf8("Citt\xc3\xa0 \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80"),
                             QChar(0xFEFF) + QStringLiteral("a mark first"),
                             rtf};
    for (const QString& text : texts) {
        // Labels failures by the first 40 characters, since the long text would flood the output.
        SCOPED_TRACE(text.left(40).toStdString());
        TSQLNotes note;
        // Parent and Kind are set so that only the texts change between iterations.
        note.Parent = -1;
        note.Kind = 1;
        note.Title = text;
        note.Note = text;
        ASSERT_GT(c->add(note), 0) << c->lastError().toStdString();
        TSQLNotes stored;
        ASSERT_TRUE(db->retrieve(note.ID, stored));
        EXPECT_EQ(stored.Title, text);
        EXPECT_EQ(stored.Note, text);

        // Changed on the client but not named in the update below, so the stored Title must stay
        // the first text.
        note.Title = QStringLiteral("not written");
        // The doubled text is past 131000 characters for the long one.
        note.Note = text + text;
        note.Text = text;
        ASSERT_TRUE(c->update(note, {QStringLiteral("Note"), QStringLiteral("Text")}));
        ASSERT_TRUE(db->retrieve(note.ID, stored));
        EXPECT_EQ(stored.Title, text);
        EXPECT_EQ(stored.Note, text + text);
        EXPECT_EQ(stored.Text, text);

        note.Text = QStringLiteral("not written");
        // Naming a column the table lacks makes the whole update fail, so even Text, which exists,
        // keeps its value.
        EXPECT_FALSE(c->update(note, {QStringLiteral("Text"), QStringLiteral("Nothing")}));
        ASSERT_TRUE(db->retrieve(note.ID, stored));
        EXPECT_EQ(stored.Text, text);
    }
}

// A client of this process hands a record's values to the server as they
// stand: what is stored is what the record held, even a text that begins
// with the mark the wire gives a blob (as JSON it would be read as one), and
// an add or update the caller may not make is refused as over the wire.
TEST_F(ServerTest, ARecordFromThisProcessIsStoredAsItHeldItsValuesAndJudgedAsOverTheWire)
{
    // Only the in-process client is used for the first part, since it hands values over without
    // writing them as JSON.
    auto c = client(Via::InProcess);
    TSQLNotes note;
    note.Parent = -1;
    note.Kind = 1;
    // Begins with U+FFF0, which the wire uses to mark a blob; stored from a record it must stay
    // that text.
    note.Title = QChar(0xFFF0) + QStringLiteral("YWJj");
    ASSERT_GT(c->add(note), 0) << c->lastError().toStdString();
    note.Note = QChar(0xFFF0) + QStringLiteral("YWJj");
    // Names Text, which was never set, so that column is written as an empty string.
    ASSERT_TRUE(c->update(note, {QStringLiteral("Note"), QStringLiteral("Text")}));
    // typeof shows how each column was stored, so a text taken for a blob would show as a blob
    // here.
    const auto stored = db->query(
        QStringLiteral("SELECT typeof(Title), Title, typeof(Note), Note, typeof(Text), Text FROM Notes WHERE ID=?"),
        {note.ID});
    ASSERT_TRUE(stored && stored->rowCount() == 1);
    EXPECT_EQ(stored->text(0, 0), "text");
    EXPECT_TRUE(stored->text(0, 1) == note.Title);
    EXPECT_EQ(stored->text(0, 2), "text");
    EXPECT_TRUE(stored->text(0, 3) == note.Note);
    // An empty text written as such; an unset column would read null instead.
    EXPECT_EQ(stored->text(0, 4), "text");  // empty, not null
    EXPECT_EQ(stored->text(0, 5), "");

    // A guest's group writes nothing.
    TSQLAuthUser guest;
    guest.LogonName = QStringLiteral("visitor");
    guest.PasswordHashHexa = PasswordDigest("v");
    // The group value is used as it stands; the account is created directly on the database, not
    // through a client.
    guest.GroupRights = 4;
    ASSERT_GT(db->add(guest), 0);
    // The same account is tried on both transports; both must give the same answer.
    for (const Via via : {Via::InProcess, Via::Http}) {
        // viaName takes a TestParamInfo, so one is built with index 0 just to label the trace.
        SCOPED_TRACE(viaName({via, 0}));
        auto reader = client(via, QStringLiteral("visitor"), QStringLiteral("v"));
        ASSERT_TRUE(reader && reader->isLoggedIn());
        TSQLNotes mine;
        mine.Title = QStringLiteral("refused");
        // add returns 0 when refused and lastStatus tells why: 403 for a write the group may not
        // make.
        EXPECT_EQ(reader->add(mine), 0);
        EXPECT_EQ(reader->lastStatus(), 403);
        // note still holds the ID of the row stored above, so this update aims at a real row and
        // is refused by rights alone.
        note.Title = QStringLiteral("refused");
        EXPECT_FALSE(reader->update(note));
        EXPECT_EQ(reader->lastStatus(), 403);
    }
    // Neither refusal added or changed a row: one note, its title still the marked text.
    EXPECT_EQ(count("Notes"), 1);
    EXPECT_TRUE(db->query(QStringLiteral("SELECT Title FROM Notes"))->text(0, 0) == QChar(0xFFF0) + QStringLiteral("YWJj"));
}

// A batch written by hand in another shape than our client's is judged as
// it always was.
TEST_F(ServerTest, BatchesOfEveryShapeAreJudgedAsBefore)
{
    // A raw session, logged in as administrator, posts bodies exactly as written here, past the
    // client's own writer.
    auto raw = qvtest::RawSession::open(http->port(), QStringLiteral("administrator"),
                                        QString::fromLatin1(qvtest::kServedPassword));
    ASSERT_NE(raw->session, 0u);
    // status is the HTTP answer; added is how many Notes rows the body stored, so rows of other
    // tables are not counted.
    struct Case { const char* body; int status; int added; };
    // Whitespace, key order, an extra key, a missing values object, a duplicate key and a
    // whole-valued real are accepted; an unknown table answers 404; a bad column or value
    // anywhere, a body that is no array, a cut-off body or bytes that are not UTF-8 answer 400 and
    // store nothing.
    const Case cases[] = {
        {"[]", 200, 0},
        {" [ { \"values\" : { \"Title\" : \"a\" } , \"table\" : \"Notes\" } ] ", 200, 1},
        {"[{\"table\":\"Notes\",\"values\":{\"Title\":\"a\"},\"other\":1}]", 200, 1},
        {"[{\"table\":\"Notes\"}]", 200, 1},
        {"[{\"table\":\"Notes\",\"values\":{\"Title\":\"a\",\"Title\":\"b\"}}]", 200, 1},
        {"[{\"table\":\"Notes\",\"values\":{\"Title\":\"\\u00e9\\ud83d\\ude00\",\"Kind\":2.0}}]", 200, 1},
        {"[{\"table\":\"Nothing\",\"values\":{}}]", 404, 0},
        {"[{\"table\":\"Notes\",\"values\":{}},{\"table\":\"Notes\",\"values\":{\"Nothing\":1}}]", 400, 0},
        {"[{\"table\":\"Notes\",\"values\":{\"Kind\":\"two\"}}]", 400, 0},
        {"{\"table\":\"Notes\",\"values\":{}}", 400, 0},
        {"[{\"table\":\"Notes\",\"values\":{}},", 400, 0},
        {"[{\"table\":\"Notes\",\"values\":{\"Title\":\"\xff\"}}]", 400, 0},
        {"{\"tables\":[]}", 200, 0},
        {"{\"tables\":[{\"table\":\"Notes\",\"fields\":[\"Title\",\"Kind\"],\"rows\":[[\"a\",1],[\"b\",null]]},"
         "{\"table\":\"Agenda\",\"fields\":[],\"rows\":[[]]},{\"table\":\"Notes\",\"fields\":[],\"rows\":[[]]}]}", 200, 3},
        {"{\"tables\":[{\"table\":\"Notes\",\"fields\":[\"Title\"],\"rows\":[[\"a\"]],\"other\":1}]}", 200, 1},
        {"{\"tables\":[{\"table\":\"Notes\",\"fields\":[\"Title\",\"Kind\"],\"rows\":[[\"a\",1],[\"b\"]]}]}", 400, 0},
        {"{\"tables\":[{\"table\":\"Notes\",\"fields\":[\"Title\"],\"rows\":[[\"a\",1]]}]}", 400, 0},
        {"{\"tables\":[{\"table\":\"Notes\",\"fields\":[\"Kind\"],\"rows\":[[\"two\"]]}]}", 400, 0},
    };
    for (const Case& k : cases) {
        // Counting before each case makes added the rows of that one body, whatever earlier cases
        // stored.
        const qint64 before = count("Notes");
        const orm::Response r = raw->send("POST", "root/Batch", k.body);
        EXPECT_EQ(r.status, k.status) << k.body << " " << r.body.toStdString();
        EXPECT_EQ(count("Notes") - before, k.added) << k.body;
    }
}

// A batch as the client writes it is read straight into columns; any other
// shape is read the general way. Each row here goes both ways (the second
// time with an extra key in its item, which only the general way takes): the
// answers and the stored values must be the same.
TEST_F(ServerTest, ABatchRowIsJudgedAndStoredAlikeByEitherReader)
{
    // Each row is sent twice as a one-item batch, once in the client's plain shape and once with
    // an extra key that sends it to the general reader.
    auto raw = qvtest::RawSession::open(http->port(), QStringLiteral("administrator"),
                                        QString::fromLatin1(qvtest::kServedPassword));
    ASSERT_NE(raw->session, 0u);
    // Integers at the edges of their range, escapes including a lone surrogate and a zero
    // character, raw and escaped marks, names in other letter cases, stamps the client tries to
    // set, reals, wrong types, unknown columns, given IDs, duplicate names, a leading zero and
    // invalid JSON.
    const char* const rows[] = {
        R"("Parent":-9223372036854775808,"Kind":3,"Title":"plain","ID":0)",
        R"("Title":"\u00e9\n\"q\"\\ \u0000x \ud83d\ude00 \ud800 lone \/","Note":"a\tb")",
        "\"Title\":\"\xEF\xBB\xBF" "a mark first\",\"Note\":\"a mark \xEF\xBB\xBF" "after\"",
        R"("Title":"\ufeffan escaped mark first","Note":"\ufeff")",
        R"("Title":"\ufff0YWJj")",
        "\"Title\":\"\xEF\xBF\xB0YWJj\"",
        R"("Title":"","Note":null,"Text":"t","Kind":true,"Parent":false)",
        R"("title":"another case","KIND":null,"id":null)",
        "\"\xEF\xBB\xBFTitle\":\"a name with a mark\"",
        R"("Kind":-0,"Parent":9007199254740993)",
        R"("RecordCreated":5,"RecordModified":null,"Title":"the stamps are the server's")",
        R"("Kind":2.0,"Parent":1e2)",
        R"("Kind":"two")",
        R"("Parent":2.5)",
        R"("Kind":99999999999999999999)",
        R"("Nothing":1)",
        R"("ID":5)",
        R"("ID":-1)",
        R"("ID":"0")",
        R"("Title":"a","Title":"b")",
        R"("Title":"a","TITLE":"b")",
        R"("Kind":01)",
        R"("Title":"a" "b")",
    };
    // Describes a stored row as type and hex of each column, then whether both stamps are the
    // server's, so two rows can be compared byte for byte.
    const auto stored = [&](const orm::Response& r) {
        // The batch answer lists new IDs under "ids"; the first is the one row just added.
        const qint64 id = QJsonDocument::fromJson(r.body).object().value("ids").toArray().at(0).toInteger();
        QStringList values;
        for (const char* c : {"Parent", "Kind", "Title", "Note", "Text"})
            values << db->query(QStringLiteral("SELECT typeof(%1) || ':' || hex(%1) FROM Notes WHERE ID=?").arg(c), {id})
                          ->text(0, 0);
        // RecordCreated must be above the 5 some rows send, and RecordModified set even when sent
        // as null, so both stamps come from the server.
        const auto stamps = db->query("SELECT RecordCreated > 5 AND RecordModified > 0 FROM Notes WHERE ID=?", {id});
        values << stamps->text(0, 0);
        return values.join(' ');
    };
    for (const char* values : rows) {
        // Left without its closing brace, so the two requests can end it with or without the extra
        // key.
        const QByteArray item = "{\"table\":\"Notes\",\"values\":{" + QByteArray(values) + "}";
        const orm::Response plain = raw->send("POST", "root/Batch", "[" + item + "}]");
        const orm::Response general = raw->send("POST", "root/Batch", "[" + item + ",\"other\":1}]");
        // Both readers must accept or refuse alike; accepted rows must store the same bytes,
        // refused ones give the same answer body.
        ASSERT_EQ(plain.status, general.status) << values << " " << plain.body.toStdString();
        if (plain.status == 200)
            EXPECT_EQ(stored(plain).toStdString(), stored(general).toStdString()) << values;
        else
            EXPECT_EQ(plain.body.toStdString(), general.body.toStdString()) << values;
    }
}

// A text that begins with U+FEFF is stored as sent, the mark written as it
// stands or escaped, whichever reader takes the body: a record's (the second
// Title makes it the general one's), a batch's, a batch by table's.
TEST_F(ServerTest, ATextThatBeginsWithAMarkIsStoredAsSentByEveryReader)
{
    // Writes each text through six bodies that reach three readers, each both in the plain shape
    // and in the one the general reader takes.
    auto raw = qvtest::RawSession::open(http->port(), QStringLiteral("administrator"),
                                        QString::fromLatin1(qvtest::kServedPassword));
    ASSERT_NE(raw->session, 0u);
    // head and tail surround the JSON text, so every text is sent in every shape.
    struct Shape { const char* uri; const char* head; const char* tail; };
    const Shape shapes[] = {
        {"root/Notes", "{\"Title\":", "}"},
        {"root/Notes", "{\"Title\":\"x\",\"Title\":", "}"},
        {"root/Batch", "[{\"table\":\"Notes\",\"values\":{\"Title\":", "}}]"},
        {"root/Batch", "[{\"table\":\"Notes\",\"values\":{\"Title\":", "},\"other\":1}]"},
        {"root/Batch", "{\"tables\":[{\"table\":\"Notes\",\"fields\":[\"Title\"],\"rows\":[[", "]]}]}"},
        {"root/Batch", "{\"tables\":[{\"table\":\"Notes\",\"fields\":[\"Title\"],\"rows\":[[", "]],\"other\":1}]}"},
    };
    // hex is the stored Title expected for that JSON text, the same whether the mark was written
    // raw or escaped.
    struct Text { const char* json; const char* hex; };
    const Text texts[] = {
        {"\"\xEF\xBB\xBF" "a\"", "EFBBBF61"},
        {R"("\ufeffa")", "EFBBBF61"},
        {R"("\uFEFF\n")", "EFBBBF0A"},
        {"\"\xEF\xBB\xBF\xEF\xBB\xBF\"", "EFBBBFEFBBBF"},
        {"\"\xEF\xBB\xBF\"", "EFBBBF"},
    };
    // Five texts in six shapes make 30 posts, each adding one note.
    for (const Shape& shape : shapes) {
        for (const Text& text : texts) {
            const QByteArray body = shape.head + QByteArray(text.json) + shape.tail;
            const orm::Response r = raw->send("POST", shape.uri, body);
            ASSERT_TRUE(r.status == 200 || r.status == 201) << body.toStdString() << " " << r.body.toStdString();
            // The newest row by ID is the one this post stored.
            EXPECT_EQ(db->query("SELECT hex(Title) FROM Notes ORDER BY ID DESC LIMIT 1")->text(0, 0).toStdString(),
                      text.hex)
                << body.toStdString();
        }
    }
}

// A batch by table stores what the same rows store sent one object each and
// read the general way (an extra key in the item sends them that way), and is
// refused where they are, with the same answer.
TEST_F(ServerTest, ABatchByTableIsJudgedAndStoredAsItsRowsOneObjectEach)
{
    // Each row goes once as a batch by table and once as a one-object batch with an extra key that
    // sends it to the general reader; the two must store the same or refuse the same.
    auto raw = qvtest::RawSession::open(http->port(), QStringLiteral("administrator"),
                                        QString::fromLatin1(qvtest::kServedPassword));
    ASSERT_NE(raw->session, 0u);
    using Row = std::vector<std::pair<const char*, const char*>>;
    // The first of each pair is a column name, the second its value as JSON text; the last row has
    // no fields at all.
    const Row rows[] = {
        {{"Parent", "-9223372036854775808"}, {"Kind", "3"}, {"Title", "\"plain\""}, {"ID", "0"}},
        {{"Title", R"("\u00e9\n\"q\"\\ \u0000x \ud83d\ude00 \ud800 lone")"}, {"Note", "\"\xEF\xBB\xBF" "a mark first\""}},
        {{"Title", R"("\ufff0YWJj")"}, {"Note", "\"\xEF\xBF\xB0YWJj\""}},
        {{"Title", "\"\""}, {"Note", "null"}, {"Text", "\"t\""}, {"Kind", "true"}, {"Parent", "false"}},
        {{"title", "\"another case\""}, {"KIND", "null"}, {"id", "null"}},
        {{"RecordCreated", "5"}, {"RecordModified", "null"}, {"Title", "\"the stamps are the server's\""}},
        {{"Kind", "2.0"}, {"Parent", "1e2"}},
        {{"Kind", "\"two\""}},
        {{"Parent", "2.5"}},
        {{"Nothing", "1"}},
        {{"ID", "5"}},
        {{"ID", "-1"}},
        {{"Title", "\"a\""}, {"TITLE", "\"b\""}},
        {},
    };
    // Like the lambda in the previous test but without the stamps, comparing type and hex of each
    // column.
    const auto stored = [&](const orm::Response& r) {
        const qint64 id = QJsonDocument::fromJson(r.body).object().value("ids").toArray().at(0).toInteger();
        QStringList values;
        for (const char* c : {"Parent", "Kind", "Title", "Note", "Text"})
            values << db->query(QStringLiteral("SELECT typeof(%1) || ':' || hex(%1) FROM Notes WHERE ID=?").arg(c), {id})
                          ->text(0, 0);
        return values.join(' ');
    };
    for (const Row& row : rows) {
        QByteArray fields, values, object;
        for (const auto& [name, value] : row) {
            // No comma before the first pair: for Kind 2.0 and Parent 1e2 this gives fields
            // "Kind","Parent", values 2.0,1e2 and object "Kind":2.0,"Parent":1e2.
            const QByteArray comma = fields.isEmpty() ? "" : ",";
            fields += comma + '"' + name + '"';
            values += comma + value;
            object += comma + '"' + name + "\":" + value;
        }
        const orm::Response byTable = raw->send(
            "POST", "root/Batch", "{\"tables\":[{\"table\":\"Notes\",\"fields\":[" + fields + "],\"rows\":[[" + values + "]]}]}");
        const orm::Response general =
            raw->send("POST", "root/Batch", "[{\"table\":\"Notes\",\"values\":{" + object + "},\"other\":1}]");
        // Same status from both; then same stored bytes, or the same error body.
        ASSERT_EQ(byTable.status, general.status) << object.toStdString() << " " << byTable.body.toStdString();
        if (byTable.status == 200)
            EXPECT_EQ(stored(byTable).toStdString(), stored(general).toStdString()) << object.toStdString();
        else
            EXPECT_EQ(byTable.body.toStdString(), general.body.toStdString()) << object.toStdString();
    }
}

// A server from before batches by table refuses one as it refuses any body
// that is no array; the client then sends the same rows one object each.
TEST_F(ServerTest, AClientSendsRowsOneObjectEachToAServerThatTakesNoBatchByTable)
{
    // Wraps a real transport and refuses a batch whose body does not begin with '[' with 400,
    // counting each refusal, as a server without batches by table would.
    struct OlderServer : orm::Transport {
        std::unique_ptr<orm::Transport> inner;
        int refused = 0;
        orm::Response send(const QByteArray& method, const QByteArray& uri, const QByteArray& body) override
        {
            if (uri.contains("/Batch") && !body.startsWith('[')) {
                ++refused;
                return orm::Response::error(400, QStringLiteral("a batch is a JSON array"));
            }
            return inner->send(method, uri, body);
        }
    };
    auto older = std::make_unique<OlderServer>();
    older->inner = transport(Via::InProcess);
    // Taken before the move so the count can be read later; the client now owns the object, which
    // lives as long as c.
    const OlderServer* seen = older.get();
    RestClient c(*model, std::move(older));
    ASSERT_TRUE(c.login(QStringLiteral("administrator"), QString::fromLatin1(qvtest::kServedPassword)));
    TSQLNotes a, b;
    a.Title = QStringLiteral("first");
    b.Title = QStringLiteral("second");
    // The client tries the batch by table first, is refused once, then sends the same rows as an
    // array, which the wrapper passes on.
    ASSERT_TRUE(c.batchAdd({&a, &b})) << c.lastError().toStdString();
    // Exactly one refusal: the by-table attempt, while the array batch that followed went through.
    EXPECT_EQ(seen->refused, 1);
    // The second record got the larger ID, so the rows were stored in the order given.
    EXPECT_GT(b.ID, a.ID);
    EXPECT_EQ(db->query("SELECT group_concat(Title) FROM Notes ORDER BY ID")->text(0, 0), QStringLiteral("first,second"));
}

// A batch whose records' texts go as soon as they are written stores what one
// that keeps them stores, a long text written in pieces with a surrogate pair
// across a cut among them, to this server and to one from before batches by
// table (whose rows are then made from the request); the records keep their
// IDs and other columns.
TEST_F(ServerTest, ABatchThatLetsItsTextsGoStoresWhatItWasGiven)
{
    // Passes every request to the real transport, except that with older set it refuses batches
    // that are not arrays, as a server without batches by table would.
    struct Gate : orm::Transport {
        std::unique_ptr<orm::Transport> inner;
        bool older = false;
        orm::Response send(const QByteArray& method, const QByteArray& uri, const QByteArray& body) override
        {
            if (older && uri.contains("/Batch") && !body.startsWith('['))
                return orm::Response::error(400, QStringLiteral("a batch is a JSON array"));
            return inner->send(method, uri, body);
        }
    };
    // 65535 'a' characters, then a character of two UTF-16 units at 65535 and 65536, so a cut at
    // 65536 falls between them; control characters, quote and backslash follow.
    const QString longText = QString(64 * 1024 - 1, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80")
                           + QStringLiteral("\r\n\"\\ \u00E9\u0001 end");
    // The same batch goes once to this server and once through a gate that refuses batches by
    // table.
    for (const bool older : {false, true}) {
        auto gate = std::make_unique<Gate>();
        gate->inner = transport(Via::InProcess);
        gate->older = older;
        RestClient c(*model, std::move(gate));
        ASSERT_TRUE(c.login(QStringLiteral("administrator"), QString::fromLatin1(qvtest::kServedPassword)));
        TSQLNotes a, b;
        a.Title = QStringLiteral("plain");
        a.Kind = 1;
        b.Title = QStringLiteral("long");
        b.Text = longText;
        b.Kind = 1;
        // batchAddReleasingTexts empties the records' texts once they have been written out.
        ASSERT_TRUE(c.batchAddReleasingTexts({&a, &b})) << older << c.lastError().toStdString();
        EXPECT_GT(b.ID, a.ID) << older;
        // The texts were let go, but the IDs and the integer column stay on the records.
        EXPECT_TRUE(a.Title.isEmpty() && b.Text.isEmpty()) << older;
        EXPECT_EQ(b.Kind, 1) << older;
        const auto stored = db->query(QStringLiteral("SELECT Title, Text, Kind FROM Notes WHERE ID IN (?, ?) ORDER BY ID"),
                                      {a.ID, b.ID});
        ASSERT_TRUE(stored && stored->rowCount() == 2) << older;
        EXPECT_EQ(stored->text(0, 0), QStringLiteral("plain")) << older;
        EXPECT_EQ(stored->text(1, 0), QStringLiteral("long")) << older;
        // The long text must come back whole from either path, the surrogate pair at the cut
        // included.
        EXPECT_TRUE(stored->text(1, 1) == longText) << older;
        EXPECT_EQ(stored->int64(1, 2), 1) << older;
    }
}

// A list query can only read: SQLite itself judges the statement.
TEST_P(EveryTransport, ListQueriesOnlyRead)
{
    auto c = client(GetParam());
    addAgenda(*c, QStringLiteral("x"));
    for (const char* sql : {"DELETE FROM Agenda", "UPDATE Agenda SET Title='y'", "SELECT 1; DELETE FROM Agenda",
                            "INSERT INTO Notes(Title) VALUES('n')", "PRAGMA writable_schema=1",
                            "ATTACH DATABASE '/tmp/x.db' AS x", "SELECT * FROM sqlite_master",
                            "WITH t AS (SELECT 1) DELETE FROM Agenda"})
        EXPECT_FALSE(c->query(QString::fromLatin1(sql))) << sql;
    // The one row added above is still there and no note appeared, so none of the refused
    // statements ran in part.
    EXPECT_EQ(count("Agenda"), 1);
    EXPECT_EQ(count("Notes"), 0);

    // Password digests stay on the server when asked over the network.
    const auto users = c->query(QStringLiteral("SELECT LogonName, PasswordHashHexa FROM AuthUser WHERE ID=4"));
    ASSERT_TRUE(users);
    EXPECT_EQ(users->text(0, 1).isEmpty(), GetParam() == Via::Http);
    TSQLAuthUser u;
    ASSERT_TRUE(c->retrieve(4, u));
    // The record form of the same user gives the same difference as the list query.
    EXPECT_EQ(u.PasswordHashHexa.isEmpty(), GetParam() == Via::Http);
}

TEST_P(EveryTransport, StateMovesOnEveryWriteAndOnlyThen)
{
    // id is shared by the steps through the lambdas, so they must run in this order: the first
    // step sets it for the later ones.
    auto c = client(GetParam());
    qint64 id = 0;
    struct Step { const char* what; std::function<bool()> run; bool writes; };
    // writes says whether the step changes data: reads, a blob write to no row and an update
    // matching no row must leave the state as it was.
    const Step steps[] = {
        {"add", [&] { return (id = addAgenda(*c, "s")) > 0; }, true},
        {"get", [&] { TSQLAgenda a; return c->retrieve(id, a); }, false},
        {"query", [&] { return c->query("SELECT * FROM Agenda").has_value(); }, false},
        {"update", [&] { TSQLAgenda a; c->retrieve(id, a); a.Title = "t"; return c->update(a); }, true},
        {"blob of no row", [&] { return !c->updateBlob(TSQLContacts::info(), 0, "Document", "x"); }, false},
        {"update matching no row", [&] { return c->recordsUpdate("Agenda", "ID=?", {-1}, {"Title"}, {"u"}); }, false},
        {"blob", [&] { TSQLContacts k; c->add(k); return c->updateBlob(TSQLContacts::info(), k.ID, "Document", "x"); }, true},
        {"update service", [&] { return c->recordsUpdate("Agenda", "ID=?", {id}, {"Title"}, {"u"}); }, true},
        {"batch", [&] { TSQLNotes n; return c->batchAdd({&n}); }, true},
        {"begin+add+commit", [&] {
             // Three calls on one connection, joined by &&, so a failure at any of them fails the
             // step.
             return c->transactionBegin(TSQLAgenda::info()) && addAgenda(*c, "tx") > 0 && c->commit(TSQLAgenda::info());
         }, true},
        {"delete service", [&] { return c->recordsDelete("Agenda", "ID=?", {id}); }, true},
        {"delete", [&] { return c->remove(TSQLNotes::info(), 1); }, true},
    };
    for (const Step& s : steps) {
        // state is read before and after each step; it must differ exactly when the step writes.
        const auto before = c->state();
        ASSERT_TRUE(before);
        ASSERT_TRUE(s.run()) << s.what << ": " << c->lastError().toStdString();
        const auto after = c->state();
        EXPECT_EQ(*after != *before, s.writes) << s.what;
    }

    // A cached query over the agenda, which refresh reloads and compares with what it held.
    orm::CachedQuery q{QStringLiteral("SELECT ID, Title FROM Agenda ORDER BY ID"), {}, {}, 0};
    bool changed = false;
    ASSERT_TRUE(c->refresh(q, &changed));
    // The first refresh has nothing to compare with, so it always reports a change.
    EXPECT_TRUE(changed) << "first load";
    ASSERT_TRUE(c->refresh(q, &changed));
    EXPECT_FALSE(changed) << "nothing written";
    TSQLNotes n;
    // A note changes the state but not the agenda rows, so the next refresh must see the same rows
    // and report no change.
    c->add(n);
    ASSERT_TRUE(c->refresh(q, &changed));
    EXPECT_FALSE(changed) << "the counter moved but the rows are the same";
    addAgenda(*c, "new");
    ASSERT_TRUE(c->refresh(q, &changed));
    EXPECT_TRUE(changed);
}

// Each TEST_P above runs once per transport, named by viaName.
INSTANTIATE_TEST_SUITE_P(Transports, EveryTransport, ::testing::Values(Via::InProcess, Via::Http), viaName);

// A list answer is the same table in-process and over HTTP, and its text is
// the same bytes: whatever its columns hold, the HTTP body is what the
// in-process table writes, and the client reads it back to an equal table.
// Our client asks for the column-by-column form; a peer that does not gets
// JSON, and so does our client from a server that does not know that form.
TEST_F(ServerTest, ListAnswersAreTheSameInProcessAndOverHttp)
{
    auto local = client(Via::InProcess);
    // 60 contacts: PrivateCity is empty when i is a multiple of 3, Role runs 0 to 4, and every
    // seventh row (9 of them) carries a blob.
    for (int i = 0; i < 60; ++i) {
        TSQLContacts k;
        k.FullName = QStringLiteral("Rossi \"%1\"\n Zoë 🙂").arg(i);
        k.PrivateCity = i % 3 ? QStringLiteral("Città %1").arg(i % 4) : QString();
        k.Role = i % 5;
        if (i % 7 == 0)
            k.Document = QByteArray("\x00\xff jpeg", 7);
        ASSERT_GT(local->add(k, true), 0);
    }
    struct Case {
        const char* name;
        const char* sql;
    };
    // Columns of every storage type, repeated texts, reals, one column of mixed types, texts
    // SQLite holds as raw bytes, no rows at all, and texts of over 200000 characters.
    const Case cases[] = {
        {"integers, texts and NULLs",
         "SELECT ID, FullName, NULLIF(PrivateCity, ''), NULLIF(Role, 2), Document FROM Contacts ORDER BY ID"},
        {"shared texts", "SELECT PrivateCity, PrivateCity || '!' AS Again FROM Contacts ORDER BY ID"},
        {"reals, whole ones first", "SELECT Role / 2.0, -0.0, 1e300, Role * 1.5 FROM Contacts ORDER BY ID"},
        {"types mixed in one column",
         "SELECT CASE Role WHEN 0 THEN ID WHEN 1 THEN FullName WHEN 2 THEN NULL WHEN 3 THEN Role + 0.5 "
         "ELSE Document END AS Anything FROM Contacts ORDER BY ID"},
        {"texts whose bytes are not plain UTF-8",
         "SELECT CAST(x'ff41' AS TEXT), CAST(x'efbbbf41' AS TEXT), CAST(x'410042' AS TEXT), '', ID FROM Contacts"},
        {"no rows", "SELECT ID, FullName FROM Contacts WHERE ID < 0"},
        {"large texts",
         "SELECT replace(hex(zeroblob(200000 + ID)), '00', char(233)) AS Long FROM Contacts WHERE ID < 4"},
    };
    auto remote = client(Via::Http);
    auto raw = qvtest::RawSession::open(http->port(), QStringLiteral("administrator"),
                                        QString::fromLatin1(qvtest::kServedPassword));
    ASSERT_NE(raw->session, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The SQL is placed inside a JSON string as it stands, so the case SQL holds no double
        // quote or backslash.
        const QByteArray query = QByteArray("{\"sql\":\"") + c.sql + "\",\"values\":[]}";
        const auto inProcess = local->query(QString::fromLatin1(c.sql));
        const auto overHttp = remote->query(QString::fromLatin1(c.sql));
        ASSERT_TRUE(inProcess && overHttp);
        const orm::Response body = raw->send("POST", "root", query);
        ASSERT_EQ(body.status, 200) << body.body.toStdString();
        EXPECT_TRUE(body.contentType.startsWith("application/json")) << body.contentType.toStdString();
        // The raw HTTP body, asked for as JSON, must be the exact bytes the in-process table
        // writes.
        EXPECT_EQ(body.body, inProcess->toJson());
        EXPECT_EQ(*overHttp, *inProcess);
        EXPECT_EQ(overHttp->toJson(), body.body);

        // The transport reads the columns as they come.
        const orm::Response columns = raw->send("POST", "root", query, true);
        ASSERT_EQ(columns.status, 200);
        EXPECT_EQ(columns.contentType, orm::ResultTable::kColumnsType);
        ASSERT_TRUE(columns.table);
        EXPECT_EQ(columns.table->toColumns(), inProcess->toColumns());

        // With the option off the server answers in JSON only; it is set back before the ASSERT so
        // a failure cannot leave it off for later cases.
        server->options().columnAnswers = false;
        const auto fromJsonServer = remote->query(QString::fromLatin1(c.sql));
        server->options().columnAnswers = true;
        ASSERT_TRUE(fromJsonServer);
        EXPECT_EQ(*fromJsonServer, *overHttp);
    }

    // An answer cut short is refused, never read as fewer rows.
    struct Cut final : orm::Transport {
        explicit Cut(std::unique_ptr<orm::Transport> t) : http(std::move(t)) {}
        // Other requests pass through unchanged; only list queries are cut.
        orm::Response send(const QByteArray& m, const QByteArray& u, const QByteArray& b) override
        {
            return http->send(m, u, b);
        }
        orm::Response sendListQuery(const QByteArray& m, const QByteArray& u, const QByteArray& b) override
        {
            // Turns the answer into its column bytes and drops the last byte, so the client gets
            // an answer one byte short.
            orm::Response r = http->sendListQuery(m, u, b);
            if (r.table)
                r.body = r.table->toColumns();
            r.table.reset();
            r.body.chop(1);
            return r;
        }
        std::unique_ptr<orm::Transport> http;
    };
    RestClient cut(*model, std::make_unique<Cut>(transport(Via::Http)));
    ASSERT_TRUE(cut.login(QStringLiteral("administrator"), QString::fromLatin1(qvtest::kServedPassword)));
    // A shortened answer is refused with this error message rather than read as fewer rows.
    EXPECT_FALSE(cut.query(QStringLiteral("SELECT ID, FullName FROM Contacts ORDER BY ID")));
    EXPECT_EQ(cut.lastError(), QStringLiteral("the list answer could not be read"));
}

// Requests built by hand, to show what the server refuses.
TEST_F(ServerTest, RefusesUnsignedReplayedForgedAndExpiredRequests)
{
    auto c = client(Via::Http);
    // A bare transport that signs nothing, so each request below carries only what is written
    // here.
    orm::HttpTransport raw(QStringLiteral("127.0.0.1"), http->port());
    const QByteArray uri = "root/Version/1";
    // A request with no session signature is refused with 401.
    EXPECT_EQ(raw.send("GET", uri, {}).status, 401) << "unsigned";

    // Log in by hand to own the session key.
    const QByteArray digest = PasswordDigest(qvtest::kServedPassword).toLatin1();
    const auto challenge = QJsonDocument::fromJson(raw.send("GET", "root/Auth?UserName=administrator", {}).body).object();
    const QByteArray nonce = challenge.value("nonce").toString().toLatin1();
    const QByteArray cn = "00112233445566778899aabbccddeeff";
    // The proof comes from the digest and both nonces; this client nonce is fixed so the same
    // login can be replayed next.
    const auto login = raw.send("GET", "root/Auth?UserName=administrator&ServerNonce=" + nonce + "&ClientNonce=" + cn
                                           + "&Proof=" + orm::wire::loginProof(digest, nonce, cn), {});
    ASSERT_EQ(login.status, 200);
    // The same challenge and proof a second time is refused with 403: a server nonce serves one
    // login only.
    EXPECT_EQ(raw.send("GET", "root/Auth?UserName=administrator&ServerNonce=" + nonce + "&ClientNonce=" + cn
                                  + "&Proof=" + orm::wire::loginProof(digest, nonce, cn), {}).status, 403)
        << "a challenge is good once";
    const quint32 session = quint32(QJsonDocument::fromJson(login.body).object().value("session").toInteger());
    // Derived on this side from the same three values, so the server never sends the key.
    const QByteArray key = orm::wire::sessionKey(digest, nonce, cn);
    auto signedUri = [&](quint64 counter, const QByteArray& u) {
        return u + "?session_signature=" + orm::wire::signRequest(key, session, counter, "GET", u, {});
    };
    // Counter 5 is accepted first; the same counter again is refused as a replay, and 4, below the
    // last one used, as older.
    EXPECT_EQ(raw.send("GET", signedUri(5, uri), {}).status, 200);
    EXPECT_EQ(raw.send("GET", signedUri(5, uri), {}).status, 403) << "replayed";
    EXPECT_EQ(raw.send("GET", signedUri(4, uri), {}).status, 403) << "older counter";
    QByteArray forged = signedUri(6, uri);
    // Changes the last character of the signature between '0' and '1', so it always differs from
    // the signed one.
    forged[forged.size() - 1] = forged.endsWith('0') ? '1' : '0';
    EXPECT_EQ(raw.send("GET", forged, {}).status, 403) << "forged";
    const QByteArray otherUri = "root/Version/2";
    // mid(uri.size()) keeps only the "?session_signature=..." part, put on another URI; a
    // signature covers the URI it was made for.
    EXPECT_EQ(raw.send("GET", otherUri + signedUri(7, uri).mid(uri.size()), {}).status, 403) << "moved to another URI";
    // Counter 8 is still accepted after the refusals of 6 and 7, so refused requests leave the
    // session usable.
    EXPECT_EQ(raw.send("GET", signedUri(8, uri), {}).status, 200);

    // Moves the session clock 1441 minutes ahead, one minute past a full day.
    server->sessions().advanceClockForTesting(std::chrono::minutes(1441));
    EXPECT_EQ(raw.send("GET", signedUri(9, uri), {}).status, 401) << "expired";
    // The client made at the start is refused with 401 as well, since its session is just as old.
    EXPECT_FALSE(c->query("SELECT 1")) << "every session of that age ended";
    EXPECT_EQ(c->lastStatus(), 401);
}

// A client written from docs/PROTOCOL.md alone, from the hash primitives up:
// the password's bytes, the raw session key, the URI signed as sent (no
// leading "/", percent-encoding and "+" untouched), lower-case hex, the
// counter from 1.
TEST_F(ServerTest, ClientWrittenFromTheDocument)
{
    // The existing comment gives the text these bytes stand for; the digest must be taken over
    // these bytes, not over the UTF-8 form.
    const QByteArray passwordBytes("caf\xE9+1");  // "café+1" in Windows-1252
    // The digest is the lower-case hex of SHA-256 over a fixed prefix and the password bytes, and
    // must equal what PasswordDigest gives for the Unicode password.
    const QByteArray D = orm::wire::sha256("vusk" + passwordBytes).toHex();
    ASSERT_EQ(QString::fromLatin1(D), PasswordDigest(QStringLiteral("café+1")));
    TSQLAuthUser u;
    u.LogonName = QStringLiteral("doc");
    u.PasswordHashHexa = QString::fromLatin1(D);
    u.GroupRights = 2;
    ASSERT_GT(db->add(u), 0);
    // A user of the notes.
    ASSERT_GT(db->addValues(TSQLUsers::info(), {{"AuthUserID", u.ID}, {"AccessReadNotes", 1}, {"AccessWriteNotes", 1}}), 0);
    TSQLNotes note;
    note.Title = QStringLiteral("a b");
    ASSERT_GT(db->add(note), 0);

    orm::HttpTransport http(QStringLiteral("127.0.0.1"), served->http->port());
    const QByteArray nonce = QJsonDocument::fromJson(http.send("GET", "root/Auth?UserName=doc", {}).body)
                                 .object().value("nonce").toString().toLatin1();
    const QByteArray cn = "clientnonce12345";
    // The login proof is the hex HMAC-SHA256, keyed by the hex digest, over "login:", the server
    // nonce, ":", and the client nonce.
    const QByteArray proof = orm::wire::hmacSha256(D, "login:" + nonce + ":" + cn).toHex();
    const auto login =
        http.send("GET", "root/Auth?UserName=doc&ServerNonce=" + nonce + "&ClientNonce=" + cn + "&Proof=" + proof, {});
    ASSERT_EQ(login.status, 200) << login.body.toStdString();
    const quint32 S = quint32(QJsonDocument::fromJson(login.body).object().value("session").toInteger());
    // The session key is the raw 32-byte HMAC over "session:" and the two nonces, not its hex
    // form.
    const QByteArray K = orm::wire::hmacSha256(D, "session:" + nonce + ":" + cn);
    ASSERT_EQ(K.size(), 32);

    quint64 C = 0;
    auto send = [&](const QByteArray& method, const QByteArray& uri, const QByteArray& body) {
        // The session ID as 8 lower-case hex digits, zero-padded: session 26 gives "0000001a".
        const QByteArray s8 = QByteArray::number(S, 16).rightJustified(8, '0');
        // The counter is incremented before use, so the first request carries "0000000000000001".
        const QByteArray c16 = QByteArray::number(++C, 16).rightJustified(16, '0');
        // The signed text joins the session and counter digits, the method, the URI as sent and
        // the hex SHA-256 of the body, with a line break between each.
        const QByteArray M = orm::wire::hmacSha256(K, s8 + c16 + "\n" + method + "\n" + uri + "\n"
                                                          + orm::wire::sha256(body).toHex()).toHex();
        // The signature is appended with '&' when the URI already has a query, else with '?'; what
        // is signed is the URI without it.
        return http.send(method, uri + (uri.contains('?') ? "&" : "?") + "session_signature=" + s8 + c16 + M, body);
    };
    // "+" in a query value is a space: the values are ["a b"].
    const auto found = send("GET", "root/notes?where=Title%3D%3F&values=%5B%22a+b%22%5D", {});
    ASSERT_EQ(found.status, 200) << found.body.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(found.body).object().value("ID").toInteger(), note.ID);
    // STATE is a method of its own, whose answer carries the database's change counter.
    const auto state = send("STATE", "root", {});
    EXPECT_EQ(state.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(state.body).object().value("state").toInteger(), qint64(db->changeCounter()));
    // Adding a record by POST answers 201.
    const auto added = send("POST", "root/Notes", R"({"Title":"from the document"})");
    EXPECT_EQ(added.status, 201) << added.body.toStdString();
}

TEST_F(ServerTest, BuiltInAccountsLogInOnlyInProcess)
{
    // Each built-in account is refused over HTTP with 403 and accepted in-process with the same
    // password.
    for (const char* name : {"Admin", "Supervisor", "User"}) {
        RestClient remote(*model, transport(Via::Http));
        EXPECT_FALSE(remote.login(QString::fromLatin1(name), "pirofen")) << name;
        EXPECT_EQ(remote.lastStatus(), 403);
        RestClient local(*model, transport(Via::InProcess));
        EXPECT_TRUE(local.login(QString::fromLatin1(name), "pirofen")) << name;
    }
    auto c = client(Via::Http);
    // A failed login on a client that is already logged in leaves its session as it was.
    EXPECT_FALSE(c->login("administrator", "wrong"));
    EXPECT_TRUE(c->isLoggedIn());
    EXPECT_TRUE(c->query("SELECT count(*) FROM Agenda")) << "the live session survived the failed login";
}

TEST_F(ServerTest, GroupRightsAreEnforced)
{
    // A guest account: reads the program's tables, writes nothing, calls no service.
    TSQLAuthUser guest;
    guest.LogonName = QStringLiteral("visitor");
    guest.PasswordHashHexa = PasswordDigest("v");
    guest.GroupRights = 4;
    ASSERT_GT(db->add(guest), 0);
    // Its user may write the agenda; the group still may not.
    ASSERT_GT(db->addValues(TSQLUsers::info(), {{"AuthUserID", guest.ID}, {"AccessReadAgenda", 1},
                                                {"AccessWriteAgenda", 1}}), 0);
    auto g = client(Via::Http, "visitor", "v");
    // The guest reads program tables but not the account table, writes nothing, calls no service
    // and opens no transaction.
    EXPECT_TRUE(g->query("SELECT * FROM Agenda"));
    EXPECT_FALSE(g->query("SELECT LogonName FROM AuthUser"));
    EXPECT_EQ(addAgenda(*g, "no"), 0);
    EXPECT_EQ(g->callService("ServiceRecordsDelete", {{"a", "Agenda"}, {"b", "1=1"}}), QString());
    EXPECT_FALSE(g->transactionBegin(TSQLAgenda::info()));

    // The built-in account, which logs in only in-process, may add agenda rows but neither reads
    // nor adds accounts.
    auto u = client(Via::InProcess, "User", "pirofen");
    EXPECT_FALSE(u->query("SELECT LogonName FROM AuthUser"));
    EXPECT_GT(addAgenda(*u, "yes"), 0);
    TSQLAuthUser someone;
    someone.LogonName = QStringLiteral("x");
    EXPECT_EQ(u->add(someone), 0);
}

// B's write never lands inside A's transaction: it waits for A, and A's
// ABORT keeps it.
TEST_F(ServerTest, TransactionsBelongToTheirSession)
{
    // Two separate HTTP sessions of the same user; the transaction belongs to a's session only.
    auto a = client(Via::Http);
    auto b = client(Via::Http);
    ASSERT_TRUE(a->transactionBegin(TSQLAgenda::info()));
    const qint64 mine = addAgenda(*a, "A's row");
    ASSERT_GT(mine, 0);

    // With a short wait b gives up while a's transaction is open and is answered 409.
    server->setTransactionWaitMs(200);
    EXPECT_EQ(addAgenda(*b, "refused"), 0);
    EXPECT_EQ(b->lastStatus(), 409);

    server->setTransactionWaitMs(10000);
    std::atomic<qint64> theirs{0};
    // Run on its own thread because the add blocks until a's transaction ends; theirs is atomic
    // since this thread writes it while the test reads it.
    std::thread writer([&] { theirs = addAgenda(*b, "B's row"); });
    // After 200 ms the add has not returned, which shows b waited for a's transaction rather than
    // writing inside it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(theirs.load(), 0) << "B waits while A's transaction is open";
    // Rolling back a's transaction ends it, so b's waiting add goes through next and a's row is
    // not kept.
    ASSERT_TRUE(a->rollback(TSQLAgenda::info()));
    writer.join();
    ASSERT_GT(theirs.load(), 0);
    EXPECT_EQ(agenda(theirs).Title, QStringLiteral("B's row"));
    EXPECT_EQ(db->query("SELECT count(*) FROM Agenda WHERE Title=?", {QStringLiteral("A's row")})->int64(0, 0), 0);
    EXPECT_EQ(count("Agenda"), 1);

    // A session that ends gives its transaction back, rolled back.
    ASSERT_TRUE(a->transactionBegin(TSQLAgenda::info()));
    addAgenda(*a, "lost");
    // Logging out ends a's session with its transaction open; the server rolls that transaction
    // back, so "lost" is not stored and b can write at once.
    a->logout();
    EXPECT_GT(addAgenda(*b, "after"), 0);
    // Two rows: b's row from before and "after"; nothing of a's second transaction.
    EXPECT_EQ(count("Agenda"), 2);
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(ServerTest, ExpiredSessionRetriesThroughTheHandler)
{
    auto c = client(Via::InProcess);
    int calls = 0;
    // Called with the attempt number and the account, whose password it may change; returning true
    // asks for another login attempt.
    c->onAuthenticationFailed = [&](int attempt, QString& user, QString& password) {
        ++calls;
        EXPECT_EQ(attempt, calls);
        EXPECT_EQ(user, QStringLiteral("administrator"));
        // Only the first attempt gets a wrong password, so the second login succeeds and the query
        // runs, after exactly two calls.
        if (attempt < 2)
            password = QStringLiteral("wrong");  // the first answer at the login window is wrong
        return true;
    };
    // 2000 minutes ahead, so the client's session has expired before the query.
    server->sessions().advanceClockForTesting(std::chrono::minutes(2000));
    EXPECT_TRUE(c->query("SELECT 1"));
    EXPECT_EQ(calls, 2);

    calls = 0;
    // Always a wrong password: every attempt fails and the client stops after three.
    c->onAuthenticationFailed = [&](int, QString&, QString& password) {
        ++calls;
        password = QStringLiteral("wrong");
        return true;
    };
    server->sessions().advanceClockForTesting(std::chrono::minutes(2000));
    EXPECT_FALSE(c->query("SELECT 1"));
    EXPECT_EQ(calls, 3) << "at most three retries";
}

TEST_F(ServerTest, TakenPortFailsAndARestartRebindsAtOnce)
{
    const quint16 port = http->port();
    // A second listener on the same server, started on the port the first one holds.
    orm::HttpServer second(*server);
    QString error;
    // Starting on a taken port fails and fills in the error text.
    EXPECT_FALSE(second.start(port, false, 2, &error));
    EXPECT_FALSE(error.isEmpty());
    http->stop();
    EXPECT_FALSE(http->isRunning());
    // Once the first listener stops, the second binds the same port at once.
    ASSERT_TRUE(second.start(port, false, 2, &error)) << error.toStdString();
    RestClient remote(*model, std::make_unique<orm::HttpTransport>("127.0.0.1", port));
    EXPECT_TRUE(remote.login("administrator", qvtest::kServedPassword));
    second.stop();
    RestClient gone(*model, std::make_unique<orm::HttpTransport>("127.0.0.1", port, 500, 500));
    // Nothing listens on the port any more, so login fails and the status stays 0, as no HTTP
    // answer came.
    EXPECT_FALSE(gone.login("administrator", qvtest::kServedPassword));
    EXPECT_EQ(gone.lastStatus(), 0);
}

TEST_F(ServerTest, EightConcurrentClientsLoseNoWrite)
{
    // 8 clients of 60 notes each: 480 rows, and 6 updates per client, at i = 0, 10, 20, 30, 40 and
    // 50.
    constexpr int kClients = 8, kEach = 60;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&, t] {
            // Each thread owns its client and transport; they share only the server, the database
            // and the atomic failure count.
            RestClient c(*model, std::make_unique<orm::HttpTransport>("127.0.0.1", http->port()));
            if (!c.login("administrator", qvtest::kServedPassword)) {
                // A failed login counts every note that client would have added, so the total is
                // still checked as a whole.
                failures += kEach;
                return;
            }
            for (int i = 0; i < kEach; ++i) {
                TSQLNotes n;
                n.Title = QStringLiteral("%1-%2").arg(t).arg(i);
                if (c.add(n) <= 0)
                    ++failures;
                if (i % 10 == 0 && !c.recordsUpdate("Notes", "ID=?", {n.ID}, {"Text"}, {"x"}))
                    ++failures;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(count("Notes"), kClients * kEach);
    // Every title is distinct, thread and index joined, so 480 distinct titles show that no write
    // was lost or stored twice.
    EXPECT_EQ(db->query("SELECT count(DISTINCT Title) FROM Notes")->int64(0, 0), kClients * kEach);
}

TEST_F(ServerTest, InProcessEntryOwnsNothingOfTheCaller)
{
    // With no target the entry answers 501.
    orm::setInProcessTarget(nullptr);
    // A non-null value that points at nothing, so the check below shows the entry sets the output
    // to null rather than leaving it.
    char* body = reinterpret_cast<char*>(1);
    QvRequestResult r = QvInProcessRequest("root/Auth?UserName=Admin", "GET", nullptr, &body, nullptr);
    EXPECT_EQ(r.status, 501);
    EXPECT_EQ(body, nullptr);

    orm::setInProcessTarget(server);
    char* headers = nullptr;
    // With the server as target, the unsigned login challenge answers 200 with a body and headers
    // the entry allocated.
    r = QvInProcessRequest("root/Auth?UserName=Admin", "GET", nullptr, &body, &headers);
    EXPECT_EQ(r.status, 200);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(QByteArray(body).contains("nonce"));
    ASSERT_NE(headers, nullptr);
    // The change-counter header is not sent on this unsigned request.
    EXPECT_FALSE(QByteArray(headers).contains("Server-InternalState")) << "the counter is for sessions only";
    // The caller owns both buffers and frees them with std::free.
    std::free(body);
    std::free(headers);
    // Null output pointers are allowed; the unsigned request is still judged and refused with 401.
    r = QvInProcessRequest("root/Version/1", "GET", nullptr, nullptr, nullptr);
    EXPECT_EQ(r.status, 401);
    // A null URI answers 501.
    EXPECT_EQ(QvInProcessRequest(nullptr, "GET", nullptr, nullptr, nullptr).status, 501);
    // Clears the target so nothing reaches this server after TearDown destroys it.
    orm::setInProcessTarget(nullptr);
}
