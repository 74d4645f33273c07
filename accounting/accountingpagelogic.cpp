/*
 * Describes the three accounting grids and turns each list query's result into grid rows. Every
 * Build function first finds its columns by the aliases of the matching SQL, so an alias change
 * must be made on both sides. Rows carry an ID, a sign picture and five text slots that fill grid
 * columns 4 to 8. Common cash flows copy their texts per row. Movements bind the slots to the
 * result table and compute only the sign. Hidden movements decipher every field with one shared
 * decipherer.
 */
#include "accounting/accountingpagelogic.h"

#include "data/codepage.h"
#include "data/dates.h"
#include "data/numbers.h"
#include "data/textcipher.h"
#include "platform/orm/model.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"


namespace qvaccounting {

namespace {

// Text slots of the grids: the text columns from 4 on.
enum { sFirst, sSecond, sThird, sDate, sValue, sCount };

// titles must hold five entries: the texts of the Title, User, Recipient, Date and Value columns,
// in that order.
QList<TListColumn> movementColumns(const char* prefix, const QStringList& titles)
{
    using K = TListColumnKind;
    const QString p = QString::fromLatin1(prefix);
    return {
        {p + QStringLiteral("ID"), QStringLiteral("ID"), K::Id, -1, false},
        {p + QStringLiteral("Number"), QStringLiteral("#"), K::Number, 30, false},
        {p + QStringLiteral("Check"), QString(), K::Check, 22, false},
        {p + QStringLiteral("Image"), QString(), K::Picture, 20, false},
        {p + QStringLiteral("Title"), titles[0], K::Text, 150, false},
        {p + QStringLiteral("User"), titles[1], K::Text, 110, false},
        {p + QStringLiteral("Recipient"), titles[2], K::Text, 110, false},
        {p + QStringLiteral("Date"), titles[3], K::Text, 80, false},
        {p + QStringLiteral("Value"), titles[4], K::Text, 80, false},
    };
}

// The sign (1, -1 or 0) of a stored amount as DecimalTextToFloat reads it.
// Most amounts are plain ASCII ("-1234.50"): their sign is read off the
// bytes, without a string for each row.
int StoredAmountSign(const orm::ResultColumn& column, int row)
{
    // The fast path takes an optional leading '-' and then digits with at most one '.', which must
    // follow a digit and be followed by something. "-12.5" gives -1 and "-0.00" gives 0.
    const QByteArrayView bytes = column.utf8(row);
    qsizetype at = !bytes.isEmpty() && bytes[0] == '-' ? 1 : 0;
    const bool negative = at == 1;
    // Empty text, a lone "-" or more than 300 bytes skip the fast path.
    bool digits = false, nonZero = false, point = false, plain = bytes.size() > at && bytes.size() <= 300;
    for (qsizetype i = at; plain && i < bytes.size(); ++i) {
        const char ch = bytes[i];
        if (ch >= '0' && ch <= '9') {
            digits = true;
            nonZero = nonZero || ch != '0';
        } else if (ch == '.' && digits && !point && i + 1 < bytes.size()) {
            point = true;
        } else {
            plain = false;
        }
    }
    // A non-text column, a null or anything else such as "1." or "1e3" is parsed by
    // DecimalTextToFloat instead, so both paths give the same sign.
    if (column.kind() != orm::ResultColumn::Kind::Text || column.isNull(row) || !plain) {
        const double amount = DecimalTextToFloat(column.text(row));
        return amount > 0 ? 1 : amount < 0 ? -1 : 0;
    }
    return !nonZero ? 0 : negative ? -1 : 1;
}

// The position of each named column; false when one is missing.
bool findColumns(const orm::ResultTable& table, std::initializer_list<const char*> names, int* out)
{
    // The indexes are written in the order of names; out needs room for one per name, and the
    // first missing name stops the search.
    for (const char* name : names) {
        *out = table.columnIndex(QString::fromLatin1(name));
        if (*out < 0)
            return false;
        ++out;
    }
    return true;
}

}  // namespace

QList<TListColumn> CommonCashFlowsColumns()
{
    using K = TListColumnKind;
    return {
        {QStringLiteral("clmCommonCashFlowID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clmCommonCashFlowNumber"), QStringLiteral("#"), K::Number, 30, false},
        {QStringLiteral("clmCommonCashFlowCheck"), QString(), K::Check, 22, false},
        {QStringLiteral("clmCommonCashFlowImage"), QString(), K::Picture, 20, false},
        {QStringLiteral("clmCommonCashFlowSKU"), QStringLiteral("SKU"), K::Text, 70, false},
        {QStringLiteral("clmCommonCashFlowTitle"), QStringLiteral("Title"), K::Text, 170, false},
        {QStringLiteral("clmCommonCashFlowUser"), QStringLiteral("User"), K::Text, 120, false},
        {QStringLiteral("clmCommonCashFlowDate"), QStringLiteral("Date"), K::Text, 80, false},
        {QStringLiteral("clmCommonCashFlowValue"), QStringLiteral("Value"), K::Text, 80, false},
    };
}

QList<TListColumn> MovementsColumns()
{
    return movementColumns("clmMovement", {QStringLiteral("Title"), QStringLiteral("User"),
                                           QStringLiteral("Recipient"), QStringLiteral("Date"),
                                           QStringLiteral("Value")});
}

QList<TListColumn> MovementsBColumns()
{
    return movementColumns("clmMovementB", {QStringLiteral("Descrizione"), QStringLiteral("Utente"),
                                            QStringLiteral("Destinatario"), QStringLiteral("Data"),
                                            QStringLiteral("Importo")});
}

// These are grid columns 4 to 6, the first three text slots.
QList<int> AccountingSearchColumns() { return {4, 5, 6}; }

// An amount of -3 gives picture 1 on cash flows and 2 on movements.
int CashFlowSignImage(double amount) { return amount > 0 ? 2 : amount < 0 ? 1 : 0; }
int MovementSignImage(double amount) { return amount > 0 ? 1 : amount < 0 ? 2 : 0; }

QString CommonCashFlowsSql()
{
    return QStringLiteral(
        "SELECT Flussi.ID AS FlussoID, Flussi.Title AS FlussoDescrizione, Flussi.Date AS FlussoData, "
        "Flussi.Value AS FlussoImporto, Flussi.SKU AS FlussoSKU, Users.ID AS UtenteID, "
        "Users.FullName AS UtenteNome FROM CommonCashFlows AS Flussi "
        "INNER JOIN Users ON Flussi.IDUser = Users.ID ORDER BY FlussoID ASC, UtenteID ASC");
}

QString MovementsSql()
{
    return QStringLiteral(
        "SELECT Movements.Date AS MovimentoData, Movements.Value AS MovimentoImporto, "
        "Movements.ID AS MovimentoID, Mittente.ID, Mittente.FullName AS MittenteNome, "
        "Destinatario.ID AS DestinatarioID, Destinatario.FullName AS DestinatarioNome, "
        "Movements.Title AS MovimentoDescrizione FROM Movements "
        "INNER JOIN Users AS Mittente ON Movements.IDUserSender = Mittente.ID "
        "INNER JOIN Users AS Destinatario ON Movements.IDUserRecipient = Destinatario.ID "
        "ORDER BY MovimentoID ASC, Mittente.ID ASC, DestinatarioID ASC");
}

QString MovementsBSql()
{
    // The three enciphered columns come out as stored. BuildMovementBRows deciphers them, and the
    // aliases Movimentoccc, Movimentoddd and Movimentoeee are what it looks up.
    return QStringLiteral(
        "SELECT MovementsB.ddd AS Movimentoddd, MovementsB.eee AS Movimentoeee, MovementsB.ccc AS Movimentoccc, "
        "MovementsB.ID AS MovimentoID, Mittente.ID, Mittente.FullName AS MittenteNome, "
        "Destinatario.ID AS DestinatarioID, Destinatario.FullName AS DestinatarioNome "
        "FROM MovementsB INNER JOIN Users AS Mittente ON MovementsB.aaa = Mittente.ID "
        "INNER JOIN Users AS Destinatario ON MovementsB.bbb = Destinatario.ID "
        "ORDER BY MovimentoID ASC, Mittente.ID ASC, DestinatarioID ASC");
}

TListRows BuildCommonCashFlowRows(const orm::ResultTable& table)
{
    // Five text slots per row; a result without every needed alias returns these rows empty.
    TListRows rows(sCount);
    enum { cID, cSKU, cTitle, cUser, cDate, cValue, cCount };
    int c[cCount];
    if (!findColumns(table, {"FlussoID", "FlussoSKU", "FlussoDescrizione", "UtenteNome", "FlussoData", "FlussoImporto"},
                     c))
        return rows;
    rows.reserve(table.rowCount());
    const orm::ResultColumn& ids = table.column(c[cID]);
    const orm::ResultColumn& skus = table.column(c[cSKU]);
    const orm::ResultColumn& titles = table.column(c[cTitle]);
    const orm::ResultColumn& users = table.column(c[cUser]);
    const orm::ResultColumn& dates = table.column(c[cDate]);
    const orm::ResultColumn& values = table.column(c[cValue]);
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString value = values.text(r);
        // The value text is parsed once, both for the sign picture and, unchanged, for the Value
        // slot.
        QString* t = rows.append(ids.int64(r), CashFlowSignImage(DecimalTextToFloat(value)));
        t[sFirst] = skus.text(r);
        t[sSecond] = titles.text(r);
        t[sThird] = users.text(r);
        t[sDate] = GridDateText(dates.text(r));
        // An unreadable date keeps the grid text and adds a tip built from the stored text.
        if (IsUnreadableDateText(t[sDate]))
            rows.setTip(sDate, UnreadableDateTip(dates.text(r)));
        t[sValue] = value;
    }
    return rows;
}

