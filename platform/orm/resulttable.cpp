/*
 * Turns query results and plain values into JSON and back, and gives result tables a binary
 * column-by-column form. A ResultColumn keeps its rows in one typed array, with optional NULL
 * marks, until rows of a second type arrive, and then falls back to a list of QVariants. A
 * ResultTable shares its columns through a shared pointer and copies them before any edit. A table
 * leaves as JSON through toJson or in column form through writeColumns, into one array or as
 * pieces that point at the columns' own memory; fromColumns and the WireReader rebuild it on the
 * other side. In JSON, blobs travel as a string that opens with U+FFF0 and continues in Base64,
 * and every reader here turns such a string back into bytes.
 */
#include "platform/orm/resulttable.h"
#include "platform/orm/utf8text.h"

#include "platform/orm/plainjson.h"
#include "platform/orm/statement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtEndian>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace orm {

namespace {
// Blob values are written as a JSON string that opens with this character and then holds their
// Base64; jsonToVariant and WireReader::value read any string that opens with it back as bytes.
const QChar kBlobMarker(0xFFF0);
}

namespace {

// The length of the start of a text that needs no escape.
qsizetype plainRun(const char* p, qsizetype n)
{
    // Counts bytes until the first control byte, quote or backslash. Bytes of 0x80 and above pass,
    // so UTF-8 goes through unescaped. Example: for a\"c it answers 1.
    qsizetype plain = 0;
    while (plain < n) {
        const auto c = static_cast<unsigned char>(p[plain]);
        if (c < 0x20 || c == '"' || c == '\\')
            break;
        ++plain;
    }
    return plain;
}

// What escaping the text from `from` on adds to its length.
qsizetype escapedExtra(const char* p, qsizetype from, qsizetype n)
{
    qsizetype extra = 0;
    for (qsizetype i = from; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t')
            extra += 1;
        else if (c < 0x20)
            extra += 5;
    }
    return extra;
}

// Writes the text from `from` on, escaped, at `d`; returns the end.
char* writeEscaped(char* d, const char* p, qsizetype from, qsizetype n);

}  // namespace

// The quoted, escaped length. Example: a"b has n 3 and plain 1, and escapedExtra adds 1, so 3 + 2
// + 1 = 6 bytes, the length of "a\"b" with its quotes.
qsizetype jsonStringSize(const char* p, qsizetype n)
{
    const qsizetype plain = plainRun(p, n);
    return n + 2 + (plain == n ? 0 : escapedExtra(p, plain, n));
}

// The caller provides jsonStringSize(p, n) bytes at d. The answer is one past the closing quote,
// so strings can be written one after another into room taken once.
char* writeJsonString(char* d, const char* p, qsizetype n)
{
    const qsizetype plain = plainRun(p, n);
    *d++ = '"';
    std::memcpy(d, p, size_t(plain));
    d += plain;
    if (plain < n)
        d = writeEscaped(d, p, plain, n);
    *d++ = '"';
    return d;
}

void appendJsonString(QByteArray& out, const char* p, qsizetype n)
{
    // Most texts need no escape: they go in with one copy, the buffer grown
    // once for them and their quotes (QByteArray's append costs more than
    // the copy for short texts).
    const qsizetype plain = plainRun(p, n);
    // The first resize takes room for the opening quote, the plain run and the closing quote,
    // which is all a text without escapes needs.
    const qsizetype at = out.size();
    out.resize(at + plain + 2);
    char* d = out.data() + at;
    *d = '"';
    std::memcpy(d + 1, p, size_t(plain));
    // The whole text was plain: only the closing quote remains to write.
    if (plain == n) {
        d[plain + 1] = '"';
        return;
    }
    // The rest is sized once and written in place: a text with many escapes
    // (an RTF note has a backslash every few characters) would otherwise
    // grow the buffer a piece at a time.
    out.resize(at + n + escapedExtra(p, plain, n) + 2);
    // resize keeps the quote and plain run already copied. The escaped rest is written after them,
    // and the closing quote fills the last byte that escapedExtra counted.
    d = writeEscaped(out.data() + at + 1 + plain, p, plain, n);
    *d = '"';
}

namespace {

char* writeEscaped(char* d, const char* p, qsizetype plain, qsizetype n)
{
    static const char* const hex = "0123456789abcdef";
    // Starts at the first byte that needs an escape. Later plain bytes are copied one at a time,
    // unlike the whole-run copy of the start.
    for (qsizetype i = plain; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            *d++ = char(c);
            continue;
        }
        *d++ = '\\';
        switch (c) {
        case '"': *d++ = '"'; break;
        case '\\': *d++ = '\\'; break;
        case '\n': *d++ = 'n'; break;
        case '\r': *d++ = 'r'; break;
        case '\t': *d++ = 't'; break;
        default:
            *d++ = 'u';
            *d++ = '0';
            *d++ = '0';
            *d++ = hex[c >> 4];
            *d++ = hex[c & 15];
        }
    }
    return d;
}

}  // namespace

void appendJsonText(QByteArray& out, const char* p, qsizetype n)
{
    // Most stored texts are printable ASCII: one pass finds that, and they
    // go in with one copy, without the UTF-8 check and the escape scan.
    qsizetype plain = 0;
    // Unlike plainRun, this scan also stops at bytes of 0x80 and above, so only pure printable
    // ASCII takes the path below, which skips both the UTF-8 check and the escape scan.
    while (plain < n) {
        const auto c = static_cast<unsigned char>(p[plain]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            break;
        ++plain;
    }
    if (plain == n) {
        const qsizetype at = out.size();
        out.resize(at + n + 2);
        char* d = out.data() + at;
        *d = '"';
        std::memcpy(d + 1, p, size_t(n));
        d[n + 1] = '"';
        return;
    }
    // Valid non-ASCII UTF-8 is written as its own bytes, escaped only where JSON needs it.
    if (QByteArrayView(p, n).isValidUtf8()) {
        appendJsonString(out, p, n);
        return;
    }
    // Invalid UTF-8 is first read into a QString by utf8Text and written as that string's UTF-8,
    // so the JSON written is valid UTF-8 whatever bytes were stored.
    const QByteArray u = utf8Text(p, n).toUtf8();
    appendJsonString(out, u.constData(), u.size());
}

void appendJsonValue(QByteArray& out, const QVariant& v)
{
    // A null QString is not written as null. It falls to the default case and writes "", as
    // variantToJson answers an empty string for it. A null QByteArray or any other null variant
    // writes null.
    if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString)) {
        out.append("null");
        return;
    }
    switch (v.typeId()) {
    // Booleans are written as the numbers 1 and 0; the readers here read true and false back as
    // the integers 1 and 0 as well.
    case QMetaType::Bool: out.append(v.toBool() ? '1' : '0'); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: out.append(QByteArray::number(v.toLongLong())); return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // JSON has no NaN or infinity, so those values are written as null.
        if (!std::isfinite(d))
            out.append("null");
        else
            out.append(QByteArray::number(d, 'g', 17));
        return;
    }
    case QMetaType::QByteArray: {
        // The UTF-8 bytes of U+FFF0 open the string, then the Base64 of the bytes. This is the
        // same form that variantToJson and appendJsonBlob produce.
        const QByteArray b = "\xef\xbf\xb0" + v.toByteArray().toBase64();  // U+FFF0, then Base64
        appendJsonString(out, b.constData(), b.size());
        return;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        appendJsonString(out, u.constData(), u.size());
    }
    }
}

