/*
 * Moves an invoice save between a compact JSON body and the database. InvoiceSaveToJson and
 * InvoiceSaveFromJson use the same keys, so a body written by one reads back into the same
 * TInvoiceSave. WriteInvoice holds the database lock for the whole save and runs its steps in a
 * fixed order: value checks, removal of the replaced invoice, the kind, the new invoice row, its
 * user and recipient rows, the billing of flows and then the changed amounts. It returns at the
 * first problem without undoing what it wrote, and leaves that to the caller's transaction.
 */
#include "data/invoicesave.h"

#include "data/numbers.h"
#include "data/records.h"
#include "data/textcase.h"
#include "platform/orm/database.h"
#include "platform/orm/restserver.h"
#include "platform/orm/resulttable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <mutex>

QByteArray InvoiceSaveToJson(const TInvoiceSave& s)
{
    QJsonObject o;
    o.insert(QStringLiteral("replace"), s.replaceId);
    o.insert(QStringLiteral("project"), s.projectId);
    o.insert(QStringLiteral("kind"), s.kind);
    o.insert(QStringLiteral("invoice"), QJsonObject::fromVariantMap(s.invoice));
    o.insert(QStringLiteral("user"), s.userId);
    o.insert(QStringLiteral("userVariables"), QJsonArray{s.userVariables[0], s.userVariables[1], s.userVariables[2]});
    QJsonArray recipients;
    for (const TInvoiceSaveRecipient& r : s.recipients)
        recipients.append(QJsonObject{{QStringLiteral("id"), r.id},
                                      {QStringLiteral("variables"),
                                       QJsonArray{r.variables[0], r.variables[1], r.variables[2]}}});
    o.insert(QStringLiteral("recipients"), recipients);
    QJsonArray flows;
    for (qint64 f : s.flows)
        flows.append(f);
    o.insert(QStringLiteral("flows"), flows);
    // An empty amount list writes no key, and the reader takes a missing key as an empty list.
    if (!s.amounts.empty()) {
        QJsonArray amounts;
        for (const TInvoiceSaveAmount& a : s.amounts)
            amounts.append(QJsonObject{{QStringLiteral("id"), a.flow}, {QStringLiteral("value"), a.value}});
        o.insert(QStringLiteral("amounts"), amounts);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool InvoiceSaveFromJson(const QByteArray& json, TInvoiceSave* s)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // These three keys must have the right types. Other keys that are missing read as 0, an empty
    // text or an empty list.
    if (!o.value(QStringLiteral("invoice")).isObject() || !o.value(QStringLiteral("recipients")).isArray() ||
        !o.value(QStringLiteral("flows")).isArray())
        return false;
    s->replaceId = o.value(QStringLiteral("replace")).toInteger();
    s->projectId = o.value(QStringLiteral("project")).toInteger();
    s->kind = o.value(QStringLiteral("kind")).toString();
    s->invoice = o.value(QStringLiteral("invoice")).toObject().toVariantMap();
    // The new invoice's ID is the database's to give, as for any record
    // added over the network; one named in the body is refused, not dropped.
    for (auto it = s->invoice.cbegin(); it != s->invoice.cend(); ++it)
        if (it.key().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return false;
    s->userId = o.value(QStringLiteral("user")).toInteger();
    const QJsonArray uv = o.value(QStringLiteral("userVariables")).toArray();
    // A short or missing array leaves the remaining variables empty, because an index past the end
    // reads as undefined.
    for (int i = 0; i < 3; ++i)
        s->userVariables[i] = uv.at(i).toString();
    s->recipients.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("recipients")).toArray()) {
        TInvoiceSaveRecipient r;
        r.id = v.toObject().value(QStringLiteral("id")).toInteger();
        const QJsonArray vars = v.toObject().value(QStringLiteral("variables")).toArray();
        for (int i = 0; i < 3; ++i)
            r.variables[i] = vars.at(i).toString();
        s->recipients.push_back(r);
    }
    s->flows.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("flows")).toArray())
        s->flows.push_back(v.toInteger());
    s->amounts.clear();
    const QJsonValue amounts = o.value(QStringLiteral("amounts"));
    // If the amounts key is present it must be an array, and each of its values a string. A
    // missing key means no amounts.
    if (!amounts.isUndefined() && !amounts.isArray())
        return false;
    for (const QJsonValue& v : amounts.toArray()) {
        const QJsonObject a = v.toObject();
        if (!a.value(QStringLiteral("value")).isString())
            return false;
        s->amounts.push_back({a.value(QStringLiteral("id")).toInteger(), a.value(QStringLiteral("value")).toString()});
    }
    // Even when everything else reads, the body still fails without a positive project.
    return s->projectId > 0;
}

namespace {

// One statement; the rows it changed, or -1 when it failed.
int changes(orm::Database& db, const QString& sql, const QVariantList& values)
{
    if (!db.execute(sql, values))
        return -1;
    // sqlite3_changes gives the rows changed by the connection's latest completed INSERT, UPDATE
    // or DELETE, which is this statement's while the lock is held.
    return sqlite3_changes(db.handle());
}

}  // namespace

