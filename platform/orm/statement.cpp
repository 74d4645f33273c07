/*
 * Wraps one SQLite prepared statement and reads its rows into Qt types. The constructor compiles
 * only the first statement of the SQL and notes whether anything but blanks and semicolons follows
 * it. bind() and bindValue turn Qt values into SQLite types, and step() and reset() drive the
 * statement. value(), appendColumnValue and appendColumnJson read each cell of the current row by
 * its stored type and add its weight to a running size. Short texts that repeat can share one
 * string per column through RepeatedTexts. The sqlite3_stmt moves with the object and is finalized
 * once, in the destructor.
 */
#include "platform/orm/statement.h"
#include "platform/orm/utf8text.h"

#include "platform/orm/resulttable.h"

#include <QHashFunctions>

#include <sqlite3.h>

#include <cstring>

namespace orm {

Statement::Statement(sqlite3* db, const QString& sql) : Statement(db, sql.toUtf8()) {}

Statement::Statement(sqlite3* db, const QByteArray& utf8Sql)
{
    // On failure SQLite leaves stmt_ null and the finalize does nothing, so ok() is false and
    // prepareCode() keeps the error. Blank SQL prepares with SQLITE_OK but no statement, so ok()
    // is false there too.
    const char* tail = nullptr;
    prepareCode_ = sqlite3_prepare_v2(db, utf8Sql.constData(), int(utf8Sql.size()), &stmt_, &tail);
    if (prepareCode_ != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return;
    }
    // For "SELECT 1; SELECT 2", tail stops on the second S and hasTail_ is set. "SELECT 1;\n"
    // leaves it false. A trailing comment also counts as a tail.
    if (tail) {
        // Only blanks and semicolons may follow the statement.
        for (const char* p = tail; p < utf8Sql.constData() + utf8Sql.size(); ++p) {
            if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
                hasTail_ = true;
                break;
            }
        }
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& o) noexcept
    : stmt_(o.stmt_), prepareCode_(o.prepareCode_), hasTail_(o.hasTail_)
{
    // The source gives up the handle, so only one object ever finalizes it.
    o.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    // Without this check, a self-move would finalize the statement it then keeps.
    if (this != &o) {
        sqlite3_finalize(stmt_);
        stmt_ = o.stmt_;
        prepareCode_ = o.prepareCode_;
        hasTail_ = o.hasTail_;
        o.stmt_ = nullptr;
    }
    return *this;
}

void Statement::bind(int pos, const QString& v)
{
    const QByteArray u = v.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because u is destroyed when this returns.
    sqlite3_bind_text(stmt_, pos, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int pos, qint32 v) { sqlite3_bind_int(stmt_, pos, v); }
void Statement::bind(int pos, qint64 v) { sqlite3_bind_int64(stmt_, pos, v); }
void Statement::bind(int pos, bool v) { sqlite3_bind_int(stmt_, pos, v ? 1 : 0); }

void Statement::bind(int pos, const QByteArray& blob)
{
    // A zero-length blob cannot be stored this way; it always becomes NULL.
    if (blob.isEmpty())
        sqlite3_bind_null(stmt_, pos);
    else
        sqlite3_bind_blob(stmt_, pos, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
}

void Statement::bindNull(int pos) { sqlite3_bind_null(stmt_, pos); }

// Binds a value as its type asks: NULL for no value (a null QString is the
// empty text), numbers as numbers, bytes as a blob, anything else as text.
void bindValue(sqlite3_stmt* st, int pos, const QVariant& v)
{
    // A null QString is not bound as NULL here. It reaches the default case and binds as empty
    // text.
    if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString)) {
        sqlite3_bind_null(st, pos);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        if (b.isEmpty())
            sqlite3_bind_null(st, pos);
        else
            sqlite3_bind_blob(st, pos, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, pos, v.toDouble()); break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    // Bool also lands here, so true and false bind as the integers 1 and 0.
    case QMetaType::UShort: sqlite3_bind_int64(st, pos, v.toLongLong()); break;
    // Any other type, such as a date, is bound as the text QVariant::toString gives it.
    default: { const QByteArray u = v.toString().toUtf8(); sqlite3_bind_text(st, pos, u.constData(), int(u.size()), SQLITE_TRANSIENT); }; break;
    }
}

void Statement::bind(int pos, const QVariant& v) { bindValue(stmt_, pos, v); }

bool Statement::bindAll(const QVariantList& values, int first)
{
    // The values must fill every parameter from `first` to the last one. For example, first = 2
    // with 3 values needs exactly 4 parameters, leaving ?1 to the caller. An empty list with first
    // = 1 needs a statement with no parameters.
    if (values.size() + first - 1 != sqlite3_bind_parameter_count(stmt_))
        return false;
    for (int i = 0; i < values.size(); ++i)
        bind(first + i, values[i]);
    return true;
}

int Statement::step() { return sqlite3_step(stmt_); }

void Statement::reset()
{
    // Clearing the bindings as well means a rerun starts with every parameter NULL, not with the
    // old values.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(stmt_, col)); }

bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

qint64 Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }

QString Statement::text(int col) const
{
    // column_text is called before column_bytes, so the count is the length of the text form that
    // was just made. A NULL column gives a null QString.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? utf8Text(p, sqlite3_column_bytes(stmt_, col)) : QString();
}

QByteArray Statement::blob(int col) const
{
    const void* p = sqlite3_column_blob(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    // An empty blob and a NULL column both come back as an empty QByteArray.
    return p && n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

// A negative count leaves no columns, so shared() refuses every text.
RepeatedTexts::RepeatedTexts(int columns) : columns_(size_t(columns > 0 ? columns : 0)) {}

RepeatedTexts::~RepeatedTexts() = default;

const QString* RepeatedTexts::shared(int col, const char* utf8, int size)
{
    // Sharing is limited to texts of 1 to kLongest bytes, which fit in Slot::bytes.
    if (size <= 0 || size > kLongest || col < 0 || size_t(col) >= columns_.size())
        return nullptr;
    Column& column = columns_[size_t(col)];
    if (column.off)
        return nullptr;
    // The first kFirst (32) texts of each column are made directly, so a small answer never
    // allocates the slot table.
    if (column.seen < kFirst) {
        ++column.seen;
        return nullptr;
    }
    if (!column.cache)
        column.cache.reset(new Slot[kSlots]);  // the bytes stay unset until used
    // kSlots is a power of two, so the mask picks a slot from 0 to 255. Texts whose hashes collide
    // replace each other.
    Slot& slot = column.cache[qHash(QByteArrayView(utf8, size)) & (kSlots - 1)];
    // An empty slot has size -1, which never matches a positive size, so memcmp never reads its
    // unset bytes.
    const bool found = slot.size == size && std::memcmp(slot.bytes, utf8, size_t(size)) == 0;
    if (column.looked < kJudged) {
        ++column.looked;
        column.found += found ? 1 : 0;
        // This is decided at the 512th lookup. Fewer than 128 hits switch the column off for good
        // and free its table; otherwise judging stops and sharing goes on.
        if (column.looked == kJudged && column.found * 4 < kJudged) {
            column.off = true;
            column.cache.reset();
            return nullptr;
        }
    }
    if (!found) {
        slot.size = size;
        std::memcpy(slot.bytes, utf8, size_t(size));
        slot.text = utf8Text(utf8, size);
    }
    // The pointer is good only until this slot is replaced, so text() and value() copy it at once.
    return &slot.text;
}

QString RepeatedTexts::text(int col, const char* utf8, int size)
{
    const QString* s = shared(col, utf8, size);
    return s ? *s : utf8Text(utf8, size);
}

QVariant RepeatedTexts::value(int col, const char* utf8, int size)
{
    const QString* s = shared(col, utf8, size);
    return s ? QVariant(*s) : QVariant(utf8Text(utf8, size));
}

// `size` must not be null. For example, the text "abc" adds 4 + 3 = 7, while an integer, a real or
// NULL adds 20.
QVariant Statement::value(int col, qint64* size, RepeatedTexts* texts) const
{
    // One call per value for its type and one for its bytes: a list answer
    // reads every column of every row this way.
    switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER: *size += 20; return QVariant(qint64(sqlite3_column_int64(stmt_, col)));
    case SQLITE_FLOAT: *size += 20; return QVariant(sqlite3_column_double(stmt_, col));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        const int n = sqlite3_column_bytes(stmt_, col);
        *size += 4 + n;
        if (!p)
            return QVariant(QString());
        // With `texts`, a repeated short text comes back as the string already held in its slot.
        return texts ? texts->value(col, p, n) : QVariant(utf8Text(p, n));
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt_, col);
        const int n = sqlite3_column_bytes(stmt_, col);
        *size += 4 + n;
        return QVariant(p && n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray());
    }
    default: *size += 20; return QVariant();
    }
}

