// The file writers against a real database: CSV and XML through the
// preview grid, notes from text and RTF files, and vCard and iCalendar
// files written whole or not at all.

#include "data/codepage.h"
#include "import/filewriters.h"
#include "import/gridreaders.h"
#include "import/importfile.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"
#include "tests/import/test_import_support.h"

#include <QDir>
#include <QTextEdit>

#include <ctime>

using namespace qvintake;

namespace {

// Parses CSV text into a preview grid and expects the load to report success. Any problem detail
// is dropped, so a failed parse only shows up as a test failure.
TPreviewGrid csv(const QByteArray& text, TImportSettings settings = {})
{
    TPreviewGrid grid;
    TReadProblem problem;
    EXPECT_TRUE(LoadCsvPreview(text, settings, &grid, &problem));
    return grid;
}

// Looks for records named "Contact" inside a container named "Contacts". The loader's return value
// is not checked, so a broken document yields whatever grid the loader left behind. The tests
// below expect that grid to have no rows.
TPreviewGrid xml(const QByteArray& text, bool caseSensitive = false)
{
    TImportSettings s;
    s.recordsTag = QStringLiteral("Contacts");
    s.recordTag = QStringLiteral("Contact");
    s.caseSensitiveNames = caseSensitive;
    TPreviewGrid grid;
    TReadProblem problem;
    LoadXmlPreview(text, s, &grid, &problem);
    return grid;
}

}  // namespace

TEST(CsvPreview, CellsLinesAndDelimiters)
{
    // Quotes are not special here: "d;e" is cut at the semicolon and each half keeps its quote.
    // The trailing ";" on the first line gives it an empty third cell.
    TPreviewGrid g = csv("a;b;\nc;\"d;e\"");
    EXPECT_EQ(g.rows, QList<QStringList>({{"a", "b", ""}, {"c", "\"d", "e\""}}));
    // Only a column that is empty in every row is dropped. The third column holds "e\"" in the
    // second row, so it stays.
    DropEmptyColumns(&g);
    EXPECT_EQ(g.rows, QList<QStringList>({{"a", "b", ""}, {"c", "\"d", "e\""}})) << "no column is empty in every row";
    // Both "\r\n" and a lone "\r" end a line. The middle column is empty in both rows, so
    // DropEmptyColumns removes it.
    TPreviewGrid empty = csv("a;;x\r\nb;;y\r");
    DropEmptyColumns(&empty);
    EXPECT_EQ(empty.rows, QList<QStringList>({{"a", "x"}, {"b", "y"}}));

    TImportSettings two;
    two.csvDelimiter = QStringLiteral("||");
    // A two-character delimiter splits only at "||". The single "|" in "2|3" stays inside the
    // cell.
    EXPECT_EQ(csv("1||2|3||4", two).rows, QList<QStringList>({{"1", "2|3", "4"}}));
    // A line ending in half the delimiter: the cutting still ends.
    EXPECT_EQ(csv("x|", two).rows, QList<QStringList>({{"x|"}}));
    // After "x" is cut at "||", the remaining "y|" holds only half a delimiter, so it stays one
    // cell.
    EXPECT_EQ(csv("x||y|", two).rows, QList<QStringList>({{"x", "y|"}}));
    TImportSettings header;
    // fromLine is zero-based: 1 skips the header line "Name;City".
    header.fromLine = 1;
    EXPECT_EQ(csv("Name;City\nRossi;Roma\nBianchi;Milano", header).rows,
              QList<QStringList>({{"Rossi", "Roma"}, {"Bianchi", "Milano"}}));
    // The skipped header line is not turned into column captions.
    EXPECT_TRUE(csv("Name;City\nRossi;Roma", header).captions.value(0).isEmpty()) << "a header is no caption";
    TImportSettings range;
    range.fromLine = 7;  // beyond the end: from the first line
    range.toLine = 1;
    EXPECT_EQ(csv("l0\nl1\nl2", range).rows, QList<QStringList>({{"l0"}, {"l1"}}));
    TImportSettings none;
    // An empty delimiter makes the load return false instead of producing a grid.
    none.csvDelimiter.clear();
    TPreviewGrid refused;
    TReadProblem problem;
    EXPECT_FALSE(LoadCsvPreview("a;b", none, &refused, &problem));
}

