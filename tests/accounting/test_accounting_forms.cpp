// The three accounting editors: what they store (amounts with "." and two
// decimals, dates at midnight, users by ID), the kind list that grows by
// itself, the checks of a transfer, the save in one transaction that keeps
// the editor open with what was typed when any step fails, and the hidden
// movement's fields enciphered in the code page and read back.

#include "data/codepage.h"
#include "data/textcipher.h"
#include "platform/i18n/languagefile.h"
#include "platform/i18n/languagemanager.h"
#include "tests/accounting/test_accounting_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace accountingtest {
namespace {

using namespace qvaccounting;

class AccountingForms : public AccountingDatabase {
protected:
    void SetUp() override
    {
        AccountingDatabase::SetUp();
        anna = addUser("Anna");
        bruno = addUser("Bruno");
    }

    // Fills the common cash flow editor and presses OK.
    static void fillFlow(QDialog& d, qint64 user, const QString& kind, const QString& value)
    {
        item<QLineEdit>(d, "insItemSKU")->setText("S1");
        item<QLineEdit>(d, "insItemDescription")->setText("Rent of March");
        item<QComboBox>(d, "insItemKind")->setEditText(kind);
        chooseUser(d, "insItemUser", user);
        item<QDateEdit>(d, "insItemDate")->setDate(QDate(2026, 3, 4));
        item<QLineEdit>(d, "insItemValue")->setText(value);
        item<QPushButton>(d, "btnOK")->click();
    }
    static void fillTransfer(QDialog& d, qint64 user, qint64 recipient, const QString& description,
                             const QString& value)
    {
        if (auto* line = d.findChild<QLineEdit*>("insItemDescription"))
            line->setText(description);
        else
            item<QComboBox>(d, "insItemDescription")->setEditText(description);
        chooseUser(d, "insItemUser", user);
        chooseUser(d, "insItemRecipient", recipient);
        item<QDateEdit>(d, "insItemDate")->setDate(QDate(2026, 3, 4));
        item<QLineEdit>(d, "insItemValue")->setText(value);
        item<QPushButton>(d, "btnOK")->click();
    }
    QStringList kinds() { return LoadCashFlowKinds(*own); }

    qint64 anna = 0;
    qint64 bruno = 0;
};

// A kind typed in other capitals of A to Z is the listed one; other letters
// keep their case, so "CITTÀ" is new beside "città"; an empty kind is stored
// empty and leaves the list alone. The flow is stored as typed, the amount
// with "." and two decimals, the date at midnight, and shows on the page.
TEST_F(AccountingForms, CommonCashFlowSavesWithItsKind)
{
    const struct {
        const char* typed;
        QStringList listAfter;
    } cases[] = {
        {"RENT", {"città", "rent"}},
        {"CITTÀ", {"CITTÀ", "città", "rent"}},
        {"", {"città", "rent"}},
        {"Water", {"città", "rent", "Water"}},
    };
    qvtest::ScriptedPrompter prompter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(db->execute("DELETE FROM ListCommonCashFlows"));
        ASSERT_TRUE(db->execute("DELETE FROM CommonCashFlows"));
        for (const char* k : {"rent", "città"}) {
            TSQLListCommonCashFlows kind;
            kind.Title = QString::fromUtf8(k);
            ASSERT_GT(db->add(kind), 0);
        }
        PageHarness<TCommonCashFlowsPage> page(own.get());
        page.inEditor = [&](QDialog& d) { fillFlow(d, bruno, QString::fromUtf8(c.typed), "12,5"); };
        page.page->AddClick();
        QStringList after = kinds();
        after.sort(Qt::CaseSensitive);
        QStringList expected = c.listAfter;
        expected.sort(Qt::CaseSensitive);
        EXPECT_EQ(after, expected);
        const auto row = db->query("SELECT SKU, Title, Kind, IDUser, Date, Value FROM CommonCashFlows");
        ASSERT_EQ(row->rowCount(), 1);
        EXPECT_EQ(row->row(0), (QVariantList{"S1", "Rent of March", QString::fromUtf8(c.typed), bruno,
                                                "2026-03-04T00:00:00", "12.50"}));
        EXPECT_EQ(page.column(clmCommonCashFlowUser), QStringList{"Bruno"});
        EXPECT_EQ(page.column(clmCommonCashFlowValue), QStringList{"12.50"});
        EXPECT_EQ(page.pictures(), QList<int>{2});
    }
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
}

