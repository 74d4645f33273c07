// A day the month lacks, typed into the common cash flow editor's date with
// the keys a person presses at 840 x 640, is refused with a message naming
// the field, and OK leaves the stored row as it was.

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

}  // namespace
}  // namespace accountingtest
