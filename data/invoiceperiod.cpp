/*
 * Builds the SQL text and bound values that the invoice count and the invoice list share.
 */
#include "data/invoiceperiod.h"

QString IssuedInvoicesJoin()
{
    return QStringLiteral("ProjectsInvoices JOIN InvoicesUsers ON InvoicesUsers.IDInvoice = ProjectsInvoices.ID");
}

QString IssuedInPeriodCondition()
{
    return QStringLiteral("ProjectsInvoices.Date COLLATE BINARY >= ? AND ProjectsInvoices.Date COLLATE BINARY <= ?");
}

QVariantList IssuedPeriodBounds(const QDateTime& from, const QDateTime& to)
{
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    // Equal instants count as ordered, and swapped bounds are put back in order.
    const bool ordered = !(to < from);
    return {(ordered ? from : to).toString(format), (ordered ? to : from).toString(format)};
}
