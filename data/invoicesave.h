#pragma once

// Storing an invoice in one go: the rows of a new invoice (its kind in the
// pick list, the invoice, its issuing user, its recipients) and the billing
// of its cash flows, after the unbilling and deletion of the invoice it
// replaces. The server runs WriteInvoice inside one transaction, so a
// failure anywhere leaves the stored invoice as it was.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace orm {
class Database;
}

struct TInvoiceSaveRecipient {
    qint64 id = 0;  // Contacts row
    QString variables[3];
};

// A billed flow whose amount the invoice changed: its new Value text.
struct TInvoiceSaveAmount {
    qint64 flow = 0;
    QString value;
};

struct TInvoiceSave {
    qint64 replaceId = 0;   // the stored invoice this one replaces; 0 for none
    qint64 projectId = 0;
    QString kind;            // added to ListInvoicesTypes when no title folds alike
    QVariantMap invoice;     // ProjectsInvoices columns (IDProject is set from projectId)
    qint64 userId = 0;
    QString userVariables[3];
    std::vector<TInvoiceSaveRecipient> recipients;
    std::vector<qint64> flows;  // ProjectsFlows rows to bill
    std::vector<TInvoiceSaveAmount> amounts;  // of billed flows, stored with the billing
};

enum class TInvoiceSaveResult { Saved, BilledElsewhere, OtherProject, Invalid, Failed };

// The request body of the service and back; false for a body that is not one
// (an "ID" among the invoice's columns included).
QByteArray InvoiceSaveToJson(const TInvoiceSave& save);
bool InvoiceSaveFromJson(const QByteArray& json, TInvoiceSave* save);

// Runs the writes on the database's writer; the caller holds the transaction
// and rolls it back unless the answer is Saved. Before anything is written:
// an invoice column that ProjectsInvoices lacks, or a value that is not a
// whole number in one of its integer columns, gives Invalid; a replaced
// invoice of another project gives OtherProject, and one that is gone
// Failed. A flow that is not of the project or is billed by another invoice
// gives BilledElsewhere. An amount that an amount field would not take, or
// one given for a flow the invoice does not bill, gives Invalid.
TInvoiceSaveResult WriteInvoice(orm::Database& db, const TInvoiceSave& save, qint64* newId);