// In each of the three pages a click on a row and Edit open the row clicked,
// whichever row was shown before.
TEST_F(AccountingForms, EditOpensTheRowClickedInEachPage)
{
    for (const QString& title : {QStringLiteral("alpha"), QStringLiteral("beta")}) {
        addFlow(anna, "1", title);
        addMovement(anna, bruno, "1", title);
        addMovementB(anna, bruno, "1", title);
    }
    const auto check = [](auto& page, int titleColumn) {
        page.page->Load(true);
        ASSERT_EQ(page.grid().rowCount(), 2);
        for (const int row : {1, 0, 1}) {
            ASSERT_TRUE(page.click(row));
            QString shown;
            page.inEditor = [&](QDialog& d) {
                if (auto* line = d.findChild<QLineEdit*>("insItemDescription"))
                    shown = line->text();
                else
                    shown = item<QComboBox>(d, "insItemDescription")->currentText();
            };
            page.page->EditClick();
            EXPECT_EQ(shown, page.grid().text(row, titleColumn)) << row;
        }
    };
    PageHarness<TCommonCashFlowsPage> flows(own.get());
    PageHarness<TMovementsPage> movements(own.get());
    PageHarness<TMovementsBPage> hidden(own.get());
    check(flows, clmCommonCashFlowTitle);
    check(movements, clmMovementTitle);
    check(hidden, clmMovementTitle);
}

// An existing flow comes back into the editor; its save updates the row
// that holds its ID, wherever that row now is.
TEST_F(AccountingForms, CommonCashFlowEditUpdatesItsRow)
{
    addFlow(anna, "1", "first");
    const qint64 id = addFlow(anna, "-4.5", "second", "rent");
    PageHarness<TCommonCashFlowsPage> page(own.get());
    page.page->Load(true);
    page.page->List().selectRow(1);
    page.inEditor = [&](QDialog& d) {
        EXPECT_EQ(item<QLineEdit>(d, "insItemDescription")->text(), "second");
        EXPECT_EQ(item<QComboBox>(d, "insItemKind")->currentText(), "rent");
        EXPECT_EQ(item<QComboBox>(d, "insItemUser")->currentData().toLongLong(), anna);
        EXPECT_EQ(item<QDateEdit>(d, "insItemDate")->date(), QDate(2026, 3, 4));
        EXPECT_EQ(item<QLineEdit>(d, "insItemValue")->text(), "-4.50");
        // Another instance deletes the row above meanwhile.
        ASSERT_TRUE(db->execute("DELETE FROM CommonCashFlows WHERE Title = 'first'"));
        item<QLineEdit>(d, "insItemValue")->setText("7");
        item<QPushButton>(d, "btnOK")->click();
    };
    page.page->EditClick();
    EXPECT_EQ(page.gateCodes, (QList<int>{21, 21}));
    ASSERT_EQ(page.grid().rowCount(), 1);
    EXPECT_EQ(page.grid().rowId(0), id);
    EXPECT_EQ(page.grid().text(0, clmCommonCashFlowValue), "7.00");
    EXPECT_EQ(db->query("SELECT Value FROM CommonCashFlows WHERE ID = ?", {id})->text(0, 0), "7.00");
}

