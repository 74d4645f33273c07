// The vault page: the tree under the root, folders added beside an entry,
// renamed and deleted with their rows, entries through the editor with
// their folder fixed, the copy buttons of an entry's row and the search.

#include "records/passwordform.h"
#include "records/passwordslogic.h"
#include "records/passwordspage.h"
#include "records/treegrid.h"
#include "tests/accounting/test_accounting_support.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>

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
        QStringList shown() const
        {
            const TTreeGridModel& grid = page->Grid();
            QStringList out;
            for (int node : page->Rows()) {
                int depth = 0;
                for (int p = grid.parentNode(node); p >= 0; p = grid.parentNode(p))
                    ++depth;
                out << QString(depth, QLatin1Char(' ')) + grid.text(node, 1) + ":" + grid.text(node, 3);
            }
            return out;
        }
        // A click on the button of a cell of the row of an ID, as the mouse
        // gives it; false when the cell shows no button.
        bool clickButton(qint64 id, int column)
        {
            auto* view = page->findChild<TTreeGridView*>(QStringLiteral("grdPassword"));
            const QRect button = view->cellButtonRect(page->Grid().indexOf(page->RowOfId(id), column));
            if (button.isEmpty())
                return false;
            qvtest::mouseClick(view->viewport(), button.center());
            return true;
        }
        TPageQueryCache cache;
        std::function<void(QDialog&)> inEditor;
        std::unique_ptr<TPasswordsPage> page;
    };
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
    const qint64 mail = row(web, kEntry, "Mail", EncodePassword("s\u20ACcret"));
    h.page->LoadPasswords(true);
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " N:Web", "  E:Mail"}));

    // A folder added with an entry selected goes beside it.
    h.page->SelectId(mail);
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
    h.page->mnuPasswordAddItemClick();
    EXPECT_EQ(h.shown(), QStringList({"N:Root", " N:Web", "  E:Mail", "  N:Sub|\"x\"", "  E:Bank"}));

    // The buttons of an entry's row copy its own user name or password;
    // "Vai" and a folder's row copy nothing.
    h.page->resize(840, 640);
    h.page->show();
    QApplication::processEvents();
    // The title takes the room left; the password keeps its width, so its
    // button stands beside it, and the site's button leaves room for a site.
    auto* view = h.page->findChild<TTreeGridView*>(QStringLiteral("grdPassword"));
    EXPECT_EQ(view->header()->sectionSize(6), 150);
    EXPECT_GE(view->header()->sectionSize(3), 200);
    const QRect siteButton = view->cellButtonRect(h.page->Grid().indexOf(h.page->RowOfId(mail), 4));
    EXPECT_GE(siteButton.left() - view->header()->sectionViewportPosition(4), 170);
    h.page->SelectId(web);
    QClipboard* clipboard = QApplication::clipboard();
    ASSERT_TRUE(h.clickButton(mail, 6));
    EXPECT_EQ(clipboard->text(), QStringLiteral("s\u20ACcret"));
    EXPECT_EQ(h.page->SelectedId(), mail);
    TSQLPassword named;
    ASSERT_TRUE(db->retrieve(mail, named));
    named.Username = QStringLiteral("mario.rossi");
    ASSERT_TRUE(db->update(named, {QStringLiteral("Username")}));
    h.page->LoadPasswords(true);
    ASSERT_TRUE(h.clickButton(mail, 5));
    EXPECT_EQ(clipboard->text(), QStringLiteral("mario.rossi"));
    ASSERT_TRUE(h.clickButton(mail, 4));
    EXPECT_EQ(clipboard->text(), QStringLiteral("mario.rossi"));
    EXPECT_FALSE(h.clickButton(web, 5));
    h.page->clmPasswordPasswordButtonClick(h.page->RowOfId(web));
    EXPECT_EQ(clipboard->text(), QStringLiteral("mario.rossi"));

    // Rename, prefilled with the title.
    h.page->SelectId(web);
    prompter.answerInput(QStringLiteral("Sites"));
    h.page->btnPasswordEditClick();
    EXPECT_EQ(prompter.shownOf(What::Input).last().path, "Web");
    EXPECT_EQ(h.shown()[1], " N:Sites");

    // Search over title, site and user name.
    h.page->SelectId(-1);
    static_cast<QLineEdit*>(h.page->findChild<QLineEdit*>("edtPasswordSearch"))->setText("bank");
    h.page->btnPasswordSearchClick();
    const std::vector<int> rows = h.page->Rows();
    EXPECT_EQ(std::find(rows.begin(), rows.end(), h.page->RowOfId(h.page->SelectedId())) - rows.begin(), 4);

    // Delete of the folder takes everything below it.
    h.page->SelectId(web);
    prompter.answerMessage(MessageButton::Yes);
    h.page->btnPasswordDeleteClick();
    EXPECT_EQ(messageTexts(prompter).last(), QStringLiteral("Eliminare il nodo selezionato?"));
    EXPECT_EQ(h.shown(), QStringList({"N:Root"}));
    EXPECT_EQ(count("Password"), 0);
}

TEST_F(PasswordsPageTest, TheSearchLooksAtVisibleRowsOnly)
{
    const qint64 closed = row(-1, kFolder, "Closed");
    row(closed, kEntry, "bank hidden");
    const qint64 open = row(-1, kFolder, "Open");
    const qint64 shownBank = row(open, kEntry, "bank shown");
    Harness h(own.get());
    h.page->LoadPasswords(true);
    auto* view = h.page->findChild<TTreeGridView*>(QStringLiteral("grdPassword"));
    const QModelIndex closedRow = h.page->Grid().indexOf(h.page->RowOfId(closed));
    view->collapse(closedRow);
    h.page->SelectId(-1);
    h.page->findChild<QLineEdit*>("edtPasswordSearch")->setText("bank");
    // From the top, and again from the hit: the row under the closed folder
    // is never chosen, and the folder stays closed.
    for (int i = 0; i < 2; ++i) {
        h.page->btnPasswordSearchClick();
        EXPECT_EQ(h.page->SelectedId(), shownBank);
        EXPECT_FALSE(view->isExpanded(closedRow));
    }
    // Text only the closed folder's rows hold: a beep and no move.
    const auto beeps = prompter.shownOf(What::Beep).size();
    h.page->findChild<QLineEdit*>("edtPasswordSearch")->setText("hidden");
    h.page->btnPasswordSearchClick();
    EXPECT_EQ(prompter.shownOf(What::Beep).size(), beeps + 1);
    EXPECT_EQ(h.page->SelectedId(), shownBank);
    EXPECT_FALSE(view->isExpanded(closedRow));
}

TEST_F(PasswordsPageTest, AnEditedEntryStaysInItsFolderAndKeepsAnUnreadablePassword)
{
    const qint64 web = row(-1, kFolder, "Web");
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
