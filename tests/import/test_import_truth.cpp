// Imports that either write what the file says or say what they could not
// read and write nothing: files that stop being text after their start,
// binary files, empty ones, EssentialPIM files of another shape, and the
// shapes real exports take (names in any case, stray lines in a text).

#include "import/essentialpim.h"
#include "import/filewriters.h"
#include "import/firebird.h"
#include "import/gridreaders.h"
#include "import/icalendar.h"
#include "import/importfile.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"
#include "tests/import/test_import_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimeZone>

using namespace qvintake;

namespace {

// Each test gets a fresh test database through ImportDatabase, plus a settings object, preview
// grid and text view that every step call in the test shares, and helpers that write input files
// and count what reached the destination tables.
class ImportTruth : public qvtest::ImportDatabase {
protected:
    void SetUp() override
    {
        // Library texts are reset first so the English finish lines and messages compared here
        // hold even after another test switched language.
        ResetLibraryTexts();
        static QTemporaryDir lock;  // the engine reads its lock folder once per process
        // The folder is static, so every test in the process gives both variables the same path
        // the engine read the first time; both are set before ImportDatabase::SetUp runs.
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock.path()));
        qputenv("FIREBIRD_TMP", QFile::encodeName(lock.path()));
        ImportDatabase::SetUp();
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        // Missing parent folders are made first, which names like folder/a.txt need; a failed
        // write is recorded but the path is still returned, so the test runs on and fails on what
        // the step reports.
        const QString path = dir.file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        return path;
    }

    TStepAnswer run(TStepAnswer (*step)(TImportJob&), int destination, const QString& fileName)
    {
        // Settings are rebuilt on every call so nothing an earlier case set, such as wholeFolder
        // or inputType, carries over; the Contacts/Contact tags are the ones the XML cases' files
        // use, and the step fills the fixture's grid, which tests read afterwards.
        settings = TImportSettings();
        settings.destination = destination;
        settings.fileName = fileName;
        settings.recordsTag = QStringLiteral("Contacts");
        settings.recordTag = QStringLiteral("Contact");
        TImportJob job{*client, settings, grid, &view};
        return step(job);
    }

    // Reads back what a step wrote, through a client of the served database; callers check that
    // the optional holds a table before reading cells.
    std::optional<orm::ResultTable> table(const QString& sql) { return served->client(false)->query(sql); }

    int written() const
    {
        // Sums the rows of all five destination tables, so zero means no step wrote anything
        // anywhere in the test.
        return rows(QStringLiteral("Contacts")) + rows(QStringLiteral("Agenda")) + rows(QStringLiteral("Projects")) +
               rows(QStringLiteral("Notes")) + rows(QStringLiteral("Password"));
    }

    // Kept after run() returns so a test can change it, as for the grid writer, and build a second
    // job over the same data.
    TImportSettings settings;
    // Preview rows, captions and skip counts left by the CSV and XML loaders; the grid writer
    // reads them.
    TPreviewGrid grid;
    QTextEdit view;
};

// Readable text for its first 1000 bytes and more, then one byte that is not.
QByteArray goodThenBad(const QByteArray& start, const QByteArray& item, const QByteArray& bad, const QByteArray& end,
                       qint64* badOffset)
{
    QByteArray bytes = start;
    // Items are appended until the text passes 1200 bytes, so the bad byte lies past the first
    // 1000. For the CSV case the 12-byte header plus 75 items of 16 bytes gives 1212, and 0xE9
    // sits 3 bytes into the bad row, so the offset is 1215.
    while (bytes.size() < 1200)
        bytes += item;
    *badOffset = bytes.size() + bad.indexOf('\xE9');
    return bytes + bad + end;
}

}  // namespace

