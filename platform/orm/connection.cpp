#include "platform/orm/connection.h"
#include "platform/orm/utf8text.h"

#include "platform/orm/collations.h"
#include "platform/orm/statement.h"
#include "platform/os/showntexts.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <mutex>

namespace orm {

QString fileUri(const QString& path, const QMap<QString, QString>& params)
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

namespace {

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

// A cached statement ready to bind and step again.
sqlite3_stmt* reused(sqlite3_stmt* st)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return st;
}

// The progress handler runs every this many virtual-machine steps.
constexpr int kProgressSteps = 1000;

}  // namespace

namespace {

// A statement's memory is counted on the thread that runs it: SQLite
// allocates through these wrappers, which add what the thread takes and
// subtract what it gives back while a budget is active there, and refuse an
// allocation that would take the thread past its budget (SQLite then fails
// the statement with SQLITE_NOMEM and frees what it held). A statement runs
// on one thread from its first step to its reset, so its thread's count is
// its own; memory freed by another thread is not subtracted, which can only
// stop a statement early, never let it grow further.
sqlite3_mem_methods g_system{};

struct ThreadBudget {
    bool active = false;
    bool refused = false;
    qint64 used = 0;
    qint64 limit = 0;
};
thread_local ThreadBudget t_budget;

void* budgetMalloc(int n)
{
    ThreadBudget& b = t_budget;
    if (b.active && b.used + n > b.limit) {
        b.refused = true;
        return nullptr;
    }
    void* p = g_system.xMalloc(n);
    if (p && b.active)
        b.used += g_system.xSize(p);
    return p;
}

void budgetFree(void* p)
{
    if (p && t_budget.active)
        t_budget.used -= g_system.xSize(p);
    g_system.xFree(p);
}

void* budgetRealloc(void* p, int n)
{
    ThreadBudget& b = t_budget;
    if (!b.active)
        return g_system.xRealloc(p, n);
    const qint64 before = p ? g_system.xSize(p) : 0;
    if (b.used - before + n > b.limit) {
        b.refused = true;
        return nullptr;
    }
    void* q = g_system.xRealloc(p, n);
    if (q)
        b.used += g_system.xSize(q) - before;
    return q;
}

int budgetSize(void* p) { return g_system.xSize(p); }
int budgetRoundup(int n) { return g_system.xRoundup(n); }
int budgetInit(void* app) { return g_system.xInit(app); }
void budgetShutdown(void* app) { g_system.xShutdown(app); }

bool g_budgetInstalled = false;

}  // namespace

void configureSqlite()
{
    static std::once_flag once;
    // SQLite's memory statistics take one process-wide mutex on every
    // allocation, which every reader thread would queue on. Nothing here
    // reads them. Only possible before SQLite's first use; later it is a no-op.
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_system) == SQLITE_OK) {
            sqlite3_mem_methods counted = g_system;
            counted.xMalloc = &budgetMalloc;
            counted.xFree = &budgetFree;
            counted.xRealloc = &budgetRealloc;
            counted.xSize = &budgetSize;
            counted.xRoundup = &budgetRoundup;
            counted.xInit = &budgetInit;
            counted.xShutdown = &budgetShutdown;
            g_budgetInstalled = sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) == SQLITE_OK;
        }
    });
}

bool statementMemoryIsBounded() { return g_budgetInstalled; }

