#pragma once

// The three accounting editors without their windows: the users and kinds
// they offer, the checks of a transfer, and the saves, each in one
// transaction that is committed only when every step of it succeeded.

#include "frame/editoritems.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class TSQLCommonCashFlows;
class TSQLMovements;
class TRowGuard;

namespace orm {
class RestClient;
}

namespace qvaccounting {

// The users offered by the editors, with their IDs (frame/editoritems.h).
using qveditors::TUserList;
using qveditors::LoadUsers;

// The kinds of common cash flows, in title order.
QStringList LoadCashFlowKinds(orm::RestClient& client);
// Whether a typed kind is already listed: equal after folding A to Z to
// lower case (other letters keep their case).
bool KindListed(const QStringList& kinds, const QString& kind);


// A date as stored by the editors, and back (frame/editoritems.h).
using qveditors::StoredDayText;
using qveditors::StoredDay;
// The date text enciphered into a hidden movement.
QString MovementBDateText(const QDate& date);

// The checks of a transfer's user and recipient (IDs, 0 for none chosen):
// the message to show, or the empty text when both are right.
QString CheckTransferUsers(qint64 userId, qint64 recipientId);

// What a save wrote; id is 0 when it failed (and nothing was written).
// writeFailed tells a refused add, update or blob write from a transaction
// that could not begin or commit.
struct TSaveResult {
    qint64 id = 0;
    bool kindAdded = false;
    bool writeFailed = false;
};

// A common cash flow (added when id is negative, else updated) together
// with its kind, appended to the pick list when it is not empty and not yet
// listed, in one transaction.
// A kind left as it was loaded (listKind false) is not added to the list.
// With a guard (here and below), a row another user changed or deleted since
// it was read is not saved (data/rowguard.h).
TSaveResult SaveCommonCashFlow(orm::RestClient& client, TSQLCommonCashFlows& flow, qint64 id, bool listKind = true,
                               TRowGuard* guard = nullptr);
// A movement, added or updated, in one transaction.
TSaveResult SaveMovement(orm::RestClient& client, TSQLMovements& movement, qint64 id, TRowGuard* guard = nullptr);

// What a hidden movement holds in clear before it is enciphered.
struct TMovementBFields {
    qint64 userId = 0;
    qint64 recipientId = 0;
    QString description;
    QString dateText;
    QString amountText;
    // A loaded movement: whether each field deciphered, and its stored cipher
    // text, which a save writes back as it is while it is set.
    bool descriptionRead = true;
    bool dateRead = true;
    bool amountRead = true;
    std::optional<QByteArray> storedDescription;
    std::optional<QByteArray> storedDate;
    std::optional<QByteArray> storedAmount;
};
// A hidden movement: its row and its three enciphered fields in one
// transaction, so that no row is ever left half written.
TSaveResult SaveMovementB(orm::RestClient& client, const TMovementBFields& fields, qint64 id,
                          TRowGuard* guard = nullptr);
// The fields of a stored hidden movement, deciphered (blank where a field
// does not decipher); nothing when the row cannot be read.
std::optional<TMovementBFields> LoadMovementB(orm::RestClient& client, qint64 id);

}  // namespace qvaccounting