void appendColumnValue(sqlite3_stmt* st, int col, ResultColumn& to, qint64* size, RepeatedTexts* texts)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: *size += 20; to.append(qint64(sqlite3_column_int64(st, col))); return;
    case SQLITE_FLOAT: *size += 20; to.append(sqlite3_column_double(st, col)); return;
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const int n = sqlite3_column_bytes(st, col);
        *size += 4 + n;
        // A text column keeps the bytes and makes a string when a reader
        // asks; a column of mixed values holds strings, shared when repeated.
        if (to.kind() == ResultColumn::Kind::Mixed && p)
            to.append(texts ? texts->text(col, p, n) : utf8Text(p, n));
        else
            to.appendUtf8(p ? p : "", p ? n : 0);
        return;
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, col);
        const int n = sqlite3_column_bytes(st, col);
        *size += 4 + n;
        to.append(p && n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray());
        return;
    }
    default: *size += 20; to.appendNull(); return;
    }
}

void appendColumnJson(sqlite3_stmt* st, int col, QByteArray& out, qint64* size)
{
    switch (sqlite3_column_type(st, col)) {
    // The JSON is written straight into `out`. Texts skip RepeatedTexts here because no string is
    // made.
    case SQLITE_INTEGER: *size += 20; appendJsonInteger(out, sqlite3_column_int64(st, col)); return;
    case SQLITE_FLOAT: *size += 20; appendJsonReal(out, sqlite3_column_double(st, col)); return;
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const int n = sqlite3_column_bytes(st, col);
        *size += 4 + n;
        appendJsonText(out, p ? p : "", p ? n : 0);
        return;
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, col);
        const int n = sqlite3_column_bytes(st, col);
        *size += 4 + n;
        if (p && n > 0)
            appendJsonBlob(out, static_cast<const char*>(p), n);
        else
            out.append("null");  // no bytes: a null QByteArray, written as null
        return;
    }
    default: *size += 20; out.append("null"); return;
    }
}

void Statement::appendValue(int col, ResultColumn& to, qint64* size, RepeatedTexts* texts) const
{
    appendColumnValue(stmt_, col, to, size, texts);
}

QVariant Statement::value(int col) const
{
    // This overload adds no weight and shares no text; each text goes through text() and each blob
    // through blob().
    switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt_, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, col));
    case SQLITE_TEXT: return QVariant(text(col));
    case SQLITE_BLOB: return QVariant(blob(col));
    default: return QVariant();
    }
}

}  // namespace orm
