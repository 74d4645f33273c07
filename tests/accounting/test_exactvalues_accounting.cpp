// A day the month lacks, typed into the common cash flow editor's date with
// the keys a person presses at 840 x 640, is refused with a message naming
// the field, and OK leaves the stored row as it was.

#include "data/messages.h"
#include "frame/typedvalues.h"
#include "tests/accounting/test_accounting_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace accountingtest {
namespace {

using namespace qvaccounting;

class ExactValues : public AccountingDatabase {};

TEST_F(ExactValues, ADayTheMonthLacksTypedIntoAFlowsDateIsRefusedAndTheRowStaysAsStored)
{
    const qint64 anna = addUser("Anna");
    const qint64 id = addFlow(anna, "12.50", "rent");
    ASSERT_TRUE(db->execute("UPDATE CommonCashFlows SET Date = '2025-02-10T00:00:00' WHERE ID = ?", {id}));
    const auto row = [&] {
        const auto t = db->query("SELECT Date || '|' || Value || '|' || Title FROM CommonCashFlows WHERE ID = ?", {id});
        return t && t->rowCount() ? t->text(0, 0) : QString();
    };
    const QString before = row();
    qvtest::ScriptedPrompter prompter;
    PageHarness<TCommonCashFlowsPage> page(own.get());
    page.page->Load(true);
    ASSERT_TRUE(page.click(0));
    page.inEditor = [&](QDialog& d) {
        d.resize(840, 640);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        auto* date = item<QDateEdit>(d, "insItemDate");
        auto* line = date->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        // A click into the date and a double click on its day, then the keys.
        const QPoint day(6, line->height() / 2);
        QTest::mouseClick(line, Qt::LeftButton, {}, day);
        QTest::mouseDClick(line, Qt::LeftButton, {}, day);
        ASSERT_TRUE(date->hasFocus());
        QTest::keyClicks(date, "29022025");
        EXPECT_EQ(date->date(), QDate(2025, 2, 10));
        EXPECT_EQ(messageTexts(prompter),
                  QStringList{qvitems::TypedValueRefusedText("Date", "29/02/2025", "10/02/2025")});
        QTest::mouseClick(item<QPushButton>(d, "btnOK"), Qt::LeftButton);
    };
    page.page->EditClick();
    EXPECT_EQ(row(), before);
}

// Amounts of 16 to 18 significant digits, which the imports write and the
// sums add exactly, are typed into the Value of the common cash flow editor
// (by the administrator, the only one it lets in) and of the movement editor
// (by a clerk who holds the accounting area alone, over HTTP), and stored
// digit for digit; one more digit is refused with a message naming the
// field, and the row keeps its amount.
TEST_F(ExactValues, EighteenDigitAmountsTypedAreStoredExactlyAndMoreAreRefused)
{
    auto clerk = served->clientOf(true, "clerk", {{"AccessReadAccouting", 1}, {"AccessWriteAccouting", 1}});
    ASSERT_NE(clerk, nullptr);
    const qint64 anna = addUser("Anna"), bruno = addUser("Bruno");
    const qint64 flow = addFlow(anna, "12.50", "rent");
    const qint64 movement = addMovement(anna, bruno, "5");
    struct Case {
        bool isFlow;
        const char* typed;
        const char* stored;  // null: refused, the amount stays
    };
    const Case cases[] = {
        {true, "9999999999999999,99", "9999999999999999.99"},
        {true, "-123456789012345678", "-123456789012345678.00"},
        {true, "1234567890123456.7", "1234567890123456.70"},
        {true, "1234567890123456789", nullptr},
        {false, "999999999999999999", "999999999999999999.00"},
        {false, "99999999999999999.99", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString table = c.isFlow ? QStringLiteral("CommonCashFlows") : QStringLiteral("Movements");
        const qint64 id = c.isFlow ? flow : movement;
        const QString before = db->query("SELECT Value FROM " + table + " WHERE ID = ?", {id})->text(0, 0);
        qvtest::ScriptedPrompter prompter;
        const auto typeAndOk = [&](QDialog& d) {
            d.resize(840, 640);
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            auto* value = item<QLineEdit>(d, "insItemValue");
            QTest::mouseClick(value, Qt::LeftButton);
            ASSERT_TRUE(value->hasFocus());
            QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(value, QString::fromLatin1(c.typed));
            QTest::mouseClick(item<QPushButton>(d, "btnOK"), Qt::LeftButton);
        };
        if (c.isFlow) {
            PageHarness<TCommonCashFlowsPage> page(own.get());
            page.page->Load(true);
            ASSERT_TRUE(page.click(0));
            page.inEditor = typeAndOk;
            page.page->EditClick();
        } else {
            PageHarness<TMovementsPage> page(clerk.get());
            page.page->Load(true);
            ASSERT_TRUE(page.click(0));
            page.inEditor = typeAndOk;
            page.page->EditClick();
        }
        const QString after = db->query("SELECT Value FROM " + table + " WHERE ID = ?", {id})->text(0, 0);
        if (c.stored) {
            EXPECT_EQ(after, QString::fromLatin1(c.stored));
            EXPECT_TRUE(messageTexts(prompter).isEmpty()) << messageTexts(prompter).join('\n').toStdString();
        } else {
            EXPECT_EQ(after, before);
            ASSERT_EQ(messageTexts(prompter).size(), 1);
            EXPECT_EQ(messageTexts(prompter).first(), MSG_AMOUNTDIGITS.arg(QStringLiteral("Value"), QString::fromLatin1(c.typed), QStringLiteral("18")));
        }
    }
}

}  // namespace
}  // namespace accountingtest
