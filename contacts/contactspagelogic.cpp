#include "contacts/contactspagelogic.h"

#include "data/records.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "frame/boundids.h"

namespace qvcontacts {

namespace {

// The map search service; the path and the query keys are the ones the
// service has always been called with.
const char kMapSearch[] = "https://maps.google.com/maps?f=q&hl=it&q=";

// The in-use test, the same three tables the list query counts.
const char kNotInUse[] =
    " AND NOT EXISTS (SELECT 1 FROM ProjectsCustomers WHERE ProjectsCustomers.IDCustomer = Contacts.ID)"
    " AND NOT EXISTS (SELECT 1 FROM InvoicesCustomers WHERE InvoicesCustomers.IDCustomer = Contacts.ID)"
    " AND NOT EXISTS (SELECT 1 FROM ProjectsFlows WHERE ProjectsFlows.IDCustomer = Contacts.ID)";

}  // namespace

QList<TListColumn> ContactsColumns()
{
    using K = TListColumnKind;
    return {
        {QStringLiteral("clmContactID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clmContactNumber"), QStringLiteral("#"), K::Number, 30, true},
        {QStringLiteral("clmContactCheck"), QString(), K::Check, 22, false},
        {QStringLiteral("clmContactImage"), QString(), K::Picture, 20, true},
        {QStringLiteral("clmContactLastName"), QStringLiteral("Last Name"), K::Text, 130, true},
        {QStringLiteral("clmContactName"), QStringLiteral("Name"), K::Text, 130, true},
        {QStringLiteral("clmContactCompany"), QStringLiteral("Company"), K::Text, 150, true},
        {QStringLiteral("clmContactCity"), QStringLiteral("City"), K::Text, 100, true},
        {QStringLiteral("clmContactEMail"), QStringLiteral("EMail"), K::Link, 120, true},
        {QStringLiteral("clmContactMobile"), QStringLiteral("Mobile"), K::Text, 90, false},
        {QStringLiteral("clmContactTelephone"), QStringLiteral("Telephone"), K::Text, 90, false},
        {QStringLiteral("clmContactNote"), QStringLiteral("Note"), K::Memo, -1, false},
    };
}

QList<int> ContactsSearchColumns()
{
    return {clmContactLastName, clmContactName,   clmContactCompany,   clmContactCity,
            clmContactEMail,    clmContactMobile, clmContactTelephone, clmContactNote};
}

QString ContactsQuerySql()
{
    // A work value stands in for an empty private one, and whether a contact
    // is in use matters only as yes or no: both are worked out here, so the
    // rows carry ten values instead of sixteen. Each of the three link tables
    // is read once into a set that every contact is looked up in; joining
    // them instead would make one row per combination of a contact's
    // projects, invoices and flows (a customer of thousands of each: billions
    // of rows). Contacts that agree in the three name columns make one row,
    // in use when any of them is.
    return QStringLiteral(
        "SELECT Contacts.ID, Contacts.PrivateLastName, Contacts.PrivateFirstName, Contacts.WorkCompany, "
        "COALESCE(NULLIF(Contacts.PrivateCity, ''), Contacts.WorkCity) AS City, "
        "COALESCE(NULLIF(Contacts.PrivateEMail, ''), Contacts.WorkEMail) AS EMail, "
        "COALESCE(NULLIF(Contacts.PrivateMobile, ''), Contacts.WorkMobile) AS Mobile, "
        "COALESCE(NULLIF(Contacts.PrivateTelephone, ''), Contacts.WorkTelephone) AS Telephone, "
        "Contacts.Role, "
        "TOTAL(Contacts.ID IN (SELECT IDCustomer FROM ProjectsCustomers) "
        "OR Contacts.ID IN (SELECT IDCustomer FROM InvoicesCustomers) "
        "OR Contacts.ID IN (SELECT IDCustomer FROM ProjectsFlows)) > 0 AS InUse "
        "FROM Contacts "
        "GROUP BY Contacts.PrivateLastName, Contacts.PrivateFirstName, Contacts.WorkCompany");
}

TListRows BuildContactRows(const orm::ResultTable& table, int roleFilterItem)
{
    // Columns by position, as the query above lists them.
    enum { cID, cLastName, cFirstName, cCompany, cCity, cEMail, cMobile, cTelephone, cRole, cInUse, cCount };
    // Text slots of the grid: the text columns from 4 on.
    enum { sLastName, sName, sCompany, sCity, sEMail, sMobile, sTelephone, sNote, sCount };

    TListRows rows(sCount);
    if (table.columnCount() < cCount)
        return rows;
    // The grid reads the texts from the table when it shows them; the note
    // column has no text of its own on this page.
    const int bound[][2] = {{sLastName, cLastName}, {sName, cFirstName},  {sCompany, cCompany},
                            {sCity, cCity},         {sEMail, cEMail},     {sMobile, cMobile},
                            {sTelephone, cTelephone}};
    for (const auto& [slot, column] : bound)
        rows.bindSlot(slot, table, column);
    rows.reserve(table.rowCount());
    const orm::ResultColumn& ids = table.column(cID);
    const orm::ResultColumn& roles = table.column(cRole);
    const orm::ResultColumn& inUses = table.column(cInUse);
    for (int r = 0; r < table.rowCount(); ++r) {
        const qint64 role = roles.int64(r);
        if (roleFilterItem >= 1 && role != roleFilterItem - 1)
            continue;
        const bool inUse = inUses.int64(r) != 0;
        rows.appendFrom(ids.int64(r), r, int(role * 2 + (inUse ? 1 : 0)));
    }
    return rows;
}

TContactsDeletePlan PlanContactsDelete(const TListGridModel& grid)
{
    TContactsDeletePlan plan;
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (!grid.isChecked(row))
            continue;
        plan.anyTicked = true;
        if (IsLockedPicture(grid.picture(row)))
            plan.anyLocked = true;
        else
            plan.ids.append(grid.rowId(row));
    }
    return plan;
}