QJsonValue variantToJson(const QVariant& v)
{
    // An invalid or null variant becomes JSON null, except a null QString, which becomes the empty
    // string, as appendJsonValue writes it.
    if (!v.isValid() || v.isNull()) {
        if (v.typeId() == QMetaType::QString)
            return QString();
        return QJsonValue(QJsonValue::Null);
    }
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QByteArray: return QString(kBlobMarker) + QString::fromLatin1(v.toByteArray().toBase64());
    default: return v.toString();
    }
}

QVariant jsonToVariant(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QVariant();
    case QJsonValue::Bool: return QVariant(qint64(v.toBool() ? 1 : 0));
    case QJsonValue::Double: {
        // A whole number written without fraction or exponent keeps every
        // digit; other whole ones within 2^53 come back as integers too.
        if (const QVariant exact = v.toVariant(); exact.typeId() == QMetaType::LongLong)
            return exact;
        const double d = v.toDouble();
        // Any other whole double within ±2^53, where every integer is exact, becomes an integer:
        // 1e2 gives qint64 100, while 1.5 and 1e300 stay doubles.
        if (d == double(qint64(d)) && d >= -9007199254740992.0 && d <= 9007199254740992.0)
            return QVariant(qint64(d));
        return QVariant(d);
    }
    case QJsonValue::String: {
        const QString s = v.toString();
        // The marker at index 0 is dropped and the rest is decoded from Base64.
        if (s.startsWith(kBlobMarker))
            return QVariant(QByteArray::fromBase64(s.mid(1).toLatin1()));
        return QVariant(s);
    }
    // An object comes back as its compact JSON text.
    default: return QVariant(QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
    }
}

// ---- ResultColumn

namespace {

// A null QString or QByteArray is not Kind::Null here: it counts as Text or Blob, so a column of
// texts keeps its kind when one text is a null QString. Booleans and every integer type count as
// Integer.
ResultColumn::Kind kindOf(const QVariant& v)
{
    using Kind = ResultColumn::Kind;
    if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray))
        return Kind::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return Kind::Real;
    case QMetaType::QString: return Kind::Text;
    case QMetaType::QByteArray: return Kind::Blob;
    default: return Kind::Mixed;
    }
}

}  // namespace

void appendJsonInteger(QByteArray& out, qint64 v)
{
    const qsizetype at = out.size();
    // Twenty bytes hold the longest qint64, the minimum with its sign. The buffer is then cut back
    // to what to_chars wrote.
    out.resize(at + 20);  // the longest: -9223372036854775808
    const auto r = std::to_chars(out.data() + at, out.data() + at + 20, v);
    out.resize(r.ptr - out.constData());
}

void appendJsonReal(QByteArray& out, double d)
{
    if (!std::isfinite(d))
        out.append("null");
    else
        out.append(QByteArray::number(d, 'g', 17));
}

void appendJsonBlob(QByteArray& out, const char* bytes, qsizetype size)
{
    // fromRawData wraps the caller's bytes without copying them before the Base64 encoding.
    const QByteArray text = "\xef\xbf\xb0" + QByteArray::fromRawData(bytes, size).toBase64();  // U+FFF0, then Base64
    appendJsonString(out, text.constData(), text.size());
}

// Builds {"fields":[names],"rowCount":N,"values":[rows]}. rows must already be the comma-separated
// row arrays, as toJson makes them.
QByteArray wireTable(const QStringList& columns, qsizetype rowCount, const QByteArray& rows)
{
    QByteArray out;
    out.reserve(64 + columns.size() * 16 + rows.size());
    out.append("{\"fields\":[");
    for (int c = 0; c < columns.size(); ++c) {
        if (c)
            out.append(',');
        const QByteArray u = columns[c].toUtf8();
        appendJsonString(out, u.constData(), u.size());
    }
    out.append("],\"rowCount\":").append(QByteArray::number(rowCount)).append(",\"values\":[");
    out.append(rows);
    out.append("]}");
    return out;
}

// A mixed column marks NULL with an invalid QVariant; the typed kinds keep separate NULL marks.
bool ResultColumn::isNull(int row) const
{
    switch (kind_) {
    case Kind::Null: return true;
    case Kind::Mixed: return !mixed_[size_t(row)].isValid();
    default: return nullAt(row);
    }
}

// A NULL row of a typed column holds a placeholder in its array (0, 0.0, an empty range or an
// empty array) and is answered from the NULL mark, not from that placeholder.
QVariant ResultColumn::value(int row) const
{
    if (kind_ == Kind::Mixed)
        return mixed_[size_t(row)];
    if (kind_ == Kind::Null || nullAt(row))
        return QVariant();
    const size_t r = size_t(row);
    switch (kind_) {
    case Kind::Integer: return QVariant(ints_[r]);
    case Kind::Real: return QVariant(reals_[r]);
    case Kind::Text: return QVariant(text(row));
    case Kind::Blob: return QVariant(blobs_[r]);
    default: return QVariant();
    }
}

// A NULL row of an Integer column holds the placeholder 0, which is answered as it stands. Other
// kinds convert through QVariant: a Text row "12" gives 12.
qint64 ResultColumn::int64(int row) const
{
    if (kind_ == Kind::Integer)
        return ints_[size_t(row)];
    if (kind_ == Kind::Null)
        return 0;
    return value(row).toLongLong();
}

// Integers convert straight from their array without building a QVariant.
double ResultColumn::real(int row) const
{
    if (kind_ == Kind::Real)
        return reals_[size_t(row)];
    if (kind_ == Kind::Integer)
        return double(ints_[size_t(row)]);
    if (kind_ == Kind::Null)
        return 0;
    return value(row).toDouble();
}

QString ResultColumn::text(int row) const
{
    // The text is decoded from the row's UTF-8 bytes on each call; nothing is cached.
    if (kind_ == Kind::Text) {
        if (nullAt(row))
            return QString();
        const QByteArrayView bytes = utf8(row);
        // An empty text reads as the empty string, not a null one, as SQLite's
        // empty texts always have.
        return utf8Text(bytes.isEmpty() ? "" : bytes.data(), bytes.size());
    }
    if (kind_ == Kind::Null)
        return QString();
    // An integer's text is its decimal digits: 42 reads as "42".
    if (kind_ == Kind::Integer)
        return nullAt(row) ? QString() : QString::number(ints_[size_t(row)]);
    return value(row).toString();
}

QString ResultColumn::text(int row, RepeatedTexts& shared, int col) const
{
    // For a non-NULL text row, the bytes go to `shared` under this column's index, and it answers
    // the string; every other case is answered by text(row).
    if (kind_ != Kind::Text || nullAt(row))
        return text(row);
    const QByteArrayView bytes = utf8(row);
    return shared.text(col, bytes.isEmpty() ? "" : bytes.data(), int(bytes.size()));
}

// Counts UTF-16 units without decoding. Example: é followed by 😀 is C3 A9 F0 9F 98 80. C3 and F0
// lead characters, giving 2, and F0 is at least 0xF0, giving 1 more, so 3 units: 1 for é and 2 for
// the emoji.
qsizetype ResultColumn::textLength(int row) const
{
    if (kind_ != Kind::Text)
        return text(row).size();
    const QByteArrayView bytes = utf8(row);
    // One unit per character that does not continue another, and a second
    // one for each character beyond the first plane (a four-byte lead).
    qsizetype units = 0;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        units += (b & 0xC0) != 0x80 ? 1 : 0;
        units += b >= 0xF0 ? 1 : 0;
    }
    // A leading U+FEFF is kept by utf8Text; nothing else differs for valid UTF-8.
    return units;
}

