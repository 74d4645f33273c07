// The agenda page loading the office's 100 000 events (1 to 3 participants
// each, bench/officedata.h) against the raw SQL of its event query, in one run:
//   raw     the event query stepped with SQLite's C API, every column read
//           (baseline);
//   page    the page's whole load in-process: the watch query into the page
//           query cache, the events and all their participants through the
//           client, the store, the grid rows and the model reset of the
//           grid shown, the overview and the alarm list;
//   http    the same load through a client over HTTP on 127.0.0.1.
// Each variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_agenda   (the goal: page and http at most 1.5x raw)

#include "agenda/agendaalarms.h"
#include "agenda/agendapage.h"
#include "agenda/agendapagelogic.h"
#include "bench/agendaoffice.h"
#include "bench/pageload.h"
#include "data/models.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "frame/pagequerycache.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"
#include "platform/orm/timestamp.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <utility>

namespace {

const QDateTime& kNow = qvbench::kAgendaNow;
using Env = qvbench::AgendaOffice;

std::unique_ptr<Env> theEnv;
Env& env() { return *theEnv; }

enum class Kind { Raw, Page, Http };

struct Page {
    explicit Page(orm::RestClient* client)
    {
        TAgendaPageContext context;
        context.client = [client] { return client; };
        context.cache = &cache;
        context.now = [] { return kNow; };
        page = std::make_unique<TAgendaPage>(context);
        TAgendaAlarmsContext alarmContext;
        alarmContext.client = context.client;
        alarmContext.now = context.now;
        alarms = std::make_unique<TAgendaAlarms>(alarmContext, *page);
        page->AttachSidePanel(&showAll, nullptr);
        showAll.setChecked(true);
        page->resize(1000, 600);
        page->show();
        QApplication::processEvents();
    }
    qint64 load()
    {
        cache.Free(TPageQueryCache::Agenda);
        page->LoadAgenda(false);
        QApplication::processEvents();
        return page->Grid().rowCount();
    }
    TPageQueryCache cache;
    QCheckBox showAll;
    std::unique_ptr<TAgendaPage> page;
    std::unique_ptr<TAgendaAlarms> alarms;
};

std::unique_ptr<Page> thePage, theHttpPage;

qint64 run(Kind kind)
{
    switch (kind) {
    case Kind::Raw: {
        std::lock_guard<std::recursive_mutex> lock(env().db->lock());
        return qvbench::StepAll(env().db->handle(), env().rawSql);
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
        {{"AgendaLoad/raw", Kind::Raw, Kind::Raw}, {"AgendaLoad/page", Kind::Page, Kind::Raw}, {"AgendaLoad/http", Kind::Http, Kind::Raw}},
        [] {
            theEnv = std::make_unique<Env>();
            thePage = std::make_unique<Page>(env().client.get());
            theHttpPage = std::make_unique<Page>(env().remote.get());
            return run;
        },
        [] {
            theHttpPage.reset();
            thePage.reset();
            theEnv.reset();
        });
}
