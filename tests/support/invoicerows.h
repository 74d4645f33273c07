#pragma once

// Rows the summaries and the invoice list are tested over: an invoice of a
// project issued by a user, and the summary row of a user.

#include "data/records.h"
#include "platform/orm/database.h"

#include <QList>

namespace qvtest {

// Stores the invoice and its InvoicesUsers row naming the issuing user;
// answers the invoice's ID.
inline qint64 AddIssuedInvoice(orm::Database& db, TSQLProjectsInvoices invoice, qint64 user)
{
    const qint64 id = db.add(invoice);
    TSQLInvoicesUsers issued;
    issued.IDInvoice = qint32(id);
    issued.IDUser = qint32(user);
    db.add(issued);
    return id;
}

// The row of the user among a summary's rows; null when the user has none.
template <class Row>
const Row* RowOfUser(const QList<Row>& rows, qint64 user)
{
    for (const Row& r : rows)
        if (r.userId == user)
            return &r;
    return nullptr;
}

}  // namespace qvtest
