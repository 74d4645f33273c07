// The contacts page loading 100 000 contacts against the raw SQL of its list
// query, in one run:
//   raw     the query stepped with SQLite's C API, every column read (baseline);
//   client  the same query through the in-process database client (request,
//           signature, JSON answer and its parsing);
//   page    the page's whole load: the client's query into the page query
//           cache, the grid rows and the model reset of the grid shown.
//   grid    the page's own share: the grid rows and the model reset of the
//           grid shown, from rows already fetched.
// Each variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_contacts   (the goal: page at most 2x raw)

#include "bench/benchdata.h"
#include "bench/benchserved.h"
#include "bench/pageload.h"
#include "bench/ratioreporter.h"
#include "data/models.h"
#include "data/newdatabase.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "projects/contactspage.h"
#include "projects/contactspagelogic.h"

#include <QApplication>
#include <QTemporaryDir>


#include <utility>

namespace {

constexpr int kContacts = 100000;

struct Env : qvbench::ServedDatabase {
    Env()
    {
        db->beginTransaction();
        for (int i = 0; i < kContacts; ++i) {
            TSQLContacts c;
            c.PrivateLastName = QStringLiteral("Cognome%1").arg(i % 50000);
            c.PrivateFirstName = QStringLiteral("Nome%1").arg(i);
            c.WorkCompany = i % 3 ? QString() : QStringLiteral("Società %1").arg(i % 700);
            c.PrivateCity = i % 4 ? QStringLiteral("Città %1").arg(i % 100) : QString();
            c.WorkCity = QStringLiteral("Sede %1").arg(i % 90);
            c.PrivateEMail = QStringLiteral("user%1@example.com").arg(i);
            c.PrivateMobile = QStringLiteral("333 %1").arg(i);
            c.WorkTelephone = QStringLiteral("06 %1").arg(i);
            c.Role = i % 6;
            c.FullName = c.PrivateLastName + QLatin1Char(' ') + c.PrivateFirstName;
            const qint64 id = db->add(c);
            // Some contacts in use, through each of the three tables.
            if (i % 97 == 0) {
                TSQLProjectsCustomers pc;
                pc.IDProject = 1;
                pc.IDCustomer = qint32(id);
                db->add(pc);
            } else if (i % 89 == 0) {
                TSQLInvoicesCustomers ic;
                ic.IDCustomer = qint32(id);
                db->add(ic);
            } else if (i % 83 == 0) {
                TSQLProjectsFlows f;
                f.IDCustomer = qint32(id);
                db->add(f);
            }
        }
        db->commit();
        serve();
    }
};

// Owned by main(): the page and its client must go before the application object.
std::unique_ptr<Env> theEnv;

Env& env() { return *theEnv; }

// The three ways of loading, each one whole load per call.
enum class Kind { Raw, Client, Page, Grid };

struct Loader {
    Loader()
    {
        TContactsPageContext context;
        context.client = [] { return env().client.get(); };
        context.cache = &cache;
        page = std::make_unique<TContactsPage>(context);
        page->resize(900, 600);
        page->show();
        table = *env().client->query(qvcontacts::ContactsQuerySql());
        gridModel = std::make_unique<TListGridModel>(qvcontacts::ContactsColumns());
        gridView = std::make_unique<TListGridView>();
        grid = std::make_unique<TListPage>(gridModel.get(), gridView.get());
        gridView->resize(900, 600);
        gridView->show();
        QApplication::processEvents();
    }

    qint64 operator()(Kind kind)
    {
        Env& e = env();
        switch (kind) {
        case Kind::Raw: {
            std::lock_guard<std::recursive_mutex> lock(e.db->lock());
            return qvbench::StepAll(e.db->handle(), qvcontacts::ContactsQuerySql());
        }
        case Kind::Client: {
            const auto table = e.client->query(qvcontacts::ContactsQuerySql());
            return table ? table->rowCount() : -1;
        }
        case Kind::Page:
            cache.Free(TPageQueryCache::Contacts);
            page->LoadContacts(false);
            QApplication::processEvents();  // the grid lays out and paints its rows
            return page->Grid().rowCount();
        case Kind::Grid:
            grid->setRows(qvcontacts::BuildContactRows(table, 0));
            QApplication::processEvents();
            return gridModel->rowCount();
        }
        return -1;
    }

    TPageQueryCache cache;
    std::unique_ptr<TContactsPage> page;
    // The grid alone, rebuilt from rows already fetched.
    orm::ResultTable table;
    std::unique_ptr<TListGridModel> gridModel;
    std::unique_ptr<TListGridView> gridView;
    std::unique_ptr<TListPage> grid;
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
    for (const auto& [name, kind] : {std::pair{"ContactsLoad/raw", Kind::Raw}, std::pair{"ContactsLoad/client", Kind::Client},
                                     std::pair{"ContactsLoad/page", Kind::Page},
                                     std::pair{"ContactsLoad/grid", Kind::Grid}})
        benchmark::RegisterBenchmark(name, load, kind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
    const int status = qvbench::runWithRatios(argc, argv, "raw");
    theLoader.reset();
    theEnv.reset();
    return status;
}
