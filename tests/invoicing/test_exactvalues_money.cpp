// Amounts that read back as written: sums of 18-digit amounts to the cent in
// every summary, the warnings and a project's statistics; the invoice list
// opened from a summary's count lists exactly the invoices counted; a
// printed invoice whose Value cell was edited to the other sign adds up, is
// stored with its printed totals and opens again as printed. Each over a
// served database, in-process and over HTTP.

#include "data/dates.h"
#include "data/exactamount.h"
#include "data/moneysql.h"
#include "invoicing/invoicingform.h"
#include "platform/i18n/languagemanager.h"
#include "platform/report/preview.h"
#include "invoicing/invoicelistlogic.h"
#include "projects/projectstatistics.h"
#include "reports/reportslogic.h"
#include "tests/invoicing/test_invoicebuilder_support.h"
#include "tests/support/invoicerows.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using namespace invoicetest;

class ExactValues : public InvoicingFixture {
protected:
    static void SetUpTestSuite() { InstallMoneyFunction(); }

    void addRow(const char* table, const char* userColumn, qint64 user, const char* value, const char* date,
                qint64 project = 0)
    {
        QString sql = QStringLiteral("INSERT INTO %1 (%2, Value, Date) VALUES (?, ?, ?)").arg(table, userColumn);
        QVariantList values{user, value, date};
        if (project) {
            sql = QStringLiteral("INSERT INTO %1 (%2, Value, Date, IDProject) VALUES (?, ?, ?, ?)").arg(table, userColumn);
            values << project;
        }
        ASSERT_TRUE(db->execute(sql, values)) << table;
    }
    qint64 addInvoice(qint64 user, const char* date, const char* withdrawals, const char* fee)
    {
        TSQLProjectsInvoices i;
        i.IDProject = qint32(project);
        i.Date = date;
        i.TotalWithdrawals = withdrawals;
        i.TotalDeposits = "0";
        i.Fee = fee;
        return qvtest::AddIssuedInvoice(*db, i, user);
    }
};

QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

TEST_P(ExactValues, AmountTextsAreReadAndAddedWithoutADouble)
{
    struct Case {
        const char* text;
        const char* exact;  // "" for no amount
        const char* cents;
    };
    const Case cases[] = {
        {"1234567890123456.78", "1234567890123456.78", "1234567890123456.78"},
        {" -999999999999999,99 ", "-999999999999999.99", "-999999999999999.99"},
        {"+2.25", "2.25", "2.25"},
        {".5", "0.5", "0.50"},
        {"5.", "5", "5.00"},
        {"1e3", "1000", "1000.00"},
        {"1.005", "1.005", "1.01"},   // half a cent as written, away from zero
        {"-1.005", "-1.005", "-1.01"},
        {"-0.001", "-0.001", "0.00"},  // never "-0.00"
        {"", "0", "0.00"},
        {"1e-12", "0", "0.00"},
        {"abc", "", ""},
        {"1,234.56", "", ""},
        {"inf", "", ""},
        {"+-1", "", ""},
        {"1e", "", ""},
    };
    for (const Case& c : cases) {
        const auto a = TExactAmount::Read(QString::fromLatin1(c.text));
        ASSERT_EQ(a.has_value(), *c.exact != 0) << c.text;
        if (a) {
            EXPECT_EQ(a->exactText(), c.exact) << c.text;
            EXPECT_EQ(a->text(2), c.cents) << c.text;
        }
    }
    // Three 17-digit amounts: a double sum says 3000000000000000.00.
    TExactAmount sum;
    for (int i = 0; i < 3; ++i)
        sum += TExactAmount::ReadOrZero(u"999999999999999.99");
    EXPECT_EQ(sum.text(2), "2999999999999999.97");
    // Beyond 10^29 a value is carried as a double; beyond a double, as too
    // large, which every later sum keeps and which shows no number.
    EXPECT_EQ(TExactAmount::ReadOrZero(u"-1e308").sign(), -1);
    const TExactAmount huge = TExactAmount::ReadOrZero(u"1e308") + TExactAmount::ReadOrZero(u"1e308");
    EXPECT_TRUE(huge.tooLarge());
    EXPECT_TRUE((huge + TExactAmount::ReadOrZero(u"-1e308")).tooLarge());
    EXPECT_EQ(huge.text(2), "");
}

