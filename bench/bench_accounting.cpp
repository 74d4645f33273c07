// The accounting pages' loads, in one run:
//   Movements/base    the movements page's list query over the office's
//                     100 000 movements (bench/officedata.h), stepped with
//                     SQLite's C API, every column read;
//   Movements/page    the movements page's whole load of the same rows: the
//                     client's query into the page query cache, the grid rows
//                     and the model reset of the grid shown;
//   Movements/http    the same whole load through a client over HTTP on
//                     127.0.0.1;
//   Movements/client  the query alone through the in-process client;
//   Movements/grid    the page's own share: the rows built from a fetched
//                     table and the grid shown;
//   Hidden/base       the movements page's whole load of 10 000 movements;
//   Hidden/page       the hidden movements page's whole load of 10 000 rows,
//                     every one of their 30 000 fields deciphered.
// Each variant alternates with its base and reports its best round.
// Run: build/bench/bench_accounting   (the goals: Movements page and http at
// most 1.5x their base, Hidden page at most 2x)

#include "accounting/accountingformlogic.h"
#include "accounting/accountingpagelogic.h"
#include "accounting/accountingpages.h"
#include "bench/benchserved.h"
#include "bench/officedata.h"
#include "bench/pageload.h"
#include "frame/databaseserver.h"
#include "frame/pagequerycache.h"
#include "platform/orm/restclient.h"

#include <QApplication>
#include <QTemporaryDir>

#include <optional>
#include <utility>

namespace {

struct Env : qvbench::ServedDatabase {
    Env(int movements, int hidden)
    {
        db->beginTransaction();
        QList<qint64> users;
        for (int u = 0; u < 40; ++u) {
            TSQLUsers user;
            user.FullName = QStringLiteral("Utente %1").arg(u);
            users << db->add(user);
        }
        for (int i = 0; i < movements; ++i) {
            TSQLMovements m;
            m.IDUserSender = qint32(users[i % 40]);
            m.IDUserRecipient = qint32(users[(i + 7) % 40]);
            m.Title = QStringLiteral("Trasferimento %1").arg(i);
            m.Date = QStringLiteral("2026-03-04T00:00:00");
            m.Value = QStringLiteral("%1.50").arg(i % 2000 - 1000);
            db->add(m);
        }
        for (int i = 0; i < hidden; ++i) {
            TSQLMovementsB m;
            m.aaa = qint32(users[i % 40]);
            m.bbb = qint32(users[(i + 7) % 40]);
            m.ccc = qvaccounting::EncipherField(QStringLiteral("Sig.ra Trasferimento %1").arg(i));
            m.ddd = qvaccounting::EncipherField(QStringLiteral("04/03/2026"));
            m.eee = qvaccounting::EncipherField(QStringLiteral("%1.50").arg(i % 2000 - 1000));
            db->add(m, true);
        }
        db->commit();
        serve();
    }
};

// The office, served in-process and over HTTP.
struct Office : qvbench::ServedDatabase {
    Office()
    {
        qvbench::FillOffice(*db);
        serve();
        serveHttp();
    }
};

// A page shown over a client.
template <class Page>
struct Shown {
    explicit Shown(orm::RestClient* client)
    {
        TAccountingPageContext context;
        context.client = [client] { return client; };
        context.cache = &cache;
        context.hiddenMode = [] { return true; };
        page = std::make_unique<Page>(context);
        page->resize(900, 600);
        page->show();
        QApplication::processEvents();
    }
    int load(TPageQueryCache::Slot slot)
    {
        cache.Free(slot);
        page->Load(false);
        QApplication::processEvents();  // the grid lays out and paints its rows
        return page->Grid().rowCount();
    }
    TPageQueryCache cache;
    std::unique_ptr<Page> page;
};

enum class Kind { MovementsRaw, MovementsClient, MovementsGrid, MovementsPage, MovementsHttp, SmallMovementsPage, HiddenPage };

struct Loaders {
    Loaders()
        : small(10000, 10000), bigPage(big.client.get()), remotePage(big.remote.get()), smallPage(small.client.get()),
          hiddenPage(small.client.get())
    {
    }

    qint64 operator()(Kind kind)
    {
        switch (kind) {
        case Kind::MovementsRaw: {
            std::lock_guard<std::recursive_mutex> lock(big.db->lock());
            return qvbench::StepAll(big.db->handle(), qvaccounting::MovementsSql());
        }
        case Kind::MovementsClient: {
            const auto table = big.client->query(qvaccounting::MovementsSql());
            return table ? table->rowCount() : -1;
        }
        case Kind::MovementsGrid: {
            if (!fetched)
                fetched = big.client->query(qvaccounting::MovementsSql());
            TListRows rows = qvaccounting::BuildMovementRows(*fetched);
            const int n = rows.size();
            bigPage.page->List().setRows(std::move(rows));
            QApplication::processEvents();
            return n;
        }
        case Kind::MovementsPage:
            return bigPage.load(TPageQueryCache::Movements);
        case Kind::MovementsHttp:
            return remotePage.load(TPageQueryCache::Movements);
        case Kind::SmallMovementsPage:
            return smallPage.load(TPageQueryCache::Movements);
        case Kind::HiddenPage:
            return hiddenPage.load(TPageQueryCache::MovementsB);
        }
        return -1;
    }

    Office big;
    Env small;
    Shown<TMovementsPage> bigPage;
    Shown<TMovementsPage> remotePage;
    Shown<TMovementsPage> smallPage;
    Shown<TMovementsBPage> hiddenPage;
    std::optional<orm::ResultTable> fetched;
};

std::unique_ptr<Loaders> theLoaders;

}  // namespace

// A base is measured the same way as its variant: alternating with itself.
int main(int argc, char** argv)
{
    return qvbench::RunPageBench<Kind>(
        argc, argv, "base",
        {{"Movements/base", Kind::MovementsRaw, Kind::MovementsRaw},
         {"Movements/client", Kind::MovementsClient, Kind::MovementsRaw},
         {"Movements/grid", Kind::MovementsGrid, Kind::MovementsRaw},
         {"Movements/page", Kind::MovementsPage, Kind::MovementsRaw},
         {"Movements/http", Kind::MovementsHttp, Kind::MovementsRaw},
         {"Hidden/base", Kind::SmallMovementsPage, Kind::SmallMovementsPage},
         {"Hidden/page", Kind::HiddenPage, Kind::SmallMovementsPage}},
        [] {
            theLoaders = std::make_unique<Loaders>();
            return [](Kind kind) { return (*theLoaders)(kind); };
        },
        [] { theLoaders.reset(); });
}
