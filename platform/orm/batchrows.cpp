#include "platform/orm/batchrows.h"

#include <charconv>
#include <cstring>

namespace orm {

namespace {

// Moves over the body's bytes with the general reader's grammar of JSON.
class Cursor {
public:
    explicit Cursor(const QByteArray& json) : p_(json.constData()), end_(json.constData() + json.size()) {}

    bool atEnd()
    {
        blanks();
        return p_ == end_;
    }

    bool take(char c)
    {
        blanks();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    bool takeWord(const char* word, int size)
    {
        if (end_ - p_ < size || std::memcmp(p_, word, size_t(size)) != 0)
            return false;
        p_ += size;
        return true;
    }

    char peek()
    {
        blanks();
        return p_ < end_ ? *p_ : '\0';
    }

    // A string's bytes between its quotes, escapes left as they stand;
    // `escaped` tells whether it holds any. A control byte ends it unread.
    bool string(const char** start, int* size, bool* escaped)
    {
        if (!take('"'))
            return false;
        *start = p_;
        *escaped = false;
        while (p_ < end_ && *p_ != '"') {
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20)
                return false;
            if (c == '\\') {
                *escaped = true;
                if (++p_ >= end_)
                    return false;
            }
            ++p_;
        }
        if (p_ >= end_)
            return false;
        *size = int(p_ - *start);
        ++p_;
        return true;
    }

    // A whole number as JSON writes it, with neither fraction nor exponent
    // and within 64 bits.
    bool integer(qint64* out)
    {
        const char* q = p_ < end_ && *p_ == '-' ? p_ + 1 : p_;
        if (q >= end_ || *q < '0' || *q > '9')
            return false;
        if (*q == '0') {
            ++q;
        } else {
            while (q < end_ && *q >= '0' && *q <= '9')
                ++q;
        }
        if (q < end_ && (*q == '.' || *q == 'e' || *q == 'E'))
            return false;
        const auto r = std::from_chars(p_, q, *out);
        if (r.ec != std::errc() || r.ptr != q)
            return false;
        p_ = q;
        return true;
    }

private:
    void blanks()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    const char* p_;
    const char* end_;
};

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

// The text of a string's bytes between its quotes, escapes resolved, as the
// general reader makes it.
bool unescaped(const char* p, const char* end, QString* out)
{
    QByteArray bytes;
    bytes.reserve(end - p);
    while (p < end) {
        const char c = *p++;
        if (c != '\\') {
            bytes.append(c);
            continue;
        }
        const char e = *p++;
        switch (e) {
        case '"': bytes.append('"'); break;
        case '\\': bytes.append('\\'); break;
        case '/': bytes.append('/'); break;
        case 'b': bytes.append('\b'); break;
        case 'f': bytes.append('\f'); break;
        case 'n': bytes.append('\n'); break;
        case 'r': bytes.append('\r'); break;
        case 't': bytes.append('\t'); break;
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
            bytes.append(QString(reinterpret_cast<const QChar*>(unit), n).toUtf8());
            break;
        }
        default: return false;
        }
    }
    *out = QString::fromUtf8(bytes);
    return true;
}

bool startsWith(const char* p, int size, const char* head)
{
    const int n = int(std::strlen(head));
    return size >= n && std::memcmp(p, head, size_t(n)) == 0;
}

bool isIntegerColumn(FieldKind k)
{
    switch (k) {
    case FieldKind::Integer:
    case FieldKind::Boolean:
    case FieldKind::Reference:
    case FieldKind::CreateTime:
    case FieldKind::ModTime: return true;
    default: return false;
    }
}

}  // namespace

const BatchRows::Names& BatchRows::namesOf(const TableInfo* t)
{
    for (const Names& n : names_)
        if (n.table == t)
            return n;
    Names n;
    n.table = t;
    for (int i = 0; i < t->fieldCount(); ++i)
        n.utf8.push_back(t->field(i).name.toUtf8());
    names_.push_back(std::move(n));
    return names_.back();
}

int BatchRows::columnOf(const Names& names, const char* key, int size, int guess) const
{
    const int count = int(names.utf8.size());
    const auto same = [&](int i) {
        const QByteArray& n = names.utf8[size_t(i)];
        return n.size() == size && std::memcmp(n.constData(), key, size_t(size)) == 0;
    };
    // The client names the columns in their order, leaving out a few.
    for (int i = guess; i < count && i < guess + 3; ++i)
        if (same(i))
            return i;
    for (int i = 0; i < count; ++i)
        if (same(i))
            return i;
    return -1;
}