TEST_P(ExactValues, SummariesWarningsAndStatisticsSumEighteenDigitAmountsToTheCent)
{
    const qint64 rich = addUser("Ricchi Anna", true, "");
    const char* day = "2030-06-15T10:00:00";
    for (const char* v : {"1234567890123456.78", "1234567890123456.78", "-999999999999999.99", "-999999999999999.99"})
        addRow("ProjectsFlows", "IDUser", rich, v, day, project);
    for (const char* v : {"1234567890123456.78", "0.03"})
        addRow("Movements", "IDUserSender", rich, v, day);
    // Two amounts a double cannot tell apart, a cent between them.
    for (const char* v : {"-1234567890123456.78", "1234567890123456.79"})
        addRow("CommonCashFlows", "IDUser", rich, v, day);

    const auto projects = qvreports::LoadProjectsSummary(*client, at("2030-06-01T00:00:00"), at("2030-06-30T23:59:59"),
                                                         false);
    ASSERT_TRUE(projects);
    const auto* p = qvtest::RowOfUser(*projects, rich);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(qvreports::MoneyText(p->withdrawals), "2469135780246913.56");
    EXPECT_EQ(qvreports::MoneyText(p->deposits), "-1999999999999999.98");
    EXPECT_EQ(qvreports::MoneyText(p->movements), "1234567890123456.81");
    EXPECT_EQ(qvreports::MoneyText(p->common), "0.01");
    EXPECT_EQ(qvreports::MoneyText(p->proceeds()), "1703703670370370.40");
    EXPECT_EQ(qvreports::TrendImage(p->common), 0);

    addInvoice(rich, "2030-06-10T00:00:00", "1234567890123456.78", "999999999999999.99");
    addInvoice(rich, "2030-06-11T00:00:00", "1234567890123456.78", "999999999999999.99");
    addInvoice(rich, "2030-06-12T00:00:00", "0.01", "999999999999999.99");
    const auto invoices = qvreports::LoadInvoicesSummary(*client, at("2030-06-01T00:00:00"), at("2030-06-30T23:59:59"));
    ASSERT_TRUE(invoices);
    const auto* i = qvtest::RowOfUser(*invoices, rich);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->count, 3);
    EXPECT_EQ(qvreports::MoneyText(i->withdrawals), "2469135780246913.57");
    EXPECT_EQ(qvreports::MoneyText(i->fee), "2999999999999999.97");

    ASSERT_TRUE(db->execute("UPDATE Projects SET DateFrom = '2030-01-01T00:00:00', DateTo = '2030-12-31T00:00:00' "
                            "WHERE ID = ?",
                            {project}));
    const auto warnings = qvreports::LoadInvoiceWarnings(*client, at("2030-01-01T00:00:00"), at("2030-12-31T23:59:59"));
    ASSERT_TRUE(warnings);
    ASSERT_EQ(warnings->size(), 1);
    // The fixture's own flows (100, 50, 20, 40 and -30) count beside them.
    EXPECT_EQ(qvreports::MoneyText((*warnings)[0].withdrawals), "2469135780247123.56");
    EXPECT_EQ(qvreports::MoneyText((*warnings)[0].deposits), "-2000000000000029.98");

    qvprojects::TStatisticsInput input;
    input.projectId = project;
    input.flowValues = {"1234567890123456.78", "1234567890123456.78", "-999999999999999.99", "0.01"};
    const qvprojects::TProjectStatistics s = qvprojects::ComputeProjectStatistics(client.get(), input);
    EXPECT_EQ(s.withdrawals, "2469135780246913.57");
    EXPECT_EQ(s.deposits, "-999999999999999.99");
}

TEST_P(ExactValues, TheInvoiceListShowsExactlyTheInvoicesTheSummaryCounted)
{
    const qint64 counted = addUser("Contati Ugo", true, "");
    // Stored by other programs: a date alone on the From day and a time
    // after a blank sort before the From day's midnight as texts; an
    // unreadable date sorts after every bound.
    const char* dates[] = {"2031-02-01",          "2031-02-01 10:00:00", "2031-02-01T00:00:00", "2031-02-14T12:00:00",
                           "2031-02-28T23:59:59", "2031-02-28 23:00",    "2031-03-01T00:00:00", "someday",
                           "2031-01-31T23:59:59"};
    for (const char* d : dates)
        addInvoice(counted, d, "10", "1");
    const QDateTime from = at("2031-02-01T00:00:00");
    const QDateTime to = at("2031-02-28T23:59:59");
    const auto summary = qvreports::LoadInvoicesSummary(*client, from, to);
    ASSERT_TRUE(summary);
    const auto* row = qvtest::RowOfUser(*summary, counted);
    ASSERT_NE(row, nullptr);
    const auto list = qvinvoices::LoadInvoiceRows(*client, counted, from, to);
    ASSERT_TRUE(list);
    // An independent count of the stored texts in byte order.
    qint64 expected = 0;
    for (const char* d : dates)
        expected += qstrcmp(d, "2031-02-01T00:00:00") >= 0 && qstrcmp(d, "2031-02-28T23:59:59") <= 0;
    EXPECT_EQ(row->count, expected);
    EXPECT_EQ(qint64(list->size()), row->count);
    // The list given its period the other way round lists the same.
    const auto swapped = qvinvoices::LoadInvoiceRows(*client, counted, to, from);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->size(), list->size());
}

