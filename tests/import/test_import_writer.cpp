// The frame every writer follows, against a real database through the entry.

#include "data/records.h"
#include "import/importwriter.h"
#include "import/librarytexts.h"
#include "tests/import/test_import_support.h"

#include <stdexcept>

using namespace qvintake;

namespace {

// Builds a contact with only FullName set; every other field keeps its default.
TSQLContacts contact(const QString& name)
{
    TSQLContacts c;
    c.FullName = name;
    return c;
}

class ImportWriter : public qvtest::ImportDatabase {
protected:
    // The library texts are reset before the base database setup runs.
    void SetUp() override
    {
        ResetLibraryTexts();
        ImportDatabase::SetUp();
    }
};

}  // namespace

// Run is given the client, the table info, default options and a fill callback; returning true
// from the callback commits what was added, and results holds one new ID per Add, here three.
TEST_F(ImportWriter, CommitsTheWholeBatchAndReportsEachNewId)
{
    const TImportOutcome o = TImportWriter::Run(*client, TSQLContacts::info(), {}, [](TImportWriter& w, QString&) {
        for (const char* name : {"Rossi Mario", "Bianchi Anna", "Verdi Luca"})
            w.Add(contact(QString::fromLatin1(name)));
        return true;
    });
    EXPECT_FALSE(o.failed);
    ASSERT_EQ(o.results.size(), 3);
    for (qint64 id : o.results)
        EXPECT_GT(id, 0);
    EXPECT_EQ(o.FinishLines(), QStringList({"Imported 3/3 items.", "Import completed successfully."}));
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 3);
}

// Both ways a fill can fail, returning false or throwing, are expected to end in a rollback, even
// after items were added.
TEST_F(ImportWriter, AnErrorWhileFillingRollsBackAndSaysWhy)
{
    struct Case {
        const char* name;
        std::function<bool(TImportWriter&, QString&)> fill;
        QString reason;
    };
    const Case cases[] = {
        {"refused item",
         [](TImportWriter& w, QString& error) {
             w.Add(contact(QStringLiteral("One")));
             w.Add(contact(QStringLiteral("Two")));
             // The text the callback writes into error is expected back as the third finish line.
             error = QStringLiteral("Row 3: \"31/02/2020\" is not a date.");
             return false;
         },
         QStringLiteral("Row 3: \"31/02/2020\" is not a date.")},
        {"exception",
         [](TImportWriter& w, QString&) -> bool {
             w.Add(contact(QStringLiteral("One")));
             // The exception's message takes the place of the error string as the reason.
             throw std::runtime_error("the reader broke");
         },
         QStringLiteral("the reader broke")},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        const TImportOutcome o = TImportWriter::Run(*client, TSQLContacts::info(), {}, c.fill);
        EXPECT_TRUE(o.failed);
        // Items added before the failure are not counted: the line reads 0/0, not 2/2 or 1/1.
        EXPECT_EQ(o.FinishLines(), QStringList({"Imported 0/0 items.", "Import completed with errors.", c.reason}));
        EXPECT_EQ(rows(QStringLiteral("Contacts")), 0);
    }
    // The transaction was rolled back, not left open: the next import commits.
    const TImportOutcome next = TImportWriter::Run(*client, TSQLContacts::info(), {}, [](TImportWriter& w, QString&) {
        w.Add(contact(QStringLiteral("After")));
        return true;
    });
    EXPECT_FALSE(next.failed);
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 1);
}

// The entry puts a batch's long texts back into the body it was given, in
// place of their escaped form: every text, long or short, escaped or not,
// is stored as it was written, also when one batch holds several.
TEST_F(ImportWriter, LongTextsWithEscapesAreStoredExactlyBesideShortOnes)
{
    // Every kind of escape the batch text uses, and letters of one to four bytes.
    const QString piece = QStringLiteral("{\\rtf1 \"quoted\" \\par\r\n\ttab\x01 caf\u00E9 \u20AC \u2028 ") +
                          QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(" end\n");
    // The piece is repeated until there are at least 200*1024 UTF-16 units; the four-byte letter
    // counts as two of them.
    QString longText;
    while (longText.size() < 200 * 1024)
        longText += piece;
    struct Note {
        QString title, note, text;
    };
    // One note with long escaped text in both fields (the second ends with "!" so the two differ),
    // one short note with backslashes and quotes, and one with 100 KiB of plain letters beside an
    // escaped piece.
    const Note notes[] = {
        {QStringLiteral("long escaped, twice"), longText, longText + QStringLiteral("!")},
        {QStringLiteral("short"), QStringLiteral("a \\ b \"c\""), QStringLiteral("plain")},
        {QStringLiteral("long plain"), QString(100 * 1024, QLatin1Char('x')), piece},
    };
    const TImportOutcome o = TImportWriter::Run(*client, TSQLNotes::info(), {}, [&](TImportWriter& w, QString&) {
        for (const Note& n : notes) {
            TSQLNotes note;
            note.Title = n.title;
            note.Note = n.note;
            note.Text = n.text;
            note.Parent = -1;
            w.Add(std::move(note));
        }
        return true;
    });
    // On failure, the import's error text is printed with the assertion.
    ASSERT_FALSE(o.failed) << o.error.toStdString();
    // Reads the rows back through a separate client from the served database; ORDER BY ID expects
    // IDs to rise in insertion order, so row r matches notes[r].
    const auto t = served->client(false)->query(QStringLiteral("SELECT Title, Note, Text FROM Notes ORDER BY ID"));
    ASSERT_TRUE(t && t->rowCount() == 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(notes[r].title.toStdString());
        EXPECT_EQ(t->text(r, 0), notes[r].title);
        // EXPECT_TRUE on == keeps a mismatch from printing both long texts in full.
        EXPECT_TRUE(t->text(r, 1) == notes[r].note);
        EXPECT_TRUE(t->text(r, 2) == notes[r].text);
    }
}

