// The reports' sums: the money function inside SQL, the projects and
// invoice summaries and the warnings by grouped statements, the hidden sums
// from rows read once, and the chart buckets.

#include "reports/reportscharts.h"
#include "reports/reportslogic.h"
#include "data/moneysql.h"
#include "data/records.h"
#include "data/textcipher.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "tests/support/invoicerows.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using namespace qvreports;

// Parses an ISO 8601 text into a QDateTime for the period bounds; the texts here carry no zone
// offset, so Qt reads them as local time.
QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// Calls QvMoney on a bare in-memory SQLite handle, apart from the served database, so each case
// shows only how the function turns its one argument into a double.
TEST(MoneyFunction, ReadsAmountsAsTheProgramDoes)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The function must be registered before any statement is prepared; otherwise preparing
    // "SELECT QvMoney(...)" fails with no such function.
    ASSERT_TRUE(registerMoneyFunction(db));
    struct Case {
        const char* sql;
        double value;
    };
    // A comma is read as the decimal point, and surrounding spaces and a leading sign are
    // accepted. Text that is not a plain number gives 0: letters, "inf", and "1,234.56" with both
    // a comma and a point. An empty text and NULL also give 0, while an integer and a blob
    // argument give numbers.
    const Case cases[] = {
        {"QvMoney('12,50')", 12.5}, {"QvMoney('.5')", 0.5},     {"QvMoney(' -30 ')", -30}, {"QvMoney('abc')", 0},
        {"QvMoney('')", 0},         {"QvMoney(NULL)", 0},        {"QvMoney(7)", 7},         {"QvMoney('1,234.56')", 0},
        {"QvMoney('inf')", 0},      {"QvMoney('+2.25')", 2.25},  {"QvMoney(x'3132')", 12},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the SQL text to any failure in this iteration, so a failing case names
        // itself.
        SCOPED_TRACE(c.sql);
        sqlite3_stmt* st = nullptr;
        // Each case is its own one-row SELECT: prepare must succeed, and the single step must
        // yield a row before column 0 is read as a double.
        ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("SELECT ") + c.sql).c_str(), -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_DOUBLE_EQ(sqlite3_column_double(st, 0), c.value);
        // The statement is finalized inside the loop, so every prepared statement is released
        // before sqlite3_close, which returns SQLITE_BUSY while statements remain.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// Each test gets a fresh database file in its own temporary directory, served by
// qvtest::ServedDatabase. Tests write rows straight through db and read the reports through own,
// the client from served->client(false).
class ReportsTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the money function is installed for every test
    // below.
    static void SetUpTestSuite() { InstallMoneyFunction(); }

    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("reports.qdb"));
        // Stops the test with the server's error text when the database could not be made, before
        // db and own are taken from it.
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        // A borrowed pointer: served keeps the database, so db is valid only until TearDown resets
        // served.
        db = served->db.get();
        own = served->client(false);
    }
    void TearDown() override
    {
        // The client is released before the served database it was obtained from.
        own.reset();
        served.reset();
    }

    // Returns the new user's ID from db->add; tests pass it as IDUser and find report rows by it.
    qint64 addUser(const QString& name)
    {
        TSQLUsers u;
        u.FullName = name;
        return db->add(u);
    }
    // invoice defaults to 0, which the warnings test uses for a flow on no invoice. The IDs are
    // narrowed to qint32 to fit the record fields, and the ASSERT ends only this helper when the
    // add fails.
    void addFlow(qint64 user, qint64 project, const QString& value, const QString& date, qint64 invoice = 0)
    {
        TSQLProjectsFlows f;
        f.IDUser = qint32(user);
        f.IDProject = qint32(project);
        f.IDInvoice = qint32(invoice);
        f.Value = value;
        f.Date = date;
        ASSERT_GT(db->add(f), 0);
    }
    void addMovement(qint64 sender, const QString& value, const QString& date)
    {
        TSQLMovements m;
        m.IDUserSender = qint32(sender);
        m.Value = value;
        m.Date = date;
        ASSERT_GT(db->add(m), 0);
    }
    void addCommon(qint64 user, const QString& value, const QString& date)
    {
        TSQLCommonCashFlows c;
        c.IDUser = qint32(user);
        c.Value = value;
        c.Date = date;
        ASSERT_GT(db->add(c), 0);
    }
    // Every invoice made here carries ParameterValue3 "1,5", so a user's third parameter sums to
    // 1.5 per invoice; two invoices in the period give 3.00. The invoice is issued to user through
    // qvtest::AddIssuedInvoice, whose result is the invoice ID.
    qint64 addInvoice(qint64 user, qint64 project, const QString& date, const QString& withdrawals,
                      const QString& deposits, const QString& fee)
    {
        TSQLProjectsInvoices i;
        i.IDProject = qint32(project);
        i.Date = date;
        i.TotalWithdrawals = withdrawals;
        i.TotalDeposits = deposits;
        i.Fee = fee;
        i.ParameterValue3 = "1,5";
        return qvtest::AddIssuedInvoice(*db, i, user);
    }

    // Declared first, so it exists before SetUp puts reports.qdb in it and is destroyed after the
    // other members.
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> own;
};

