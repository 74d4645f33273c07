#pragma once

// The money of a project in its editor: the cash flows and the hidden B
// flows as the two grids hold them, their loads and their steps of the
// editor's save.
//
// Flows are listed whatever became of their user or customer (the person
// cell is then empty), so that a save never loses a flow it did not show.
// A B flow whose enciphered fields do not decipher is listed blank and
// read-only, and is never written back from those blanks.

#include "projects/projectrows.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace orm {
class RestClient;
}

namespace qvprojects {

struct TFlowRow {
    qint64 rowId = 0;  // ProjectsFlows.ID; 0 for a flow added here
    QString sku;
    QString title;
    qint64 userId = 0;  // a person of the project, or nobody
    qint64 customerId = 0;
    QString date;   // stored form
    QString value;  // the amount as shown
    // IDInvoice: -1 while unknown (a flow added here), 0 not billed, else the invoice.
    qint64 invoiceId = -1;
    int picture = 0;
    bool invoiced() const { return invoiceId > 0; }
    bool operator==(const TFlowRow&) const = default;
};

struct TFlowBRow {
    qint64 rowId = 0;  // ProjectsFlowsB.ID; 0 for a flow added here
    QString title;
    qint64 userId = 0;
    qint64 customerId = 0;
    QString date;   // the short date text that is enciphered ("dd/MM/yyyy")
    QString value;  // the amount as shown
    int picture = 0;
    bool damaged = false;  // its fields did not decipher
    bool operator==(const TFlowBRow&) const = default;
};

// The picture of a flow by the sign of its value: 2 above 0, 1 below, 0 for
// 0 or a text that is no amount.
int FlowPicture(const QString& value);
// The picture a loaded cash flow shows: a billed one two further on.
int LoadedFlowPicture(const TFlowRow& row);
// The amount a grid's amount cell shows for a stored one: "." and two
// decimals when that is the same value, else the stored text as it is (a
// text that is no amount, more decimals or digits than a cell takes), which
// the save keeps unless the cell is changed.
QString QuoteText(const QString& stored);
// A typed amount into a flow's value and picture: the cell keeps the text
// as typed, every keystroke of it; OK refuses a text that is no amount the
// cell takes (see ReadTypedAmount) before anything is written.
void TakeTypedAmount(const QString& typed, QString* value, int* picture);
// The text the save stores for an amount cell changed in the window: an
// amount with "." and two decimals, a blank cell as blank (no quote given;
// every reader takes it for 0); nothing when the cell's text is refused.
std::optional<QString> StoredQuote(const QString& shown);
// The date of a B flow as it is enciphered.
QString FlowBDateText(const QDate& day);
QDate FlowBDate(const QString& text);

// The project's cash flows by date. False when the query failed (no rows).
bool LoadProjectCashFlows(orm::RestClient& client, qint64 projectId, QList<TFlowRow>* rows);
// The project's B flows, each field deciphered once. False when the query
// failed (no rows).
bool LoadProjectCashFlowsB(orm::RestClient& client, qint64 projectId, QList<TFlowBRow>* rows);
// Gives the rows of stored flows the invoice their stored row has now;
// pictures and flows added here stay as they are.
bool RefreshFlowInvoiceLinks(orm::RestClient& client, qint64 projectId, QList<TFlowRow>& rows);

// Save steps, inside the editor's transaction: the stored rows removed here
// are deleted, every new row is added. A stored row equal to its row in
// `loaded` (the rows as the window loaded them) is not written; one that
// differs takes over only the cells that differ, so a stored value a cell
// shows otherwise (an amount written another way, a person no longer among
// the project's) stays. A person cell the user set to nobody in the
// project's lists is written as -1; a flow billed to one of `unbilled`
// invoices (removed in the window) is written unbilled.
bool SaveProjectCashFlows(orm::RestClient& client, qint64 projectId, const QList<TFlowRow>& rows,
                          const QList<TFlowRow>& loaded, const QList<qint64>& removed, const TPeople& users,
                          const TPeople& customers,
                          const QList<qint64>& unbilled);
// The B flows: each record with its three enciphered fields; damaged rows
// are left as they are stored.
bool SaveProjectCashFlowsB(orm::RestClient& client, qint64 projectId, const QList<TFlowBRow>& rows,
                           const QList<TFlowBRow>& loaded, const QList<qint64>& removed, const TPeople& users,
                           const TPeople& customers);

// The row of a stored ID among rows as loaded; null for a row added since.
template <class Row>
const Row* LoadedRow(const QList<Row>& loaded, qint64 rowId)
{
    if (rowId <= 0)
        return nullptr;
    for (const Row& r : loaded)
        if (r.rowId == rowId)
            return &r;
    return nullptr;
}

}  // namespace qvprojects