TEST_F(ImportWriter, ARefusedBeginWritesNothing)
{
    // Another client holds a transaction on Contacts, and the server waits only 100 ms. Run's
    // begin is therefore expected to be refused before the callback runs, with MSG_ERRLOCKED as
    // the reason.
    served->server->setTransactionWaitMs(100);
    auto other = served->client(false);
    ASSERT_TRUE(other->transactionBegin(TSQLContacts::info()));
    bool filled = false;
    const TImportOutcome o = TImportWriter::Run(*client, TSQLContacts::info(), {}, [&](TImportWriter& w, QString&) {
        filled = true;
        w.Add(contact(QStringLiteral("Nobody")));
        return true;
    });
    EXPECT_FALSE(filled);
    EXPECT_EQ(o.FinishLines(), QStringList({"Imported 0/0 items.", "Import completed with errors.", MSG_ERRLOCKED}));
    // The other transaction is rolled back before rows are counted.
    ASSERT_TRUE(other->rollback(TSQLContacts::info()));
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 0);

    // Without an entry nothing is reached at all.
    auto unreachable = entryClient(nullptr);
    const TImportOutcome none = TImportWriter::Run(*unreachable, TSQLContacts::info(), {}, [](TImportWriter& w, QString&) {
        w.Add(contact(QStringLiteral("Nobody")));
        return true;
    });
    EXPECT_TRUE(none.failed);
    // Only the first two lines are compared, because the reason given without an entry is not
    // fixed here.
    EXPECT_EQ(none.FinishLines().mid(0, 2), QStringList({"Imported 0/0 items.", "Import completed with errors."}));
    EXPECT_EQ(rows(QStringLiteral("Contacts")), 0);
}

// After add, taken.ID holds the ID the server gave the first note.
TEST_F(ImportWriter, RecordByRecordCountsRefusedRecordsAndNamesTheImportedFirst)
{
    // A record that takes an ID already in use is refused by the server.
    TSQLNotes taken;
    taken.Title = QStringLiteral("already there");
    ASSERT_GT(client->add(taken), 0);
    TImportWriter::Options byRecord;
    byRecord.mode = TImportWriter::Mode::RecordByRecord;
    const TImportOutcome o = TImportWriter::Run(*client, TSQLNotes::info(), byRecord, [&](TImportWriter& w, QString&) {
        for (int i = 0; i < 5; ++i) {
            TSQLNotes n;
            n.Title = QStringLiteral("note %1").arg(i);
            // For i = 1 and 3, the record reuses taken.ID and is refused; i = 0, 2 and 4 carry ID
            // 0. The results are expected as 200 for each accepted record and 0 for each refused
            // one, giving 3/5. The table then holds 1 + 3 = 4 rows.
            n.ID = i % 2 == 1 ? taken.ID : 0;
            w.Add(n);
        }
        return true;
    });
    EXPECT_EQ(o.results, QList<qint64>({200, 0, 200, 0, 200}));
    EXPECT_EQ(o.FinishLines(), QStringList({"Imported 3/5 items.", "Import completed with errors."}));
    EXPECT_EQ(rows(QStringLiteral("Notes")), 4);
}

// A missing file gives false with a non-empty error.
TEST(ImportTextCheck, TheWholeFileIsJudged)
{
    QString error;
    EXPECT_FALSE(IsPlainAsciiFile(QStringLiteral("/nonexistent/folder/file.vcf"), &error));
    EXPECT_FALSE(error.isEmpty());

    qvtest::TempDir dir;
    const QString late = dir.file(QStringLiteral("late.vcf"));
    ASSERT_TRUE(qvtest::writeFile(late, QByteArray(3000, 'a') + "Caf\xE9"));
    // In the late file, 'a' fills offsets 0 to 2999 and "Caf" takes 3000 to 3002, so the lone 0xE9
    // byte sits at 3003.
    qint64 bad = -1;
    EXPECT_FALSE(IsPlainAsciiFile(late, &error, &bad));
    EXPECT_EQ(bad, 3003) << "a byte far past the start counts";
    const QString good = dir.file(QStringLiteral("good.vcf"));
    ASSERT_TRUE(qvtest::writeFile(good, QByteArray(3000, 'a') + "Caf\xC3\xA9"));
    // The same text with é written as the UTF-8 pair C3 A9 is expected to pass.
    EXPECT_TRUE(IsPlainAsciiFile(good, &error, &bad));
}