QByteArray ResultColumn::blob(int row) const
{
    // Another kind converts through QVariant; a Null column answers an empty array.
    if (kind_ == Kind::Blob)
        return blobs_[size_t(row)];
    if (kind_ == Kind::Null)
        return QByteArray();
    return value(row).toByteArray();
}

void ResultColumn::reserve(int rows)
{
    // Room is taken only in the current kind's array. Text reserves the ends, not the bytes, whose
    // size is not known.
    switch (kind_) {
    case Kind::Integer: ints_.reserve(size_t(rows)); break;
    case Kind::Real: reals_.reserve(size_t(rows)); break;
    case Kind::Text: textEnds_.reserve(size_t(rows)); break;
    case Kind::Blob: blobs_.reserve(size_t(rows)); break;
    case Kind::Mixed: mixed_.reserve(size_t(rows)); break;
    case Kind::Null: break;
    }
}

// Makes the column able to hold a value of kind k: nothing changes when it already has kind k or
// is Mixed. A Null column takes the typed kind with its rows so far as NULL. A column of another
// typed kind becomes Mixed.
void ResultColumn::take(Kind k)
{
    if (kind_ == k || kind_ == Kind::Mixed)
        return;
    if (kind_ == Kind::Null) {
        // Every row so far is NULL.
        const size_t n = size_t(size_);
        // Example: a Null column with 2 rows that takes Integer gets ints_ [0, 0] and nulls_
        // [true, true]; the append that follows adds the value and a false mark.
        switch (k) {
        case Kind::Integer: ints_.assign(n, 0); break;
        case Kind::Real: reals_.assign(n, 0.0); break;
        case Kind::Text: textEnds_.assign(n, 0); break;
        case Kind::Blob: blobs_.assign(n, QByteArray()); break;
        case Kind::Mixed: mixed_.assign(n, QVariant()); break;
        case Kind::Null: break;
        }
        // With no rows there is nothing to mark; Mixed marks NULL with invalid variants instead of
        // nulls_.
        if (n && k != Kind::Mixed)
            nulls_.assign(n, true);
        kind_ = k;
        return;
    }
    // Example: an Integer column [1, 2] that receives a text becomes the variants [1, 2]. The one
    // extra slot reserved is for the value the caller appends next.
    std::vector<QVariant> mixed;
    mixed.reserve(size_t(size_) + 1);
    for (int r = 0; r < size_; ++r)
        mixed.push_back(value(r));
    // Every typed array is released, since a Mixed column reads only mixed_.
    nulls_ = {};
    ints_ = {};
    reals_ = {};
    textBytes_ = {};
    textEnds_ = {};
    blobs_ = {};
    mixed_ = std::move(mixed);
    kind_ = Kind::Mixed;
}

// nulls_ stays empty until the first NULL, which means no row is NULL. The first NULL fills in
// false for every earlier row, so nulls_ then has one entry per row.
void ResultColumn::markNull()
{
    if (nulls_.empty())
        nulls_.assign(size_t(size_), false);
    nulls_.push_back(true);
}

// A typed column stores a placeholder so its arrays keep one entry per row. A Null column only
// counts the row.
void ResultColumn::appendNull()
{
    switch (kind_) {
    case Kind::Null: break;
    case Kind::Integer: ints_.push_back(0); markNull(); break;
    case Kind::Real: reals_.push_back(0.0); markNull(); break;
    // The row repeats the previous end and so holds zero bytes, the form that readColumns requires
    // for a NULL text row.
    case Kind::Text: textEnds_.push_back(textEnds_.empty() ? 0 : textEnds_.back()); markNull(); break;
    case Kind::Blob: blobs_.emplace_back(); markNull(); break;
    case Kind::Mixed: mixed_.emplace_back(); break;
    }
    ++size_;
}

// take may have turned the column Mixed, and then the value goes in as a variant. A mark is added
// only when nulls_ already exists, since its absence means no row is NULL.
#define QV_APPEND_TYPED(kindName, store, v)    \
    take(Kind::kindName);                      \
    if (kind_ == Kind::Mixed)                  \
        mixed_.emplace_back(std::move(v));     \
    else {                                     \
        store.push_back(std::move(v));         \
        if (!nulls_.empty())                   \
            nulls_.push_back(false);           \
    }                                          \
    ++size_;

void ResultColumn::append(qint64 v) { QV_APPEND_TYPED(Integer, ints_, v) }
void ResultColumn::append(double v) { QV_APPEND_TYPED(Real, reals_, v) }
// A column that is already Mixed keeps the QString as a variant. Otherwise the text is stored as
// its UTF-8 bytes.
void ResultColumn::append(QString v)
{
    if (kind_ == Kind::Mixed) {
        mixed_.emplace_back(std::move(v));
        ++size_;
        return;
    }
    const QByteArray u = v.toUtf8();
    appendUtf8(u.constData(), u.size());
}

// Bytes go into one shared block, and the end of each row is recorded: appending "ab", "" and
// "xyz" gives textBytes_ "abxyz" and textEnds_ [2, 2, 5]. If the column became Mixed, the bytes
// are decoded at once. An empty text passes "" so that utf8Text never gets a null pointer.
void ResultColumn::appendUtf8(const char* utf8, qsizetype size)
{
    take(Kind::Text);
    if (kind_ == Kind::Mixed) {
        mixed_.emplace_back(utf8Text(size ? utf8 : "", size));
    } else {
        textBytes_.insert(textBytes_.end(), utf8, utf8 + size);
        textEnds_.push_back(qsizetype(textBytes_.size()));
        if (!nulls_.empty())
            nulls_.push_back(false);
    }
    ++size_;
}
void ResultColumn::append(QByteArray v) { QV_APPEND_TYPED(Blob, blobs_, v) }

#undef QV_APPEND_TYPED

// Each value goes to the typed append that kindOf names. A type that kindOf does not know
// (Kind::Mixed) turns the column Mixed and is kept as the variant itself.
void ResultColumn::append(const QVariant& v)
{
    switch (kindOf(v)) {
    case Kind::Null: appendNull(); return;
    case Kind::Integer: append(qint64(v.toLongLong())); return;
    case Kind::Real: append(v.toDouble()); return;
    case Kind::Text: append(v.toString()); return;
    case Kind::Blob: append(v.toByteArray()); return;
    case Kind::Mixed: break;
    }
    take(Kind::Mixed);
    mixed_.push_back(v);
    ++size_;
}

// Writes the row in the same form that appendJsonValue writes its value, so a typed column and a
// mixed one give the same JSON for the same values.
void ResultColumn::appendJson(QByteArray& out, int row) const
{
    if (kind_ == Kind::Mixed) {
        appendJsonValue(out, mixed_[size_t(row)]);
        return;
    }
    if (kind_ == Kind::Null || nullAt(row)) {
        out.append("null");
        return;
    }
    const size_t r = size_t(row);
    switch (kind_) {
    case Kind::Integer: appendJsonInteger(out, ints_[r]); break;
    case Kind::Real: appendJsonReal(out, reals_[r]); break;
    case Kind::Text: {
        // Valid UTF-8 reads back as the same bytes; anything else goes as
        // the string a reader would see.
        const QByteArrayView bytes = utf8(row);
        // The empty-view case passes "" so that no null pointer reaches the writer.
        appendJsonText(out, bytes.isEmpty() ? "" : bytes.data(), bytes.size());
        break;
    }
    case Kind::Blob:
        // A blob without bytes is a null QByteArray: the variant writer
        // writes it as null, and so does this.
        if (blobs_[r].isNull())
            out.append("null");
        else
            appendJsonBlob(out, blobs_[r].constData(), blobs_[r].size());
        break;
    default: break;
    }
}

