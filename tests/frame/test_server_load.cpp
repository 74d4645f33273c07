// What one client can do to the others through a served database, over real
// sockets: hold every reader with an endless statement, ask for an answer
// larger than memory, read another session's uncommitted rows, or keep a
// transaction open and walk away. One row per attack, each on a fresh file
// with short limits; a row answers what got through, or the empty text.
#include "data/records.h"
#include "frame/databaseserver.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "contacts/contactspagelogic.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using orm::RestClient;

namespace {

class Load;

struct LoadCase {
    const char* name;
    std::function<QString(Load&)> run;
};

// A recursive CTE that takes a model table's name and never ends.
const char* kEndless = "WITH RECURSIVE Contacts(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM Contacts) "
                       "SELECT count(*) FROM Contacts";

class Load : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("load.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        auto& o = served->server->options();
        o.statementBudget = {3000, 0};
        o.answerLimitBytes = 1 << 20;
        o.idleTransactionMs = 1000;
    }

public:
    std::unique_ptr<RestClient> remote() { return served->client(true); }
    std::unique_ptr<RestClient> window() { return served->client(false); }

    qint64 addAgenda(RestClient& c, const QString& title)
    {
        TSQLAgenda a;
        a.Title = title;
        return c.add(a);
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
};

const LoadCase kCases[] = {
    {"Endless", [](Load& l) -> QString {
         // While one client's statement runs, another client and the window
         // are answered; the statement itself is stopped with a clear status.
         auto a = l.remote();
         auto b = l.remote();
         auto w = l.window();
         const qint64 id = l.addAgenda(*w, QStringLiteral("kept"));
         auto endless = std::async(std::launch::async, [&] {
             const bool answered = a->query(QString::fromLatin1(kEndless)).has_value();
             return std::pair{answered, a->lastStatus()};
         });
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         TSQLAgenda row;
         for (RestClient* c : {b.get(), w.get()}) {
             if (!c->retrieve(id, row) || row.Title != QLatin1String("kept"))
                 return QStringLiteral("a read failed: %1").arg(c->lastError());
             if (endless.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                 return QStringLiteral("the read waited for the endless statement");
         }
         const auto [answered, status] = endless.get();
         if (answered || status != 503)
             return QStringLiteral("the endless statement answered %1").arg(status);
         return {};
     }},
    {"EndlessInProcess", [](Load& l) -> QString {
         // In-process callers take turns; one whose statement runs on holds
         // no other, even with a single place.
         l.served->server->inProcessGate().setCapacity(1);
         auto a = l.window();
         auto w = l.window();
         const qint64 id = l.addAgenda(*w, QStringLiteral("kept"));
         auto endless = std::async(std::launch::async, [&] { return a->query(QString::fromLatin1(kEndless)).has_value(); });
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         TSQLAgenda row;
         if (!w->retrieve(id, row) || row.Title != QLatin1String("kept"))
             return QStringLiteral("the window's read failed: %1").arg(w->lastError());
         if (endless.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
             return QStringLiteral("the window's read waited for the endless statement");
         if (endless.get() || a->lastStatus() != 503)
             return QStringLiteral("the endless statement answered %1").arg(a->lastStatus());
         return {};
     }},
    {"Condition", [](Load& l) -> QString {
         // A record service's condition runs under the same budget.
         auto a = l.remote();
         const qint64 id = l.addAgenda(*a, QStringLiteral("kept"));
         const bool done = a->recordsDelete(QStringLiteral("Agenda"),
             QStringLiteral("ID=? AND 0<(WITH RECURSIVE Contacts(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM Contacts) "
                            "SELECT count(*) FROM Contacts)"), {id});
         TSQLAgenda row;
         if (done || a->lastStatus() != 503 || !l.served->db->retrieve(id, row))
             return QStringLiteral("the endless condition answered %1").arg(a->lastStatus());
         return {};
     }},
    {"Huge", [](Load& l) -> QString {
         auto a = l.remote();
         const auto rows = a->query(QStringLiteral(
             "WITH RECURSIVE Contacts(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM Contacts LIMIT 20000) "
             "SELECT x, hex(randomblob(100)) FROM Contacts"));
         if (rows || a->lastStatus() != 507)
             return QStringLiteral("a 4 MB answer went out (%1)").arg(a->lastStatus());
         return {};
     }},
    {"Dirty", [](Load& l) -> QString {
         // Another session sees committed rows only, by ID and by query.
         auto a = l.remote();
         auto b = l.remote();
         auto w = l.window();
         const orm::TableInfo& agenda = TSQLAgenda::info();
         if (!a->transactionBegin(agenda))
             return QStringLiteral("cannot begin: %1").arg(a->lastError());
         const qint64 id = l.addAgenda(*a, QStringLiteral("uncommitted"));
         TSQLAgenda row;
         QString seen;
         if (!a->retrieve(id, row))
             seen = QStringLiteral("its own session does not see the row");
         for (RestClient* c : {b.get(), w.get()}) {
             if (c->retrieve(id, row))
                 seen = QStringLiteral("another session read the uncommitted row");
             const auto n = c->query(QStringLiteral("SELECT count(*) FROM Agenda WHERE Title=?"),
                                     {QStringLiteral("uncommitted")});
             if (!n || n->int64(0, 0) != 0)
                 seen = QStringLiteral("another session counted the uncommitted row");
         }
         a->rollback(agenda);
         return seen;
     }},
    {"Stale", [](Load& l) -> QString {
         // A page that looked again while another session's transaction was
         // open saw the rows as they were; the commit must tell it to look
         // once more, or it keeps them.
         auto a = l.remote();
         auto w = l.window();
         const orm::TableInfo& agenda = TSQLAgenda::info();
         if (!a->transactionBegin(agenda) || l.addAgenda(*a, QStringLiteral("later")) <= 0)
             return QStringLiteral("cannot set up: %1").arg(a->lastError());
         orm::CachedQuery page{QStringLiteral("SELECT count(*) FROM Agenda WHERE Title='later'"), {}, {}, 0};
         bool changed = false;
         if (!w->refresh(page, &changed) || page.table.int64(0, 0) != 0)
             return QStringLiteral("the window saw the uncommitted row");
         if (!a->commit(agenda))
             return QStringLiteral("cannot commit: %1").arg(a->lastError());
         if (!w->refresh(page, &changed) || !changed || page.table.int64(0, 0) != 1)
             return QStringLiteral("the window kept the page from before the commit");
         return {};
     }},
    {"BigTx", [](Load& l) -> QString {
         // A transaction that changed more pages than the page cache holds
         // must not shut the other sessions' reads out while it stays open.
         auto a = l.remote();
         auto b = l.remote();
         const qint64 kept = l.addAgenda(*b, QStringLiteral("kept"));
         const orm::TableInfo& agenda = TSQLAgenda::info();
         if (!a->transactionBegin(agenda))
             return QStringLiteral("cannot begin: %1").arg(a->lastError());
         std::vector<TSQLAgenda> rows(3000);
         std::vector<orm::Record*> batch;
         for (TSQLAgenda& r : rows) {
             r.Title = QStringLiteral("bulk");
             r.Note = QString(1000, QLatin1Char('n'));
             batch.push_back(&r);
         }
         if (!a->batchAdd(batch))
             return QStringLiteral("cannot add in the transaction: %1").arg(a->lastError());
         TSQLAgenda row;
         QString seen;
         if (!b->retrieve(kept, row))
             seen = QStringLiteral("another session's read failed: %1").arg(b->lastError());
         a->rollback(agenda);
         return seen;
     }},
    {"Idle", [](Load& l) -> QString {
         // A BEGIN and silence: another session's write waits at most the
         // bounded wait, the idle transaction is rolled back, and its
         // session hears so at its next request.
         auto a = l.remote();
         auto b = l.remote();
         const orm::TableInfo& agenda = TSQLAgenda::info();
         if (!a->transactionBegin(agenda) || l.addAgenda(*a, QStringLiteral("abandoned")) <= 0)
             return QStringLiteral("cannot set up: %1").arg(a->lastError());
         if (l.addAgenda(*b, QStringLiteral("written")) <= 0)
             return QStringLiteral("the other session's write failed: %1 %2").arg(b->lastStatus()).arg(b->lastError());
         TSQLAgenda row;
         if (l.served->db->retrieveWhere(row, QStringLiteral("Title=?"), {QStringLiteral("abandoned")}))
             return QStringLiteral("the abandoned row was kept");
         if (l.addAgenda(*a, QStringLiteral("late")) > 0 || a->lastStatus() != 409
             || !a->lastError().contains(QLatin1String("rolled back")))
             return QStringLiteral("the idle session was not told (%1 %2)").arg(a->lastStatus()).arg(a->lastError());
         if (l.addAgenda(*a, QStringLiteral("after")) <= 0)
             return QStringLiteral("the idle session cannot write after it was told");
         return {};
     }},
};

TEST_P(Load, Holds)
{
    const LoadCase& k = kCases[GetParam()];
    EXPECT_EQ(k.run(*this).toStdString(), "") << k.name;
}

INSTANTIATE_TEST_SUITE_P(Server, Load, ::testing::Range(0, int(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kCases[info.param].name); });

// The contacts page's query of a customer named by thousands of invoices and
// flows: it once joined them and made a row per combination, running into
// the budget while its read held every commit.
TEST(ContactsLoad, ACustomerOfManyInvoicesAndFlowsLoadsWithinTheBudgetAndWritesGoOn)
{
    qvtest::TempDir dir;
    qvtest::ServedDatabase served(dir.file("contacts.qdb"));
    ASSERT_TRUE(served.ok()) << served.error.toStdString();
    orm::Database& db = *served.db;
    TSQLContacts customer;
    customer.FullName = QStringLiteral("Rossi Mario");
    customer.PrivateLastName = QStringLiteral("Rossi");
    customer.Role = 1;
    const qint64 id = db.add(customer);
    TSQLContacts idle;
    idle.FullName = QStringLiteral("Bianchi Anna");
    idle.PrivateLastName = QStringLiteral("Bianchi");
    ASSERT_GT(db.add(idle), 0);
    const auto many = [&](const char* insert, int n) {
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO %1 WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM "
                                              "c WHERE x < ?) SELECT %2 FROM c")
                                   .arg(QString::fromLatin1(insert).section('|', 0, 0),
                                        QString::fromLatin1(insert).section('|', 1, 1)),
                               {n}))
            << db.lastError().toStdString();
    };
    many("ProjectsCustomers(IDProject, IDCustomer)|x, " + QByteArray::number(id), 50);
    many("ProjectsInvoices(IDProject, Title)|1, 'Fattura'", 5000);
    many("InvoicesCustomers(IDInvoice, IDCustomer)|x, " + QByteArray::number(id), 5000);
    many("ProjectsFlows(IDProject, IDCustomer, Value)|1, " + QByteArray::number(id) + ", '10'", 10000);