TEST_F(ReportsTest, ProjectsAndInvoiceSummariesPerUser)
{
    // Zoe gets rows of every kind, Empty none, and Depositor one negative flow plus an invoice
    // outside the period.
    const qint64 zoe = addUser("Zoe");
    const qint64 empty = addUser("Empty");
    const qint64 depositor = addUser("Depositor");
    // The period: 1 May to 31 May 2024. A date without its time on the From
    // day sorts before the bound and is not counted; one on the To day is.
    addFlow(zoe, 1, "12,50", "2024-05-10T00:00:00");
    addFlow(zoe, 1, ".5", "2024-05-11T00:00:00");
    addFlow(zoe, 1, "-30", "2024-05-12T00:00:00");
    // Not a number: the money function reads it as 0, so it adds to neither sum.
    addFlow(zoe, 1, "abc", "2024-05-12T00:00:00");
    addFlow(zoe, 1, "100", "2024-05-01");
    addFlow(zoe, 1, "7", "2024-05-31T00:00:00");
    // One day after To, so it is outside the period.
    addFlow(zoe, 1, "1000", "2024-06-01T00:00:00");
    // Movements are summed by their sender: 0.00 plus 20 gives 20.00.
    addMovement(zoe, "0.00", "2024-05-15T00:00:00");
    addMovement(zoe, "20", "2024-05-16T00:00:00");
    addCommon(zoe, "-5,25", "2024-05-17T00:00:00");
    addFlow(depositor, 1, "-40", "2024-05-20T00:00:00");
    // The deposits "-50,5" use a comma and the fee "149.50" a point; both are read as amounts.
    addInvoice(zoe, 1, "2024-05-20T00:00:00", "200", "-50,5", "149.50");
    // An empty deposits field and a fee of "abc" count as 0, so this invoice adds only its 10 of
    // withdrawals.
    addInvoice(zoe, 1, "2024-05-21T00:00:00", "10", "", "abc");
    // Dated in July, outside the period, so Depositor's invoice count stays 0.
    addInvoice(depositor, 1, "2024-07-01T00:00:00", "99", "0", "99");

    const auto projects = LoadProjectsSummary(*own, at("2024-05-01T00:00:00"), at("2024-05-31T00:00:00"), false);
    ASSERT_TRUE(projects);
    const auto* z = qvtest::RowOfUser(*projects, zoe);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->user, "Zoe");
    EXPECT_EQ(MoneyText(z->withdrawals), "20.00");  // 12.50 + 0.50 + 7
    // Only the negative flow, -30, lands in the deposits; the positive flows make up the
    // withdrawals.
    EXPECT_EQ(MoneyText(z->deposits), "-30.00");
    EXPECT_EQ(MoneyText(z->movements), "20.00");
    EXPECT_EQ(MoneyText(z->common), "-5.25");
    // The proceeds add the four sums: 20.00 - 30.00 + 20.00 - 5.25 = 4.75.
    EXPECT_EQ(MoneyText(z->proceeds()), "4.75");
    const auto* e = qvtest::RowOfUser(*projects, empty);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(MoneyText(e->proceeds()), "0.00");
    // TrendImage gives 1 for zero proceeds and 2 for Depositor's negative proceeds of -40.
    EXPECT_EQ(TrendImage(e->proceeds()), 1);
    EXPECT_EQ(TrendImage(qvtest::RowOfUser(*projects, depositor)->proceeds()), 2);
    // Every user once, in full-name order.
    QStringList names;
    for (const auto& r : *projects)
        names << r.user;
    // Full-name order puts Depositor before Empty before Zoe. A user with no rows still gets a
    // row, and Zoe's many rows still give her a single one.
    EXPECT_LT(names.indexOf("Depositor"), names.indexOf("Empty"));
    EXPECT_LT(names.indexOf("Empty"), names.indexOf("Zoe"));
    EXPECT_EQ(names.count("Zoe"), 1);

    const auto invoices = LoadInvoicesSummary(*own, at("2024-05-01T00:00:00"), at("2024-05-31T00:00:00"));
    ASSERT_TRUE(invoices);
    const auto* zi = qvtest::RowOfUser(*invoices, zoe);
    ASSERT_NE(zi, nullptr);
    // Two invoices in May: 200 + 10 = 210.00 of withdrawals. The fee stays 149.50 because "abc"
    // counts as 0.
    EXPECT_EQ(zi->count, 2);
    EXPECT_EQ(MoneyText(zi->withdrawals), "210.00");
    EXPECT_EQ(MoneyText(zi->deposits), "-50.50");
    EXPECT_EQ(MoneyText(zi->fee), "149.50");
    // parameters is indexed from 0, so [2] is ParameterValue3: "1,5" on each of Zoe's two invoices
    // gives 3.00.
    EXPECT_EQ(MoneyText(zi->parameters[2]), "3.00");
    // Users with no invoice in the period still get a row, with count 0.
    EXPECT_EQ(qvtest::RowOfUser(*invoices, depositor)->count, 0);
    EXPECT_EQ(qvtest::RowOfUser(*invoices, empty)->count, 0);

    // From after To is the same period.
    const auto swapped = LoadProjectsSummary(*own, at("2024-05-31T00:00:00"), at("2024-05-01T00:00:00"), false);
    ASSERT_TRUE(swapped);
    // From after To must give the same sums; the withdrawals are compared as doubles, not as text.
    EXPECT_EQ(qvtest::RowOfUser(*swapped, zoe)->withdrawals, z->withdrawals);

    // Over HTTP the same figures.
    auto remote = served->client(true);
    // served->client(true) reaches the same database over HTTP. The row count and Zoe's proceeds
    // must match the local client's exactly.
    const auto overHttp = LoadProjectsSummary(*remote, at("2024-05-01T00:00:00"), at("2024-05-31T00:00:00"), false);
    ASSERT_TRUE(overHttp);
    ASSERT_EQ(overHttp->size(), projects->size());
    EXPECT_EQ(qvtest::RowOfUser(*overHttp, zoe)->proceeds(), z->proceeds());
}

