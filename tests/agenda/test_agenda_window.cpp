// The agenda page in the main window: in place of the list view's
// placeholder, the window's agenda commands and reloads, the home overview,
// the close of the database, and the window's language in the grid titles.

#include "agenda/eventform.h"
#include "tests/agenda/test_agenda_support.h"
#include "tests/support/windowsupport.h"

#include <QLineEdit>
#include <QPushButton>

namespace agendatest {
namespace {

using namespace qvagenda;

// Each modal dialog the window opens is handed to inModal. Only a TEventForm goes on to inEditor,
// and only when a test has set one.
class AgendaInTheWindow : public windowtest::InTheWindow {
protected:
    void SetUp() override
    {
        InTheWindow::SetUp();
        inModal = [this](QDialog& d) {
            if (auto* form = qobject_cast<TEventForm*>(&d); form && inEditor)
                inEditor(*form);
        };
        page = InstallAgendaPage(*window);
        ASSERT_NE(page, nullptr);
    }
    std::function<void(TEventForm&)> inEditor;
    TAgendaPage* page = nullptr;
};

TEST_F(AgendaInTheWindow, WindowCommandsReachThePageAndACloseEmptiesIt)
{
    expectInPlaceOfPlaceholder("pagAgendaList", page);
    ASSERT_NE(openNewDatabase(), nullptr);
    QDateTime before, presetStart, presetEnd;
    // Reads the draft's preset dates before any change. It then names the event, moves it one day
    // ahead with a one-hour length, and confirms.
    inEditor = [&](TEventForm& form) {
        // A new event starts and ends now, to the second.
        presetStart = form.Draft().DateFrom;
        presetEnd = form.Draft().DateTo;
        form.findChild<QLineEdit*>("edtTitle")->setText("From the window");
        form.SetStart(AgendaNow().addDays(1));
        form.SetEnd(AgendaNow().addDays(1).addSecs(3600));
        form.btnOKClick();
    };
    before = AgendaNow();
    window->btnAgendaAddClick();
    // The preset start must lie within one second of the time read just before the click, and the
    // preset end must equal the start.
    EXPECT_LE(std::abs(before.secsTo(presetStart)), 1) << presetStart.toString().toStdString();
    EXPECT_EQ(presetEnd, presetStart);
    ASSERT_EQ(page->Store().size(), 1);
    EXPECT_EQ(page->Store().at(0).Title, QStringLiteral("From the window"));
    // The timer handler refreshes the home overview, which must now list the one event with the
    // matching label.
    window->TimerAggiornaBachecaTimer();
    auto* overview = window->findChild<QTableWidget*>("grdAgendaOverview");
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->rowCount(), 1);
    EXPECT_EQ(window->findChild<QLabel*>("lblAppuntamenti")->text(), MSG_EVENTSLAST);

    // Closing the database must empty the store, the grid and the overview, and must switch the
    // label to MSG_EVENTSNO.
    window->Session().CloseDatabase();
    EXPECT_TRUE(page->Store().isEmpty());
    EXPECT_EQ(page->Grid().rowCount(), 0);
    EXPECT_EQ(overview->rowCount(), 0);
    EXPECT_EQ(window->findChild<QLabel*>("lblAppuntamenti")->text(), MSG_EVENTSNO);
}

TEST_F(AgendaInTheWindow, GridTitlesStandOverTheirColumnsInEachLanguage)
{
    const auto title = [&](int column) {
        return page->Grid().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    EXPECT_EQ(title(clmAgendaTitle), QStringLiteral("Title"));
    EXPECT_EQ(title(clmAgendaDuration), QStringLiteral("Duration"));
    // The language switch must show no message. The image column is expected to keep an empty
    // title in every language.
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("it"));
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
    EXPECT_EQ(title(clmAgendaImage3), QString());
    EXPECT_EQ(title(clmAgendaTitle), QStringLiteral("Titolo"));
    EXPECT_EQ(title(clmAgendaDuration), QStringLiteral("Durata"));
    EXPECT_EQ(page->findChild<QPushButton*>("btnAgendaAdd")->text(), QStringLiteral("Aggiungi"));
}

}  // namespace
}  // namespace agendatest