TInvoiceSaveResult WriteInvoice(orm::Database& db, const TInvoiceSave& s, qint64* newId)
{
    // The lock is held until return, over every check and write below.
    std::lock_guard lock(db.lock());
    // As a record's values are judged by the router.
    if (!orm::rowValuesProblem(TSQLProjectsInvoices::info(), s.invoice).isEmpty())
        return TInvoiceSaveResult::Invalid;
    // A changed amount is stored as an amount field would store it, or not at all.
    for (const TInvoiceSaveAmount& a : s.amounts)
        if (ReadTypedAmount(a.value).fault != AmountFault::None)
            return TInvoiceSaveResult::Invalid;
    if (s.replaceId > 0) {
        // Only an invoice of this project is replaced: another's would be
        // deleted and its flows unbilled.
        const auto owner = db.query(QStringLiteral("SELECT IDProject FROM ProjectsInvoices WHERE ID = ?"), {s.replaceId});
        if (!owner || owner->rowCount() == 0)
            return TInvoiceSaveResult::Failed;
        if (owner->int64(0, 0) != s.projectId)
            return TInvoiceSaveResult::OtherProject;
        // Flows are unbilled before their invoice is deleted. The delete must remove exactly one
        // row; otherwise the invoice has gone since the check above.
        if (changes(db, QStringLiteral("UPDATE ProjectsFlows SET IDInvoice = 0 WHERE IDInvoice = ?"), {s.replaceId}) < 0 ||
            changes(db, QStringLiteral("DELETE FROM InvoicesUsers WHERE IDInvoice = ?"), {s.replaceId}) < 0 ||
            changes(db, QStringLiteral("DELETE FROM InvoicesCustomers WHERE IDInvoice = ?"), {s.replaceId}) < 0 ||
            changes(db, QStringLiteral("DELETE FROM ProjectsInvoices WHERE ID = ?"), {s.replaceId}) != 1)
            return TInvoiceSaveResult::Failed;
    }
    if (!s.kind.isEmpty()) {
        const auto kinds = db.query(QStringLiteral("SELECT Title FROM ListInvoicesTypes"));
        if (!kinds)
            return TInvoiceSaveResult::Failed;
        bool known = false;
        for (int r = 0; r < kinds->rowCount() && !known; ++r)
            known = FoldAToZ(kinds->text(r, 0)) == FoldAToZ(s.kind);
        // addValues gives the new row's id; zero or less means nothing was added.
        if (!known && db.addValues(TSQLListInvoicesTypes::info(), {{QStringLiteral("Title"), s.kind}}) <= 0)
            return TInvoiceSaveResult::Failed;
    }
    QVariantMap invoice = s.invoice;
    // Only the key spelled exactly "ID" is removed here; the new id comes from addValues.
    invoice.remove(QStringLiteral("ID"));
    invoice.insert(QStringLiteral("IDProject"), s.projectId);
    const qint64 id = db.addValues(TSQLProjectsInvoices::info(), invoice);
    if (id <= 0)
        return TInvoiceSaveResult::Failed;
    // Builds one link row for InvoicesUsers or InvoicesCustomers. It holds the new invoice id, the
    // other row's id under the given column name, and the three variables of v.
    const auto row = [id](qint64 other, const char* otherColumn, const QString* v) {
        return QVariantMap{{QStringLiteral("IDInvoice"), id}, {QString::fromLatin1(otherColumn), other},
                           {QStringLiteral("Variable1"), v[0]}, {QStringLiteral("Variable2"), v[1]},
                           {QStringLiteral("Variable3"), v[2]}};
    };
    if (db.addValues(TSQLInvoicesUsers::info(), row(s.userId, "IDUser", s.userVariables)) <= 0)
        return TInvoiceSaveResult::Failed;
    for (const TInvoiceSaveRecipient& r : s.recipients)
        if (db.addValues(TSQLInvoicesCustomers::info(), row(r.id, "IDCustomer", r.variables)) <= 0)
            return TInvoiceSaveResult::Failed;
    // A flow billed meanwhile by another invoice, or of another project,
    // changes no row: the invoice would bill it twice.
    for (qint64 flow : s.flows) {
        // With no replaced invoice the list is (0, 0), so only unbilled flows match. A flow listed
        // twice is billed once: on its second pass IDInvoice already holds the new id, so no row
        // changes and the save gives BilledElsewhere.
        const int changed = changes(
            db,
            QStringLiteral("UPDATE ProjectsFlows SET IDInvoice = ? WHERE ID = ? AND IDProject = ? AND IDInvoice IN (0, ?)"),
            {id, flow, s.projectId, s.replaceId});
        if (changed < 0)
            return TInvoiceSaveResult::Failed;
        if (changed != 1)
            return TInvoiceSaveResult::BilledElsewhere;
    }
    // This runs after the billing, so IDInvoice = id matches only flows this save billed. An
    // amount given for any other flow changes no row.
    for (const TInvoiceSaveAmount& a : s.amounts) {
        const int changed = changes(db, QStringLiteral("UPDATE ProjectsFlows SET Value = ? WHERE ID = ? AND IDInvoice = ?"),
                                    {a.value, a.flow, id});
        if (changed < 0)
            return TInvoiceSaveResult::Failed;
        if (changed != 1)
            return TInvoiceSaveResult::Invalid;
    }
    *newId = id;
    return TInvoiceSaveResult::Saved;
}