TEST(XmlPreview, RecordsByNameWhateverTheOrderAndBounded)
{
    // The document mixes several cases. The container is lowercase "contacts". One record is
    // "CONTACT" with its attributes in a different order and lowercase names, plus a child
    // element. There is an empty Contact, a sibling "Other" element, and a Contact under "Skipped"
    // outside the container.
    const QByteArray doc = "<Book><contacts><Contact First=\"Anna\" Last=\"Rossi\"/>"
                           "<CONTACT last=\"Bianchi\" first=\"Luca\" City=\"Roma\"><Note>x</Note></CONTACT>"
                           "<Contact/><Other First=\"No\"/></contacts><Skipped><Contact First=\"No\"/></Skipped></Book>";
    const TPreviewGrid loose = xml(doc);
    // Columns come from attribute names in first-seen order: First, Last, City. Luca's row is
    // matched by name despite the reversed order, and Anna's missing City becomes "". The empty
    // Contact, the "Other" element, the child Note and the Contact under "Skipped" add no row or
    // column.
    EXPECT_EQ(loose.rows, QList<QStringList>({{"Anna", "Rossi", ""}, {"Luca", "Bianchi", "Roma"}}));
    // With exact names, the lowercase container never matches, so no record is found.
    EXPECT_TRUE(xml(doc, true).rows.isEmpty()) << "\"contacts\" is not \"Contacts\" with exact names";

    // The document stops mid-element after two complete contacts.
    const TPreviewGrid broken = xml("<Book><Contacts><Contact First=\"Anna\"/><Contact First=\"Luca\"/><Contact ");
    EXPECT_TRUE(broken.rows.isEmpty()) << "nothing of a file broken part-way is shown as its records";

    // Builds nine nested entities. Each lolN is ten references to lol(N-1), and lol1 is ten
    // "&lol;". Fully expanded, "&lol9;" would be 10^9 copies of "lol".
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY lol%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&lol%1;").arg(i == 1 ? QString() : QString::number(i - 1)).repeated(10))
                      .toUtf8();
    laughs += "]><Book><Contacts><Contact First=\"&lol9;\"/></Contacts></Book>";
    const TPreviewGrid bomb = xml(laughs);
    // Passes either when the loader refuses the document or when the expansion stays under a
    // million characters in the first cell.
    EXPECT_LE(bomb.rows.size(), 1);
    if (!bomb.rows.isEmpty())
        EXPECT_LT(bomb.rows[0].value(0).size(), 1000000);
}

