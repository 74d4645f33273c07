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
// 0.8x, p99 at most 2x, in-process and over HTTP; beside them the in-process
// GET with every calling thread let in at once, as it ran before in-process
// callers took turns (get_by_id/allatonce, the baseline of the turns).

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

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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
        inProcessPlaces = server->inProcessGate().capacity();
    }
    QTemporaryDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    std::unique_ptr<orm::Database> db;
    std::unique_ptr<TSQLRestServerDBWithService> server;
    std::unique_ptr<orm::HttpServer> http;
    int inProcessPlaces = 0;
};

// Owned by main(): the server goes before the application object.
std::unique_ptr<Env> theEnv;

Env& env() { return *theEnv; }

enum class Via { InProcess, AllAtOnce, Http };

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
void measure(benchmark::State& state, Via via, Op op)
{
    // Every thread of a run sets the same, and no request of another run is
    // in flight.
    orm::RequestGate& gate = env().server->inProcessGate();
    gate.setCapacity(via == Via::AllAtOnce ? 0 : env().inProcessPlaces);
    auto client = makeClient(via == Via::Http);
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

void BM_Get(benchmark::State& s, Via via) { measure(s, via, getById); }
void BM_Put(benchmark::State& s, Via via) { measure(s, via, putContact); }
void BM_List(benchmark::State& s, Via via) { measure(s, via, listQuery); }

// Iterations count per thread: the totals grow with the threads, the time
// of each run stays within seconds.
#define QV_SWEEP(fn, name, iterations)                                                                          \
    BENCHMARK_CAPTURE(fn, inprocess, Via::InProcess)->Name(name "/inprocess")->Threads(1)->Threads(8)->Threads(32) \
        ->Iterations(iterations)->UseRealTime();                                                                 \
    BENCHMARK_CAPTURE(fn, http, Via::Http)->Name(name "/http")->Threads(1)->Threads(8)->Threads(32)                \
        ->Iterations(iterations)->UseRealTime();

QV_SWEEP(BM_Get, "get_by_id", 10000)
BENCHMARK_CAPTURE(BM_Get, allatonce, Via::AllAtOnce)->Name("get_by_id/allatonce")->Threads(8)->Threads(32)
    ->Iterations(10000)->UseRealTime();
QV_SWEEP(BM_Put, "put_contact", 250)
BENCHMARK_CAPTURE(BM_List, inprocess, Via::InProcess)->Name("list_query_1000_rows/inprocess")->Threads(8)->Iterations(300)->UseRealTime();
BENCHMARK_CAPTURE(BM_List, http, Via::Http)->Name("list_query_1000_rows/http")->Threads(8)->Iterations(300)->UseRealTime();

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
        for (const char* transport : {"inprocess", "allatonce", "http"}) {
            const std::string name = std::string("get_by_id/") + transport;
            const auto eight = rounds_.find({name, 8});
            const auto many = rounds_.find({name, 32});
            if (eight == rounds_.end() || many == rounds_.end())
                continue;
            if (!header)
                std::printf("\nGET by ID, 32 client threads against 8 (medians of rounds; goals: throughput "
                            ">= 0.80x, p99 <= 2.00x; allatonce: in-process without turns, the baseline):\n");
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

// A load generator about as light as wrk, for bench/http_ceiling.sh: a
// thread per connection with one blocking keep-alive socket, a GET after
// the answer to the one before, for `seconds`. The benchmarks above measure
// our client as much as the server (its signing, its HTTP library, its
// record parsing, all on the same cores); this measures the server alone,
// and drives nginx alike for the comparison. Each request's target comes
// from `targets` (one per connection), signed ones as they go.
// With a `rate` (requests per second over all connections) each connection
// sends at its share of it, on a fixed schedule, whatever the answers take:
// an office's clients ask when they need to, not as soon as the answer
// before came. A request's latency then runs from when it was due, so one
// that waited for the answer before it counts that wait too.
struct Driven {
    double rate = 0;    // answers per second over all connections
    double p99us = 0;   // of every request's latency
    long errors = 0;    // answers other than 200, or a broken connection
};

Driven drive(quint16 port, int connections, double seconds, const std::function<std::function<QByteArray()>(int)>& targets,
             double rate = 0)
{
    std::vector<std::vector<double>> latencies{size_t(connections)};
    std::vector<long> errors(size_t(connections), 0);
    std::vector<std::function<QByteArray()>> next;
    for (int c = 0; c < connections; ++c)
        next.push_back(targets(c));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    const auto connectTo = [port] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    // One answer: the status, after reading the header and Content-Length bytes of body.
    const auto answer = [](int fd, std::string& in) {
        in.clear();
        size_t headerEnd = std::string::npos;
        char buffer[16384];
        while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return -1;
            in.append(buffer, size_t(n));
        }
        std::string header = in.substr(0, headerEnd);
        std::transform(header.begin(), header.end(), header.begin(), [](unsigned char ch) { return std::tolower(ch); });
        const size_t length = header.find("content-length:");
        const size_t body = length == std::string::npos ? 0 : size_t(std::atol(header.c_str() + length + 15));
        while (in.size() < headerEnd + 4 + body) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return -1;
            in.append(buffer, size_t(n));
        }
        return in.size() > 12 ? std::atoi(in.c_str() + 9) : -1;
    };
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c)
        threads.emplace_back([&, c] {
            std::vector<double>& mine = latencies[size_t(c)];
            mine.reserve(1 << 20);
            int fd = connectTo();
            std::string in;
            ++ready;
            while (!go)
                std::this_thread::yield();
            using Clock = std::chrono::steady_clock;
            const auto start = Clock::now();
            const auto end = start + std::chrono::duration<double>(seconds);
            // The connections' schedules are spread over one interval.
            const auto interval = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(rate > 0 ? connections / rate : 0));
            auto due = start + interval * c / std::max(1, connections);
            for (auto t0 = Clock::now(); t0 < end; t0 = Clock::now()) {
                if (rate > 0) {
                    if (due >= end)
                        break;
                    if (t0 < due)
                        std::this_thread::sleep_until(due);
                    t0 = due;
                    due += interval;
                }
                if (fd < 0 && (fd = connectTo()) < 0) {
                    ++errors[size_t(c)];
                    continue;
                }
                const std::string request = "GET " + next[size_t(c)]().toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                const int status = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())
                                       ? answer(fd, in) : -1;
                if (status != 200) {
                    ++errors[size_t(c)];
                    if (status < 0) {
                        ::close(fd);
                        fd = -1;
                    }
                    continue;
                }
                mine.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            }
            if (fd >= 0)
                ::close(fd);
        });
    while (ready < connections)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    go = true;
    for (std::thread& t : threads)
        t.join();
    Driven out;
    std::vector<double> all;
    for (size_t c = 0; c < latencies.size(); ++c) {
        all.insert(all.end(), latencies[c].begin(), latencies[c].end());
        out.errors += errors[c];
    }
    std::sort(all.begin(), all.end());
    out.rate = double(all.size()) / seconds;
    out.p99us = all.empty() ? 0 : all[size_t(double(all.size() - 1) * 0.99)];
    return out;
}

