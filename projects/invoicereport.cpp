/*
 * Builds and answers the data of the invoice report. Amounts are handled as whole cents, read from
 * and written back to two-decimal text. DrawLines turns the ticked value rows into deposit and
 * withdrawal lines with their totals. ReportGetValue answers a report name such as
 * "Deposit.Amount" from those records, using the current record index of each dataset.
 * TInvoiceReportData exposes both to the report as record counts and values. Saving goes through a
 * server service, and the zoom helpers step between 50, 100, 150 and 200 percent.
 */
#include "projects/invoicereport.h"

#include "platform/orm/restclient.h"
#include "platform/report/decimal.h"

namespace qvinvoices {

qint64 AmountCents(const QString& text)
{
    // For example, "12.5" is formatted as "12.50", and removing the point gives 1250. Text that
    // does not convert gives 0.
    const QString cents = qvreport::Fraction::read(text).format(2);
    // The text is digits, a point and two digits, with an optional minus.
    QString digits = cents;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

QString CentsText(qint64 cents)
{
    // The sign is written separately, so -5 gives "-0.05" and 1250 gives "12.50".
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

bool DrawLines(const std::vector<TValueRow>& rows, TInvoiceRecords* records)
{
    qint64 deposits = 0;
    qint64 withdrawals = 0;
    for (const TValueRow& row : rows) {
        // Unticked rows and rows with sign 0 add nothing. Sign 1 is a deposit; any other sign is a
        // withdrawal.
        if (!row.ticked || row.sign == 0)
            continue;
        const qint64 cents = AmountCents(row.value);
        TEntrataUscita line;
        line.flowId = row.flowId;
        line.SKU = row.sku;
        line.Description = row.description;
        line.Date = row.date;
        // The year is the last four characters of the date text.
        line.Year = row.date.right(4);
        // Line amounts are always shown unsigned. The deposit total also adds unsigned amounts,
        // while the withdrawal total adds signed cents.
        line.Amount = CentsText(cents < 0 ? -cents : cents);
        if (row.sign == 1) {
            deposits += cents < 0 ? -cents : cents;
            records->deposits.push_back(std::move(line));
        } else {
            withdrawals += cents;
            records->withdrawals.push_back(std::move(line));
        }
    }
    // Lines are appended to records without clearing them first, but the totals cover only this
    // call's rows.
    records->invoice.TotalDeposits = CentsText(deposits);
    records->invoice.TotalWithdrawals = CentsText(withdrawals);
    // True when withdrawals reach at least the deposits. For example, 100.00 out and 30.00 in give
    // true.
    return withdrawals - deposits >= 0;
}

namespace {

// Maps a line field name to that line's member; an unknown name gives nullptr.
const QString* lineField(const TEntrataUscita& line, const QString& field)
{
    if (field == QLatin1String("Description"))
        return &line.Description;
    if (field == QLatin1String("Date"))
        return &line.Date;
    if (field == QLatin1String("Amount"))
        return &line.Amount;
    if (field == QLatin1String("Year"))
        return &line.Year;
    if (field == QLatin1String("SKU"))
        return &line.SKU;
    return nullptr;
}

const QString* variable(const TCustomer& c, const QString& field)
{
    // Only "Variable1" to "Variable5" match; any other field gives nullptr.
    const QString* fields[] = {&c.Variable1, &c.Variable2, &c.Variable3, &c.Variable4, &c.Variable5};
    for (int i = 0; i < 5; ++i)
        if (field == QStringLiteral("Variable%1").arg(i + 1))
            return fields[i];
    return nullptr;
}

// A line group: the exact names answer the current line's field, the empty
// text when there are no lines.
void answerLine(const std::vector<TEntrataUscita>& lines, const QString& dataset, const QString& field,
                const QHash<QString, int>& current, std::optional<QString>& slot)
{
    // The field name is checked against an empty static line before any real line is read, so an
    // unknown field leaves slot untouched.
    static const TEntrataUscita none;
    const QString* value = lineField(none, field);
    if (!value)
        return;
    if (lines.empty()) {
        slot = QString();
        return;
    }
    // The dataset's current index defaults to 0 and is clamped, so an index past the end reads the
    // last line.
    const int at = std::clamp(current.value(dataset, 0), 0, int(lines.size()) - 1);
    slot = *lineField(lines[size_t(at)], field);
}

}  // namespace

void ReportGetValue(const TInvoiceRecords& records, const QString& name, const QHash<QString, int>& current,
                    std::optional<QString>& slot)
{
    // An unset slot becomes empty text, so an unknown name yields "" while a slot that already
    // holds text keeps it.
    if (!slot)
        slot = QString();
    // "Invoice.TotalDeposits" gives the group "Invoice" and the field "TotalDeposits"; the field
    // is everything after the first point.
    const QString group = name.section(QLatin1Char('.'), 0, 0);
    const QString field = name.section(QLatin1Char('.'), 1);
    // The checks go by substring and in this order. A name containing "Invoice" anywhere is
    // handled only here and ignored unless its group is exactly "Invoice". For example,
    // "Client.InvoiceNote" never reaches the client branch.
    if (name.contains(QLatin1String("Invoice"))) {
        if (group != QLatin1String("Invoice"))
            return;
        const TInvoice& i = records.invoice;
        const std::pair<const char*, const QString*> fields[] = {
            {"TotalDeposits", &i.TotalDeposits}, {"TotalWithdrawals", &i.TotalWithdrawals}, {"Number", &i.Number},
            {"Date", &i.Date}, {"Kind", &i.Kind}, {"Title", &i.Title}, {"Parameter1", &i.Parameter1},
            {"Parameter2", &i.Parameter2}, {"Parameter3", &i.Parameter3}, {"Parameter4", &i.Parameter4},
            {"Parameter5", &i.Parameter5},
        };
        for (const auto& [n, value] : fields)
            if (field == QLatin1String(n))
                slot = *value;
        return;
    }
    if (name.contains(QLatin1String("Deposit"))) {
        if (group == QLatin1String("Deposit"))
            answerLine(records.deposits, QStringLiteral("DepositsDB"), field, current, slot);
        return;
    }
    if (name.contains(QLatin1String("Withdrawal"))) {
        if (group == QLatin1String("Withdrawal"))
            answerLine(records.withdrawals, QStringLiteral("WithdrawalsDB"), field, current, slot);
        return;
    }
    if (name.contains(QLatin1String("User"))) {
        if (group != QLatin1String("User"))
            return;
        if (const QString* value = variable(records.user, field))
            slot = *value;
        return;
    }
    if (name.contains(QLatin1String("Client"))) {
        // A default TCustomer is used only to check that the field is a Variable1 to Variable5
        // name before the customers are looked at.
        if (group != QLatin1String("Client") || !variable(TCustomer(), field))
            return;
        if (records.customers.empty()) {
            slot = QString();
            return;
        }
        // The current client comes from "ClientsDB", clamped like the line datasets.
        const int at = std::clamp(current.value(QStringLiteral("ClientsDB"), 0), 0, int(records.customers.size()) - 1);
        slot = *variable(records.customers[size_t(at)], field);
    }
}

int TInvoiceReportData::recordCount(const QString& dataset) const
{
    // These are the three dataset names that ReportGetValue reads positions for; any other name
    // has no records.
    if (dataset == QLatin1String("DepositsDB"))
        return int(records_.deposits.size());
    if (dataset == QLatin1String("WithdrawalsDB"))
        return int(records_.withdrawals.size());
    if (dataset == QLatin1String("ClientsDB"))
        return int(records_.customers.size());
    return 0;
}

void TInvoiceReportData::getValue(const QString& name, const QHash<QString, int>& records,
                                  std::optional<QString>& slot) const
{
    ReportGetValue(records_, name, records, slot);
}

TInvoiceSaveResult SaveInvoice(orm::RestClient& client, const TInvoiceSave& save, qint64* id)
{
    QJsonObject answer;
    // The invoice is sent as JSON to the ServiceInvoiceSave service, and the reply is read into
    // answer.
    const int status = client.postService(QStringLiteral("ServiceInvoiceSave"), InvoiceSaveToJson(save), &answer);
    // Only status 200 with a positive ID counts as saved, and only then is *id written. A 200
    // without an ID is a failure.
    if (status == 200 && answer.value(QStringLiteral("ID")).toInteger() > 0) {
        *id = answer.value(QStringLiteral("ID")).toInteger();
        return TInvoiceSaveResult::Saved;
    }
    // 409 is told apart from all other failures.
    return status == 409 ? TInvoiceSaveResult::BilledElsewhere : TInvoiceSaveResult::Failed;
}

int ZoomUp(int percent)
{
    // Moves up to the next step: 120 gives 150, 100 gives 150, and anything from 150 up gives 200.
    if (percent < 50)
        return 50;
    if (percent < 100)
        return 100;
    if (percent < 150)
        return 150;
    return 200;
}

int ZoomDown(int percent)
{
    // Moves down one step inside the steps: 100 gives 50 and 120 gives 100. Values up to 50 or
    // above 200 come back unchanged, so 40 stays 40 and 250 stays 250.
    if (percent > 50 && percent <= 100)
        return 50;
    if (percent > 100 && percent <= 150)
        return 100;
    if (percent > 150 && percent <= 200)
        return 150;
    return percent;
}

}  // namespace qvinvoices