bool Connection::open(const QString& path, const DatabaseOptions& options, Role role, QString* error)
{
    configureSqlite();
    close();
    // A reader serves one thread at a time (the pool leases it whole), so
    // SQLite's own lock around every call, taken and dropped for each column
    // of each row, guards nothing there. The writer keeps it: more than one
    // thread reaches it, under the database's lock.
    int flags = SQLITE_OPEN_URI | (role == Role::Reader ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX);
    flags |= options.readOnly ? SQLITE_OPEN_READONLY
                              : (SQLITE_OPEN_READWRITE | (options.create && role == Role::Writer ? SQLITE_OPEN_CREATE : 0));
    const QByteArray uri = fileUri(path, options.uriParameters).toUtf8();
    const QByteArray vfs = options.vfs.toUtf8();
    const int rc = sqlite3_open_v2(uri.constData(), &db_, flags, vfs.isEmpty() ? nullptr : vfs.constData());
    if (rc != SQLITE_OK) {
        // The writer is opened for the window that opens the file, which names
        // the system's reason in the user's language; a reader's failure
        // answers a request, whose words are the protocol's.
        const int system = systemErrorOf(db_, db_ ? sqlite3_extended_errcode(db_) : rc);
        const bool shown = role == Role::Writer;
        const QString reason = shown && system != 0 ? qvos::SystemReason(system)
                                                    : QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        const QString text = QStringLiteral("Cannot open %1: %2");
        const QString msg = (shown ? qvos::ShownText(text) : text).arg(path, reason);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        setErrorText(msg, rc);
        if (error)
            *error = msg;
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Double-quoted texts are identifiers only, never string literals.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db_, options.busyTimeoutMs);
    registerCollations(db_);
    runConnectionSetups(db_);
    sqlite3_progress_handler(db_, kProgressSteps, &Connection::progress, this);
    // The page size must be set before the first table; the page cipher needs
    // 1024-byte pages, no memory mapping and a rollback journal.
    for (const char* pragma : {"PRAGMA page_size=1024", "PRAGMA mmap_size=0", "PRAGMA temp_store=MEMORY"})
        sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
    if (!options.readOnly)
        sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    if (role == Role::Reader)
        sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    else
        // A writer that spills its cache into the file mid-transaction holds
        // the file exclusively until it ends, shutting every reader out (an
        // idle transaction for as long as it idles): it spills only past
        // 32 MB of changed pages.
        setCacheSpill(kWriterCacheSpillPages);
    return true;
}

void Connection::close()
{
    for (sqlite3_stmt* st : std::as_const(byText_))
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : std::as_const(byModel_))
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : std::as_const(byShape_))
        sqlite3_finalize(st);
    byText_.clear();
    byModel_.clear();
    byShape_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Connection::setError(const QString& where)
{
    lastErrorCode_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
    lastError_ = where + QStringLiteral(": ") + QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "no connection");
}

int Connection::systemErrorOf(sqlite3* db, int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL: return ENOSPC;
    // SQLite keeps the errno of the last of these only: after any other
    // failure the number it holds is an older one's.
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: return db ? sqlite3_system_errno(db) : 0;
    default: return 0;
    }
}

void Connection::setErrorText(const QString& text, int code)
{
    lastError_ = text;
    lastErrorCode_ = code;
}

sqlite3_stmt* Connection::cached(const QString& sql)
{
    if (!db_) {
        setError(QStringLiteral("prepare"));
        return nullptr;
    }
    auto it = byText_.find(sql);
    if (it != byText_.end())
        return reused(it.value());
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
            setErrorText(QStringLiteral("prepare: more than one statement"), SQLITE_MISUSE);
            return nullptr;
        }
    }
    // List queries may come in endless variety; keep the cache small.
    if (byText_.size() >= 256) {
        for (sqlite3_stmt* old : std::as_const(byText_))
            sqlite3_finalize(old);
        byText_.clear();
    }
    byText_.insert(sql, st);
    return st;
}

