// The projects page loading 10 000 projects (3 customers, 2 users and 5
// tasks each) against the raw SQL of its two list queries, in one run:
//   raw      both queries stepped with SQLite's C API, every column read (baseline);
//   client   both queries through the in-process database client, as result tables;
//   page     the page's whole load: both queries through the client into the
//            page query cache, the rows joined in memory and the model reset
//            of the tree shown;
//   rebuild  the page's own share: a forced load whose queries need not run
//            again (the rows joined, the model reset, the tree shown).
// Each variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_projects   (the goal: page at most 2x raw)

#include "bench/benchdata.h"
#include "bench/benchserved.h"
#include "bench/pageload.h"
#include "bench/ratioreporter.h"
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

constexpr int kProjects = 10000;
constexpr int kContacts = 2000;
constexpr int kUsers = 40;

struct Env : qvbench::ServedDatabase {
    Env()
    {
        db->beginTransaction();
        for (int i = 0; i < kContacts; ++i) {
            TSQLContacts c;
            qvbench::fillSampleContact(c, i);
            c.Role = 1;
            db->add(c);
        }
        for (int i = 0; i < kUsers; ++i) {
            TSQLUsers u;
            u.FullName = QStringLiteral("Utente %1").arg(i);
            db->add(u);
        }
        for (int p = 0; p < kProjects; ++p) {
            TSQLProjects project;
            project.Title = QStringLiteral("Progetto %1").arg(p);
            project.Kind = QStringLiteral("Tipo %1").arg(p % 12);
            project.Files = QStringLiteral("F-%1").arg(p);
            project.DateFrom = QStringLiteral("2024-01-01T00:00:00");
            project.DateTo = QStringLiteral("2025-01-01T00:00:00");
            project.Status = p % 7;
            const qint32 id = qint32(db->add(project));
            for (int k = 0; k < 3; ++k) {
                TSQLProjectsCustomers pc;
                pc.IDProject = id;
                pc.IDCustomer = 1 + (p * 3 + k) % kContacts;
                db->add(pc);
            }
            for (int k = 0; k < 2; ++k) {
                TSQLProjectsUsers pu;
                pu.IDProject = id;
                pu.IDUser = 2 + (p + k) % kUsers;
                db->add(pu);
            }
            for (int k = 0; k < 5; ++k) {
                TSQLProjectsTasks t;
                t.IDProject = id;
                t.IDUser = 2 + (p + k) % kUsers;
                t.Title = QStringLiteral("Attività %1").arg(k);
                t.Date = QStringLiteral("2024-0%1-01T00:00:00").arg(1 + k);
                t.Status = k % 2;
                db->add(t);
            }
        }
        db->commit();
        serve();
    }
};

// Owned by main(): the page and its client must go before the application object.
std::unique_ptr<Env> theEnv;

Env& env() { return *theEnv; }

enum class Kind { Raw, Client, Page, Rebuild };

struct Loader {
    Loader()
    {
        TProjectsPageContext context;
        context.client = [] { return env().client.get(); };
        context.cache = &cache;
        page = std::make_unique<TProjectsPage>(context);
        page->resize(900, 600);
        page->show();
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
        case Kind::Rebuild:
            page->LoadProjects(true);
            QApplication::processEvents();
            return page->Grid().flat().rowCount();
        }
        return 0;
    }

    TPageQueryCache cache;
    std::unique_ptr<TProjectsPage> page;
};

std::unique_ptr<Loader> theLoader;

Loader& loader() { return *theLoader; }

void load(benchmark::State& state, Kind kind)
{
    qvbench::LoadAlternating(state, [kind](bool own) { return loader()(own ? kind : Kind::Raw); });
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theEnv = std::make_unique<Env>();
    theLoader = std::make_unique<Loader>();
    for (const auto& [name, kind] : {std::pair{"ProjectsLoad/raw", Kind::Raw}, std::pair{"ProjectsLoad/client", Kind::Client},
                                     std::pair{"ProjectsLoad/page", Kind::Page},
                                     std::pair{"ProjectsLoad/rebuild", Kind::Rebuild}})
        benchmark::RegisterBenchmark(name, load, kind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
    const int status = qvbench::runWithRatios(argc, argv, "raw");
    theLoader.reset();
    theEnv.reset();
    return status;
}
