// The vault page: the tree under the root, folders added beside an entry,
// renamed and deleted with their rows, entries through the editor with
// their folder fixed, the copy of a password and the search.

#include "agenda/passwordform.h"
#include "agenda/passwordslogic.h"
#include "agenda/passwordspage.h"
#include "tests/agenda/test_accounting_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace accountingtest {
namespace {

using namespace qvpasswords;

class PasswordsPageTest : public AccountingDatabase {
protected:
    struct Harness {
        explicit Harness(orm::RestClient* client)
        {
            TAccountingPageContext context;
            context.client = [client] { return client; };
            context.cache = &cache;
            // Sets the result to 0 before the test's code runs. A dialog closed without OK
            // therefore reports 0, and the hook's return value is the dialog's own result.
            context.runModal = [this](QDialog& dialog) {
                dialog.setResult(0);
                dialog.show();
                if (inEditor)
                    inEditor(dialog);
                const int result = dialog.result();
                dialog.hide();
                return result;
            };
            page = std::make_unique<TPasswordsPage>(std::move(context));
        }
        // Indents each row by one space per ancestor and joins column 1 and column 3, so an entry
        // two levels deep reads "  E:Mail".
        QStringList shown() const
        {
            QStringList out;
            for (QTreeWidgetItem* item : page->Rows()) {
                int depth = 0;
                for (auto* p = item->parent(); p; p = p->parent())
                    ++depth;
                out << QString(depth, QLatin1Char(' ')) + item->text(1) + ":" + item->text(3);
            }
            return out;
        }
        TPageQueryCache cache;
        std::function<void(QDialog&)> inEditor;
        std::unique_ptr<TPasswordsPage> page;
    };
    // Writes the row directly. A parent of -1 puts a folder straight under the root, as the first
    // test shows for "Web".
    qint64 row(qint64 parent, int kind, const QString& title, const QString& password = {})
    {
        TSQLPassword p;
        p.Parent = qint32(parent);
        p.Kind = kind;
        p.Title = title;
        p.Password = password;
        return db->add(p);
    }
    qvtest::ScriptedPrompter prompter;
};

TEST_F(PasswordsPageTest, FoldersAndEntriesAreAddedRenamedAndDeletedInTheTree)
{
    Harness h(own.get());
    h.page->LoadPasswords(false);
    EXPECT_EQ(h.shown(), QStringList({"N:Root"}));

    const qint64 web = row(-1, kFolder, "Web");
    // The password is stored encoded, and the copy later has to give back the original text.
    const qint64 mail = row(web, kEntry, "Mail", EncodePassword("s\u20ACcret"));
    h.page->LoadPasswords(true);
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " N:Web", "  E:Mail"}));

    // A folder added with an entry selected goes beside it.
    h.page->SelectId(mail);
    // The folder name with a bar and quotes is the queued input answer. It must be added beside
    // the selected entry, at the same depth, as the third row in the table.
    prompter.answerInput(QStringLiteral("Sub|\"x\""));
    h.page->mnuPasswordAddNodeClick();
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " N:Web", "  E:Mail", "  N:Sub|\"x\""}));
    EXPECT_EQ(count("Password"), 3);

    // A new entry goes into the selected folder.
    h.page->SelectId(web);
    h.inEditor = [](QDialog& d) {
        item<QLineEdit>(d, "insItemDescription")->setText("Bank");
        item<QLineEdit>(d, "insItemPassword")->setText("p\u017E");
        item<QPushButton>(d, "btnOK")->click();
    };
    // The editor fills in a title and a password and presses OK. The new entry must land at the
    // end of the selected folder.
    h.page->mnuPasswordAddItemClick();
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " N:Web", "  E:Mail", "  N:Sub|\"x\"", "  E:Bank"}));

    // Copy of the selected entry's password.
    h.page->SelectId(mail);
    h.page->clmPasswordPasswordButtonClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("s\u20ACcret"));

    // Rename, prefilled with the title.
    h.page->SelectId(web);
    prompter.answerInput(QStringLiteral("Sites"));
    h.page->btnPasswordEditClick();
    // The rename prompt must open prefilled with the current title.
    EXPECT_EQ(prompter.shownOf(What::Input).last().path, "Web");
    EXPECT_EQ(h.shown()[1], " N:Sites");

    // Search over title, site and user name.
    h.page->SelectId(-1);
    static_cast<QLineEdit*>(h.page->findChild<QLineEdit*>("edtPasswordSearch"))->setText("bank");
    h.page->btnPasswordSearchClick();
    EXPECT_EQ(h.page->Rows().indexOf(h.page->RowOfId(h.page->SelectedId())), 4);

    // Delete of the folder takes everything below it.
    h.page->SelectId(web);
    prompter.answerMessage(MessageButton::Yes);
    h.page->btnPasswordDeleteClick();
    // The confirmation text is checked exactly as it stands.
    EXPECT_EQ(messageTexts(prompter).last(), QStringLiteral("Eliminare il nodo selezionato?"));
    EXPECT_EQ(h.shown(), QStringList({"N:Root"}));
    // Deleting the folder must remove it and all three rows under it, leaving the table empty.
    EXPECT_EQ(count("Password"), 0);
}

TEST_F(PasswordsPageTest, AnEditedEntryStaysInItsFolderAndKeepsAnUnreadablePassword)
{
    const qint64 web = row(-1, kFolder, "Web");
    // The password "abc" is stored without EncodePassword. The editor must show the password field
    // empty, and saving must keep the stored text and the parent folder.
    const qint64 entry = row(web, kEntry, "Old", "abc");
    Harness h(own.get());
    h.page->LoadPasswords(true);
    h.page->SelectId(entry);
    h.inEditor = [](QDialog& d) {
        EXPECT_EQ(item<QLineEdit>(d, "insItemPassword")->text(), "");
        item<QLineEdit>(d, "insItemDescription")->setText("New");
        item<QPlainTextEdit>(d, "insItemNote")->setPlainText("note");
        item<QPushButton>(d, "btnOK")->click();
    };
    h.page->btnPasswordEditClick();
    TSQLPassword p;
    ASSERT_TRUE(db->retrieve(entry, p));
    EXPECT_EQ(p.Title, "New");
    EXPECT_EQ(p.Parent, web);
    EXPECT_EQ(p.Password, "abc");
    EXPECT_EQ(p.Note, "note");
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " N:Web", "  E:New"}));
}

}  // namespace
}  // namespace accountingtest
