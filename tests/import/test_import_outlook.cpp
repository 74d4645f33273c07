// The Outlook writer against a real database, fed by a connector that holds
// its own items, and this system's back end, which has no Outlook to reach.

#include "data/richtextroutines.h"
#include "import/importsteps.h"
#include "import/librarytexts.h"
#include "import/outlook.h"
#include "tests/import/test_import_support.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTextEdit>

using namespace qvintake;

namespace {

// Outlook's three default folders as lists; an item number in `broken`
// cannot be fetched, and a failing count throws as automation would.
class FakeOutlook : public TOutlookConnect {
public:
    // The value Connect reports, which also sets the connected state.
    bool connectAnswer = true;
    // Items keyed by folder number, in fetch order.
    QMap<int, QList<TOutlookItem>> folders;
    // One-based item numbers that FolderItem refuses in every folder.
    QSet<int> broken;
    bool countFails = false;
    // The tests check that each run ends with exactly one Disconnect, even after a failure.
    int connects = 0;
    int disconnects = 0;

    bool Connect() override
    {
        ++connects;
        connected_ = connectAnswer;
        return connected_;
    }
    bool Disconnect() override
    {
        ++disconnects;
        connected_ = false;
        return true;
    }
    bool Connected() const override { return connected_; }
    // Gives "refused" whenever the fake is not connected. That text becomes the third finish line
    // when Connect fails.
    QString LastError() const override { return connected_ ? QString() : QStringLiteral("refused"); }

protected:
    int FolderCount(int folder) override
    {
        if (countFails)
            throw std::runtime_error("no folder");
        return int(folders.value(folder).size());
    }
    // Indexes are one-based. An index out of range or listed in `broken` returns false and leaves
    // `item` untouched.
    bool FolderItem(int folder, int index, TOutlookItem* item) override
    {
        if (broken.contains(index) || index < 1 || index > folders.value(folder).size())
            return false;
        *item = folders.value(folder)[index - 1];
        return true;
    }

private:
    bool connected_ = false;
};

class ImportOutlook : public qvtest::ImportDatabase {
protected:
    // The texts are reset before the database setup, as in the file-writer fixture.
    void SetUp() override
    {
        ResetLibraryTexts();
        ImportDatabase::SetUp();
    }

    // Runs the Outlook writer against the fake for one destination.
    TImportOutcome run(int destination)
    {
        TImportSettings settings;
        settings.destination = destination;
        settings.inputType = itOutlook;
        TImportJob job{*client, settings, grid, &view};
        return ImportFromOutlook(job, outlook);
    }

    std::optional<orm::ResultTable> table(const QString& sql) { return served->client(false)->query(sql); }

    FakeOutlook outlook;
    TPreviewGrid grid;
    QTextEdit view;
};

}  // namespace

