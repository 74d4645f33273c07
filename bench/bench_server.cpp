// The database over HTTP against the same requests in-process, in one run,
// each client thread with its own client and session (keep-alive over HTTP):
// a GET by ID and a PUT of a contact swept over 1, 8 and 32 client threads, a
// list query of 1 000 rows with 8.
// Run: build/bench/bench_server   (bench/http_ceiling.sh sets the HTTP GET
// against a static file served by nginx)
// Per benchmark: items_per_second is requests/s over all threads, p99_us the
// 99th-percentile latency, errors the failed requests (want 0). After the
// table: HTTP against in-process per thread count, and each sweep's
// throughput against its one-thread run (goal: in-process GET with 8
// threads at least 4x one thread; PUT no slower). Last, the GET by ID with
// 32 client threads against 8, from the median of the rounds (three unless
// --benchmark_repetitions says otherwise, interleaved): throughput at least
// 0.8x, p99 at most 4x, in-process and over HTTP.

#include "bench/benchdata.h"
#include "bench/ratioreporter.h"
#include "data/models.h"
#include "data/newdatabase.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kContacts = 5000;

struct Env {
    Env()
    {
        db = qvbench::newMainDatabase(dir.filePath("bench.qdb"), *model);
        db->beginTransaction();
        for (int i = 0; i < kContacts; ++i) {
            TSQLContacts c;
            c.FullName = QStringLiteral("Cognome%1 Nome%1").arg(i);
            c.PrivateCity = QStringLiteral("Città %1").arg(i % 100);
            c.PrivateEMail = QStringLiteral("user%1@example.com").arg(i);
            c.Note = QStringLiteral("A note of some length about contact %1.").arg(i);
            db->add(c);
        }
        db->commit();
        server = std::make_unique<TSQLRestServerDBWithService>(*db);
        http = std::make_unique<orm::HttpServer>(*server);
        // 32 client threads stand for 32 computers: one address holds them all here.
        orm::HttpServer::Limits limits;
        limits.connectionsPerAddress = 64;
        http->setLimits(limits);
        http->start(0, false, 32);
    }
    QTemporaryDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    std::unique_ptr<orm::Database> db;
    std::unique_ptr<TSQLRestServerDBWithService> server;
    std::unique_ptr<orm::HttpServer> http;
};

// Owned by main(): the server goes before the application object.
std::unique_ptr<Env> theEnv;

Env& env() { return *theEnv; }

std::unique_ptr<orm::RestClient> makeClient(bool overHttp)
{
    std::unique_ptr<orm::Transport> t;
    if (overHttp)
        t = std::make_unique<orm::HttpTransport>(QStringLiteral("127.0.0.1"), env().http->port());
    else
        t = std::make_unique<orm::InProcessTransport>(*env().server);
    auto c = std::make_unique<orm::RestClient>(*env().model, std::move(t));
    c->login(QStringLiteral("administrator"), QString::fromLatin1(qvbench::kBenchPassword));
    return c;
}

template <class Op>
void measure(benchmark::State& state, bool overHttp, Op op)
{
    auto client = makeClient(overHttp);
    std::vector<double> latencies;
    latencies.reserve(size_t(state.max_iterations));
    int errors = 0;
    int i = state.thread_index() * 7919;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!op(*client, i++))
            ++errors;
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies.empty() ? 0 : latencies[size_t(double(latencies.size() - 1) * 0.99)];
    state.counters["p99_us"] = benchmark::Counter(p99, benchmark::Counter::kAvgThreads);
    state.counters["errors"] = benchmark::Counter(errors);
    state.SetItemsProcessed(state.iterations());
}

bool getById(orm::RestClient& c, int i)
{
    TSQLContacts r;
    return c.retrieve(1 + i % kContacts, r);
}

bool putContact(orm::RestClient& c, int i)
{
    TSQLContacts r;
    r.ID = 1 + i % kContacts;
    r.FullName = QStringLiteral("Renamed %1").arg(i);
    r.PrivateCity = QStringLiteral("Milano");
    return c.update(r);
}

