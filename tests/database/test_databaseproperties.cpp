// The database properties: the facts and settings read through the client
// (in-process and over HTTP), the eight settings written in one update whose
// values may hold "|", a stored choice the window has no item for written
// back unchanged, a failed update that keeps the window, and the two windows'
// designed texts in the language files.

#include "data/databasefile.h"
#include "data/files.h"
#include "data/messages.h"
#include "data/records.h"
#include "database/encryptform.h"
#include "database/propertiesform.h"
#include "database/propertiesformlogic.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/translatedwindow.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "tests/support/windowsupport.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using namespace qvproperties;
using What = qvtest::ScriptedPrompter::What;

// The fixture serves office.qdb. db is the server's own database, used for direct reads and
// writes, and own is an in-process client of it.
class Properties : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(path());
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        own = served->client(false);
        ASSERT_TRUE(own);
    }
    // The client is reset before the served database, so it is torn down while its server still
    // exists.
    void TearDown() override
    {
        own.reset();
        served.reset();
    }

    QString path() const { return dir.file("office.qdb"); }
    // Reads one column of the Version row with ID 1. When the query fails or finds no row, the
    // result is an empty QVariant. The column name is pasted into the SQL as given.
    QVariant cell(const QString& column)
    {
        const auto rows = db->query(QStringLiteral("SELECT %1 FROM Version WHERE ID = 1").arg(column));
        return rows && rows->rowCount() ? rows->value(0, 0) : QVariant();
    }
    // The eight settings as stored.
    QStringList stored()
    {
        QStringList values;
        for (const char* column : {"LoginOpen", "LoginTray", "ProtectionOverview", "InvoiceParameter1",
                                   "InvoiceParameter2", "InvoiceParameter3", "InvoiceParameter4", "InvoiceParameter5"})
            values << cell(QString::fromLatin1(column)).toString();
        return values;
    }
    // Looks up a widget by its object name and records a test failure when no child has that name.
    template <class T>
    T* editor(QWidget& form, const char* name)
    {
        T* e = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> own;
    qvtest::ScriptedPrompter prompter;
};

