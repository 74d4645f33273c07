// The invoice list of a user with 10 000 invoices (3 recipients each)
// against the raw SQL of its two queries, in one run:
//   raw     both queries stepped with SQLite's C API, every column read
//           (baseline);
//   load    LoadInvoiceRows through the in-process database client (request,
//           signature, JSON answer and its parsing) and the rows as texts.
// Each variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_invoicelist   (the goal: load at most 2x raw)

#include "bench/benchserved.h"
#include "bench/pageload.h"
#include "data/records.h"
#include "platform/orm/database.h"
#include "invoicing/invoicelistlogic.h"


namespace {

constexpr int kInvoices = 10000;

struct Env : qvbench::ServedDatabase {
    Env()
    {
        // All inserts run inside one transaction and are committed together before serving starts.
        db->beginTransaction();
        std::vector<qint64> contacts;
        for (int i = 0; i < 300; ++i) {
            TSQLContacts c;
            c.FullName = QStringLiteral("Cliente %1").arg(i);
            // The ids returned by add are kept so the invoice-customer links below can point at
            // real contact rows.
            contacts.push_back(db->add(c));
        }
        for (int i = 0; i < 100; ++i) {
            TSQLProjects p;
            p.Title = QStringLiteral("Progetto %1").arg(i);
            db->add(p);
        }
        for (int i = 0; i < kInvoices; ++i) {
            TSQLProjectsInvoices v;
            // i % 100 + 1 cycles the invoices over project ids 1 to 100, so the LEFT JOIN on
            // Projects finds a title for each one.
            v.IDProject = 1 + i % 100;
            // The dates cover 2000 days from 2020-01-01, all inside the kFrom to kTo range, so
            // every invoice passes the filter. For example, i = 2005 gives 2005 % 2000 = 5, which
            // is 2020-01-06T00:00:00. The ISO text matches the literals that the raw WHERE
            // compares against.
            v.Date = QDate(2020, 1, 1).addDays(i % 2000).toString(Qt::ISODate) + QStringLiteral("T00:00:00");
            v.Number = QString::number(i);
            v.Kind = QStringLiteral("Fattura");
            v.TotalWithdrawals = QStringLiteral("1200.5");
            v.TotalDeposits = QStringLiteral("300");
            v.Fee = QStringLiteral("900,5");
            v.ParameterValue1 = QStringLiteral("36.02");
            v.ParameterValue2 = QStringLiteral("206.03");
            const qint64 id = db->add(v);
            TSQLInvoicesUsers u;
            // Every invoice is linked to user 1, the user that both raw and load ask for.
            u.IDInvoice = qint32(id);
            u.IDUser = 1;
            db->add(u);
            for (int k = 0; k < 3; ++k) {
                TSQLInvoicesCustomers c;
                c.IDInvoice = qint32(id);
                // Offsets 0, 7 and 14 modulo 300 give three different contacts per invoice. For
                // example, i = 295 picks 295, 2 and 9.
                c.IDCustomer = qint32(contacts[size_t((i + k * 7) % 300)]);
                db->add(c);
            }
        }
        db->commit();
        serve();
    }
};

// Built in main's setup lambda and reset in its teardown. Both raw and load read through it.
std::unique_ptr<Env> theEnv;
// These bounds are the same as the date literals in raw's WHERE clause, so both variants select
// the same rows.
const QDateTime kFrom(QDate(2000, 1, 1), QTime(0, 0));
const QDateTime kTo(QDate(2030, 1, 1), QTime(0, 0));

// Adds together what StepAll answers for the invoice query and for the recipient query.
qint64 raw()
{
    sqlite3* h = theEnv->db->handle();
    // Both queries share this clause, so the recipients are filtered by the same user and dates as
    // the invoices.
    const QString where = QStringLiteral(
        " WHERE InvoicesUsers.IDUser = 1 AND ProjectsInvoices.Date >= '2000-01-01T00:00:00' AND "
        "ProjectsInvoices.Date <= '2030-01-01T00:00:00'");
    return qvbench::StepAll(
               h, QStringLiteral("SELECT ProjectsInvoices.ID, ProjectsInvoices.TotalWithdrawals, "
                                 "ProjectsInvoices.TotalDeposits, ProjectsInvoices.ParameterValue1, "
                                 "ProjectsInvoices.ParameterValue2, ProjectsInvoices.ParameterValue3, "
                                 "ProjectsInvoices.ParameterValue4, ProjectsInvoices.ParameterValue5, ProjectsInvoices.Fee, "
                                 "ProjectsInvoices.Date, Projects.ID, Projects.Title, ProjectsInvoices.Number, "
                                 "ProjectsInvoices.Kind, ProjectsInvoices.IDProject FROM ProjectsInvoices INNER JOIN "
                                 "InvoicesUsers ON InvoicesUsers.IDInvoice = ProjectsInvoices.ID LEFT JOIN Projects ON "
                                 "Projects.ID = ProjectsInvoices.IDProject") +
                      where + QStringLiteral(" ORDER BY ProjectsInvoices.Date, ProjectsInvoices.ID")) +
           qvbench::StepAll(
               h, QStringLiteral("SELECT InvoicesCustomers.IDInvoice, Contacts.FullName FROM InvoicesCustomers "
                                 "INNER JOIN Contacts ON Contacts.ID = InvoicesCustomers.IDCustomer "
                                 "INNER JOIN InvoicesUsers ON InvoicesUsers.IDInvoice = InvoicesCustomers.IDInvoice "
                                 "INNER JOIN ProjectsInvoices ON ProjectsInvoices.ID = InvoicesCustomers.IDInvoice") +
                      where + QStringLiteral(" ORDER BY InvoicesCustomers.IDInvoice, InvoicesCustomers.ID"));
}

// Returns the number of rows, or -1 when LoadInvoiceRows answers nothing.
qint64 load()
{
    const auto rows = qvinvoices::LoadInvoiceRows(*theEnv->client, 1, kFrom, kTo);
    return rows ? qint64(rows->size()) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Each case's kind is the load itself.
    using Load = qint64 (*)();
    // Every case uses raw as its baseline, and the raw case is measured against itself. Setup
    // builds the database once and hands back a runner. Teardown frees the database.
    return qvbench::RunPageBench<Load>(
        argc, argv, "raw", {{"InvoiceList/raw", &raw, &raw}, {"InvoiceList/load", &load, &raw}},
        [] {
            theEnv = std::make_unique<Env>();
            // The runner simply calls the case's function pointer.
            return [](Load load) { return load(); };
        },
        [] { theEnv.reset(); });
}
