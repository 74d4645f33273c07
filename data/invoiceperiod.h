#pragma once

// Which invoices a user issued in a period. The invoice summary counts them
// and the invoice list opened from that count lists them: both take the
// join, the condition and the bound values from here, so that the list
// shows exactly the invoices counted. The dates are compared as stored
// texts in byte order (COLLATE BINARY), as every report compares its
// period, never by a column's own collation: ISO8601 would take a date
// stored without its time as that day's midnight, and an unreadable one as
// earlier than any bound.

#include <QDateTime>
#include <QString>
#include <QVariantList>

// The invoices with their issuing users: "ProjectsInvoices JOIN
// InvoicesUsers ..." (an invoice issued twice by one user counts twice, and
// is listed twice).
QString IssuedInvoicesJoin();
// The period condition on ProjectsInvoices.Date, two bound values.
QString IssuedInPeriodCondition();
// The two bound values of the condition: the earlier and the later of the
// two instants as 19-character ISO texts, both included.
QVariantList IssuedPeriodBounds(const QDateTime& from, const QDateTime& to);
