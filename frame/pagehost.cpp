#include "frame/pagehost.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>

namespace {

// Hides what a layout item holds; the widgets stay where they are.
void hideLayoutItem(QLayoutItem* item)
{
    if (QWidget* w = item->widget())
        w->hide();
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            hideLayoutItem(l->itemAt(i));
}

// The first loads of a window's pages, waiting for the window to be usable.
class DeferredLoads : public QObject {
public:
    // The window's queue while it waits or runs; null once it has run.
    static DeferredLoads* of(QWidget& window)
    {
        // By name: a class without its own meta-object cannot be found by type.
        QObject* found = window.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
        auto* loads = dynamic_cast<DeferredLoads*>(found);
        return loads && !loads->finished_ ? loads : nullptr;
    }

    static void start(QWidget& window)
    {
        if (!of(window))
            new DeferredLoads(window);
    }

    // In the order of `rank`, each after those of its rank already waiting.
    void add(QWidget* page, std::function<void()> work, int rank)
    {
        const auto at = std::upper_bound(pending_.begin(), pending_.end(), rank,
                                         [](int r, const Pending& p) { return r < p.rank; });
        pending_.insert(at, Pending{QPointer<QWidget>(page), page != nullptr, rank, std::move(work)});
        if (page)
            page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint && !started_) {
            started_ = true;
            QTimer::singleShot(0, this, &DeferredLoads::next);
        } else if (event->type() == QEvent::Show && watched != window_) {
            // A page shown before its turn loads now.
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->forPage && it->page == watched) {
                    const std::function<void()> load = std::move(it->load);
                    pending_.erase(it);
                    watched->removeEventFilter(this);
                    load();
                    break;
                }
            }
        }
        return false;
    }

private:
    struct Pending {
        QPointer<QWidget> page;
        bool forPage;  // a page's load, dropped when the page is gone
        int rank;
        std::function<void()> load;
    };

    static constexpr const char* kName = "qvDeferredLoads";

    explicit DeferredLoads(QWidget& window) : QObject(&window), window_(&window)
    {
        setObjectName(QLatin1String(kName));
        window.installEventFilter(this);
        // A window that does not show (it starts in the notification area)
        // never paints: its pages fill from the first turn on.
        QTimer::singleShot(0, this, [this] {
            if (!started_ && !window_->isVisible()) {
                started_ = true;
                next();
            }
        });
    }

    void next()
    {
        while (!pending_.empty()) {
            Pending p = std::move(pending_.front());
            pending_.pop_front();
            if (p.forPage) {
                if (!p.page)
                    continue;
                p.page->removeEventFilter(this);
            }
            p.load();
            if (!pending_.empty()) {
                QTimer::singleShot(0, this, &DeferredLoads::next);
                return;
            }
        }
        // Every page has filled: pages installed from now on load at once.
        finished_ = true;
        window_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    std::deque<Pending> pending_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace

void ReplacePlaceholder(QWidget& host, QWidget* page)
{
    QLayout* layout = host.layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        hideLayoutItem(item);
        delete item;  // a sub-layout goes with it; the widgets stay children of the host
    }
    layout->addWidget(page);
}

namespace {

// Waits for one paint of its window, then runs its work once.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget& window, std::function<void()> work) : QObject(&window), work_(std::move(work))
    {
        // Filters installed last see an event first: this one goes ahead of
        // the page loads' own watch.
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !fired_) {
            fired_ = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> work = std::move(work_);
                deleteLater();
                work();
            });
        }
        return false;
    }

private:
    std::function<void()> work_;
    bool fired_ = false;
};

}  // namespace

void RunAfterPainting(QWidget& window, std::function<void()> work)
{
    new PaintWatch(window, std::move(work));
}

void FillPagesAfterPainting(QWidget& window)
{
    DeferredLoads::start(window);
}

namespace {
// The order of the waiting work: the pages are built before their loads are
// asked for, and the start's own work waits behind the loads.
enum TRank { rkBuild, rkFirstLoad, rkLoad, rkLater };
}  // namespace

void LoadWhenUsable(QWidget& page, std::function<void()> load, bool first)
{
    if (DeferredLoads* loads = DeferredLoads::of(*page.window()))
        loads->add(&page, std::move(load), first ? rkFirstLoad : rkLoad);
    else
        load();
}

void RunWhenUsable(QWidget& window, std::function<void()> work, TStartWork when)
{
    if (DeferredLoads* loads = DeferredLoads::of(window))
        loads->add(nullptr, std::move(work), when == TStartWork::Build ? rkBuild : rkLater);
    else
        work();
}