TContactsDeleteResult DeleteContacts(orm::RestClient& client, const QList<qint64>& ids)
{
    TContactsDeleteResult result;
    if (ids.isEmpty()) {
        result.ok = true;
        return result;
    }
    const orm::TableInfo& table = TSQLContacts::info();
    if (!client.transactionBegin(table))
        return result;
    bool ok = true;
    for (qsizetype from = 0; ok && from < ids.size(); from += kBoundIdChunk) {
        const QList<qint64> chunk = ids.mid(from, kBoundIdChunk);
        const QVariantList values = BoundIds(chunk);
        const QString in = QStringLiteral("ID IN (") + SqlPlaceholders(chunk.size()) + QLatin1Char(')');
        ok = client.recordsDelete(QStringLiteral("Contacts"), in + QLatin1String(kNotInUse), values);
        if (!ok)
            break;
        // What is still there was named by someone in the meantime.
        const auto left = client.query(QStringLiteral("SELECT ID FROM Contacts WHERE ") + in, values);
        ok = left.has_value();
        if (ok)
            for (int r = 0; r < left->rowCount(); ++r)
                result.stillInUse << left->int64(r, 0);
    }
    if (ok && client.commit(table)) {
        result.ok = true;
        return result;
    }
    client.rollback(table);
    result.stillInUse.clear();
    return result;
}

QString ContactMapAddress(const TSQLContacts& c)
{
    const QStringList parts = c.WorkCompany.isEmpty()
        ? QStringList{c.PrivateAddress, c.PrivateCity, c.PrivatePostalCode, c.PrivateProvince, c.PrivateCountry}
        : QStringList{c.WorkAddress, c.WorkCity, c.WorkPostalCode, c.WorkProvince, c.WorkCountry};
    return parts.join(QStringLiteral(", "));
}

QUrl ContactMapUrl(const QString& address)
{
    // Every character but the unreserved ones is encoded, so "&", "#", "+"
    // and "=" stay inside the one value.
    return QUrl(QString::fromLatin1(QByteArray(kMapSearch) + QUrl::toPercentEncoding(address)), QUrl::StrictMode);
}

}  // namespace qvcontacts