TEST_F(ReportsTest, HiddenSumsSkipWhatDoesNotDecipherOrIsNoDate)
{
    const qint64 zoe = addUser("Zoe");
    // Adds one ProjectsFlowsB row for Zoe with the given date in eee and amount in fff, calling
    // db->add with true; its result is not checked.
    const auto flowB = [&](const QByteArray& date, const QByteArray& amount) {
        TSQLProjectsFlowsB b;
        b.bbb = qint32(zoe);
        b.eee = date;
        b.fff = amount;
        db->add(b, true);
    };
    flowB(EncipherTextField("01/05/2024"), EncipherTextField("10"));   // on From: counted
    flowB(EncipherTextField("31/05/2024"), EncipherTextField("-2,5")); // on To: counted
    flowB(EncipherTextField("31/02/2024"), EncipherTextField("1000"));  // no such date
    flowB(QByteArray("01/05/2024"), EncipherTextField("1000"));         // not enciphered
    flowB(EncipherTextField("1.6.2024"), EncipherTextField("1000"));    // outside
    TSQLMovementsB m;
    m.aaa = qint32(zoe);
    // The hidden movement's date is enciphered in ISO form, not the dd/MM/yyyy of the flows above,
    // and it is still counted.
    m.ddd = EncipherTextField("2024-05-10");
    m.eee = EncipherTextField("4");
    db->add(m, true);

    const auto hidden = LoadProjectsSummary(*own, at("2024-05-01T00:00:00"), at("2024-05-31T00:00:00"), true);
    ASSERT_TRUE(hidden);
    // Only the first two rows count: 10 - 2.5 = 7.50. The impossible date, the plain-text date and
    // the day after To are all left out.
    EXPECT_EQ(MoneyText(qvtest::RowOfUser(*hidden, zoe)->flowsB), "7.50");
    EXPECT_EQ(MoneyText(qvtest::RowOfUser(*hidden, zoe)->movementsB), "4.00");
    // B sums are not proceeds.
    EXPECT_EQ(MoneyText(qvtest::RowOfUser(*hidden, zoe)->proceeds()), "0.00");
    const auto plain = LoadProjectsSummary(*own, at("2024-05-01T00:00:00"), at("2024-05-31T00:00:00"), false);
    // Without hidden mode flowsB stays 0.00, even though B rows are stored.
    EXPECT_EQ(MoneyText(qvtest::RowOfUser(*plain, zoe)->flowsB), "0.00");
}

