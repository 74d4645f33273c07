#include "platform/orm/batchrows.h"
#include "platform/orm/plainjson.h"
#include "platform/orm/utf8text.h"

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

// A string's bytes between its quotes with its escapes resolved; the bytes
// of a lone surrogate's escape are not valid UTF-8.
bool unescapedBytes(const char* p, const char* end, QByteArray* out)
{
    QByteArray& bytes = *out;
    bytes.reserve(end - p);
    while (p < end) {
        const char c = *p++;
        if (c != '\\') {
            bytes.append(c);
            continue;
        }
        if (!appendJsonEscape(p, end, &bytes))
            return false;
    }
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

namespace {

// One value as the general path binds it; a text that is not the body's
// bytes as they stand is kept in `kept`. False for what only the general
// path judges.
template <class Kept>
bool readValue(Cursor& in, std::deque<Kept>& kept, BatchValue* v)
{
    const char c = in.peek();
    if (c == '"') {
        const char* s = nullptr;
        int size = 0;
        bool escaped = false;
        if (!in.string(&s, &size, &escaped))
            return false;
        // U+FFF0 opens a blob's text: the general path reads those.
        if (startsWith(s, size, "\xEF\xBF\xB0"))
            return false;
        if (escaped) {
            QByteArray bytes;
            if (!unescapedBytes(s, s + size, &bytes))
                return false;
            if (!bytes.isValidUtf8()) {
                // A lone surrogate's escape: its text as the general reader makes it.
                const QString text = utf8Text(bytes);
                bytes = text.toUtf8();
            }
            if (bytes.startsWith("\xEF\xBF\xB0"))
                return false;
            kept.push_back({std::move(bytes), s, size});
            s = kept.back().bytes.constData();
            size = int(kept.back().bytes.size());
        }
        v->kind = BatchValue::Kind::Text;
        v->text = s;
        v->size = size;
    } else if (c == 'n' && in.takeWord("null", 4)) {
        v->kind = BatchValue::Kind::Null;
    } else if (c == 't' && in.takeWord("true", 4)) {
        v->kind = BatchValue::Kind::Integer;
        v->integer = 1;
    } else if (c == 'f' && in.takeWord("false", 5)) {
        v->kind = BatchValue::Kind::Integer;
        v->integer = 0;
    } else if (in.integer(&v->integer)) {
        v->kind = BatchValue::Kind::Integer;
    } else {
        return false;
    }
    return true;
}

// Puts a value in its column of the row (-1: the ID), judged as the general
// path judges it.
bool place(BatchRow& row, int column, const BatchValue& v, bool remote, bool* haveId)
{
    if (column < 0) {
        // A whole number, not below zero; over the network none at all.
        if (*haveId || v.kind == BatchValue::Kind::Text || v.integer < 0 || (remote && v.integer != 0))
            return false;
        *haveId = true;
        row.id = v.integer;
        return true;
    }
    BatchValue& slot = row.values[size_t(column)];
    if (slot.kind != BatchValue::Kind::Absent)
        return false;
    if (v.kind == BatchValue::Kind::Text && isIntegerColumn(row.table->field(column).kind))
        return false;
    slot = v;
    return true;
}

// Whether a plain string of the body is `word`.
bool takeName(Cursor& in, const char* word)
{
    const char* s = nullptr;
    int size = 0;
    bool escaped = false;
    const int n = int(std::strlen(word));
    return in.string(&s, &size, &escaped) && !escaped && size == n && std::memcmp(s, word, size_t(n)) == 0
        && in.take(':');
}

}  // namespace

int BatchRows::keyOf(const Names& names, const char* s, int size, int guess) const
{
    if (size == 2 && (s[0] | 0x20) == 'i' && (s[1] | 0x20) == 'd')
        return -1;
    const int column = columnOf(names, s, size, guess);
    if (column >= 0)
        return column;
    // Spelled otherwise than declared: as the general path finds it.
    const QString key = utf8Text(s, size);
    if (key.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return -1;
    const int found = names.table->fieldIndex(key);
    return found >= 0 ? found : -2;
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
    QByteArray lastTable;  // the name of the last table named, as written
    const Names* names = nullptr;
    // The table an item or a run of rows names, found once for each run of
    // the same name, with the right to add to it.
    const auto table = [&]() {
        const char* s = nullptr;
        int size = 0;
        bool escaped = false;
        if (!takeName(in, "table") || !in.string(&s, &size, &escaped) || escaped)
            return false;
        if (!names || lastTable.size() != size || std::memcmp(lastTable.constData(), s, size_t(size)) != 0) {
            const int ti = model.tableIndex(utf8Text(s, size));
            if (ti < 0 || !mayAdd(ti))
                return false;
            names = &namesOf(&model.table(ti));
            lastTable = QByteArray(s, size);
        }
        return true;
    };
    const auto newRow = [&]() {
        BatchRow row;
        row.table = names->table;
        row.values.resize(size_t(row.table->fieldCount()));
        return row;
    };
    if (in.take('{')) {
        // By table: {"tables":[{"table":"<name>","fields":[...],"rows":[[...],...]},...]}
        if (!takeName(in, "tables") || !in.take('['))
            return false;
        if (!in.take(']')) {
            do {
                if (!in.take('{') || !table() || !in.take(',') || !takeName(in, "fields") || !in.take('['))
                    return false;
                std::vector<int> columns;
                if (!in.take(']')) {
                    do {
                        const char* s = nullptr;
                        int size = 0;
                        bool escaped = false;
                        if (!in.string(&s, &size, &escaped) || escaped)
                            return false;
                        const int column = keyOf(*names, s, size, columns.empty() ? 0 : columns.back() + 1);
                        if (column < -1)
                            return false;
                        columns.push_back(column);
                    } while (in.take(','));
                    if (!in.take(']'))
                        return false;
                }
                if (!in.take(',') || !takeName(in, "rows") || !in.take('['))
                    return false;
                if (!in.take(']')) {
                    do {
                        if (!in.take('['))
                            return false;
                        BatchRow row = newRow();
                        bool haveId = false;
                        size_t k = 0;
                        if (!in.take(']')) {
                            do {
                                BatchValue v;
                                if (k >= columns.size() || !readValue(in, kept_, &v)
                                    || !place(row, columns[k++], v, remote, &haveId))
                                    return false;
                            } while (in.take(','));
                            if (!in.take(']'))
                                return false;
                        }
                        if (k != columns.size())
                            return false;
                        rows.push_back(std::move(row));
                    } while (in.take(','));
                    if (!in.take(']'))
                        return false;
                }
                if (!in.take('}'))
                    return false;
            } while (in.take(','));
            if (!in.take(']'))
                return false;
        }
        return in.take('}') && in.atEnd();
    }
    // One object per row: [{"table":"<name>","values":{...}},...]
    if (!in.take('['))
        return false;
    if (!in.take(']')) {
        do {
            if (!in.take('{') || !table() || !in.take(',') || !takeName(in, "values") || !in.take('{'))
                return false;
            BatchRow row = newRow();
            bool haveId = false;
            int next = 0;
            if (!in.take('}')) {
                do {
                    const char* s = nullptr;
                    int size = 0;
                    bool escaped = false;
                    if (!in.string(&s, &size, &escaped) || escaped || !in.take(':'))
                        return false;
                    const int column = keyOf(*names, s, size, next);
                    BatchValue v;
                    if (column < -1 || !readValue(in, kept_, &v) || !place(row, column, v, remote, &haveId))
                        return false;
                    if (column >= 0)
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

void BatchRows::settleInto(char* writable, const QByteArray& body)
{
    // Short texts are left where they are: only long ones weigh.
    constexpr qsizetype kLong = 64 * 1024;
    const char* const base = body.constData();
    for (Kept& k : kept_) {
        if (k.bytes.size() < kLong || k.bytes.size() > k.sourceSize || k.source < base
            || k.source + k.sourceSize > base + body.size())
            continue;
        char* place = writable + (k.source - base);
        std::memcpy(place, k.bytes.constData(), size_t(k.bytes.size()));
        for (BatchRow& row : rows) {
            for (BatchValue& v : row.values) {
                if (v.kind == BatchValue::Kind::Text && v.text == k.bytes.constData())
                    v.text = place;
            }
        }
        k.bytes = QByteArray();
    }
}

}  // namespace orm