    auto window = served.client(false);
    auto lan = served.client(true);
    std::atomic<bool> loading{true};
    std::optional<orm::ResultTable> rows;
    std::thread load([&] {
        rows = window->query(qvcontacts::ContactsQuerySql());
        loading = false;
    });
    // Writes from the network while the page loads, each timed.
    qint64 slowest = 0;
    int writes = 0;
    do {
        const auto started = std::chrono::steady_clock::now();
        TSQLNotes n;
        n.Title = QStringLiteral("during the load");
        EXPECT_GT(lan->add(n), 0) << lan->lastStatus();
        slowest = std::max<qint64>(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - started).count());
        ++writes;
    } while (loading && writes < 1000);
    load.join();
    ASSERT_TRUE(rows) << window->lastStatus();
    ASSERT_EQ(rows->rowCount(), 2);
    for (int r = 0; r < rows->rowCount(); ++r)
        EXPECT_EQ(rows->int64(r, QStringLiteral("InUse")), rows->int64(r, 0) == id ? 1 : 0)
            << "the in-use mark of contact " << rows->int64(r, 0);
    EXPECT_LT(slowest, 1000);
    std::cout << "contacts query with 50 projects, 5000 invoices, 10000 flows on one customer; slowest of " << writes
              << " writes during it: " << slowest << " ms\n";
}

}  // namespace