// FirstUnreadableByte judges the whole file: with a mark it reads UTF-16 by code units, otherwise
// UTF-8 with no invalid, overlong or surrogate sequence, and NUL, DEL and other control bytes
// besides tab, CR, LF and form feed count as unreadable. Each expected value is the first bad
// offset, e.g. 5000 a's plus Caf put the lone byte at 5003; -1 means all of it is text.
TEST(ImportTextRule, TheFirstUnreadableByteOfAWholeFile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 bad;  // -1: all of it is text
    };
    const QByteArray longAscii(5000, 'a');
    const Case cases[] = {
        {"ASCII", "BEGIN:VCARD\r\nFN:Mario\tRossi\r\n\f", -1},
        {"UTF-8", "FN:Niccol\xC3\xB2\r\n", -1},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "FN:Jos\xC3\xA9", -1},
        {"UTF-16 LE with its mark", QByteArray("\xFF\xFE" "F\0N\0\xE9\0", 8), -1},
        {"UTF-16 BE with its mark", QByteArray("\xFE\xFF\0F\0N", 6), -1},
        {"UTF-16 cut in half a unit", QByteArray("\xFF\xFE" "F\0N", 5), 4},
        {"UTF-16 with a lone surrogate", QByteArray("\xFF\xFE" "F\0\x00\xD8N\0", 8), 4},
        {"UTF-16 with a NUL", QByteArray("\xFF\xFE" "F\0\0\0", 6), 4},
        {"Windows-1252 after 5000 bytes of ASCII", longAscii + "Caf\xE9", 5003},
        {"UTF-8 cut at the end of the file", longAscii + "\xC3", 5000},
        {"overlong UTF-8", "A\xC0\xAF", 1},
        {"a UTF-8 surrogate", "A\xED\xA0\x80", 1},
        {"UTF-16 without a mark", QByteArray("F\0N\0", 4), 1},
        {"a NUL in ASCII", QByteArray("abc\0def", 7), 3},
        {"a control byte", "SUMMARY:x\x01y", 9},
        {"DEL", "x\x7F", 1},
        {"a C1 control in UTF-8", "x\xC2\x85", 1},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), 0},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure in this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstUnreadableByte(c.bytes), c.bad);
    }
    // A line may be let through whole, folded lines included; the next one is judged again.
    const QByteArray exempted = "A;CHARSET=x:caf\xE9\r\n more \xE9\r\nB:\xE9";
    // The predicate is asked about each logical line; it lets through the A; line and its folded
    // continuation that starts with a space, so both 0xE9 bytes there pass and the answer is the
    // one in the B line, the last in the string.
    EXPECT_EQ(FirstUnreadableByte(exempted, [](QByteArrayView line) { return line.startsWith("A;"); }),
              exempted.lastIndexOf('\xE9'));
}