TListRows BuildMovementRows(const orm::ResultTable& table)
{
    TListRows rows(sCount);
    enum { cID, cTitle, cUser, cRecipient, cDate, cValue, cCount };
    int c[cCount];
    if (!findColumns(table, {"MovimentoID", "MovimentoDescrizione", "MittenteNome", "DestinatarioNome",
                             "MovimentoData", "MovimentoImporto"},
                     c))
        return rows;
    // The grid reads its texts from the table when it shows them; a load
    // costs the IDs and the sign of each amount.
    rows.bindSlot(sFirst, table, c[cTitle]);
    rows.bindSlot(sSecond, table, c[cUser]);
    rows.bindSlot(sThird, table, c[cRecipient]);
    rows.bindSlot(sDate, table, c[cDate], GridDateText, UnreadableDateTipOf, GridDateKey);
    rows.bindSlot(sValue, table, c[cValue]);
    rows.reserve(table.rowCount());
    const orm::ResultColumn& ids = table.column(c[cID]);
    const orm::ResultColumn& values = table.column(c[cValue]);
    // Each row stores its ID, its result row for the bound slots and a sign read by
    // StoredAmountSign without building a string.
    for (int r = 0; r < table.rowCount(); ++r)
        rows.appendFrom(ids.int64(r), r, MovementSignImage(StoredAmountSign(values, r)));
    return rows;
}

