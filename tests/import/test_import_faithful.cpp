// Imports that store exactly what the file says, or say what they could not
// read and store nothing of it: cards and events as real programs write them
// (inline agents, soft breaks, folds inside a letter, repeated properties,
// times in a daylight-saving change), records that cannot be read listed
// and asked about, and files broken part-way refused with where they broke.

#include "import/filewriters.h"
#include "import/importform.h"
#include "import/gridreaders.h"
#include "import/importfile.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"
#include "import/notestyles.h"
#include "platform/richtext/richtext.h"
#include "tests/import/test_import_support.h"

#include "tests/support/scriptedprompter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <ctime>

using namespace qvintake;

namespace {

class ImportFaithful : public qvtest::ImportDatabase {
protected:
    void SetUp() override
    {
        ResetLibraryTexts();
        previousZone_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Rome");
        tzset();
        ImportDatabase::SetUp();
    }
    void TearDown() override
    {
        ImportDatabase::TearDown();
        qputenv("TZ", previousZone_);
        tzset();
    }

    // Imports a file with a writer (or a preview loader); `answer` is what
    // the question about unreadable records gets, and `asked` records it.
    TStepAnswer run(TStepAnswer (*step)(TImportJob&), int destination, const QByteArray& bytes, bool answer = false)
    {
        const QString path = dir.file(QStringLiteral("f%1.dat").arg(++files_));
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        settings = TImportSettings();
        settings.destination = destination;
        settings.fileName = path;
        settings.recordsTag = QStringLiteral("Contacts");
        settings.recordTag = QStringLiteral("Contact");
        asked = TReadProblem();
        askedReadable = -1;
        TImportJob job{*client, settings, grid, &view};
        job.confirmPartial = [&](const TReadProblem& problem, qint64 readable) {
            asked = problem;
            askedReadable = readable;
            return answer;
        };
        return step(job);
    }

    // The rows of a query, each as its texts.
    QList<QStringList> stored(const QString& sql) const
    {
        QList<QStringList> out;
        const auto t = served->client(false)->query(sql);
        EXPECT_TRUE(t.has_value());
        for (int r = 0; t && r < t->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < t->columnCount(); ++c)
                row.append(t->text(r, c));
            out.append(row);
        }
        return out;
    }

    TImportSettings settings;
    TPreviewGrid grid;
    QTextEdit view;
    TReadProblem asked;
    qint64 askedReadable = -1;

private:
    QByteArray previousZone_;
    int files_ = 0;
};

const char kContactColumns[] =
    "SELECT FullName, PrivateLastName, PrivateFirstName, WorkCompany, PrivateTelephone, PrivateEMail, "
    "PrivateAddress, WorkAddress, WorkCountry FROM Contacts ORDER BY ID";

const QStringList kSuccess = {"Imported 1/1 items.", "Import completed successfully."};

}  // namespace