// What the editors refuse: each keeps the window open with what was typed
// and stores nothing (the kind of a refused flow included).
TEST_F(AccountingForms, RefusedSavesKeepTheEditorOpen)
{
    const auto notAnAmount = [](const QString& typed) {
        return QStringLiteral("Value: \u201C%1\u201D is not an amount. Type digits with one \".\" or \",\" before "
                              "the decimals, without thousand separators.")
            .arg(typed);
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void(QDialog&)> fill;
        QStringList messages;
        int beeps;
    };
    const Case cases[] = {
        {"no user", {}, [&](QDialog& d) { fillFlow(d, 0, "new kind", "1"); }, {MSG_USERNOTSELECTED}, 0},
        {"no number", {}, [&](QDialog& d) { fillFlow(d, anna, "new kind", "abc"); }, {notAnAmount("abc")}, 1},
        // Typed key by key, nothing is dropped; thousand separators are no amount.
        {"thousand separators",
         {},
         [&](QDialog& d) {
             auto* value = item<QLineEdit>(d, "insItemValue");
             value->clear();
             value->setFocus();
             QTest::keyClicks(value, "1.234,56");
             EXPECT_EQ(value->text(), "1.234,56");
             fillFlow(d, anna, "new kind", value->text());
         },
         {notAnAmount("1.234,56")},
         1},
        // More decimals or digits than an amount keeps: refused, not shortened.
        {"three decimals",
         {},
         [&](QDialog& d) { fillFlow(d, anna, "new kind", "1,234"); },
         {"Value: \u201C1,234\u201D has more than 2 decimals, which an amount does not keep. Type at most 2 "
          "decimals."},
         1},
        {"20 digits",
         {},
         [&](QDialog& d) { fillFlow(d, anna, "new kind", "12345678901234567890"); },
         {"Value: \u201C12345678901234567890\u201D has more digits than an amount keeps exactly. Type at most 18 "
          "digits."},
         1},
        {"23 digits with decimals",
         {},
         [&](QDialog& d) { fillFlow(d, anna, "new kind", "123456789012345678901.23"); },
         {"Value: \u201C123456789012345678901.23\u201D has more digits than an amount keeps exactly. Type at most "
          "18 digits."},
         1},
        {"refused write", [&] { refuse("INSERT", "CommonCashFlows"); },
         [&](QDialog& d) { fillFlow(d, anna, "new kind", "1"); }, {MSG_DBNOTCONNECTION}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::ScriptedPrompter prompter;
        if (c.setUp)
            c.setUp();
        PageHarness<TCommonCashFlowsPage> page(own.get());
        bool stayedOpen = false;
        page.inEditor = [&](QDialog& d) {
            c.fill(d);
            stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
            EXPECT_EQ(item<QComboBox>(d, "insItemKind")->currentText(), "new kind");
        };
        page.page->AddClick();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(messageTexts(prompter), c.messages);
        EXPECT_EQ(prompter.shownOf(What::Beep).size(), c.beeps);
        EXPECT_EQ(count("CommonCashFlows"), 0);
        EXPECT_EQ(count("ListCommonCashFlows"), 0);
        EXPECT_TRUE(page.reloads.isEmpty());
    }
}

// The transfer checks compare users by ID: two users with one full name
// are two people, one user on both sides is refused.
TEST_F(AccountingForms, TransferChecksCompareUsersByID)
{
    const qint64 rossi1 = addUser("Rossi Mario");
    const qint64 rossi2 = addUser("Rossi Mario");
    const QString sameUser = QString::fromUtf8("L'utente non pu\u00F2 coindidere con il destinatario.");
    const struct {
        const char* name;
        qint64 user;
        qint64 recipient;
        QString message;
    } cases[] = {
        {"no user", 0, rossi1, "E' necessario indicare l'utente a coi associare il trasferimento."},
        {"no recipient", rossi1, 0, "E' necessario indicare il destinatario del trasferimento."},
        {"same user", rossi2, rossi2, sameUser},
        {"namesakes", rossi1, rossi2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool hidden : {false, true}) {
            qvtest::ScriptedPrompter prompter;
            PageHarness<TMovementsPage> movements(own.get());
            PageHarness<TMovementsBPage> movementsB(own.get());
            TAccountingPage& page = hidden ? static_cast<TAccountingPage&>(*movementsB.page)
                                           : static_cast<TAccountingPage&>(*movements.page);
            const qint64 before = count(hidden ? "MovementsB" : "Movements");
            (hidden ? movementsB.inEditor : movements.inEditor) = [&](QDialog& d) {
                fillTransfer(d, c.user, c.recipient, "x", "3");
            };
            page.AddClick();
            EXPECT_EQ(messageTexts(prompter), c.message.isEmpty() ? QStringList() : QStringList{c.message});
            EXPECT_EQ(count(hidden ? "MovementsB" : "Movements"), before + (c.message.isEmpty() ? 1 : 0));
        }
    }
    const auto stored = db->query("SELECT IDUserSender, IDUserRecipient, Value, Date FROM Movements");
    ASSERT_EQ(stored->rowCount(), 1);
    EXPECT_EQ(stored->row(0), (QVariantList{rossi1, rossi2, "3.00", "2026-03-04T00:00:00"}));
    const auto storedB = db->query("SELECT aaa, bbb FROM MovementsB");
    ASSERT_EQ(storedB->rowCount(), 1);
    EXPECT_EQ(storedB->row(0), (QVariantList{rossi1, rossi2}));
}

// A refused gate stores nothing and shows nothing of the editor's own.
TEST_F(AccountingForms, RefusedGateStoresNothing)
{
    qvtest::ScriptedPrompter prompter;
    PageHarness<TMovementsPage> page(own.get());
    bool stayedOpen = false;
    page.inEditor = [&](QDialog& d) {
        page.granted = false;
        fillTransfer(d, anna, bruno, "x", "1");
        stayedOpen = d.result() != QDialog::Accepted;
    };
    page.page->AddClick();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(page.gateCodes, (QList<int>{61, 61}));
    EXPECT_EQ(count("Movements"), 0);
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
}

// The hidden fields are the code page's bytes, enciphered: Windows-1252
// when every character fits, else UTF-8; both read back whole, in the page
// and in the editor.
TEST_F(AccountingForms, HiddenMovementRoundTrip)
{
    const QString names[] = {QString::fromUtf8("Sig.ra M\u00FCller \u20AC"), QString::fromUtf8("\u0141\u00F3d\u017A")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        PageHarness<TMovementsBPage> page(own.get());
        page.inEditor = [&](QDialog& d) { fillTransfer(d, anna, bruno, name, "-1234,5"); };
        page.page->AddClick();
        ASSERT_EQ(page.grid().rowCount(), 1);
        const qint64 id = page.grid().rowId(0);
        EXPECT_EQ(page.grid().text(0, clmMovementTitle), name);
        EXPECT_EQ(page.grid().text(0, clmMovementDate), "04/03/2026");
        EXPECT_EQ(page.grid().text(0, clmMovementValue), "-1234.50");
        EXPECT_EQ(page.grid().picture(0), 2);

        QByteArray stored = db->query("SELECT ccc FROM MovementsB WHERE ID = ?", {id})->value(0, 0).toByteArray();
        EXPECT_FALSE(stored.contains("ller"));
        ASSERT_TRUE(CryptText(stored, false));
        EXPECT_EQ(stored, toCodePageBytes(name));

        page.page->List().selectRow(0);
        page.inEditor = [&](QDialog& d) {
            EXPECT_EQ(item<QComboBox>(d, "insItemDescription")->currentText(), name);
            EXPECT_EQ(item<QComboBox>(d, "insItemUser")->currentData().toLongLong(), anna);
            EXPECT_EQ(item<QComboBox>(d, "insItemRecipient")->currentData().toLongLong(), bruno);
            EXPECT_EQ(item<QDateEdit>(d, "insItemDate")->date(), QDate(2026, 3, 4));
            EXPECT_EQ(item<QLineEdit>(d, "insItemValue")->text(), "-1234.50");
        };
        page.page->EditClick();
        ASSERT_TRUE(db->execute("DELETE FROM MovementsB"));
    }
}

// An amount of fifteen digits is stored as typed in each editor (the
// nearest double would write 99999999999999.9 as ...99.91), with "." and
// two decimals.
TEST_F(AccountingForms, EveryEditorStoresTheAmountTyped)
{
    qvtest::ScriptedPrompter prompter;
    PageHarness<TCommonCashFlowsPage> flows(own.get());
    flows.inEditor = [&](QDialog& d) { fillFlow(d, anna, "", "-99999999999999,9"); };
    flows.page->AddClick();
    EXPECT_EQ(db->query("SELECT Value FROM CommonCashFlows")->text(0, 0), "-99999999999999.90");
    PageHarness<TMovementsPage> movements(own.get());
    movements.inEditor = [&](QDialog& d) { fillTransfer(d, anna, bruno, "x", "99999999999999.9"); };
    movements.page->AddClick();
    EXPECT_EQ(db->query("SELECT Value FROM Movements")->text(0, 0), "99999999999999.90");
    PageHarness<TMovementsBPage> hidden(own.get());
    hidden.inEditor = [&](QDialog& d) { fillTransfer(d, anna, bruno, "x", "0099999999999999.9"); };
    hidden.page->AddClick();
    ASSERT_EQ(hidden.grid().rowCount(), 1);
    const std::optional<TMovementBFields> stored = LoadMovementB(*own, hidden.grid().rowId(0));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->amountText, "99999999999999.90");
    EXPECT_TRUE(messageTexts(prompter).isEmpty()) << messageTexts(prompter).join(' ').toStdString();
}

