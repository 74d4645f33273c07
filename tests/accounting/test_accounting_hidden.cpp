// The hidden mode in the main window, driven by its key chord and its
// clock: one code prompt per chord, silence on a wrong code or Cancel,
// nothing without a database; on shows the hidden page's rows, its link and
// the silver scheme, off empties the page, leaves it and hides the link,
// also from the database's close and the tray without a code. The
// accounting pages in the window and the common cash flows' gate on a
// network client.

#include "data/newdatabase.h"
#include "frame/hiddenmode.h"
#include "tests/accounting/test_accounting_support.h"
#include "tests/support/windowsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace accountingtest {
namespace {

class HiddenModeInTheWindow : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        pages = InstallAccountingPages(*window);
        ASSERT_NE(pages.movementsB, nullptr);
        clock = window->findChild<QTimer*>("BClock");
        ASSERT_NE(clock, nullptr);
    }

    void openWithRows()
    {
        orm::RestClient* client = openNewDatabase();
        ASSERT_NE(client, nullptr);
        TSQLUsers a, b;
        a.FullName = "Anna";
        b.FullName = "Bruno";
        ASSERT_GT(client->add(a), 0);
        ASSERT_GT(client->add(b), 0);
        qvaccounting::TMovementBFields f{a.ID, b.ID, "hidden rent", "04/03/2026", "5.00"};
        ASSERT_GT(qvaccounting::SaveMovementB(*client, f, -1).id, 0);
    }

    // The chord as the keyboard sends it: presses to a control inside the
    // window (they travel up to the window), auto-repeats while held, and
    // the release; then the clock's timeout.
    void chord(int repeats = 0)
    {
        QWidget* target = window->findChild<QWidget*>("edtMovementBSearch");
        const auto send = [&](QEvent::Type type, bool autoRepeat) {
            QKeyEvent e(type, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier, QString(), autoRepeat);
            QCoreApplication::sendEvent(target, &e);
        };
        send(QEvent::KeyPress, false);
        for (int i = 0; i < repeats; ++i)
            send(QEvent::KeyPress, true);
        send(QEvent::KeyRelease, false);
        QElapsedTimer waited;
        waited.start();
        while (clock->isActive() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(clock->isActive());
    }

    bool linkShown() const { return !window->findChild<QWidget*>("lnkMovementsB")->isHidden(); }
    QString accountingPage() const
    {
        return window->findChild<QStackedWidget*>("ntbAccounting")->currentWidget()->objectName();
    }
    int prompts() const { return prompter.shownOf(What::Input).size(); }
    int beeps() const { return prompter.shownOf(What::Beep).size(); }

    TAccountingPages pages;
    QTimer* clock = nullptr;
};

TEST_F(HiddenModeInTheWindow, NothingWithoutADatabase)
{
    prompter.answerInput(kHiddenModeCode);
    chord();
    EXPECT_EQ(prompts(), 0);
    EXPECT_FALSE(window->HiddenMode);
}

