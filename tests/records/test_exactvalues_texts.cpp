// Texts typed in the windows that keep them in the code page come back from
// the database as typed, after a reload: a vault password and a hidden
// movement's description, whose Windows-1252 bytes would read as UTF-8, typed
// by a clerk who holds only the vault and the accounting, over HTTP. And a
// stored date the program cannot read is shown as stored, never as another
// date, and kept by an editor closed with OK.

#include "accounting/accountingpages.h"
#include "data/dates.h"
#include "data/codepage.h"
#include "data/passworddigest.h"
#include "data/textcipher.h"
#include "records/passwordslogic.h"
#include "records/passwordspage.h"
#include "tests/accounting/test_accounting_support.h"

#include <QPushButton>
#include <QTest>

namespace accountingtest {
namespace {

class ExactValues : public AccountingDatabase {
protected:
    void SetUp() override
    {
        AccountingDatabase::SetUp();
        anna = addUser(QStringLiteral("Anna"));
        bruno = addUser(QStringLiteral("Bruno"));
        // A user of the vault and the accounting only, no administrator.
        TSQLAuthUser account;
        account.LogonName = QStringLiteral("clerk");
        account.DisplayName = QStringLiteral("clerk");
        account.PasswordHashHexa = PasswordDigest(QStringLiteral("clerk's own"));
        account.GroupRights = 3;
        ASSERT_GT(db->add(account), 0);
        QVariantMap row{{"AuthUserID", account.ID}, {"FullName", "Clerk"}, {"AsAdministrator", 0}};
        for (const char* area : {"Password", "Accouting"}) {
            row.insert(QStringLiteral("AccessRead") + QLatin1String(area), 1);
            row.insert(QStringLiteral("AccessWrite") + QLatin1String(area), 1);
        }
        ASSERT_GT(db->addValues(TSQLUsers::info(), row), 0) << db->lastError().toStdString();
        clerk = served->client(true, QStringLiteral("clerk"), QStringLiteral("clerk's own"));
        ASSERT_NE(clerk, nullptr);
    }

public:
    // Types into the focused field as a person does, one key event a
    // character (keyClicks takes Latin-1 keys only).
    static void type(QWidget* field, const QString& text)
    {
        field->setFocus();
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

protected:
    std::unique_ptr<orm::RestClient> clerk;
    qint64 anna = 0;
    qint64 bruno = 0;
};

TEST_F(ExactValues, AVaultPasswordTypedReadsBackAfterAReload)
{
    const QString typed = QStringLiteral("\u00C3\u00A9");  // "Ã©", whose Windows-1252 bytes are UTF-8 "é"
    TPageQueryCache cache;
    std::function<void(QDialog&)> inEditor;
    TAccountingPageContext context;
    orm::RestClient* client = clerk.get();
    context.client = [client] { return client; };
    context.cache = &cache;
    context.runModal = [&inEditor](QDialog& dialog) {
        dialog.resize(840, 640);
        dialog.setResult(0);
        dialog.show();
        inEditor(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    };
    TPasswordsPage page(std::move(context));
    page.resize(840, 640);
    page.show();
    page.LoadPasswords(true);
    page.SelectId(-1);
    inEditor = [&](QDialog& d) {
        type(item<QLineEdit>(d, "insItemDescription"), QStringLiteral("Bank"));
        type(item<QLineEdit>(d, "insItemPassword"), typed);
        QTest::mouseClick(item<QPushButton>(d, "btnOK"), Qt::LeftButton);
    };
    page.mnuPasswordAddItemClick();
    const qint64 id = db->query("SELECT ID FROM Password WHERE Title = 'Bank'")->int64(0, 0);
    ASSERT_GT(id, 0);

    // The stored Base64 holds the text's UTF-8, the grid after a reload the
    // text as typed, and so does the editor opened again.
    EXPECT_EQ(QByteArray::fromBase64(db->query("SELECT Password FROM Password WHERE ID = ?", {id})->text(0, 0).toLatin1()),
              typed.toUtf8());
    page.LoadPasswords(true);
    EXPECT_EQ(page.Grid().text(page.RowOfId(id), 6), typed);
    page.SelectId(id);
    QString shown;
    inEditor = [&](QDialog& d) { shown = item<QLineEdit>(d, "insItemPassword")->text(); };
    page.btnPasswordEditClick();
    EXPECT_EQ(shown, typed);
}

TEST_F(ExactValues, AHiddenMovementDescriptionTypedReadsBackAfterAReload)
{
    const QString typed = QStringLiteral("CAFF\u00C8\u2013BAR");  // C8 96 in Windows-1252 is UTF-8 "Ȗ"
    PageHarness<TMovementsBPage> page(clerk.get());
    page.inEditor = [&](QDialog& d) {
        d.resize(840, 640);
        type(item<QComboBox>(d, "insItemDescription")->lineEdit(), typed);
        chooseUser(d, "insItemUser", anna);
        chooseUser(d, "insItemRecipient", bruno);
        item<QDateEdit>(d, "insItemDate")->setDate(QDate(2026, 3, 4));
        type(item<QLineEdit>(d, "insItemValue"), QStringLiteral("12,50"));
        QTest::mouseClick(item<QPushButton>(d, "btnOK"), Qt::LeftButton);
    };
    page.page->AddClick();
    ASSERT_EQ(page.grid().rowCount(), 1);
    const qint64 id = page.grid().rowId(0);

    QByteArray stored = db->query("SELECT ccc FROM MovementsB WHERE ID = ?", {id})->value(0, 0).toByteArray();
    ASSERT_TRUE(CryptText(stored, false));
    EXPECT_EQ(stored, typed.toUtf8());

    // A reload from the served file, then the editor opened by a click on the row.
    page.page->Load(true);
    EXPECT_EQ(page.grid().text(0, qvaccounting::clmMovementTitle), typed);
    ASSERT_TRUE(page.click(0));
    QString shown;
    page.inEditor = [&](QDialog& d) { shown = item<QComboBox>(d, "insItemDescription")->currentText(); };
    page.page->EditClick();
    EXPECT_EQ(shown, typed);
}

// Common cash flows are kept in-process only: the office's own instance.
TEST_F(ExactValues, AnUnreadableStoredDateIsShownAsStoredAndKept)
{
    const QString unreadable = QStringLiteral("31/12/2026");
    const qint64 id = addFlow(anna, QStringLiteral("5"), QStringLiteral("odd"));
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE CommonCashFlows SET Date = ? WHERE ID = ?"), {unreadable, id}));
    PageHarness<TCommonCashFlowsPage> page(own.get());
    page.page->Load(true);
    ASSERT_EQ(page.grid().rowCount(), 1);
    const QModelIndex date = page.grid().index(0, qvaccounting::clmCommonCashFlowDate);
    EXPECT_EQ(date.data().toString(), UnreadableDateText(unreadable));
    EXPECT_EQ(date.data(Qt::ToolTipRole).toString(), UnreadableDateTip(unreadable));

    // The editor, opened on the row a click chose: the date item says what is
    // stored; a new description typed and OK leave the date as it was.
    ASSERT_TRUE(page.click(0));
    QString shown, tip;
    page.inEditor = [&](QDialog& d) {
        d.resize(840, 640);
        auto* item = accountingtest::item<QDateEdit>(d, "insItemDate");
        shown = item->text();
        tip = item->toolTip();
        auto* title = accountingtest::item<QLineEdit>(d, "insItemDescription");
        title->selectAll();
        type(title, QStringLiteral("renamed"));
        QTest::mouseClick(accountingtest::item<QPushButton>(d, "btnOK"), Qt::LeftButton);
    };
    page.page->EditClick();
    EXPECT_EQ(shown, UnreadableDateText(unreadable));
    EXPECT_EQ(tip, UnreadableDateTip(unreadable));
    const auto stored = db->query(QStringLiteral("SELECT Title, Date FROM CommonCashFlows WHERE ID = ?"), {id});
    EXPECT_EQ(stored->text(0, 0), QStringLiteral("renamed"));
    EXPECT_EQ(stored->text(0, 1), unreadable);
}


// The movement editors, opened on the row a click chose, show the stored
// date text as unreadable too, and a new amount typed and OK write the date
// back as it was stored.
template <class Page>
void OpenTypeAmountAndOk(PageHarness<Page>& page, QString& shown, QString& tip)
{
    page.page->Load(true);
    ASSERT_EQ(page.grid().rowCount(), 1);
    ASSERT_TRUE(page.click(0));
    page.inEditor = [&](QDialog& d) {
        d.resize(840, 640);
        auto* date = accountingtest::item<QDateEdit>(d, "insItemDate");
        shown = date->text();
        tip = date->toolTip();
        auto* value = accountingtest::item<QLineEdit>(d, "insItemValue");
        value->selectAll();
        ExactValues::type(value, QStringLiteral("7"));
        QTest::mouseClick(accountingtest::item<QPushButton>(d, "btnOK"), Qt::LeftButton);
    };
    page.page->EditClick();
}

TEST_F(ExactValues, AMovementsUnreadableStoredDateIsShownAsStoredAndKept)
{
    const QString unreadable = QStringLiteral("31/12/2026");
    const qint64 id = addMovement(anna, bruno, QStringLiteral("5"));
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Movements SET Date = ? WHERE ID = ?"), {unreadable, id}));
    PageHarness<TMovementsPage> page(own.get());
    QString shown, tip;
    OpenTypeAmountAndOk(page, shown, tip);
    EXPECT_EQ(shown, UnreadableDateText(unreadable));
    EXPECT_EQ(tip, UnreadableDateTip(unreadable));
    const auto stored = db->query(QStringLiteral("SELECT Value, Date FROM Movements WHERE ID = ?"), {id});
    EXPECT_EQ(stored->text(0, 0), QStringLiteral("7.00"));
    EXPECT_EQ(stored->text(0, 1), unreadable);
}

// A deciphered text that is no date is shown as that text; a date that does
// not even decipher (another key, damage) as the bytes it is stored as,
// never as "?" or as clear text. Either is written back untouched.
TEST_F(ExactValues, AHiddenMovementsUnreadableDateIsShownAsStoredAndKept)
{
    struct Case {
        const char* name;
        QByteArray stored;  // null: "2026-13-45" enciphered
        QString shown;
    };
    const QByteArray damaged = QByteArray::fromHex("0badf00d");
    const Case cases[] = {
        {"a text that is no date", QByteArray(), QStringLiteral("2026-13-45")},
        {"bytes that do not decipher", damaged, QStringLiteral("0B AD F0 0D")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = addMovementB(anna, bruno, QStringLiteral("5"), QStringLiteral("b"), QStringLiteral("2026-13-45"));
        if (!c.stored.isNull())
            ASSERT_TRUE(db->execute("UPDATE MovementsB SET ddd = ? WHERE ID = ?", {c.stored, id}));
        const QByteArray before = db->query("SELECT ddd FROM MovementsB WHERE ID = ?", {id})->value(0, 0).toByteArray();
        PageHarness<TMovementsBPage> page(own.get());
        QString shown, tip;
        OpenTypeAmountAndOk(page, shown, tip);
        EXPECT_EQ(shown, UnreadableDateText(c.shown));
        // The hidden movements' editor tips in its Italian, whatever the language.
        EXPECT_EQ(tip, QStringLiteral("La data memorizzata \u201C%1\u201D non pu\u00F2 essere letta; \u00E8 "
                                      "mostrata come \u00E8 memorizzata e resta com'\u00E8.")
                           .arg(c.shown));
        QByteArray amount = db->query("SELECT eee FROM MovementsB WHERE ID = ?", {id})->value(0, 0).toByteArray();
        ASSERT_TRUE(CryptText(amount, false));
        EXPECT_EQ(amount, QByteArray("7.00"));
        EXPECT_EQ(db->query("SELECT ddd FROM MovementsB WHERE ID = ?", {id})->value(0, 0).toByteArray(), before);
        ASSERT_TRUE(db->execute("DELETE FROM MovementsB WHERE ID = ?", {id}));
    }
}

}  // namespace
}  // namespace accountingtest
