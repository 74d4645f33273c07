#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orm {

class ResultColumn;

// Binds a value as its type asks: NULL for no value (a null QString is the
// empty text), numbers as numbers, bytes as a blob, anything else as text.
void bindValue(sqlite3_stmt* st, int pos, const QVariant& v);

// The texts of one answer's columns, each made once and shared by every row
// that repeats it (a user's name, a date, a category): an answer of many
// rows then holds a few strings instead of one per cell, which is most of
// what building and freeing it costs. Short texts only, only once a column
// has held a few (a small answer pays nothing), and only while they do
// repeat. One per answer and thread.
class RepeatedTexts {
public:
    explicit RepeatedTexts(int columns);
    ~RepeatedTexts();
    // The text of these UTF-8 bytes in that column, as utf8Text makes it
    // (a leading U+FEFF kept); the same string as before when the column held the same
    // bytes lately.
    QString text(int col, const char* utf8, int size);
    // The same as a value, without an extra copy of the string on the way.
    QVariant value(int col, const char* utf8, int size);

private:
    // The column's shared string for these bytes, made now when it had none;
    // null when the text is not shared (too long, or the column is new).
    const QString* shared(int col, const char* utf8, int size);

    static constexpr int kSlots = 256;   // per column, a power of two
    static constexpr int kLongest = 48;  // bytes; longer texts are made each time
    static constexpr int kFirst = 32;    // texts a column holds before it shares them
    // Shared texts a column looks up before it is judged: one that found
    // fewer than a quarter of them shared (names, e-mail addresses, phone
    // numbers, all different) makes each text at once from then on, since
    // looking up and replacing the slots costs more than it saves.
    static constexpr int kJudged = 512;
    struct Slot {
        int size = -1;  // -1: empty
        char bytes[kLongest];
        QString text;
    };
    struct Column {
        int seen = 0;
        int looked = 0;  // past kFirst, up to kJudged
        int found = 0;
        bool off = false;
        std::unique_ptr<Slot[]> cache;
    };
    std::vector<Column> columns_;
};

// Appends the value of a column of the row a statement stands on to a
// result column, adding its weight to `size` as Statement::value does. A
// text column takes the text as its bytes (strings are made when read);
// `texts` shares the strings a column of mixed values holds.
void appendColumnValue(sqlite3_stmt* st, int col, ResultColumn& to, qint64* size, RepeatedTexts* texts = nullptr);

// Appends the same value in its wire form (ResultColumn::appendJson), written
// straight from SQLite's bytes: a text is copied as it is stored unless
// reading it as a string would change it (bytes that are not UTF-8, a
// leading byte-order mark). Adds its weight to `size` as above.
void appendColumnJson(sqlite3_stmt* st, int col, QByteArray& out, qint64* size);

// A prepared statement that finalizes itself. Every value reaches SQLite
// through bind(); nothing is ever pasted into SQL text.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    Statement(sqlite3* db, const QByteArray& utf8Sql);
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    int prepareCode() const { return prepareCode_; }
    // True when text followed the first statement (a second statement or stray text).
    bool hasTail() const { return hasTail_; }
    sqlite3_stmt* get() const { return stmt_; }

    // Positions start at 1, as in SQLite.
    void bind(int pos, const QString& v);
    void bind(int pos, qint32 v);
    void bind(int pos, qint64 v);
    void bind(int pos, bool v);
    void bind(int pos, const QByteArray& blob);  // empty binds NULL
    void bind(int pos, const QVariant& v);
    void bindNull(int pos);
    // Binds values to ?1..?n in turn; false when their number differs from
    // the statement's parameter count.
    bool bindAll(const QVariantList& values, int first = 1);

    int step();  // SQLITE_ROW, SQLITE_DONE or an error code
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    qint64 int64(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const;
    // The value as its stored type: NULL → invalid, integer → qint64, real →
    // double, text → QString, blob → QByteArray.
    QVariant value(int col) const;
    // The same, adding to `size` what the value weighs in an answer: its
    // bytes for a text or blob, 16 for anything else, plus 4.
    // Texts come through `texts` when one is given.
    QVariant value(int col, qint64* size, RepeatedTexts* texts = nullptr) const;
    // The same value appended to a result column by its type, with no
    // variant made on the way.
    void appendValue(int col, ResultColumn& to, qint64* size, RepeatedTexts* texts = nullptr) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepareCode_ = 0;
    bool hasTail_ = false;
};

}  // namespace orm