bool listQuery(orm::RestClient& c, int i)
{
    const auto rows = c.query(QStringLiteral("SELECT ID, FullName, PrivateCity, PrivateEMail FROM Contacts "
                                             "WHERE ID > ? ORDER BY ID LIMIT 1000"), {(i * 13) % (kContacts - 1000)});
    return rows && rows->rowCount() == 1000;
}

void BM_Get(benchmark::State& s, bool http) { measure(s, http, getById); }
void BM_Put(benchmark::State& s, bool http) { measure(s, http, putContact); }
void BM_List(benchmark::State& s, bool http) { measure(s, http, listQuery); }

// Iterations count per thread: the totals grow with the threads, the time
// of each run stays within seconds.
#define QV_SWEEP(fn, name, iterations)                                                                     \
    BENCHMARK_CAPTURE(fn, inprocess, false)->Name(name "/inprocess")->Threads(1)->Threads(8)->Threads(32)     \
        ->Iterations(iterations)->UseRealTime();                                                            \
    BENCHMARK_CAPTURE(fn, http, true)->Name(name "/http")->Threads(1)->Threads(8)->Threads(32)                \
        ->Iterations(iterations)->UseRealTime();

QV_SWEEP(BM_Get, "get_by_id", 10000)
QV_SWEEP(BM_Put, "put_contact", 250)
BENCHMARK_CAPTURE(BM_List, inprocess, false)->Name("list_query_1000_rows/inprocess")->Threads(8)->Iterations(300)->UseRealTime();
BENCHMARK_CAPTURE(BM_List, http, true)->Name("list_query_1000_rows/http")->Threads(8)->Iterations(300)->UseRealTime();

// The ratio reporter, and after it the GET by ID with 32 client threads
// against 8 from the median of each one's rounds.
class CollapseReporter : public qvbench::RatioReporter {
public:
    CollapseReporter() : RatioReporter("inprocess") {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        RatioReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            const std::string name = r.run_name.function_name;
            const auto items = r.counters.find("items_per_second");
            const auto p99 = r.counters.find("p99_us");
            if (items == r.counters.end() || p99 == r.counters.end())
                continue;
            Rounds& rounds = rounds_[{name, int(r.threads)}];
            rounds.rate.push_back(items->second);
            rounds.p99.push_back(p99->second);
        }
    }

    void Finalize() override
    {
        RatioReporter::Finalize();
        bool header = false;
        for (const char* transport : {"inprocess", "http"}) {
            const std::string name = std::string("get_by_id/") + transport;
            const auto eight = rounds_.find({name, 8});
            const auto many = rounds_.find({name, 32});
            if (eight == rounds_.end() || many == rounds_.end())
                continue;
            if (!header)
                std::printf("\nGET by ID, 32 client threads against 8 (medians of rounds; goals: throughput "
                            ">= 0.80x, p99 <= 4.00x):\n");
            header = true;
            const double rate8 = median(eight->second.rate), rate32 = median(many->second.rate);
            const double p99at8 = median(eight->second.p99), p99at32 = median(many->second.p99);
            std::printf("  %-10s %zu rounds  %8.0f/s against %8.0f/s: %.2fx   p99 %7.0f us against %6.0f us: "
                        "%.2fx\n",
                        transport, std::min(eight->second.rate.size(), many->second.rate.size()), rate32, rate8,
                        rate32 / rate8, p99at32, p99at8, p99at32 / p99at8);
        }
    }

private:
    struct Rounds {
        std::vector<double> rate, p99;
    };
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    std::map<std::pair<std::string, int>, Rounds> rounds_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    theEnv = std::make_unique<Env>();
    // --serve-seconds=N: only serve the database over HTTP for N seconds, for
    // an outside load generator (bench/http_ceiling.sh measures the front).
    if (argc > 1 && qstrncmp(argv[1], "--serve-seconds=", 16) == 0) {
        std::printf("port %d\n", int(theEnv->http->port()));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(QByteArray(argv[1] + 16).toInt()));
        theEnv.reset();
        return 0;
    }
    // Three rounds, interleaved, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=3";
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) { return std::strstr(a, "_repetitions="); })) {
        args.push_back(repetitions);
        args.push_back(interleaved);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    CollapseReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    theEnv.reset();
    return 0;
}
