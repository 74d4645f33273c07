// Outlook and EssentialPIM sources: the packed fields and the HTML of
// EssentialPIM, the records of each destination, Outlook through a
// connector holding items (and the system's, which has no Outlook), and
// EssentialPIM files made here through the Firebird client.

#include "import/essentialpim.h"
#include "import/fieldsdata.h"
#include "import/firebird.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"
#include "import/outlook.h"
#include "test_import_support.h"

#include "data/codepage.h"
#include "data/records.h"

#include <QFile>
#include <QTextEdit>

#include <ibase.h>

using namespace qvintake;

namespace {

// Builds the packed text that ParseFieldsData reads: for each pair, the id as given, then the
// value's length in QChar units as four uppercase hexadecimal digits, then the value. For example,
// {"00000001", "Mario"} gives "000000010005Mario", and an empty value gives the id followed by
// "0000".
QString packed(std::initializer_list<std::pair<const char*, QString>> fields)
{
    QString s;
    for (const auto& [id, value] : fields)
        s += QLatin1String(id) + QStringLiteral("%1").arg(value.size(), 4, 16, QLatin1Char('0')).toUpper() + value;
    return s;
}

}  // namespace

TEST(FieldsData, CutsEntriesAndStopsAtWhatDoesNotFit)
{
    struct Case {
        const char* name;
        QString text;
        int entries;
        QString last;  // the value of "00000001"
    };
    // Every id here has eight characters, so a header is twelve: the id and four hex digits. Each
    // appended tail breaks one rule. "000000020010abc" claims 0x10 = 16 characters where only 3
    // follow, "00G1" is not a hex number, and "0000" is shorter than a header. In each of these
    // cases the entries before the tail still count and the bad one does not. Duplicates stay
    // separate entries, and in the third case the lookup answers with the empty value rather than
    // the later "C".
    const Case cases[] = {
        {"two entries", packed({{"00000002", "Rossi"}, {"00000001", "Mario"}}), 2, "Mario"},
        {"repeated: the last wins", packed({{"00000001", "A"}, {"00000001", "B"}}), 2, "B"},
        {"zero length ends the lookup", packed({{"00000001", "A"}, {"00000001", ""}, {"00000001", "C"}}), 3, ""},
        {"length past the end", packed({{"00000001", "A"}}) + "000000020010abc", 1, "A"},
        {"length not hexadecimal", packed({{"00000001", "A"}}) + "0000000200G1x", 1, "A"},
        {"shorter than a header", packed({{"00000001", "A"}}) + "0000", 1, "A"},
        {"empty", QString(), 0, ""},
    };
    for (const Case& c : cases) {
        const auto entries = ParseFieldsData(c.text);
        EXPECT_EQ(entries.size(), c.entries) << c.name;
        EXPECT_EQ(FieldsDataValue(entries, QStringLiteral("00000001")), c.last) << c.name;
    }
    // An id that no entry carries gives an empty string rather than an error.
    EXPECT_EQ(FieldsDataValue(ParseFieldsData(packed({{"00000002", "Rossi"}})), QStringLiteral("00000009")), QString());
}

