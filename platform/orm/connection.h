#pragma once

#include "platform/orm/model.h"
#include "platform/orm/resulttable.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>

#include <array>
#include <chrono>
#include <vector>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace orm {

// Sets SQLite up for many threads (no process-wide allocation statistics).
// Call before SQLite's first use; every Connection::open calls it.
void configureSqlite();

// The URI SQLite opens `path` by: the absolute file name and the parameters
// handed to the file layer.
QString fileUri(const QString& path, const QMap<QString, QString>& params);

// How a database file is opened; every connection to it (the writer and the
// readers) is opened the same way.
struct DatabaseOptions {
    QString vfs;                          // empty: SQLite's default file layer
    QMap<QString, QString> uriParameters; // handed to the file layer with the file name
    bool readOnly = false;
    bool create = true;                   // create the file when it does not exist
    // How long a connection waits for another one's lock on the file. A
    // commit waits for the readers to finish their statements, which may run
    // for a whole statement budget, so this stays well above that budget.
    int busyTimeoutMs = 15000;
    // The most read connections that serve reads of sessions holding no
    // transaction at once, opened as callers come (one per caller reading at
    // that moment); 0 runs every read on the writer.
    int readConnections = 64;
};

// What one served statement may cost before SQLite stops it: wall-clock time
// and virtual-machine steps. Zero means no bound.
struct StatementBudget {
    int milliseconds = 0;
    qint64 steps = 0;
    // What the statements of one request may hold of memory at once (counted
    // on the thread that runs them), and the longest text or blob they may
    // make (SQLITE_LIMIT_LENGTH). Zero means no bound.
    qint64 memoryBytes = 0;
    qint64 maxLength = 0;
};

// How many changed pages the writer keeps in memory before it writes them
// into the file ahead of its commit. Such a spill holds the file exclusively
// until the transaction ends, shutting every reader out, so the writer keeps
// up to 32 MB; a write of one row spills past 2 MB instead, since SQLite
// writes a row whole and a large one (a 50 MB file) would otherwise sit in
// memory once more as changed pages, beside the two copies SQLite makes of it.
inline constexpr int kWriterCacheSpillPages = 32768;
inline constexpr int kOneRowCacheSpillPages = 2048;

// Whether SQLite allocates through the counting wrappers that enforce
// StatementBudget::memoryBytes (set up by configureSqlite before SQLite's
// first use).
bool statementMemoryIsBounded();

// One SQLite connection to a database file, set up as the page cipher and
// the model need it (collations, 1024-byte pages, rollback journal, no memory
// mapping, no double-quoted string literals), with its statement cache and
// its last error. Not locked: its owner makes sure one thread uses it at a time.
class Connection {
public:
    enum class Role { Writer, Reader };

    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A reader is kept from writing by SQLite itself (query_only).
    bool open(const QString& path, const DatabaseOptions& options, Role role, QString* error);
    void close();
    sqlite3* handle() const { return db_; }

    const QString& lastError() const { return lastError_; }
    int lastErrorCode() const { return lastErrorCode_; }
    void setError(const QString& where);
    void setErrorText(const QString& text, int code);
    // The errno value behind a failure of `db` with result `code` when the
    // system refused (the file could not be opened, read or written, the
    // drive is full); 0 when SQLite failed for a reason of its own.
    static int systemErrorOf(sqlite3* db, int code);

    // A cached statement, reset and unbound, for caller SQL; null (with the
    // error set) when it does not compile or is more than one statement.
    sqlite3_stmt* cached(const QString& sql);
    // The same for SQL text the model made once: the text's address is the
    // key, so `modelSql` must live as long as the connection.
    sqlite3_stmt* prepared(const QString& modelSql);

    // The model statement with the ID bound, stepped onto its row; null (and
    // reset, the error set unless there was no row) when there is none.
    sqlite3_stmt* stepById(const QString& modelSql, qint64 id, const char* what);
    // A cached statement over chosen columns of a model table, `columns`
    // marking them: "UPDATE <t> SET <c>=?,... WHERE ID=?" (null with no
    // column), or "INSERT INTO <t>(<c>,...) VALUES(?,...)" with or without a
    // leading ID. The text is made on the first use of each shape only.
    enum class Shape { Update, Insert, InsertWithId };
    sqlite3_stmt* shaped(const TableInfo& t, Shape shape, const std::vector<bool>& columns);

    // Reads, the same on the writer and on a reader (contracts in Database).
    sqlite3_stmt* stepRowById(const TableInfo& t, qint64 id);
    std::optional<QVariantMap> retrieveValues(const TableInfo& t, qint64 id);
    std::optional<QByteArray> retrieveJson(const TableInfo& t, qint64 id);
    bool retrieveBlob(const TableInfo& t, qint64 id, const QString& field, QByteArray* out);
    // Whether blob column `field` of row `id` holds exactly `data` (an empty
    // one: NULL or no bytes), compared piece by piece without reading the
    // stored value whole; false when it differs or cannot be read.
    bool blobEquals(const TableInfo& t, int field, qint64 id, const QByteArray& data);
    // How many changed pages the writer keeps in memory before it writes
    // them into the file ahead of its commit (PRAGMA cache_spill).
    void setCacheSpill(int pages);
    // The row's version: 64 lower-case hex digits of a SHA-256 over every
    // value the stored row holds, in column order, stamps and blobs included
    // and each with its storage class, so that any write that changes the row
    // changes it. Nothing when there is no such row (`missing` set) or the
    // read failed (the error set).
    std::optional<QByteArray> rowVersion(const TableInfo& t, qint64 id, bool* missing = nullptr);
    // Runs one statement with bound values; `wrote` tells whether it changed
    // the file (rows changed, or a statement that writes without counting rows).
    std::optional<ResultTable> query(const QString& sql, const QVariantList& values, bool* wrote = nullptr);

    // While a Budget lives, statements on the connection stop with
    // SQLITE_INTERRUPT once they ran past it; exhausted() tells afterwards.
    class Budget {
    public:
        Budget(Connection& c, StatementBudget budget);
        ~Budget();
        Budget(const Budget&) = delete;
        Budget& operator=(const Budget&) = delete;
        bool exhausted() const { return c_.budgetExhausted_; }
        // A statement was refused memory or made a value longer than allowed.
        bool outOfMemory() const;

    private:
        Connection& c_;
        struct { bool active; qint64 used, limit; } outer_{};
        int lengthBefore_ = -1;
    };

private:
    static int progress(void* self);
    // Prepared to be kept in a cache; null with the error set.
    sqlite3_stmt* prepareKept(const QByteArray& sql);

    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> byText_;
    QHash<const QString*, sqlite3_stmt*> byModel_;
    struct ShapeKey {
        const TableInfo* table;
        Shape shape;
        std::array<quint64, 4> bits;
        bool operator==(const ShapeKey&) const = default;
    };
    friend size_t qHash(const ShapeKey& k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.table, int(k.shape), k.bits[0], k.bits[1], k.bits[2], k.bits[3]);
    }
    QHash<ShapeKey, sqlite3_stmt*> byShape_;
    QString lastError_;
    int lastErrorCode_ = 0;
    bool budgetActive_ = false;
    bool budgetExhausted_ = false;
    std::chrono::steady_clock::time_point deadline_{};
    qint64 stepsLeft_ = 0;
};

}  // namespace orm