// A hidden movement is written whole or not at all: an update refused at
// its last field, after the description was written, leaves the row as it
// was (the date, unchanged, is not written at all), an add refused at a
// field leaves no row; the editor stays open with its message.
TEST_F(AccountingForms, HiddenMovementIsNeverHalfWritten)
{
    const qint64 carla = addUser("Carla");
    const qint64 id = addMovementB(anna, bruno, "5", "old");
    const auto snapshot = [&] { return *db->query("SELECT aaa, bbb, ccc, ddd, eee FROM MovementsB"); };
    const auto before = snapshot();
    refuse("UPDATE OF eee", "MovementsB");
    qvtest::ScriptedPrompter prompter;
    PageHarness<TMovementsBPage> page(own.get());
    page.page->Load(true);
    page.page->List().selectRow(0);
    bool stayedOpen = false;
    page.inEditor = [&](QDialog& d) {
        fillTransfer(d, carla, bruno, "new", "9");
        stayedOpen = d.result() != QDialog::Accepted;
        EXPECT_EQ(item<QComboBox>(d, "insItemDescription")->currentText(), "new");
    };
    page.page->EditClick();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messageTexts(prompter), QStringList{"Impossibile salvare il trasferimento!"});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(page.column(clmMovementTitle), QStringList{"old"});

    prompter.clear();
    page.page->AddClick();
    EXPECT_EQ(messageTexts(prompter), QStringList{"Impossibile salvare il trasferimento!"});
    EXPECT_EQ(count("MovementsB"), 1);
    EXPECT_EQ(page.grid().rowId(0), id);
}

}  // namespace
}  // namespace accountingtest

