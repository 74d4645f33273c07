/*
 * Reads billed amounts exactly into cents, finds line years from date cells, and turns the
 * builder's value rows into invoice records whose totals are the sums of the printed lines.
 * ReadAmount is the one reading that every other amount check goes through, so LeftOutRows,
 * UndatedRows and DrawLines agree on which rows bill. ReportGetValue and TInvoiceReportData then
 * serve those records to the report engine by variable name and dataset record number. SaveInvoice
 * posts the invoice to the server, and ZoomUp and ZoomDown step the preview between 50, 100, 150
 * and 200 percent.
 */
#include "invoicing/invoicereport.h"

#include "data/exactamount.h"
#include "data/messages.h"
#include "platform/orm/restclient.h"

#include <QRegularExpression>

namespace qvinvoices {

TAmountReading ReadAmount(const QString& text)
{
    // Read as written, never through a double: "1.005" is 1.01 and an
    // 18-digit amount keeps its cents.
    const std::optional<TExactAmount> value = TExactAmount::Read(text);
    if (!value)
        return {std::nullopt, MSG_INVOICENOTANAMOUNT};
    const std::optional<qint64> cents = value->cents();
    // Both bounds are strict: 999999999999999999 cents (18 digits) bills and 1000000000000000000
    // is refused; a reading whose cents() gives nothing gets the same too-large reason.
    if (!cents || *cents >= kMaxBilledCents || *cents <= -kMaxBilledCents)
        return {std::nullopt, MSG_INVOICETOOLARGE};
    return {cents, QString()};
}

// Every unbillable text gives 0, so the result alone does not tell an unreadable amount from a
// real 0.
qint64 AmountCents(const QString& text) { return ReadAmount(text).cents.value_or(0); }

QString UnbilledReason(const QString& value)
{
    const TAmountReading amount = ReadAmount(value);
    // An unreadable amount is named with the reason ReadAmount gave; only a readable 0 gets the
    // zero message, which is how UnbilledReason("0") yields that message alone.
    if (!amount.cents)
        return MSG_INVOICEAMOUNTIS.arg(value, amount.problem);
    if (*amount.cents == 0)
        return MSG_INVOICEAMOUNTZERO;
    return QString();
}

std::optional<int> LineYear(const QString& date, const QDate& today)
{
    // Day and month take one or two digits and the year two or four (three digits do not match),
    // with blanks allowed around the date: " 5/3/24 " matches.
    static const QRegularExpression dmy(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})\\s*$"));
    const QRegularExpressionMatch m = dmy.match(date);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    if (m.capturedLength(3) == 2) {
        // The century that puts the year within 50 years of today's.
        const int base = today.year() - 50;
        // With today in 2024, base is 1974 and its century 1900: "99" gives 1999, which stays, and
        // "30" gives 1930, below 1974, so 2030; two-digit years fall in 1974 to 2073.
        year += base - base % 100;
        if (year < base)
            year += 100;
    }
    // The year is checked together with its day and month, so 31/2/2024 or 0/1/2024 give nothing
    // though they match the pattern.
    if (!QDate(year, m.captured(2).toInt(), m.captured(1).toInt()).isValid())
        return std::nullopt;
    return year;
}

namespace {

// A row as the messages name it: its description (or code), date and value.
QString rowName(const TValueRow& row)
{
    const QString title = row.description.isEmpty() ? row.sku : row.description;
    return MSG_INVOICEROWNAME.arg(title.left(60), row.date, row.value);
}

}  // namespace

QStringList LeftOutRows(const std::vector<TValueRow>& rows)
{
    QStringList out;
    for (const TValueRow& row : rows) {
        if (!row.ticked)
            continue;
        // The check goes by the sign picture as loaded, not the amount now: a row loaded non-zero
        // and edited to 0 is not listed here, and DrawLines makes it a 0.00 withdrawal line.
        const TAmountReading amount = ReadAmount(row.value);
        if (!amount.cents)
            out << QStringLiteral("%1: %2").arg(rowName(row), amount.problem);
        else if (row.sign == 0)
            out << MSG_INVOICEROWZERO.arg(rowName(row));
    }
    return out;
}

QStringList UndatedRows(const std::vector<TValueRow>& rows, const QDate& today)
{
    QStringList out;
    // Rows with a zero sign picture are skipped, but a row with an unreadable amount is still
    // checked for its date.
    for (const TValueRow& row : rows)
        if (row.ticked && row.sign != 0 && !LineYear(row.date, today))
            out << rowName(row);
    return out;
}

QString CentsText(qint64 cents) { return TExactAmount::FromCents(cents).text(2); }