TEST(FieldsData, StripTagsKeepsTheTextAndDecodesReferences)
{
    // A "<" with no ">" after it stays as text, as in the second and fourth cases, while "<br>" is
    // dropped rather than turned into a line break. Decimal and hexadecimal character references
    // and the named ones here are decoded, with &nbsp; becoming U+00A0. An unknown name, or a
    // reference without its ";", is kept verbatim.
    const struct {
        QString html;
        QString text;
    } cases[] = {
        {"a <b>bold</b> word", "a bold word"},
        {"a < b and c", "a < b and c"},
        {"x <i>y", "x y"},
        {"x <i y", "x <i y"},
        {"line\r\n<br>two", "line\r\ntwo"},
        {"&amp;&lt;&gt;&quot;&#39;&#233;&#xE8;&nbsp;", QString::fromUtf8("&<>\"'\u00e9\u00e8\u00a0")},
        {"&unknown; &amp", "&unknown; &amp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripTags(c.html), c.text) << c.html.toStdString();
}

TEST(EssentialPimRecords, EachDestinationFromItsRow)
{
    // FullName puts the value under 00000002 before the one under 00000001, joined by a space.
    // 0000000F holds the number that EpimBirthDate turns into the date text, and the note under
    // 00000063 loses its tags.
    TEpimRow contact{{"FIELDSDATA", packed({{"00000002", "Rossi"}, {"00000001", "Mario"}, {"0000000F", "40000"},
                                            {"00000015", "ACME"}, {"00000063", "<b>vip</b>"}})}};
    const TSQLContacts c = ContactFromEpim(contact);
    EXPECT_EQ(c.FullName, QStringLiteral("Rossi Mario"));
    EXPECT_EQ(c.PrivateBirthDate, QStringLiteral("2009-07-06T00:00:00"));
    EXPECT_EQ(c.Note, QStringLiteral("vip"));
    // With no name fields, the company under 00000015 becomes FullName.
    EXPECT_EQ(ContactFromEpim({{"FIELDSDATA", packed({{"00000015", "ACME"}})}}).FullName, QStringLiteral("ACME"));
    // Zero, non-numeric and empty birthday values all give an empty date rather than some fixed
    // date.
    for (const char* none : {"0", "abc", ""})
        EXPECT_EQ(EpimBirthDate(QLatin1String(none)), QString()) << none;

    const QDateTime start(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    // Only ALLDAY equal to 1 marks the event as all day; 2 and 0 both give false, so the field is
    // not read as a plain boolean. The start comes out as ISO text without a zone suffix, and
    // Priority is 2 whatever ALLDAY holds.
    for (const auto& [allDay, expected] : {std::pair{1, true}, std::pair{2, false}, std::pair{0, false}}) {
        const TSQLAgenda a = EventFromEpim({{"TITLE", "Fiera"}, {"LOCATION", "Milano"}, {"TEXT", "<i>x</i>"},
                                            {"STARTTIME", start}, {"ENDTIME", start.addSecs(3600)},
                                            {"ALLDAY", qint64(allDay)}});
        EXPECT_EQ(a.AllDay, expected) << allDay;
        EXPECT_EQ(a.DateFrom, QStringLiteral("2026-05-04T09:00:00"));
        EXPECT_EQ(a.Note, QStringLiteral("x"));
        EXPECT_EQ(a.Priority, 2);
    }

    const TSQLPassword p = PasswordFromEpim({{"FIELDSDATA", packed({{"00000321", "Bank"}, {"00000322", "me"},
                                                                   {"00000323", QString::fromUtf8("pa\u00e8")},
                                                                   {"00000325", "bank.it"}})}});
    EXPECT_EQ(p.Password, QString::fromLatin1(QByteArray("pa\xe8").toBase64()));
    EXPECT_EQ(std::make_pair(p.Kind, p.Parent), std::make_pair(1, -1));

    // NoteFromEpim takes a QTextDocument to convert the HTML. The title joins the note's TITLE and
    // the tab's NAME with " - ", Text is the tag-free text, and Note still holds the words.
    QTextDocument doc;
    const TSQLNotes n = NoteFromEpim({{"TITLE", "Idee"}, {"NAME", "Tab 1"}, {"TEXT", "<b>uno</b>"}}, doc);
    EXPECT_EQ(n.Title, QStringLiteral("Idee - Tab 1"));
    EXPECT_EQ(n.Text, QStringLiteral("uno"));
    EXPECT_TRUE(n.Note.contains(QLatin1String("uno")));
}

namespace {

// Outlook with items of the test's own.
class FakeOutlook : public TOutlookConnect {
public:
    // Connect always succeeds and ignores the error out-parameter. Disconnect counts its calls so
    // tests can check how many times the imports closed the connection.
    bool Connect(QString*) override { return connected = true; }
    bool Disconnect() override
    {
        ++disconnects;
        connected = false;
        return true;
    }
    // Nothing is visible while disconnected, so an import that skipped Connect would see empty
    // folders. items[folder] inserts an empty list for a folder no test filled.
    int Count(OutlookFolder folder) override { return connected ? int(items[folder].size()) : 0; }
    std::optional<QVariantMap> Item(OutlookFolder folder, int index) override
    {
        // Indices run from 1 to the count. Any other index, a disconnected state, or the index set
        // in broken yields nullopt, which is how a test makes one item unreadable.
        if (!connected || index < 1 || index > items[folder].size() || broken == index)
            return std::nullopt;
        return items[folder][index - 1];
    }
    // Maps a folder to its items in order. broken is the 1-based index that Item refuses, with 0
    // meaning none.
    std::map<int, QList<QVariantMap>> items;
    bool connected = false;
    int disconnects = 0;
    int broken = 0;
};

// Runs the Outlook import against the fake through the served database's client. One fake lives
// for the whole test, so its items and disconnect count carry over between calls.
class PimImport : public qvtest::ImportDatabase {
protected:
    // Each call builds a fresh job from the shared settings, grid and rich-text editor, changing
    // only the destination.
    TImportOutcome outlook(int destination)
    {
        settings.destination = destination;
        TImportJob job{*client, settings, grid, &rich};
        return ImportFromOutlookWith(job, fake);
    }
    TImportSettings settings;
    TPreviewGrid grid;
    QTextEdit rich;
    FakeOutlook fake;
};

}  // namespace

TEST_F(PimImport, OutlookContactsEventsAndNotes)
{
    // The second contact has only a company and an empty Birthday, and the empty string does not
    // fail the import, unlike the unparsable text in the next test.
    fake.items[olFolderContacts] = {
        {{"FirstName", "Mario"}, {"LastName", "Rossi"}, {"Birthday", QDateTime(QDate(1970, 3, 1), QTime(0, 0))}},
        {{"CompanyName", "ACME"}, {"Birthday", ""}},
    };
    const TImportOutcome c = outlook(dsContacts);
    EXPECT_FALSE(c.failed) << c.error.toStdString();
    EXPECT_EQ(rows("Contacts"), 2);
    auto admin = served->client(false);
    // Column 0 of row 1 is the second contact's FullName, built from the company alone.
    EXPECT_EQ(admin->query(QStringLiteral("SELECT FullName, PrivateBirthDate FROM Contacts ORDER BY ID"))->text(1, 0),
              QStringLiteral("ACME"));
    EXPECT_EQ(admin->query(QStringLiteral("SELECT PrivateBirthDate FROM Contacts ORDER BY ID"))->text(0, 0),
              QStringLiteral("1970-03-01T00:00:00"));

    // The bool true, the integer 1 and the text "True" all count as all day; only false does not.
    fake.items[olFolderCalendar] = {
        {{"Subject", "a"}, {"AllDayEvent", true}, {"Start", QDateTime(QDate(2026, 1, 2), QTime(0, 0))}},
        {{"Subject", "b"}, {"AllDayEvent", 1}},
        {{"Subject", "c"}, {"AllDayEvent", "True"}},
        {{"Subject", "d"}, {"AllDayEvent", false}},
    };
    EXPECT_FALSE(outlook(dsAgenda).failed);
    const auto allDay = admin->query(QStringLiteral("SELECT AllDay FROM Agenda ORDER BY ID"));
    ASSERT_EQ(allDay->rowCount(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(allDay->int64(r, 0), r < 3 ? 1 : 0) << r;

    // The braces in the body pass into Text unchanged.
    fake.items[olFolderNotes] = {{{"Subject", "n"}, {"Body", "plain {text}"}}};
    const TImportOutcome n = outlook(dsNotes);
    EXPECT_EQ(n.results.size(), 1);
    EXPECT_EQ(admin->query(QStringLiteral("SELECT Text FROM Notes"))->text(0, 0), QStringLiteral("plain {text}"));
    // Three imports give three disconnects: each run disconnects once.
    EXPECT_EQ(fake.disconnects, 3);
}

TEST_F(PimImport, OutlookItemsThatCannotBeReadRollEverythingBack)
{
    // The second of two contacts is unreadable, and the whole import fails rather than keeping the
    // first.
    fake.items[olFolderContacts] = {{{"LastName", "a"}}, {{"LastName", "b"}}};
    fake.broken = 2;
    EXPECT_TRUE(outlook(dsContacts).failed);
    fake.broken = 0;
    // Index 1 of the list is item 2. An unparsable Birthday text fails the run just as an
    // unreadable item does. The outcome then reports 0 of 0, with no row left from the first
    // contact.
    fake.items[olFolderContacts][1][QStringLiteral("Birthday")] = QStringLiteral("not a date");
    const TImportOutcome bad = outlook(dsContacts);
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.FinishLines().first(), QStringLiteral("Imported 0/0 items."));
    EXPECT_EQ(rows("Contacts"), 0);
    // The failed runs still disconnect, once each.
    EXPECT_EQ(fake.disconnects, 2);

    // This system's connector: no Outlook, and the reason on the finish page.
    settings.destination = dsContacts;
    TImportJob job{*client, settings, grid, &rich};
    // ImportFromOutlook uses this system's own connector instead of the fake. With no Outlook
    // present, the finish lines give the count, the general error line and the Outlook reason, in
    // that order.
    const TStepAnswer answer = ImportFromOutlook(job);
    const QStringList lines = answer.outcome.FinishLines();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Imported 0/0 items."), MSG_FINISHERR, MSG_ERROUTLOOK}));
}

namespace {

// An EssentialPIM file made through the client: the five tables and rows.
bool makeEpim(const QString& path, const QStringList& statements, QString* error)
{
    // The status vector that each Firebird call fills on failure; a nonzero return from a call
    // means it failed.
    ISC_STATUS_ARRAY st;
    // Both handles start at zero; CREATE DATABASE through execute_immediate fills db with the new
    // attachment.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray create = QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD 'x' DEFAULT CHARACTER SET UTF8")
                                  .arg(path)
                                  .toUtf8();
    // Copies the first message of the status vector into the error text and returns false, so each
    // failing call ends the function with return failed().
    const auto failed = [&] {
        char buffer[512];
        const ISC_STATUS* at = st;
        fb_interpret(buffer, sizeof buffer, &at);
        *error = QString::fromLocal8Bit(buffer);
        return false;
    };
    // 3 is the SQL dialect; the statement runs with no prior attachment, so db and tr are still
    // zero.
    if (isc_dsql_execute_immediate(st, &db, &tr, 0, create.constData(), 3, nullptr))
        return failed();
    // Tables first, committed, then their rows.
    for (bool ddl : {true, false}) {
        // Opens one transaction per pass on the single database, with no parameter block. The
        // commit at the end of the first pass makes the new tables usable by the inserts of the
        // second.
        if (isc_start_transaction(st, &tr, 1, &db, 0, nullptr))
            return failed();
        for (const QString& s : statements) {
            // A statement counts as DDL only when it starts with "CREATE" in capitals; every other
            // statement runs in the second pass.
            if (s.startsWith(QLatin1String("CREATE")) != ddl)
                continue;
            const QByteArray sql = s.toUtf8();
            if (isc_dsql_execute_immediate(st, &db, &tr, 0, sql.constData(), 3, nullptr))
                return failed();
        }
        if (isc_commit_transaction(st, &tr))
            return failed();
    }
    isc_detach_database(st, &db);
    return true;
}

// Holds only the tables and columns the import reads. Contacts and password entries carry packed
// FIELDSDATA, as a text blob in one and a VARCHAR in the other. TASKS holds the event columns, and
// NOTETABS rows join NOTES through IDNOTE, each tab becoming its own note.
const QStringList kTables = {
    "CREATE TABLE CONTACTS (ID INTEGER, FIELDSDATA BLOB SUB_TYPE TEXT)",
    "CREATE TABLE TASKS (ID INTEGER, TITLE VARCHAR(200), LOCATION VARCHAR(200), TEXT BLOB SUB_TYPE TEXT, "
    "STARTTIME TIMESTAMP, ENDTIME TIMESTAMP, ALLDAY INTEGER)",
    "CREATE TABLE PASSENTRIES (ID INTEGER, FIELDSDATA VARCHAR(2000))",
    "CREATE TABLE NOTES (IDNOTE INTEGER, TITLE VARCHAR(200))",
    "CREATE TABLE NOTETABS (IDNOTE INTEGER, NAME VARCHAR(200), TEXT BLOB SUB_TYPE TEXT)",
};

// Runs the EssentialPIM import on files the tests write, keeping the Firebird engine's own files
// under the temporary folder.
class EpimFiles : public PimImport {
protected:
    void SetUp() override
    {
        PimImport::SetUp();
        // The engine's lock files stay in the test's folder.
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path()));
        qputenv("FIREBIRD_TMP", QFile::encodeName(dir.path()));
    }
    // Sets the file and destination on the shared settings and keeps only the outcome of the
    // step's answer.
    TImportOutcome epim(const QString& file, int destination)
    {
        settings.fileName = file;
        settings.destination = destination;
        TImportJob job{*client, settings, grid, &rich};
        return ImportFromEssentialPim(job).outcome;
    }
};

}  // namespace

TEST_F(EpimFiles, EveryDestinationFromARealFileLeftUntouched)
{
    const QString file = dir.file(QStringLiteral("pim.epim"));
    QStringList statements = kTables;
    // The accented first name checks that UTF8 text survives from the file into the record. ALLDAY
    // 2 must import as not all day.
    statements << QStringLiteral("INSERT INTO CONTACTS VALUES (1, '%1')")
                      .arg(packed({{"00000002", "Rossi"}, {"00000001", QString::fromUtf8("M\u00e0rio")}}))
               << QStringLiteral("INSERT INTO TASKS VALUES (1, 'Fiera', 'Milano', '<b>x</b>', "
                                 "'2026-05-04 09:00:00', '2026-05-04 18:00:00', 2)")
               << QStringLiteral("INSERT INTO PASSENTRIES VALUES (1, '%1')")
                      .arg(packed({{"00000321", "Bank"}, {"00000323", "secret"}}))
               << QStringLiteral("INSERT INTO NOTES VALUES (7, 'Idee')")
               << QStringLiteral("INSERT INTO NOTETABS VALUES (7, 'Uno', 'one')")
               << QStringLiteral("INSERT INTO NOTETABS VALUES (7, 'Due', '<i>two</i>')");
    QString error;
    ASSERT_TRUE(makeEpim(file, statements, &error)) << error.toStdString();
    // The bytes are kept to prove afterwards that no import wrote to the file.
    const QByteArray before = qvtest::readFile(file);
    QFile::setPermissions(file, QFile::ReadOwner);  // a read-only file imports too

    // All four destinations read the same file one after another, and each must succeed.
    for (int d : {int(dsContacts), int(dsAgenda), int(dsPasswords), int(dsNotes)}) {
        const TImportOutcome o = epim(file, d);
        EXPECT_FALSE(o.failed) << d << " " << o.error.toStdString();
    }
    auto admin = served->client(false);
    EXPECT_EQ(admin->query(QStringLiteral("SELECT FullName FROM Contacts"))->text(0, 0),
              QString::fromUtf8("Rossi M\u00e0rio"));
    const auto event = admin->query(QStringLiteral("SELECT DateFrom, AllDay, Note FROM Agenda"));
    EXPECT_EQ(event->text(0, 0), QStringLiteral("2026-05-04T09:00:00"));
    EXPECT_EQ(event->int64(0, 1), 0);
    EXPECT_EQ(event->text(0, 2), QStringLiteral("x"));
    EXPECT_EQ(admin->query(QStringLiteral("SELECT Password FROM Password"))->text(0, 0),
              QString::fromLatin1(QByteArray("secret").toBase64()));
    // The two tabs of note 7 become two notes. Ordered by title, "Idee - Due" comes before "Idee -
    // Uno", and its Text has lost the <i> tags.
    const auto notes = admin->query(QStringLiteral("SELECT Title, Text FROM Notes ORDER BY Title"));
    ASSERT_EQ(notes->rowCount(), 2);
    EXPECT_EQ(notes->text(0, 0), QStringLiteral("Idee - Due"));
    EXPECT_EQ(notes->text(0, 1), QStringLiteral("two"));
    // The file is byte for byte as it was, after four imports.
    EXPECT_EQ(qvtest::readFile(file), before);
}

TEST_F(EpimFiles, FilesThatCannotBeReadImportNothing)
{
    const QString text = dir.file(QStringLiteral("text.epim"));
    ASSERT_TRUE(qvtest::writeFile(text, "not a database"));
    const QString partial = dir.file(QStringLiteral("partial.epim"));
    QString error;
    // A real database with only CONTACTS and TASKS, so the password import finds no PASSENTRIES
    // table.
    ASSERT_TRUE(makeEpim(partial, kTables.mid(0, 2), &error)) << error.toStdString();
    // A file that is not a database, a database without the needed table, and a path that does not
    // exist must each fail with a message and import nothing.
    for (const auto& [file, destination] : {std::pair{text, int(dsContacts)}, std::pair{partial, int(dsPasswords)},
                                           std::pair{dir.file(QStringLiteral("missing.epim")), int(dsNotes)}}) {
        const TImportOutcome o = epim(file, destination);
        EXPECT_TRUE(o.failed) << file.toStdString();
        EXPECT_FALSE(o.error.isEmpty()) << file.toStdString();
        EXPECT_EQ(o.FinishLines().first(), QStringLiteral("Imported 0/0 items."));
    }
    // No row reached any destination table.
    for (const char* table : {"Contacts", "Password", "Notes"})
        EXPECT_EQ(rows(QLatin1String(table)), 0) << table;
}