// Columns compare by their values, not by how they store them.
bool ResultColumn::operator==(const ResultColumn& o) const
{
    if (size_ != o.size_)
        return false;
    // The NULL marks are compared row by row before the arrays, since placeholders in NULL rows
    // match anyway.
    if (kind_ == o.kind_) {
        // The NULL marks may be absent on one side and all false on the other.
        for (int r = 0; r < size_; ++r)
            if (nullAt(r) != o.nullAt(r))
                return false;
        switch (kind_) {
        case Kind::Null: return true;
        case Kind::Integer: return ints_ == o.ints_;
        case Kind::Real: return reals_ == o.reals_;
        case Kind::Text:
            // Equal blocks and ends mean equal texts. Failing that, the decoded strings are
            // compared row by row, so different bytes that decode to the same string still count
            // as equal.
            if (textEnds_ == o.textEnds_ && textBytes_ == o.textBytes_)
                return true;
            for (int r = 0; r < size_; ++r)
                if (text(r) != o.text(r))
                    return false;
            return true;
        case Kind::Blob: return blobs_ == o.blobs_;
        case Kind::Mixed: return mixed_ == o.mixed_;
        }
    }
    // Columns of different kinds, such as Integer and Mixed, are compared through each row's
    // QVariant.
    for (int r = 0; r < size_; ++r)
        if (value(r) != o.value(r))
            return false;
    return true;
}

// ---- The column-by-column wire form
//
// Every number is little-endian. A column is its kind (the Kind's value) and,
// for a column of one type, a byte saying whether a bitmap of its NULL rows
// follows, then its values: 8 bytes each for integers and reals, and for
// texts and blobs where each row's bytes end (8 bytes each, counted from the
// block's start) before the block of their bytes. A mixed column gives each
// row's storage class and its value on its own. A reader checks every count
// against the bytes left before it takes room for it, so a truncated or
// corrupted answer is refused and never read as a smaller table.

namespace {

// The four bytes that open every table in column form; fromColumns refuses bytes that do not start
// with them.
constexpr char kColumnsMagic[4] = {'Q', 'V', 'C', '1'};

// Appends v as sizeof(T) little-endian bytes.
template <class T>
void putNumber(QByteArray& out, T v)
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(sizeof(T)));
    qToLittleEndian<T>(v, out.data() + at);
}

// Converts n integers into room taken once; the caller passes a count that matches the array.
void putInts(QByteArray& out, const qint64* values, size_t n)
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(n * 8));
    qToLittleEndian<qint64>(values, qsizetype(n), out.data() + at);
}

// Doubles travel as their IEEE bit pattern. On a little-endian machine memory already has that
// order, so one copy does; otherwise each value's bits are reordered.
void putReals(QByteArray& out, const double* values, size_t n)
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(n * 8));
    char* d = out.data() + at;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(d, values, n * 8);
    } else {
        for (size_t i = 0; i < n; ++i)
            qToLittleEndian<quint64>(std::bit_cast<quint64>(values[i]), d + 8 * i);
    }
}

// An 8-byte length and then the bytes: the form of a text or blob row in a mixed column.
void putBytes(QByteArray& out, const char* bytes, qsizetype n)
{
    putNumber<quint64>(out, quint64(n));
    out.append(bytes, n);
}

// The bytes still to read, taken only when enough are left.
struct Cursor {
    // A reference to the caller's pointer, so whatever one read takes is gone for the next:
    // fromColumns passes the same pointer through every column's readColumns.
    const char*& p;
    const char* end;
    // Compares as unsigned 64-bit against the bytes left, so a huge count from corrupt input is
    // refused before it is ever added to p.
    bool has(quint64 n) const { return n <= quint64(end - p); }
    template <class T>
    bool number(T* out)
    {
        if (!has(sizeof(T)))
            return false;
        *out = qFromLittleEndian<T>(p);
        p += sizeof(T);
        return true;
    }
    // Answers a pointer into the source bytes, not a copy.
    bool bytes(quint64 n, const char** out)
    {
        if (!has(n))
            return false;
        *out = p;
        p += n;
        return true;
    }
};

// Where each row's bytes end: never before the previous row's end, and the
// last one the block's length. Answers that length, or -1.
qint64 checkedEnds(const std::vector<qsizetype>& ends)
{
    // Ends must not decrease, and a negative end fails at once against 0: [3, 3, 8] answers 8, [3,
    // 2] answers -1.
    qsizetype last = 0;
    for (const qsizetype e : ends) {
        if (e < last)
            return -1;
        last = e;
    }
    return last;
}

}  // namespace

// Where the form is written: every byte into one array, or the columns'
// own arrays left in place as pieces between the parts written here.
class ColumnsSink {
public:
    // Whole mode: every byte, held or made, is appended to one array.
    explicit ColumnsSink(QByteArray* whole) : whole_(whole) {}
    // Pieces mode: bytes made here collect in part_ and become parts, while held bytes stay in the
    // table and are referenced by views.
    ColumnsSink(std::vector<QByteArray>* parts, std::vector<QByteArrayView>* pieces) : parts_(parts), pieces_(pieces)
    {
    }
    // Where bytes made now are appended.
    QByteArray& made() { return whole_ ? *whole_ : part_; }
    // Bytes that stay where they are as long as the table does.
    void held(const void* bytes, qsizetype n)
    {
        // An empty range adds no piece.
        if (n == 0)
            return;
        if (whole_) {
            whole_->append(static_cast<const char*>(bytes), n);
            return;
        }
        // The bytes made so far are closed into a part first, so the pieces keep the order in
        // which the form was written.
        finish();
        pieces_->emplace_back(static_cast<const char*>(bytes), n);
    }
    void finish()
    {
        // In whole mode, or with nothing made since the last piece, there is nothing to close.
        if (whole_ || part_.isEmpty())
            return;
        // A part's bytes stay where they are when the list of parts grows.
        parts_->push_back(std::move(part_));
        // The view is taken from the element inside parts_, the array that lives on, not from
        // part_, which is reset next.
        pieces_->emplace_back(parts_->back());
        part_ = QByteArray();
    }

private:
    QByteArray* whole_ = nullptr;
    QByteArray part_;
    std::vector<QByteArray>* parts_ = nullptr;
    std::vector<QByteArrayView>* pieces_ = nullptr;
};

// Writes this column alone into out in whole mode.
void ResultColumn::appendColumns(QByteArray& out) const
{
    ColumnsSink sink(&out);
    writeColumns(sink);
}