TEST_P(ExactValues, AnInvoiceWithAValueEditedToTheOtherSignAddsUpAndOpensAgainAsPrinted)
{
    const qint64 large = addFlow(bianchi, rossi, "2026-03-05T00:00:00", "1013.51", "Direzione lavori");
    auto b = builder();
    tick(*b, {deposit, fee, large});
    // The fee (100, loaded as a withdrawal) is typed as a credit of 50.
    for (TFlowItem& f : b->entries.rows)
        if (f.id == fee)
            f.value = "-50";
    ASSERT_TRUE(b->Draw());
    ASSERT_TRUE(b->canOutput);
    const auto sumOf = [](const std::vector<TEntrataUscita>& lines) {
        TExactAmount sum;
        for (const TEntrataUscita& l : lines)
            sum += TExactAmount::ReadOrZero(l.Amount);
        return sum.text(2);
    };
    const TInvoiceRecords printed = b->Records();
    EXPECT_EQ(printed.invoice.TotalWithdrawals, "1013.51");
    EXPECT_EQ(printed.invoice.TotalDeposits, "80.00");
    EXPECT_EQ(sumOf(printed.withdrawals), printed.invoice.TotalWithdrawals);
    EXPECT_EQ(sumOf(printed.deposits), printed.invoice.TotalDeposits);
    // The template prints each deposit with its minus sign.
    EXPECT_TRUE(b->Document()->describe().contains("-50.00")) << b->Document()->describe().toStdString();

    ASSERT_EQ(b->Save("billed"), Outcome::Saved);
    const qint64 id = count("SELECT MAX(ID) FROM ProjectsInvoices");
    EXPECT_EQ(text("SELECT TotalWithdrawals || '|' || TotalDeposits FROM ProjectsInvoices WHERE ID = ?", {id}),
              "1013.51|80.00");
    EXPECT_EQ(text("SELECT Value FROM ProjectsFlows WHERE ID = ?", {fee}), "-50.00");
    EXPECT_EQ(text("SELECT Value FROM ProjectsFlows WHERE ID = ?", {large}), "1013.51");  // not edited, not written

    auto again = builder(id);
    const TInvoiceRecords& reopened = again->Records();
    EXPECT_EQ(reopened.invoice.TotalWithdrawals, printed.invoice.TotalWithdrawals);
    EXPECT_EQ(reopened.invoice.TotalDeposits, printed.invoice.TotalDeposits);
    const auto same = [](const std::vector<TEntrataUscita>& a, const std::vector<TEntrataUscita>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].SKU != b[i].SKU || a[i].Description != b[i].Description || a[i].Date != b[i].Date ||
                a[i].Year != b[i].Year || a[i].Amount != b[i].Amount || a[i].flowId != b[i].flowId)
                return false;
        return true;
    };
    EXPECT_TRUE(same(reopened.deposits, printed.deposits));
    EXPECT_TRUE(same(reopened.withdrawals, printed.withdrawals));
}