TEST(GridConversions, IntegersTruthAndDates)
{
    // Each case gives a cell, the bound passed in, and the expected result.
    struct IntCase {
        const char* cell;
        int bound;
        int value;
    };
    // Reading the cases: "7" over bound 6 gives 0, while "-3" under bound 6 is kept. Non-digits
    // give 0. The bound itself, 4 of 4, is allowed. " 2 " with bound 1 gives 0. Bound 0 lets 99
    // through.
    for (const IntCase& c : {IntCase{"7", 6, 0}, IntCase{"-3", 6, -3}, IntCase{"abc", 6, 0}, IntCase{"4", 4, 4},
                             IntCase{" 2 ", 1, 0}, IntCase{"99", 0, 99}})
        EXPECT_EQ(StrToIntBounded(QString::fromLatin1(c.cell), c.bound), c.value) << c.cell;
    // Case folding covers ASCII letters only, so É and é differ.
    EXPECT_TRUE(SameTextAscii(QStringLiteral("TRUE"), QStringLiteral("true")));
    EXPECT_FALSE(SameTextAscii(QStringLiteral("yes"), QStringLiteral("true")));
    EXPECT_FALSE(SameTextAscii(QStringLiteral("\u00C9"), QStringLiteral("\u00E9")));

    TImportSettings s;
    struct DateCase {
        const char* cell;
        bool ok;
        const char* date;
    };
    // With default settings, days come first and "/" separates the parts; a time may follow. Other
    // accepted shapes are an ISO date or date-time, surrounding spaces, and extra leading zeros
    // ("007" is day 7). An empty cell is accepted as no date. Refused are day 31 of February, a
    // two-digit year, four parts, hour 25, and words.
    const DateCase dates[] = {{"", true, ""},
                              {"31/12/2023", true, "2023-12-31T00:00:00"},
                              {"1/2/2024 9:05", true, "2024-02-01T09:05:00"},
                              {"2024-02-29", true, "2024-02-29T00:00:00"},
                              {"2024-02-29T13:14:15", true, "2024-02-29T13:14:15"},
                              {"007/03/2024", true, "2024-03-07T00:00:00"},
                              {" 31/12/2023 ", true, "2023-12-31T00:00:00"},
                              {"31/02/2023", false, ""},
                              {"12/3/99", false, ""},
                              {"1/2/3/2024", false, ""},
                              {"2023-12-31 25:00:00", false, ""},
                              {"tomorrow", false, ""}};
    for (const DateCase& c : dates) {
        // Starting from "unset" shows that an accepted empty cell really overwrites the output
        // with an empty string.
        QString date = QStringLiteral("unset");
        EXPECT_EQ(ReadDateCell(QString::fromLatin1(c.cell), s, &date), c.ok) << c.cell;
        if (c.ok)
            EXPECT_EQ(date, QString::fromLatin1(c.date)) << c.cell;
    }
    s.dateDelimiter = QStringLiteral(".");
    QString dotted;
    // With "." as the delimiter, "5.6.2021" is read as 5 June.
    EXPECT_TRUE(ReadDateCell(QStringLiteral("5.6.2021"), s, &dotted));
    EXPECT_EQ(dotted, QStringLiteral("2021-06-05T00:00:00"));
    // With "-" between the parts a cell shaped like an ISO date is still read as one.
    s.dateDelimiter = QStringLiteral("-");
    QString dashed;
    EXPECT_TRUE(ReadDateCell(QStringLiteral("5-6-2021"), s, &dashed));
    EXPECT_EQ(dashed, QStringLiteral("2021-06-05T00:00:00"));
    // This is refused even though "007/03/2024" was read as day 7. A four-digit first part takes
    // the ISO path, where 2024 is no day, and is not retried as day-month-year.
    EXPECT_FALSE(ReadDateCell(QStringLiteral("0012-03-2024"), s, &dashed));
}

namespace {

class ImportFiles : public qvtest::ImportDatabase {
protected:
    // The library texts are reset before the database setup. That way a field name changed by one
    // test, such as "Titolo" below, does not carry into the next.
    void SetUp() override
    {
        ResetLibraryTexts();
        ImportDatabase::SetUp();
    }

    // Wraps the fixture's client, the given settings, the shared grid and the view into one job,
    // then runs the step on it. Tests fill `grid` before calling this.
    TStepAnswer run(TStepAnswer (*step)(TImportJob&), const TImportSettings& settings)
    {
        TImportJob job{*client, settings, grid, &view};
        return step(job);
    }

    // Writes the bytes under the test directory and returns the full path. Parent folders are
    // created first, so nested names like "notes/b.txt" work.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        return path;
    }

    // Reads back what a step wrote through the served database's own client, not the job's client.
    std::optional<orm::ResultTable> table(const QString& sql)
    {
        return served->client(false)->query(sql);
    }

    TPreviewGrid grid;
    QTextEdit view;
};

}  // namespace

