// The projects page loading the office's 5 000 projects (2 customers, 2 users
// and 10 tasks each, bench/officedata.h) against the raw SQL of its two list
// queries, in one run:
//   raw      both queries stepped with SQLite's C API, every column read (baseline);
//   client   both queries through the in-process database client, as result tables;
//   page     the page's whole load: both queries through the client into the
//            page query cache, the rows joined in memory and the model reset
//            of the tree shown;
//   http     the same whole load through a client over HTTP on 127.0.0.1;
//   rebuild  a forced load: the queries read again, the rows joined, the
//            model reset, the tree shown;
//   expanded the whole load of a page that keeps its projects expanded (every
//            task row shown, the tree laid out and fitted over all of them).
// Each variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_projects   (the goal: page and http at most 1.5x raw)

#include "bench/benchserved.h"
#include "bench/officedata.h"
#include "bench/pageload.h"
#include "data/models.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "frame/pagequerycache.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "projects/projectsgrid.h"
#include "projects/projectspage.h"
#include "projects/projectspagelogic.h"

#include <QApplication>
#include <QTemporaryDir>


#include <utility>

namespace {

struct Env : qvbench::ServedDatabase {
    Env()
    {
        qvbench::FillOffice(*db);
        serve();
        serveHttp();
    }
};

// Owned by main(): the page and its client must go before the application object.
std::unique_ptr<Env> theEnv;

Env& env() { return *theEnv; }

enum class Kind { Raw, Client, Page, Http, Rebuild, Expanded };

struct Loader {
    Loader()
    {
        TProjectsPageContext context;
        context.client = [] { return env().client.get(); };
        context.cache = &cache;
        page = std::make_unique<TProjectsPage>(context);
        page->resize(900, 600);
        page->show();
        TProjectsPageContext remoteContext;
        remoteContext.client = [] { return env().remote.get(); };
        remoteContext.cache = &remoteCache;
        remotePage = std::make_unique<TProjectsPage>(remoteContext);
        remotePage->resize(900, 600);
        remotePage->show();
        TProjectsPageContext expandedContext;
        expandedContext.client = [] { return env().client.get(); };
        expandedContext.cache = &expandedCache;
        expandedContext.expand = &expand;
        expandedPage = std::make_unique<TProjectsPage>(expandedContext);
        expandedPage->resize(900, 600);
        expandedPage->show();
        QApplication::processEvents();
    }

    static QString projectsSql() { return qvprojects::ProjectsQuerySql(qvprojects::ProjectsSortKey(0, true)); }

    qint64 operator()(Kind kind)
    {
        Env& e = env();
        switch (kind) {
        case Kind::Raw: {
            std::lock_guard<std::recursive_mutex> lock(e.db->lock());
            return qvbench::StepAll(e.db->handle(), projectsSql()) + qvbench::StepAll(e.db->handle(), qvprojects::ProjectTasksQuerySql());
        }
        case Kind::Client: {
            const auto a = e.client->query(projectsSql());
            const auto b = e.client->query(qvprojects::ProjectTasksQuerySql());
            return (a ? a->rowCount() : 0) + (b ? b->rowCount() : 0);
        }
        case Kind::Page:
            cache.FreeAll();  // the queries run again, as after a change
            page->LoadProjects(true);
            QApplication::processEvents();
            return page->Grid().flat().rowCount();
        case Kind::Http:
            remoteCache.FreeAll();
            remotePage->LoadProjects(true);
            QApplication::processEvents();
            return remotePage->Grid().flat().rowCount();
        case Kind::Expanded:
            expandedCache.FreeAll();
            expandedPage->LoadProjects(true);
            QApplication::processEvents();
            return expandedPage->Grid().flat().rowCount();
        case Kind::Rebuild:
            page->LoadProjects(true);
            QApplication::processEvents();
            return page->Grid().flat().rowCount();
        }
        return 0;
    }

    TPageQueryCache cache;
    std::unique_ptr<TProjectsPage> page;
    TPageQueryCache remoteCache;
    std::unique_ptr<TProjectsPage> remotePage;
    bool expand = true;
    TPageQueryCache expandedCache;
    std::unique_ptr<TProjectsPage> expandedPage;
};

std::unique_ptr<Loader> theLoader;

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunPageBench<Kind>(
        argc, argv, "raw",
        {{"ProjectsLoad/raw", Kind::Raw, Kind::Raw},
         {"ProjectsLoad/client", Kind::Client, Kind::Raw},
         {"ProjectsLoad/page", Kind::Page, Kind::Raw},
         {"ProjectsLoad/http", Kind::Http, Kind::Raw},
         {"ProjectsLoad/rebuild", Kind::Rebuild, Kind::Raw},
         {"ProjectsLoad/expanded", Kind::Expanded, Kind::Raw}},
        [] {
            theEnv = std::make_unique<Env>();
            theLoader = std::make_unique<Loader>();
            return [](Kind kind) { return (*theLoader)(kind); };
        },
        [] {
            theLoader.reset();
            theEnv.reset();
        });
}