TEST_F(ImportTruth, AFileGoodForItsFirst1000BytesAndNotAfterWritesNothingUnasked)
{
    // Records, rows and cards after a good start that cannot be read: with
    // no one to ask, none of the file is written; XML broken by them is no
    // XML at all.
    struct Case {
        const char* name;
        TStepAnswer (*step)(TImportJob&);
        int destination;
        QByteArray start, item, bad, end;
    };
    const Case cases[] = {
        {"vCard", ImportFromVCard, dsContacts, "BEGIN:VCARD\r\nN:Niccol\xC3\xB2;Jos\xC3\xA9;;;\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nN:Rossi;Anna;;;\r\nEND:VCARD\r\n", "BEGIN:VCARD\r\nN:Caf\xE9;Bar;;;\r\n", "END:VCARD\r\n"},
        {"iCalendar", ImportFromICalendar, dsAgenda, "BEGIN:VCALENDAR\r\n",
         "BEGIN:VEVENT\r\nDTSTART:20240101T100000\r\nSUMMARY:Riunione\r\nEND:VEVENT\r\n",
         "BEGIN:VEVENT\r\nDTSTART:20240101T100000\r\nSUMMARY:Caf\xE9\r\n", "END:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"CSV", LoadCsvPreviewStep, dsProjects, "Title;Note\r\n", "Ponte;Niccol\xC3\xB2\r\n", "Caf\xE9;x\r\n", ""},
        {"XML", LoadXmlPreviewStep, dsProjects, "<Book><Contacts>", "<Contact Title=\"Ponte\"/>",
         "<Contact Title=\"Caf\xE9\"/>", "</Contacts></Book>"},
    };
    // All four cases run against tables still empty, so the single written() check after the loop
    // covers every format.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 offset = -1;
        const QByteArray bytes = goodThenBad(c.start, c.item, c.bad, c.end, &offset);
        const QString path = file(QStringLiteral("mixed-%1").arg(QString::fromLatin1(c.name)), bytes);
        const TStepAnswer a = run(c.step, c.destination, path);
        // XML is refused at the preview: the bad byte breaks the document, so the refusal carries
        // the parser's line and column and the grid gets no rows.
        if (c.step == LoadXmlPreviewStep) {
            EXPECT_FALSE(a.accepted) << "the wizard stays where it was";
            EXPECT_TRUE(a.refusal.startsWith(QStringLiteral("Line 1, column "))) << a.refusal.toStdString();
            EXPECT_TRUE(grid.rows.isEmpty());
        } else if (c.step == LoadCsvPreviewStep) {
            // The CSV preview accepts the file and counts the unreadable row as skipped; the
            // refusal to write comes later, from the grid writer, which reports the one record it
            // left out.
            ASSERT_TRUE(a.accepted);
            EXPECT_EQ(grid.skipped.skippedCount, 1);
            // Column 0 is given the first project field so the writer has a target, and inputType
            // is set again because run() rebuilt the settings.
            grid.captions[0] = ARR_PROJECTFIELD_1;
            settings.inputType = itCsv;
            TImportJob job{*client, settings, grid, &view};
            EXPECT_EQ(ImportFromGrid(job).outcome.error, FormatText(MSG_NONEIMPORTED, {"1"}));
        } else {
            // vCard and iCalendar read and write in one step, so their outcome carries
            // MSG_NONEIMPORTED with the count of records left out, here 1.
            EXPECT_EQ(a.outcome.error, FormatText(MSG_NONEIMPORTED, {"1"}));
        }
    }
    EXPECT_EQ(written(), 0);
}

