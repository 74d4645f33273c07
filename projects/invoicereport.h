#pragma once

// What an invoice hands the report engine, without the window: the records
// drawn from the builder's entries (header, issuing user, recipients, deposit
// and withdrawal lines), the variables the templates ask for, and the
// preview's zoom steps.
//
// Amounts are kept in cents: each line is rounded to cents once, and the
// totals are the sums of the lines as printed, so a total never differs from
// the sum of what the invoice shows.

#include "data/invoicesave.h"
#include "platform/report/report.h"

#include <QHash>
#include <QString>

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

// Cents of an amount text read leniently (a comma counts as the point,
// unreadable text is 0), rounded half away from zero.
qint64 AmountCents(const QString& text);
// "%.2f" of cents: "-12.50".
QString CentsText(qint64 cents);

// The lines and totals of the ticked rows: a row whose sign picture is 1
// becomes a deposit line (its absolute value added to the deposits), one
// whose picture is 2 a withdrawal line (its value, with the sign it has now,
// added to the withdrawals); picture 0 is left out. The header's totals and
// the answer (whether the balance allows printing, exporting and saving:
// withdrawals minus deposits at least 0) follow.
bool DrawLines(const std::vector<TValueRow>& rows, TInvoiceRecords* records);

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