bool DrawLines(const std::vector<TValueRow>& rows, TInvoiceRecords* records, const QDate& today)
{
    // Each line stands where the sign of its amount puts it, as the amount
    // now reads (an edit to the other sign moves it), and prints its
    // magnitude there; each total is the sum of its lines as printed. A
    // stored invoice is drawn again by the same rule (BilledLineIsDeposit),
    // so it shows the same lines under the same totals.
    TExactAmount deposits;
    TExactAmount withdrawals;
    // Lines are appended to the records while the totals count only this call's rows, so the
    // records must start empty (TInvoiceRecords::clear) for the totals to match the lines.
    for (const TValueRow& row : rows) {
        const std::optional<qint64> amount = ReadAmount(row.value).cents;
        if (!row.ticked || row.sign == 0 || !amount)
            continue;
        const qint64 cents = *amount;
        // Negation cannot overflow, as ReadAmount keeps cents strictly between -10^18 and 10^18;
        // -1250 cents becomes a deposit line reading "12.50".
        const qint64 magnitude = cents < 0 ? -cents : cents;
        TEntrataUscita line;
        line.flowId = row.flowId;
        line.SKU = row.sku;
        line.Description = row.description;
        line.Date = row.date;
        const std::optional<int> year = LineYear(row.date, today);
        line.Year = year ? QString::number(*year) : row.date;
        line.Amount = CentsText(magnitude);
        if (BilledLineIsDeposit(cents)) {
            deposits += TExactAmount::FromCents(magnitude);
            records->deposits.push_back(std::move(line));
        } else {
            withdrawals += TExactAmount::FromCents(magnitude);
            records->withdrawals.push_back(std::move(line));
        }
    }
    records->invoice.TotalDeposits = deposits.text(2);
    records->invoice.TotalWithdrawals = withdrawals.text(2);
    // Withdrawals minus deposits, exactly: 100.00 against 30.00 gives 70.00 and true; 30.00
    // against 100.00 gives false.
    return (withdrawals + -deposits).sign() >= 0;
}

namespace {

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
    // A default line tells whether the field is known before any line is needed, so an unknown
    // field leaves the slot untouched even with no lines.
    static const TEntrataUscita none;
    const QString* value = lineField(none, field);
    if (!value)
        return;
    if (lines.empty()) {
        slot = QString();
        return;
    }
    const int at = std::clamp(current.value(dataset, 0), 0, int(lines.size()) - 1);
    slot = *lineField(lines[size_t(at)], field);
}

}  // namespace

void ReportGetValue(const TInvoiceRecords& records, const QString& name, const QHash<QString, int>& current,
                    std::optional<QString>& slot)
{
    if (!slot)
        slot = QString();
    // Split at the first dot: "Invoice.TotalDeposits" gives group "Invoice" and field
    // "TotalDeposits"; everything after that dot is the field.
    const QString group = name.section(QLatin1Char('.'), 0, 0);
    const QString field = name.section(QLatin1Char('.'), 1);
    // Branches test for their word anywhere in the name, in this order, and the first match
    // decides: "Deposit.Invoice" lands here and, its group not being Invoice, leaves the slot as
    // it was.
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
        // A default customer checks the field name first, so an unknown Client field leaves the
        // slot even when there are no recipients.
        if (group != QLatin1String("Client") || !variable(TCustomer(), field))
            return;
        if (records.customers.empty()) {
            slot = QString();
            return;
        }
        const int at = std::clamp(current.value(QStringLiteral("ClientsDB"), 0), 0, int(records.customers.size()) - 1);
        slot = *variable(records.customers[size_t(at)], field);
    }
}

int TInvoiceReportData::recordCount(const QString& dataset) const
{
    if (dataset == QLatin1String("DepositsDB"))
        return int(records_.deposits.size());
    if (dataset == QLatin1String("WithdrawalsDB"))
        return int(records_.withdrawals.size());
    if (dataset == QLatin1String("ClientsDB"))
        return int(records_.customers.size());
    return 0;
}

// records_ is a reference, so the records given to the constructor must outlive this data source.
void TInvoiceReportData::getValue(const QString& name, const QHash<QString, int>& records,
                                  std::optional<QString>& slot) const
{
    ReportGetValue(records_, name, records, slot);
}

TInvoiceSaveResult SaveInvoice(orm::RestClient& client, const TInvoiceSave& save, qint64* id)
{
    QJsonObject answer;
    // Only a 200 answer with an ID above 0 counts as saved; a 200 without one is Failed, 409 alone
    // means billed elsewhere, and `id` is written only on success.
    const int status = client.postService(QStringLiteral("ServiceInvoiceSave"), InvoiceSaveToJson(save), &answer);
    if (status == 200 && answer.value(QStringLiteral("ID")).toInteger() > 0) {
        *id = answer.value(QStringLiteral("ID")).toInteger();
        return TInvoiceSaveResult::Saved;
    }
    return status == 409 ? TInvoiceSaveResult::BilledElsewhere : TInvoiceSaveResult::Failed;
}

int ZoomUp(int percent)
{
    // Values of 150 and above give 200, so 250 steps down to 200; 120 gives 150.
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
    // Each range steps to the next lower stop: 75 gives 50 and 150 gives 100; 50 or below and
    // anything above 200 come back unchanged.
    if (percent > 50 && percent <= 100)
        return 50;
    if (percent > 100 && percent <= 150)
        return 100;
    if (percent > 150 && percent <= 200)
        return 150;
    return percent;
}

}  // namespace qvinvoices
