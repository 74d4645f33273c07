// The documents archive: the grid of the list query, the export that writes
// only inside the chosen folder and whole, and the editor that stores a
// document with its file in one transaction, refusing files it cannot read
// or that are too large; in-process and over HTTP.

#include "records/documentform.h"
#include "records/documentslogic.h"
#include "accounting/accountingitems.h"
#include "records/documentspage.h"
#include "tests/accounting/test_accounting_support.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace accountingtest {
namespace {

using namespace qvdocuments;

// The Italian messages the export shows on failure and on success, compared word for word with
// what the prompter received.
const QString kExportFailed = QStringLiteral("Errore durante l'esportazione del file!");
const QString kExportDone = QStringLiteral("File esportato correttamente!");

// Each test runs twice: with the parameter true the client talks to the served database over HTTP,
// with false in process, as the instantiation's names show.
class DocumentsArchive : public AccountingDatabase, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AccountingDatabase::SetUp();
        // A fresh client and the user Anna are made for every test, so documents added by the test
        // can point at Anna's id.
        client = GetParam() ? served->client(true) : served->client(false);
        ASSERT_NE(client, nullptr);
        anna = addUser("Anna");
    }
    void TearDown() override
    {
        // The client is dropped before the base fixture's own teardown runs.
        client.reset();
        AccountingDatabase::TearDown();
    }

    // Stores the row through db, not the editor. Size is always "1KB" whatever the bytes, so the
    // tests can tell a size the editor computed from this placeholder.
    qint64 addDocument(const QString& title, const QString& fileName, const QByteArray& bytes,
                       const QString& date = QStringLiteral("2026-03-04T00:00:00"))
    {
        TSQLDocuments d;
        d.Title = title;
        d.IDUser = qint32(anna);
        d.RevisionDate = date;
        d.RevisionNumber = QStringLiteral("r1");
        d.Filename = fileName;
        d.Document = bytes;
        d.Size = QStringLiteral("1KB");
        const qint64 id = db->add(d, true);
        EXPECT_GT(id, 0) << db->lastError().toStdString();
        return id;
    }
    QByteArray storedBlob(qint64 id)
    {
        const auto t = db->query(QStringLiteral("SELECT Document FROM Documents WHERE ID=?"), {id});
        // A missing row yields the "<no row>" marker, so it can never compare equal to an expected
        // empty blob.
        return t && t->rowCount() ? t->column(0).blob(0) : QByteArray("<no row>");
    }
    // The QFile closes when it leaves scope, so the bytes are on disk when the path is returned.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    std::unique_ptr<orm::RestClient> client;
    qint64 anna = 0;
    qvtest::ScriptedPrompter prompter;
};

// Rows come in revision-date order (January, February, May), whatever order they were added in.
// The orphan row, whose user 999 does not exist, is still listed, with an empty user cell. Dates
// are shown day first, so "2026-01-02" becomes "02/01/2026". Rows without a file get picture 0,
// and the ".PDF" row gets 9.
TEST_P(DocumentsArchive, GridShowsRowsWithoutFilesWithKindIcons)
{
    const qint64 late = addDocument("Late", "scan.PDF", "x", "2026-05-01T00:00:00");
    const qint64 early = addDocument("Early", "", {}, "2026-01-02T00:00:00");
    TSQLDocuments orphan;
    orphan.Title = "Nobody's";
    orphan.IDUser = 999;
    orphan.RevisionDate = "2026-02-01T00:00:00";
    db->add(orphan);
    PageHarness<TDocumentsPage> h(client.get());
    h.page->Load(false);
    ASSERT_EQ(h.grid().rowCount(), 3);
    EXPECT_EQ(h.grid().rowId(0), early);
    EXPECT_EQ(h.grid().rowId(2), late);
    EXPECT_EQ(h.column(clmDocumentTitle), QStringList({"Early", "Nobody's", "Late"}));
    EXPECT_EQ(h.column(clmDocumentUser), QStringList({"Anna", "", "Anna"}));
    EXPECT_EQ(h.column(clmDocumentDate), QStringList({"02/01/2026", "01/02/2026", "01/05/2026"}));
    EXPECT_EQ(h.column(clmDocumentFile), QStringList({"", "", "scan.PDF"}));
    EXPECT_EQ(h.pictures(), QList<int>({0, 0, 9}));
    EXPECT_EQ(h.grid().columnCount(), 12);
}

