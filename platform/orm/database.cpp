#include "platform/orm/database.h"

#include "platform/orm/accessrights.h"
#include "platform/orm/collations.h"
#include "platform/orm/statement.h"
#include "platform/orm/timestamp.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <cstring>

namespace orm {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

void bindText(sqlite3_stmt* st, int pos, const QString& v)
{
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(st, pos, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Binds the chosen columns of a record to consecutive positions.
class BindVisitor final : public ConstFieldVisitor {
public:
    BindVisitor(sqlite3_stmt* st, const std::vector<bool>& wanted, int firstPos)
        : st_(st), wanted_(wanted), pos_(firstPos) {}
    int nextPosition() const { return pos_; }
    void field(int i, const QString& v) override { if (wanted_[size_t(i)]) bindText(st_, pos_++, v); }
    void field(int i, qint32 v) override { if (wanted_[size_t(i)]) sqlite3_bind_int(st_, pos_++, v); }
    void field(int i, qint64 v) override { if (wanted_[size_t(i)]) sqlite3_bind_int64(st_, pos_++, v); }
    void field(int i, bool v) override { if (wanted_[size_t(i)]) sqlite3_bind_int(st_, pos_++, v ? 1 : 0); }
    void field(int i, const QByteArray& v) override
    {
        if (!wanted_[size_t(i)])
            return;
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
    ReadVisitor(sqlite3_stmt* st, const TableInfo& t, int firstCol) : st_(st), t_(t), col_(firstCol) {}
    void field(int i, QString& v) override
    {
        if (skip(i))
            return;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col_));
        v = p ? QString::fromUtf8(p, sqlite3_column_bytes(st_, col_)) : QString();
        ++col_;
    }
    void field(int i, qint32& v) override { if (!skip(i)) v = sqlite3_column_int(st_, col_++); }
    void field(int i, qint64& v) override { if (!skip(i)) v = sqlite3_column_int64(st_, col_++); }
    void field(int i, bool& v) override { if (!skip(i)) v = sqlite3_column_int(st_, col_++) != 0; }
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

QString buildUri(const QString& path, const QMap<QString, QString>& params)
{
    QString uri = QStringLiteral("file:")
                + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/"));
    QStringList q;
    for (auto it = params.begin(); it != params.end(); ++it)
        q << QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + '='
                 + QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
    if (!q.isEmpty())
        uri += '?' + q.join('&');
    return uri;
}

// INSERT, UPDATE and DELETE report the rows they changed; other writing
// statements (schema changes) always count as a change. Transaction control
// and savepoints change nothing by themselves.
bool isDml(sqlite3_stmt* st)
{
    const char* sql = sqlite3_sql(st);
    while (sql && (*sql == ' ' || *sql == '\n' || *sql == '\t' || *sql == '\r'))
        ++sql;
    if (!sql)
        return true;
    for (const char* kw : {"INSERT", "UPDATE", "DELETE", "REPLACE", "WITH", "SAVEPOINT", "RELEASE", "ROLLBACK",
                           "BEGIN", "COMMIT", "END"})
        if (sqlite3_strnicmp(sql, kw, int(strlen(kw))) == 0)
            return true;
    return false;
}

}  // namespace

Database::Database(const QString& path, const Model& model, const Options& options)
    : model_(model), path_(path), options_(options) {}

Database::~Database() { closeConnection(); }

std::unique_ptr<Database> Database::open(const QString& path, const Model& model, const Options& options,
                                         QString* error)
{
    std::unique_ptr<Database> db(new Database(path, model, options));
    if (!db->openConnection(error))
        return nullptr;
    return db;
}

bool Database::openConnection(QString* error)
{
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    flags |= options_.readOnly ? SQLITE_OPEN_READONLY
                               : (SQLITE_OPEN_READWRITE | (options_.create ? SQLITE_OPEN_CREATE : 0));
    const QByteArray uri = buildUri(path_, options_.uriParameters).toUtf8();
    const QByteArray vfs = options_.vfs.toUtf8();
    const int rc = sqlite3_open_v2(uri.constData(), &db_, flags, vfs.isEmpty() ? nullptr : vfs.constData());
    if (rc != SQLITE_OK) {
        const QString msg = QStringLiteral("Cannot open %1: %2")
                                .arg(path_, QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        lastError_ = msg;
        lastErrorCode_ = rc;
        if (error)
            *error = msg;
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Double-quoted texts are identifiers only, never string literals.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
    registerCollations(db_);
    // The page size must be set before the first table; the page cipher needs
    // 1024-byte pages, no memory mapping and a rollback journal.
    for (const char* pragma : {"PRAGMA page_size=1024", "PRAGMA mmap_size=0", "PRAGMA temp_store=MEMORY"})
        sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
    if (!options_.readOnly)
        sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    return true;
}

void Database::closeConnection()
{
    Lock l(mutex_);
    for (sqlite3_stmt* st : std::as_const(stmtCache_))
        sqlite3_finalize(st);
    stmtCache_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool Database::reopenConnection(QString* error)
{
    Lock l(mutex_);
    closeConnection();
    if (!openConnection(error))
        return false;
    ++changeCounter_;
    return true;
}

bool Database::backupTo(const QString& target, QString* error)
{
    Lock l(mutex_);
    auto fail = [&](const QString& why) {
        lastError_ = why;
        if (error)
            *error = why;
        return false;
    };
    if (!db_)
        return fail(QStringLiteral("backup: no connection"));
    if (inTransaction())
        return fail(QStringLiteral("backup: a transaction is open"));
    if (sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(QStringLiteral("backup: compact"));
        return fail(lastError_);
    }
    closeConnection();
    QString why;
    {
        QFile in(path_);
        QSaveFile out(target);
        if (!in.open(QIODevice::ReadOnly))
            why = QStringLiteral("backup: cannot read %1").arg(path_);
        else if (!out.open(QIODevice::WriteOnly))
            why = QStringLiteral("backup: cannot write %1").arg(target);
        else {
            QByteArray chunk;
            while (why.isEmpty() && !(chunk = in.read(1 << 20)).isEmpty())
                if (out.write(chunk) != chunk.size())
                    why = QStringLiteral("backup: cannot write %1").arg(target);
            if (why.isEmpty() && in.error() != QFile::NoError)
                why = QStringLiteral("backup: cannot read %1").arg(path_);
            if (why.isEmpty() && !out.commit())
                why = QStringLiteral("backup: cannot write %1").arg(target);
        }
    }
    QString reopenError;
    if (!openConnection(&reopenError))
        return fail(reopenError);
    if (!why.isEmpty())
        return fail(why);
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

void Database::setError(const QString& where)
{
    lastErrorCode_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
    lastError_ = where + QStringLiteral(": ") + QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "no connection");
}

sqlite3_stmt* Database::cached(const QString& sql)
{
    if (!db_) {
        setError(QStringLiteral("prepare"));
        return nullptr;
    }
    auto it = stmtCache_.find(sql);
    if (it != stmtCache_.end()) {
        sqlite3_reset(it.value());
        sqlite3_clear_bindings(it.value());
        return it.value();
    }
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v3(db_, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK
        || !st) {
        setError(QStringLiteral("prepare"));
        sqlite3_finalize(st);
        return nullptr;
    }
    // One statement only: whatever follows it would silently never run.
    for (const char* p = tail; p && p < u.constData() + u.size(); ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            sqlite3_finalize(st);
            lastErrorCode_ = SQLITE_MISUSE;
            lastError_ = QStringLiteral("prepare: more than one statement");
            return nullptr;
        }
    }
    // List queries may come in endless variety; keep the cache small.
    if (stmtCache_.size() >= 256) {
        for (sqlite3_stmt* old : std::as_const(stmtCache_))
            sqlite3_finalize(old);
        stmtCache_.clear();
    }
    stmtCache_.insert(sql, st);
    return st;
}

bool Database::stepDone(sqlite3_stmt* st)
{
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        setError(QStringLiteral("step"));
        sqlite3_reset(st);
        return false;
    }
    sqlite3_reset(st);
    // The counter tells readers that rows changed; a write that matched no
    // row changed nothing.
    if (sqlite3_total_changes64(db_) != before)
        ++changeCounter_;
    return true;
}

bool Database::isReadable(QString* error)
{
    Lock l(mutex_);
    if (!db_) {
        if (error)
            *error = QStringLiteral("no connection");
        return false;
    }
    Statement st(db_, QByteArray("SELECT count(*) FROM sqlite_master"));
    const int rc = st.ok() ? st.step() : st.prepareCode();
    if (rc != SQLITE_ROW) {
        setError(QStringLiteral("read schema"));
        if (error)
            *error = lastError_;
        return false;
    }
    return true;
}

bool Database::hasTable(const QString& name)
{
    Lock l(mutex_);
    Statement st(db_, QByteArray("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    if (!st.ok())
        return false;
    st.bind(1, name);
    return st.step() == SQLITE_ROW;
}

bool Database::completeSchema(QString* error, bool* createdAny)
{
    Lock l(mutex_);
    if (createdAny)
        *createdAny = false;
    auto fail = [&](const QString& what) {
        setError(what);
        if (error)
            *error = lastError_;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (!db_)
        return fail(QStringLiteral("complete schema"));
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("begin"));
    bool changed = false;
    bool createdAuthGroup = false;
    for (int ti = 0; ti < model_.tableCount(); ++ti) {
        const TableInfo& t = model_.table(ti);
        QSet<QString> have;
        bool exists = false;
        {
            Statement info(db_, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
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
            if (sqlite3_exec(db_, t.createSql().toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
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
            if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail(QStringLiteral("add column ") + t.name() + '.' + f.name);
            changed = true;
        }
    }
    if (createdAuthGroup && model_.hasAuthentication() && !createAuthRows())
        return fail(QStringLiteral("built-in accounts"));
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("commit"));
    if (changed)
        ++changeCounter_;
    if (createdAny)
        *createdAny = changed;
    return true;
}

bool Database::createAuthRows()
{
    struct Group { const char* ident; int timeout; AccessRights rights; };
    const Group groups[] = {
        {"Admin", 10, AccessRights::admin(model_)},
        {"Supervisor", 60, AccessRights::supervisor(model_)},
        {"User", 60, AccessRights::user(model_)},
        {"Guest", 60, AccessRights::guest(model_)},
    };
    for (const Group& g : groups) {
        Statement st(db_, QStringLiteral("INSERT INTO AuthGroup(Ident,SessionTimeout,AccessRights) VALUES(?,?,?)"));
        if (!st.ok())
            return false;
        st.bind(1, QString::fromLatin1(g.ident));
        st.bind(2, qint32(g.timeout));
        st.bind(3, g.rights.toText());
        if (st.step() != SQLITE_DONE)
            return false;
    }
    const QString digest = model_.passwordDigest(QString::fromLatin1(BuiltInAccounts::kDefaultPassword));
    const char* users[] = {"Admin", "Supervisor", "User"};
    for (int i = 0; i < 3; ++i) {
        Statement st(db_, QStringLiteral(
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

qint64 Database::add(Record& r, bool withBlobs)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    StampVisitor stamps(t, true, nowTimeLog());
    r.visit(stamps);
    const bool ownTransaction = withBlobs && t.hasBlobs() && !inTransaction();
    if (ownTransaction && !beginTransaction())
        return 0;
    sqlite3_stmt* st = cached(r.ID > 0 ? t.insertSimpleWithIdSql() : t.insertSimpleSql());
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
    r.ID = sqlite3_last_insert_rowid(db_);
    if (withBlobs && t.hasBlobs() && !updateBlobs(r)) {
        if (ownTransaction)
            rollback();
        return 0;
    }
    if (ownTransaction && !commit())
        return 0;
    return r.ID;
}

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
    QString sql;
    if (fields.isEmpty()) {
        mask = t.simpleMask();
        sql = t.updateSimpleSql();
    } else {
        mask.assign(size_t(t.fieldCount()), false);
        for (const QString& name : fields) {
            const int i = t.fieldIndex(name);
            if (i < 0 || t.field(i).kind == FieldKind::Blob) {
                lastError_ = QStringLiteral("update: no column %1 in %2").arg(name, t.name());
                return false;
            }
            mask[size_t(i)] = true;
        }
        for (int i = 0; i < t.fieldCount(); ++i)
            if (t.field(i).kind == FieldKind::ModTime)
                mask[size_t(i)] = true;
        QStringList sets;
        for (int i = 0; i < t.fieldCount(); ++i)
            if (mask[size_t(i)])
                sets << t.field(i).name + QStringLiteral("=?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(t.name(), sets.join(','));
    }
    if (sql.isEmpty())
        return true;  // a table of blobs only
    sqlite3_stmt* st = cached(sql);
    if (!st)
        return false;
    BindVisitor b(st, mask, 1);
    r.visit(b);
    sqlite3_bind_int64(st, b.nextPosition(), r.ID);
    return stepDone(st);
}

bool Database::remove(const TableInfo& t, qint64 id)
{
    Lock l(mutex_);
    sqlite3_stmt* st = cached(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(t.name()));
    if (!st)
        return false;
    sqlite3_bind_int64(st, 1, id);
    return stepDone(st);
}

sqlite3_stmt* Database::stepRowById(const TableInfo& t, qint64 id)
{
    sqlite3_stmt* st = cached(t.selectSimpleSql() + QStringLiteral(" WHERE ID=?"));
    if (!st)
        return nullptr;
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            setError(QStringLiteral("retrieve"));
        sqlite3_reset(st);
        return nullptr;
    }
    return st;
}

bool Database::retrieve(qint64 id, Record& r)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    sqlite3_stmt* st = stepRowById(t, id);
    if (!st)
        return false;
    r.ID = sqlite3_column_int64(st, 0);
    ReadVisitor rv(st, t, 1);
    r.visit(rv);
    sqlite3_reset(st);
    return true;
}

bool Database::retrieveWhere(Record& r, const QString& where, const QVariantList& values)
{
    Lock l(mutex_);
    const TableInfo& t = r.tableInfo();
    Statement st(db_, t.selectSimpleSql() + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ID LIMIT 1"));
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
    const int i = t.fieldIndex(field);
    if (i < 0 || t.field(i).kind != FieldKind::Blob) {
        lastError_ = QStringLiteral("no blob %1 in %2").arg(field, t.name());
        return false;
    }
    sqlite3_stmt* st = cached(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(t.field(i).name, t.name()));
    if (!st)
        return false;
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            setError(QStringLiteral("retrieve blob"));
        sqlite3_reset(st);
        return false;
    }
    const void* p = sqlite3_column_blob(st, 0);
    const int n = sqlite3_column_bytes(st, 0);
    *out = p && n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
    sqlite3_reset(st);
    return true;
}

bool Database::updateBlob(const TableInfo& t, qint64 id, const QString& field, const QByteArray& data)
{
    Lock l(mutex_);
    const int i = t.fieldIndex(field);
    if (i < 0 || t.field(i).kind != FieldKind::Blob) {
        lastError_ = QStringLiteral("no blob %1 in %2").arg(field, t.name());
        return false;
    }
    sqlite3_stmt* st = cached(QStringLiteral("UPDATE %1 SET %2=? WHERE ID=?").arg(t.name(), t.field(i).name));
    if (!st)
        return false;
    if (data.isEmpty())
        sqlite3_bind_null(st, 1);
    else
        sqlite3_bind_blob(st, 1, data.constData(), int(data.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, id);
    return stepDone(st);
}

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

qint64 Database::addValues(const TableInfo& t, const QVariantMap& values, qint64 forcedId)
{
    Lock l(mutex_);
    QStringList cols, marks;
    QVariantList binds;
    if (forcedId > 0) {
        cols << QStringLiteral("ID");
        marks << QStringLiteral("?");
        binds << forcedId;
    }
    for (int i = 0; i < t.fieldCount(); ++i) {
        const FieldInfo& f = t.field(i);
        if (f.kind == FieldKind::CreateTime || f.kind == FieldKind::ModTime) {
            cols << f.name;
            marks << QStringLiteral("?");
            binds << nowTimeLog();
        }
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        const int i = t.fieldIndex(it.key());
        if (i < 0) {
            lastError_ = QStringLiteral("no column %1 in %2").arg(it.key(), t.name());
            return 0;
        }
        const FieldKind k = t.field(i).kind;
        if (k == FieldKind::CreateTime || k == FieldKind::ModTime)
            continue;
        cols << t.field(i).name;
        marks << QStringLiteral("?");
        binds << it.value();
    }
    const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t.name())
                                       : QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                             .arg(t.name(), cols.join(','), marks.join(','));
    sqlite3_stmt* st = cached(sql);
    if (!st)
        return 0;
    for (int p = 0; p < binds.size(); ++p)
        bindValue(st, p + 1, binds[p]);
    if (!stepDone(st))
        return 0;
    return sqlite3_last_insert_rowid(db_);
}

bool Database::updateValues(const TableInfo& t, qint64 id, const QVariantMap& values)
{
    Lock l(mutex_);
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i).kind == FieldKind::ModTime) {
            sets << t.field(i).name + QStringLiteral("=?");
            binds << nowTimeLog();
        }
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        const int i = t.fieldIndex(it.key());
        if (i < 0) {
            lastError_ = QStringLiteral("no column %1 in %2").arg(it.key(), t.name());
            return false;
        }
        const FieldKind k = t.field(i).kind;
        if (k == FieldKind::CreateTime || k == FieldKind::ModTime)
            continue;
        sets << t.field(i).name + QStringLiteral("=?");
        binds << it.value();
    }
    if (sets.isEmpty())
        return true;
    binds << id;
    return execute(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(t.name(), sets.join(',')), binds);
}

std::optional<QVariantMap> Database::retrieveValues(const TableInfo& t, qint64 id)
{
    Lock l(mutex_);
    sqlite3_stmt* st = stepRowById(t, id);
    if (!st)
        return std::nullopt;
    QVariantMap m;
    m.insert(QStringLiteral("ID"), qint64(sqlite3_column_int64(st, 0)));
    int col = 1;
    for (int i : t.simpleFields()) {
        const FieldKind k = t.field(i).kind;
        QVariant v;
        switch (k) {
        case FieldKind::RawUTF8:
        case FieldKind::String:
        case FieldKind::DateTime: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            v = p ? QString::fromUtf8(p, sqlite3_column_bytes(st, col)) : QString("");
            break;
        }
        case FieldKind::Boolean: v = sqlite3_column_int(st, col) != 0; break;
        default: v = qint64(sqlite3_column_int64(st, col)); break;
        }
        m.insert(t.field(i).name, v);
        ++col;
    }
    sqlite3_reset(st);
    return m;
}

std::optional<QByteArray> Database::retrieveJson(const TableInfo& t, qint64 id)
{
    Lock l(mutex_);
    sqlite3_stmt* st = stepRowById(t, id);
    if (!st)
        return std::nullopt;
    QByteArray out;
    out.reserve(1024);
    out.append("{\"ID\":").append(QByteArray::number(sqlite3_column_int64(st, 0)));
    int col = 1;
    for (int i : t.simpleFields()) {
        const FieldInfo& f = t.field(i);
        out.append(",\"").append(f.name.toLatin1()).append("\":");
        switch (f.kind) {
        case FieldKind::RawUTF8:
        case FieldKind::String:
        case FieldKind::DateTime: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            appendJsonString(out, p ? p : "", p ? sqlite3_column_bytes(st, col) : 0);
            break;
        }
        default:
            out.append(QByteArray::number(sqlite3_column_int64(st, col)));
        }
        ++col;
    }
    out.append('}');
    sqlite3_reset(st);
    return out;
}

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
    sqlite3_stmt* st = cached(sql);
    if (!st)
        return std::nullopt;
    if (values.size() != sqlite3_bind_parameter_count(st)) {
        lastError_ = QStringLiteral("query: %1 values for %2 parameters").arg(values.size()).arg(sqlite3_bind_parameter_count(st));
        return std::nullopt;
    }
    for (int i = 0; i < values.size(); ++i)
        bindValue(st, i + 1, values[i]);
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    const int n = sqlite3_column_count(st);
    QStringList cols;
    for (int c = 0; c < n; ++c)
        cols << QString::fromUtf8(sqlite3_column_name(st, c));
    std::vector<QVariantList> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row.append(QVariant(qint64(sqlite3_column_int64(st, c)))); break;
            case SQLITE_FLOAT: row.append(QVariant(sqlite3_column_double(st, c))); break;
            case SQLITE_TEXT: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row.append(QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c))));
                break;
            }
            case SQLITE_BLOB: {
                const void* p = sqlite3_column_blob(st, c);
                row.append(QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, c))));
                break;
            }
            default: row.append(QVariant()); break;
            }
        }
        rows.push_back(std::move(row));
    }
    const bool writes = !sqlite3_stmt_readonly(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        setError(QStringLiteral("query"));
        return std::nullopt;
    }
    if (writes && (sqlite3_total_changes64(db_) != before || !isDml(st)))
        ++changeCounter_;
    return ResultTable(std::move(cols), std::move(rows));
}

bool Database::execute(const QString& sql, const QVariantList& values)
{
    Lock l(mutex_);
    return query(sql, values).has_value();
}

bool Database::beginTransaction()
{
    Lock l(mutex_);
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(QStringLiteral("begin"));
        return false;
    }
    counterAtBegin_ = changeCounter_;
    return true;
}

bool Database::commit()
{
    Lock l(mutex_);
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(QStringLiteral("commit"));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        ++changeCounter_;
        return false;
    }
    return true;
}

bool Database::rollback()
{
    Lock l(mutex_);
    if (!inTransaction())
        return true;
    const bool ok = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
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
    return db_ ? sqlite3_changes(db_) : 0;
}

bool Database::inTransaction() const
{
    Lock l(mutex_);
    return db_ && !sqlite3_get_autocommit(db_);
}

}  // namespace orm
