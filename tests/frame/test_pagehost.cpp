// The pages of a window that is on its way to the screen fill after it has
// painted: the program opens its first database and shows its window before
// it installs the pages.

#include "frame/pagehost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QStackedWidget>
#include <QStringList>
#include <QWidget>

namespace {

// Turns the event loop until `done` or a few seconds have passed.
template <class Done>
bool turnUntil(Done done)
{
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(PageFill, FirstLoadsWaitForThePaintRunFirstOnesFirstAndAShownPageAtOnce)
{
    QWidget window;
    window.resize(300, 200);
    auto* pages = new QStackedWidget(&window);
    pages->resize(300, 200);
    QWidget* page[4];
    for (QWidget*& p : page)
        pages->addWidget(p = new QWidget);
    window.show();  // shown, not yet on the screen
    FillPagesAfterPainting(window);

    QStringList loaded;
    const auto loader = [&](const char* name) { return [&loaded, name] { loaded << QString::fromLatin1(name); }; };
    LoadWhenUsable(*page[0], loader("shown from the start"));
    LoadWhenUsable(*page[1], loader("shown before its turn"));
    LoadWhenUsable(*page[2], loader("first"), true);
    auto* gone = new QWidget;
    pages->addWidget(gone);
    LoadWhenUsable(*gone, loader("gone"));
    delete gone;
    EXPECT_TRUE(loaded.isEmpty()) << "nothing loads before the window is on the screen";

    pages->setCurrentWidget(page[1]);
    EXPECT_EQ(loaded, QStringList({"shown before its turn"}));

    ASSERT_TRUE(turnUntil([&] { return loaded.size() == 3; })) << loaded.join(", ").toStdString();
    EXPECT_EQ(loaded, QStringList({"shown before its turn", "first", "shown from the start"}));
    // Once every page has filled, a page installed later loads at once.
    LoadWhenUsable(*page[3], loader("later"));
    EXPECT_EQ(loaded.value(3), "later");
    QApplication::processEvents();
    EXPECT_EQ(loaded.size(), 4) << "the page that went is not loaded";

    // A window that starts hidden (in the notification area) never paints:
    // its pages fill from the first turn on.
    QWidget hidden;
    auto* inside = new QWidget(&hidden);
    FillPagesAfterPainting(hidden);
    bool filled = false;
    LoadWhenUsable(*inside, [&] { filled = true; });
    EXPECT_FALSE(filled);
    EXPECT_TRUE(turnUntil([&] { return filled; }));

    // A window whose entry did not ask loads its pages at once.
    QWidget plain;
    bool atOnce = false;
    LoadWhenUsable(plain, [&] { atOnce = true; });
    EXPECT_TRUE(atOnce);
}

// The program builds its pages once the window is on the screen; what each
// page asks for then runs in the same turns, and the start's own work waits
// behind every load.
TEST(PageFill, TheStartsWorkBuildsBeforeTheLoadsAndTheRestWaitsBehindThem)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    FillPagesAfterPainting(window);

    QStringList done;
    RunWhenUsable(window, [&] { done << "later"; }, TStartWork::Later);
    RunWhenUsable(window, [&] {
        done << "build";
        auto* page = new QWidget(&window);  // made after the show: hidden
        auto* overview = new QWidget(&window);
        LoadWhenUsable(*page, [&] { done << "load"; });
        LoadWhenUsable(*overview, [&] { done << "first load"; }, true);
    }, TStartWork::Build);
    // A question asked as the window shows (the beta notice) comes once the
    // window has painted, first; the rest goes on while it waits for its
    // answer, as under a modal window's own loop.
    RunAfterPainting(window, [&] {
        done << "notice";
        EXPECT_TRUE(turnUntil([&] { return done.size() == 5; })) << done.join(", ").toStdString();
        done << "notice answered";
    });
    EXPECT_TRUE(done.isEmpty()) << "nothing runs before the window is on the screen";

    ASSERT_TRUE(turnUntil([&] { return done.size() == 6; })) << done.join(", ").toStdString();
    EXPECT_EQ(done, QStringList({"notice", "build", "first load", "load", "later", "notice answered"}));
    RunWhenUsable(window, [&] { done << "at once"; }, TStartWork::Later);
    EXPECT_EQ(done.value(6), "at once");
    window.update();
    QApplication::processEvents();
    EXPECT_EQ(done.size(), 7) << "the work after a paint runs once";

    // Without the entry's call nothing waits.
    QWidget plain;
    bool ran = false;
    RunWhenUsable(plain, [&] { ran = true; }, TStartWork::Build);
    EXPECT_TRUE(ran);
}

}  // namespace