namespace accountingtest {
namespace {

// Every designed text of the translated accounting windows is in the English
// file as designed, the Italian file translates them, and the hidden
// movements' windows keep their Italian whatever the language.
TEST(AccountingWindows, TranslateInEveryShippedLanguage)
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    const QString folder = QStringLiteral(QV_SOURCE_DIR "/resources/languages");
    languages.setFolder(folder);
    qvi18n::LanguageFile english;
    ASSERT_TRUE(english.load(folder + "/qvmain.en.lng"));
    ASSERT_TRUE(languages.setLanguage("en"));
    qvtest::ScriptedPrompter prompter;
    TCommonCashFlowForm flowForm{TAccountingFormContext()};
    TMovementForm movementForm{TAccountingFormContext()};
    TMovementBForm hiddenForm{TAccountingFormContext()};
    PageHarness<TCommonCashFlowsPage> flows(nullptr);
    PageHarness<TMovementsPage> movements(nullptr);
    PageHarness<TMovementsBPage> hidden(nullptr);

    const auto designed = [](QWidget& window) {
        QList<QPair<QString, QString>> texts;
        if (window.isWindow() && !window.windowTitle().isEmpty())
            texts.append({"Caption", window.windowTitle()});
        for (QWidget* w : window.findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
                texts.append({name + ".Caption", b->text()});
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
                texts.append({name + ".Caption", l->text()});
            if (!w->toolTip().isEmpty())
                texts.append({name + ".Hint", w->toolTip()});
        }
        return texts;
    };
    const struct {
        QWidget* window;
        const char* section;
    } translated[] = {{&flowForm, "CommonCashFlowForm"},
                      {&movementForm, "MovementForm"},
                      {flows.page.get(), "CommonCashFlowsPage"},
                      {movements.page.get(), "MovementsPage"}};
    for (const auto& t : translated) {
        SCOPED_TRACE(t.section);
        const auto texts = designed(*t.window);
        EXPECT_GE(texts.size(), 8);
        for (const auto& [key, text] : texts) {
            const auto* e = english.entry(t.section, key);
            ASSERT_NE(e, nullptr) << key.toStdString();
            EXPECT_EQ(qvi18n::expandEscapes(e->value), text) << key.toStdString();
        }
    }

    ASSERT_TRUE(languages.setLanguage("it"));
    for (const auto& t : translated)
        EXPECT_TRUE(languages.translateWindow(t.window)) << languages.LastError().toStdString();
    qvi18n::notifyLanguageChanged();
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
    EXPECT_EQ(flowForm.windowTitle(), "Flusso di cassa comune");
    EXPECT_EQ(movements.grid().headerData(clmMovementRecipient, Qt::Horizontal, Qt::DisplayRole), "Destinatario");
    EXPECT_EQ(hiddenForm.windowTitle(), "Traferimenti");
    EXPECT_EQ(item<QPushButton>(hiddenForm, "btnCancel")->text(), "Annulla");
    EXPECT_EQ(item<QPushButton>(*hidden.page, "btnMovementBAdd")->text(), "Aggiungi");
    ASSERT_TRUE(languages.setLanguage("en"));
    qvi18n::notifyLanguageChanged();
    EXPECT_EQ(hiddenForm.windowTitle(), "Traferimenti");
    EXPECT_EQ(movements.grid().headerData(clmMovementRecipient, Qt::Horizontal, Qt::DisplayRole), "Recipient");
}

}  // namespace
}  // namespace accountingtest