sqlite3_stmt* Connection::prepareKept(const QByteArray& sql)
{
    if (!db_) {
        setError(QStringLiteral("prepare"));
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK
        || !st) {
        setError(QStringLiteral("prepare"));
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

sqlite3_stmt* Connection::prepared(const QString& modelSql)
{
    auto it = byModel_.constFind(&modelSql);
    if (it != byModel_.constEnd())
        return reused(it.value());
    sqlite3_stmt* st = prepareKept(modelSql.toUtf8());
    if (st)
        byModel_.insert(&modelSql, st);
    return st;
}

sqlite3_stmt* Connection::shaped(const TableInfo& t, Shape shape, const std::vector<bool>& columns)
{
    QStringList names, marks;
    auto build = [&] {
        if (shape == Shape::InsertWithId) {
            names << QStringLiteral("ID");
            marks << QStringLiteral("?");
        }
        for (int i = 0; i < t.fieldCount(); ++i)
            if (columns[size_t(i)]) {
                names << (shape == Shape::Update ? t.field(i).name + QStringLiteral("=?") : t.field(i).name);
                marks << QStringLiteral("?");
            }
        if (shape == Shape::Update)
            return QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(t.name(), names.join(','));
        if (names.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t.name());
        return QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(t.name(), names.join(','), marks.join(','));
    };
    ShapeKey key{&t, shape, {}};
    if (size_t(t.fieldCount()) > key.bits.size() * 64)
        return cached(build());  // wider than any table of ours
    bool any = false;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (columns[size_t(i)]) {
            key.bits[size_t(i) / 64] |= quint64(1) << (i % 64);
            any = true;
        }
    if (shape == Shape::Update && !any) {
        setErrorText(QStringLiteral("update: no column"), SQLITE_MISUSE);
        return nullptr;
    }
    auto it = byShape_.constFind(key);
    if (it != byShape_.constEnd())
        return reused(it.value());
    sqlite3_stmt* st = prepareKept(build().toUtf8());
    if (st)
        byShape_.insert(key, st);
    return st;
}

sqlite3_stmt* Connection::stepById(const QString& modelSql, qint64 id, const char* what)
{
    sqlite3_stmt* st = prepared(modelSql);
    if (!st)
        return nullptr;
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            setError(QString::fromLatin1(what));
        sqlite3_reset(st);
        return nullptr;
    }
    return st;
}

sqlite3_stmt* Connection::stepRowById(const TableInfo& t, qint64 id)
{
    return stepById(t.selectByIdSql(), id, "retrieve");
}

std::optional<QVariantMap> Connection::retrieveValues(const TableInfo& t, qint64 id)
{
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
            v = p ? utf8Text(p, sqlite3_column_bytes(st, col)) : QString("");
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

std::optional<QByteArray> Connection::rowVersion(const TableInfo& t, qint64 id, bool* missing)
{
    if (missing)
        *missing = false;
    // Every column the file holds, also one the model does not name.
    sqlite3_stmt* st = cached(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(t.name()));
    if (!st)
        return std::nullopt;
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            setError(QStringLiteral("retrieve"));
        else if (missing)
            *missing = true;
        sqlite3_reset(st);
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto addNumber = [&hash](qint64 n) {
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = char((quint64(n) >> (8 * i)) & 0xff);
        hash.addData(QByteArrayView(bytes, 8));
    };
    for (int col = 0, n = sqlite3_column_count(st); col < n; ++col) {
        const int type = sqlite3_column_type(st, col);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&type), 1));
        switch (type) {
        case SQLITE_INTEGER: addNumber(sqlite3_column_int64(st, col)); break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(st, col);
            qint64 bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            addNumber(bits);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, col))
                                                : sqlite3_column_blob(st, col);
            const int size = sqlite3_column_bytes(st, col);
            addNumber(size);
            if (p && size > 0)
                hash.addData(QByteArrayView(static_cast<const char*>(p), size));
            break;
        }
        default: break;  // NULL: its storage class says it all
        }
    }
    sqlite3_reset(st);
    return hash.result().toHex();
}

