// The contacts page loading the office's 20 000 contacts (bench/officedata.h)
// against the raw SQL of its list query, in one run:
//   raw     the query stepped with SQLite's C API, every column read (baseline);
//   client  the same query through the in-process database client (request,
//           signature, JSON answer and its parsing);
//   page    the page's whole load: the client's query into the page query
//           cache, the grid rows and the model reset of the grid shown.
//   http    the page's whole load through a client over HTTP on 127.0.0.1;
//   grid    the page's own share: the grid rows and the model reset of the
//           grid shown, from rows already fetched.
// Each variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_contacts   (the goal: page and http at most 1.5x raw)

#include "bench/benchserved.h"
#include "bench/officedata.h"
#include "bench/pageload.h"
#include "data/models.h"
#include "data/newdatabase.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "contacts/contactspage.h"
#include "contacts/contactspagelogic.h"

#include <QApplication>
#include <QTemporaryDir>


#include <utility>

namespace {

struct Env : qvbench::ServedDatabase {
    Env()
    {
        office = qvbench::FillOffice(*db);
        serve();
        serveHttp();
    }
    qvbench::Office office;
};

// Owned by main(): the page and its client must go before the application object.
std::unique_ptr<Env> theEnv;

Env& env() { return *theEnv; }

// The three ways of loading, each one whole load per call.
enum class Kind { Raw, Client, Page, Http, Grid };

struct Loader {
    Loader()
    {
        TContactsPageContext context;
        context.client = [] { return env().client.get(); };
        context.cache = &cache;
        page = std::make_unique<TContactsPage>(context);
        page->resize(900, 600);
        page->show();
        TContactsPageContext remoteContext;
        remoteContext.client = [] { return env().remote.get(); };
        remoteContext.cache = &remoteCache;
        remotePage = std::make_unique<TContactsPage>(remoteContext);
        remotePage->resize(900, 600);
        remotePage->show();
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
        case Kind::Http:
            remoteCache.Free(TPageQueryCache::Contacts);
            remotePage->LoadContacts(false);
            QApplication::processEvents();
            return remotePage->Grid().rowCount();
        case Kind::Grid:
            grid->setRows(qvcontacts::BuildContactRows(table, 0));
            QApplication::processEvents();
            return gridModel->rowCount();
        }
        return -1;
    }

    TPageQueryCache cache;
    std::unique_ptr<TContactsPage> page;
    TPageQueryCache remoteCache;
    std::unique_ptr<TContactsPage> remotePage;
    // The grid alone, rebuilt from rows already fetched.
    orm::ResultTable table;
    std::unique_ptr<TListGridModel> gridModel;
    std::unique_ptr<TListGridView> gridView;
    std::unique_ptr<TListPage> grid;
};

std::unique_ptr<Loader> theLoader;

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunPageBench<Kind>(
        argc, argv, "raw",
        {{"ContactsLoad/raw", Kind::Raw, Kind::Raw},
         {"ContactsLoad/client", Kind::Client, Kind::Raw},
         {"ContactsLoad/page", Kind::Page, Kind::Raw},
         {"ContactsLoad/http", Kind::Http, Kind::Raw},
         {"ContactsLoad/grid", Kind::Grid, Kind::Raw}},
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
