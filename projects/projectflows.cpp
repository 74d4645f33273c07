/*
 * Converts the amounts and dates of a project's cash flows and B flows between their stored and
 * shown forms, loads both kinds and writes them back in the editor's save. A load keeps the shown
 * value text through QuoteText and derives a picture from its sign. A save deletes the removed
 * rows, then compares each row with its copy in `loaded`, found by LoadedRow, through the rows'
 * defaulted ==; a changed stored row is retrieved first and only the fields whose cells differ are
 * overwritten. B flows keep title, date and value as enciphered blobs: the record is written first
 * for its ID, then each changed field goes through updateBlob. RefreshFlowInvoiceLinks updates
 * only the invoice IDs of rows already loaded.
 */
#include "projects/projectflows.h"

#include "data/numbers.h"
#include "data/records.h"
#include "data/textcipher.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"


namespace qvprojects {

int FlowPicture(const QString& value)
{
    // The text is read through DecimalTextToFloat: "12.50" gives 2, "-3" gives 1 and "0" gives 0.
    const double v = DecimalTextToFloat(value);
    return v > 0 ? 2 : v < 0 ? 1 : 0;
}

// A billed flow's picture moves up by 2: a positive billed flow shows 4, a negative one 3 and a
// zero one 2.
int LoadedFlowPicture(const TFlowRow& row) { return FlowPicture(row.value) + (row.invoiced() ? 2 : 0); }

QString QuoteText(const QString& stored) { return ShownAmountText(stored); }

// The text is kept exactly as typed and only the picture is recomputed; whether it is an amount
// the cell takes is decided later, by StoredQuote in the save.
void TakeTypedAmount(const QString& typed, QString* value, int* picture)
{
    *value = typed;
    *picture = FlowPicture(typed);
}

// Three outcomes: a blank or whitespace-only cell gives an empty text, a text ReadTypedAmount
// reports a fault for gives nullopt, which fails the save, and anything else gives
// ReadTypedAmount's stored form.
std::optional<QString> StoredQuote(const QString& shown)
{
    if (shown.trimmed().isEmpty())
        return QString();
    TTypedAmount amount = ReadTypedAmount(shown);
    if (amount.fault != AmountFault::None)
        return std::nullopt;
    return std::move(amount.stored);
}

QString FlowBDateText(const QDate& day) { return day.toString(QStringLiteral("dd/MM/yyyy")); }

// Writing pads day and month to two digits while reading takes the single-letter d/M pattern,
// which accepts the padded and unpadded forms alike; surrounding spaces are trimmed, and an
// unreadable text gives an invalid QDate.
QDate FlowBDate(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("d/M/yyyy")); }

bool LoadProjectCashFlows(orm::RestClient& client, qint64 projectId, QList<TFlowRow>* rows)
{
    rows->clear();
    // Columns are read by position, so the SELECT order and the indices below must stay in step;
    // rows are cleared first, so a failed query leaves the list empty.
    const auto table = client.query(
        QStringLiteral("SELECT ID, Title, Date, Value, IDInvoice, SKU, IDUser, IDCustomer FROM ProjectsFlows "
                       "WHERE IDProject = ? ORDER BY Date ASC, ID ASC"),
        {projectId});
    if (!table)
        return false;
    rows->reserve(table->rowCount());
    for (int r = 0; r < table->rowCount(); ++r) {
        TFlowRow f;
        f.rowId = table->int64(r, 0);
        f.title = table->text(r, 1);
        f.date = table->text(r, 2);
        f.value = QuoteText(table->text(r, 3));
        f.invoiceId = table->int64(r, 4);
        f.sku = table->text(r, 5);
        f.userId = table->int64(r, 6);
        f.customerId = table->int64(r, 7);
        // The picture is worked out only after invoiceId is set, because LoadedFlowPicture reads
        // invoiced() to add the billed shift.
        f.picture = LoadedFlowPicture(f);
        rows->append(f);
    }
    return true;
}

bool LoadProjectCashFlowsB(orm::RestClient& client, qint64 projectId, QList<TFlowBRow>* rows)
{
    rows->clear();
    // B flows come in ID order, not by date: their dates are enciphered, so the query cannot sort
    // on them.
    const auto table = client.query(
        QStringLiteral("SELECT ID, ddd, eee, fff, bbb, ccc FROM ProjectsFlowsB WHERE aaa = ? ORDER BY ID"),
        {projectId});
    if (!table)
        return false;
    rows->reserve(table->rowCount());
    const TextFieldDecipherer cipher;
    for (int r = 0; r < table->rowCount(); ++r) {
        TFlowBRow f;
        f.rowId = table->int64(r, 0);
        f.userId = table->int64(r, 4);
        f.customerId = table->int64(r, 5);
        QString amount;
        // The && chain stops at the first field that does not decipher, so the later fields of
        // that row are not tried.
        const bool readable = cipher.decipher(table->value(r, 1), &f.title)
                              && cipher.decipher(table->value(r, 2), &f.date)
                              && cipher.decipher(table->value(r, 3), &amount);
        if (readable) {
            f.value = QuoteText(amount);
            // The picture is taken from the deciphered amount itself, not from the shown text.
            f.picture = FlowPicture(amount);
        } else {
            // A row that does not decipher keeps only its ID and people; the initializer follows
            // TFlowBRow's field order (rowId, title, userId, customerId, date, value, picture,
            // damaged), so every text is blank, the picture 0 and damaged true.
            f = TFlowBRow{f.rowId, QString(), f.userId, f.customerId, QString(), QString(), 0, true};
        }
        rows->append(f);
    }
    return true;
}

