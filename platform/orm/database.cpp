/*
 * Stores and reads model records in one SQLite file through a single writer connection, guarded by
 * a recursive mutex, beside a pool of read connections that reader() hands out. Writes run on
 * cached or shaped statements of the writer; visitors walk a record's fields to bind, read or
 * stamp them, and consecutive positions tie the bound values to the columns the statement names.
 * Each step that changes rows, each commit or rollback after such steps, each schema change,
 * reopen or data_version change moves changeCounter_, which is how readers learn to look again.
 * Writer failures are copied into lastError_ and lastErrorCode_ by takeWriterError. Backups either
 * compact through VACUUM INTO a side file renamed into place, or copy the bytes while the writer
 * and readers are closed.
 */
#include "platform/orm/database.h"
#include "platform/orm/utf8text.h"

#include "platform/orm/accessrights.h"
#include "platform/orm/batchrows.h"
#include "platform/orm/statement.h"
#include "platform/orm/timestamp.h"
#include "platform/os/showntexts.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace orm {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The text is converted to UTF-8 here and bound with SQLITE_TRANSIENT, so SQLite copies the bytes
// before the local array `u` is freed on return.
void bindText(sqlite3_stmt* st, int pos, const QString& v)
{
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(st, pos, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Binds the chosen columns of a record to consecutive positions.
class BindVisitor final : public ConstFieldVisitor {
public:
    // Only wanted fields consume a position, and firstPos leaves room for a leading ID: with
    // wanted {true,false,true} and firstPos 2, fields 0 and 2 bind to positions 2 and 3, and
    // nextPosition() then gives 4.
    BindVisitor(sqlite3_stmt* st, const std::vector<bool>& wanted, int firstPos)
        : st_(st), wanted_(wanted), pos_(firstPos) {}
    // After the visit this is the position just past the last bound column, where update binds the
    // trailing WHERE ID=?.
    int nextPosition() const { return pos_; }
    void field(int i, const QString& v) override { if (wanted_[size_t(i)]) bindText(st_, pos_++, v); }
    void field(int i, qint32 v) override { if (wanted_[size_t(i)]) sqlite3_bind_int(st_, pos_++, v); }
    void field(int i, qint64 v) override { if (wanted_[size_t(i)]) sqlite3_bind_int64(st_, pos_++, v); }
    void field(int i, bool v) override { if (wanted_[size_t(i)]) sqlite3_bind_int(st_, pos_++, v ? 1 : 0); }
    void field(int i, const QByteArray& v) override
    {
        if (!wanted_[size_t(i)])
            return;
        // An empty array is stored as NULL, so "no bytes" and NULL are one state for a blob
        // column, as blobEquals also treats them.
        if (v.isEmpty())
            sqlite3_bind_null(st_, pos_++);
        else
            sqlite3_bind_blob(st_, pos_++, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3_stmt* st_;
    const std::vector<bool>& wanted_;
    int pos_;
};

// Reads the columns that travel with the row from consecutive result columns.
class ReadVisitor final : public FieldVisitor {
public:
    // Column firstCol onward must hold the row's non-blob fields in field order: blob fields are
    // skipped without consuming a column, so firstCol is 1 when column 0 holds the ID.
    ReadVisitor(sqlite3_stmt* st, const TableInfo& t, int firstCol) : st_(st), t_(t), col_(firstCol) {}
    void field(int i, QString& v) override
    {
        if (skip(i))
            return;
        // A NULL column gives a null pointer and so an empty QString; sqlite3_column_bytes is read
        // after sqlite3_column_text so it counts the UTF-8 bytes.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col_));
        v = p ? utf8Text(p, sqlite3_column_bytes(st_, col_)) : QString();
        ++col_;
    }
    void field(int i, qint32& v) override { if (!skip(i)) v = sqlite3_column_int(st_, col_++); }
    void field(int i, qint64& v) override { if (!skip(i)) v = sqlite3_column_int64(st_, col_++); }
    void field(int i, bool& v) override { if (!skip(i)) v = sqlite3_column_int(st_, col_++) != 0; }
    // Blob fields keep what the record held; they are read separately, one column at a time, by
    // retrieveBlobs.
    void field(int i, QByteArray&) override { skip(i); }

private:
    bool skip(int i) const { return t_.field(i).kind == FieldKind::Blob; }
    sqlite3_stmt* st_;
    const TableInfo& t_;
    int col_;
};

// Sets the creation stamp (on add) and the modification stamp.
class StampVisitor final : public FieldVisitor {
public:
    // Only qint64 fields can be stamps; with `adding` false a CreateTime field keeps its value and
    // only ModTime is set to `now`.
    StampVisitor(const TableInfo& t, bool adding, qint64 now) : t_(t), adding_(adding), now_(now) {}
    void field(int, QString&) override {}
    void field(int, qint32&) override {}
    void field(int i, qint64& v) override
    {
        const FieldKind k = t_.field(i).kind;
        if (k == FieldKind::ModTime || (adding_ && k == FieldKind::CreateTime))
            v = now_;
    }
    void field(int, bool&) override {}
    void field(int, QByteArray&) override {}

private:
    const TableInfo& t_;
    bool adding_;
    qint64 now_;
};

}  // namespace

// Nothing is opened here: the pool is built with the same path and options the writer will use,
// and open() or openConnection() opens the writer.
Database::Database(const QString& path, const Model& model, const Options& options)
    : model_(model), path_(path), options_(options), pool_(path, options) {}

Database::~Database() { closeConnection(); }

// On failure the half-made Database is destroyed and null returned; `error` holds what the
// writer's open reported.
std::unique_ptr<Database> Database::open(const QString& path, const Model& model, const Options& options,
                                         QString* error)
{
    std::unique_ptr<Database> db(new Database(path, model, options));
    if (!db->openConnection(error))
        return nullptr;
    return db;
}

// The pool is resumed only when closeConnection paused it, and it is handed options_ itself, so a
// reopen with new options reaches the readers too.
bool Database::openConnection(QString* error)
{
    if (!writer_.open(path_, options_, Connection::Role::Writer, error)) {
        takeWriterError();
        return false;
    }
    if (poolClosedWithWriter_) {
        poolClosedWithWriter_ = false;
        pool_.resume(&options_);
    }
    return true;
}

// The flag keeps a second close from pausing the pool twice; openConnection clears it when it
// resumes the readers.
void Database::closeConnection()
{
    Lock l(mutex_);
    // The readers go with the writer: the file may be replaced before it opens again.
    if (!poolClosedWithWriter_) {
        pool_.pause();
        poolClosedWithWriter_ = true;
    }
    writer_.close();
}

// The counter moves after a successful reopen because the file may have been replaced, so any
// reader must look again.
bool Database::reopenConnection(QString* error)
{
    Lock l(mutex_);
    closeConnection();
    // data_version compares only within one connection.
    dataVersion_ = -1;
    if (!openConnection(error))
        return false;
    ++changeCounter_;
    return true;
}

// When another thread holds the writer, try_to_lock returns at once with the last known counter
// rather than blocking the caller.
quint64 Database::currentState()
{
    std::unique_lock<std::recursive_mutex> l(mutex_, std::try_to_lock);
    // Without a writer handle (closed for a backup or reopen) the counter is returned unchecked.
    if (!l.owns_lock() || !writer_.handle())
        return changeCounter_.load();
    Statement st(writer_.handle(), QByteArray("PRAGMA data_version"));
    if (st.ok() && st.step() == SQLITE_ROW) {
        const qint64 version = st.int64(0);
        // data_version moves when another connection commits to the file: a first read from -1 to
        // 3 only sets the baseline, a later 4 moves the counter once.
        if (dataVersion_ >= 0 && version != dataVersion_)
            ++changeCounter_;
        dataVersion_ = version;
    }
    return changeCounter_.load();
}

// The connection is closed before options_ changes, so the pool is paused under the old options
// and resumed under the new ones; the recursive mutex lets the nested calls lock again.
bool Database::reopenConnection(const Options& options, QString* error)
{
    Lock l(mutex_);
    closeConnection();
    options_ = options;
    return reopenConnection(error);
}

// A reader for a session's own transaction, or any reader when the pool has no capacity, is the
// writer itself, and the Reader holds the writer's mutex for as long as it lives.
Database::Reader Database::reader(ReadFor purpose)
{
    Reader r;
    if (purpose == ReadFor::OwnTransaction || pool_.capacity() == 0) {
        r.writerLock_ = std::unique_lock<std::recursive_mutex>(mutex_);
        r.c_ = &writer_;
        return r;
    }
    // Other reads take a lease from the pool; what acquire reports on failure lands in the
    // Reader's error_.
    r.lease_ = pool_.acquire(purpose == ReadFor::InProcess, &r.error_);
    r.c_ = r.lease_.get();
    return r;
}

namespace {

// Writes what `at` holds to disk; false when it cannot.
bool syncFile(const QString& at)
{
    // The file is opened again only to fsync it; errno is kept across close so the caller reads
    // the reason fsync or open failed.
    const int fd = ::open(QFile::encodeName(at).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return ok;
}

// What a backup that could not read or write a file says: the backup's alert
// shows it, with the system's reason.
QString cannotRead(const QString& file, const QString& reason)
{
    return qvos::ShownText(QStringLiteral("Cannot read %1: %2")).arg(file, reason);
}
QString cannotWrite(const QString& file, const QString& reason)
{
    return qvos::ShownText(QStringLiteral("Cannot write %1: %2")).arg(file, reason);
}

}  // namespace

// Copies the database to `target`, either compacted through VACUUM INTO or byte for byte; the
// writer's mutex is held throughout, and errors land in lastError_ and `error`.
bool Database::backupTo(const QString& target, QString* error)
{
    Lock l(mutex_);
    auto fail = [&](const QString& why) {
        lastError_ = why;
        if (error)
            *error = why;
        return false;
    };
    if (!writer_.handle())
        return fail(QStringLiteral("backup: no connection"));
    // An open transaction is refused, since the copy would not hold its rows and the byte copy
    // must close the writer.
    if (inTransaction())
        return fail(QStringLiteral("backup: a transaction is open"));
    // A file with free pages is written compacted, in one pass, straight
    // into the copy: the live file stays as it is and its readers go on.
    sqlite3_stmt* freePages = nullptr;
    bool compact = true;
    if (sqlite3_prepare_v2(writer_.handle(), "PRAGMA freelist_count", -1, &freePages, nullptr) == SQLITE_OK
        && sqlite3_step(freePages) == SQLITE_ROW)
        compact = sqlite3_column_int64(freePages, 0) > 0;
    sqlite3_finalize(freePages);
    if (compact)
        return compactedCopyTo(target, error);
    // A file without them is copied as it lies on disk, with the file to
    // itself: readers are drained first.
    ReadPause pause(*this);
    closeConnection();
    QString why;
    {
        QFile in(path_);
        // QSaveFile writes into a file of its own and replaces `target` only on commit, so a
        // failed copy leaves an existing target as it was.
        QSaveFile out(target);
        if (!in.open(QIODevice::ReadOnly))
            why = cannotRead(path_, qvos::FileReason(in));
        else if (!out.open(QIODevice::WriteOnly))
            why = cannotWrite(target, qvos::FileReason(out));
        else {
            QByteArray chunk;
            // Reads 1 MiB at a time; the loop stops at the end of the file (an empty read) or at
            // the first short write.
            while (why.isEmpty() && !(chunk = in.read(1 << 20)).isEmpty())
                if (out.write(chunk) != chunk.size())
                    why = cannotWrite(target, qvos::FileReason(out));
            // An empty read may also mean a failed read, so the input's error is checked before
            // the copy is committed.
            if (why.isEmpty() && in.error() != QFile::NoError)
                why = cannotRead(path_, qvos::FileReason(in));
            if (why.isEmpty() && !out.commit())
                why = cannotWrite(target, qvos::FileReason(out));
        }
    }
    // The writer is reopened whatever the copy did; if that fails, its error is reported instead
    // of the copy's.
    QString reopenError;
    if (!openConnection(&reopenError))
        return fail(reopenError);
    if (!why.isEmpty())
        return fail(why);
    return true;
}

// Writes a compacted copy of the live database into `target` through VACUUM INTO on the writer;
// called from backupTo with the mutex held.
bool Database::compactedCopyTo(const QString& target, QString* error)
{
    auto fail = [&](const QString& why) {
        lastError_ = why;
        if (error)
            *error = why;
        return false;
    };
    // The copy is built beside the target under a name of its own, through
    // the file layer the live file is opened with and the same parameters
    // (its key among them), so it is enciphered as the live file is; it
    // replaces the target only once it is whole and on disk.
    const QFileInfo at(target);
    // A target in a directory that does not exist is reported with the system's ENOENT reason.
    if (!at.absoluteDir().exists())
        return fail(cannotWrite(target, qvos::SystemReason(ENOENT)));
    // The temporary file only reserves a unique name such as "<target>.ab12Cd.part" beside the
    // target, so the final rename stays within one directory.
    QTemporaryFile reserve(at.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    if (!reserve.open())
        return fail(cannotWrite(target, qvos::FileReason(reserve)));
    const QString partial = reserve.fileName();
    reserve.close();
    reserve.remove();  // VACUUM INTO writes only into a file that is not there
    QMap<QString, QString> parameters = options_.uriParameters;
    // The copy must be written as a new file, so the URI parameters that make SQLite open a file
    // as unchanging or in a chosen mode (such as read-only) are dropped.
    for (const QString& notForTheCopy : {QStringLiteral("immutable"), QStringLiteral("mode")})
        parameters.remove(notForTheCopy);
    const QByteArray uri = fileUri(partial, parameters).toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(writer_.handle(), "VACUUM INTO ?", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // `rc` is the result of either the prepare or the step; SQLITE_DONE is the only success.
    if (rc != SQLITE_DONE) {
        // A refusal of the system (no room, no right) is named as the system's
        // reason; SQLite's own failures keep its words.
        const int system = Connection::systemErrorOf(writer_.handle(), rc);
        setError(QStringLiteral("backup: compact"));
        const QString why = system != 0 ? cannotWrite(target, qvos::SystemReason(system)) : lastError_;
        QFile::remove(partial);
        return fail(why);
    }
    // VACUUM INTO does not flush what it wrote; a backup must survive a crash.
    if (!syncFile(partial) || ::rename(QFile::encodeName(partial).constData(),
                                        QFile::encodeName(at.absoluteFilePath()).constData()) != 0) {
        const int reason = errno;
        QFile::remove(partial);
        return fail(cannotWrite(target, qvos::SystemReason(reason)));
    }
    return true;
}

QString Database::lastError() const
{
    Lock l(mutex_);
    return lastError_;
}

int Database::lastErrorCode() const
{
    Lock l(mutex_);
    return lastErrorCode_;
}

// Names the system's reason (a full drive, a refused file) when the last failure came from the
// system, and SQLite's own text otherwise.
QString Database::lastFailureReason() const
{
    Lock l(mutex_);
    const int system = Connection::systemErrorOf(writer_.handle(), lastErrorCode_);
    return system != 0 ? qvos::SystemReason(system) : lastError_;
}

// The writer records SQLite's message for `where`, and the text and code are then copied here for
// callers of lastError().
void Database::setError(const QString& where)
{
    writer_.setError(where);
    takeWriterError();
}

// Only the text changes; lastErrorCode_ keeps the code of the failure being explained.
void Database::explainLastError(const QString& text)
{
    Lock l(mutex_);
    lastError_ = text;
}

void Database::takeWriterError()
{
    lastError_ = writer_.lastError();
    lastErrorCode_ = writer_.lastErrorCode();
}

sqlite3_stmt* Database::cached(const QString& sql)
{
    sqlite3_stmt* st = writer_.cached(sql);
    if (!st)
        takeWriterError();
    return st;
}

sqlite3_stmt* Database::prepared(const QString& modelSql)
{
    sqlite3_stmt* st = writer_.prepared(modelSql);
    if (!st)
        takeWriterError();
    return st;
}

// Any step result other than DONE or ROW is a failure; the statement is reset either way, so the
// cached statement can run again and releases what it held.
bool Database::stepDone(sqlite3_stmt* st, const char* where)
{
    const sqlite3_int64 before = sqlite3_total_changes64(writer_.handle());
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        setError(QString::fromLatin1(where));
        sqlite3_reset(st);
        return false;
    }
    sqlite3_reset(st);
    // The counter tells readers that rows changed; a write that matched no
    // row changed nothing.
    if (sqlite3_total_changes64(writer_.handle()) != before)
        ++changeCounter_;
    return true;
}

// Counting sqlite_master makes SQLite read the schema, so a file it cannot read as a database
// fails here, with the error recorded, rather than on first use.
bool Database::isReadable(QString* error)
{
    Lock l(mutex_);
    if (!writer_.handle()) {
        if (error)
            *error = QStringLiteral("no connection");
        return false;
    }
    Statement st(writer_.handle(), QByteArray("SELECT count(*) FROM sqlite_master"));
    const int rc = st.ok() ? st.step() : st.prepareCode();
    if (rc != SQLITE_ROW) {
        setError(QStringLiteral("read schema"));
        if (error)
            *error = lastError_;
        return false;
    }
    return true;
}

// The name is compared without case, matching how SQLite resolves table names; a statement that
// does not compile also gives false.
bool Database::hasTable(const QString& name)
{
    Lock l(mutex_);
    Statement st(writer_.handle(), QByteArray("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    if (!st.ok())
        return false;
    st.bind(1, name);
    return st.step() == SQLITE_ROW;
}

// Creates every model table missing from the file and adds every missing column to existing ones,
// all in one immediate transaction; existing columns are never dropped or changed.
bool Database::completeSchema(QString* error, bool* createdAny)
{
    Lock l(mutex_);
    if (createdAny)
        *createdAny = false;
    auto fail = [&](const QString& what) {
        setError(what);
        if (error)
            *error = lastError_;
        sqlite3_exec(writer_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (!writer_.handle())
        return fail(QStringLiteral("complete schema"));
    // BEGIN IMMEDIATE takes the write lock before the schema is read, so no other connection can
    // change it between inspecting and altering.
    if (sqlite3_exec(writer_.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("begin"));
    bool changed = false;
    bool createdAuthGroup = false;
    for (int ti = 0; ti < model_.tableCount(); ++ti) {
        const TableInfo& t = model_.table(ti);
        QSet<QString> have;
        bool exists = false;
        {
            Statement info(writer_.handle(), QStringLiteral("SELECT name FROM pragma_table_info(?)"));
            if (!info.ok())
                return fail(QStringLiteral("read schema"));
            info.bind(1, t.name());
            int rc;
            while ((rc = info.step()) == SQLITE_ROW) {
                exists = true;
                have.insert(info.text(0).toLower());
            }
            if (rc != SQLITE_DONE)
                return fail(QStringLiteral("read schema"));
        }
        if (!exists) {
            if (sqlite3_exec(writer_.handle(), t.createSql().toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail(QStringLiteral("create table ") + t.name());
            changed = true;
            if (t.name() == QLatin1String("AuthGroup"))
                createdAuthGroup = true;
            continue;
        }
        for (const FieldInfo& f : t.fields()) {
            if (have.contains(f.name.toLower()))
                continue;
            // SQLite cannot add a UNIQUE column to a table that exists.
            const QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                    .arg(t.name(), f.name, QLatin1String(columnDeclaration(f.kind)));
            if (sqlite3_exec(writer_.handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail(QStringLiteral("add column ") + t.name() + '.' + f.name);
            changed = true;
        }
    }
    // The built-in groups and accounts are made only in the run that created AuthGroup, so
    // accounts removed later are not made again on a later open.
    if (createdAuthGroup && model_.hasAuthentication() && !createAuthRows())
        return fail(QStringLiteral("built-in accounts"));
    if (sqlite3_exec(writer_.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("commit"));
    if (changed)
        ++changeCounter_;
    if (createdAny)
        *createdAny = changed;
    return true;
}

bool Database::createAuthRows()
{
    // Inserts four groups, then three users bound to groups 1 to 3 through GroupRights; these IDs
    // assume the groups are the first rows of a freshly created AuthGroup table, so Admin gets 1,
    // Supervisor 2, User 3, and Guest has no user.
    struct Group { const char* ident; int timeout; AccessRights rights; };
    const Group groups[] = {
        {"Admin", 10, AccessRights::admin(model_)},
        {"Supervisor", 60, AccessRights::supervisor(model_)},
        {"User", 60, AccessRights::user(model_)},
        {"Guest", 60, AccessRights::guest(model_)},
    };
    for (const Group& g : groups) {
        Statement st(writer_.handle(), QStringLiteral("INSERT INTO AuthGroup(Ident,SessionTimeout,AccessRights) VALUES(?,?,?)"));
        if (!st.ok())
            return false;
        st.bind(1, QString::fromLatin1(g.ident));
        st.bind(2, qint32(g.timeout));
        st.bind(3, g.rights.toText());
        if (st.step() != SQLITE_DONE)
            return false;
    }
    // Every built-in user gets the same digest, made once from the model's default password.
    const QString digest = model_.passwordDigest(QString::fromLatin1(BuiltInAccounts::kDefaultPassword));
    const char* users[] = {"Admin", "Supervisor", "User"};
    for (int i = 0; i < 3; ++i) {
        Statement st(writer_.handle(), QStringLiteral(
            "INSERT INTO AuthUser(LogonName,DisplayName,PasswordHashHexa,GroupRights) VALUES(?,?,?,?)"));
        if (!st.ok())
            return false;
        st.bind(1, QString::fromLatin1(users[i]));
        st.bind(2, QString::fromLatin1(users[i]));
        st.bind(3, digest);
        st.bind(4, qint64(i + 1));
        if (st.step() != SQLITE_DONE)
            return false;
    }
    return true;
}

// Inserts a record and returns its new ID, or 0 on failure; the stamps are written into the record
// itself before it is bound.
qint64 Database::add(Record& r, bool withBlobs)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    StampVisitor stamps(t, true, nowTimeLog());
    r.visit(stamps);
    // A transaction is opened here only when blobs are to be written and none is open, so the row
    // and its blobs are stored together or not at all.
    const bool ownTransaction = withBlobs && t.hasBlobs() && !inTransaction();
    if (ownTransaction && !beginTransaction())
        return 0;
    // A record that already has a positive ID is inserted under that ID at position 1, its columns
    // then binding from position 2.
    sqlite3_stmt* st = prepared(r.ID > 0 ? t.insertSimpleWithIdSql() : t.insertSimpleSql());
    if (!st) {
        if (ownTransaction)
            rollback();
        return 0;
    }
    int first = 1;
    if (r.ID > 0)
        sqlite3_bind_int64(st, first++, r.ID);
    BindVisitor b(st, t.simpleMask(), first);
    r.visit(b);
    if (!stepDone(st)) {
        if (ownTransaction)
            rollback();
        return 0;
    }
    // The ID SQLite assigned, or the forced one, is written back into the record before the blobs,
    // which updateBlob finds by this ID.
    r.ID = sqlite3_last_insert_rowid(writer_.handle());
    if (withBlobs && t.hasBlobs() && !updateBlobs(r)) {
        if (ownTransaction)
            rollback();
        return 0;
    }
    if (ownTransaction && !commit())
        return 0;
    return r.ID;
}

// Updates the record's non-blob columns, all of them or just the named ones; blobs change only
// through updateBlob.
bool Database::update(Record& r, const QStringList& fields)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    if (r.ID <= 0) {
        lastError_ = QStringLiteral("update: no ID");
        return false;
    }
    StampVisitor stamps(t, false, nowTimeLog());
    r.visit(stamps);
    std::vector<bool> mask;
    sqlite3_stmt* st = nullptr;
    if (fields.isEmpty()) {
        // A table of blob columns only has no simple UPDATE text, so there is nothing to write.
        if (t.updateSimpleSql().isEmpty())
            return true;  // a table of blobs only
        mask = t.simpleMask();
        st = prepared(t.updateSimpleSql());
    } else {
        mask.assign(size_t(t.fieldCount()), false);
        for (const QString& name : fields) {
            const int i = t.fieldIndex(name);
            // An unknown name or a blob column fails the whole update before anything is written.
            if (i < 0 || t.field(i).kind == FieldKind::Blob) {
                lastError_ = QStringLiteral("update: no column %1 in %2").arg(name, t.name());
                return false;
            }
            mask[size_t(i)] = true;
        }
        // The modification stamp is always written: fields {"Name"} on a table with Name, Age and
        // Modified give "UPDATE t SET Name=?,Modified=? WHERE ID=?", the ID then binding at
        // position 3.
        for (int i = 0; i < t.fieldCount(); ++i)
            if (t.field(i).kind == FieldKind::ModTime)
                mask[size_t(i)] = true;
        st = shapedStatement(t, Connection::Shape::Update, mask);
    }
    if (!st)
        return false;
    BindVisitor b(st, mask, 1);
    r.visit(b);
    sqlite3_bind_int64(st, b.nextPosition(), r.ID);
    return stepDone(st);
}

// Succeeds when no row has the ID too, since stepDone fails only on an SQLite error.
bool Database::remove(const TableInfo& t, qint64 id)
{
    Lock l(mutex_);
    sqlite3_stmt* st = prepared(t.deleteByIdSql());
    if (!st)
        return false;
    sqlite3_bind_int64(st, 1, id);
    return stepDone(st);
}

bool Database::retrieve(qint64 id, Record& r)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    // stepRowById leaves the statement on its row; the reset after reading releases it for the
    // next use.
    sqlite3_stmt* st = writer_.stepRowById(t, id);
    if (!st) {
        takeWriterError();
        return false;
    }
    r.ID = sqlite3_column_int64(st, 0);
    ReadVisitor rv(st, t, 1);
    r.visit(rv);
    sqlite3_reset(st);
    return true;
}

// Reads the lowest-ID row matching a caller's WHERE text into `r`; false with no error set when no
// row matches.
bool Database::retrieveWhere(Record& r, const QString& where, const QVariantList& values)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    Statement st(writer_.handle(), t.selectSimpleSql() + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ID LIMIT 1"));
    // A where text that carries a second statement is refused, as is one that does not compile.
    if (!st.ok() || st.hasTail()) {
        setError(QStringLiteral("retrieve"));
        return false;
    }
    if (!st.bindAll(values)) {
        lastError_ = QStringLiteral("retrieve: wrong number of values");
        return false;
    }
    const int rc = st.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            setError(QStringLiteral("retrieve"));
        return false;
    }
    r.ID = st.int64(0);
    ReadVisitor rv(st.get(), t, 1);
    r.visit(rv);
    return true;
}

bool Database::retrieveBlob(const TableInfo& t, qint64 id, const QString& field, QByteArray* out)
{
    Lock l(mutex_);
    const bool ok = writer_.retrieveBlob(t, id, field, out);
    if (!ok)
        takeWriterError();
    return ok;
}

// Stores `data` in blob column `field` of row `id`; an empty array stores NULL.
bool Database::updateBlob(const TableInfo& t, qint64 id, const QString& field, const QByteArray& data, bool* unchanged)
{
    Lock l(mutex_);
    if (unchanged)
        *unchanged = false;
    const int i = t.fieldIndex(field);
    if (i < 0 || t.field(i).kind != FieldKind::Blob) {
        lastError_ = QStringLiteral("no blob %1 in %2").arg(field, t.name());
        return false;
    }
    // SQLite writes a row whole, so storing a file again as it was (an
    // editor sends its picture with every save) would rewrite every byte
    // of it, holding it twice in memory meanwhile: it is left alone.
    if (writer_.blobEquals(t, i, id, data)) {
        if (unchanged)
            *unchanged = true;
        return true;
    }
    sqlite3_stmt* st = prepared(t.updateBlobSql(i));
    if (!st)
        return false;
    // Bound in place: SQLite copies it once, into the row it makes.
    if (data.isEmpty())
        sqlite3_bind_null(st, 1);
    else
        sqlite3_bind_blob(st, 1, data.constData(), int(data.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, id);
    const bool done = stepDone(st);
    // The binding pointed at the caller's bytes with SQLITE_STATIC, so it is cleared before `data`
    // can go away.
    sqlite3_clear_bindings(st);
    return done;
}

// Fills each blob field of `r` by reading its column for r.ID, one field per call.
bool Database::retrieveBlobs(Record& r)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    BlobFieldVisitor v([&](int i, QByteArray& data) { return retrieveBlob(t, r.ID, t.field(i).name, &data); });
    r.visit(v);
    return v.ok;
}

bool Database::updateBlobs(Record& r)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    BlobFieldVisitor v([&](int i, QByteArray& data) { return updateBlob(t, r.ID, t.field(i).name, data); });
    r.visit(v);
    return v.ok;
}

// Turns a map of column names to values into a mask of the columns to write and pointers to their
// values; the pointers refer into `values`, so they serve only while that map lives.
bool Database::valueColumns(const TableInfo& t, const QVariantMap& values, FieldKind stampFrom,
                            std::vector<bool>* mask, std::vector<const QVariant*>* given)
{
    mask->assign(size_t(t.fieldCount()), false);
    given->assign(size_t(t.fieldCount()), nullptr);
    for (auto it = values.begin(); it != values.end(); ++it) {
        // An ID key in any case is skipped: the forced ID of an insert travels apart and an update
        // takes it from its argument.
        if (it.key().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        const int i = t.fieldIndex(it.key());
        // An unknown column name fails the whole call before any statement is made.
        if (i < 0) {
            lastError_ = QStringLiteral("no column %1 in %2").arg(it.key(), t.name());
            return false;
        }
        (*mask)[size_t(i)] = true;
        (*given)[size_t(i)] = &it.value();
    }
    // The stamps are the server's, whatever the caller sent.
    for (int i = 0; i < t.fieldCount(); ++i) {
        const FieldKind k = t.field(i).kind;
        if (k == FieldKind::CreateTime || k == FieldKind::ModTime) {
            (*mask)[size_t(i)] = k == FieldKind::ModTime || stampFrom == FieldKind::CreateTime;
            (*given)[size_t(i)] = nullptr;
        }
    }
    return true;
}

// Binds in field order, the order the shaped statement lists its columns; a masked column without
// a given value is a stamp and gets the same `now`.
void Database::bindValueColumns(sqlite3_stmt* st, int first, const std::vector<bool>& mask,
                                const std::vector<const QVariant*>& given)
{
    const qint64 now = nowTimeLog();
    int pos = first;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i])
            continue;
        if (given[i])
            bindValue(st, pos++, *given[i]);
        else
            sqlite3_bind_int64(st, pos++, now);
    }
}

sqlite3_stmt* Database::shapedStatement(const TableInfo& t, Connection::Shape shape, const std::vector<bool>& mask)
{
    sqlite3_stmt* st = writer_.shaped(t, shape, mask);
    if (!st)
        takeWriterError();
    return st;
}

// Inserts a row from a name-to-value map and returns its ID, or 0 on failure; with forcedId above
// 0 the ID binds at position 1 and the columns from 2.
qint64 Database::addValues(const TableInfo& t, const QVariantMap& values, qint64 forcedId)
{
    Lock l(mutex_);
    std::vector<bool> mask;
    std::vector<const QVariant*> given;
    if (!valueColumns(t, values, FieldKind::CreateTime, &mask, &given))
        return 0;
    sqlite3_stmt* st = shapedStatement(t, forcedId > 0 ? Connection::Shape::InsertWithId : Connection::Shape::Insert, mask);
    if (!st)
        return 0;
    if (forcedId > 0)
        sqlite3_bind_int64(st, 1, forcedId);
    bindValueColumns(st, forcedId > 0 ? 2 : 1, mask, given);
    if (!stepDone(st))
        return 0;
    return sqlite3_last_insert_rowid(writer_.handle());
}

// Inserts one row of a batch, with values held per field index, and returns its ID or 0.
qint64 Database::addRow(const BatchRow& row)
{
    Lock l(mutex_);
    const TableInfo& t = *row.table;
    // The columns the row names, and both stamps, as valueColumns makes them.
    std::vector<bool> mask(size_t(t.fieldCount()), false);
    for (int i = 0; i < t.fieldCount(); ++i) {
        const FieldKind k = t.field(i).kind;
        mask[size_t(i)] = k == FieldKind::CreateTime || k == FieldKind::ModTime
                       || row.values[size_t(i)].kind != BatchValue::Kind::Absent;
    }
    sqlite3_stmt* st = shapedStatement(t, row.id > 0 ? Connection::Shape::InsertWithId : Connection::Shape::Insert, mask);
    if (!st)
        return 0;
    int pos = 1;
    if (row.id > 0)
        sqlite3_bind_int64(st, pos++, row.id);
    const qint64 now = nowTimeLog();
    for (int i = 0; i < t.fieldCount(); ++i) {
        if (!mask[size_t(i)])
            continue;
        const FieldKind k = t.field(i).kind;
        const BatchValue& v = row.values[size_t(i)];
        if (k == FieldKind::CreateTime || k == FieldKind::ModTime)
            sqlite3_bind_int64(st, pos++, now);
        else if (v.kind == BatchValue::Kind::Text)
            sqlite3_bind_text(st, pos++, v.text, v.size, SQLITE_STATIC);
        else if (v.kind == BatchValue::Kind::Integer)
            sqlite3_bind_int64(st, pos++, v.integer);
        else
            sqlite3_bind_null(st, pos++);
    }
    const bool done = stepDone(st);
    sqlite3_clear_bindings(st);  // the texts are the body's bytes
    if (!done)
        return 0;
    return sqlite3_last_insert_rowid(writer_.handle());
}

// Updates the given columns of row `id`, with the modification stamp set to now; an unknown column
// fails before anything is written.
bool Database::updateValues(const TableInfo& t, qint64 id, const QVariantMap& values)
{
    Lock l(mutex_);
    std::vector<bool> mask;
    std::vector<const QVariant*> given;
    if (!valueColumns(t, values, FieldKind::ModTime, &mask, &given))
        return false;
    // An empty mask (no values and no ModTime column) leaves nothing to write, which counts as
    // success.
    if (std::find(mask.begin(), mask.end(), true) == mask.end())
        return true;
    sqlite3_stmt* st = shapedStatement(t, Connection::Shape::Update, mask);
    if (!st)
        return false;
    bindValueColumns(st, 1, mask, given);
    // The ID follows the bound columns: two masked columns put it at position 3.
    sqlite3_bind_int64(st, int(std::count(mask.begin(), mask.end(), true)) + 1, id);
    return stepDone(st, "query");
}

std::optional<QVariantMap> Database::retrieveValues(const TableInfo& t, qint64 id)
{
    Lock l(mutex_);
    auto row = writer_.retrieveValues(t, id);
    if (!row)
        takeWriterError();
    return row;
}

std::optional<QByteArray> Database::rowVersion(const TableInfo& t, qint64 id, bool* missing)
{
    Lock l(mutex_);
    bool gone = false;
    // A missing row is not an error, so the writer's error is taken only when the read itself
    // failed.
    auto version = writer_.rowVersion(t, id, &gone);
    if (!version && !gone)
        takeWriterError();
    if (missing)
        *missing = gone;
    return version;
}

std::optional<QByteArray> Database::retrieveJson(const TableInfo& t, qint64 id)
{
    Lock l(mutex_);
    auto json = writer_.retrieveJson(t, id);
    if (!json)
        takeWriterError();
    return json;
}

// Adds the records, with their blobs, in one transaction when none is open, so either all are
// stored or none; each add sees the open transaction and opens none of its own.
bool Database::batchAdd(const std::vector<Record*>& records)
{
    Lock l(mutex_);
    const bool own = !inTransaction();
    if (own && !beginTransaction())
        return false;
    std::vector<qint64> oldIds;
    oldIds.reserve(records.size());
    for (Record* r : records) {
        oldIds.push_back(r->ID);
        if (!add(*r, true)) {
            // The error is saved before the rollback, which could overwrite it, and the IDs that
            // add wrote into earlier records are put back as they were.
            const QString err = lastError_;
            if (own)
                rollback();
            for (size_t i = 0; i < oldIds.size(); ++i)
                records[i]->ID = oldIds[i];
            lastError_ = err;
            return false;
        }
    }
    return own ? commit() : true;
}

std::optional<ResultTable> Database::query(const QString& sql, const QVariantList& values)
{
    Lock l(mutex_);
    bool wrote = false;
    auto table = writer_.query(sql, values, &wrote);
    if (!table)
        takeWriterError();
    // A statement that changed the file moves the counter even when it failed afterwards, so
    // readers look again.
    if (wrote)
        ++changeCounter_;
    return table;
}

bool Database::execute(const QString& sql, const QVariantList& values)
{
    Lock l(mutex_);
    return query(sql, values).has_value();
}

// IMMEDIATE takes the write lock at once, so the transaction's later writes do not fail on a lock
// another connection took first.
bool Database::beginTransaction()
{
    Lock l(mutex_);
    if (sqlite3_exec(writer_.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(QStringLiteral("begin"));
        return false;
    }
    counterAtBegin_ = changeCounter_;
    return true;
}

bool Database::commit()
{
    Lock l(mutex_);
    // A failed commit is rolled back, and the counter moves since the rows the transaction's
    // statements counted are gone.
    if (sqlite3_exec(writer_.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(QStringLiteral("commit"));
        sqlite3_exec(writer_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        ++changeCounter_;
        return false;
    }
    // The read connections see the transaction's rows only now: a reader
    // that looked again when a statement inside it moved the counter may
    // have read the rows as they were, and must be told to look once more.
    if (changeCounter_ != counterAtBegin_)
        ++changeCounter_;
    return true;
}

bool Database::rollback()
{
    Lock l(mutex_);
    // Without an open transaction there is nothing to undo, and the counter is left as it is.
    if (!inTransaction())
        return true;
    const bool ok = sqlite3_exec(writer_.handle(), "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        setError(QStringLiteral("rollback"));
    // What the transaction had written is gone: readers must look again.
    if (changeCounter_ != counterAtBegin_)
        ++changeCounter_;
    return ok;
}

int Database::changes() const
{
    Lock l(mutex_);
    // Rows changed by the writer's most recent insert, update or delete; 0 when there is no
    // connection.
    return writer_.handle() ? sqlite3_changes(writer_.handle()) : 0;
}

bool Database::inTransaction() const
{
    Lock l(mutex_);
    // SQLite leaves autocommit mode while a BEGIN is open, so this is true from beginTransaction
    // until commit or rollback.
    return writer_.handle() && !sqlite3_get_autocommit(writer_.handle());
}

}  // namespace orm