// Writes the kind byte. A typed column then writes its NULL flag and bitmap and its values; a
// mixed column writes each row as a kind and a value.
void ResultColumn::writeColumns(ColumnsSink& sink) const
{
    constexpr bool kLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    QByteArray& out = sink.made();
    out.append(char(kind_));
    // A Null column is only its kind byte; the reader takes the row count from the table's header.
    if (kind_ == Kind::Null)
        return;
    const size_t n = size_t(size_);
    if (kind_ == Kind::Mixed) {
        for (const QVariant& v : mixed_) {
            const Kind k = kindOf(v);
            switch (k) {
            // A NULL row in a mixed column is its kind byte alone, with no value.
            case Kind::Null: out.append(char(Kind::Null)); break;
            case Kind::Integer:
                out.append(char(k));
                putNumber<qint64>(out, v.toLongLong());
                break;
            case Kind::Real: {
                out.append(char(k));
                const double d = v.toDouble();
                putReals(out, &d, 1);
                break;
            }
            case Kind::Blob: {
                out.append(char(k));
                const QByteArray b = v.toByteArray();
                putBytes(out, b.constData(), b.size());
                break;
            }
            // A type that kindOf does not name is written as its toString text, so it reads back
            // as a text, as in the JSON form.
            default: {
                // A text, or a type the others do not name, as its text (as
                // the JSON form writes it).
                out.append(char(Kind::Text));
                const QByteArray u = v.toString().toUtf8();
                putBytes(out, u.constData(), u.size());
            }
            }
        }
        return;
    }
    // Flag 0: no bitmap follows, and no row is NULL.
    if (nulls_.empty()) {
        out.append('\0');
    } else {
        out.append('\1');
        // One bit per row, bit r % 8 of byte r / 8. With 10 rows where rows 0 and 9 are NULL, the
        // 2 bytes are 0x01 and 0x02.
        QByteArray bits((qsizetype(n) + 7) / 8, '\0');
        for (size_t r = 0; r < n; ++r)
            if (nulls_[r])
                bits[qsizetype(r / 8)] = char(bits[qsizetype(r / 8)] | (1 << (r % 8)));
        out.append(bits);
    }
    // Numbers in memory are already the form's where the machine is
    // little-endian.
    static_assert(sizeof(qsizetype) == 8);
    // In pieces mode on a little-endian machine, the arrays below are sent from where they are, so
    // the table must outlive the pieces.
    switch (kind_) {
    case Kind::Integer:
        if (kLittle)
            sink.held(ints_.data(), qsizetype(n * 8));
        else
            putInts(out, ints_.data(), n);
        break;
    case Kind::Real:
        if (kLittle)
            sink.held(reals_.data(), qsizetype(n * 8));
        else
            putReals(out, reals_.data(), n);
        break;
    case Kind::Text:
        // textEnds_ already holds each row's end counted from the block's start, as the form
        // wants; static_assert ensures qsizetype is 8 bytes.
        if (kLittle)
            sink.held(textEnds_.data(), qsizetype(n * 8));
        else
            putInts(sink.made(), textEnds_.data(), n);
        // The bytes of every text, one block, in row order.
        sink.held(textBytes_.data(), qsizetype(textBytes_.size()));
        break;
    case Kind::Blob: {
        // Blobs live in separate arrays, so running ends are built and the bytes are copied. Sizes
        // 3, 0 and 5 give ends 3, 3 and 8 and an 8-byte block.
        qint64 end = 0;
        std::vector<qint64> ends(n);
        for (size_t r = 0; r < n; ++r)
            ends[r] = end += blobs_[r].size();
        putInts(out, ends.data(), n);
        for (const QByteArray& b : blobs_)
            out.append(b);
        break;
    }
    default: break;
    }
}

// Reads one column of `rows` rows, advances p past it, and answers false on any malformed or short
// input.
bool ResultColumn::readColumns(const char*& p, const char* end, int rows)
{
    *this = ResultColumn();
    Cursor in{p, end};
    quint8 kind = 0;
    // Kind values above Kind::Mixed name no kind and are refused.
    if (!in.number(&kind) || kind > quint8(Kind::Mixed))
        return false;
    const size_t n = size_t(rows);
    // A Null column has no bytes beyond its kind.
    if (Kind(kind) == Kind::Null) {
        kind_ = Kind::Null;
        size_ = rows;
        return true;
    }
    if (Kind(kind) == Kind::Mixed) {
        // At least a byte a row: checked before the room is taken.
        if (!in.has(n))
            return false;
        // Rows go through the same append calls a builder uses, so the column ends with whatever
        // kind those calls make of the rows read.
        for (int r = 0; r < rows; ++r) {
            quint8 k = 0;
            if (!in.number(&k))
                return false;
            switch (Kind(k)) {
            case Kind::Null: appendNull(); break;
            case Kind::Integer: {
                qint64 v = 0;
                if (!in.number(&v))
                    return false;
                append(v);
                break;
            }
            case Kind::Real: {
                quint64 bits = 0;
                if (!in.number(&bits))
                    return false;
                append(std::bit_cast<double>(bits));
                break;
            }
            case Kind::Text:
            case Kind::Blob: {
                quint64 size = 0;
                const char* bytes = nullptr;
                if (!in.number(&size) || !in.bytes(size, &bytes))
                    return false;
                if (Kind(k) == Kind::Text)
                    append(utf8Text(size ? bytes : "", qsizetype(size)));
                else
                    append(size ? QByteArray(bytes, qsizetype(size)) : QByteArray());
                break;
            }
            // A kind byte that names no row type, Mixed included, is refused.
            default: return false;
            }
        }
        return true;
    }
    // The NULL flag must be exactly 0 or 1.
    quint8 hasNulls = 0;
    if (!in.number(&hasNulls) || hasNulls > 1)
        return false;
    if (hasNulls) {
        const char* bits = nullptr;
        if (!in.bytes((n + 7) / 8, &bits))
            return false;
        nulls_.resize(n);
        // Each bit is unpacked into nulls_. The check after the loop requires the unused high bits
        // of the last byte to be clear: with 10 rows, byte 1 shifted right by 2 must be 0.
        for (size_t r = 0; r < n; ++r)
            nulls_[r] = (uchar(bits[r / 8]) >> (r % 8)) & 1;
        // The bits past the last row are clear.
        if (n % 8 && uchar(bits[n / 8]) >> (n % 8))
            return false;
    }
    const char* block = nullptr;
    // Eight bytes per row hold the integers, the reals, or the ends of texts and blobs. The block
    // is checked against the bytes left before any array is sized from n.
    if (!in.bytes(quint64(n) * 8, &block))
        return false;
    switch (Kind(kind)) {
    case Kind::Integer:
        ints_.resize(n);
        // Converts the block in one call; on little-endian machines that is a plain copy.
        qFromLittleEndian<qint64>(block, qsizetype(n), ints_.data());
        break;
    case Kind::Real:
        reals_.resize(n);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(reals_.data(), block, n * 8);
        } else {
            for (size_t r = 0; r < n; ++r)
                reals_[r] = std::bit_cast<double>(qFromLittleEndian<quint64>(block + 8 * r));
        }
        break;
    case Kind::Text:
    case Kind::Blob: {
        std::vector<qsizetype> ends(n);
        qFromLittleEndian<qint64>(block, qsizetype(n), ends.data());
        const qint64 total = checkedEnds(ends);
        const char* bytes = nullptr;
        // The block of bytes must be as long as the last end says and must be present. The loop
        // after this refuses a NULL row whose range holds bytes.
        if (total < 0 || !in.bytes(quint64(total), &bytes))
            return false;
        // A NULL row holds no bytes.
        for (size_t r = 0; r < n && hasNulls; ++r)
            if (nulls_[r] && ends[r] != (r ? ends[r - 1] : 0))
                return false;
        if (Kind(kind) == Kind::Text) {
            textEnds_ = std::move(ends);
            textBytes_.assign(bytes, bytes + total);
        } else {
            blobs_.reserve(n);
            qsizetype from = 0;
            for (const qsizetype e : ends) {
                // An empty range gives a null QByteArray, so an empty blob reads back as one and
                // its JSON is null.
                blobs_.push_back(e > from ? QByteArray(bytes + from, e - from) : QByteArray());
                from = e;
            }
        }
        break;
    }
    default: return false;
    }
    // Kind and size are set only once every check has passed; fromColumns drops a column that
    // failed.
    kind_ = Kind(kind);
    size_ = rows;
    return true;
}

