// The project editor's money pages, in one run:
//   Flows/plain   LoadProjectCashFlows of a project with 5 000 cash flows;
//   Flows/hidden  LoadProjectCashFlowsB of a project with 5 000 B flows,
//                 each of their 15 000 fields deciphered.
// Both go through the in-process client of a served file; each variant
// alternates with its base and reports its best round.
// Run: build/bench/bench_projectflows   (the goal: hidden at most 2x plain)

#include "bench/benchserved.h"
#include "bench/pageload.h"
#include "data/textcipher.h"
#include "projects/projectflows.h"


namespace {

constexpr int kFlows = 5000;

struct Env : qvbench::ServedDatabase {
    Env()
    {
        db->beginTransaction();
        TSQLUsers user;
        user.FullName = QStringLiteral("Utente");
        const qint64 userId = db->add(user);
        TSQLContacts customer;
        customer.FullName = QStringLiteral("Cliente");
        customer.Role = 1;
        const qint64 customerId = db->add(customer);
        for (int i = 0; i < kFlows; ++i) {
            const QString title = QStringLiteral("Flusso di cassa %1").arg(i);
            const QString amount = QStringLiteral("%1.50").arg(i % 2000 - 1000);
            TSQLProjectsFlows f;
            f.IDProject = 1;
            f.IDUser = qint32(userId);
            f.IDCustomer = qint32(customerId);
            f.Title = title;
            f.Date = QStringLiteral("2026-03-04T00:00:00");
            f.Value = amount;
            db->add(f);
            TSQLProjectsFlowsB b;
            b.aaa = 1;
            b.bbb = qint32(userId);
            b.ccc = qint32(customerId);
            b.ddd = EncipherTextField(title);
            b.eee = EncipherTextField(QStringLiteral("04/03/2026"));
            b.fff = EncipherTextField(amount);
            db->add(b, true);
        }
        db->commit();
        serve();
    }
};

std::unique_ptr<Env> theEnv;

qint64 loadFlows(bool hidden)
{
    if (hidden) {
        QList<qvprojects::TFlowBRow> rows;
        return qvprojects::LoadProjectCashFlowsB(*theEnv->client, 1, &rows) ? rows.size() : -1;
    }
    QList<qvprojects::TFlowRow> rows;
    return qvprojects::LoadProjectCashFlows(*theEnv->client, 1, &rows) ? rows.size() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    // A case's kind: whether it loads the hidden flows.
    return qvbench::RunPageBench<bool>(
        argc, argv, "plain", {{"Flows/plain", false, false}, {"Flows/hidden", true, false}},
        [] {
            theEnv = std::make_unique<Env>();
            return loadFlows;
        },
        [] { theEnv.reset(); }, {.iterations = 5});
}