TEST_F(ImportFaithful, CardsComeInWholeAsAddressBooksWriteThem)
{
    struct Case {
        const char* name;
        QByteArray card;  // between BEGIN:VCARD and END:VCARD
        QStringList row;  // FullName, last, first, company, phone, mail, home street, work street, work country
    };
    const Case cases[] = {
        {"an inline 2.1 AGENT does not end the card",
         "VERSION:2.1\r\nN:Rossi;Anna\r\nAGENT:BEGIN:VCARD\r\nVERSION:2.1\r\nN:Segretaria;Sara\r\nTEL:111\r\n"
         "END:VCARD\r\nTEL;WORK:06 123\r\nEMAIL;INTERNET:anna@example.com\r\n",
         {"Rossi Anna", "Rossi", "Anna", "", "06 123", "anna@example.com", "", "", ""}},
        {"an AGENT whose card starts on the next line",
         "VERSION:2.1\r\nN:Rossi;Anna\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Segretaria;Sara\r\nEND:VCARD\r\nTEL:06 123\r\n",
         {"Rossi Anna", "Rossi", "Anna", "", "06 123", "", "", "", ""}},
        {"a 3.0 AGENT escaped in its value",
         "VERSION:3.0\r\nN:Rossi;Anna;;;\r\nAGENT:BEGIN:VCARD\\nFN:Sara\\nTEL:111\\nEND:VCARD\r\nTEL:06 123\r\n",
         {"Rossi Anna", "Rossi", "Anna", "", "06 123", "", "", "", ""}},
        {"soft breaks join the next line only",
         "VERSION:2.1\r\nN:Bianchi;Luca\r\nADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Via=\r\n Roma 1;Roma;;00100;Italia\r\n"
         "ADR;WORK;ENCODING=QUOTED-PRINTABLE:;;Corso Como 5;Milano;;20154;Ital=\r\nia=\r\n   \r\n",
         {"Bianchi Luca", "Bianchi", "Luca", "", "", "", "Via Roma 1", "Corso Como 5", "Italia"}},
        {"a fold inside a UTF-8 letter",
         "VERSION:3.0\r\nN:Niccol\xC3\r\n \xB2;Jos\xC3\xA9;;;\r\n",
         {"Niccol\u00F2 Jos\u00E9", "Niccol\u00F2", "Jos\u00E9", "", "", "", "", "", ""}},
        {"CHARSET=UTF-16 in quoted-printable",
         "VERSION:2.1\r\nN;CHARSET=UTF-16;ENCODING=QUOTED-PRINTABLE:=FE=FF=00R=00o=00s=00s=00i=00;=00A=00n=00n=00a\r\n",
         {"Rossi Anna", "Rossi", "Anna", "", "", "", "", "", ""}},
        {"CHARSET=windows-1252 in 8-bit bytes",
         "VERSION:2.1\r\nN;CHARSET=windows-1252:Caf\xE9;Jos\xE9\r\n",
         {"Caf\u00E9 Jos\u00E9", "Caf\u00E9", "Jos\u00E9", "", "", "", "", "", ""}},
        {"the first N and ORG are kept",
         "VERSION:3.0\r\nN:Primo;Nome;;;\r\nORG:Prima Srl\r\nN:Secondo;Altro;;;\r\nORG:Seconda Spa\r\n",
         {"Primo Nome", "Primo", "Nome", "Prima Srl", "", "", "", "", ""}},
        {"FN and no N name the person, not the company",
         "VERSION:4.0\r\nFN:Sample Person\r\nORG:Sample Ltd\r\n",
         {"Sample Person", "", "", "Sample Ltd", "", "", "", "", ""}},
        {"an empty N takes FN too", "VERSION:3.0\r\nN:;;;;\r\nFN:Sample Person\r\n",
         {"Sample Person", "", "", "", "", "", "", "", ""}},
        {"blank lines after a text add nothing and end nothing",
         "VERSION:3.0\r\nFN:Sample Person\r\n\r\n   \r\nTEL:06 1\r\n\r\n",
         {"Sample Person", "", "", "", "06 1", "", "", "", ""}},
        {"what is not stored is never judged",
         "VERSION:2.1\r\nN:Verdi;Ada\r\nNOTE;ENCODING=QUOTED-PRINTABLE:caff=E8 =80\r\nX-RAW:\xE9\x01\r\n"
         "PHOTO;ENCODING=BASE64:not base64 \xFF\r\n",
         {"Verdi Ada", "Verdi", "Ada", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        served->db->execute(QStringLiteral("DELETE FROM Contacts"));
        const TStepAnswer a = run(ImportFromVCard, dsContacts, "BEGIN:VCARD\r\n" + c.card + "END:VCARD\r\n");
        EXPECT_EQ(a.outcome.FinishLines(), kSuccess);
        EXPECT_EQ(stored(QString::fromLatin1(kContactColumns)), QList<QStringList>({c.row}));
        EXPECT_EQ(askedReadable, -1) << "nothing to ask";
    }
}

TEST_F(ImportFaithful, UnreadableCardsAreListedAndLeftOutOnlyWhenTheUserSaysSo)
{
    const QByteArray file = "BEGIN:VCARD\r\nN:Uno;A;;;\r\nEND:VCARD\r\n"                               // 1, lines 1-3
                            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Caf\xE9;B\r\nEND:VCARD\r\n"                // 2, line 6
                            "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:Euro =80;C\r\nEND:VCARD\r\n"    // 3, line 9
                            "BEGIN:VCARD\r\nN;CHARSET=x-klingon:D;D\r\nEND:VCARD\r\n"                   // 4, line 12
                            "BEGIN:VCARD\r\nTEL:06\x01" "1\r\nEND:VCARD\r\n"                             // 5, line 15
                            "BEGIN:VCARD\r\nN:Due;E;;;\r\nEND:VCARD\r\n\x1A";                            // 6
    // No: nothing is written.
    const TStepAnswer none = run(ImportFromVCard, dsContacts, file, false);
    EXPECT_EQ(none.outcome.FinishLines(),
              QStringList({"Imported 0/0 items.", "Import completed with errors.", FormatText(MSG_NONEIMPORTED, {"4"})}));
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 0);
    EXPECT_EQ(askedReadable, 2);
    ASSERT_EQ(asked.skipped.size(), 4);
    struct Listed {
        qint64 number, line;
        QString why;
    };
    const Listed listed[] = {
        {2, 6, FormatText(MSG_WHYNOTUTF8, {"6", "0xE9"})},
        {3, 9, FormatText(MSG_WHYDECODED, {"N", "UTF-8"})},
        {4, 12, FormatText(MSG_WHYCHARSET, {"x-klingon"})},
        {5, 15, FormatText(MSG_WHYCONTROL, {"7", "0x01"})},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asked.skipped[i].number, listed[i].number);
        EXPECT_EQ(asked.skipped[i].line, listed[i].line);
        EXPECT_EQ(asked.skipped[i].why, listed[i].why);
    }
    EXPECT_TRUE(PartialQuestion(asked, askedReadable).startsWith(QStringLiteral("4 of the 6 records")));

    // Yes: the readable ones, and the finish page says how many were left out.
    const TStepAnswer some = run(ImportFromVCard, dsContacts, file, true);
    EXPECT_EQ(some.outcome.FinishLines(), QStringList({"Imported 2/2 items.", "Import completed with errors.",
                                                       FormatText(MSG_LEFTOUT, {"4"})}));
    EXPECT_EQ(stored(QStringLiteral("SELECT FullName FROM Contacts ORDER BY ID")),
              QList<QStringList>({{"Uno A"}, {"Due E"}}));
}

