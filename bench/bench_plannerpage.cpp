// The agenda's month planner loading the office's 100 000 events (1 to 3
// participants each, bench/officedata.h) against the raw SQL of the agenda's
// event query, in one run:
//   raw     the event query stepped with SQLite's C API, every column read
//           (baseline);
//   page    the agenda's whole load in-process with the month planner shown:
//           the agenda store, its list and overview, the planners' item
//           source filled from the store, and the month of June 2024 laid
//           out and painted into a 1280 x 800 image;
//   http    the same load through a client over HTTP on 127.0.0.1.
// Each variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_plannerpage   (the goal: page and http at most 2x raw)

#include "agenda/agendapage.h"
#include "agenda/agendapagelogic.h"
#include "agenda/agendaplanners.h"
#include "bench/agendaoffice.h"
#include "bench/pageload.h"
#include "frame/pagequerycache.h"
#include "platform/planner/plannerview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>

#include <utility>

namespace {

const QDateTime& kNow = qvbench::kAgendaNow;
using Env = qvbench::AgendaOffice;

std::unique_ptr<Env> theEnv;

enum class Kind { Raw, Page, Http };

// The agenda page with its planners, the month view shown on kNow's month.
struct Page {
    explicit Page(orm::RestClient* client)
    {
        TAgendaPageContext context;
        context.client = [client] { return client; };
        context.cache = &cache;
        context.now = [] { return kNow; };
        page = std::make_unique<TAgendaPage>(context);
        planners = std::make_unique<TAgendaPlanners>(*page, context.client,
                                                     std::array<QDateEdit*, qvagenda::kAgendaViewCount>{});
        page->AttachSidePanel(&showAll, nullptr);
        month = &planners->View(qvagenda::avMonth);
        month->setAttribute(Qt::WA_DontShowOnScreen);
        month->resize(image.size());
        month->show();
        planners->AggiornaPickerChange(kNow.date());
        showAll.setChecked(true);
        QApplication::processEvents();
    }
    qint64 load()
    {
        cache.Free(TPageQueryCache::Agenda);
        page->LoadAgenda(false);
        QApplication::processEvents();
        month->render(&image);
        return planners->Source().Count();
    }
    TPageQueryCache cache;
    QCheckBox showAll;
    std::unique_ptr<TAgendaPage> page;
    std::unique_ptr<TAgendaPlanners> planners;
    TAgendaPlannerView* month = nullptr;
    QImage image{1280, 800, QImage::Format_ARGB32_Premultiplied};
};

std::unique_ptr<Page> thePage, theHttpPage;

qint64 run(Kind kind)
{
    switch (kind) {
    case Kind::Raw: {
        std::lock_guard<std::recursive_mutex> lock(theEnv->db->lock());
        return qvbench::StepAll(theEnv->db->handle(), theEnv->rawSql);
    }
    case Kind::Page:
        return thePage->load();
    case Kind::Http:
        return theHttpPage->load();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunPageBench<Kind>(
        argc, argv, "raw",
        {{"MonthPlannerLoad/raw", Kind::Raw, Kind::Raw}, {"MonthPlannerLoad/page", Kind::Page, Kind::Raw}, {"MonthPlannerLoad/http", Kind::Http, Kind::Raw}},
        [] {
            theEnv = std::make_unique<Env>();
            thePage = std::make_unique<Page>((*theEnv).client.get());
            theHttpPage = std::make_unique<Page>((*theEnv).remote.get());
            return run;
        },
        [] {
            theHttpPage.reset();
            thePage.reset();
            theEnv.reset();
        });
}
