// Add, edit and delete made by a second instance over HTTP, through its own
// contacts page and editor; the first instance's page sees each change at
// its next refresh, and not before.

#include "tests/contacts/test_contacts_support.h"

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

}  // namespace
}  // namespace contactstest