TEST_F(ImportFiles, GridRowsBecomeRecordsOfEachDestination)
{
    // Contacts: the full-name rule and Role 0.
    grid.captions = {ARR_CONTACTFIELD_21, ARR_CONTACTFIELD_2, ARR_CONTACTFIELD_1, ARR_CONTACTFIELD_8, QString()};
    // The empty last caption makes its column ignored. The first row has only the first column
    // filled, and it becomes the full name "Acme". Last name then first name gives "Rossi Anna",
    // and a first name alone gives "Luca". "01/02/1980" is read day-first, as 1 February.
    grid.rows = {{"Acme", "", "", "", "ignored"}, {"", "Rossi", "Anna", "01/02/1980", "x"}, {"", "", "Luca", "", ""}};
    TImportSettings contacts;
    contacts.destination = dsContacts;
    TStepAnswer a = run(ImportFromGrid, contacts);
    EXPECT_EQ(a.outcome.FinishLines(), QStringList({"Imported 3/3 items.", "Import completed successfully."}));
    // Ordering by ID follows the grid's row order.
    auto rows = table(QStringLiteral("SELECT FullName, PrivateBirthDate, Role FROM Contacts ORDER BY ID"));
    ASSERT_TRUE(rows && rows->rowCount() == 3);
    EXPECT_EQ(rows->text(0, 0), QStringLiteral("Acme"));
    EXPECT_EQ(rows->text(1, 0), QStringLiteral("Rossi Anna"));
    EXPECT_EQ(rows->text(1, 1), QStringLiteral("1980-02-01T00:00:00"));
    EXPECT_EQ(rows->text(2, 0), QStringLiteral("Luca"));
    EXPECT_TRUE(rows->text(2, 1).isEmpty()) << "an empty date cell is no date";
    EXPECT_EQ(rows->int64(0, 2), 0);

    // Passwords: Base64 of the code-page bytes, read back as the vault reads them.
    grid.captions = {ARR_PASSWORDFIELD_1, ARR_PASSWORDFIELD_4};
    // "ö" becomes the single code-page byte 0xF6 before Base64, so the stored bytes are "sch\xF6n"
    // rather than UTF-8.
    grid.rows = {{"Bank", "sch\u00F6n"}};
    TImportSettings passwords;
    passwords.destination = dsPasswords;
    EXPECT_FALSE(run(ImportFromGrid, passwords).outcome.failed);
    rows = table(QStringLiteral("SELECT Password, Kind, Parent FROM Password WHERE Title='Bank'"));
    ASSERT_TRUE(rows && rows->rowCount() == 1);
    EXPECT_EQ(fromCodePageBytes(QByteArray::fromBase64(rows->text(0, 0).toLatin1())), QStringLiteral("sch\u00F6n"));
    EXPECT_EQ(QByteArray::fromBase64(rows->text(0, 0).toLatin1()), QByteArray("sch\xF6n"));
    EXPECT_EQ(rows->int64(0, 1), 1);
    EXPECT_EQ(rows->int64(0, 2), -1);

    // Agenda: bounded integers and the true text.
    grid.captions = {ARR_AGENDAFIELD_1, ARR_AGENDAFIELD_3, ARR_AGENDAFIELD_4, ARR_AGENDAFIELD_8};
    // "7" is over the priority column's bound and is stored as 0, while 3 and -3 are kept. AllDay
    // is 1 only for "TRUE", matched ignoring ASCII case; "yes" gives 0.
    grid.rows = {{"Call", "7", "-3", "TRUE"}, {"Visit", "3", "1", "yes"}};
    TImportSettings agenda;
    agenda.destination = dsAgenda;
    EXPECT_FALSE(run(ImportFromGrid, agenda).outcome.failed);
    rows = table(QStringLiteral("SELECT Priority, Kind, AllDay FROM Agenda ORDER BY ID"));
    ASSERT_TRUE(rows && rows->rowCount() == 2);
    EXPECT_EQ(rows->int64(0, 0), 0);
    EXPECT_EQ(rows->int64(0, 1), -3);
    EXPECT_EQ(rows->int64(0, 2), 1);
    EXPECT_EQ(rows->int64(1, 0), 3);
    EXPECT_EQ(rows->int64(1, 2), 0);
}

TEST_F(ImportFiles, ABadDateCellWritesNothingAndNamesRowAndValue)
{
    grid.captions = {ARR_PROJECTFIELD_1, ARR_PROJECTFIELD_4};
    // The second row's day 32 cannot be read. The expected message names it as row 2 with the cell
    // text.
    grid.rows = {{"One", "01/01/2024"}, {"Two", "32/01/2024"}};
    TImportSettings projects;
    projects.destination = dsProjects;
    const TStepAnswer a = run(ImportFromGrid, projects);
    EXPECT_EQ(a.outcome.FinishLines(), QStringList({"Imported 0/0 items.", "Import completed with errors.",
                                                    FormatText(MSG_ERRDATE, {"2", "32/01/2024"})}));
    // Nothing is written, not even the valid first row, and both counts are 0.
    EXPECT_EQ(rows(QStringLiteral("Projects")), 0);
}