TEST_F(ImportOutlook, ContactsTakeEveryPropertyAndTheFullNameRule)
{
    // The first item fills every mapped property. The others cover a company alone with an empty
    // birthday, a first name with an ISO birthday string, and an empty item, which still becomes a
    // row.
    outlook.folders[olFolderContacts] = {
        {{"FirstName", "Anna"}, {"LastName", "Rossi"}, {"CompanyName", "Acme"}, {"JobTitle", "Buyer"},
         {"Birthday", QDateTime(QDate(1980, 2, 1), QTime(0, 0))}, {"BusinessAddressStreet", "Via Roma 1"},
         {"BusinessAddressCity", "Roma"}, {"BusinessAddressCountry", "Italia"}, {"BusinessAddressPostalCode", "00100"},
         {"BusinessFaxNumber", "06 1"}, {"BusinessTelephoneNumber", "06 2"}, {"HomeAddressStreet", "Via Po 2"},
         {"HomeAddressCity", "Torino"}, {"HomeAddressCountry", "Italia"}, {"HomeAddressPostalCode", "10100"},
         {"HomeFaxNumber", "011 1"}, {"HomeTelephoneNumber", "011 2"}, {"MobileTelephoneNumber", "333"},
         {"WebPage", "acme.example"}, {"Email1Address", "anna@acme.example"}},
        {{"CompanyName", "Solo Srl"}, {"Birthday", ""}},  // company only; an empty birthday is no date
        {{"FirstName", "Luca"}, {"Birthday", "1975-06-30"}},
        {},
    };
    const TImportOutcome o = run(dsContacts);
    EXPECT_EQ(o.FinishLines(), QStringList({"Imported 4/4 items.", "Import completed successfully."}));
    EXPECT_EQ(outlook.disconnects, 1);
    const auto t = table(QStringLiteral(
        "SELECT FullName, PrivateBirthDate, Role, PrivateFirstName, PrivateLastName, WorkCompany, WorkJob, WorkAddress,"
        " WorkCity, WorkCountry, WorkPostalCode, WorkFax, WorkTelephone, PrivateAddress, PrivateCity, PrivateCountry,"
        " PrivatePostalCode, PrivateFax, PrivateTelephone, PrivateMobile, PrivateWebsite, PrivateEMail"
        " FROM Contacts ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == 4);
    QStringList first;
    // The 22 columns are in the same order as the SELECT list.
    for (int c = 0; c < 22; ++c)
        first << t->text(0, c);
    EXPECT_EQ(first, QStringList({"Rossi Anna", "1980-02-01T00:00:00", "0", "Anna", "Rossi", "Acme", "Buyer",
                                  "Via Roma 1", "Roma", "Italia", "00100", "06 1", "06 2", "Via Po 2", "Torino",
                                  "Italia", "10100", "011 1", "011 2", "333", "acme.example", "anna@acme.example"}));
    EXPECT_EQ(t->text(1, 0), QStringLiteral("Solo Srl"));
    EXPECT_TRUE(t->text(1, 1).isEmpty());
    EXPECT_EQ(t->text(2, 0), QStringLiteral("Luca"));
    EXPECT_EQ(t->text(2, 1), QStringLiteral("1975-06-30T00:00:00"));
    EXPECT_TRUE(t->text(3, 0).isEmpty());
}

TEST_F(ImportOutlook, AnItemThatCannotBeReadRollsEverythingBack)
{
    struct Case {
        const char* name;
        int destination;
        QString line;
    };
    // `broken` is 3 for every case. The contacts fail first on the second item's unreadable
    // birthday, while the calendar's third item cannot be fetched.
    outlook.folders[olFolderContacts] = {{{"LastName", "Uno"}}, {{"LastName", "Due"}, {"Birthday", "not a day"}}};
    outlook.folders[olFolderCalendar] = {{{"Subject", "a"}}, {{"Subject", "b"}}, {{"Subject", "c"}}};
    outlook.folders[olFolderNotes] = {{{"Subject", "a"}}, {{"Subject", "b"}}};
    outlook.broken = {3};
    const QList<Case> cases = {
        {"a birthday that is no date", dsContacts, FormatText(MSG_ERRDATE, {"2", "not a day"})},
        {"an event that cannot be fetched", dsAgenda, QStringLiteral("Cannot import Item")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each failed destination reports 0/0 and writes none of its earlier items.
        EXPECT_EQ(run(c.destination).FinishLines(),
                  QStringList({"Imported 0/0 items.", "Import completed with errors.", c.line}));
    }
    // Notes go record by record: the two written ones are rolled back and count as not imported.
    outlook.folders[olFolderNotes].append({{"Subject", "c"}});
    EXPECT_EQ(run(dsNotes).FinishLines(),
              QStringList({"Imported 0/2 items.", "Import completed with errors.", "Cannot import Item"}));
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 0);
    EXPECT_EQ(rows(QStringLiteral("Agenda")), 0);
    EXPECT_EQ(rows(QStringLiteral("Notes")), 0);
    // One Disconnect per run, three runs in all.
    EXPECT_EQ(outlook.disconnects, 3);
}

TEST_F(ImportOutlook, EventsAndAllDayTruth)
{
    struct Case {
        QVariant allDay;
        bool expected;
    };
    // AllDay is true for true, 1, "True" and "1". It is false for false, 2, "yes" and a null
    // value.
    const QList<Case> cases = {{true, true}, {1, true}, {"True", true}, {"1", true}, {false, false},
                               {2, false},   {"yes", false}, {QVariant(), false}};
    QList<TOutlookItem> items;
    for (const Case& c : cases)
        items.append({{"Subject", "Meeting"}, {"Location", "Room 2"}, {"Body", "agenda"},
                      {"Start", QDateTime(QDate(2024, 3, 31), QTime(1, 30))},
                      {"End", QDateTime(QDate(2024, 3, 31), QTime(3, 45))}, {"AllDayEvent", c.allDay}});
    outlook.folders[olFolderCalendar] = items;
    outlook.folders[olFolderContacts] = {{{"LastName", "not read"}}};
    EXPECT_FALSE(run(dsAgenda).failed);
    const auto t = table(QStringLiteral("SELECT Title, Place, Note, Priority, Kind, DateFrom, DateTo, AllDay"
                                        " FROM Agenda ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == cases.size());
    EXPECT_EQ((QStringList{t->text(0, 0), t->text(0, 1), t->text(0, 2), t->text(0, 3), t->text(0, 4), t->text(0, 5),
                           t->text(0, 6)}),
              QStringList({"Meeting", "Room 2", "agenda", "2", "0", "2024-03-31T01:30:00", "2024-03-31T03:45:00"}));
    for (int r = 0; r < cases.size(); ++r)
        EXPECT_EQ(t->int64(r, 7) != 0, cases[r].expected) << cases[r].allDay.toString().toStdString();
    // Only the calendar folder is read, even though the contacts folder holds an item.
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 0) << "the agenda reads the calendar only";
}

TEST_F(ImportOutlook, NotesOneByOneWithTheirTextAsRtf)
{
    outlook.folders[olFolderNotes] = {{{"Subject", "Spesa"}, {"Body", "latte\npane {e} caff\u00E8"}},
                                      {{"Subject", "Vuota"}}};
    const TImportOutcome o = run(dsNotes);
    // Each note's result is 200.
    EXPECT_EQ(o.results, QList<qint64>({200, 200}));
    EXPECT_EQ(o.FinishLines(), QStringList({"Imported 2/2 items.", "Import completed successfully."}));
    const auto t = table(QStringLiteral("SELECT Title, Text, Note, Parent, Kind FROM Notes ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == 2);
    EXPECT_EQ(t->text(0, 0), QStringLiteral("Spesa"));
    // Text keeps the body's bare "\n", unlike text files, whose line feeds become "\r\n".
    EXPECT_EQ(t->text(0, 1), QStringLiteral("latte\npane {e} caff\u00E8"));
    QTextEdit back;
    RtfToRichView(t->text(0, 2), &back);
    // The braces in the body survive the RTF round trip as literal text.
    EXPECT_EQ(back.toPlainText(), QStringLiteral("latte\npane {e} caff\u00E8")) << "the body is text, not RTF";
    EXPECT_EQ(t->int64(0, 3), -1);
    EXPECT_EQ(t->int64(0, 4), 1);
}

TEST_F(ImportOutlook, NoOutlookWritesNothingAndSaysWhy)
{
    // A connector that refuses, and a folder whose count fails (nothing of it is imported).
    outlook.connectAnswer = false;
    // When Connect fails, LastError's text becomes the error line, and Disconnect is still called
    // once.
    EXPECT_EQ(run(dsContacts).FinishLines(),
              QStringList({"Imported 0/0 items.", "Import completed with errors.", "refused"}));
    EXPECT_EQ(outlook.disconnects, 1);
    outlook.connectAnswer = true;
    outlook.countFails = true;
    outlook.folders[olFolderContacts] = {{{"LastName", "Uno"}}};
    // The throwing count is caught, and the folder is treated as having no items rather than as an
    // error.
    EXPECT_EQ(run(dsContacts).FinishLines(), QStringList({"Imported 0/0 items.", "Import completed successfully."}));
    // After the run the fake is disconnected, and ContactCount answers 0 without the throwing
    // count escaping.
    EXPECT_EQ(outlook.ContactCount(), 0) << "and 0 before Connect";

    // This system's back end through the input type's handler.
    TImportSettings settings;
    settings.destination = dsContacts;
    settings.inputType = itOutlook;
    TImportJob job{*client, settings, grid, &view};
    // The handler for the Outlook input type uses this system's back end, which reports Outlook as
    // unavailable.
    const TStepAnswer a = ImportHandlersOf(itOutlook).write(job);
    EXPECT_EQ(a.outcome.FinishLines(), QStringList({"Imported 0/0 items.", "Import completed with errors.",
                                                    "Outlook is not available on this system."}));
    TLinuxOutlookConnect backEnd;
    // The back end never connects, so the count is 0 and item 1 is empty.
    EXPECT_FALSE(backEnd.Connect());
    EXPECT_EQ(backEnd.ContactCount(), 0);
    EXPECT_TRUE(backEnd.ContactItem(1).isEmpty()) << "nothing before a connection";
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 0);
}

TEST_F(ImportOutlook, CancelIsHeardBetweenItemsAndWritesNothing)
{
    struct Case {
        int destination;
        int folder;
        const char* table;
    };
    const Case cases[] = {{dsContacts, olFolderContacts, "Contacts"},
                          {dsAgenda, olFolderCalendar, "Agenda"},
                          {dsNotes, olFolderNotes, "Notes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        outlook.folders[c.folder] = {{{"Subject", "uno"}}, {{"Subject", "due"}}, {{"Subject", "tre"}},
                                     {{"Subject", "quattro"}}};
        // Items 3 and 4 cannot be fetched: Cancel after the second must stop before them.
        outlook.broken = {3, 4};
        TImportSettings settings;
        settings.destination = c.destination;
        settings.inputType = itOutlook;
        TImportJob job{*client, settings, grid, &view};
        qint64 asked = 0;
        // Returning false asks the writer to stop. Here that happens once `done` reaches 2, and
        // the total is ignored.
        job.progress = [&](qint64 done, qint64) {
            asked = done;
            return done < 2;
        };
        const TImportOutcome o = ImportFromOutlook(job, outlook);
        EXPECT_EQ(asked, 2) << "the third item is never fetched";
        EXPECT_TRUE(o.failed);
        EXPECT_EQ(o.error, MSG_CANCELLED);
        // Nothing is left in any table. That includes the notes, which are written one at a time.
        EXPECT_EQ(qvtest::ImportDatabase::rows(QString::fromLatin1(c.table)), 0);
    }
}
