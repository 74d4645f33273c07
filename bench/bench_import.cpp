// The import library's way to the database against the program's own, in one
// run: 10 000 contacts sent as one batch
//   inprocess  through orm::InProcessTransport (baseline);
//   entry      through the import library's TEntryTransport and the C entry
//              QvInProcessRequest: the request and the answer cross as
//              zero-terminated texts, the answer copied and freed.
// The records are built before the clock starts and the rows deleted after
// it stops; both ways alternate a few rounds and each reports its best.
// Run: build/bench/bench_import   (the goal: entry at most 1.5x inprocess)

#include "bench/benchserved.h"
#include "bench/ratioreporter.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "import/entrytransport.h"
#include "platform/orm/inprocessentry.h"

#include <QCoreApplication>

#include <chrono>

namespace {

constexpr int kContacts = 10000;

struct Env : qvbench::ServedDatabase {
    Env()
    {
        db->execute(QStringLiteral("UPDATE AuthUser SET PasswordHashHexa=? WHERE LogonName=?"),
                    {PasswordDigest(QString::fromLatin1(kBuiltInPassword)), QStringLiteral("Admin")});
        serve();
        orm::setInProcessTarget(server.get());
        entryClient = std::make_unique<orm::RestClient>(*model, std::make_unique<qvintake::TEntryTransport>(
                                                                   &QvInProcessRequest));
        entryClient->login(QStringLiteral("Admin"), QString::fromLatin1(kBuiltInPassword));
    }
    ~Env() { orm::setInProcessTarget(nullptr); }
    std::unique_ptr<orm::RestClient> entryClient;
};

std::unique_ptr<Env> theEnv;

// One batch through a client; the seconds it took.
double sendBatch(orm::RestClient& client)
{
    std::vector<TSQLContacts> contacts(kContacts);
    std::vector<orm::Record*> batch;
    for (int i = 0; i < kContacts; ++i) {
        TSQLContacts& c = contacts[size_t(i)];
        c.PrivateLastName = QStringLiteral("Cognome%1").arg(i);
        c.PrivateFirstName = QStringLiteral("Nome%1").arg(i);
        c.PrivateEMail = QStringLiteral("user%1@example.com").arg(i);
        c.PrivateTelephone = QStringLiteral("06 %1").arg(i);
        c.FullName = c.PrivateLastName + QLatin1Char(' ') + c.PrivateFirstName;
        batch.push_back(&c);
    }
    const auto start = std::chrono::steady_clock::now();
    const bool ok = client.batchAdd(batch);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    theEnv->db->execute(QStringLiteral("DELETE FROM Contacts"));
    return ok ? elapsed.count() : 1e9;
}

void batch(benchmark::State& state, bool entry)
{
    constexpr int kRounds = 3;
    for (auto _ : state) {
        double best = 0;
        for (int k = 0; k < 2 * kRounds; ++k) {
            const bool own = (k % 2) == 0;
            orm::RestClient& client = own == entry ? *theEnv->entryClient : *theEnv->client;
            const double t = sendBatch(client);
            if (own && (best == 0 || t < best))
                best = t;
        }
        state.SetIterationTime(best);
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    theEnv = std::make_unique<Env>();
    benchmark::RegisterBenchmark("ImportBatch/inprocess", batch, false)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
    benchmark::RegisterBenchmark("ImportBatch/entry", batch, true)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
    const int status = qvbench::runWithRatios(argc, argv, "inprocess");
    theEnv.reset();
    return status;
}
