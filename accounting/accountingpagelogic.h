#pragma once

// The three accounting pages without their windows: the columns of the
// common cash flows, movements and hidden movements grids, their list
// queries and the rows they give, the sign pictures, the readings of the
// enciphered fields, and the delete of the ticked rows.

#include "data/dates.h"
#include "frame/listpage.h"
#include "frame/tablewrites.h"

#include <QDate>
#include <QList>
#include <QPixmap>
#include <QString>

#include <optional>

class QByteArray;
class QVariant;

namespace orm {
class ResultTable;
class RestClient;
class TableInfo;
}  // namespace orm

namespace qvaccounting {

// The columns of grdCommonCashFlows.
enum CommonCashFlowsColumn : int {
    clmCommonCashFlowID = 0,
    clmCommonCashFlowNumber,
    clmCommonCashFlowCheck,
    clmCommonCashFlowImage,
    clmCommonCashFlowSKU,
    clmCommonCashFlowTitle,
    clmCommonCashFlowUser,
    clmCommonCashFlowDate,
    clmCommonCashFlowValue,
};

// The columns of grdMovements; grdMovementsB has the same positions
// (clmMovementBID ... clmMovementBValue).
enum MovementsColumn : int {
    clmMovementID = 0,
    clmMovementNumber,
    clmMovementCheck,
    clmMovementImage,
    clmMovementTitle,
    clmMovementUser,
    clmMovementRecipient,
    clmMovementDate,
    clmMovementValue,
};

// The three grids' columns with their designed titles and widths.
QList<TListColumn> CommonCashFlowsColumns();
QList<TListColumn> MovementsColumns();
QList<TListColumn> MovementsBColumns();
// The columns every accounting search looks at, in order.
QList<int> AccountingSearchColumns();

// The sign picture of an amount: on common cash flows 2 above 0 and 1 below;
// on movements and hidden movements the opposite; 0 for zero.
int CashFlowSignImage(double amount);
int MovementSignImage(double amount);

// The list queries of slots 3, 6 and 7. Rows whose users no longer exist
// are not listed (the joins are inner).
QString CommonCashFlowsSql();
QString MovementsSql();
QString MovementsBSql();

// A stored date as the grids show it (data/dates.h).
using ::GridDateText;

// The grid rows of each query's result; a table without the expected
// columns gives no rows.
TListRows BuildCommonCashFlowRows(const orm::ResultTable& table);
TListRows BuildMovementRows(const orm::ResultTable& table);
TListRows BuildMovementBRows(const orm::ResultTable& table);

// An enciphered field of a hidden movement as text; the empty text when the
// blob does not decipher (another key, a plain or truncated blob), so that
// ciphertext is never shown.
QString DecipherField(const QByteArray& blob);
QString DecipherField(const QVariant& blob);
// The field's ciphertext: the text's code-page bytes, enciphered.
QByteArray EncipherField(const QString& text);

// The date of a hidden movement: d/M/yyyy with "/", "-" or "." between the
// parts, or a stored ISO date; nothing when the text is neither (such a
// movement is left out of sums).
inline std::optional<QDate> ReadMovementBDate(const QString& text) { return ReadTypedDate(text); }

// Deletes rows of an accounting table by ID (frame/tablewrites.h).
inline bool DeleteAccountingRows(orm::RestClient& client, const orm::TableInfo& table, const QList<qint64>& ids)
{
    return qvwrites::DeleteRows(client, table, ids);
}

}  // namespace qvaccounting