bool BatchRows::read(const QByteArray& body, const Model& model, bool remote,
                     const std::function<bool(int table)>& mayAdd)
{
    rows.clear();
    kept_.clear();
    // Invalid UTF-8 is refused by the general path.
    if (!body.isValidUtf8())
        return false;
    Cursor in(body);
    if (!in.take('['))
        return false;
    QByteArray lastTable;  // the name of the last item's table, as written
    const TableInfo* table = nullptr;
    const Names* names = nullptr;
    if (!in.take(']')) {
        do {
            const char* s = nullptr;
            int size = 0;
            bool escaped = false;
            if (!in.take('{') || !in.string(&s, &size, &escaped) || escaped || size != 5
                || std::memcmp(s, "table", 5) != 0 || !in.take(':') || !in.string(&s, &size, &escaped) || escaped)
                return false;
            if (!table || lastTable.size() != size || std::memcmp(lastTable.constData(), s, size_t(size)) != 0) {
                const int ti = model.tableIndex(QString::fromUtf8(s, size));
                if (ti < 0 || !mayAdd(ti))
                    return false;
                table = &model.table(ti);
                names = &namesOf(table);
                lastTable = QByteArray(s, size);
            }
            if (!in.take(',') || !in.string(&s, &size, &escaped) || escaped || size != 6
                || std::memcmp(s, "values", 6) != 0 || !in.take(':') || !in.take('{'))
                return false;
            BatchRow row;
            row.table = table;
            row.values.resize(size_t(table->fieldCount()));
            bool haveId = false;
            int next = 0;
            if (!in.take('}')) {
                do {
                    if (!in.string(&s, &size, &escaped) || escaped || !in.take(':'))
                        return false;
                    bool isId = size == 2 && (s[0] | 0x20) == 'i' && (s[1] | 0x20) == 'd';
                    int column = isId ? -1 : columnOf(*names, s, size, next);
                    if (!isId && column < 0) {
                        // Spelled otherwise than declared: as the general path finds it.
                        const QString key = QString::fromUtf8(s, size);
                        isId = key.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
                        column = isId ? -1 : table->fieldIndex(key);
                        if (!isId && column < 0)
                            return false;
                    }
                    BatchValue v;
                    const char c = in.peek();
                    if (c == '"') {
                        if (!in.string(&s, &size, &escaped))
                            return false;
                        // U+FFF0 opens a blob's text; a leading byte-order mark is
                        // dropped by the general path's conversion: both go as it
                        // goes.
                        if (startsWith(s, size, "\xEF\xBF\xB0"))
                            return false;
                        if (escaped || startsWith(s, size, "\xEF\xBB\xBF")) {
                            QString text;
                            if (!(escaped ? unescaped(s, s + size, &text) : (text = QString::fromUtf8(s, size), true))
                                || text.startsWith(QChar(0xFFF0)))
                                return false;
                            kept_.push_back(text.toUtf8());
                            s = kept_.back().constData();
                            size = int(kept_.back().size());
                        }
                        v.kind = BatchValue::Kind::Text;
                        v.text = s;
                        v.size = size;
                    } else if (c == 'n' && in.takeWord("null", 4)) {
                        v.kind = BatchValue::Kind::Null;
                    } else if (c == 't' && in.takeWord("true", 4)) {
                        v.kind = BatchValue::Kind::Integer;
                        v.integer = 1;
                    } else if (c == 'f' && in.takeWord("false", 5)) {
                        v.kind = BatchValue::Kind::Integer;
                        v.integer = 0;
                    } else if (in.integer(&v.integer)) {
                        v.kind = BatchValue::Kind::Integer;
                    } else {
                        return false;
                    }
                    if (isId) {
                        // A whole number, not below zero; over the network none at all.
                        if (haveId || v.kind == BatchValue::Kind::Text || v.integer < 0 || (remote && v.integer != 0))
                            return false;
                        haveId = true;
                        row.id = v.integer;
                        continue;
                    }
                    BatchValue& slot = row.values[size_t(column)];
                    if (slot.kind != BatchValue::Kind::Absent)
                        return false;
                    if (v.kind == BatchValue::Kind::Text && isIntegerColumn(table->field(column).kind))
                        return false;
                    slot = v;
                    next = column + 1;
                } while (in.take(','));
                if (!in.take('}'))
                    return false;
            }
            if (!in.take('}'))
                return false;
            rows.push_back(std::move(row));
        } while (in.take(','));
        if (!in.take(']'))
            return false;
    }
    return in.atEnd();
}

}  // namespace orm