// ---- ResultTable

ResultTable::ResultTable(QStringList columns)
    : columns_(std::move(columns)), data_(std::make_shared<std::vector<ResultColumn>>(size_t(columns_.size())))
{
}

// Copy-on-write: copies of a table share one column vector. The first edit through a copy that
// shares it takes a private copy, so the others do not change.
std::vector<ResultColumn>& ResultTable::columnsToEdit()
{
    if (data_.use_count() > 1)
        data_ = std::make_shared<std::vector<ResultColumn>>(*data_);
    return *data_;
}

// Columns are reserved for the row count before the rows are appended.
ResultTable::ResultTable(QStringList columns, const std::vector<QVariantList>& rows) : ResultTable(std::move(columns))
{
    reserve(int(rows.size()));
    for (const QVariantList& r : rows)
        appendRow(r);
}

// A short row is padded with NULLs, and values past the last column are ignored: with 3 columns,
// [1, "x"] gives 1, "x" and NULL.
void ResultTable::appendRow(const QVariantList& values)
{
    std::vector<ResultColumn>& data = columnsToEdit();
    for (size_t c = 0; c < data.size(); ++c)
        data[c].append(qsizetype(c) < values.size() ? values[qsizetype(c)] : QVariant());
    ++rows_;
}

// Forwards to each column, which takes room only in its current kind's array.
void ResultTable::reserve(int rows)
{
    for (ResultColumn& c : columnsToEdit())
        c.reserve(rows);
}

// Values are built through each column's value(), so NULLs come back as invalid QVariants.
QVariantList ResultTable::row(int row) const
{
    QVariantList out;
    out.reserve(columnCount());
    for (const ResultColumn& c : *data_)
        out.append(c.value(row));
    return out;
}

// Names match without regard to case; the first match wins, and -1 means no such column.
int ResultTable::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown column reads as a null string, as int64 reads it as 0.
QString ResultTable::text(int row, const QString& column) const
{
    const int c = columnIndex(column);
    return c < 0 ? QString() : text(row, c);
}

qint64 ResultTable::int64(int row, const QString& column) const
{
    const int c = columnIndex(column);
    return c < 0 ? 0 : int64(row, c);
}

// Cells are written column by column within each row; 16 bytes a cell is only a first guess at
// room.
QByteArray ResultTable::toJson() const
{
    QByteArray rows;
    rows.reserve(qsizetype(rows_) * columns_.size() * 16);
    for (int r = 0; r < rows_; ++r) {
        rows.append(r ? ",[" : "[");
        for (size_t c = 0; c < data_->size(); ++c) {
            if (c)
                rows.append(',');
            (*data_)[c].appendJson(rows, r);
        }
        rows.append(']');
    }
    return wireTable(columns_, rows_, rows);
}

// Per column: 10 bytes of fixed parts, up to 3 UTF-8 bytes per UTF-16 unit of its name, 9 bytes a
// row (8 for the value plus room for bitmaps and mixed kind bytes), and the text or blob bytes
// themselves.
QByteArray ResultTable::toColumns() const
{
    // Sized once: the texts' blocks are most of a list's bytes.
    qsizetype guess = 16;
    for (int i = 0; i < columnCount(); ++i) {
        const ResultColumn& c = column(i);
        guess += 10 + columns_[i].size() * 3 + qsizetype(c.size()) * 9 + qsizetype(c.textBytes_.size());
        for (const QByteArray& b : c.blobs_)
            guess += b.size();
    }
    QByteArray out;
    out.reserve(guess);
    ColumnsSink sink(&out);
    writeColumns(sink);
    return out;
}

// The header is the four magic bytes, then the column count and row count as 32-bit numbers, then
// each name as a 32-bit length and its UTF-8. The columns follow in order. finish closes the last
// made bytes into a part in pieces mode.
void ResultTable::writeColumns(ColumnsSink& sink) const
{
    QByteArray& head = sink.made();
    head.append(kColumnsMagic, 4);
    putNumber<quint32>(head, quint32(columns_.size()));
    putNumber<quint32>(head, quint32(rows_));
    for (const QString& name : columns_) {
        const QByteArray u = name.toUtf8();
        putNumber<quint32>(head, quint32(u.size()));
        head.append(u);
    }
    for (const ResultColumn& c : *data_)
        c.writeColumns(sink);
    sink.finish();
}

// `parts` receives the bytes made here. The pieces view both those parts and the table's arrays,
// so both must outlive them, as a Response's keeper is meant to ensure.
std::vector<QByteArrayView> ResultTable::toColumnPieces(std::vector<QByteArray>* parts) const
{
    std::vector<QByteArrayView> pieces;
    ColumnsSink sink(parts, &pieces);
    writeColumns(sink);
    return pieces;
}

// Reads the whole form; out is written only when every byte was read and accounted for.
bool ResultTable::fromColumns(const QByteArray& bytes, ResultTable* out)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    Cursor in{p, end};
    const char* magic = nullptr;
    quint32 columns = 0, rows = 0;
    // Every column needs at least a 4-byte name length and a kind byte, 5 bytes in all. That is
    // checked before room for the names is reserved, so a huge column count in a short answer is
    // refused. The row count must fit in an int.
    if (!in.bytes(4, &magic) || std::memcmp(magic, kColumnsMagic, 4) != 0 || !in.number(&columns)
        || !in.number(&rows) || rows > quint32(std::numeric_limits<int>::max()) || !in.has(quint64(columns) * 5))
        return false;
    QStringList names;
    names.reserve(columns);
    for (quint32 c = 0; c < columns; ++c) {
        quint32 size = 0;
        const char* name = nullptr;
        if (!in.number(&size) || !in.bytes(size, &name))
            return false;
        // Names are decoded as UTF-8 without a validity check of their own.
        names.append(QString::fromUtf8(name, size));
    }
    ResultTable read(std::move(names));
    std::vector<ResultColumn>& data = read.columnsToEdit();
    // Each column starts where the previous one stopped, through the shared pointer p.
    for (ResultColumn& c : data)
        if (!c.readColumns(p, end, int(rows)))
            return false;
    // Bytes left over after the last column make the whole answer invalid.
    if (p != end)
        return false;
    read.rows_ = int(rows);
    *out = std::move(read);
    return true;
}

namespace {

// One hex digit in either case, or -1.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Exactly four hex digits; p moves only on success. Example: 00e9 gives 0x00E9.
bool hex4(const char*& p, const char* end, char16_t* out)
{
    if (end - p < 4)
        return false;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0)
            return false;
        v = v * 16 + h;
    }
    p += 4;
    *out = char16_t(v);
    return true;
}

}  // namespace