// Only the last part of the stored name is kept, split at both "/" and "\". "..\\..\\x" and
// "/etc/x" both become "x". A last part that is empty, "." or ".." (for example "sub/..") gets the
// error and writes nothing.
TEST_P(DocumentsArchive, ExportWritesOnlyInsideTheChosenFolder)
{
    struct Case {
        const char* stored;
        const char* written;  // null: the error text and nothing written
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf"}, {"..\\..\\x", "x"},  {"/etc/x", "x"}, {"a/b\\c.txt", "c.txt"},
        {"", nullptr},                {"sub/..", nullptr}, {"..", nullptr}, {"sub/.", nullptr},
    };
    const QString root = dir.file("out");
    const QString folder = root + "/inner";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Each case starts from its own row and a freshly loaded page, and every row is deleted at the
    // end so the next case starts empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const qint64 id = addDocument("Doc", c.stored, "payload");
        PageHarness<TDocumentsPage> h(client.get());
        h.page->Load(true);
        h.page->List().selectRow(h.grid().rowOfId(id));
        prompter.clear();
        prompter.answerFolder(folder);
        h.page->btnDocumentExportClick();
        if (c.written) {
            EXPECT_EQ(qvtest::readFile(folder + "/" + c.written), QByteArray("payload"));
            EXPECT_EQ(messageTexts(prompter), QStringList({kExportDone}));
            // The written file is removed so the emptiness checks below hold for every case.
            QFile::remove(folder + "/" + c.written);
        } else {
            EXPECT_EQ(messageTexts(prompter), QStringList({kExportFailed}));
        }
        // The chosen folder ends empty and its parent holds only "inner", so no case has written
        // beside or above the folder.
        EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        EXPECT_EQ(QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({"inner"}));
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Documents")));
    }
}