// Only invoiceId changes; a row with no stored ID, or whose ID the query does not return, keeps
// its own. Each stored row is matched against every listed row.
bool RefreshFlowInvoiceLinks(orm::RestClient& client, qint64 projectId, QList<TFlowRow>& rows)
{
    const auto table =
        client.query(QStringLiteral("SELECT ID, IDInvoice FROM ProjectsFlows WHERE IDProject = ?"), {projectId});
    if (!table)
        return false;
    for (int r = 0; r < table->rowCount(); ++r) {
        const qint64 id = table->int64(r, 0);
        for (TFlowRow& f : rows)
            if (f.rowId > 0 && f.rowId == id)
                f.invoiceId = table->int64(r, 1);
    }
    return true;
}

bool SaveProjectCashFlows(orm::RestClient& client, qint64 projectId, const QList<TFlowRow>& rows,
                          const QList<TFlowRow>& loaded, const QList<qint64>& removed, const TPeople& users,
                          const TPeople& customers, const QList<qint64>& unbilled)
{
    if (!DeleteProjectRows(client, QStringLiteral("ProjectsFlows"), QStringLiteral("IDProject"), removed, projectId))
        return false;
    for (const TFlowRow& row : rows) {
        const TFlowRow* was = LoadedRow(loaded, row.rowId);
        // A flow still pointing at an invoice removed in the window must be written even when it
        // equals its loaded copy.
        const bool billingGone = row.invoiceId > 0 && unbilled.contains(row.invoiceId);
        if (was && *was == row && !billingGone)
            continue;
        TSQLProjectsFlows flow;
        // A stored row is read back first, so the fields not touched below keep their stored
        // values; a new row starts from a default record.
        if (was && !client.retrieve(row.rowId, flow))
            return false;
        flow.IDProject = qint32(projectId);
        // A person cell left as loaded keeps the stored ID, even when that person is no longer
        // among the project's.
        if (!was || row.userId != was->userId)
            flow.IDUser = qint32(PersonOrNobody(users, row.userId));
        if (!was || row.customerId != was->customerId)
            flow.IDCustomer = qint32(PersonOrNobody(customers, row.customerId));
        // Both -1 (a flow added here, its invoice unknown) and an invoice removed in the window
        // are stored as 0, not billed.
        if (!was || row.invoiceId != was->invoiceId || billingGone)
            flow.IDInvoice = qint32(row.invoiceId < 0 || billingGone ? 0 : row.invoiceId);
        if (!was || row.sku != was->sku)
            flow.SKU = row.sku;
        if (!was || row.title != was->title)
            flow.Title = row.title;
        if (!was || row.date != was->date)
            flow.Date = row.date;
        // Only a changed value goes through StoredQuote, so a stored text the cell shows another
        // way is kept; a refused text fails the whole save.
        if (!was || row.value != was->value) {
            const std::optional<QString> value = StoredQuote(row.value);
            if (!value)
                return false;
            flow.Value = *value;
        }
        if (!WriteProjectRow(client, flow, row.rowId))
            return false;
    }
    return true;
}

bool SaveProjectCashFlowsB(orm::RestClient& client, qint64 projectId, const QList<TFlowBRow>& rows,
                           const QList<TFlowBRow>& loaded, const QList<qint64>& removed, const TPeople& users,
                           const TPeople& customers)
{
    if (!DeleteProjectRows(client, QStringLiteral("ProjectsFlowsB"), QStringLiteral("aaa"), removed, projectId))
        return false;
    const orm::TableInfo& table = TSQLProjectsFlowsB::info();
    for (const TFlowBRow& row : rows) {
        const TFlowBRow* was = LoadedRow(loaded, row.rowId);
        // Damaged rows are never written, so their blank cells never replace the enciphered fields
        // stored for them.
        if (row.damaged || (was && *was == row))
            continue;
        const bool valueChanged = !was || row.value != was->value;
        // An unchanged value is written from its text as loaded; only a changed one goes through
        // StoredQuote, and a refused one fails the save.
        const std::optional<QString> value = valueChanged ? StoredQuote(row.value) : row.value;
        if (!value)
            return false;
        TSQLProjectsFlowsB flow;
        if (was && !client.retrieve(row.rowId, flow))
            return false;
        // aaa takes the project ID, the same column the load filters on and the deletions above
        // are scoped by.
        flow.aaa = qint32(projectId);
        if (!was || row.userId != was->userId)
            flow.bbb = qint32(PersonOrNobody(users, row.userId));
        if (!was || row.customerId != was->customerId)
            flow.ccc = qint32(PersonOrNobody(customers, row.customerId));
        // The record is written before its blobs because updateBlob needs the row's ID, which a
        // new row gets only here.
        const qint64 id = WriteProjectRow(client, flow, row.rowId);
        if (id <= 0)
            return false;
        // Only the enciphered fields that changed are written again.
        const QPair<const char*, QString> fields[] = {{"ddd", row.title}, {"eee", row.date}, {"fff", *value}};
        const QString before[] = {was ? was->title : QString(), was ? was->date : QString(),
                                  was ? was->value : QString()};
        // For a new row every field is written. For a changed value the stored form is compared
        // with the text as loaded, so a cell typed from "1.00" to "1" whose stored form is "1.00"
        // again is not rewritten.
        for (int i = 0; i < 3; ++i)
            if ((!was || fields[i].second != before[i])
                && !client.updateBlob(table, id, QString::fromLatin1(fields[i].first),
                                      EncipherTextField(fields[i].second)))
                return false;
    }
    return true;
}

}  // namespace qvprojects