// --drive=self,CONNECTIONS,SECONDS[,RATE]: our GET by ID, each connection a
// session of its own, back to back or RATE requests a second over all
// connections; --drive=PORT,CONNECTIONS,SECONDS,PATH: a GET of PATH on a
// server of 127.0.0.1.
int driveFromCommandLine(const char* spec)
{
    const QList<QByteArray> parts = QByteArray(spec).split(',');
    if (parts.size() < 3)
        return 2;
    const bool self = parts[0] == "self";
    const int connections = parts[1].toInt();
    const double seconds = parts[2].toDouble();
    std::vector<std::unique_ptr<orm::RestClient>> clients;
    std::function<std::function<QByteArray()>(int)> targets;
    quint16 port = 0;
    if (self) {
        port = env().http->port();
        for (int c = 0; c < connections; ++c)
            clients.push_back(makeClient(true));
        const QByteArray table = env().model->root().toUtf8() + "/Contacts/";
        targets = [&clients, table](int c) {
            return [client = clients[size_t(c)].get(), i = c * 7919, table]() mutable {
                return "/" + client->signedTarget("GET", table + QByteArray::number(1 + i++ % kContacts));
            };
        };
    } else {
        port = quint16(parts[0].toUInt());
        const QByteArray path = parts.value(3, "/");
        targets = [path](int) { return [path] { return path; }; };
    }
    const double rate = self ? parts.value(3).toDouble() : 0;
    const Driven d = drive(port, connections, seconds, targets, rate);
    std::printf("drive %s connections %d: %.0f requests/s, p99 %.0f us, errors %ld\n", self ? "self" : "other",
                connections, d.rate, d.p99us, d.errors);
    return 0;
}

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
    if (argc > 1 && qstrncmp(argv[1], "--drive=", 8) == 0) {
        const int status = driveFromCommandLine(argv[1] + 8);
        theEnv.reset();
        return status;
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
