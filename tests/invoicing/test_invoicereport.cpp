// The invoice's drawing without its window: the lines and totals from the
// values grid, the variables the templates ask for, the zoom steps, and the
// shipped template drawn from the records.

#include "invoicing/invoicereport.h"

#include <gtest/gtest.h>

namespace {

using namespace qvinvoices;

// Builds one values-grid row: the SKU is "S" followed by the id (id 4 gives "S4") and the date is
// always 05/03/2026, so every expected year and left-out message below reads 2026 and "of
// 05/03/2026". By the case names, sign 1 marks a row loaded as a deposit, 2 one loaded as a
// withdrawal, and 0 one whose amount was 0 when loaded.
TValueRow row(qint64 id, bool ticked, int sign, const char* value, const char* description = "Lavori")
{
    return {id, ticked, sign, QStringLiteral("S%1").arg(id), QString::fromUtf8(description), "05/03/2026",
            QString::fromUtf8(value)};
}

// Reference day given to DrawLines and LineYear; two-digit years are read against it, so "76"
// becomes 1976 and "75" becomes 2075.
const QDate kToday(2026, 12, 13);

TEST(InvoiceDrawing, LinesTotalsAndWhetherTheInvoiceMayBePrinted)
{
    struct Case {
        const char* name;
        std::vector<TValueRow> rows;
        const char* deposits;
        const char* withdrawals;
        // How many lines DrawLines put into r.deposits and r.withdrawals. The side follows the
        // sign of the amount as it now stands, not the row's sign: a withdrawal row edited to -10
        // lands among the deposits.
        int depositLines, withdrawalLines;
        // What DrawLines returns. It is false only in the "-150 and 100" case, where the deposits
        // (150.00) exceed the withdrawals (100.00); with 30 against 100 it is true.
        bool printable;
        // The ticked rows that would give no line; the invoice is refused then.
        QStringList leftOut;
    };
    // Totals are texts with two decimals. Each line is rounded to cents from the decimal as
    // written, so "1.005" gives 1.01, and a total is the sum of its rounded lines: two lines of
    // "0.005" give 0.01 each, 0.02 in all. A ticked row that gives no line still leaves the
    // invoice printable with 0.00 totals. Unticked rows are never named, even when their text is
    // no amount.
    const Case cases[] = {
        {"none ticked", {row(1, false, 2, "100"), row(2, false, 1, "-30")}, "0.00", "0.00", 0, 0, true, {}},
        {"-30 and 100", {row(1, true, 1, "-30"), row(2, true, 2, "100")}, "30.00", "100.00", 1, 1, true, {}},
        {"-150 and 100", {row(1, true, 1, "-150"), row(2, true, 2, "100")}, "150.00", "100.00", 1, 1, false, {}},
        {"a comma", {row(1, true, 2, "12,5")}, "0.00", "12.50", 0, 1, true, {}},
        {"an exponent, as the one reader reads it", {row(1, true, 2, "1e3")}, "0.00", "1000.00", 0, 1, true, {}},
        {"half a cent as written, not as stored in binary", {row(1, true, 2, "1.005")}, "0.00", "1.01", 0, 1, true,
         {}},
        {"a ticked 0 is named, not dropped", {row(1, true, 0, "0"), row(2, true, 2, "1")}, "0.00", "1.00", 0, 1, true,
         {"\"Lavori\" of 05/03/2026, amount \"0\": its amount was 0 when loaded"}},
        {"twenty digits are too large to bill", {row(1, true, 2, "12345678901234567890")}, "0.00", "0.00", 0, 0, true,
         {"\"Lavori\" of 05/03/2026, amount \"12345678901234567890\": too large to bill"}},
        {"thousand separators and letters are no amounts",
         {row(1, true, 2, "1.234,56"), row(2, false, 2, "abc"), row(3, true, 1, "abc")}, "0.00", "0.00", 0, 0, true,
         {"\"Lavori\" of 05/03/2026, amount \"1.234,56\": not an amount",
          "\"Lavori\" of 05/03/2026, amount \"abc\": not an amount"}},
        {"lines rounded to cents, totals their sums", {row(1, true, 2, "0.005"), row(2, true, 2, "0.005")}, "0.00",
         "0.02", 0, 2, true, {}},
        {"a withdrawal edited below 0 is printed among the deposits", {row(1, true, 2, "-10"), row(2, true, 2, "15")},
         "10.00", "15.00", 1, 1, true, {}},
        {"a deposit edited above 0 is printed among the withdrawals", {row(1, true, 1, "30"), row(2, true, 1, "-5")},
         "5.00", "30.00", 1, 1, true, {}},
    };
    // Each case gets fresh records, so the totals and line counts come from that case's rows
    // alone.
    for (const Case& c : cases) {
        TInvoiceRecords r;
        // LeftOutRows is checked on the rows alone, before any drawing, and must agree with what
        // DrawLines leaves out.
        EXPECT_EQ(LeftOutRows(c.rows), c.leftOut) << c.name;
        EXPECT_EQ(DrawLines(c.rows, &r, kToday), c.printable) << c.name;
        EXPECT_EQ(r.invoice.TotalDeposits, c.deposits) << c.name;
        EXPECT_EQ(r.invoice.TotalWithdrawals, c.withdrawals) << c.name;
        EXPECT_EQ(int(r.deposits.size()), c.depositLines) << c.name;
        EXPECT_EQ(int(r.withdrawals.size()), c.withdrawalLines) << c.name;
    }
    // Checks what a line copies from its row: the amount without its sign ("-30" becomes "30.00"),
    // accented text unchanged, the year taken from the date cell, the SKU, and the flow's id.
    TInvoiceRecords r;
    DrawLines({row(4, true, 1, "-30", "Città àèìòù"), row(5, true, 2, "100")}, &r, kToday);
    EXPECT_EQ(r.deposits[0].Amount, "30.00");
    EXPECT_EQ(r.deposits[0].Description, "Città àèìòù");
    EXPECT_EQ(r.deposits[0].Year, "2026");
    EXPECT_EQ(r.deposits[0].SKU, "S4");
    EXPECT_EQ(r.deposits[0].flowId, 4);
}

TEST(InvoiceDrawing, TheYearIsReadFromTheDateCell)
{
    const std::pair<const char*, int> cases[] = {
        {"05/03/2026", 2026}, {"5/3/26", 2026}, {" 5/3/2026 ", 2026}, {"1/1/76", 1976}, {"1/1/75", 2075},
        {"31/02/2026", 0},    {"", 0},          {"2026", 0},          {"5.3.2026x", 0},
    };
    // value_or(0) turns "no year" into 0. An impossible day such as 31 February, a bare year, and
    // trailing letters give no year; surrounding spaces and one-digit day or month are accepted.
    for (const auto& [date, year] : cases)
        EXPECT_EQ(LineYear(date, kToday).value_or(0), year) << date;
    // A date that cannot be read keeps the cell's text as the year, and is named.
    TValueRow edited = row(1, true, 2, "10");
    edited.date = "tomorrow";
    TInvoiceRecords r;
    DrawLines({edited, row(2, true, 2, "5")}, &r, kToday);
    // The unreadable date is kept as it stands in the Year field rather than dropping the line,
    // and the lines keep the grid's row order.
    EXPECT_EQ(r.withdrawals[0].Year, "tomorrow");
    EXPECT_EQ(r.withdrawals[1].Year, "2026");
    // Only the row whose date could not be read is named, in the same "description of date,
    // amount" form the left-out rows use.
    EXPECT_EQ(UndatedRows({edited, row(2, true, 2, "5")}, kToday),
              QStringList{"\"Lavori\" of tomorrow, amount \"10\""});
}

TEST(InvoiceDrawing, RowsThatOfferNoLineSayWhy)
{
    const std::pair<const char*, const char*> cases[] = {
        {"100", ""},
        {"1e3", ""},
        {"0", "An amount of 0 is not billed."},
        {"", "An amount of 0 is not billed."},
        {"abc", "The amount \"abc\" is not an amount."},
        {"99999999999999", ""},
        {"9999999999999999.99", ""},
        {"10000000000000000", "The amount \"10000000000000000\" is too large to bill."},
    };
    // An empty reason means the value can be billed. An empty cell counts as 0. The limit is
    // sixteen integer digits: 9999999999999999.99 passes, while 10000000000000000, which has
    // seventeen, is too large.
    for (const auto& [value, reason] : cases)
        EXPECT_EQ(UnbilledReason(value), reason) << value;
}

TEST(InvoiceDrawing, ReportGetValueAnswersByGroupAndRecord)
{
    TInvoiceRecords r;
    r.invoice.Title = "Titolo";
    r.invoice.Parameter5 = "3";
    r.user.Variable2 = "User two";
    // Each customer is an id and a name; "Client.Variable1" answers with the name of the current
    // customer.
    r.customers = {{1, "First"}, {2, "Second"}};
    r.withdrawals = {{"W1", "Uno"}, {"W2", "Due"}};
    // Current record per data set, counted from 0: index 1 selects "Second" among the customers
    // and "W2" among the withdrawals.
    const QHash<QString, int> at = {{"ClientsDB", 1}, {"WithdrawalsDB", 1}};
    struct Case {
        const char* name;
        std::optional<QString> before;
        const char* expected;
    };
    const Case cases[] = {
        {"Invoice.Title", std::nullopt, "Titolo"},
        {"Invoice.Parameter5", std::nullopt, "3"},
        {"Invoice.Nothing", std::nullopt, ""},          // unset: the empty text
        {"Invoice.Nothing", QString("kept"), "kept"},   // a known group's other name leaves it
        {"Deposit.SKU", std::nullopt, ""},              // no deposit line
        {"Withdrawal.SKU", std::nullopt, "W2"},
        {"Withdrawal.Description", std::nullopt, "Due"},
        {"User.Variable2", std::nullopt, "User two"},
        {"User.Variable6", QString("kept"), "kept"},
        {"Client.Variable1", std::nullopt, "Second"},
        {"Client.Variable4", std::nullopt, ""},
        {"Other.Thing", QString("x"), "x"},
    };
    for (const Case& c : cases) {
        // The slot starts as each case sets it, so the cases show when ReportGetValue overwrites a
        // value and when it leaves one in place.
        std::optional<QString> slot = c.before;
        ReportGetValue(r, c.name, at, slot);
        ASSERT_TRUE(slot.has_value()) << c.name;
        EXPECT_EQ(*slot, c.expected) << c.name;
    }
    TInvoiceRecords empty;
    std::optional<QString> slot;
    // With no records and no current index, the slot still ends up holding a value: the empty
    // text, not nothing.
    ReportGetValue(empty, "Client.Variable1", {}, slot);
    EXPECT_EQ(slot, QString());
}

TEST(InvoiceDrawing, ZoomSteps)
{
    const std::tuple<int, int, int> steps[] = {{25, 50, 25}, {50, 100, 50}, {75, 100, 50}, {100, 150, 50},
                                               {120, 150, 100}, {150, 200, 100}, {200, 200, 150}, {250, 200, 250}};
    // Up goes to the next step above the zoom and down to the next step below: 75 goes to 100 or
    // 50, 120 to 150 or 100. 25 cannot go lower, and up from 200 stays at 200.
    for (const auto& [zoom, up, down] : steps) {
        EXPECT_EQ(ZoomUp(zoom), up) << zoom;
        EXPECT_EQ(ZoomDown(zoom), down) << zoom;
    }
}

TEST(InvoiceDrawing, TheShippedTemplateDrawsTheRecords)
{
    TInvoiceRecords r;
    // One deposit of 30 and one withdrawal of 100: the invoice may be printed, and its fee is 100
    // - 30 = 70.00.
    ASSERT_TRUE(DrawLines({row(1, true, 1, "-30"), row(2, true, 2, "100")}, &r, kToday));
    r.invoice.Parameter1 = "4";
    r.invoice.Parameter2 = "22";
    r.invoice.Parameter3 = "20";
    r.customers = {{9, "[CompanyName] S.r.l."}};
    qvreport::ReportError e;
    // The template is read from the source tree; on failure, e.text() says why in the assertion
    // message.
    auto t = qvreport::LoadTemplate(QStringLiteral(QV_SOURCE_DIR "/resources/templates/Fattura.frf"), &e);
    ASSERT_TRUE(t) << e.text().toStdString();
    const TInvoiceReportData data(r);
    auto doc = qvreport::LayoutReport(*t, data, &e);
    ASSERT_TRUE(doc) << e.text().toStdString();
    // The expected values follow from a fee of 70.00 and the parameters 4, 22 and 20. 2.80 is 4%
    // of 70.00; 72.80 is 70.00 + 2.80; 16.02 is 22% of 72.80 (16.016) rounded to cents; 14.00 is
    // 20% of 70.00.
    const std::pair<const char*, const char*> named[] = {{"EditFee", "70.00"},           {"EditParameter1", "2.80"},
                                                         {"EditVATAssessment", "72.80"}, {"EditParameter2", "16.02"},
                                                         {"EditParameter3", "14.00"}};
    for (const auto& [name, value] : named)
        EXPECT_EQ(doc->named.value(name), value) << name;
    // A customer name holding square brackets must appear on the page exactly as written.
    EXPECT_TRUE(doc->describe().contains("\"[CompanyName] S.r.l.\""));
}

}  // namespace