TEST_F(ImportFiles, ATranslatedFieldNameStillFindsItsColumn)
{
    // Captions are matched against the current field-name text. After the rename, "Titolo" finds
    // the title column and "Title" matches nothing.
    ARR_PROJECTFIELD_1 = QStringLiteral("Titolo");
    grid.captions = {QStringLiteral("Titolo"), QStringLiteral("Title")};
    grid.rows = {{"Ponte", "ignored: no longer a field name"}};
    TImportSettings projects;
    projects.destination = dsProjects;
    EXPECT_FALSE(run(ImportFromGrid, projects).outcome.failed);
    // Restores the default texts right away, so the failure messages of the checks below use the
    // usual names.
    ResetLibraryTexts();
    const auto t = table(QStringLiteral("SELECT Title FROM Projects"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Ponte"));
}

TEST_F(ImportFiles, NotesFromTextAndRtfFiles)
{
    // Only `chosen` fixes the folder. The other files test which names the folder scan picks up.
    const QString chosen = file("notes/b.txt", "uno\ndue\ntr\xC3\xA9");
    file("notes/a.TXT", "caf\xC3\xA9 utf-8");
    file("notes/c.Txt", "c");
    file("notes/.hidden.txt", "h");
    file("notes/d.rtf", "{\\rtf1 not this one}");
    QDir().mkpath(dir.file("notes/folder.txt"));
    TImportSettings folder;
    folder.destination = dsNotes;
    folder.fileName = chosen;
    folder.wholeFolder = true;
    // The scan matches ".txt" in any letter case and includes a hidden file. It excludes the .rtf
    // file and a directory whose name ends in ".txt". Names are sorted, which puts ".hidden.txt"
    // first.
    EXPECT_EQ(NoteFiles(folder), QStringList({dir.file("notes/.hidden.txt"), dir.file("notes/a.TXT"), chosen,
                                              dir.file("notes/c.Txt")}));
    EXPECT_FALSE(run(ImportFromTextFiles, folder).outcome.failed);
    auto t = table(QStringLiteral("SELECT Title, Text, Note, Parent, Kind FROM Notes ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == 4);
    // Row 1 is a.TXT, read as UTF-8.
    EXPECT_EQ(t->text(1, 0), QStringLiteral("a.TXT"));
    EXPECT_EQ(t->text(1, 1), QStringLiteral("caf\u00E9 utf-8"));
    // In the Text column, line feeds become "\r\n"; the Note column holds RTF.
    EXPECT_EQ(t->text(2, 1), QStringLiteral("uno\r\ndue\r\ntr\u00E9"));
    EXPECT_TRUE(t->text(2, 2).startsWith(QStringLiteral("{\\rtf1")));
    // Every note gets Parent -1 and Kind 1.
    EXPECT_EQ(t->int64(2, 3), -1);
    EXPECT_EQ(t->int64(2, 4), 1);

    // An .rtf file under the text type is read as RTF: the extension decides.
    TImportSettings rtf;
    rtf.destination = dsNotes;
    rtf.inputType = itText;
    rtf.fileName = file("one.rtf", "{\\rtf1\\ansi {\\b Bold} words\\par}");
    EXPECT_FALSE(run(ImportFromTextFiles, rtf).outcome.failed);
    t = table(QStringLiteral("SELECT Text FROM Notes WHERE Title='one.rtf'"));
    ASSERT_TRUE(t && t->rowCount() == 1);
    // The bold group's text and the plain words end up as the note's plain text.
    EXPECT_EQ(t->text(0, 0).trimmed(), QStringLiteral("Bold words"));

    // A missing file, another extension and unreadable RTF are errors; nothing more is written.
    const int before = rows(QStringLiteral("Notes"));
    // Each bad input runs as a separate job.
    for (const QString& bad : {dir.file("missing.txt"), file("x.doc", "doc"), file("broken.rtf", "not rtf at all")}) {
        SCOPED_TRACE(bad.toStdString());
        TImportSettings s;
        s.destination = dsNotes;
        s.fileName = bad;
        const TStepAnswer a = run(ImportFromTextFiles, s);
        EXPECT_TRUE(a.outcome.failed);
        EXPECT_EQ(a.outcome.FinishLines().value(1), QStringLiteral("Import completed with errors."));
    }
    EXPECT_EQ(rows(QStringLiteral("Notes")), before);
}

TEST_F(ImportFiles, VCardAndICalendarFilesAreWrittenWholeOrNotAtAll)
{
    TImportSettings cards;
    cards.destination = dsContacts;
    // Three cards, the last with a UTF-8 "é".
    cards.fileName = file("three.vcf", "BEGIN:VCARD\nN:Uno;A;;;\nEND:VCARD\nBEGIN:VCARD\nN:Due;B;;;\nEND:VCARD\n"
                                       "BEGIN:VCARD\nN:Tr\xC3\xA9;C;;;\nEND:VCARD\n");
    EXPECT_EQ(run(ImportFromVCard, cards).outcome.FinishLines(),
              QStringList({"Imported 3/3 items.", "Import completed successfully."}));
    // A file with no VCARD block fails with MSG_ERRNOITEMS and counts 0/0.
    cards.fileName = file("none.vcf", "BEGIN:VCALENDAR\nEND:VCALENDAR\n");
    EXPECT_EQ(run(ImportFromVCard, cards).outcome.FinishLines(),
              QStringList({"Imported 0/0 items.", "Import completed with errors.", MSG_ERRNOITEMS}));
    // The single 0xE9 byte is not valid UTF-8. The whole file is refused with one item not
    // imported, and the Contacts count stays at the 3 from the first file.
    cards.fileName = file("latin1.vcf", "BEGIN:VCARD\nN:Tr\xE9;C;;;\nEND:VCARD\n");
    const TStepAnswer refused = run(ImportFromVCard, cards);
    EXPECT_EQ(refused.outcome.error, FormatText(MSG_NONEIMPORTED, {"1"}));
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 3);

    TImportSettings events;
    events.destination = dsAgenda;
    // Neither event sits in a VCALENDAR block. The second has a dashed DTSTART, and the whole file
    // fails.
    events.fileName = file("bad.ics", "BEGIN:VEVENT\nDTSTART:20240101T100000\nEND:VEVENT\n"
                                      "BEGIN:VEVENT\nDTSTART:2024-01-02\nEND:VEVENT\n");
    EXPECT_TRUE(run(ImportFromICalendar, events).outcome.failed);
    events.fileName = file("empty.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR\n");
    EXPECT_EQ(run(ImportFromICalendar, events).outcome.error, MSG_ERRNOITEMS);
    // Zero rows after both files shows that bad.ics's first, valid event was not written either.
    EXPECT_EQ(rows(QStringLiteral("Agenda")), 0);
    events.fileName = file("two.ics", "BEGIN:VEVENT\nDTSTART:20240101T100000\nSUMMARY:A\nEND:VEVENT\n"
                                      "BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240102\nSUMMARY:B\nEND:VEVENT\n");
    EXPECT_FALSE(run(ImportFromICalendar, events).outcome.failed);
    EXPECT_EQ(rows(QStringLiteral("Agenda")), 2);
}

TEST_F(ImportFiles, FilesOverTheLimitAreRefusedWithAMessage)
{
    // Text for the first 1000 bytes that the byte check reads, then a hole.
    const QString cards = file("huge.vcf", "BEGIN:VCARD\nNOTE:" + QByteArray(2000, 'x') + "\nEND:VCARD\n");
    const QString notes = file("huge.txt", "text");
    for (const QString& path : {cards, notes}) {
        QFile f(path);
        ASSERT_TRUE(f.resize(kMaxImportFileBytes + 1));  // sparse: nothing is written
    }
    TImportSettings s;
    s.destination = dsContacts;
    s.fileName = cards;
    const TStepAnswer refused = run(ImportFromVCard, s);
    EXPECT_FALSE(refused.accepted);
    // Both refusals have accepted set to false and a text that names the size limit.
    EXPECT_TRUE(refused.refusal.contains(QStringLiteral("64 MiB"))) << refused.refusal.toStdString();
    s.destination = dsNotes;
    s.fileName = notes;
    const TStepAnswer failed = run(ImportFromTextFiles, s);
    EXPECT_FALSE(failed.accepted);
    EXPECT_TRUE(failed.refusal.contains(QStringLiteral("64 MiB"))) << failed.refusal.toStdString();
    // Neither oversized file wrote a row.
    EXPECT_EQ(rows(QStringLiteral("Contacts")) + rows(QStringLiteral("Notes")), 0);
}