// p points just past the backslash. The escape's bytes go to `bytes` as UTF-8, and an unknown
// escape or one that runs past end answers false.
bool appendJsonEscape(const char*& p, const char* end, QByteArray* bytes)
{
    if (p >= end)
        return false;
    switch (*p++) {
    case '"': bytes->append('"'); return true;
    case '\\': bytes->append('\\'); return true;
    case '/': bytes->append('/'); return true;
    case 'b': bytes->append('\b'); return true;
    case 'f': bytes->append('\f'); return true;
    case 'n': bytes->append('\n'); return true;
    case 'r': bytes->append('\r'); return true;
    case 't': bytes->append('\t'); return true;
    case 'u': {
        char16_t unit[2];
        if (!hex4(p, end, &unit[0]))
            return false;
        int n = 1;
        if (QChar::isHighSurrogate(unit[0]) && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
            p += 2;
            if (!hex4(p, end, &unit[1]))
                return false;
            n = 2;
        }
        bytes->append(QString(reinterpret_cast<const QChar*>(unit), n).toUtf8());
        return true;
    }
    default: return false;
    }
}

namespace {

// Reads the wire form of a result table straight from its bytes. Large lists
// travel this way on every refresh, and a general JSON document costs several
// times the query itself. Anything it does not expect sends the caller back to
// the general parser.
class WireReader {
public:
    // Reads by a pointer into the caller's JSON, which must outlive the reader.
    explicit WireReader(const QByteArray& json) : p_(json.constData()), end_(json.constData() + json.size()) {}

    // An object of names and plain values (no objects or arrays among them,
    // no name twice), each value as jsonToVariant makes it.
    bool readObject(QVariantMap* out)
    {
        // Nothing but blanks may follow the object.
        if (!object(out))
            return false;
        skipBlanks();
        return p_ == end_;
    }

    // A batch of new rows: [{"table":"<name>","values":{plain}},...], each
    // item with both names once and nothing else.
    bool readBatch(std::vector<PlainBatchItem>* out)
    {
        // An empty array is a valid batch with no items.
        if (!take('['))
            return false;
        if (!take(']')) {
            do {
                PlainBatchItem item;
                bool haveTable = false, haveValues = false;
                if (!take('{'))
                    return false;
                do {
                    QString key;
                    if (!string(&key) || !take(':'))
                        return false;
                    // Each of the two names may appear once, and any other name fails the fast
                    // read.
                    if (key == QLatin1String("table") && !haveTable) {
                        if (!string(&item.table))
                            return false;
                        haveTable = true;
                    } else if (key == QLatin1String("values") && !haveValues) {
                        if (!object(&item.values))
                            return false;
                        haveValues = true;
                    } else {
                        return false;
                    }
                } while (take(','));
                if (!take('}') || !haveTable || !haveValues)
                    return false;
                out->push_back(std::move(item));
            } while (take(','));
            if (!take(']'))
                return false;
        }
        skipBlanks();
        return p_ == end_;
    }

    // Accepts the object that wireTable writes. "fields" must come before "values", and each row
    // must have exactly one cell per column.
    bool read(ResultTable* table)
    {
        if (!take('{'))
            return false;
        bool haveFields = false, haveValues = false;
        QStringList columns;
        do {
            QString key;
            if (!string(&key) || !take(':'))
                return false;
            if (key == QLatin1String("fields") && !haveFields) {
                if (!take('['))
                    return false;
                if (!take(']')) {
                    do {
                        QString c;
                        if (!string(&c))
                            return false;
                        columns.append(c);
                    } while (take(','));
                    if (!take(']'))
                        return false;
                }
                haveFields = true;
            } else if (key == QLatin1String("values") && !haveValues) {
                // Rows cannot be placed before the columns are known, so "values" ahead of
                // "fields" fails the fast read.
                if (!haveFields || !take('['))
                    return false;
                *table = ResultTable(columns);
                const int n = int(columns.size());
                QByteArray unescaped;
                if (!take(']')) {
                    do {
                        if (!take('['))
                            return false;
                        int c = 0;
                        if (!take(']')) {
                            do {
                                // A cell past the last column is refused.
                                if (c == n || !cell(table->editColumn(c), unescaped))
                                    return false;
                                ++c;
                            } while (take(','));
                            if (!take(']'))
                                return false;
                        }
                        // A row with fewer cells than columns is refused. The row is closed only
                        // once every cell is in.
                        if (c != n)
                            return false;
                        table->endRow();
                    } while (take(','));
                    if (!take(']'))
                        return false;
                }
                haveValues = true;
            } else {
                // Any other name, rowCount included, is read as a plain value and dropped; an
                // object or array there fails the fast read.
                QVariant ignored;
                if (!value(&ignored))
                    return false;
            }
        } while (take(','));
        if (!take('}'))
            return false;
        skipBlanks();
        return haveFields && haveValues && p_ == end_;
    }

private:
    // Fills out with each name and its plain value; a nested object or array fails.
    bool object(QVariantMap* out)
    {
        if (!take('{'))
            return false;
        if (!take('}')) {
            do {
                QString key;
                QVariant v;
                if (!string(&key) || !take(':') || !value(&v))
                    return false;
                // A name given twice leaves the count as it was: one search
                // of the map, not two.
                const qsizetype before = out->size();
                // A repeated name only replaces the earlier value, so an unchanged size reveals it
                // and the object is refused.
                out->insert(key, std::move(v));
                if (out->size() == before)
                    return false;
            } while (take(','));
            if (!take('}'))
                return false;
        }
        return true;
    }

    void skipBlanks()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // Skips blanks and then consumes c only if it is next.
    bool take(char c)
    {
        skipBlanks();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // A string; the blob marker U+FFF0 at its start is left in the text. A
    // value of a column comes through `texts` when there is one.
    bool string(QString* out, RepeatedTexts* texts = nullptr, int column = -1)
    {
        // Escapes are resolved by stringBytes, and utf8Text, or the shared texts, make the
        // QString.
        QByteArrayView bytes;
        QByteArray buffer;
        if (!stringBytes(&bytes, buffer))
            return false;
        const char* utf8 = bytes.isEmpty() ? "" : bytes.data();
        *out = texts ? texts->text(column, utf8, int(bytes.size())) : utf8Text(utf8, bytes.size());
        return true;
    }

    // A string's UTF-8 bytes: a view of the JSON text itself when it has no
    // escape, else unescaped into `buffer`.
    bool stringBytes(QByteArrayView* out, QByteArray& buffer)
    {
        // In the common case, with no escape, the answer views the JSON itself, and nothing is
        // copied.
        if (!take('"'))
            return false;
        const char* start = p_;
        // Stops at the closing quote, at a backslash, or at a raw control byte, which JSON forbids
        // inside a string.
        while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
            ++p_;
        if (p_ < end_ && *p_ == '"') {
            *out = QByteArrayView(start, p_ - start);
            ++p_;
            return true;
        }
        // Escapes are common in some texts (an RTF note has a backslash every
        // few characters): the plain runs between them go in whole, into room
        // taken once (escapes only shrink a text, so its bytes up to the
        // closing quote are enough).
        const char* close = p_;
        // Finds the closing quote by stepping over each backslash's next byte, so an escaped quote
        // does not end the scan.
        while (close < end_ && *close != '"')
            close += *close == '\\' && close + 1 < end_ ? 2 : 1;
        buffer.clear();
        buffer.reserve(close - start);
        buffer.append(start, p_ - start);
        while (p_ < end_ && *p_ != '"') {
            const char c = *p_;
            // A raw control byte is not allowed inside a JSON string.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                const char* run = p_;
                while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
                    ++p_;
                buffer.append(run, p_ - run);
                continue;
            }
            ++p_;
            if (!appendJsonEscape(p_, end_, &buffer))
                return false;
        }
        // Running out before a closing quote is refused. On success the view points into `buffer`,
        // so it stays valid only until the caller reuses that buffer.
        if (p_ >= end_)
            return false;
        ++p_;
        *out = buffer;
        return true;
    }