std::optional<QByteArray> Connection::retrieveJson(const TableInfo& t, qint64 id)
{
    sqlite3_stmt* st = stepRowById(t, id);
    if (!st)
        return std::nullopt;
    const auto isText = [](FieldKind k) {
        return k == FieldKind::RawUTF8 || k == FieldKind::String || k == FieldKind::DateTime;
    };
    const auto textOf = [st](int col) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return std::pair<const char*, qsizetype>(p ? p : "", p ? sqlite3_column_bytes(st, col) : 0);
    };
    // Sized once and written in place: an append for each key and value
    // cost more than the whole copy (a GET by ID answers this for every
    // request). A number takes at most 20 bytes; what is left over is cut.
    constexpr qsizetype kNumber = 20;
    qsizetype size = qsizetype(sizeof("{\"ID\":}")) + kNumber;
    int col = 1;
    for (int i : t.simpleFields()) {
        size += t.jsonKey(i).size();
        if (isText(t.field(i).kind)) {
            const auto [p, n] = textOf(col);
            size += jsonStringSize(p, n);
        } else {
            size += kNumber;
        }
        ++col;
    }
    QByteArray out(size, Qt::Uninitialized);
    char* d = out.data();
    char* const end = d + size;
    const auto put = [&d](const char* p, qsizetype n) {
        std::memcpy(d, p, size_t(n));
        d += n;
    };
    const auto number = [&d, end](qint64 v) { d = std::to_chars(d, end, v).ptr; };
    put("{\"ID\":", 6);
    number(sqlite3_column_int64(st, 0));
    col = 1;
    for (int i : t.simpleFields()) {
        const QByteArray& key = t.jsonKey(i);
        put(key.constData(), key.size());
        if (isText(t.field(i).kind)) {
            const auto [p, n] = textOf(col);
            d = writeJsonString(d, p, n);
        } else {
            number(sqlite3_column_int64(st, col));
        }
        ++col;
    }
    *d++ = '}';
    sqlite3_reset(st);
    out.truncate(d - out.constData());
    return out;
}

bool Connection::retrieveBlob(const TableInfo& t, qint64 id, const QString& field, QByteArray* out)
{
    const int i = t.fieldIndex(field);
    if (i < 0 || t.field(i).kind != FieldKind::Blob) {
        setErrorText(QStringLiteral("no blob %1 in %2").arg(field, t.name()), SQLITE_ERROR);
        return false;
    }
    // A blob is read straight into the answer: read as a column, SQLite
    // would first make the whole value itself, holding a large file twice.
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db_, "main", t.name().toUtf8().constData(), t.field(i).name.toUtf8().constData(), id, 0,
                          &blob)
        == SQLITE_OK) {
        const int n = sqlite3_blob_bytes(blob);
        QByteArray bytes(n, Qt::Uninitialized);
        const int rc = n > 0 ? sqlite3_blob_read(blob, bytes.data(), n, 0) : SQLITE_OK;
        sqlite3_blob_close(blob);
        if (rc == SQLITE_OK) {
            *out = n > 0 ? std::move(bytes) : QByteArray();
            return true;
        }
    } else {
        sqlite3_blob_close(blob);
    }
    // NULL, a text, or no such row: read as a column, which tells them apart.
    sqlite3_stmt* st = stepById(t.selectBlobSql(i), id, "retrieve blob");
    if (!st)
        return false;
    const void* p = sqlite3_column_blob(st, 0);
    const int n = sqlite3_column_bytes(st, 0);
    *out = p && n > 0 ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
    sqlite3_reset(st);
    return true;
}

bool Connection::blobEquals(const TableInfo& t, int field, qint64 id, const QByteArray& data)
{
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db_, "main", t.name().toUtf8().constData(), t.field(field).name.toUtf8().constData(), id,
                          0, &blob)
        != SQLITE_OK) {
        sqlite3_blob_close(blob);
        // NULL stands for no bytes; anything else unreadable is written.
        sqlite3_stmt* st = stepById(t.selectBlobSql(field), id, "compare blob");
        if (!st)
            return false;
        const bool bothEmpty = sqlite3_column_type(st, 0) == SQLITE_NULL && data.isEmpty();
        sqlite3_reset(st);
        return bothEmpty;
    }
    bool same = sqlite3_blob_bytes(blob) == data.size();
    constexpr int kPiece = 1 << 20;
    QByteArray piece(qsizetype(std::min<qsizetype>(kPiece, data.size())), Qt::Uninitialized);
    for (qsizetype at = 0; same && at < data.size(); at += kPiece) {
        const int n = int(std::min<qsizetype>(kPiece, data.size() - at));
        same = sqlite3_blob_read(blob, piece.data(), n, int(at)) == SQLITE_OK
               && std::memcmp(piece.constData(), data.constData() + at, size_t(n)) == 0;
    }
    sqlite3_blob_close(blob);
    return same;
}