TEST_F(ReportsTest, WarningsPairProjectsByIdWithoutMultiplyingSums)
{
    // Bridge and Road both run from 2 to 31 May with status 2; one record is reused for all three
    // projects.
    TSQLProjects p;
    p.Title = "Bridge";
    p.Status = 2;
    p.DateFrom = "2024-05-02T00:00:00";
    p.DateTo = "2024-05-31T00:00:00";
    const qint64 bridge = db->add(p);
    p.ID = 0;
    p.Title = "Road";
    const qint64 road = db->add(p);
    p.ID = 0;
    p.Title = "Early";
    p.DateFrom = "2024-05-01";  // date only on the From day: before the bound
    // Early starts before the From bound, so it is not among the warnings.
    db->add(p);
    const qint64 user = addUser("Zoe");
    // The invoices' amounts are 0; only their links to Bridge and to the flows matter here.
    const qint64 first = addInvoice(user, bridge, "2024-05-20T00:00:00", "0", "0", "0");
    const qint64 second = addInvoice(user, bridge, "2024-05-21T00:00:00", "0", "0", "0");
    // Two invoices and three flows on Bridge: a sum that repeated each flow once per invoice would
    // read 300 for the withdrawals, not 100 + 50 = 150.
    addFlow(user, bridge, "100", "2024-05-10T00:00:00", first);
    addFlow(user, bridge, "-20", "2024-05-10T00:00:00", second);
    addFlow(user, bridge, "50", "2024-05-10T00:00:00", first);
    addFlow(user, road, "30", "2024-05-10T00:00:00");  // not on an invoice
    // An explicit 0, the same as the default, so this flow is on no invoice either.
    addFlow(user, road, "-10", "2024-05-10T00:00:00", 0);

    const auto warnings = LoadInvoiceWarnings(*own, at("2024-05-01T00:00:00"), at("2024-05-31T00:00:00"));
    ASSERT_TRUE(warnings);
    // Two rows only, Bridge first, since Early is left out.
    ASSERT_EQ(warnings->size(), 2);
    const TWarningRow& b = (*warnings)[0];
    EXPECT_EQ(b.projectId, bridge);
    EXPECT_EQ(b.invoices, 2);
    EXPECT_EQ(MoneyText(b.withdrawals), "150.00");
    // The 100 and the 50 are both on invoice first, so all 150.00 of Bridge's withdrawals are on
    // an invoice and the pair agrees; the -20 is likewise on second.
    EXPECT_EQ(MoneyText(b.withdrawalsOnInvoice), "150.00");
    EXPECT_EQ(MoneyText(b.deposits), "-20.00");
    EXPECT_FALSE(b.withdrawalsDiffer() || b.depositsDiffer());
    // The start date comes back as dd/MM/yyyy text.
    EXPECT_EQ(b.from, "02/05/2024");
    EXPECT_EQ(b.status, 2);
    const TWarningRow& r = (*warnings)[1];
    // Road has no invoice, so its 30 of withdrawals and -10 of deposits sit on none, and both
    // pairs differ.
    EXPECT_EQ(r.invoices, 0);
    EXPECT_TRUE(r.withdrawalsDiffer());
    EXPECT_TRUE(r.depositsDiffer());
}