TEST_P(ExactValues, TheServerRefusesAChangedAmountItWouldNotStore)
{
    auto b = builder();
    tick(*b, {fee});
    ASSERT_TRUE(b->Draw());
    for (const char* value : {"12,5,0", "1.234", "1234567890123456789"}) {
        TInvoiceSave save = b->DrawnInvoice();
        save.amounts = {{fee, QString::fromLatin1(value)}};
        qint64 id = 0;
        EXPECT_EQ(SaveInvoice(*client, save, &id), TInvoiceSaveResult::Failed) << value;
    }
    // Nor one of a flow the invoice does not bill.
    TInvoiceSave save = b->DrawnInvoice();
    save.amounts = {{other, QStringLiteral("1.00")}};
    qint64 id = 0;
    EXPECT_EQ(SaveInvoice(*client, save, &id), TInvoiceSaveResult::Failed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProjectsInvoices"), 0);
    EXPECT_EQ(text("SELECT Value FROM ProjectsFlows WHERE ID = ?", {other}), "50");
    EXPECT_EQ(billedBy(fee), 0);
}

// The invoice builder's window, used by a clerk who holds the projects area
// alone: a flow whose stored date is no date is shown in its cell as stored,
// marked, with a tooltip, and printed as stored; a row dragged with the
// mouse stays where it was read, so the lines print in the order a stored
// invoice reads them back in (date, then ID, ties included), and the saved
// invoice opens again with the same lines in the same order.
TEST_P(ExactValues, AnInvoiceOpensAgainWithTheLinesItPrintedInTheirOrder)
{
    const QString unreadable = QStringLiteral("2026-02-30T00:00:00");
    const qint64 tieB = addFlow(bianchi, rossi, "2026-03-05T00:00:00", "11", "Pari B");
    const qint64 tieA = addFlow(bianchi, rossi, "2026-03-05T00:00:00", "10", "Pari A");
    const qint64 undated = addFlow(bianchi, rossi, unreadable, "12", "Data illeggibile");
    auto clerk = served->clientOf(GetParam(), "clerk", {{"AccessReadProject", 1}, {"AccessWriteProject", 1}});
    ASSERT_NE(clerk, nullptr);
    qvi18n::languageManager().setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
    ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
    TInvoicingFormContext context;
    context.client = clerk.get();
    context.programFolder = dir.file("program");
    context.today = [] { return kToday; };
    const auto open = [&](qint64 invoiceId) {
        auto form = std::make_unique<TInvoicingForm>(context);
        form->ProjectID = project;
        form->InvoiceID = invoiceId;
        form->resize(840, 640);
        form->show();
        return form;
    };

    auto form = open(-1);
    QTableWidget& grid = form->ValuesGrid();
    const auto shownIds = [&grid] {
        std::vector<qint64> out;
        for (int v = 0; v < grid.rowCount(); ++v)
            out.push_back(grid.item(grid.verticalHeader()->logicalIndex(v), 0)->data(Qt::UserRole).toLongLong());
        return out;
    };
    const std::vector<qint64> read = {undated, deposit, fee, tieB, tieA};
    ASSERT_EQ(shownIds(), read);
    QTableWidgetItem* date = grid.item(0, 7);
    EXPECT_EQ(date->text(), UnreadableDateText(unreadable));
    EXPECT_EQ(date->toolTip(), UnreadableDateTip(unreadable));

    // The first row dragged below the last one, as a mouse does it.
    QWidget* rows = grid.viewport();
    const QPoint from = grid.visualItemRect(grid.item(0, 4)).center();
    const QPoint to = grid.visualItemRect(grid.item(grid.rowCount() - 1, 4)).center() + QPoint(0, 4);
    QTest::mousePress(rows, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(rows, from + (to - from) * step / 8);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, to);
    EXPECT_EQ(shownIds(), read);

    for (int r = 0; r < grid.rowCount(); ++r)
        grid.item(r, 1)->setCheckState(Qt::Checked);
    QTest::mouseClick(form->findChild<QPushButton*>("btnUpdate"), Qt::LeftButton);
    ASSERT_NE(form->Preview().document(), nullptr);
    const TInvoiceRecords printed = form->Builder().Records();
    const auto lines = [](const TInvoiceRecords& r) {
        QStringList out;
        for (const auto* list : {&r.withdrawals, &r.deposits})
            for (const TEntrataUscita& l : *list)
                out << QStringLiteral("%1 %2 %3 %4 %5").arg(l.flowId).arg(l.Description, l.Date, l.Year, l.Amount);
        return out;
    };
    EXPECT_EQ(lines(printed),
              (QStringList{QStringLiteral("%1 Data illeggibile %2 %2 12.00").arg(undated).arg(unreadable),
                           QStringLiteral("%1 Progetto è così 02/03/2026 2026 100.00").arg(fee),
                           QStringLiteral("%1 Pari B 05/03/2026 2026 11.00").arg(tieB),
                           QStringLiteral("%1 Pari A 05/03/2026 2026 10.00").arg(tieA),
                           QStringLiteral("%1 Acconto 01/03/2026 2026 30.00").arg(deposit)}));
    QTest::mouseClick(form->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    ASSERT_TRUE(form->Stored());
    const qint64 id = count("SELECT MAX(ID) FROM ProjectsInvoices");

    auto again = open(id);
    EXPECT_EQ(lines(again->Builder().Records()), lines(printed));
}

INSTANTIATE_TEST_SUITE_P(Via, ExactValues, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "InProcess"; });

}  // namespace
