// The planners with many items, rendered offscreen into a 1280 x 800 image,
// each case against its baseline in the same run:
//   Month/base   the month planner over an empty month (layout and paint);
//   Month/full   the same month holding 3 000 events;
//   Week/base    the week planner over a source of that week's 300 events;
//   Week/full    the same week in a source of 50 000 events (the cost must
//                follow what shows, not what the source holds);
//   Drag/base    one paint of that week (no layout);
//   Drag/step    one step of a drag in the 50 000-item source: the item
//                updated and re-sorted, the week laid out and painted.
// Each load runs ten renders; it alternates with its base's and reports its
// best round, so a passing disturbance of the shared machine does not count.
// Goals: Month at most 3x, Week at most 1.2x, Drag at most 2x.
// Run: build/bench/bench_planner

#include "bench/pageload.h"
#include "platform/planner/cellplanners.h"
#include "platform/planner/dayplanner.h"

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>

#include <memory>

namespace {

const QDate kWeek(2026, 6, 8);  // a Monday
const QDate kMonth(2026, 6, 1);

TPlannerItem event(qint64 key, const QDateTime& start, int minutes, QRandomGenerator& random)
{
    TPlannerItem i;
    i.Key = key;
    i.Subject = QStringLiteral("Event %1 with a title").arg(key);
    i.Start = start;
    i.Finish = start.addSecs(qint64(minutes) * 60);
    i.AllDay = random.bounded(20) == 0;
    i.Colour = QColor::fromHsv(int(random.bounded(360)), 60, 255);
    i.Icons = {5 + int(random.bounded(5)), 3 + int(random.bounded(2)), int(random.bounded(2))};
    return i;
}

// `count` events in the days from `first`, between 08:00 and 18:00.
void addEvents(std::vector<TPlannerItem>& items, const QDate& first, int days, int count, qint64& key,
               QRandomGenerator& random)
{
    for (int n = 0; n < count; ++n) {
        const QDate day = first.addDays(random.bounded(days));
        const QDateTime start(day, QTime(8 + int(random.bounded(10)), 30 * int(random.bounded(2))), Qt::UTC);
        items.push_back(event(++key, start, 30 * (1 + int(random.bounded(4))), random));
    }
}

QList<QPixmap> icons()
{
    QList<QPixmap> list;
    for (int i = 0; i < 10; ++i) {
        QPixmap p(13, 13);
        p.fill(QColor::fromHsv(i * 36, 200, 200));
        list << p;
    }
    return list;
}

struct Scene {
    TPlannerSource source;
    std::unique_ptr<TPlannerView> planner;
    QImage image{1280, 800, QImage::Format_ARGB32_Premultiplied};

    Scene(std::unique_ptr<TPlannerView> view, std::vector<TPlannerItem> items, const QDate& date)
        : planner(std::move(view))
    {
        source.SetImages(icons());
        source.Assign(std::move(items));
        planner->setAttribute(Qt::WA_DontShowOnScreen);
        planner->resize(1280, 800);
        planner->SetDate(date);
        planner->SetSource(&source);
        planner->show();
        QApplication::processEvents();
    }
    void layout() { Q_EMIT source.changed(); }
    void paint() { planner->render(&image); }
};

std::unique_ptr<Scene> monthEmpty, monthFull, weekOwn, weekBig;

std::vector<TPlannerItem> weekItems(int others)
{
    QRandomGenerator random(7);
    std::vector<TPlannerItem> items;
    qint64 key = 0;
    addEvents(items, kWeek, 7, 300, key, random);
    // The others spread over the weeks before and after, 300 a week.
    for (int w = 1; others > 0; ++w) {
        const int before = std::min(others, 300);
        addEvents(items, kWeek.addDays(-7 * w), 7, before, key, random);
        others -= before;
        const int after = std::min(others, 300);
        addEvents(items, kWeek.addDays(7 * w), 7, after, key, random);
        others -= after;
    }
    return items;
}

void setUp()
{
    QRandomGenerator random(3);
    std::vector<TPlannerItem> month;
    qint64 key = 0;
    addEvents(month, kMonth, 30, 3000, key, random);
    monthEmpty = std::make_unique<Scene>(std::make_unique<TMonthPlanner>(), std::vector<TPlannerItem>(), kMonth);
    monthFull = std::make_unique<Scene>(std::make_unique<TMonthPlanner>(), std::move(month), kMonth);
    weekOwn = std::make_unique<Scene>(std::make_unique<TDayPlanner>(TDayPlanner::WeekMode), weekItems(0), kWeek);
    weekBig = std::make_unique<Scene>(std::make_unique<TDayPlanner>(TDayPlanner::WeekMode), weekItems(49700), kWeek);
}

// What one measured load runs, a few times over.
enum class Kind { MonthEmpty, MonthFull, WeekOwn, WeekBig, Paint, DragStep };
constexpr int kRepeats = 10;

qint64 run(Kind kind)
{
    static bool forward = true;
    for (int n = 0; n < kRepeats; ++n) {
        switch (kind) {
        case Kind::MonthEmpty:
        case Kind::MonthFull:
        case Kind::WeekOwn:
        case Kind::WeekBig: {
            Scene* scene = kind == Kind::MonthEmpty ? monthEmpty.get()
                           : kind == Kind::MonthFull ? monthFull.get()
                           : kind == Kind::WeekOwn   ? weekOwn.get()
                                                     : weekBig.get();
            scene->layout();
            scene->paint();
            break;
        }
        case Kind::Paint:
            weekBig->paint();
            break;
        case Kind::DragStep: {
            // An item of the shown week moved back and forth by half an hour:
            // updated and re-sorted, the week laid out again, then painted.
            TPlannerItem moved = *weekBig->source.Find(150);
            const qint64 by = forward ? 1800 : -1800;
            forward = !forward;
            moved.Start = PlannerDateTime(moved.startSecs + by);
            moved.Finish = PlannerDateTime(moved.finishSecs + by);
            weekBig->source.Update(moved);
            weekBig->paint();
            break;
        }
        }
    }
    return kRepeats;
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunPageBench<Kind>(
        argc, argv, "base",
        {{"Month/base", Kind::MonthEmpty, Kind::MonthEmpty}, {"Month/full", Kind::MonthFull, Kind::MonthEmpty},
         {"Week/base", Kind::WeekOwn, Kind::WeekOwn},        {"Week/full", Kind::WeekBig, Kind::WeekOwn},
         {"Drag/base", Kind::Paint, Kind::Paint},            {"Drag/step", Kind::DragStep, Kind::Paint}},
        [] {
            setUp();
            return run;
        },
        [] {
            monthEmpty.reset();
            monthFull.reset();
            weekOwn.reset();
            weekBig.reset();
        },
        {.iterations = 15});
}