    // One value of a result column, appended to it by its type. Texts go in
    // as the bytes they travel in; the blob marker U+FFF0 opens a blob.
    bool cell(ResultColumn& to, QByteArray& buffer)
    {
        skipBlanks();
        if (p_ >= end_)
            return false;
        const char c = *p_;
        // The string's bytes go straight into the column, with no QString built on the way.
        if (c == '"') {
            QByteArrayView bytes;
            if (!stringBytes(&bytes, buffer))
                return false;
            // The marker's three UTF-8 bytes are dropped and the rest is decoded from Base64 into
            // a blob row.
            if (bytes.startsWith("\xef\xbf\xb0"))
                to.append(QByteArray::fromBase64(QByteArray::fromRawData(bytes.data() + 3, bytes.size() - 3)));
            else
                to.appendUtf8(bytes.isEmpty() ? "" : bytes.data(), bytes.size());
            return true;
        }
        Literal literal;
        if (!plain(&literal))
            return false;
        // Literals here follow the same integer and real rules as value() and jsonToVariant.
        switch (literal.kind) {
        case Literal::Null: to.appendNull(); break;
        case Literal::Integer:
        case Literal::WholeReal:
            // A real that is a whole number is written without a fraction
            // (and -0.0 as "-0"): in a column of reals it is a real again.
            if (to.kind() == ResultColumn::Kind::Real)
                to.append(literal.negative && literal.i == 0 ? -0.0 : double(literal.i));
            else
                to.append(literal.i);
            break;
        case Literal::Real: to.append(literal.d); break;
        }
        return true;
    }

    // Any JSON string opening with the blob marker becomes bytes; every other string stays text.
    bool value(QVariant* out, RepeatedTexts* texts = nullptr, int column = -1)
    {
        skipBlanks();
        if (p_ >= end_)
            return false;
        if (*p_ == '"') {
            QString s;
            if (!string(&s, texts, column))
                return false;
            if (!s.isEmpty() && s.at(0) == QChar(0xFFF0))
                *out = QByteArray::fromBase64(s.mid(1).toLatin1());
            else
                *out = s;
            return true;
        }
        Literal literal;
        if (!plain(&literal))
            return false;
        switch (literal.kind) {
        case Literal::Null: *out = QVariant(); break;
        case Literal::Integer:
        case Literal::WholeReal: *out = literal.i; break;
        case Literal::Real: *out = literal.d; break;
        }
        return true;
    }

    // null, true, false or a number, read as jsonToVariant reads them.
    struct Literal {
        // A number that is a whole value within ±2^53 but written with a fraction or exponent,
        // such as 1e2, is a WholeReal.
        enum Kind { Null, Integer, WholeReal, Real } kind = Null;
        bool negative = false;
        qint64 i = 0;
        double d = 0;
    };

    // Reads null, true, false or a number at p_ and leaves p_ after it. Any other byte there
    // answers false.
    bool plain(Literal* out)
    {
        const char c = *p_;
        if (c == 'n' && end_ - p_ >= 4 && std::memcmp(p_, "null", 4) == 0) {
            p_ += 4;
            out->kind = Literal::Null;
            return true;
        }
        if (c == 't' && end_ - p_ >= 4 && std::memcmp(p_, "true", 4) == 0) {
            p_ += 4;
            out->kind = Literal::Integer;
            out->i = 1;
            return true;
        }
        if (c == 'f' && end_ - p_ >= 5 && std::memcmp(p_, "false", 5) == 0) {
            p_ += 5;
            out->kind = Literal::Integer;
            out->i = 0;
            return true;
        }
        // A number as JSON writes it, nothing looser (no "01", "+1", "1." or
        // ".5"); objects and arrays are not values here either.
        const char* start = p_;
        const auto digits = [this](const char* q) {
            while (q < end_ && *q >= '0' && *q <= '9')
                ++q;
            return q;
        };
        // Grammar: an optional minus, then 0 alone or digits, then an optional fraction and
        // exponent. For "01", only the 0 is read, and the caller then finds 1 where it expects a
        // comma or bracket.
        const char* q = start < end_ && *start == '-' ? start + 1 : start;
        if (q >= end_ || *q < '0' || *q > '9')
            return false;
        out->negative = q != start;
        q = *q == '0' ? q + 1 : digits(q);
        bool real = false;
        if (q < end_ && *q == '.') {
            const char* fraction = digits(q + 1);
            if (fraction == q + 1)
                return false;
            q = fraction;
            real = true;
        }
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q < end_ && (*q == '+' || *q == '-'))
                ++q;
            const char* exponent = digits(q);
            if (exponent == q)
                return false;
            q = exponent;
            real = true;
        }
        p_ = q;
        // Without a fraction or exponent, the number is first tried as a qint64; one out of range,
        // such as 9223372036854775808, falls through to the double path.
        if (!real) {
            qint64 i = 0;
            const auto r = std::from_chars(start, p_, i);
            if (r.ec == std::errc() && r.ptr == p_) {
                out->kind = Literal::Integer;
                out->i = i;
                return true;
            }
        }
        double d = 0;
        // The whole span must parse as a double.
        const auto r = std::from_chars(start, p_, d);
        if (r.ec != std::errc() || r.ptr != p_)
            return false;
        // As the general reader does: whole numbers within 2^53 are integers.
        if (d == double(qint64(d)) && d >= -9007199254740992.0 && d <= 9007199254740992.0) {
            out->kind = Literal::WholeReal;
            out->i = qint64(d);
        } else {
            out->kind = Literal::Real;
            out->d = d;
        }
        return true;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

// Nothing is written to out unless the whole input was read.
bool readPlainJsonObject(const QByteArray& json, QVariantMap* out)
{
    // Invalid UTF-8 is refused by the general reader: it must not slip
    // through as replacement characters here.
    if (!json.isValidUtf8())
        return false;
    QVariantMap read;
    if (!WireReader(json).readObject(&read))
        return false;
    *out = std::move(read);
    return true;
}

// Items go to out only when the whole batch was read; a partial read leaves out as it was.
bool readPlainJsonBatch(const QByteArray& json, std::vector<PlainBatchItem>* out)
{
    if (!json.isValidUtf8())
        return false;
    std::vector<PlainBatchItem> read;
    if (!WireReader(json).readBatch(&read))
        return false;
    *out = std::move(read);
    return true;
}

// A false answer tells the caller to use the general JSON parser instead; out changes only on
// success.
bool ResultTable::fromJson(const QByteArray& json, ResultTable* out)
{
    ResultTable read;
    if (!WireReader(json).read(&read))
        return false;
    *out = std::move(read);
    return true;
}

}  // namespace orm
