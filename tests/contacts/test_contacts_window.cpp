// The contacts page in the main window: it takes the place of the designed
// placeholder, loads with the window's reloads, answers the window's
// contacts commands and home link, takes the side panel's role filter and
// map link, and follows the window's language.

#include "tests/contacts/test_contacts_support.h"
#include "tests/support/windowsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QUrlQuery>

namespace contactstest {
namespace {

class ContactsInTheWindow : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        inModal = [this](QDialog& d) {
            if (auto* form = qobject_cast<TContactForm*>(&d); form && inEditor)
                inEditor(*form);
        };
        page = InstallContactsPage(*window);
        ASSERT_NE(page, nullptr);
    }

    QStringList lastNames() const
    {
        QStringList names;
        for (int r = 0; r < page->Grid().rowCount(); ++r)
            names << page->Grid().text(r, qvcontacts::clmContactLastName);
        return names;
    }

    std::function<void(TContactForm&)> inEditor;
    TContactsPage* page = nullptr;
};

TEST_F(ContactsInTheWindow, ThePageRunsTheWindowsContactsCommands)
{
    expectInPlaceOfPlaceholder("pagContacts", page);
    orm::RestClient* client = openNewDatabase();
    ASSERT_NE(client, nullptr);
    TSQLContacts existing;
    existing.PrivateLastName = "Bianchi";
    existing.Role = 0;
    ASSERT_GT(client->add(existing), 0);
    window->RefreshAllData(false);
    EXPECT_EQ(lastNames(), QStringList{"Bianchi"});

    // The home page's link adds a contact on the contacts page.
    inEditor = [](TContactForm& form) {
        form.findChild<QLineEdit*>("insItemPrivateLastName")->setText("Rossi");
        form.findChild<QLineEdit*>("insItemFullName")->setText("Rossi");
        form.findChild<QLineEdit*>("insItemPrivateAddress")->setText("Via Roma 1 & C. #3");
        ASSERT_TRUE(form.btnOKClick());
    };
    window->lnkHomeNewContactClick();
    EXPECT_EQ(window->CurrentSection(), 2);
    EXPECT_EQ(lastNames(), (QStringList{"Bianchi", "Rossi"}));

    // The side panel's role filter and map link.
    auto* role = window->findChild<QComboBox*>("edtRole");
    role->setCurrentIndex(1);  // "none"
    EXPECT_EQ(lastNames(), QStringList{"Bianchi"});
    role->setCurrentIndex(0);
    page->List().selectRow(1);
    window->findChild<QAbstractButton*>("lnkContactsMap")->click();
    // The window's handler of the link does what a click does.
    window->lnkContactsMapClick();
    ASSERT_EQ(prompter.shownOf(What::Url).size(), 2);
    for (const auto& shown : prompter.shownOf(What::Url))
        EXPECT_EQ(QUrlQuery(QUrl(shown.text)).queryItemValue("q", QUrl::FullyDecoded), "Via Roma 1 & C. #3, , , , ");

    // The window's Edit and Delete commands reach the page.
    inEditor = [](TContactForm& form) {
        form.findChild<QLineEdit*>("insItemPrivateLastName")->setText("Verdi");
        ASSERT_TRUE(form.btnOKClick());
    };
    page->List().selectRow(1);
    window->btnContactEditClick();
    EXPECT_EQ(lastNames(), (QStringList{"Bianchi", "Verdi"}));
    page->Grid().setChecked(0, true);
    prompter.answerMessage(MessageButton::Yes);
    window->btnContactDeleteClick();
    EXPECT_EQ(lastNames(), QStringList{"Verdi"});
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DELETEITEMS});

    // Closing the database frees the cached query; the next open loads anew.
    window->Session().CloseDatabase();
    EXPECT_FALSE(window->PageQueryCache.IsFilled(TPageQueryCache::Contacts));
}

TEST_F(ContactsInTheWindow, ToolsGroupFolds)
{
    auto* panel = window->findChild<QWidget*>("tabSliderContacts");
    auto* header = window->findChild<QToolButton*>("lblContactsTools");
    auto* map = window->findChild<QAbstractButton*>("lnkContactsMap");
    auto* role = window->findChild<QComboBox*>("edtRole");
    ASSERT_TRUE(panel && header && map && role);
    EXPECT_EQ(header->text(), "Tools");
    EXPECT_TRUE(map->isVisibleTo(panel));
    header->click();
    EXPECT_FALSE(map->isVisibleTo(panel));
    EXPECT_EQ(header->arrowType(), Qt::RightArrow);
    // The role filter is not in the group.
    EXPECT_TRUE(role->isVisibleTo(panel));
    header->click();
    EXPECT_TRUE(map->isVisibleTo(panel));
    EXPECT_EQ(header->arrowType(), Qt::DownArrow);
}

TEST_F(ContactsInTheWindow, ThePageFollowsTheWindowsLanguage)
{
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty()) << messageTexts(prompter).join(' ').toStdString();
    EXPECT_EQ(window->findChild<QToolButton*>("lblContactsTools")->text(), "Strumenti");
    EXPECT_EQ(page->findChild<QPushButton*>("btnContactAdd")->text(), "Aggiungi");
    EXPECT_EQ(page->findChild<QLabel*>("lblContactSearch")->text(), "Cerca:");
    EXPECT_EQ(page->Grid().headerData(qvcontacts::clmContactCity, Qt::Horizontal, Qt::DisplayRole), "Città");
}

}  // namespace
}  // namespace contactstest