void Connection::setCacheSpill(int pages)
{
    if (!db_)
        return;
    sqlite3_exec(db_, QByteArray("PRAGMA cache_spill=" + QByteArray::number(pages)).constData(), nullptr, nullptr,
                 nullptr);
    // SQLite also reads the number as a boolean, by its low byte only, so
    // that 32768 (or 2048) would switch spilling off altogether and keep
    // every changed page of a transaction in memory: on again, size kept.
    sqlite3_exec(db_, "PRAGMA cache_spill=ON", nullptr, nullptr, nullptr);
}

std::optional<ResultTable> Connection::query(const QString& sql, const QVariantList& values, bool* wrote)
{
    if (wrote)
        *wrote = false;
    sqlite3_stmt* st = cached(sql);
    if (!st)
        return std::nullopt;
    if (values.size() != sqlite3_bind_parameter_count(st)) {
        setErrorText(QStringLiteral("query: %1 values for %2 parameters").arg(values.size()).arg(sqlite3_bind_parameter_count(st)),
                     SQLITE_RANGE);
        return std::nullopt;
    }
    for (int i = 0; i < values.size(); ++i)
        bindValue(st, i + 1, values[i]);
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    const int n = sqlite3_column_count(st);
    QStringList cols;
    for (int c = 0; c < n; ++c)
        cols << QString::fromUtf8(sqlite3_column_name(st, c));
    ResultTable table(std::move(cols));
    qint64 size = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c)
            appendColumnValue(st, c, table.editColumn(c), &size);
        table.endRow();
    }
    const bool writes = !sqlite3_stmt_readonly(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        setError(QStringLiteral("query"));
        return std::nullopt;
    }
    if (wrote && writes && (sqlite3_total_changes64(db_) != before || !isDml(st)))
        *wrote = true;
    return table;
}

Connection::Budget::Budget(Connection& c, StatementBudget budget) : c_(c)
{
    outer_ = {t_budget.active, t_budget.used, t_budget.limit};
    t_budget.refused = false;
    if (budget.memoryBytes > 0) {
        t_budget.active = true;
        t_budget.used = 0;
        t_budget.limit = budget.memoryBytes;
    }
    if (budget.maxLength > 0 && c_.db_)
        lengthBefore_ = sqlite3_limit(c_.db_, SQLITE_LIMIT_LENGTH, int(std::min<qint64>(budget.maxLength, INT_MAX)));
    c_.budgetExhausted_ = false;
    c_.budgetActive_ = budget.milliseconds > 0 || budget.steps > 0;
    c_.deadline_ = budget.milliseconds > 0
                     ? std::chrono::steady_clock::now() + std::chrono::milliseconds(budget.milliseconds)
                     : std::chrono::steady_clock::time_point::max();
    c_.stepsLeft_ = budget.steps > 0 ? budget.steps : std::numeric_limits<qint64>::max();
}

Connection::Budget::~Budget()
{
    c_.budgetActive_ = false;
    if (lengthBefore_ >= 0 && c_.db_)
        sqlite3_limit(c_.db_, SQLITE_LIMIT_LENGTH, lengthBefore_);
    t_budget.active = outer_.active;
    t_budget.used = outer_.used;
    t_budget.limit = outer_.limit;
}

bool Connection::Budget::outOfMemory() const
{
    return t_budget.refused || (c_.db_ && (sqlite3_errcode(c_.db_) == SQLITE_NOMEM || sqlite3_errcode(c_.db_) == SQLITE_TOOBIG));
}

int Connection::progress(void* self)
{
    auto* c = static_cast<Connection*>(self);
    if (!c->budgetActive_)
        return 0;
    c->stepsLeft_ -= kProgressSteps;
    if (c->stepsLeft_ <= 0 || std::chrono::steady_clock::now() >= c->deadline_) {
        c->budgetExhausted_ = true;
        return 1;
    }
    return 0;
}

}  // namespace orm