// An existing file prompts before it is replaced. No keeps the old bytes and shows no further
// message, while Yes overwrites the file and reports success.
TEST_P(DocumentsArchive, ExportAsksBeforeReplacingFailsOnUnwritable)
{
    const qint64 id = addDocument("Doc", "a.txt", "new bytes");
    const QString folder = dir.file("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    PageHarness<TDocumentsPage> h(client.get());
    h.page->Load(true);
    ASSERT_TRUE(h.click(h.grid().rowOfId(id)));
    struct Case {
        MessageButton answer;
        QByteArray after;
        QStringList messages;
    };
    const Case cases[] = {
        {MessageButton::No, "old", {QStringLiteral("Il files esiste gi\u00E0, sostituirlo?")}},
        {MessageButton::Yes, "new bytes", {QStringLiteral("Il files esiste gi\u00E0, sostituirlo?"), kExportDone}},
    };
    for (const Case& c : cases) {
        // The old file is rewritten before each case, so the Yes case also starts from "old".
        writeFile("out/a.txt", "old");
        prompter.clear();
        prompter.answerFolder(folder);
        prompter.answerMessage(c.answer);
        h.page->btnDocumentExportClick();
        EXPECT_EQ(qvtest::readFile(folder + "/a.txt"), c.after);
        EXPECT_EQ(messageTexts(prompter), c.messages);
    }
    // A folder that does not exist (or cannot be written) gets the error.
    prompter.clear();
    // A missing folder gets the error text, and the export does not create the folder.
    prompter.answerFolder(dir.file("missing"));
    h.page->btnDocumentExportClick();
    EXPECT_EQ(messageTexts(prompter), QStringList({kExportFailed}));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
    // Cancelled: nothing at all.
    prompter.clear();
    // With no folder answer queued, the folder choice is cancelled and the export shows nothing.
    h.page->btnDocumentExportClick();
    EXPECT_TRUE(messageTexts(prompter).isEmpty());
}

TEST_P(DocumentsArchive, EditorStoresRowAndFileInOneTransaction)
{
    // A second user with the same name is chosen by id, so the stored IDUser must be this one and
    // not Anna's.
    const qint64 second = addUser("Anna");  // two users of one name stay two
    // The explicit length of 24 keeps the embedded zero byte and everything after it.
    const QByteArray bytes("%PDF bytes \0 with a zero", 24);
    const QString pdf = writeFile("offer.pdf", bytes);
    qint64 id = 0;
    {
        TDocumentForm form({client.get(), {}});
        form.show();
        item<QLineEdit>(form, "insItemDescription")->setText("Offer | \"quoted\"");
        chooseUser(form, "insItemUser", second);
        item<QDateEdit>(form, "insItemDate")->setDate(QDate(2026, 3, 4));
        item<QLineEdit>(form, "insItemReview")->setText("r2");
        prompter.answerFile(pdf);
        form.insItemFileButtonClick();
        EXPECT_EQ(item<QLineEdit>(form, "insItemFile")->text(), "offer.pdf");
        ASSERT_TRUE(form.btnOKClick());
        id = form.DocumentID;
    }
    TSQLDocuments d;
    ASSERT_TRUE(db->retrieve(id, d));
    EXPECT_EQ(d.Title, "Offer | \"quoted\"");
    EXPECT_EQ(d.IDUser, second);
    EXPECT_EQ(d.RevisionDate, "2026-03-04T00:00:00");
    EXPECT_EQ(d.Filename, "offer.pdf");
    // The size is counted in whole kilobytes rounded up: 24 bytes give "1KB", the 2600 bytes below
    // give "3KB" and 4000 bytes give "4KB".
    EXPECT_EQ(d.Size, "1KB");
    EXPECT_EQ(storedBlob(id), bytes);

    // An edit without a new file keeps the file, its name and its size.
    {
        TDocumentForm form({client.get(), {}});
        form.DocumentID = id;
        form.show();
        EXPECT_EQ(item<QLineEdit>(form, "insItemFile")->text(), "offer.pdf");
        EXPECT_EQ(qvaccounting::ChosenUserId(*item<QComboBox>(form, "insItemUser")), second);
        item<QLineEdit>(form, "insItemDescription")->setText("Renamed");
        ASSERT_TRUE(form.btnOKClick());
    }
    ASSERT_TRUE(db->retrieve(id, d));
    EXPECT_EQ(d.Title, "Renamed");
    EXPECT_EQ(d.Filename, "offer.pdf");
    EXPECT_EQ(storedBlob(id), bytes);

    // A new file replaces the old one with its name and size.
    const QString txt = writeFile("notes.txt", QByteArray(2600, 'n'));
    {
        TDocumentForm form({client.get(), {}});
        form.DocumentID = id;
        form.show();
        prompter.answerFile(txt);
        form.insItemFileButtonClick();
        ASSERT_TRUE(form.btnOKClick());
    }
    ASSERT_TRUE(db->retrieve(id, d));
    EXPECT_EQ(d.Filename, "notes.txt");
    EXPECT_EQ(d.Size, "3KB");
    EXPECT_EQ(storedBlob(id), QByteArray(2600, 'n'));

    // Without a file: no name, no size, no content.
    {
        // With no file and no user chosen, the stored row has an empty blob, an empty file name
        // and IDUser 0.
        TDocumentForm form({client.get(), {}});
        form.show();
        ASSERT_TRUE(form.btnOKClick());
        EXPECT_EQ(storedBlob(form.DocumentID), QByteArray());
        ASSERT_TRUE(db->retrieve(form.DocumentID, d));
        EXPECT_EQ(d.Filename, "");
        EXPECT_EQ(d.IDUser, 0);
    }
    // Messages collect across every save above, so an empty list proves that none of the saves
    // showed a message.
    EXPECT_TRUE(messageTexts(prompter).isEmpty());
}

TEST_P(DocumentsArchive, RefusedFilesAndFailedWritesLeaveNothing)
{
    const QString big = dir.file("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte past the limit. resize() grows the file without writing the content.
        ASSERT_TRUE(f.resize(kMaxDocumentBytes + 1));
    }
    const QString fine = writeFile("fine.txt", "fine");
    const QString tooLarge = QStringLiteral("The file is too large: at most 50 MB.");
    const QString cannotOpen = QStringLiteral("Cannot open the file!");

    // Refused at the choice: the file item stays as it was.
    for (const auto& [path, text] : {std::pair{big, tooLarge}, std::pair{dir.file("gone.txt"), cannotOpen},
                                     std::pair{dir.path(), cannotOpen}}) {
        TDocumentForm form({client.get(), {}});
        form.show();
        prompter.clear();
        prompter.answerFile(path);
        form.insItemFileButtonClick();
        EXPECT_EQ(form.FileChange(), 0);
        EXPECT_EQ(messageTexts(prompter), QStringList({text}));
    }
    // Refused at OK: the file vanished or grew since it was chosen.
    for (const bool grow : {false, true}) {
        TDocumentForm form({client.get(), {}});
        form.show();
        prompter.clear();
        prompter.answerFile(fine);
        form.insItemFileButtonClick();
        if (grow)
            QFile(fine).resize(kMaxDocumentBytes + 1);
        else
            QFile::remove(fine);
        EXPECT_FALSE(form.btnOKClick());
        EXPECT_EQ(messageTexts(prompter), QStringList({grow ? tooLarge : cannotOpen}));
        EXPECT_EQ(count("Documents"), 0);
        // fine.txt is restored for the next round and for the cases below.
        writeFile("fine.txt", "fine");
    }
    // A row deleted elsewhere is not written again.
    const qint64 id = addDocument("Doc", "a.txt", "a");
    {
        TDocumentForm form({client.get(), {}});
        form.DocumentID = id;
        form.show();
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Documents")));
        prompter.clear();
        // The row was deleted after the form loaded it. OK fails, and the row is not inserted
        // again.
        EXPECT_FALSE(form.btnOKClick());
        EXPECT_EQ(count("Documents"), 0);
    }
    // A refused blob write leaves no row; the window keeps what was typed.
    refuse("UPDATE OF Document", "Documents");
    {
        TDocumentForm form({client.get(), {}});
        form.show();
        item<QLineEdit>(form, "insItemDescription")->setText("Kept");
        prompter.clear();
        prompter.answerFile(fine);
        form.insItemFileButtonClick();
        EXPECT_FALSE(form.btnOKClick());
        EXPECT_EQ(messageTexts(prompter), QStringList({"Unable to connect to the database!"}));
        // DocumentID stays -1, so a later OK inserts again rather than updating a row that was
        // never kept.
        EXPECT_EQ(form.DocumentID, -1);
        EXPECT_EQ(item<QLineEdit>(form, "insItemDescription")->text(), "Kept");
        EXPECT_EQ(count("Documents"), 0);
    }
}

// SQLite writes a row whole, its file included, whenever any column
// changes: a description changed beside a file the server's memory budget
// cannot rewrite is refused. The editor says the data is too large (not that
// the database cannot be reached) and keeps what was typed; nothing of the
// save is kept, and the session saves again once the file fits.
TEST_P(DocumentsArchive, AnEditTheServerCannotRewriteSaysTheDataIsTooLargeAndKeepsTheRow)
{
    // Over HTTP a read may not make a value past the answer limit, which
    // these small budgets would bring below the file: in process only.
    if (GetParam())
        GTEST_SKIP() << "the budgets are lowered in process";
    // The server's options are saved so that both limits can be restored before the retry below.
    auto& options = served->server->options();
    const orm::StatementBudget budget = options.statementBudget;
    const qint64 answerLimit = options.answerLimitBytes;
    // 16 << 20 is 16,777,216 bytes of statement memory, and 1 << 20 is a 1,048,576-byte answer
    // limit, against a 12,000,000-byte file.
    options.statementBudget.memoryBytes = qint64(16) << 20;
    options.answerLimitBytes = qint64(1) << 20;
    const QByteArray file(12'000'000, 's');
    const qint64 id = addDocument("Statuto", "statuto.pdf", file);
    PageHarness<TDocumentsPage> h(client.get());
    h.page->Load(true);
    // Keys are typed into the description and OK is clicked with the mouse, as a user would do.
    // The dialog must stay open with the typed text kept.
    h.inEditor = [this](QDialog& d) {
        d.resize(840, 640);
        auto* description = item<QLineEdit>(d, "insItemDescription");
        description->setFocus();
        description->end(false);
        QTest::keyClicks(description, ", as amended");
        prompter.clear();
        QTest::mouseClick(item<QPushButton>(d, "btnOK"), Qt::LeftButton);
        EXPECT_EQ(messageTexts(prompter),
                  QStringList({"The data is too large for the database to store: nothing of it was saved."}));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(description->text(), "Statuto, as amended");
    };
    ASSERT_TRUE(h.click(h.grid().rowOfId(id)));
    // The page's Edit button opens the editor, which runs inEditor through the harness's modal
    // hook.
    QTest::mouseClick(item<QPushButton>(*h.page, "btnDocumentEdit"), Qt::LeftButton);
    TSQLDocuments stored;
    ASSERT_TRUE(db->retrieve(id, stored));
    EXPECT_EQ(stored.Title, "Statuto");
    // EXPECT_TRUE rather than EXPECT_EQ, so that a failure does not print 12 MB of bytes.
    EXPECT_TRUE(storedBlob(id) == file);
    EXPECT_EQ(h.grid().text(h.grid().rowOfId(id), clmDocumentTitle), "Statuto");

    options.statementBudget = budget;
    options.answerLimitBytes = answerLimit;
    stored.Title = QStringLiteral("Statuto, as amended");
    // Once the limits are restored, the same row saves, and the title changes while the file is
    // kept.
    EXPECT_EQ(SaveDocument(*client, stored, id, nullptr), id) << client->lastError().toStdString();
    ASSERT_TRUE(db->retrieve(id, stored));
    EXPECT_EQ(stored.Title, "Statuto, as amended");
    EXPECT_TRUE(storedBlob(id) == file);
}

// OK updates the grid in place rather than reloading it, and the selection is kept by document id,
// not by row position.
TEST_P(DocumentsArchive, OkWritesTheRowInPlaceAndTheSelectionFollowsTheDocument)
{
    const qint64 small = addDocument("Small text", "small.txt", "s", "2026-06-01T00:00:00");
    addDocument("Older", "old.txt", "o", "2026-01-01T00:00:00");
    PageHarness<TDocumentsPage> h(client.get());
    h.page->Load(true);
    const QString pdf = writeFile("big.pdf", QByteArray(4000, 'p'));
    h.inEditor = [this, &pdf](QDialog& d) {
        item<QLineEdit>(d, "insItemDescription")->setText("Doc 49MB");
        item<QDateEdit>(d, "insItemDate")->setDate(QDate(2026, 2, 3));
        prompter.answerFile(pdf);
        static_cast<TDocumentForm&>(d).insItemFileButtonClick();
        item<QPushButton>(d, "btnOK")->click();
    };
    h.page->AddClick();
    // Appended as written, selected, and no reload.
    ASSERT_EQ(h.grid().rowCount(), 3);
    // The February document is appended last even though the grid's date order would put it first.
    // Only the reload below re-sorts.
    const qint64 added = h.grid().rowId(2);
    EXPECT_GT(added, small);
    EXPECT_EQ(h.column(clmDocumentTitle), QStringList({"Older", "Small text", "Doc 49MB"}));
    EXPECT_EQ(h.grid().text(2, clmDocumentDate), "03/02/2026");
    EXPECT_EQ(h.grid().text(2, clmDocumentFile), "big.pdf");
    EXPECT_EQ(h.grid().text(2, clmDocumentSize), "4KB");
    EXPECT_EQ(h.pictures().last(), 9);
    EXPECT_EQ(h.page->List().selectedId(), added);
    EXPECT_TRUE(h.reloads.isEmpty());

    // An edit without a new file keeps the row's file cells.
    h.inEditor = [](QDialog& d) {
        item<QLineEdit>(d, "insItemDescription")->setText("Small, edited");
        item<QPushButton>(d, "btnOK")->click();
    };
    h.page->List().selectRow(h.grid().rowOfId(small));
    h.page->EditClick();
    const int row = h.grid().rowOfId(small);
    EXPECT_EQ(h.grid().text(row, clmDocumentTitle), "Small, edited");
    EXPECT_EQ(h.grid().text(row, clmDocumentFile), "small.txt");
    EXPECT_EQ(h.grid().rowCount(), 3);

    // A reload puts the rows in date order; the same document stays selected,
    // not the same position.
    h.page->List().selectRow(h.grid().rowOfId(added));
    // After the reload the order is Older (January), Doc 49MB (February), then Small (June), and
    // the selection follows the added document to row 1.
    h.page->Load(true);
    EXPECT_EQ(h.column(clmDocumentTitle), QStringList({"Older", "Doc 49MB", "Small, edited"}));
    EXPECT_EQ(h.page->List().selectedId(), added);
    // Its commands, Export among them, follow it.
    for (const char* command : {"btnDocumentEdit", "btnDocumentDelete", "btnDocumentExport"})
        EXPECT_TRUE(item<QPushButton>(*h.page, command)->isEnabled()) << command;
    // A selected document deleted elsewhere leaves no selection.
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Documents WHERE ID = ?"), {added}));
    h.page->Load(true);
    // The selected row vanished with the reload, so no row is selected and the three commands are
    // disabled.
    EXPECT_EQ(h.page->List().selectedRow(), -1);
    for (const char* command : {"btnDocumentEdit", "btnDocumentDelete", "btnDocumentExport"})
        EXPECT_FALSE(item<QPushButton>(*h.page, command)->isEnabled()) << command;
}

TEST_P(DocumentsArchive, DeleteRemovesTheTickedRowsAndReloads)
{
    const qint64 a = addDocument("A", "a.txt", "a");
    const qint64 b = addDocument("B", "b.txt", "b");
    const qint64 c = addDocument("C", "c.txt", "c");
    PageHarness<TDocumentsPage> h(client.get());
    h.page->Load(true);
    h.grid().setChecked(h.grid().rowOfId(a), true);
    h.grid().setChecked(h.grid().rowOfId(c), true);
    prompter.answerMessage(MessageButton::Yes);
    h.page->DeleteClick();
    // The delete asks the gate once, with code 71, before removing anything.
    EXPECT_EQ(h.gateCodes, QList<int>({71}));
    ASSERT_EQ(h.grid().rowCount(), 1);
    EXPECT_EQ(h.grid().rowId(0), b);
    // Only the ticked rows A and C are deleted, and the reload leaves B alone in the grid.
    EXPECT_EQ(count("Documents"), 1);
}

TEST_P(DocumentsArchive, LargeFilesGoInStepsAndACancelWritesNothing)
{
    QByteArray bytes(int(kDocumentProgressBytes + 1500000), 'x');
    // The first and last bytes are marked, so a chunk read out of order or left short would change
    // the content.
    bytes[0] = 'a';
    bytes[bytes.size() - 1] = 'z';
    const QString path = writeFile("large.bin", bytes);
    QList<qint64> steps;
    // The callback records each running total of bytes read, and returning false cancels the read.
    const auto count = [&steps](qint64 done, qint64 total) {
        steps << done;
        return total > 0;
    };
    QByteArray content;
    ASSERT_EQ(ReadDocumentFile(path, &content, count), TFileRead::Ok);
    EXPECT_EQ(content, bytes);
    // The file takes 10 progress steps, and the last one reports the whole size.
    EXPECT_EQ(steps.size(), 10);
    EXPECT_EQ(steps.last(), bytes.size());
    // This callback cancels on its third call: steps then holds three entries, and the check is 3
    // < 3.
    const auto cancelAtThird = [&steps](qint64, qint64) {
        steps << 0;
        return steps.size() < 3;
    };
    steps.clear();
    EXPECT_EQ(ReadDocumentFile(path, &content, cancelAtThird), TFileRead::Cancelled);
    // A cancelled read leaves the output empty, not partly filled.
    EXPECT_TRUE(content.isEmpty());
    // A small file takes no steps.
    steps.clear();
    ASSERT_EQ(ReadDocumentFile(writeFile("small.txt", "s"), &content, count), TFileRead::Ok);
    EXPECT_TRUE(steps.isEmpty());

    const qint64 id = addDocument("Large", "large.bin", bytes);
    const QString folder = dir.file("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFile("out/large.bin", "old");
    steps.clear();
    // A cancelled export returns Declined, keeps the old file and leaves no other entry, hidden
    // ones included.
    EXPECT_EQ(ExportDocument(*client, id, folder, [] { return true; }, cancelAtThird), TExportResult::Declined);
    EXPECT_EQ(qvtest::readFile(folder + "/large.bin"), QByteArray("old"));
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList({"large.bin"}));
    steps.clear();
    EXPECT_EQ(ExportDocument(*client, id, folder, [] { return true; }, count), TExportResult::Written);
    EXPECT_EQ(qvtest::readFile(folder + "/large.bin"), bytes);
    EXPECT_EQ(steps.size(), 10);
}

// Names each instance Http or InProcess after its parameter.
INSTANTIATE_TEST_SUITE_P(Via, DocumentsArchive, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

}  // namespace
}  // namespace accountingtest