TEST_F(ImportFaithful, BrokenFilesWriteNothingAndSayWhere)
{
    struct Case {
        const char* name;
        TStepAnswer (*step)(TImportJob&);
        int destination;
        QByteArray bytes;
        QString message;  // the refusal of a preview, the error of a writer
    };
    const auto at = [](int line, int column, const QString& what) {
        return FormatText(MSG_ERRSTRUCTURE, {QString::number(line), QString::number(column), what});
    };
    const Case cases[] = {
        {"a card never ended", ImportFromVCard, dsContacts,
         "BEGIN:VCARD\r\nN:Uno;A;;;\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:Due;B;;;\r\nTEL:1\r\n", at(4, 1, MSG_CARDNOTENDED)},
        {"a card begun inside another", ImportFromVCard, dsContacts,
         "BEGIN:VCARD\r\nN:Uno;A;;;\r\nBEGIN:VCARD\r\nN:Due;B;;;\r\nEND:VCARD\r\n", at(1, 1, MSG_CARDNOTENDED)},
        {"an agent's card never ended", ImportFromVCard, dsContacts,
         "BEGIN:VCARD\r\nN:Uno;A;;;\r\nAGENT:BEGIN:VCARD\r\nN:Due;B;;;\r\nEND:VCARD\r\n", at(1, 1, MSG_CARDNOTENDED)},
        {"an event never ended", ImportFromICalendar, dsAgenda,
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240101T100000\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nDTSTART:20240102T100000\r\nEND:VCALENDAR\r\n",
         at(5, 1, MSG_EVENTNOTENDED)},
        {"a calendar never ended", ImportFromICalendar, dsAgenda,
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240101T100000\r\nEND:VEVENT\r\n", at(1, 1, MSG_CALENDARNOTENDED)},
        {"XML with a tag never closed after three records", LoadXmlPreviewStep, dsContacts,
         "<Book>\n<Contacts>\n<Contact A=\"1\"/>\n<Contact A=\"2\"/>\n<Contact A=\"3\"/>\n<Contact A=\"4\">\n</Contacts>\n"
         "</Book>\n",
         at(7, 11, FormatText(MSG_XMLBROKEN, {"Opening and ending tag mismatch."}))},
        {"CSV with a quote never closed", LoadCsvPreviewStep, dsProjects,
         "Uno;\"primo\"\r\nDue;\"secondo;x\r\nTre;terzo\r\n", at(2, 5, MSG_QUOTENOTCLOSED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.csvDelimiter = QStringLiteral(";");
        const TStepAnswer a = run(c.step, c.destination, c.bytes);
        if (c.step == LoadXmlPreviewStep || c.step == LoadCsvPreviewStep) {
            EXPECT_FALSE(a.accepted) << "the wizard stays where it was";
            EXPECT_EQ(a.refusal, c.message);
            EXPECT_TRUE(grid.rows.isEmpty());
        } else {
            EXPECT_EQ(a.outcome.FinishLines(),
                      QStringList({"Imported 0/0 items.", "Import completed with errors.", c.message}));
        }
    }
    EXPECT_EQ(rows(QStringLiteral("Contacts")) + rows(QStringLiteral("Agenda")) + rows(QStringLiteral("Projects")), 0);
}

TEST_F(ImportFaithful, EventsComeInWholeAsCalendarsWriteThem)
{
    struct Case {
        const char* name;
        QByteArray event;  // between BEGIN:VEVENT and END:VEVENT
        QStringList row;   // Title, Place, Note, DateFrom, DateTo
    };
    const Case cases[] = {
        {"blank lines add nothing",
         "DTSTART:20240105T100000\r\nSUMMARY:Riunione\r\n\r\n  \r\nDESCRIPTION:Primo punto\r\n\r\nsecondo punto\r\n",
         {"Riunione", "", "Primo punto\nsecondo punto", "2024-01-05T10:00:00", "2024-01-05T10:00:17"}},
        {"a prose line repeating a property continues the description",
         "DTSTART:20240105T100000\r\nSUMMARY:Consiglio\r\nDESCRIPTION:Ordine del giorno:\r\n"
         "Summary: budget review\r\nLOCATION:Sala 2\r\n",
         {"Consiglio", "Sala 2", "Ordine del giorno:\nSummary: budget review",
          "2024-01-05T10:00:00", "2024-01-05T10:00:17"}},
        {"the first DTSTART, DTEND, SUMMARY and LOCATION are kept",
         "DTSTART:20240105T100000\r\nDTEND:20240105T110000\r\nSUMMARY:Primo\r\nLOCATION:Qui\r\n"
         "DTSTART:20240106T100000\r\nDTEND:20240106T120000\r\nSUMMARY:Secondo\r\nLOCATION:L\u00E0\r\n",
         {"Primo", "Qui", "", "2024-01-05T10:00:00", "2024-01-05T11:00:00"}},
        {"a fold inside a UTF-8 letter",
         "DTSTART:20240105T100000\r\nSUMMARY:Caff\xC3\r\n \xA8 con Niccol\xC3\xB2\r\n",
         {"Caff\u00E8 con Niccol\u00F2", "", "", "2024-01-05T10:00:00", "2024-01-05T10:00:17"}},
        {"a DTSTAMP without seconds is not judged",
         "DTSTAMP:20240101T1000Z\r\nCREATED:yesterday\r\nDTSTART:20240105T100000\r\nSUMMARY:Ok\r\n",
         {"Ok", "", "", "2024-01-05T10:00:00", "2024-01-05T10:00:17"}},
        // Rome is the local zone here; New York's times land an hour or six after.
        {"a local time a spring change skips takes the offset before it",
         "DTSTART;TZID=America/New_York:20240310T023000\r\nDTEND;TZID=America/New_York:20240310T040000\r\n",
         {"", "", "", "2024-03-10T08:30:00", "2024-03-10T09:00:00"}},
        {"a local time an autumn change repeats is its first",
         "DTSTART;TZID=America/New_York:20241103T013000\r\nDTEND;TZID=America/New_York:20241103T030000\r\n",
         {"", "", "", "2024-11-03T06:30:00", "2024-11-03T09:00:00"}},
        {"in Rome itself, 02:30 of the spring change is 03:30",
         "DTSTART;TZID=Europe/Rome:20240331T023000\r\n",
         {"", "", "", "2024-03-31T03:30:00", "2024-03-31T03:30:17"}},
        {"the file's own zone: skipped and repeated times too",
         "DTSTART;TZID=Own:20241006T023000\r\nDTEND;TZID=Own:20240407T023000\r\n",
         {"", "", "", "2024-10-05T18:30:00", "2024-10-05T18:30:17"}},
    };
    const QByteArray ownZone = "BEGIN:VTIMEZONE\r\nTZID:Own\r\n"
                               "BEGIN:STANDARD\r\nDTSTART:19700405T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU\r\n"
                               "TZOFFSETFROM:+1100\r\nTZOFFSETTO:+1000\r\nEND:STANDARD\r\n"
                               "BEGIN:DAYLIGHT\r\nDTSTART:19701004T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=1SU\r\n"
                               "TZOFFSETFROM:+1000\r\nTZOFFSETTO:+1100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        served->db->execute(QStringLiteral("DELETE FROM Agenda"));
        const TStepAnswer a = run(ImportFromICalendar, dsAgenda,
                                  "BEGIN:VCALENDAR\r\n" + ownZone + "BEGIN:VEVENT\r\n" + c.event
                                      + "END:VEVENT\r\nEND:VCALENDAR\r\n");
        EXPECT_EQ(a.outcome.FinishLines(), kSuccess);
        EXPECT_EQ(stored(QStringLiteral("SELECT Title, Place, Note, DateFrom, DateTo FROM Agenda")),
                  QList<QStringList>({c.row}));
    }
    // The file's zone: a time its April change repeats is the first (daylight, +11).
    TiCalendar calendar;
    QString error;
    ASSERT_TRUE(calendar.LoadFromBytes("BEGIN:VCALENDAR\r\n" + ownZone
                                           + "BEGIN:VEVENT\r\nDTSTART;TZID=Own:20240407T023000\r\nEND:VEVENT\r\n"
                                             "END:VCALENDAR\r\n",
                                       &error))
        << error.toStdString();
    EXPECT_EQ(calendar.Item(0)->Start, QStringLiteral("2024-04-06T17:30:00"));
}

TEST_F(ImportFaithful, UnreadableEventsAreListedAndLeftOut)
{
    const QByteArray file = "BEGIN:VCALENDAR\r\n"
                            "BEGIN:VEVENT\r\nDTSTART:20240101T100000\r\nSUMMARY:Buono\r\nEND:VEVENT\r\n"  // 1
                            "BEGIN:VEVENT\r\nSUMMARY:Senza inizio\r\nEND:VEVENT\r\n"                      // 2, line 6
                            "BEGIN:VEVENT\r\nDTSTART:20240102T100000\r\nSUMMARY:Caf\xE9\r\nEND:VEVENT\r\n"  // 3, line 11
                            "BEGIN:VEVENT\r\nDTSTART:2024-01-03\r\nEND:VEVENT\r\n"                        // 4, line 14
                            "BEGIN:VEVENT\r\nDTSTART:20240104T100000\r\nSUMMARY:Ancora\r\nEND:VEVENT\r\n"
                            "END:VCALENDAR\r\n";
    EXPECT_EQ(run(ImportFromICalendar, dsAgenda, file, false).outcome.error, FormatText(MSG_NONEIMPORTED, {"3"}));
    EXPECT_EQ(rows(QStringLiteral("Agenda")), 0);
    ASSERT_EQ(asked.skipped.size(), 3);
    EXPECT_EQ(asked.skipped[0].number, 2);
    EXPECT_EQ(asked.skipped[0].line, 6);
    EXPECT_EQ(asked.skipped[0].why, MSG_WHYNODTSTART);
    EXPECT_EQ(asked.skipped[1].line, 11);
    EXPECT_EQ(asked.skipped[1].why, FormatText(MSG_WHYNOTUTF8, {"12", "0xE9"}));
    EXPECT_EQ(asked.skipped[2].why, FormatText(MSG_WHYDATETIME, {"2024-01-03"}));

    EXPECT_EQ(run(ImportFromICalendar, dsAgenda, file, true).outcome.FinishLines(),
              QStringList({"Imported 2/2 items.", "Import completed with errors.", FormatText(MSG_LEFTOUT, {"3"})}));
    EXPECT_EQ(stored(QStringLiteral("SELECT Title FROM Agenda ORDER BY ID")),
              QList<QStringList>({{"Buono"}, {"Ancora"}}));
}

TEST_F(ImportFaithful, CsvHeaderOnlyHoldsNothingAndUnreadableRowsAreAskedAbout)
{
    settings.csvHeader = true;
    const auto preview = [&](const QByteArray& bytes) {
        const QString path = dir.file(QStringLiteral("rows.csv"));
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        settings.fileName = path;
        settings.destination = dsProjects;
        settings.inputType = itCsv;
        settings.fromLine = 1;
        TImportJob job{*client, settings, grid, &view};
        return LoadCsvPreviewStep(job);
    };
    const TStepAnswer header = preview("Title;Note\r\n");
    EXPECT_FALSE(header.accepted);
    EXPECT_EQ(header.refusal, MSG_ERRNOITEMS);

    ASSERT_TRUE(preview("Title;Note\r\nPonte;uno\r\nCaf\xE9;due\r\nDiga;tre\x02\r\nStrada;quattro\r\n").accepted);
    EXPECT_EQ(grid.rows, QList<QStringList>({{"Ponte", "uno"}, {"Strada", "quattro"}}));
    ASSERT_EQ(grid.skipped.skippedCount, 2);
    EXPECT_EQ(grid.skipped.skipped[0].number, 2);
    EXPECT_EQ(grid.skipped.skipped[0].line, 3);
    EXPECT_EQ(grid.skipped.skipped[1].why, FormatText(MSG_WHYCONTROL, {"9", "0x02"}));
    grid.captions = {ARR_PROJECTFIELD_1, ARR_PROJECTFIELD_7};
    bool askedNow = false;
    TImportJob job{*client, settings, grid, &view};
    job.confirmPartial = [&](const TReadProblem& problem, qint64 readable) {
        askedNow = problem.skippedCount == 2 && readable == 2;
        return true;
    };
    EXPECT_EQ(ImportFromGrid(job).outcome.FinishLines(),
              QStringList({"Imported 2/2 items.", "Import completed with errors.", FormatText(MSG_LEFTOUT, {"2"})}));
    EXPECT_TRUE(askedNow);
    EXPECT_EQ(stored(QStringLiteral("SELECT Title, Note FROM Projects ORDER BY ID")),
              QList<QStringList>({{"Ponte", "uno"}, {"Strada", "quattro"}}));

    // With no field assigned the writer refuses: one blank project per row is no import.
    grid.captions = {QString(), QString()};
    const TStepAnswer blank = ImportFromGrid(job);
    EXPECT_FALSE(blank.accepted);
    EXPECT_EQ(blank.refusal, MSG_ERRNOFIELD);
    EXPECT_EQ(rows(QStringLiteral("Projects")), 2);
}

// A UTF-16 file follows the rule of UTF-8 ones: a unit that is no text
// leaves its own record out, listed with its line, and the others come in.
TEST_F(ImportFaithful, AUnitThatIsNoTextInAUtf16FileLeavesOnlyItsRecordOut)
{
    // `text` with each "#" made the unit `bad`, as little- or big-endian UTF-16 with its mark.
    const auto utf16 = [](const QString& text, char16_t bad, bool little) {
        QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char16_t u = c == QLatin1Char('#') ? bad : c.unicode();
            out += little ? char(u & 0xFF) : char(u >> 8);
            out += little ? char(u >> 8) : char(u & 0xFF);
        }
        return out;
    };
    struct Case {
        const char* name;
        TStepAnswer (*step)(TImportJob&);
        int destination;
        QByteArray bytes;
        qint64 number, line;
        QString why;
        const char* query;
        QList<QStringList> stored;
    };
    const Case cases[] = {
        {"a lone high surrogate in a card, little-endian", ImportFromVCard, dsContacts,
         utf16(QStringLiteral("BEGIN:VCARD\r\nN:Uno;A;;;\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:Du#e;B;;;\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nN:Tr\u00E8;C;;;\r\nEND:VCARD\r\n"),
               0xD800, true),
         2, 5, FormatText(MSG_WHYNOTUTF16, {"5", "0xD800"}), "SELECT FullName FROM Contacts ORDER BY ID",
         {{"Uno A"}, {"Tr\u00E8 C"}}},
        {"a C1 control in an event, big-endian", ImportFromICalendar, dsAgenda,
         utf16(QStringLiteral("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240101T100000\r\nSUMMARY:Ab#c\r\nEND:VEVENT\r\n"
                              "BEGIN:VEVENT\r\nDTSTART:20240102T100000\r\nSUMMARY:Citt\u00E0\r\nEND:VEVENT\r\n"
                              "END:VCALENDAR\r\n"),
               0x85, false),
         1, 4, FormatText(MSG_WHYNOTUTF16, {"11", "0x0085"}), "SELECT Title FROM Agenda ORDER BY ID",
         {{"Citt\u00E0"}}},
        {"a C0 control in a card", ImportFromVCard, dsContacts,
         utf16(QStringLiteral("BEGIN:VCARD\r\nN:Uno;A;;;\r\nTEL:06#1\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:Due;B;;;\r\nEND:VCARD\r\n"),
               0x01, true),
         1, 3, FormatText(MSG_WHYCONTROL, {"7", "0x01"}), "SELECT FullName FROM Contacts ORDER BY ID", {{"Due B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(served->db->execute(QStringLiteral("DELETE FROM Contacts")));
        ASSERT_TRUE(served->db->execute(QStringLiteral("DELETE FROM Agenda")));
        EXPECT_EQ(run(c.step, c.destination, c.bytes, true).outcome.FinishLines(),
                  QStringList({FormatText(MSG_IMPORTED, {QString::number(c.stored.size()), QString::number(c.stored.size())}),
                               "Import completed with errors.", FormatText(MSG_LEFTOUT, {"1"})}));
        ASSERT_EQ(asked.skipped.size(), 1);
        EXPECT_EQ(asked.skipped[0].number, c.number);
        EXPECT_EQ(asked.skipped[0].line, c.line);
        EXPECT_EQ(asked.skipped[0].why, c.why);
        EXPECT_EQ(stored(QString::fromLatin1(c.query)), c.stored);
    }

    // A CSV row likewise: the preview lists it and shows the others.
    settings = TImportSettings();
    settings.fileName = dir.file(QStringLiteral("rows16.csv"));
    ASSERT_TRUE(qvtest::writeFile(settings.fileName,
                                  utf16(QStringLiteral("Ponte;uno\r\nDi#ga;due\r\nStrada;tre\r\n"), 0xDC00, true)));
    settings.destination = dsProjects;
    settings.inputType = itCsv;
    TImportJob job{*client, settings, grid, &view};
    ASSERT_TRUE(LoadCsvPreviewStep(job).accepted);
    EXPECT_EQ(grid.rows, QList<QStringList>({{"Ponte", "uno"}, {"Strada", "tre"}}));
    ASSERT_EQ(grid.skipped.skippedCount, 1);
    EXPECT_EQ(grid.skipped.skipped[0].line, 2);
    EXPECT_EQ(grid.skipped.skipped[0].why, FormatText(MSG_WHYNOTUTF16, {"3", "0xDC00"}));
}

// A second instance's clerk over HTTP, holding the contacts area only: the
// readable cards of a file with unreadable ones come in when asked, field by
// field; a file broken part-way writes nothing; and the agenda, which the
// clerk may not write, is refused whole and never called a success.
TEST_F(ImportFaithful, AClerkOverHttpImportsTheReadableCardsAndNothingOfABrokenFile)
{
    auto clerk = clerkOverHttp(QStringLiteral("clerk"), {"AccessReadContacts", "AccessWriteContacts"});
    ASSERT_NE(clerk, nullptr);
    const auto runAs = [&](TStepAnswer (*step)(TImportJob&), int destination, const QByteArray& bytes) {
        const QString path = dir.file(QStringLiteral("clerk.dat"));
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        settings = TImportSettings();
        settings.destination = destination;
        settings.fileName = path;
        asked = TReadProblem();
        TImportJob job{*clerk, settings, grid, &view};
        job.confirmPartial = [&](const TReadProblem& problem, qint64) {
            asked = problem;
            return true;
        };
        return step(job).outcome.FinishLines();
    };

    const QByteArray cards = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Rossi;Anna\r\nORG:Studio Rossi\r\nTEL;HOME:06 1234\r\n"
                             "EMAIL;INTERNET:anna@example.com\r\nADR;HOME:;;Via Po 1;Torino;;10100;Italia\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nN:Caf\xE9;Bar\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nFN:Sample Person\r\nORG:Sample Ltd\r\nEND:VCARD\r\n";
    EXPECT_EQ(runAs(ImportFromVCard, dsContacts, cards),
              QStringList({"Imported 2/2 items.", "Import completed with errors.", FormatText(MSG_LEFTOUT, {"1"})}));
    ASSERT_EQ(asked.skipped.size(), 1);
    EXPECT_EQ(asked.skipped[0].number, 2);
    EXPECT_EQ(asked.skipped[0].line, 10);
    EXPECT_EQ(stored(QString::fromLatin1(kContactColumns)),
              QList<QStringList>({{"Rossi Anna", "Rossi", "Anna", "Studio Rossi", "06 1234", "anna@example.com",
                                   "Via Po 1", "", ""},
                                  {"Sample Person", "", "", "Sample Ltd", "", "", "", "", ""}}));

    const QByteArray broken = "BEGIN:VCARD\r\nN:Verdi;Carlo;;;\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:Neri;Dora;;;\r\n";
    EXPECT_EQ(runAs(ImportFromVCard, dsContacts, broken),
              QStringList({"Imported 0/0 items.", "Import completed with errors.",
                           FormatText(MSG_ERRSTRUCTURE, {"4", "1", MSG_CARDNOTENDED})}));
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 2);

    const QStringList agenda = runAs(ImportFromICalendar, dsAgenda,
                                     "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240101T100000\r\nSUMMARY:Riunione\r\n"
                                     "END:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_GE(agenda.size(), 2);
    EXPECT_EQ(agenda[1], QStringLiteral("Import completed with errors."));
    EXPECT_EQ(rows(QStringLiteral("Agenda")), 0);
}

TEST(ImportFaithfulText, ADosEndOfFileIsDroppedAndOnlyThere)
{
    qvtest::TempDir dir;
    struct Case {
        QByteArray bytes, read;
    };
    const Case cases[] = {{"abc\r\n\x1A", "abc\r\n"}, {"abc\x1A", "abc"}, {"a\x1A" "b", "a\x1A" "b"}, {"\x1A", ""}};
    for (const Case& c : cases) {
        const QString path = dir.file(QStringLiteral("z.txt"));
        ASSERT_TRUE(qvtest::writeFile(path, c.bytes));
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(ReadImportFile(path, &bytes, &error));
        EXPECT_EQ(bytes, c.read);
    }
}

namespace {

// Clicks a shown, enabled button with the mouse.
void click(QWidget& form, const char* name)
{
    auto* b = form.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types a file name into the first page's field, as a person does.
void typeFileName(QWidget& form, const QString& path)
{
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("edtFormatFilename"));
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, path);
}

// Picks a combo's item with the keyboard: the first item starting with `text`.
void pickWithKeys(QWidget& form, const char* name, const QString& text)
{
    auto* combo = form.findChild<QComboBox*>(QString::fromLatin1(name));
    combo->setFocus();
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
}

}  // namespace

TEST_F(ImportFaithful, TheWizardAsksAboutUnreadableCardsAndRefusesNextWithNoFieldAssigned)
{
    qvtest::ScriptedPrompter prompter;
    TImportFormContext context;
    context.client = client.get();
    context.prompter = &prompter;
    TImportForm form(context);
    form.show();
    // The progress bar shown while a writer runs leaves "< Preview" whole.
    const QWidget* bar = form.findChild<QWidget*>(QStringLiteral("pbImport"));
    const QWidget* preview = form.findChild<QWidget*>(QStringLiteral("btnPreview"));
    ASSERT_TRUE(bar && preview);
    EXPECT_FALSE(bar->geometry().intersects(preview->geometry()));

    // A vCard file with one card that cannot be read: the question lists it; Yes imports the other.
    const QString cards = dir.file(QStringLiteral("people.vcf"));
    ASSERT_TRUE(qvtest::writeFile(cards, "BEGIN:VCARD\r\nN:Rossi;Anna;;;\r\nEND:VCARD\r\n"
                                         "BEGIN:VCARD\r\nN:Caf\xE9;Bar;;;\r\nEND:VCARD\r\n"));
    pickWithKeys(form, "cmbFormatDestination", ARR_DESTINATION_2);
    pickWithKeys(form, "cmbFormatInputType", QStringLiteral("vCard files (*.vcf; *.vcard)"));
    typeFileName(form, cards);
    prompter.answerMessage(qvi18n::MessageButton::Yes);
    click(form, "btnNext");
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].kind, qvi18n::MessageKind::Confirmation);
    EXPECT_TRUE(prompter.shown()[0].text.contains(FormatText(MSG_SKIPPEDLINE, {"2", "5", FormatText(MSG_WHYNOTUTF8, {"6", "0xE9"})})))
        << prompter.shown()[0].text.toStdString();
    EXPECT_EQ(form.PageIndex(), pgFinish);
    EXPECT_EQ(form.ResultLines(), QStringList({"Imported 1/1 items.", "Import completed with errors.",
                                               FormatText(MSG_LEFTOUT, {"1"})}));
    EXPECT_EQ(stored(QStringLiteral("SELECT FullName FROM Contacts")), QList<QStringList>({{"Rossi Anna"}}));

    // A CSV file: Next on the preview with no field assigned is refused with a message, nothing written.
    TImportForm csv(context);
    csv.show();
    prompter.clear();
    const QString rowsFile = dir.file(QStringLiteral("projects.csv"));
    ASSERT_TRUE(qvtest::writeFile(rowsFile, "Ponte;uno\r\nDiga;due\r\n"));
    pickWithKeys(csv, "cmbFormatDestination", ARR_DESTINATION_1);
    pickWithKeys(csv, "cmbFormatInputType", QStringLiteral("CSV files (*.csv; *.txt)"));
    typeFileName(csv, rowsFile);
    click(csv, "btnNext");
    click(csv, "btnNext");
    ASSERT_EQ(csv.PageIndex(), pgPreviewFile);
    click(csv, "btnNext");
    EXPECT_EQ(csv.PageIndex(), pgPreviewFile) << "the move is refused";
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].text, MSG_ERRNOFIELD);
    EXPECT_EQ(rows(QStringLiteral("Projects")), 0);

    // A click on the first column and a field picked with the keys: Next goes on, Import writes.
    auto* grid = csv.findChild<QTableWidget*>(QStringLiteral("grdPreview"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
    pickWithKeys(csv, "cmbAssingTo", ARR_PROJECTFIELD_1);
    csv.cmbAssingToChange();
    click(csv, "btnNext");
    EXPECT_EQ(csv.PageIndex(), pgFormats);
    click(csv, "btnImport");
    EXPECT_EQ(csv.ResultLines(), QStringList({"Imported 2/2 items.", "Import completed successfully."}));
    EXPECT_EQ(stored(QStringLiteral("SELECT Title, Note FROM Projects ORDER BY ID")),
              QList<QStringList>({{"Ponte", ""}, {"Diga", ""}}));
}

TEST(ImportFaithfulText, ATextNoteMadeInPiecesIsTheNoteOfTheWholeText)
{
    // Over a megabyte of lines, so the text goes to the writer in several
    // pieces: the spliced RTF and plain text are those of the whole document.
    QString text;
    for (int i = 0; text.size() < 1200 * 1000; ++i)
        text += i % 97 == 0 ? QString() : QStringLiteral("Riga %1 {con} \\ graffe e caff\u00E8 \u20AC %2\n").arg(i).arg(i * 7);
    text += QStringLiteral("ultima riga senza a capo");
    QTextDocument whole;
    whole.setPlainText(text);
    QTextDocument pieces;
    QString rtf, plain;
    TextNote(text.toUtf8(), &pieces, &rtf, &plain);
    EXPECT_EQ(rtf, QString::fromLatin1(richtext::writeRtf(&whole, NoteStyleSheet())));
    EXPECT_EQ(plain, richtext::plainText(&whole));
    EXPECT_TRUE(pieces.isEmpty()) << "the document is left empty";
}