// A CHARSET parameter on a 2.1 line decodes that line's bytes; the family and given parts of N are
// joined with a space into FullName.
TEST_F(ImportTruth, AVCard21PropertyMayNameItsOwnCharsetAndNothingElseIsGuessed)
{
    const QString own = file(QStringLiteral("own.vcf"),
                             "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=windows-1252:Caf\xE9;Jos\xE9;;;\r\nEND:VCARD\r\n");
    EXPECT_EQ(run(ImportFromVCard, dsContacts, own).outcome.FinishLines(),
              QStringList({"Imported 1/1 items.", "Import completed successfully."}));
    const auto t = table(QStringLiteral("SELECT FullName FROM Contacts"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Caf\u00E9 Jos\u00E9"));

    // Quoted-printable bytes that are not UTF-8, with no CHARSET to read them.
    const QString bare = file(QStringLiteral("bare.vcf"), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A;B;;;\r\nEND:VCARD\r\n"
                                                          "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                                          "N;ENCODING=QUOTED-PRINTABLE:Caf=E9;X;;;\r\nEND:VCARD\r\n");
    const TImportOutcome o = run(ImportFromVCard, dsContacts, bare).outcome;
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.error, FormatText(MSG_NONEIMPORTED, {"1"}));
    // The readable first card is not written either: the one Contacts row counted here is the one
    // own.vcf wrote.
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 1);
}

TEST_F(ImportTruth, ABinaryTextFileIsRefusedAndNoNoteWritten)
{
    // The text start ends at byte 7 and i = 0 adds a NUL there, so the refusal names offset 7;
    // since 37 and 256 share no factor, i*37 mod 256 runs through every byte value.
    QByteArray binary("notes\r\n");
    for (int i = 0; i < 4096; ++i)
        binary += char(i * 37 % 256);
    const QString path = file(QStringLiteral("photo.txt"), binary);
    const TStepAnswer a = run(ImportFromTextFiles, dsNotes, path);
    EXPECT_FALSE(a.accepted);
    EXPECT_EQ(a.refusal, NotTextMessage(path, 7));

    // In a folder import one binary file stops all of them before any is written.
    const QString good = file(QStringLiteral("folder/a.txt"), "Niccol\xC3\xB2");
    // b.txt holds a NUL, so the whole folder is refused though a.txt is readable.
    file(QStringLiteral("folder/b.txt"), QByteArray("x\0y", 3));
    settings = TImportSettings();
    settings.destination = dsNotes;
    // With wholeFolder set, fileName names a file inside the folder to import.
    settings.fileName = good;
    settings.wholeFolder = true;
    TImportJob job{*client, settings, grid, &view};
    EXPECT_FALSE(ImportFromTextFiles(job).accepted);
    EXPECT_EQ(rows(QStringLiteral("Notes")), 0);
}

// Each case is refused at the preview with MSG_ERRNOITEMS, including a CSV of only delimiters and
// blank lines and an XML whose record elements hold nothing.
TEST_F(ImportTruth, EmptyFilesAndEmptyRecordsHoldNothingToImport)
{
    struct Case {
        const char* name;
        TStepAnswer (*step)(TImportJob&);
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty.csv", LoadCsvPreviewStep, ""},
        {"blank.csv", LoadCsvPreviewStep, "\r\n;;\r\n\r\n"},
        {"empty.xml", LoadXmlPreviewStep, ""},
        {"no-records.xml", LoadXmlPreviewStep, "<Book><Contacts/></Book>"},
        {"empty-record.xml", LoadXmlPreviewStep, "<Book><Contacts><Contact/><Contact></Contact></Contacts></Book>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStepAnswer a = run(c.step, dsProjects, file(QString::fromLatin1(c.name), c.bytes));
        EXPECT_FALSE(a.accepted);
        EXPECT_EQ(a.refusal, MSG_ERRNOITEMS);
    }
    // A record tag left empty on the options page is said, not passed over in silence.
    settings.recordTag.clear();
    TImportJob job{*client, settings, grid, &view};
    EXPECT_EQ(LoadXmlPreviewStep(job).refusal, MSG_ERRNOTAGS);
    // The grid writer with no row writes nothing and says so.
    grid.clear();
    const TStepAnswer a = run(ImportFromGrid, dsProjects, QString());
    EXPECT_EQ(a.outcome.FinishLines(),
              QStringList({"Imported 0/0 items.", "Import completed with errors.", MSG_ERRNOITEMS}));
    EXPECT_EQ(written(), 0);
}

// BEGIN, END and property names match in any case, and a 2.1 and a 3.0 card share one file; the
// cell phone lands in PrivateTelephone, and ORDER BY ID gives file order.
TEST_F(ImportTruth, VCardNamesAndBeginEndInAnyCase)
{
    const QString path = file(QStringLiteral("cases.vcf"),
                              "BEGIN:vCard\r\nVERSION:3.0\r\nn:Rossi;Anna;;;\r\nEnd:VCARD\r\n"
                              "begin:vcard\r\nversion:2.1\r\nN:Bianchi;Luca;;;\r\ntel;type=cell:333\r\nend:vcard\r\n");
    EXPECT_EQ(run(ImportFromVCard, dsContacts, path).outcome.FinishLines(),
              QStringList({"Imported 2/2 items.", "Import completed successfully."}));
    const auto t = table(QStringLiteral("SELECT FullName, PrivateTelephone FROM Contacts ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == 2);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Rossi Anna"));
    EXPECT_EQ(t->text(1, 0), QStringLiteral("Bianchi Luca"));
    EXPECT_EQ(t->text(1, 1), QStringLiteral("333"));
}

// Lines with no property name after DESCRIPTION are joined to it with newlines until a real
// property line such as X-EXTRA, which is ignored; the lowercase summary is read and its escaped
// quotes undone.
TEST_F(ImportTruth, AStrayLineInADescriptionContinuesItAndAControlByteLeavesTheEventOut)
{
    const QString path = file(QStringLiteral("stray.ics"),
                              "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240101T100000\r\n"
                              "summary:Riunione \\\"budget\\\"\r\nDESCRIPTION:Ordine del giorno\r\n"
                              "Agenda: review budget\r\nthen the rest\r\nX-EXTRA:ignored\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_FALSE(run(ImportFromICalendar, dsAgenda, path).outcome.failed);
    const auto t = table(QStringLiteral("SELECT Title, Note FROM Agenda"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Riunione \"budget\""));
    EXPECT_EQ(t->text(0, 1), QStringLiteral("Ordine del giorno\nAgenda: review budget\nthen the rest"));

    // A file that turns binary after an ASCII start: nothing of it is joined into a summary.
    QByteArray binary = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240102T100000\r\nSUMMARY:Start\r\n";
    const qint64 offset = binary.size() + 2;
    // Control bytes, NULs and a 0xFF come on their own line after SUMMARY, where a stray line
    // would otherwise be joined to it, so the event is left out whole.
    binary += QByteArray("ab\x01\x02\0\0\xFFzz", 9) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QString bad = file(QStringLiteral("binary.ics"), binary);
    const TStepAnswer a = run(ImportFromICalendar, dsAgenda, bad);
    EXPECT_EQ(a.outcome.error, FormatText(MSG_NONEIMPORTED, {"1"})) << "the event is left out, and with it all";
    (void)offset;
    // The one Agenda row is the event from stray.ics; binary.ics added none.
    EXPECT_EQ(rows(QStringLiteral("Agenda")), 1);
}

// Each file is a Firebird database built from the listed SQL, with a column missing or held in a
// type the reader does not take; the finish lines show 0/0 and a message naming TABLE.COLUMN, the
// type found and the types accepted, so no row is counted even when CONTACTS holds two.
TEST_F(ImportTruth, AnEssentialPimFileOfAnotherShapeWritesNothing)
{
    struct Case {
        const char* name;
        QStringList sql;
        int destination;
        QString message;
    };
    const QList<Case> cases = {
        {"contacts without FIELDSDATA",
         {"CREATE TABLE CONTACTS (ID INTEGER, NAME VARCHAR(100))", "INSERT INTO CONTACTS VALUES (1, 'Rossi')",
          "INSERT INTO CONTACTS VALUES (2, 'Bianchi')"},
         dsContacts,
         FormatText(MSG_ERREPIMMISSING, {"CONTACTS.FIELDSDATA"})},
        {"a start time held as text",
         {"CREATE TABLE TASKS (ID INTEGER, TITLE VARCHAR(100), LOCATION VARCHAR(100), TEXT VARCHAR(100),"
          " STARTTIME VARCHAR(30), ENDTIME TIMESTAMP, ALLDAY SMALLINT)",
          "INSERT INTO TASKS VALUES (1, 'Call', NULL, NULL, '2024-03-05 09:30', NULL, 0)"},
         dsAgenda,
         FormatText(MSG_ERREPIMTYPE, {"TASKS.STARTTIME", "VARCHAR", "TIMESTAMP or DATE"})},
        {"passwords held as an integer",
         {"CREATE TABLE PASSENTRIES (ID INTEGER, FIELDSDATA INTEGER)", "INSERT INTO PASSENTRIES VALUES (1, 7)"},
         dsPasswords,
         FormatText(MSG_ERREPIMTYPE, {"PASSENTRIES.FIELDSDATA", "INTEGER", "CHAR, VARCHAR or BLOB"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces in the case name become hyphens for the file name.
        const QString path = dir.file(QStringLiteral("%1.epim").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        QString error;
        ASSERT_TRUE(CreateFirebirdFile(path, QStringLiteral("UTF8"), c.sql, &error)) << error.toStdString();
        const TImportOutcome o = run(ImportFromEssentialPim, c.destination, path).outcome;
        EXPECT_EQ(o.FinishLines(), QStringList({"Imported 0/0 items.", "Import completed with errors.", c.message}));
    }
    EXPECT_EQ(written(), 0);
}

namespace {

// The local 19-character time of a UTC instant, as the reader stores times.
QString localOf(const QDateTime& utc)
{
    // The instant becomes the machine's local wall time and is rebuilt as UTC only so toString
    // prints it with no offset; expected values thus follow whatever zone the tests run in, e.g.
    // 08:30 UTC on a machine at UTC+1 gives 2024-01-15T09:30:00.
    const QDateTime here = utc.toLocalTime();
    return QDateTime(here.date(), here.time(), QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Sydney's rules written out in the file under a name no system knows.
const char kSydneyZone[] = "BEGIN:VTIMEZONE\r\nTZID:Sydney own rules\r\n"
                           "BEGIN:STANDARD\r\nDTSTART:19700405T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\r\n"
                           "TZOFFSETFROM:+1100\r\nTZOFFSETTO:+1000\r\nEND:STANDARD\r\n"
                           "BEGIN:DAYLIGHT\r\nDTSTART:19701004T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\r\n"
                           "TZOFFSETFROM:+1000\r\nTZOFFSETTO:+1100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

}  // namespace

// A TZID resolves as a zone name, as a zone name after a path prefix, as a Windows name with or
// without its (UTC+hh:mm) label, or through the file's VTIMEZONE; otherwise the time is kept as
// written and marked floating.
TEST_F(ImportTruth, ATzidResolvesByNamePrefixWindowsNameOrTheFilesOwnZone)
{
    struct Case {
        const char* tzid;
        const char* local;
        QDateTime utc;  // invalid: floating, kept as written
    };
    const auto utc = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()); };
    // Rome in January is +1, so 09:30 becomes 08:30 UTC. kSydneyZone switches to +1000 on the
    // first Sunday of April at 03:00 and to +1100 on the first Sunday of October at 02:00: on 7
    // April 01:30 is still +11, giving 14:30 on the 6th, 04:00 is +10, giving 18:00, and on 6
    // October 03:00 is already +11, giving 16:00 on the 5th.
    const Case cases[] = {
        {"Europe/Rome", "20240115T093000", utc(2024, 1, 15, 8, 30)},
        {"/mozilla.org/20070129_1/America/New_York", "20240115T093000", utc(2024, 1, 15, 14, 30)},
        {"/citadel.org/20190914_1/Europe/Rome", "20240715T093000", utc(2024, 7, 15, 7, 30)},
        {"W. Europe Standard Time", "20240715T093000", utc(2024, 7, 15, 7, 30)},
        {"Canberra, Melbourne, Sydney", "20240115T093000", utc(2024, 1, 14, 22, 30)},
        {"(UTC+10:00) Canberra, Melbourne, Sydney", "20240715T093000", utc(2024, 7, 14, 23, 30)},
        // The file's own rules: daylight time in January, standard in July,
        // and either side of the change on the first Sunday of April 2024 (the 7th).
        {"Sydney own rules", "20240115T093000", utc(2024, 1, 14, 22, 30)},
        {"Sydney own rules", "20240715T093000", utc(2024, 7, 14, 23, 30)},
        {"Sydney own rules", "20240407T013000", utc(2024, 4, 6, 14, 30)},
        {"Sydney own rules", "20240407T040000", utc(2024, 4, 6, 18, 0)},
        {"Sydney own rules", "20241006T030000", utc(2024, 10, 5, 16, 0)},
        {"Nowhere/Atlantis", "20240115T093000", QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tzid);
        // The VTIMEZONE follows the event here, so the zone is found even when defined after the
        // event that names it.
        const QByteArray file = QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;TZID=\"") + c.tzid + "\":" +
                                c.local + "\r\nEND:VEVENT\r\n" + kSydneyZone + "END:VCALENDAR\r\n";
        TiCalendar calendar;
        QString error;
        ASSERT_TRUE(calendar.LoadFromBytes(file, &error)) << error.toStdString();
        ASSERT_EQ(calendar.Count(), 1);
        // A floating time is expected as the written digits reformatted with no conversion, a
        // resolved one as its instant in local time.
        const QString expected = c.utc.isValid() ? localOf(c.utc)
                                                 : QDateTime::fromString(QString::fromLatin1(c.local), QStringLiteral("yyyyMMddTHHmmss"))
                                                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        EXPECT_EQ(calendar.Item(0)->Start, expected);
        EXPECT_EQ(calendar.Item(0)->FloatingZone, !c.utc.isValid());
    }

    // The finish page says how many events were taken as floating time.
    const QString path = file(QStringLiteral("zones.ics"),
                              QByteArray("BEGIN:VCALENDAR\r\n") + kSydneyZone +
                                  "BEGIN:VEVENT\r\nDTSTART;TZID=Sydney own rules:20240115T093000\r\nEND:VEVENT\r\n"
                                  "BEGIN:VEVENT\r\nDTSTART;TZID=Nowhere/Atlantis:20240115T093000\r\nEND:VEVENT\r\n"
                                  "BEGIN:VEVENT\r\nDTSTART:20240115T093000\r\nDTEND;TZID=Moon:20240115T103000\r\n"
                                  "END:VEVENT\r\nEND:VCALENDAR\r\n");
    // Of the three events, Sydney resolves through the file's zone, while Atlantis and the event
    // whose DTEND names the unknown zone Moon make up the 2 counted in MSG_FLOATING.
    EXPECT_EQ(run(ImportFromICalendar, dsAgenda, path).outcome.FinishLines(),
              QStringList({"Imported 3/3 items.", "Import completed successfully.", FormatText(MSG_FLOATING, {"2"})}));
}

TEST_F(ImportTruth, ABigCsvFileIsPreviewedInPartAndWrittenWhole)
{
    // 2500 rows: a column empty in all of them goes, one filled only far past the preview stays.
    QByteArray csv;
    for (int i = 1; i <= 2500; ++i)
        csv += QStringLiteral("Project %1;;%2\r\n").arg(i).arg(i == 2400 ? QStringLiteral("late") : QString()).toUtf8();
    const QString path = file(QStringLiteral("big.csv"), csv);
    ASSERT_TRUE(run(LoadCsvPreviewStep, dsProjects, path).accepted);
    // Only kPreviewRows rows are loaded, yet totalRows counts all 2500 and DropEmptyColumns keeps
    // the third column, whose one value sits at row 2400, far past the loaded rows.
    DropEmptyColumns(&grid);
    EXPECT_FALSE(grid.complete);
    EXPECT_EQ(grid.rows.size(), TPreviewGrid::kPreviewRows);
    EXPECT_EQ(grid.totalRows, 2500);
    ASSERT_EQ(grid.columnCount(), 2) << "the column filled at row 2400 stays";
    // sourceOf maps a kept column back to its file column: with the empty middle column gone,
    // column 1 is file column 2.
    EXPECT_EQ(grid.sourceOf(1), 2);
    // Field 7 is the one that reaches the Note column, as the query below shows, and all 2500 rows
    // are written though only a part was previewed.
    grid.captions = {ARR_PROJECTFIELD_1, ARR_PROJECTFIELD_7};
    settings.inputType = itCsv;
    TImportJob job{*client, settings, grid, &view};
    EXPECT_EQ(ImportFromGrid(job).outcome.FinishLines(),
              QStringList({"Imported 2500/2500 items.", "Import completed successfully."}));
    const auto t = table(QStringLiteral("SELECT Title FROM Projects WHERE Note='late'"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Project 2400"));
}

TEST_F(ImportTruth, AUtf16FileWithItsMarkIsReadLikeUtf8)
{
    const QString text = QStringLiteral("BEGIN:VCARD\r\nN:Niccol\u00F2;Jos\u00E9;;;\r\nNOTE:folded\r\n  line\r\nEND:VCARD\r\n");
    QByteArray little("\xFF\xFE");
    // Each character is one UTF-16 unit here and is written low byte first after the FF FE mark;
    // the folded NOTE line shows continuation lines are joined after decoding too.
    for (QChar c : text)
        little += char(c.unicode() & 0xFF), little += char(c.unicode() >> 8);
    EXPECT_EQ(run(ImportFromVCard, dsContacts, file(QStringLiteral("utf16.vcf"), little)).outcome.FinishLines(),
              QStringList({"Imported 1/1 items.", "Import completed successfully."}));
    const auto t = table(QStringLiteral("SELECT FullName FROM Contacts"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Niccol\u00F2 Jos\u00E9"));
}
