// The two summaries of the reports page on a large office, in one run:
// 100 users, 500 000 project flows, 100 000 movements, 100 000 common cash
// flows and 50 000 invoices (each with its user), amounts written the ways
// people write them ("12,50", "-30", "1200.5", now and then "abc").
//   raw     the summary's own statement with its bound period, stepped with
//           SQLite's C API on the writer connection, every column read
//           (baseline);
//   load    LoadProjectsSummary / LoadInvoicesSummary through the in-process
//           database client (request, signature, the statement on a read
//           connection, JSON answer and its parsing) and the rows built.
// Both read money through QvMoney, registered on every connection. Each
// variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_summaries   (the goal: load at most 1.5x raw)

#include "reports/reportslogic.h"
#include "bench/benchserved.h"
#include "bench/pageload.h"
#include "data/moneysql.h"

#include <QDate>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kUsers = 100;
constexpr int kProjects = 2000;
constexpr int kFlows = 500000;
constexpr int kMovements = 100000;
constexpr int kCommon = 100000;
constexpr int kInvoices = 50000;
constexpr int kDays = 5 * 365;

const char* const kAmounts[] = {"12,50", "-30", "1200.5", "-7.25", "0.00", "45", "-1.234,5", "300", "abc", ".5"};

// One prepared INSERT, bound column by column and stepped once per row.
class Inserter {
public:
    Inserter(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
    ~Inserter() { sqlite3_finalize(st_); }
    Inserter& integer(qint64 v)
    {
        sqlite3_bind_int64(st_, ++column_, v);
        return *this;
    }
    Inserter& text(const std::string& v)
    {
        sqlite3_bind_text(st_, ++column_, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    void step()
    {
        sqlite3_step(st_);
        sqlite3_reset(st_);
        column_ = 0;
    }

private:
    sqlite3_stmt* st_ = nullptr;
    int column_ = 0;
};

std::string dayText(int i)
{
    static const QDate first(2020, 1, 1);
    return first.addDays(i % kDays).toString(Qt::ISODate).toStdString() + "T10:00:00";
}

std::string amount(int i) { return kAmounts[i % 10]; }

struct Env : qvbench::ServedDatabase {
    Env()
    {
        // The rows go in through the raw handle in one transaction: the
        // record layer would take minutes for 850 000 rows.
        sqlite3* h = db->handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        {
            Inserter users(h, "INSERT INTO Users (FullName, LastName) VALUES (?, ?)");
            for (int i = 0; i < kUsers; ++i) {
                const std::string name = "Utente " + std::to_string((i * 37) % kUsers);
                users.text(name).text(name).step();
            }
            Inserter projects(h, "INSERT INTO Projects (Title, Status, DateFrom, DateTo) VALUES (?, ?, ?, ?)");
            for (int i = 0; i < kProjects; ++i)
                projects.text("Progetto " + std::to_string(i)).integer(i % 6).text(dayText(i)).text(dayText(i + 90)).step();
            Inserter flows(h, "INSERT INTO ProjectsFlows (IDProject, IDUser, IDInvoice, Title, Date, Value) "
                              "VALUES (?, ?, ?, ?, ?, ?)");
            for (int i = 0; i < kFlows; ++i)
                flows.integer(1 + i % kProjects)
                    .integer(1 + i % kUsers)
                    .integer(i % 3 ? 0 : 1 + i % kInvoices)
                    .text("Voce")
                    .text(dayText(i))
                    .text(amount(i))
                    .step();
            Inserter movements(h, "INSERT INTO Movements (IDUserSender, IDUserRecipient, Title, Date, Value) "
                                  "VALUES (?, ?, ?, ?, ?)");
            for (int i = 0; i < kMovements; ++i)
                movements.integer(1 + i % kUsers).integer(1 + (i + 1) % kUsers).text("Giroconto").text(dayText(i * 7))
                    .text(amount(i + 3))
                    .step();
            Inserter common(h, "INSERT INTO CommonCashFlows (IDUser, Title, Date, Value, Kind) VALUES (?, ?, ?, ?, ?)");
            for (int i = 0; i < kCommon; ++i)
                common.integer(1 + i % kUsers).text("Affitto").text(dayText(i * 3)).text(amount(i + 5)).text("Spese")
                    .step();
            Inserter invoices(h, "INSERT INTO ProjectsInvoices (IDProject, Date, TotalWithdrawals, TotalDeposits, "
                                 "Fee, ParameterValue1, ParameterValue2, Number, Kind) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            Inserter invoiceUsers(h, "INSERT INTO InvoicesUsers (IDInvoice, IDUser) VALUES (?, ?)");
            for (int i = 0; i < kInvoices; ++i) {
                invoices.integer(1 + i % kProjects)
                    .text(dayText(i))
                    .text("1200.5")
                    .text(amount(i + 1))
                    .text("900,5")
                    .text("36.02")
                    .text(amount(i))
                    .text(std::to_string(i))
                    .text("Fattura")
                    .step();
                invoiceUsers.integer(sqlite3_last_insert_rowid(h)).integer(1 + i % kUsers).step();
            }
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        serve();
    }
};

std::unique_ptr<Env> theEnv;
// Most of the five years: nearly every row is summed.
const QDateTime kFrom(QDate(2020, 3, 1), QTime(0, 0));
const QDateTime kTo(QDate(2024, 10, 31), QTime(23, 59, 59));

// A statement with its bound texts, stepped to its end with every column read.
qint64 stepBound(const QString& sql, const QStringList& values)
{
    sqlite3* h = theEnv->db->handle();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr);
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values[i].toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    qint64 rows = 0;
    double sum = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sum += sqlite3_column_type(st, c) == SQLITE_TEXT ? double(sqlite3_column_bytes(st, c))
                                                              : sqlite3_column_double(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return rows;
}

qint64 rawProjects()
{
    const QString a = qvreports::IsoBound(kFrom), b = qvreports::IsoBound(kTo);
    return stepBound(qvreports::ProjectsSummarySql(), {a, b, a, b, a, b});
}

qint64 rawInvoices()
{
    return stepBound(qvreports::InvoicesSummarySql(), {qvreports::IsoBound(kFrom), qvreports::IsoBound(kTo)});
}

qint64 loadProjects()
{
    const auto rows = qvreports::LoadProjectsSummary(*theEnv->client, kFrom, kTo, false);
    return rows ? qint64(rows->size()) : -1;
}

qint64 loadInvoices()
{
    const auto rows = qvreports::LoadInvoicesSummary(*theEnv->client, kFrom, kTo);
    return rows ? qint64(rows->size()) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Each case's kind is the load itself.
    using Load = qint64 (*)();
    return qvbench::RunPageBench<Load>(
        argc, argv, "raw",
        {{"ProjectsSummary/raw", &rawProjects, &rawProjects},
         {"ProjectsSummary/load", &loadProjects, &rawProjects},
         {"InvoicesSummary/raw", &rawInvoices, &rawInvoices},
         {"InvoicesSummary/load", &loadInvoices, &rawInvoices}},
        [] {
            InstallMoneyFunction();
            theEnv = std::make_unique<Env>();
            // The new file's administrator has a Users row of its own.
            const qint64 projects = loadProjects(), invoices = loadInvoices();
            if (projects < kUsers || invoices < kUsers) {
                std::fprintf(stderr, "the summaries did not load: %lld and %lld rows\n", projects, invoices);
                std::exit(1);
            }
            return [](Load load) { return load(); };
        },
        [] { theEnv.reset(); });
}
