// The main window's table of links driven by the mouse, as a person drives
// it: each link of the section pages shows its page and paints its group, and
// a user holding only some areas is refused the links of the others.

#include "tests/frame/test_mainwindow_support.h"

#include "data/messages.h"

#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace mainwindowtest {
namespace {

const QString kActive = QStringLiteral("#fe8f00");
const QString kInactive = QStringLiteral("#003db2");

// A click on a row of the section bar.
void clickSection(QMainWindow& window, int section)
{
    auto* bar = window.findChild<QListWidget*>(QStringLiteral("outSections"));
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->visualItemRect(bar->item(section)).center());
}

bool painted(QMainWindow& window, const char* link, const QString& colour)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(link))->styleSheet().contains(colour);
}

struct LinkCase {
    const char* link;
    int section;
    const char* stack;
    const char* page;
    QList<const char*> inactive;  // the other links of its group
};

const LinkCase kLinks[] = {
    {"lnkAgendaList", 3, "pagPagesAgenda", "pagAgendaList", {"lnkAgendaDay", "lnkAgendaWeek", "lnkAgendaMonth", "lnkAgendaYear"}},
    {"lnkAgendaDay", 3, "pagPagesAgenda", "pagAgendaToday", {"lnkAgendaList", "lnkAgendaWeek", "lnkAgendaMonth", "lnkAgendaYear"}},
    {"lnkAgendaWeek", 3, "pagPagesAgenda", "pagAgendaWeek", {"lnkAgendaList", "lnkAgendaDay", "lnkAgendaMonth", "lnkAgendaYear"}},
    {"lnkAgendaMonth", 3, "pagPagesAgenda", "pagAgendaMonth", {"lnkAgendaList", "lnkAgendaDay", "lnkAgendaWeek", "lnkAgendaYear"}},
    {"lnkAgendaYear", 3, "pagPagesAgenda", "pagAgendaYear", {"lnkAgendaList", "lnkAgendaDay", "lnkAgendaWeek", "lnkAgendaMonth"}},
    {"lnkSummary", 4, "ntbReports", "pagSummary", {"lnkWarning"}},
    {"lnkWarning", 4, "ntbReports", "pagStatistics", {"lnkSummary"}},
    {"lnkCommonCashFlows", 5, "ntbAccounting", "pagCommonCashFlows", {"lnkMovements"}},
    {"lnkMovements", 5, "ntbAccounting", "pagMovements", {"lnkCommonCashFlows"}},
    {"lnkDocuments", 6, "ntbTools", "pagDocuments", {"lnkPasswords", "lnkNotes"}},
    {"lnkPasswords", 6, "ntbTools", "pagPasswords", {"lnkDocuments", "lnkNotes"}},
    {"lnkNotes", 6, "ntbTools", "pagNotes", {"lnkDocuments", "lnkPasswords"}},
};

class WindowTables : public MainWindowTest {
protected:
    TMainForm& startShown()
    {
        TMainForm& w = start();
        w.resize(840, 640);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }

    // A client whose user holds these rights.
    void client(const QList<TUserRight>& rights)
    {
        setMode(cmClient);
        TUserData& user = window->Session().UserData;
        user.LoggedIn = true;
        user.Rights.fill(false);
        for (TUserRight r : rights)
            user.Rights[std::size_t(r)] = true;
    }

    QString current(const char* stack) const
    {
        return control<QStackedWidget>(stack)->currentWidget()->objectName();
    }
};

TEST_F(WindowTables, EveryLinkShowsItsPageAndPaintsItsGroupUnderTheMouse)
{
    TMainForm& w = startShown();
    QList<TUserRight> all;
    for (int r = 0; r < int(TUserRight::urCount); ++r)
        all << TUserRight(r);
    client(all);
    for (const LinkCase& c : kLinks) {
        SCOPED_TRACE(c.link);
        clickSection(w, c.section);
        ASSERT_EQ(w.CurrentSection(), c.section);
        QTest::mouseClick(control<QPushButton>(c.link), Qt::LeftButton);
        EXPECT_EQ(current(c.stack), QString::fromLatin1(c.page));
        EXPECT_TRUE(painted(w, c.link, kActive));
        for (const char* other : c.inactive)
            EXPECT_TRUE(painted(w, other, kInactive)) << other;
    }
    // The hidden movements' link keeps its own grey and leaves both others inactive.
    clickSection(w, 5);
    QTest::mouseClick(control<QPushButton>("lnkMovementsB"), Qt::LeftButton);
    EXPECT_EQ(current("ntbAccounting"), QStringLiteral("pagMovementsB"));
    EXPECT_TRUE(painted(w, "lnkMovementsB", QStringLiteral("#808080")));
    EXPECT_TRUE(painted(w, "lnkCommonCashFlows", kInactive));
    EXPECT_TRUE(painted(w, "lnkMovements", kInactive));
    EXPECT_EQ(shownTexts(), QStringList());
}

TEST_F(WindowTables, AUserWithoutAnAreaIsRefusedItsLinkAndThePageStays)
{
    TMainForm& w = startShown();
    client({urReadDocuments, urReadNotes});
    clickSection(w, 6);
    ASSERT_EQ(current("ntbTools"), QStringLiteral("pagDocuments"));
    QTest::mouseClick(control<QPushButton>("lnkPasswords"), Qt::LeftButton);
    EXPECT_EQ(current("ntbTools"), QStringLiteral("pagDocuments"));
    EXPECT_TRUE(painted(w, "lnkDocuments", kActive));
    EXPECT_TRUE(painted(w, "lnkPasswords", kInactive));
    EXPECT_EQ(shownTexts(), QStringList{MSG_DBNOTPERMISSION});
    prompter.clear();
    QTest::mouseClick(control<QPushButton>("lnkNotes"), Qt::LeftButton);
    EXPECT_EQ(current("ntbTools"), QStringLiteral("pagNotes"));
    EXPECT_TRUE(painted(w, "lnkNotes", kActive));
    EXPECT_TRUE(painted(w, "lnkDocuments", kInactive));
    EXPECT_EQ(shownTexts(), QStringList());
}

}  // namespace
}  // namespace mainwindowtest