TEST_F(HiddenModeInTheWindow, OneChordOnePromptAndOnlyTheExactCodeSwitches)
{
    openWithRows();
    const struct {
        const char* name;
        int repeats;
        std::optional<QString> answer;
        bool on;
    } cases[] = {
        {"cancel", 0, std::nullopt, false},
        {"wrong case", 0, QString("Quintolek"), false},
        {"held down", 5, QString("quintolek "), false},
        {"the code", 0, kHiddenModeCode, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        prompter.answerInput(c.answer);
        chord(c.repeats);
        EXPECT_EQ(prompts(), 1);
        ASSERT_EQ(window->HiddenMode, c.on);
        EXPECT_EQ(beeps(), c.on ? 1 : 0);
        EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
    }
    const auto input = prompter.shownOf(What::Input).front();
    EXPECT_EQ(input.caption, "Debug mode");
    EXPECT_EQ(input.text, "Code: ");
}

// On, off on the hidden page, and on again: the rows come back though
// nothing changed in the file.
TEST_F(HiddenModeInTheWindow, OnOffOnFollowsTheChord)
{
    openWithRows();
    EXPECT_EQ(window->ColorScheme(), 2);
    EXPECT_EQ(pages.movementsB->Grid().rowCount(), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        prompter.clear();
        prompter.answerInput(kHiddenModeCode);
        chord();
        ASSERT_TRUE(window->HiddenMode);
        EXPECT_TRUE(linkShown());
        EXPECT_EQ(window->ColorScheme(), 3);
        ASSERT_EQ(pages.movementsB->Grid().rowCount(), 1);
        EXPECT_EQ(pages.movementsB->Grid().text(0, qvaccounting::clmMovementTitle), "hidden rent");

        window->findChild<QPushButton*>("lnkMovementsB")->click();
        EXPECT_EQ(accountingPage(), "pagMovementsB");
        prompter.clear();
        chord();
        EXPECT_EQ(prompts(), 0);
        EXPECT_EQ(beeps(), 1);
        EXPECT_FALSE(window->HiddenMode);
        EXPECT_FALSE(linkShown());
        EXPECT_EQ(accountingPage(), "pagMovements");
        EXPECT_EQ(pages.movementsB->Grid().rowCount(), 0);
        EXPECT_EQ(window->ColorScheme(), 2);
        // A refresh of every page leaves the hidden one alone.
        window->RefreshAllData(true);
        EXPECT_EQ(pages.movementsB->Grid().rowCount(), 0);
    }
}

// The database's close and the move to the tray switch the mode off
// without asking; the next database starts with it off.
TEST_F(HiddenModeInTheWindow, CloseAndTraySwitchOffWithoutACode)
{
    openWithRows();
    const std::function<void()> ways[] = {
        [&] { window->Session().CloseDatabase(); },
        [&] { window->ctiTrayMinimizeToTray(); },
    };
    for (const auto& way : ways) {
        if (!window->Session().IsOpen())
            openWithRows();
        prompter.clear();
        prompter.answerInput(kHiddenModeCode);
        chord();
        ASSERT_TRUE(window->HiddenMode);
        prompter.clear();
        way();
        EXPECT_FALSE(window->HiddenMode);
        EXPECT_EQ(prompts(), 0);
        EXPECT_EQ(pages.movementsB->Grid().rowCount(), 0);
        EXPECT_EQ(window->ColorScheme(), 2);
    }
}

// The pages sit in the accounting notebook and answer the window's
// commands; on a network client every common cash flows command is refused
// whatever the user's rights, while the accounting right opens movements.
TEST_F(HiddenModeInTheWindow, CommonCashFlowsAreRefusedToANetworkClient)
{
    expectInPlaceOfPlaceholder("pagCommonCashFlows", pages.commonCashFlows);
    expectInPlaceOfPlaceholder("pagMovements", pages.movements);
    expectInPlaceOfPlaceholder("pagMovementsB", pages.movementsB);
    openWithRows();
    int editors = 0;
    inModal = [&](QDialog&) { ++editors; };
    window->btnCommonCashFlowAddClick();
    window->btnMovementAddClick();
    EXPECT_EQ(editors, 2);

    // The administrator's user with every right the users table holds,
    // loaded as a client's login loads it.
    QStringList every;
    for (const auto& f : TSQLUsers::info().fields())
        if (f.name.startsWith("Access") || f.name == "InvoiceUse")
            every << f.name;
    orm::RestClient* client = window->Session().DatabaseClient();
    ASSERT_TRUE(client->recordsUpdate("Users", "FullName = ?", {"Administrator"}, every, QStringList(every.size(), "1")));
    ASSERT_TRUE(window->Session().LoadUserData("administrator", kAdministratorPassword, false, false));
    window->Session().DatabaseData.ConnectionMode = cmClient;
    prompter.clear();
    window->btnCommonCashFlowAddClick();
    window->btnCommonCashFlowDeleteClick();
    EXPECT_EQ(editors, 2);
    EXPECT_EQ(messageTexts(prompter), QStringList(2, MSG_DBNOTPERMISSION));
    window->btnMovementAddClick();
    EXPECT_EQ(editors, 3);
    window->Session().DatabaseData.ConnectionMode = cmLocal;
}

}  // namespace
}  // namespace accountingtest
