/*
 * Saves and loads the rows behind the three accounting editors. Every save follows one order:
 * begin a transaction on the table, run the optional guard's Check, do the writes, then
 * finishGuarded seals the guard, commits or rolls back, and only after a commit tells the guard it
 * committed. Writes go through addOrUpdate, where a negative id means add and 0 means refused, so
 * each save tests one "> 0" value. Hidden movements keep their texts enciphered. A load keeps each
 * field's stored ciphertext so that a later save can write it back unchanged.
 */
#include "accounting/accountingformlogic.h"

#include "accounting/accountingpagelogic.h"
#include "frame/tablewrites.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "data/textcase.h"
#include "data/textcipher.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

namespace qvaccounting {

namespace {

// Adds the record (id negative) or updates the row with that ID; answers
// the row's ID, 0 when the write was refused.
qint64 addOrUpdate(orm::RestClient& client, orm::Record& record, qint64 id)
{
    // A negative id asks for an add: ID is zeroed before client.add, and its answer (0 when
    // refused) is the result.
    if (id < 0) {
        record.ID = 0;
        return client.add(record);
    }
    record.ID = id;
    // An update answers the given id on success and 0 on refusal, so both paths give callers the
    // same "> 0" test.
    return client.update(record) ? id : 0;
}

// Ends a save's transaction: the guard's last step, then the commit; on any
// failure everything is rolled back.
bool finishGuarded(orm::RestClient& client, const orm::TableInfo& table, TRowGuard* guard, bool ok, qint64 id)
{
    // Seal runs only when the writes succeeded; a failing seal turns ok false, and the transaction
    // then ends in a rollback.
    ok = ok && (!guard || guard->Seal(client, id));
    if (!qvwrites::FinishTransaction(client, table, ok))
        return false;
    // Committed is reached only after FinishTransaction answered true, so the guard never hears of
    // a rolled-back save.
    if (guard)
        guard->Committed();
    return true;
}

}  // namespace

QStringList LoadCashFlowKinds(orm::RestClient& client)
{
    QStringList kinds;
    // Column 1 of each row is Title. A failed query gives an empty list, and KindListed then finds
    // no kind listed.
    const auto rows = client.query(
        QStringLiteral("SELECT ID, Title FROM ListCommonCashFlows ORDER BY ListCommonCashFlows.Title"));
    if (!rows)
        return kinds;
    for (int r = 0; r < rows->rowCount(); ++r)
        kinds << rows->text(r, 1);
    return kinds;
}

bool KindListed(const QStringList& kinds, const QString& kind)
{
    // The typed kind is folded once and each listed kind per comparison: "Affitto" matches
    // "AFFITTO". An empty list always answers false.
    const QString folded = FoldAToZ(kind);
    for (const QString& k : kinds)
        if (FoldAToZ(k) == folded)
            return true;
    return false;
}

// Two-digit day and month and a four-digit year, separated by slashes, as EncipherField receives
// the date of a hidden movement.
QString MovementBDateText(const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

QString CheckTransferUsers(qint64 userId, qint64 recipientId)
{
    // The checks run in order and the first one that fails gives the message, so IDs (0, 0) report
    // the missing user and (3, 3) the coincidence.
    if (userId <= 0)
        return QStringLiteral("E' necessario indicare l'utente a coi associare il trasferimento.");
    if (recipientId <= 0)
        return QStringLiteral("E' necessario indicare il destinatario del trasferimento.");
    if (userId == recipientId)
        return QStringLiteral("L'utente non pu\u00F2 coindidere con il destinatario.");
    return QString();
}

TSaveResult SaveCommonCashFlow(orm::RestClient& client, TSQLCommonCashFlows& flow, qint64 id, bool listKind,
                               TRowGuard* guard)
{
    TSaveResult result;
    const orm::TableInfo& table = TSQLCommonCashFlows::info();
    // Whether to add the kind is decided by a query made before the transaction begins. With
    // listKind false or an empty kind, no query is made.
    const bool addKind = listKind && !flow.Kind.isEmpty() && !KindListed(LoadCashFlowKinds(client), flow.Kind);
    // When the transaction cannot begin, the result has id 0 and writeFailed false, which tells
    // this case apart from a refused write.
    if (!client.transactionBegin(table))
        return result;
    // A guard that finds the row changed stops both writes: neither the kind nor the flow is
    // written.
    bool ok = !guard || guard->Check(client);
    if (ok && addKind) {
        TSQLListCommonCashFlows kind;
        kind.Title = flow.Kind;
        // A refused kind add leaves ok false, so the flow is not written and the whole transaction
        // rolls back.
        ok = client.add(kind) > 0;
    }
    const qint64 saved = ok ? addOrUpdate(client, flow, id) : 0;
    ok = saved > 0;
    result.writeFailed = !ok;
    if (!finishGuarded(client, table, guard, ok, saved)) {
        // After a failure an added flow leaves with ID 0, matching nothing written; an updated
        // flow keeps its id.
        if (id < 0)
            flow.ID = 0;
        return result;
    }
    flow.ID = saved;
    result.id = saved;
    // kindAdded is reported only once the commit has succeeded.
    result.kindAdded = addKind;
    return result;
}

TSaveResult SaveMovement(orm::RestClient& client, TSQLMovements& movement, qint64 id, TRowGuard* guard)
{
    TSaveResult result;
    const orm::TableInfo& table = TSQLMovements::info();
    if (!client.transactionBegin(table))
        return result;
    // Without a guard the write always runs; with one it runs only when Check passes, and
    // otherwise saved is 0.
    const qint64 saved = !guard || guard->Check(client) ? addOrUpdate(client, movement, id) : 0;
    const bool ok = saved > 0;
    result.writeFailed = !ok;
    if (!finishGuarded(client, table, guard, ok, saved)) {
        if (id < 0)
            movement.ID = 0;
        return result;
    }
    movement.ID = saved;
    result.id = saved;
    return result;
}

TSaveResult SaveMovementB(orm::RestClient& client, const TMovementBFields& fields, qint64 id, TRowGuard* guard)
{
    TSaveResult result;
    const orm::TableInfo& table = TSQLMovementsB::info();
    TSQLMovementsB row;
    // Both user IDs are narrowed to 32 bits for the row.
    row.aaa = qint32(fields.userId);
    row.bbb = qint32(fields.recipientId);
    // A field loaded and left as it was writes back its stored ciphertext; otherwise its clear
    // text is enciphered.
    row.ccc = fields.storedDescription.value_or(EncipherField(fields.description));
    row.ddd = fields.storedDate.value_or(EncipherField(fields.dateText));
    row.eee = fields.storedAmount.value_or(EncipherField(fields.amountText));
    if (!client.transactionBegin(table))
        return result;
    bool ok = false;
    if (guard && !guard->Check(client)) {
        ok = false;
    } else if (id < 0) {
        // The add carries its blobs, inside the same transaction.
        ok = client.add(row, true) > 0;
    } else {
        row.ID = id;
        // Only aaa and bbb go through update. Each of the three blobs is written next, only if
        // every step before it succeeded, and all of them inside the one transaction.
        ok = client.update(row, {QStringLiteral("aaa"), QStringLiteral("bbb")});
        ok = ok && client.updateBlob(table, id, QStringLiteral("ccc"), row.ccc);
        ok = ok && client.updateBlob(table, id, QStringLiteral("ddd"), row.ddd);
        ok = ok && client.updateBlob(table, id, QStringLiteral("eee"), row.eee);
    }
    result.writeFailed = !ok;
    // row.ID is the ID handed to the guard's Seal.
    if (!finishGuarded(client, table, guard, ok, row.ID))
        return result;
    result.id = row.ID;
    return result;
}

std::optional<TMovementBFields> LoadMovementB(orm::RestClient& client, qint64 id)
{
    TSQLMovementsB row;
    // Both the row and its blobs must be read; if either fails, the load gives nothing.
    if (!client.retrieve(id, row) || !client.retrieveBlobs(row))
        return std::nullopt;
    TMovementBFields fields;
    fields.userId = row.aaa;
    fields.recipientId = row.bbb;
    const auto read = [](const QByteArray& blob, bool* ok) {
        QString text;
        *ok = blob.isEmpty() || DecipherTextField(QVariant(blob), &text);
        return *ok ? text : QString();
    };
    fields.description = read(row.ccc, &fields.descriptionRead);
    fields.dateText = read(row.ddd, &fields.dateRead);
    fields.amountText = read(row.eee, &fields.amountRead);
    // The ciphertext is kept even when it did not decipher, so a save without edits writes it back
    // byte for byte.
    fields.storedDescription = row.ccc;
    fields.storedDate = row.ddd;
    fields.storedAmount = row.eee;
    return fields;
}

}  // namespace qvaccounting