TListRows BuildMovementBRows(const orm::ResultTable& table)
{
    TListRows rows(sCount);
    enum { cID, cTitle, cUser, cRecipient, cDate, cValue, cCount };
    int c[cCount];
    if (!findColumns(table, {"MovimentoID", "Movimentoccc", "MittenteNome", "DestinatarioNome", "Movimentoddd",
                             "Movimentoeee"},
                     c))
        return rows;
    rows.reserve(table.rowCount());
    // One key derivation for the whole load, not one per field: deriving it
    // cost as much as deciphering the field.
    const TextFieldDecipherer cipher;
    // The decipher answer is ignored; the text of a field that does not decipher stays as
    // DecipherTextField leaves it.
    const auto decipher = [&cipher](const QVariant& stored) {
        QString text;
        cipher.decipher(stored, &text);
        return text;
    };
    const orm::ResultColumn& ids = table.column(c[cID]);
    const orm::ResultColumn& titles = table.column(c[cTitle]);
    const orm::ResultColumn& users = table.column(c[cUser]);
    const orm::ResultColumn& recipients = table.column(c[cRecipient]);
    const orm::ResultColumn& dates = table.column(c[cDate]);
    const orm::ResultColumn& values = table.column(c[cValue]);
    for (int r = 0; r < table.rowCount(); ++r) {
        // The value is deciphered first because the sign picture is read from the clear amount.
        const QString value = decipher(values.value(r));
        QString* t = rows.append(ids.int64(r), MovementSignImage(DecimalTextToFloat(value)));
        t[sFirst] = decipher(titles.value(r));
        t[sSecond] = users.text(r);
        t[sThird] = recipients.text(r);
        t[sDate] = decipher(dates.value(r));
        t[sValue] = value;
    }
    return rows;
}

QString DecipherField(const QByteArray& blob)
{
    // The bytes are wrapped in a QVariant, so both overloads share one path.
    return DecipherField(QVariant(blob));
}

QString DecipherField(const QVariant& blob)
{
    QString text;
    DecipherTextField(blob, &text);
    return text;
}

QByteArray EncipherField(const QString& text) { return EncipherTextField(text); }

}  // namespace qvaccounting