TEST_F(Properties, FactsAndTheEightSettingsRoundTripOverEitherTransportWithABarInAName)
{
    TSQLProjects project;
    project.Title = QStringLiteral("P");
    // One project is added so that the projects fact reads 1.
    ASSERT_GT(db->add(project), 0);
    // The expected user count comes from the database itself, since adding the program's rows may
    // already create users.
    const QString users = QString::number(db->query("SELECT count(*) FROM Users")->int64(0, 0));
    // The same load, save and reload run once in-process and once over HTTP.
    for (bool overHttp : {false, true}) {
        SCOPED_TRACE(overHttp ? "over HTTP" : "in-process");
        auto client = served->client(overHttp);
        ASSERT_TRUE(client);
        // A client has no local file: no name, size -1, shown enciphered.
        const TDatabaseProperties facts = LoadDatabaseProperties(*client, overHttp ? QString() : path());
        ASSERT_TRUE(facts.versionRead);
        EXPECT_EQ(facts.fileName, overHttp ? QString() : QStringLiteral("office.qdb"));
        // A local file's size is FileSizeText of the path with 1 as its second argument, and the
        // expected text ends in KB.
        EXPECT_EQ(facts.size, overHttp ? QStringLiteral("-1") : FileSizeText(path(), 1));
        EXPECT_TRUE(facts.size.endsWith(QLatin1String("KB")) || overHttp);
        EXPECT_EQ(facts.encrypted, overHttp);
        EXPECT_EQ(facts.version, QStringLiteral("2"));
        // The creation date is today's date, formatted as dd/MM/yyyy.
        EXPECT_EQ(facts.dateCreated, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(facts.projects, QStringLiteral("1"));
        EXPECT_EQ(facts.contacts, QStringLiteral("0"));
        EXPECT_EQ(facts.users, users);

        TDatabaseProperties chosen = facts;
        chosen.loginOpen = overHttp ? 2 : 1;
        chosen.loginTray = 1;
        chosen.protectionOverview = !overHttp;
        // The values include a bar between two words, an empty string, a quoted word and a
        // non-ASCII letter. Over HTTP, one value is a lone bar. All must come back equal, so
        // neither the update nor the reload may split on "|".
        chosen.invoiceParameters = {QStringLiteral("Cassa|Banca"), QString(), QStringLiteral("Rata \"a\""),
                                    QStringLiteral("Città"), overHttp ? QStringLiteral("|") : QString()};
        ASSERT_TRUE(SaveDatabaseProperties(*client, chosen)) << client->lastError().toStdString();
        // The reload passes an empty path. Only the settings are compared here, not the file
        // facts.
        const TDatabaseProperties back = LoadDatabaseProperties(*client, QString());
        EXPECT_EQ(back.loginOpen, chosen.loginOpen);
        EXPECT_EQ(back.loginTray, 1);
        EXPECT_EQ(back.protectionOverview, chosen.protectionOverview);
        EXPECT_EQ(back.invoiceParameters, chosen.invoiceParameters);
        // The bar is stored in the column as typed, not escaped.
        EXPECT_EQ(cell("InvoiceParameter1").toString(), QStringLiteral("Cassa|Banca"));
    }
}

TEST_F(Properties, TheWindowShowsTheRowWritesBackAChoiceItHasNoItemForAndCancelWritesNothing)
{
    // LoginOpen = 7 is a value the window's combo has no item for.
    ASSERT_TRUE(db->execute("UPDATE Version SET LoginOpen = 7, LoginTray = 1, ProtectionOverview = 1, "
                            "InvoiceParameter3 = 'Sconto' WHERE ID = 1"));
    {
        TPropertiesForm form(*own, path());
        EXPECT_EQ(editor<QLineEdit>(form, "insItemGeneralFilename")->text(), QStringLiteral("office.qdb"));
        EXPECT_TRUE(editor<QLineEdit>(form, "insItemGeneralFilename")->isReadOnly());
        EXPECT_EQ(editor<QLineEdit>(form, "insItemGeneralSize")->text(), FileSizeText(path(), 1));
        EXPECT_FALSE(editor<QCheckBox>(form, "insItemProtectionEncryption")->isChecked());
        // With no item for 7, the combo selects nothing and shows index -1.
        EXPECT_EQ(editor<QComboBox>(form, "insItemLoginOpen")->currentIndex(), -1);
        EXPECT_EQ(editor<QComboBox>(form, "insItemLoginTray")->currentIndex(), 1);
        EXPECT_TRUE(editor<QCheckBox>(form, "insItemProtectionOverview")->isChecked());
        EXPECT_EQ(editor<QLineEdit>(form, "insItemInvoiceParameter3")->text(), QStringLiteral("Sconto"));
        // Four groups, sixteen items.
        auto* tree = editor<QTreeWidget>(form, "insProperties");
        ASSERT_EQ(tree->topLevelItemCount(), 4);
        int items = 0;
        for (int g = 0; g < 4; ++g)
            items += tree->topLevelItem(g)->childCount();
        EXPECT_EQ(items, 16);

        editor<QLineEdit>(form, "insItemInvoiceParameter1")->setText(QStringLiteral("typed"));
        // Cancel rejects the form and writes nothing, so InvoiceParameter1 is still empty in the
        // row.
        editor<QPushButton>(form, "btnCancel")->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(cell("InvoiceParameter1").toString(), QString());

        // The same form is then accepted. The text typed before Cancel is still in the editor, so
        // it is written.
        editor<QPushButton>(form, "btnOK")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // The combo selected nothing, so LoginOpen goes back as the stored 7 rather than as an
        // index.
        EXPECT_EQ(stored(), (QStringList{"7", "1", "1", "typed", "", "Sconto", "", ""}));
    }
    // A new form reads the row as stored after the first save.
    TPropertiesForm form(*own, path());
    editor<QComboBox>(form, "insItemLoginOpen")->setCurrentIndex(2);
    editor<QCheckBox>(form, "insItemProtectionOverview")->setChecked(false);
    editor<QPushButton>(form, "btnOK")->click();
    // Index 2 is stored as 2, and the unchecked overview box as 0. The other settings are written
    // back unchanged.
    EXPECT_EQ(stored(), (QStringList{"2", "1", "0", "typed", "", "Sconto", "", ""}));
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
}

TEST_F(Properties, AFailedUpdateKeepsTheWindowOpenWithWhatWasTypedAndTheRowAsItWas)
{
    // The trigger aborts every update of Version, so saving the properties fails on the server.
    ASSERT_TRUE(db->execute("CREATE TRIGGER refuse BEFORE UPDATE ON Version BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QStringList before = stored();
    TPropertiesForm form(*own, path());
    editor<QLineEdit>(form, "insItemInvoiceParameter2")->setText(QStringLiteral("Cassa"));
    editor<QComboBox>(form, "insItemLoginOpen")->setCurrentIndex(1);
    editor<QPushButton>(form, "btnOK")->click();
    // The user sees exactly one message, and it is the connection message.
    ASSERT_EQ(prompter.shownOf(What::Message).size(), 1);
    EXPECT_EQ(prompter.shownOf(What::Message)[0].text, MSG_DBNOTCONNECTION);
    // The form is not accepted, so the window stays open with the typed values.
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(editor<QLineEdit>(form, "insItemInvoiceParameter2")->text(), QStringLiteral("Cassa"));
    EXPECT_EQ(stored(), before);
}

TEST_F(Properties, BothWindowsTranslateTheirDesignedTextsAndTheInspectorsCaptions)
{
    TPropertiesForm properties(*own, path());
    // The encrypt window gets only a path, with empty values for the rest of its context.
    TEncryptForm encrypt(TEncryptFormContext{path(), {}, {}});
    // The texts designed into each window must match that window's section of the English language
    // file.
    windowtest::ExpectTextsAsInTheEnglishFile("PropertiesForm", windowtest::DesignedTexts(properties));
    windowtest::ExpectTextsAsInTheEnglishFile("EncryptForm", windowtest::DesignedTexts(encrypt));
    auto* tree = editor<QTreeWidget>(properties, "insProperties");
    for (const char* code : {"it", "en"}) {
        SCOPED_TRACE(code);
        // Changing the language and notifying the windows already open must update the tree
        // captions, the combo items and the labels in place.
        ASSERT_TRUE(qvi18n::languageManager().setLanguage(code));
        qvi18n::notifyLanguageChanged();
        const bool it = QString(code) == "it";
        EXPECT_EQ(tree->topLevelItem(0)->text(0), it ? QStringLiteral("Generale") : QStringLiteral("General"));
        EXPECT_EQ(tree->topLevelItem(2)->child(0)->text(0),
                  it ? QStringLiteral("Apertura del database") : QStringLiteral("Database opening"));
        EXPECT_EQ(editor<QComboBox>(properties, "insItemLoginOpen")->itemText(2),
                  it ? QStringLiteral("Mai") : QStringLiteral("Never"));
        EXPECT_EQ(editor<QLabel>(encrypt, "lblOldPassword")->text(),
                  it ? QStringLiteral("Vecchia password:") : QStringLiteral("Old password:"));
    }
    // A plain file: no old password to ask.
    EXPECT_FALSE(encrypt.Changing);
    EXPECT_TRUE(editor<QLineEdit>(encrypt, "edtOldPassword")->isHidden());
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
}

}  // namespace
