// Add, edit and delete made by a second instance over HTTP, through its own
// contacts page and editor; the first instance's page sees each change at
// its next refresh, and not before.

#include "tests/contacts/test_contacts_support.h"

#include "data/passworddigest.h"

#include <QTableView>
#include <QTest>

namespace contactstest {
namespace {

using namespace qvcontacts;

class ContactsOverHttp : public ContactsDatabase {};

TEST_F(ContactsOverHttp, ASecondInstanceWritesAndTheFirstSeesItOnRefresh)
{
    qvtest::ScriptedPrompter prompter;
    addContact("Bianchi", "Anna");
    auto remote = httpClient();
    PageHarness here(own.get());
    PageHarness there(remote.get());
    here.page->LoadContacts(false);
    there.page->LoadContacts(false);
    ASSERT_EQ(here.lastNames(), QStringList{"Bianchi"});
    ASSERT_EQ(there.lastNames(), QStringList{"Bianchi"});

    // What the user types in the editor the remote page opens, then OK.
    QString typedLast, typedFirst;
    there.whileModal = [&](QDialog& d) {
        auto& form = static_cast<TContactForm&>(d);
        QLineEdit* last = form.findChild<QLineEdit*>("insItemPrivateLastName");
        QLineEdit* first = form.findChild<QLineEdit*>("insItemPrivateFirstName");
        typeInto(last, typedLast);
        typeInto(first, typedFirst);
        form.SetDocumentPicture(QImage(30, 20, QImage::Format_RGB32));
        ASSERT_TRUE(form.btnOKClick());
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList remoteRows;  // the remote page, reloaded by its own command
        QStringList localRows;   // the local page at its next refresh
    };
    const Step steps[] = {
        {"add", [&] {
             typedLast = "Rossi";
             typedFirst = "Mario";
             there.control<QPushButton>("btnContactAdd")->click();
         }, {"Bianchi", "Rossi"}, {"Bianchi", "Rossi"}},
        {"edit", [&] {
             typedLast = "Verdi";
             typedFirst = "Mario";
             there.list().selectRow(there.rowOf("Rossi"));
             there.control<QPushButton>("btnContactEdit")->click();
         }, {"Bianchi", "Verdi"}, {"Bianchi", "Verdi"}},
        {"delete", [&] {
             there.grid().setChecked(there.rowOf("Bianchi"), true);
             there.list().selectRow(0);  // Delete waits for a row chosen
             prompter.answerMessage(MessageButton::Yes);
             there.control<QPushButton>("btnContactDelete")->click();
         }, {"Verdi"}, {"Verdi"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const QStringList before = here.lastNames();
        s.act();
        EXPECT_EQ(there.lastNames(), s.remoteRows);
        // The local page keeps its rows until it refreshes.
        EXPECT_EQ(here.lastNames(), before);
        here.page->LoadContacts(false);
        EXPECT_EQ(here.lastNames(), s.localRows);
    }
    EXPECT_EQ(there.modals, 2);
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DELETEITEMS});

    // The edited row took the names typed over HTTP and its picture; its
    // full name, stored at the add, stays as it was.
    const qint64 id = here.grid().rowId(0);
    TSQLContacts c;
    ASSERT_TRUE(db->retrieve(id, c));
    ASSERT_TRUE(db->retrieveBlobs(c));
    EXPECT_EQ(c.PrivateLastName, "Verdi");
    EXPECT_EQ(c.FullName, "Rossi Mario");
    EXPECT_TRUE(c.Document.startsWith("\xFF\xD8"));
    EXPECT_EQ(count("Contacts"), 1);
}

// A clerk edits a contact from a second instance while the administrator
// takes the clerk's contacts write right away: the server refuses the save,
// the editor says so in the gate's words and keeps what was typed, and the
// stored contact stays as it was.
TEST_F(ContactsOverHttp, ARightTakenAwayMeanwhileIsToldAsTheGateTellsIt)
{
    qvtest::ScriptedPrompter prompter;
    const qint64 contact = addContact("Bianchi", "Anna");
    TSQLAuthUser account;
    account.LogonName = QStringLiteral("clerk");
    account.DisplayName = QStringLiteral("clerk");
    account.PasswordHashHexa = PasswordDigest(QStringLiteral("clerk's own"));
    account.GroupRights = 2;
    ASSERT_GT(db->add(account), 0);
    const qint64 clerk = db->addValues(TSQLUsers::info(), {{"AuthUserID", account.ID}, {"FullName", "Clerk"},
                                                           {"AccessReadContacts", 1}, {"AccessWriteContacts", 1}});
    auto remote = served->client(true, QStringLiteral("clerk"), QStringLiteral("clerk's own"));
    ASSERT_NE(remote, nullptr);
    PageHarness there(remote.get());
    there.page->resize(840, 640);
    there.page->show();
    there.page->LoadContacts(false);
    ASSERT_EQ(there.lastNames(), QStringList{"Bianchi"});
    const auto before = db->query(QStringLiteral("SELECT * FROM Contacts ORDER BY ID"));

    QString typed, shownAfter;
    bool stillOpen = false;
    there.whileModal = [&](QDialog& d) {
        d.resize(840, 640);
        QLineEdit* last = d.findChild<QLineEdit*>("insItemPrivateLastName");
        ASSERT_NE(last, nullptr);
        // The right goes while the editor is open.
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Users SET AccessWriteContacts=0 WHERE ID=?"), {clerk}));
        last->selectAll();
        QTest::keyClicks(last, QStringLiteral("Verdi"));
        typed = last->text();
        QTest::mouseClick(d.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        stillOpen = d.isVisible() && d.result() == 0;
        shownAfter = last->text();
    };
    QTableView* view = there.list().view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, qvcontacts::clmContactLastName)).center());
    QTest::mouseClick(there.control<QPushButton>("btnContactEdit"), Qt::LeftButton);

    EXPECT_EQ(there.modals, 1);
    EXPECT_EQ(typed, "Verdi");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shownAfter, "Verdi");
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DBNOTPERMISSION});
    EXPECT_EQ(db->query(QStringLiteral("SELECT * FROM Contacts ORDER BY ID")), before);
    TSQLContacts c;
    ASSERT_TRUE(db->retrieve(contact, c));
    EXPECT_EQ(c.PrivateLastName, "Bianchi");
}

}  // namespace
}  // namespace contactstest
