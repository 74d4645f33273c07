// The contacts page in the main window: it takes the place of the designed
// placeholder, loads with the window's reloads, answers the window's
// contacts commands and home link, takes the side panel's role filter and
// map link, and follows the window's language.

#include "frame/alertwindow.h"
#include "frame/databasesession.h"
#include "frame/mainwindow.h"
#include "platform/i18n/languagemanager.h"
#include "tests/projects/test_contacts_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QUrlQuery>

namespace contactstest {
namespace {

// Both prompts return false, so no login dialog ever waits for input.
class NoLogin : public TLoginPrompter {
public:
    bool AskLogin(QString&, QString&, QWidget*) override { return false; }
    bool AskPassword(QString&, QWidget*) override { return false; }
};

class NoSound : public TAlertSound {
public:
    // Alerts play nothing during the tests.
    void Play(const QString&) override {}
};

class ContactsInTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The English and Italian language files are copied into the temp folder, and the language
        // manager reads from there.
        QDir().mkpath(dir.file("languages"));
        for (const char* code : {"en", "it"}) {
            const QString name = QStringLiteral("qvmain.%1.lng").arg(QString::fromLatin1(code));
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/resources/languages/") + name,
                                    dir.file(QStringLiteral("languages/") + name)));
        }
        qvi18n::languageManager().setFolder(dir.file("languages"));
        // English is set first because the other tests compare English texts.
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        TMainForm::Options options;
        options.programFolder = dir.path();
        options.trayAvailable = false;
        options.loginPrompter = &login;
        options.alertSound = &sound;
        // Modal dialogs never block: a contact form is shown, handed to inEditor if one is set,
        // hidden, and its result returned; any other dialog counts as accepted without being
        // shown.
        options.runModal = [this](QDialog& d) {
            if (auto* form = qobject_cast<TContactForm*>(&d)) {
                form->show();
                if (inEditor)
                    inEditor(*form);
                form->hide();
                return form->result();
            }
            return int(QDialog::Accepted);
        };
        window = std::make_unique<TMainForm>(options);
        // A null page means the placeholder could not be replaced.
        page = InstallContactsPage(*window);
        ASSERT_NE(page, nullptr);
    }

    void TearDown() override
    {
        // The window is destroyed before the language is reset. The language manager is shared, so
        // a test that switched to Italian would otherwise leave it for the next one.
        window.reset();
        qvi18n::languageManager().setLanguage("en");
    }

    // Gives the last-name column of each grid row in display order, so the checks below follow the
    // grid's order.
    QStringList lastNames() const
    {
        QStringList names;
        for (int r = 0; r < page->Grid().rowCount(); ++r)
            names << page->Grid().text(r, qvcontacts::clmContactLastName);
        return names;
    }

    qvtest::TempDir dir;
    qvtest::ScriptedPrompter prompter;
    NoLogin login;
    NoSound sound;
    std::function<void(TContactForm&)> inEditor;
    std::unique_ptr<TMainForm> window;
    TContactsPage* page = nullptr;
};

TEST_F(ContactsInTheWindow, ThePageRunsTheWindowsContactsCommands)
{
    // In place of the placeholder, inside the contacts work page.
    QWidget* work = window->findChild<QWidget*>("pagContacts");
    EXPECT_EQ(page->parentWidget(), work);
    // Every designed placeholder table must be hidden within the work page.
    for (QTableWidget* placeholder : work->findChildren<QTableWidget*>())
        EXPECT_FALSE(placeholder->isVisibleTo(work));

    ASSERT_TRUE(window->Session().OpenLocalDatabase(false, 0, dir.file("office.qdb"), true, true, {}, {}, false));
    orm::RestClient* client = window->Session().DatabaseClient();
    ASSERT_NE(client, nullptr);
    TSQLContacts existing;
    existing.PrivateLastName = "Bianchi";
    existing.Role = 0;
    // add returns the new row id, so a value above 0 means the row was stored.
    ASSERT_GT(client->add(existing), 0);
    // The page shows nothing until the window reloads its data.
    window->RefreshAllData(false);
    EXPECT_EQ(lastNames(), QStringList{"Bianchi"});

    // The home page's link adds a contact on the contacts page.
    inEditor = [](TContactForm& form) {
        form.findChild<QLineEdit*>("insItemPrivateLastName")->setText("Rossi");
        form.findChild<QLineEdit*>("insItemFullName")->setText("Rossi");
        form.findChild<QLineEdit*>("insItemPrivateAddress")->setText("Via Roma 1 & C. #3");
        ASSERT_TRUE(form.btnOKClick());
    };
    // The link switches the window to section 2 and runs the scripted editor there.
    window->lnkHomeNewContactClick();
    EXPECT_EQ(window->CurrentSection(), 2);
    EXPECT_EQ(lastNames(), (QStringList{"Bianchi", "Rossi"}));

    // The side panel's role filter and map link.
    auto* role = window->findChild<QComboBox*>("edtRole");
    // With filter index 1, only Bianchi, stored with Role 0, stays in the grid.
    role->setCurrentIndex(1);  // "none"
    EXPECT_EQ(lastNames(), QStringList{"Bianchi"});
    role->setCurrentIndex(0);
    // Row 1 is Rossi. The map URL's "q" value is his address followed by four empty parts, each
    // joined with ", ". The "&" and "#" must come back intact after full decoding.
    page->List().selectRow(1);
    window->findChild<QAbstractButton*>("lnkContactsMap")->click();
    ASSERT_EQ(prompter.shownOf(What::Url).size(), 1);
    EXPECT_EQ(QUrlQuery(QUrl(prompter.shownOf(What::Url)[0].text)).queryItemValue("q", QUrl::FullyDecoded),
              "Via Roma 1 & C. #3, , , , ");

    // The window's Edit and Delete commands reach the page.
    inEditor = [](TContactForm& form) {
        form.findChild<QLineEdit*>("insItemPrivateLastName")->setText("Verdi");
        ASSERT_TRUE(form.btnOKClick());
    };
    page->List().selectRow(1);
    window->btnContactEditClick();
    EXPECT_EQ(lastNames(), (QStringList{"Bianchi", "Verdi"}));
    // Bianchi is checked and Yes is queued for the confirmation. The delete removes only him and
    // shows exactly one message.
    page->Grid().setChecked(0, true);
    prompter.answerMessage(MessageButton::Yes);
    window->btnContactDeleteClick();
    EXPECT_EQ(lastNames(), QStringList{"Verdi"});
    EXPECT_EQ(messageTexts(prompter), QStringList{MSG_DELETEITEMS});

    // Closing the database frees the cached query; the next open loads anew.
    window->Session().CloseDatabase();
    // The cached contacts query is dropped, so the next database load reads it again.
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
    // The first click folds the group and hides the map link. The second click shows it again, and
    // the arrow follows each state.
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
    // Switching to Italian retranslates the page and the panel without showing any message.
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty()) << messageTexts(prompter).join(' ').toStdString();
    EXPECT_EQ(window->findChild<QToolButton*>("lblContactsTools")->text(), "Strumenti");
    EXPECT_EQ(page->findChild<QPushButton*>("btnContactAdd")->text(), "Aggiungi");
    EXPECT_EQ(page->findChild<QLabel*>("lblContactSearch")->text(), "Cerca:");
    EXPECT_EQ(page->Grid().headerData(qvcontacts::clmContactCity, Qt::Horizontal, Qt::DisplayRole), "Città");
}

}  // namespace
}  // namespace contactstest