// ReportPeriod turns two days into a period and ChartBuckets splits it. Each case checks the
// bucket count, the first and last starts, the last end, and that neighbouring buckets touch.
TEST(ChartBuckets, WholeDaysInUpToTenBucketsOverTheClosedPeriod)
{
    struct Case {
        const char* from;
        const char* to;
        int count;
        const char* lastStart;
    };
    // Days 0 or 1 apart give one bucket; 5 and 9 give that many one-day buckets, and 10 gives ten.
    // For 25 days each of the ten buckets is 25 / 10 = 2 days, so the tenth starts on 1 + 9 × 2 =
    // the 19th and runs to the end of the 26th. Swapped days give the same buckets.
    const Case cases[] = {
        // One day is a period too: one bucket, the whole day.
        {"2024-05-01", "2024-05-01", 1, "2024-05-01T00:00:00"},
        {"2024-05-01", "2024-05-02", 1, "2024-05-01T00:00:00"},
        {"2024-05-01", "2024-05-06", 5, "2024-05-05T00:00:00"},
        {"2024-05-01", "2024-05-10", 9, "2024-05-09T00:00:00"},
        {"2024-05-01", "2024-05-11", 10, "2024-05-10T00:00:00"},
        {"2024-05-01", "2024-05-26", 10, "2024-05-19T00:00:00"},
        {"2024-05-26", "2024-05-01", 10, "2024-05-19T00:00:00"},
        // Across the change to summer time the days stay 24 hours of wall clock.
        {"2024-03-30", "2024-04-01", 2, "2024-03-31T00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        // The days are parsed from ISO text; a From after To still yields an ordered period, as
        // the swapped case shows.
        const TPeriod p = ReportPeriod(QDate::fromString(c.from, Qt::ISODate), QDate::fromString(c.to, Qt::ISODate));
        const QList<TBucket> b = ChartBuckets(p.from, p.to);
        ASSERT_EQ(b.size(), c.count);
        EXPECT_EQ(IsoBound(b.first().start), IsoBound(p.from));
        EXPECT_EQ(IsoBound(b.last().start), c.lastStart);
        // The last bucket ends where the period does, on the later day's last second.
        EXPECT_EQ(IsoBound(b.last().end), IsoBound(p.to));
        // p.to is the later day's 23:59:59, whichever day was given first.
        EXPECT_TRUE(IsoBound(p.to).endsWith("T23:59:59"));
        // Each bucket starts exactly where the previous one ends, so no moment between the first
        // start and the last end falls outside every bucket.
        for (int i = 1; i < b.size(); ++i)
            EXPECT_EQ(IsoBound(b[i - 1].end), IsoBound(b[i].start)) << "bucket " << i;
    }
}

// Three buckets, 1 to 4 May: [1, 2), [2, 3), [3, 4].
class ReportsChartTest : public ReportsTest {
protected:
    // In bucket 1 falls Zoe's 10. Bucket 2 holds her -4, her movement of 3 and her B flow of 8.
    // Bucket 3 holds her 2,5, Bob's 5 and the common -1. Zoe's invoice on the 1st carries 20, -6,
    // a fee of -2 and parameters 1 and 1,5; Bob's invoice on the 3rd has only a fee of 4 and 1,5.
    void SetUp() override
    {
        ReportsTest::SetUp();
        zoe = addUser("Zoe");
        bob = addUser("Bob");
        addFlow(zoe, 1, "10", "2024-05-01T09:00:00");
        addFlow(zoe, 1, "-4", "2024-05-02T10:00:00");
        addFlow(zoe, 1, "2,5", "2024-05-04");  // date only on To: the last bucket
        addFlow(bob, 1, "5", "2024-05-03T08:00:00");
        addCommon(zoe, "-1", "2024-05-03T00:00:00");
        addMovement(zoe, "3", "2024-05-02T12:00:00");
        const qint64 first = addInvoice(zoe, 1, "2024-05-01T10:00:00", "20", "-6", "-2");
        // ParameterValue1 is set by SQL on the stored row after addInvoice, giving Zoe's invoice a
        // first parameter of 1 beside the 1,5 that addInvoice always sets.
        ASSERT_TRUE(db->execute("UPDATE ProjectsInvoices SET ParameterValue1 = '1' WHERE ID = ?", {first}));
        addInvoice(bob, 1, "2024-05-03T10:00:00", "", "", "4");
        TSQLProjectsFlowsB b;
        b.bbb = qint32(zoe);
        b.eee = EncipherTextField("02/05/2024");
        b.fff = EncipherTextField("8");
        db->add(b, true);
    }

    // Requests 1 to 4 May, which gives three buckets; a userId of 0 takes every user, as the
    // everyone cases show.
    TProjectsChartRequest projects(int filter, qint64 user, bool hidden)
    {
        TProjectsChartRequest r;
        r.filter = filter;
        r.userId = user;
        r.from = at("2024-05-01T00:00:00");
        r.to = at("2024-05-04T00:00:00");
        r.hiddenMode = hidden;
        // Index 0 draws the withdrawals, 1 the deposits, 2 the movements, 3 the common cash flow,
        // 4 the proceeds and 5 the total line; the chart text writes the colours in lower case.
        r.colours = {QColor("#3465A4"), QColor("#CC0000"), QColor("#75507B"), QColor("#EDD400"),
                     QColor("#73D216"), QColor("#F57900")};
        return r;
    }
    TInvoicesChartRequest invoices(int filter, qint64 user)
    {
        TInvoicesChartRequest r;
        r.filter = filter;
        r.userId = user;
        r.from = at("2024-05-01T00:00:00");
        r.to = at("2024-05-04T00:00:00");
        // Shows as "legend off" in the chart text.
        r.legend = false;
        r.withdrawals = QColor("#3465A4");
        r.deposits = QColor("#CC0000");
        r.fee = QColor("#73D216");
        r.total = QColor("#F57900");
        // Parameter k + 1 gets red 0x10 × (k + 1), so parameter 1 draws #100000 and parameter 3
        // draws #300000.
        for (int k = 0; k < 5; ++k)
            r.parameters[k] = QColor::fromRgb(0x10 * (k + 1), 0, 0);
        // Only parameters 1 and 3 are named, and only named parameters get bars.
        r.parameterNames = {"Stamp", "", "Travel", "", ""};
        return r;
    }

    qint64 zoe = 0;
    qint64 bob = 0;
};

TEST_F(ReportsChartTest, ProjectsChartByFilterUserAndHiddenMode)
{
    struct Case {
        const char* name;
        int filter;
        bool oneUser;
        bool hidden;
        const char* text;
    };
    // Under None, Proceeds add withdrawals, deposits and common cash flow per bucket but leave out
    // bucket 2's movement of 3: 7.5 - 1 = 6.5 in bucket 3. Total accumulates them as 10, 6, 12.5,
    // and Entrate B enters neither. With filter 1 the Total runs over the withdrawals alone (10,
    // 10, 12.5). The Deposit and Common filters draw absolute values.
    const Case cases[] = {
        {"None, everyone", 0, false, false,
         "bars Withdrawals #3465a4 1:10 2:0 3:7.5\n"
         "bars Deposits #cc0000 1:0 2:-4 3:0\n"
         "bars Common cash flow #edd400 1:0 2:0 3:-1\n"
         "bars Proceeds #73d216 1:10 2:-4 3:6.5\n"
         "line Total #f57900 1:10 2:6 3:12.5\nlegend on"},
        {"None, hidden: B flows after the withdrawals", 0, true, true,
         "bars Withdrawals #3465a4 1:10 2:0 3:2.5\n"
         "bars Entrate B #000000 1:0 2:8 3:0\n"
         "bars Deposits #cc0000 1:0 2:-4 3:0\n"
         "bars Common cash flow #edd400 1:0 2:0 3:-1\n"
         "bars Proceeds #73d216 1:10 2:-4 3:1.5\n"
         "line Total #f57900 1:10 2:6 3:7.5\nlegend on"},
        {"Withdrawal, hidden", 1, true, true,
         "bars Entrate B #000000 1:0 2:8 3:0\n"
         "bars Withdrawals #3465a4 1:10 2:0 3:2.5\n"
         "line Total #f57900 1:10 2:10 3:12.5\nlegend on"},
        {"Deposit: absolute bars and total", 2, true, false,
         "bars Deposits #cc0000 1:0 2:4 3:0\nline Total #f57900 1:0 2:4 3:4\nlegend on"},
        {"Movements, hidden: no B movements stored", 3, false, true,
         "bars Movimenti B #808080 1:0 2:0 3:0\n"
         "bars Movements #75507b 1:0 2:3 3:0\nline Total #f57900 1:0 2:3 3:3\nlegend on"},
        {"Common cash flow", 4, false, false,
         "bars Common cash flow #edd400 1:0 2:0 3:1\nline Total #f57900 1:0 2:0 3:1\nlegend on"},
        {"Proceeds of one user keep their sign", 5, true, false,
         "bars Proceeds #73d216 1:10 2:-4 3:1.5\nline Total #f57900 1:10 2:6 3:7.5\nlegend on"},
        {"A filter out of range draws as None", 6, false, false,
         "bars Withdrawals #3465a4 1:10 2:0 3:7.5\n"
         "bars Deposits #cc0000 1:0 2:-4 3:0\n"
         "bars Common cash flow #edd400 1:0 2:0 3:-1\n"
         "bars Proceeds #73d216 1:10 2:-4 3:6.5\n"
         "line Total #f57900 1:10 2:6 3:12.5\nlegend on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // oneUser takes Zoe's ID; otherwise 0 takes everyone.
        const auto chart = BuildProjectsChart(*own, projects(c.filter, c.oneUser ? zoe : 0, c.hidden));
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->text().toStdString(), c.text);
    }
    // A period within one day draws one bucket.
    TProjectsChartRequest shortPeriod = projects(1, 0, false);
    // To at 18:00 on the From day: the period is shorter than a day, so it draws one bucket
    // holding the 10 of 09:00.
    shortPeriod.to = at("2024-05-01T18:00:00");
    EXPECT_EQ(BuildProjectsChart(*own, shortPeriod)->text(),
              "bars Withdrawals #3465a4 1:10\nline Total #f57900 1:10\nlegend on");
}

TEST_F(ReportsChartTest, InvoicesChartByFilterWithPartlyNamedParameters)
{
    struct Case {
        const char* name;
        int filter;
        bool oneUser;
        const char* text;
    };
    // Zoe's invoice fills bucket 1 and Bob's fills bucket 3. The fee of -2 draws as 2, and Travel
    // gets 1,5 from each invoice. Filter 6 draws Travel, parameter 3, while filter 9 lies past the
    // range and draws as None.
    const Case cases[] = {
        {"None: signed sums, the fee single, named parameters only", 0, false,
         "bars Withdrawals #3465a4 1:20 2:0 3:0\n"
         "bars Deposits #cc0000 1:-6 2:0 3:0\n"
         "bars Fee #73d216 1:2 2:0 3:4\nline Total #f57900 1:2 2:2 3:2\n"
         "bars Stamp #100000 1:1 2:0 3:0\n"
         "bars Travel #300000 1:1.5 2:0 3:1.5\nlegend off"},
        {"Withdrawals of one user", 1, true,
         "bars Withdrawals #3465a4 1:20 2:0 3:0\nline Total #f57900 1:20 2:20 3:20\nlegend off"},
        {"Deposits", 2, false, "bars Deposits #cc0000 1:6 2:0 3:0\nline Total #f57900 1:6 2:6 3:6\nlegend off"},
        {"Fee of Bob", 3, true, "bars Fee #73d216 1:0 2:0 3:4\nline Total #f57900 1:0 2:0 3:4\nlegend off"},
        {"Parameter 3 by its number", 6, false,
         "bars Travel #300000 1:1.5 2:0 3:1.5\nline Total #f57900 1:1.5 2:1.5 3:3\nlegend off"},
        {"A filter out of range draws as None", 9, false,
         "bars Withdrawals #3465a4 1:20 2:0 3:0\n"
         "bars Deposits #cc0000 1:-6 2:0 3:0\n"
         "bars Fee #73d216 1:2 2:0 3:4\nline Total #f57900 1:2 2:2 3:2\n"
         "bars Stamp #100000 1:1 2:0 3:0\n"
         "bars Travel #300000 1:1.5 2:0 3:1.5\nlegend off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filter 3 is the case for Bob's fee, so Bob is taken for it; the other one-user case
        // takes Zoe.
        const qint64 user = !c.oneUser ? 0 : c.filter == 3 ? bob : zoe;
        const auto chart = BuildInvoicesChart(*own, invoices(c.filter, user));
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->text().toStdString(), c.text);
    }
}

TEST(ChartPointer, ValueTextHasAtMostTwoDecimals)
{
    // PointerValueText rounds to two decimals and drops trailing zeros: 7.004 gives "7" and
    // 1234.567 gives "1234.57". -0.001 rounds to "0" with no minus sign.
    const std::pair<double, const char*> cases[] = {{0, "0"}, {12.5, "12.5"}, {-3.14159, "-3.14"}, {7.004, "7"},
                                                    {-0.001, "0"}, {1234.567, "1234.57"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(PointerValueText(value), text) << value;
}

}  // namespace
