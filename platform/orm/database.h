#pragma once

#include "platform/orm/connection.h"
#include "platform/orm/model.h"
#include "platform/orm/readpool.h"
#include "platform/orm/record.h"
#include "platform/orm/resulttable.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace orm {

class Statement;
struct BatchRow;

// One open SQLite file under one model: one writer connection guarded by one
// lock, and a small pool of read connections (ReadPool) for reads that must
// see committed rows only. Every method runs on the writer and takes the lock,
// so the main thread and the HTTP workers may share the object; hold lock()
// across several calls that must not interleave. reader() hands out a read
// connection for the server's reads of sessions that hold no transaction.
//
// Writes move changeCounter(); a failed write leaves the file as it was (each
// write is one statement, or one transaction where it takes several).
class Database {
public:
    using Options = DatabaseOptions;

    // Opens (or creates) the file and sets up the connection; nothing is read
    // from it yet, so a wrong page-cipher key shows only at the first read.
    static std::unique_ptr<Database> open(const QString& path, const Model& model, const Options& options,
                                          QString* error = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const Model& model() const { return model_; }
    const QString& fileName() const { return path_; }
    const Options& options() const { return options_; }
    std::recursive_mutex& lock() const { return mutex_; }
    sqlite3* handle() const { return writer_.handle(); }
    // The writer connection itself; use it under lock().
    Connection& writer() { return writer_; }
    QString lastError() const;
    int lastErrorCode() const;
    // The last failure as a window names it: the system's reason when the
    // system refused (no such file, no right, no room), in the interface's
    // language (platform/os/showntexts.h); otherwise lastError().
    QString lastFailureReason() const;
    // Says what the last failure means in words of the caller's; the code stays.
    void explainLastError(const QString& text);

    // Whether the schema can be read (the file is a database and, when
    // enciphered, the key is right).
    bool isReadable(QString* error = nullptr);
    bool hasTable(const QString& name);

    // Creates every table and column of the model that the file lacks, in one
    // transaction; drops nothing. A model with user tables gets the built-in
    // groups and accounts when it creates AuthGroup. `created` tells whether
    // any table was made.
    bool completeSchema(QString* error = nullptr, bool* createdAuthTables = nullptr);

    // Records. add() returns the new ID (0 on failure) and sets r.ID and the
    // stamps; blobs are written too when withBlobs is set. update() writes every
    // column but the blobs, or only the named ones; the modification stamp is
    // set either way.
    qint64 add(Record& r, bool withBlobs = false);
    bool update(Record& r, const QStringList& fields = {});
    bool remove(const TableInfo& table, qint64 id);
    bool retrieve(qint64 id, Record& r);
    // First row, in ID order, matching `where` (SQL with ? placeholders bound to
    // `values`, in this table); false when none matches.
    bool retrieveWhere(Record& r, const QString& where, const QVariantList& values = {});
    bool retrieveBlob(const TableInfo& table, qint64 id, const QString& field, QByteArray* out);
    // A blob that already holds `data` is not written again (`unchanged`
    // then set): nothing changes and no row is rewritten.
    bool updateBlob(const TableInfo& table, qint64 id, const QString& field, const QByteArray& data,
                    bool* unchanged = nullptr);
    bool retrieveBlobs(Record& r);
    bool updateBlobs(Record& r);

    // Generic rows by column values, for the wire: `values` maps column names
    // (without regard to case) to values; unknown columns are refused.
    qint64 addValues(const TableInfo& table, const QVariantMap& values, qint64 forcedId = 0);
    // The same for a row of a batch as BatchRows read and judged it.
    qint64 addRow(const BatchRow& row);
    bool updateValues(const TableInfo& table, qint64 id, const QVariantMap& values);
    std::optional<QVariantMap> retrieveValues(const TableInfo& table, qint64 id);
    // The same row as the JSON object of the wire, written straight from the
    // statement: {"ID":n,"<Column>":value,...} without the blobs.
    std::optional<QByteArray> retrieveJson(const TableInfo& table, qint64 id);
    // The row's version on the writer (Connection::rowVersion): nothing when
    // there is no such row (`missing` set) or the read failed.
    std::optional<QByteArray> rowVersion(const TableInfo& table, qint64 id, bool* missing = nullptr);

    // Adds every record in one transaction; all or nothing.
    bool batchAdd(const std::vector<Record*>& records);

    // A list query with bound values. Answers nothing on error.
    std::optional<ResultTable> query(const QString& sql, const QVariantList& values = {});
    // One statement of any kind, values bound.
    bool execute(const QString& sql, const QVariantList& values = {});

    bool beginTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    // Rows changed by the last write statement; read it under lock().
    int changes() const;

    quint64 changeCounter() const { return changeCounter_.load(); }
    // The counter as STATE serves it: moved also by a commit that another
    // connection to the file made (another program writing the same file),
    // which SQLite's data_version tells the writer. While the writer is busy
    // the counter is answered as it stands; the next call looks again.
    quint64 currentState();
    // Moves the counter for writes made outside these methods (services,
    // imports through the raw handle).
    void noteWrite() { ++changeCounter_; }

    // Closes the connection and opens the same file again with the same
    // options (collations registered again). Used by backups and compaction.
    void closeConnection();
    bool reopenConnection(QString* error = nullptr);

    // The same with other options (a new key after the file was re-enciphered).
    bool reopenConnection(const Options& options, QString* error = nullptr);

    // Where a read runs: on the writer, under its lock, when it must see the
    // caller's own transaction; otherwise on a read connection for a remote
    // or an in-process caller (remote callers leave the last free one to
    // in-process callers). Without a pool every read runs on the writer.
    enum class ReadFor { OwnTransaction, Remote, InProcess };
    class Reader {
    public:
        Reader(Reader&&) = default;
        // Null when no connection came in time (see error()).
        Connection* get() const { return c_; }
        Connection* operator->() const { return c_; }
        explicit operator bool() const { return c_ != nullptr; }
        const QString& error() const { return error_; }
        bool onWriter() const { return writerLock_.owns_lock(); }

    private:
        friend class Database;
        Reader() = default;
        std::unique_lock<std::recursive_mutex> writerLock_;
        ReadPool::Lease lease_;
        Connection* c_ = nullptr;
        QString error_;
    };
    Reader reader(ReadFor purpose);

    // While a ReadPause lives the read connections are closed and readers
    // wait: for work that needs the file to itself (an import through the
    // raw handle, replacing the file). closeConnection() pauses the pool
    // too, until the writer opens again. Never create one while holding a
    // Reader on the same thread.
    class ReadPause {
    public:
        explicit ReadPause(Database& db) : db_(db) { db_.pool_.pause(); }
        ~ReadPause() { db_.pool_.resume(&db_.options_); }
        ReadPause(const ReadPause&) = delete;
        ReadPause& operator=(const ReadPause&) = delete;

    private:
        Database& db_;
    };

    // A copy of the file at `target`, written whole or not at all and
    // enciphered as the file is. A file with free pages is written compacted
    // in one pass (the live file and its readers untouched); one without
    // them is copied as it lies on disk, readers paused and the file closed
    // meanwhile. Refused while a transaction is open.
    bool backupTo(const QString& target, QString* error = nullptr);

private:
    Database(const QString& path, const Model& model, const Options& options);
    bool openConnection(QString* error);
    bool compactedCopyTo(const QString& target, QString* error);
    sqlite3_stmt* cached(const QString& sql);
    sqlite3_stmt* prepared(const QString& modelSql);
    sqlite3_stmt* shapedStatement(const TableInfo& t, Connection::Shape shape, const std::vector<bool>& mask);
    // The columns a wire row names (unknown ones refused), plus the stamps
    // that the write sets: both for stampFrom CreateTime, the modification
    // stamp only for ModTime. given[i] is the caller's value, null for a stamp.
    bool valueColumns(const TableInfo& t, const QVariantMap& values, FieldKind stampFrom, std::vector<bool>* mask,
                      std::vector<const QVariant*>* given);
    static void bindValueColumns(sqlite3_stmt* st, int first, const std::vector<bool>& mask,
                                 const std::vector<const QVariant*>& given);
    bool stepDone(sqlite3_stmt* st, const char* where = "step");
    void takeWriterError();
    void setError(const QString& where);
    bool createAuthRows();

    const Model& model_;
    QString path_;
    Options options_;
    Connection writer_;
    ReadPool pool_;
    bool poolClosedWithWriter_ = false;
    mutable std::recursive_mutex mutex_;
    std::atomic<quint64> changeCounter_{1};
    quint64 counterAtBegin_ = 0;  // to tell whether a rollback undid anything
    qint64 dataVersion_ = -1;     // the writer's data_version last seen; -1: none yet
    QString lastError_;
    int lastErrorCode_ = 0;
};

// The built-in groups and accounts a new file with user tables receives.
struct BuiltInAccounts {
    static constexpr const char* kDefaultPassword = "kelvaut";
};

}  // namespace orm
