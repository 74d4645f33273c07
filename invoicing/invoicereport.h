#pragma once

// What an invoice hands the report engine, without the window: the records
// drawn from the builder's entries (header, issuing user, recipients, deposit
// and withdrawal lines), the variables the templates ask for, and the
// preview's zoom steps.
//
// Amounts are kept in cents: each line is rounded to cents once, and the
// totals are the exact sums of the lines as printed, so a total never
// differs from the sum of what the invoice shows.

#include "data/invoicesave.h"
#include "platform/report/report.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orm {
class RestClient;
}

namespace qvinvoices {

// The invoice header: the report's Invoice.* variables.
struct TInvoice {
    QString TotalDeposits, TotalWithdrawals, Number, Date, Kind, Title;
    QString Parameter1, Parameter2, Parameter3, Parameter4, Parameter5;
};

// One line of the invoice (Deposit.* or Withdrawal.*).
struct TEntrataUscita {
    QString SKU, Description, Date, Year, Amount;
    qint64 flowId = 0;  // the cash flow the line bills
};

// A recipient (Client.*) or the issuing user (User.*): Variable4 and
// Variable5 stay empty.
struct TCustomer {
    qint64 ID = 0;
    QString Variable1, Variable2, Variable3, Variable4, Variable5;
};
using TUser = TCustomer;

// The records of one drawing.
struct TInvoiceRecords {
    TInvoice invoice;
    TUser user;
    std::vector<TCustomer> customers;
    std::vector<TEntrataUscita> deposits;
    std::vector<TEntrataUscita> withdrawals;
    void clear() { *this = TInvoiceRecords(); }
};

// One row of the values grid as the drawing reads it.
struct TValueRow {
    qint64 flowId = 0;
    bool ticked = false;
    int sign = 0;  // the sign picture as loaded: 2 above 0, 1 below 0, 0 for 0
    QString sku, description, date, value;  // date as shown, dd/MM/yyyy
};

// An amount of the values grid as an invoice bills it: read by the program's
// lenient rules (DecimalTextToFloat: a comma for the point, an exponent
// allowed, no thousand separators) exactly as written (TExactAmount, never a
// double), then rounded to cents half away from zero. Nothing, with the
// reason, for a text that is not one number or an amount too large to bill
// (kMaxBilledCents cents and beyond: 18 digits are billed, and a total of
// many such lines is still exact).
struct TAmountReading {
    std::optional<qint64> cents;
    QString problem;
};
inline constexpr qint64 kMaxBilledCents = 1000000000000000000LL;
TAmountReading ReadAmount(const QString& text);
// Cents of an amount text; 0 when it cannot be billed.
qint64 AmountCents(const QString& text);
// Why a row of the values grid offers no line: its amount cannot be billed,
// or it is 0 (the stop sign); the empty text for a row that bills.
QString UnbilledReason(const QString& value);

// The year of a line from its date cell, read as a date: d/M/yyyy, or d/M/yy
// with the century that puts the year within 50 years of `today`'s; nothing
// for a text that is no date.
std::optional<int> LineYear(const QString& date, const QDate& today);
// "%.2f" of cents: "-12.50".
QString CentsText(qint64 cents);
// Where a billed amount stands: below 0 among the deposits, else among the
// withdrawals. The drawing and the stored invoice's loading both ask it.
inline bool BilledLineIsDeposit(qint64 cents) { return cents < 0; }

// The ticked rows that would give no line, one text each naming the row and
// why: an amount that cannot be billed (as it stands now), or the sign
// picture 0. An invoice with any of them is not drawn, so that nothing is
// billed that is not printed and nothing ticked is dropped.
QStringList LeftOutRows(const std::vector<TValueRow>& rows);
// The ticked rows whose date cell is no date, each named: their Year is the
// cell's text.
QStringList UndatedRows(const std::vector<TValueRow>& rows, const QDate& today);

// The lines and totals of the ticked rows: a row whose amount, as it reads
// now, is below 0 becomes a deposit line, any other a withdrawal line, each
// printing the amount's magnitude (the templates show a deposit's minus
// sign); each total is the sum of its lines as printed, so an invoice always
// adds up, also after a Value cell was edited to the other sign. Rows whose
// sign picture is 0 (an amount of 0 when loaded) and amounts that cannot be
// billed give none (LeftOutRows names them first). A line's Year is read
// from its date (LineYear), else the date cell's text. The header's totals
// and the answer (whether the balance allows printing, exporting and saving:
// withdrawals minus deposits at least 0) follow.
bool DrawLines(const std::vector<TValueRow>& rows, TInvoiceRecords* records, const QDate& today);

// The report's variable callback over the records: the dataset record
// numbers pick the line or recipient. An unset slot becomes the empty text; a
// name of a known group that is none of its variables leaves the slot as it
// was.
void ReportGetValue(const TInvoiceRecords& records, const QString& name, const QHash<QString, int>& current,
                    std::optional<QString>& slot);

// The records as the engine's data source.
class TInvoiceReportData : public qvreport::ReportData {
public:
    explicit TInvoiceReportData(const TInvoiceRecords& records) : records_(records) {}
    int recordCount(const QString& dataset) const override;
    void getValue(const QString& name, const QHash<QString, int>& records,
                  std::optional<QString>& slot) const override;

private:
    const TInvoiceRecords& records_;
};

// Stores an invoice through the server's ServiceInvoiceSave, in one
// transaction there; `id` receives the new invoice's ID when saved.
TInvoiceSaveResult SaveInvoice(orm::RestClient& client, const TInvoiceSave& save, qint64* id);

// The preview's zoom buttons: the next step up (50, 100, 150, 200) and down.
int ZoomUp(int percent);
int ZoomDown(int percent);

}  // namespace qvinvoices
