/*
 * Reads Firebird database files through a client library loaded at run time, and creates new ones.
 * loadClient resolves the library's entries once per file name under a mutex, and setEngineFolders
 * points the engine's lock and temporary files at a private folder before the first attach or
 * create. A TFirebirdDatabase keeps one database, transaction and statement in its Handles. The
 * caller Attaches, then Executes a query, which starts a read-only transaction on first use and
 * binds one buffer per result column. Next then fetches rows one at a time, and Bytes, Integer and
 * DateTime decode a column of the current row by name.
 */
#include "import/firebird.h"

#include "import/librarytexts.h"

#include <ibase.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMutex>
#include <QFileInfo>
#include <QStringList>
#include <QTime>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace qvintake {

namespace {

// The entries of the client library this reader calls, resolved by name:
// the declarations of ibase.h give their types, the library is never linked.
struct TClient {
    // Each entry stays null until loadClient resolves it, and a TClient is handed out only when
    // all seventeen are non-null.
    decltype(&::isc_attach_database) attach = nullptr;
    decltype(&::isc_create_database) create = nullptr;
    decltype(&::isc_detach_database) detach = nullptr;
    decltype(&::isc_start_transaction) start = nullptr;
    decltype(&::isc_commit_transaction) commit = nullptr;
    decltype(&::isc_rollback_transaction) rollback = nullptr;
    decltype(&::isc_dsql_allocate_statement) allocate = nullptr;
    decltype(&::isc_dsql_prepare) prepare = nullptr;
    decltype(&::isc_dsql_describe) describe = nullptr;
    decltype(&::isc_dsql_execute) execute = nullptr;
    decltype(&::isc_dsql_execute_immediate) immediate = nullptr;
    decltype(&::isc_dsql_fetch) fetch = nullptr;
    decltype(&::isc_dsql_free_statement) freeStatement = nullptr;
    decltype(&::isc_open_blob2) openBlob = nullptr;
    decltype(&::isc_get_segment) getSegment = nullptr;
    decltype(&::isc_close_blob) closeBlob = nullptr;
    decltype(&::fb_interpret) interpret = nullptr;
};

// A text BLOB larger than this is refused rather than read whole.
constexpr qint64 kMaxBlobBytes = 64 * 1024 * 1024;

// A function-local static, so the mutex exists before any caller first needs it; it guards both
// the library file name and the map of loaded clients.
QMutex& clientMutex()
{
    static QMutex m;
    return m;
}

QString& clientFileName()
{
    static QString name = QStringLiteral("libfbclient.so.2");
    return name;
}

// The library of a file name, loaded once and kept mapped: the engine
// keeps threads of its own that must not lose their code.
const TClient* loadClient(QString* error)
{
    QMutexLocker lock(&clientMutex());
    // Keyed by file name, so a name set later with SetClientLibrary is loaded alongside the first.
    // Pointers handed out earlier stay valid because std::map nodes never move, and the lock held
    // throughout means two threads never load one name twice.
    static std::map<QString, TClient> loaded;
    const QString name = clientFileName();
    if (auto it = loaded.find(name); it != loaded.end())
        return &it->second;
    QLibrary library(name);
    // The hint keeps the library mapped after this QLibrary object is destroyed when the function
    // returns.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        *error = FormatText(MSG_ERRFBLOAD, {name, library.errorString()});
        return nullptr;
    }
    TClient c;
    bool complete = true;
    // Casts each address to its entry's exact pointer type. A single missing symbol makes the
    // client incomplete, nothing is recorded in the map, and the next call tries the load again.
    auto resolve = [&](auto& entry, const char* symbol) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library.resolve(symbol));
        complete = complete && entry;
    };
    resolve(c.attach, "isc_attach_database");
    resolve(c.create, "isc_create_database");
    resolve(c.detach, "isc_detach_database");
    resolve(c.start, "isc_start_transaction");
    resolve(c.commit, "isc_commit_transaction");
    resolve(c.rollback, "isc_rollback_transaction");
    resolve(c.allocate, "isc_dsql_allocate_statement");
    resolve(c.prepare, "isc_dsql_prepare");
    resolve(c.describe, "isc_dsql_describe");
    resolve(c.execute, "isc_dsql_execute");
    resolve(c.immediate, "isc_dsql_execute_immediate");
    resolve(c.fetch, "isc_dsql_fetch");
    resolve(c.freeStatement, "isc_dsql_free_statement");
    resolve(c.openBlob, "isc_open_blob2");
    resolve(c.getSegment, "isc_get_segment");
    resolve(c.closeBlob, "isc_close_blob");
    resolve(c.interpret, "fb_interpret");
    if (!complete) {
        *error = FormatText(MSG_ERRFBFUNCTIONS, {name});
        return nullptr;
    }
    return &loaded.emplace(name, c).first->second;
}

// The engine's lock and temporary files default to one shared folder of
// whoever used it first; every user gets a folder of their own instead.
void setEngineFolders()
{
    // The lambda runs once per process, and its result is never consulted again. When both
    // variables are already set, the environment is left as it is.
    static const bool done = [] {
        if (qEnvironmentVariableIsSet("FIREBIRD_LOCK") && qEnvironmentVariableIsSet("FIREBIRD_TMP"))
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // For example, with no XDG_RUNTIME_DIR and user id 1000, the folder is the temporary path
        // plus "/quorvel-firebird-1000".
        const QString base = runtime.isEmpty() ? QDir::tempPath() + QStringLiteral("/quorvel-firebird-%1").arg(getuid())
                                               : runtime + QStringLiteral("/quorvel-firebird");
        QDir().mkpath(base);
        // A folder of that name that another user made is not ours to use.
        const QFileInfo folder(base);
        // On this refusal neither variable is set, so the engine keeps its defaults, and because
        // of the static the check is never repeated.
        if (!folder.isDir() || folder.isSymLink() || folder.ownerId() != getuid())
            return false;
        QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const char* name : {"FIREBIRD_LOCK", "FIREBIRD_TMP"}) {
            // A variable the user already set is kept; only a missing one is pointed at the
            // private folder.
            if (!qEnvironmentVariableIsSet(name))
                qputenv(name, QFile::encodeName(base));
        }
        return true;
    }();
    (void)done;
}

// fb_interpret advances p through the status vector and writes one message per call; the messages
// are joined with ": ". When it yields none, the raw error code in status[1] is shown instead.
QString statusText(const TClient& c, const ISC_STATUS* status)
{
    QStringList parts;
    const ISC_STATUS* p = status;
    char buffer[1024];
    while (c.interpret(buffer, sizeof buffer, &p) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.isEmpty() ? QStringLiteral("Firebird error %1").arg(status[1]) : parts.join(QStringLiteral(": "));
}

// A status vector with an error starts with 1 and then a nonzero error code; a code of 0 means the
// call succeeded.
bool failed(const ISC_STATUS* status)
{
    return status[0] == 1 && status[1] != 0;
}

// A database parameter buffer: the tag, then one length byte and the value.
class TDpb {
public:
    // The buffer opens with its version byte, and each add then appends a tag, a length byte and
    // the value.
    TDpb() { bytes_.append(char(isc_dpb_version1)); }
    void add(int tag, const QByteArray& value)
    {
        bytes_.append(char(tag));
        // The length is a single byte, so a value longer than 255 bytes is cut to its first 255.
        bytes_.append(char(qMin<qsizetype>(value.size(), 255)));
        bytes_.append(value.left(255));
    }
    void addByte(int tag, char value) { add(tag, QByteArray(1, value)); }
    short size() const { return short(bytes_.size()); }
    const char* data() const { return bytes_.constData(); }

private:
    QByteArray bytes_;
};

// Only the engine inside this process: never a server, never the network.
void addCommon(TDpb& dpb, const QString& user, const QString& password, const QByteArray& charset)
{
    dpb.add(isc_dpb_user_name, user.toUtf8());
    dpb.add(isc_dpb_password, password.toUtf8());
    dpb.add(isc_dpb_lc_ctype, charset);
    // This configuration string lets the client use only the embedded engine provider, which keeps
    // every connection inside the process.
    dpb.add(isc_dpb_config, "Providers=Engine12");
}

QString isoOf(const QDate& date, const QTime& time)
{
    // Gives the date and the time joined by "T", in whole seconds and with no zone.
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss"));
}

// Firebird's day 0.
const QDate kFirebirdEpoch(1858, 11, 17);

}  // namespace

// All the engine state of one database. The XSQLVARs' sqldata and sqlind point into buffers and
// nulls, so those vectors must not be resized while a statement is open.
struct TFirebirdDatabase::Handles {
    const TClient* client = nullptr;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    // Raw bytes sized with XSQLDA_LENGTH for the column count, and read through out() and var().
    std::vector<char> sqlda;  // the XSQLDA of the open statement
    std::vector<std::vector<char>> buffers;
    std::vector<ISC_SHORT> nulls;
    QStringList names;
    std::vector<QByteArray> blobs;  // the current row's BLOBs: text ones read at Next, binary ones when asked
    std::vector<bool> blobRead;
    // Reads BLOB column i of the current row into blobs[i]; false, with the engine's message, on a failure.
    bool readBlob(int i, QString* error);

    XSQLDA* out() { return sqlda.empty() ? nullptr : reinterpret_cast<XSQLDA*>(sqlda.data()); }
    const XSQLVAR* var(const QString& column) const
    {
        // Names are stored upper-cased, so lookups ignore case, and a name's index in names is its
        // column's index in sqlvar.
        const qsizetype i = names.indexOf(column.toUpper());
        if (i < 0 || sqlda.empty())
            return nullptr;
        const auto* da = reinterpret_cast<const XSQLDA*>(sqlda.data());
        const XSQLVAR* v = &da->sqlvar[i];
        // A nullable column (low bit of sqltype set) whose indicator is negative is NULL; it
        // yields no variable, so every accessor returns its empty value.
        return (v->sqltype & 1) && *v->sqlind < 0 ? nullptr : v;
    }
    void closeStatement()
    {
        if (stmt) {
            ISC_STATUS_ARRAY status;
            // DSQL_drop frees the statement handle itself; the status of that call is not
            // examined.
            client->freeStatement(status, &stmt, DSQL_drop);
            stmt = 0;
        }
        sqlda.clear();
        buffers.clear();
        names.clear();
        blobs.clear();
        blobRead.clear();
    }
};

TFirebirdDatabase::TFirebirdDatabase() : h_(std::make_unique<Handles>()) {}

TFirebirdDatabase::~TFirebirdDatabase()
{
    // A database that never loaded a client has nothing to release. Otherwise the statement goes
    // first, then the read-only transaction is rolled back, and the database is detached last.
    if (!h_->client)
        return;
    h_->closeStatement();
    ISC_STATUS_ARRAY status;
    if (h_->tr)
        h_->client->rollback(status, &h_->tr);
    if (h_->db)
        h_->client->detach(status, &h_->db);
}

void TFirebirdDatabase::SetClientLibrary(const QString& fileName)
{
    QMutexLocker lock(&clientMutex());
    // Only later loads use the new name; a client already loaded stays cached under its own name.
    clientFileName() = fileName.isEmpty() ? QStringLiteral("libfbclient.so.2") : fileName;
}

QString TFirebirdDatabase::ClientLibrary()
{
    QMutexLocker lock(&clientMutex());
    return clientFileName();
}

bool TFirebirdDatabase::Attach(const QString& fileName, const QString& user, const QString& password)
{
    error_.clear();
    // The client is looked up anew at each attach, so a SetClientLibrary call between two attaches
    // takes effect at the second one.
    h_->client = loadClient(&error_);
    if (!h_->client)
        return false;
    setEngineFolders();
    const QByteArray path = QFile::encodeName(fileName);
    ISC_STATUS_ARRAY status;
    // The file is foreign input: its triggers stay off. The engine allows
    // that to its administrator and the file's owner only, so a refusal is
    // tried again with them on.
    for (bool noTriggers : {true, false}) {
        TDpb dpb;
        addCommon(dpb, user, password, "UTF8");
        if (noTriggers)
            dpb.addByte(isc_dpb_no_db_triggers, 1);
        h_->db = 0;
        // Success needs both a zero return value and a clean status vector.
        if (!h_->client->attach(status, short(path.size()), path.constData(), &h_->db, dpb.size(), dpb.data()) &&
            !failed(status))
            return true;
        // When both attempts fail, the message kept is the one from the second attempt, made with
        // triggers on.
        error_ = statusText(*h_->client, status);
        h_->db = 0;
    }
    return false;
}

bool TFirebirdDatabase::Execute(const QString& sql)
{
    error_.clear();
    if (!h_->client || !h_->db) {
        error_ = MSG_ERRFBNOTATTACHED;
        return false;
    }
    // A new statement replaces the open one, and the previous statement's row data is gone.
    h_->closeStatement();
    const TClient& c = *h_->client;
    ISC_STATUS_ARRAY status;
    // The transaction is started once and reused by every later statement until destruction. It is
    // read-only and uses a snapshot (concurrency), and with nowait it fails at once on a lock
    // conflict.
    if (!h_->tr) {
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
        if (c.start(status, &h_->tr, 1, &h_->db, (unsigned short)sizeof tpb, tpb) || failed(status)) {
            h_->tr = 0;
            error_ = statusText(c, status);
            return false;
        }
    }
    // A failure frees the statement but leaves the transaction open for the next Execute.
    auto fail = [&] {
        error_ = statusText(c, status);
        h_->closeStatement();
        return false;
    };
    if (c.allocate(status, &h_->db, &h_->stmt) || failed(status))
        return fail();
    // The first prepare gets room for one column, and the engine reports the real column count in
    // sqld.
    h_->sqlda.assign(XSQLDA_LENGTH(1), 0);
    h_->out()->version = SQLDA_VERSION1;
    h_->out()->sqln = 1;
    const QByteArray text = sql.toUtf8();
    if (c.prepare(status, &h_->tr, &h_->stmt, 0, text.constData(), SQL_DIALECT_V6, h_->out()) || failed(status))
        return fail();
    const int n = h_->out()->sqld;
    // With more than one column the descriptor is rebuilt at full size and describe fills it in;
    // zero or one column needs no second call.
    if (n > 1) {
        h_->sqlda.assign(XSQLDA_LENGTH(n), 0);
        h_->out()->version = SQLDA_VERSION1;
        h_->out()->sqln = ISC_SHORT(n);
        if (c.describe(status, &h_->stmt, SQL_DIALECT_V6, h_->out()) || failed(status))
            return fail();
    }
    h_->buffers.resize(n);
    h_->nulls.assign(n, 0);
    h_->blobs.assign(n, QByteArray());
    h_->blobRead.assign(size_t(n), false);
    // Binds each column to its own buffer and NULL indicator, so fetch writes the row straight
    // into them.
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = h_->out()->sqlvar[i];
        h_->names << QString::fromUtf8(v.aliasname, v.aliasname_length).toUpper();
        // A VARCHAR's two length bytes come before its text.
        h_->buffers[i].assign(size_t(v.sqllen) + 2, 0);
        v.sqldata = h_->buffers[i].data();
        v.sqlind = &h_->nulls[i];
    }
    // No input descriptor is passed, so the statement takes no parameters; its rows arrive through
    // fetch into the bound buffers.
    if (c.execute(status, &h_->tr, &h_->stmt, SQL_DIALECT_V6, nullptr) || failed(status))
        return fail();
    return true;
}

bool TFirebirdDatabase::Next()
{
    error_.clear();
    if (!h_->stmt)
        return false;
    const TClient& c = *h_->client;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS answer = c.fetch(status, &h_->stmt, SQL_DIALECT_V6, h_->out());
    // Code 100 marks the end of the rows; it returns false with error_ left empty, which tells the
    // end of the rows apart from a failure.
    if (answer == 100)
        return false;
    if (answer || failed(status)) {
        error_ = statusText(c, status);
        return false;
    }
    XSQLDA* da = h_->out();
    for (int i = 0; i < da->sqld; ++i) {
        // Every column's BLOB state is reset here, so a BLOB kept from the previous row is never
        // returned.
        h_->blobs[i].clear();
        h_->blobRead[size_t(i)] = false;
        // Text BLOBs are read with their row; a binary one (a picture, an
        // attachment) only when the import asks for it, so its bytes never
        // stand in the way of the row's text.
        const XSQLVAR& v = da->sqlvar[i];
        // Subtype 1 is a text BLOB.
        if ((v.sqltype & ~1) == SQL_BLOB && v.sqlsubtype == 1 && !h_->readBlob(i, &error_))
            return false;
    }
    return true;
}

bool TFirebirdDatabase::Handles::readBlob(int i, QString* error)
{
    const TClient& c = *client;
    const XSQLVAR& v = out()->sqlvar[i];
    QByteArray& blob = blobs[size_t(i)];
    blob.clear();
    // The column is marked as read before the read starts, so Bytes does not read it a second time
    // in the same row.
    blobRead[size_t(i)] = true;
    // A column that is not a BLOB, or is NULL, yields empty bytes and succeeds.
    if ((v.sqltype & ~1) != SQL_BLOB || ((v.sqltype & 1) && *v.sqlind < 0))
        return true;
    ISC_STATUS_ARRAY status;
    isc_blob_handle handle = 0;
    // A BLOB column's sqldata holds the BLOB's 8-byte identifier, not its contents.
    if (c.openBlob(status, &db, &tr, &handle, reinterpret_cast<ISC_QUAD*>(v.sqldata), 0, nullptr) ||
        failed(status)) {
        *error = statusText(c, status);
        return false;
    }
    char segment[8192];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS s = c.getSegment(status, &handle, &got, sizeof segment, segment);
        if (s == isc_segstr_eof)
            break;
        // isc_segment means only part of a segment fitted in the buffer; that is still data and is
        // appended, and only other nonzero codes are failures.
        if (s && s != isc_segment) {
            *error = statusText(c, status);
            c.closeBlob(status, &handle);
            return false;
        }
        blob.append(segment, got);
        // The limit is checked after each append, so up to kMaxBlobBytes + 8191 bytes are held in
        // memory before the refusal.
        if (blob.size() > kMaxBlobBytes) {
            *error = FormatText(MSG_ERRFBBLOB, {QString::number(kMaxBlobBytes)});
            c.closeBlob(status, &handle);
            return false;
        }
    }
    c.closeBlob(status, &handle);
    return true;
}

bool TFirebirdDatabase::HasColumn(const QString& column) const
{
    return h_->names.contains(column.toUpper());
}

TFirebirdDatabase::ColumnKind TFirebirdDatabase::KindOf(const QString& column, QString* typeName) const
{
    const qsizetype i = h_->names.indexOf(column.toUpper());
    if (i < 0 || h_->sqlda.empty())
        return ColumnKind::Missing;
    const XSQLVAR& v = reinterpret_cast<const XSQLDA*>(h_->sqlda.data())->sqlvar[i];
    struct Type {
        int sqltype;
        const char* name;
        ColumnKind kind;
    };
    static const Type types[] = {
        {SQL_TEXT, "CHAR", ColumnKind::Text},           {SQL_VARYING, "VARCHAR", ColumnKind::Text},
        {SQL_BLOB, "BLOB", ColumnKind::Text},           {SQL_SHORT, "SMALLINT", ColumnKind::Integer},
        {SQL_LONG, "INTEGER", ColumnKind::Integer},     {SQL_INT64, "BIGINT", ColumnKind::Integer},
        {SQL_TIMESTAMP, "TIMESTAMP", ColumnKind::DateTime}, {SQL_TYPE_DATE, "DATE", ColumnKind::DateTime},
        {SQL_TYPE_TIME, "TIME", ColumnKind::Other},     {SQL_FLOAT, "FLOAT", ColumnKind::Other},
        {SQL_DOUBLE, "DOUBLE PRECISION", ColumnKind::Other}, {SQL_BOOLEAN, "BOOLEAN", ColumnKind::Other},
    };
    for (const Type& t : types) {
        if ((v.sqltype & ~1) == t.sqltype) {
            // A scaled integer is a NUMERIC or DECIMAL: no whole number.
            const bool scaled = t.kind == ColumnKind::Integer && v.sqlscale != 0;
            if (typeName)
                *typeName = scaled ? QStringLiteral("NUMERIC") : QString::fromLatin1(t.name);
            return scaled ? ColumnKind::Other : t.kind;
        }
    }
    // A type missing from the table is named by its number and counted as Other.
    if (typeName)
        *typeName = QStringLiteral("type %1").arg(v.sqltype & ~1);
    return ColumnKind::Other;
}

QByteArray TFirebirdDatabase::Bytes(const QString& column) const
{
    const XSQLVAR* v = h_->var(column);
    if (!v)
        return {};
    switch (v->sqltype & ~1) {
    case SQL_VARYING: {
        ISC_USHORT length = 0;
        memcpy(&length, v->sqldata, sizeof length);
        // The two-byte length prefix is read in host byte order and capped at the declared width.
        return QByteArray(v->sqldata + 2, qMin<int>(length, v->sqllen));
    }
    case SQL_TEXT: {
        // CHAR pads with blanks to its full width.
        QByteArray t(v->sqldata, v->sqllen);
        while (t.endsWith(' '))
            t.chop(1);
        return t;
    }
    case SQL_BLOB: {
        // The column's index is recovered from the pointer difference between its variable and the
        // start of sqlvar.
        const auto i = int(v - reinterpret_cast<const XSQLDA*>(h_->sqlda.data())->sqlvar);
        if (!h_->blobRead[size_t(i)] && !h_->readBlob(i, &error_))
            return {};
        return h_->blobs[size_t(i)];
    }
    // Integer columns come back as decimal text. Other types, such as dates and floats, come back
    // empty because Integer rejects them.
    default: {
        bool ok = false;
        const qint64 n = Integer(column, &ok);
        return ok ? QByteArray::number(n) : QByteArray();
    }
    }
}

qint64 TFirebirdDatabase::Integer(const QString& column, bool* ok) const
{
    if (ok)
        *ok = false;
    const XSQLVAR* v = h_->var(column);
    if (!v)
        return 0;
    qint64 n = 0;
    switch (v->sqltype & ~1) {
    case SQL_SHORT: {
        ISC_SHORT s;
        memcpy(&s, v->sqldata, sizeof s);
        n = s;
        break;
    }
    case SQL_LONG: {
        ISC_LONG l;
        memcpy(&l, v->sqldata, sizeof l);
        n = l;
        break;
    }
    case SQL_INT64: {
        ISC_INT64 l;
        memcpy(&l, v->sqldata, sizeof l);
        n = l;
        break;
    }
    case SQL_VARYING:
    case SQL_TEXT:
    // Text is parsed as a trimmed decimal number, so " 42 " gives 42; anything else gives 0 with
    // ok set to false.
    case SQL_BLOB: {
        bool isNumber = false;
        n = Bytes(column).trimmed().toLongLong(&isNumber);
        if (ok)
            *ok = isNumber;
        return isNumber ? n : 0;
    }
    default:
        return 0;
    }
    // A negative scale is removed by dividing toward zero, so the stored value 12345 at scale -2
    // gives 123, and -12345 gives -123. A positive scale is left as it is.
    for (int s = v->sqlscale; s < 0; ++s)
        n /= 10;
    if (ok)
        *ok = true;
    return n;
}

QString TFirebirdDatabase::DateTime(const QString& column) const
{
    const XSQLVAR* v = h_->var(column);
    if (!v)
        return {};
    switch (v->sqltype & ~1) {
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP t;
        memcpy(&t, v->sqldata, sizeof t);
        // timestamp_time counts ten-thousandths of a second; dividing by 10 gives milliseconds.
        // For example, 360000000 becomes 36000000 ms, which is 10:00:00.
        return isoOf(kFirebirdEpoch.addDays(t.timestamp_date), QTime::fromMSecsSinceStartOfDay(
                                                                    int((t.timestamp_time / 10) % 86400000)));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        memcpy(&d, v->sqldata, sizeof d);
        // A DATE is a count of days from kFirebirdEpoch, and it is given the time of midnight.
        return isoOf(kFirebirdEpoch.addDays(d), QTime(0, 0));
    }
    default:
        return {};
    }
}

bool CreateFirebirdFile(const QString& fileName, const QString& charset, const QStringList& sql, QString* error)
{
    const TClient* c = loadClient(error);
    if (!c)
        return false;
    setEngineFolders();
    TDpb dpb;
    // Creates the file as SYSDBA with an empty password, through the in-process engine only that
    // addCommon allows.
    addCommon(dpb, QStringLiteral("SYSDBA"), QString(), "UTF8");
    dpb.add(isc_dpb_set_db_charset, charset.toUtf8());
    dpb.add(isc_dpb_sql_dialect, QByteArray(1, char(3)));
    {
        // The page size of 4096 goes in as four bytes in host byte order.
        QByteArray pageSize(4, 0);
        const quint32 size = 4096;
        memcpy(pageSize.data(), &size, 4);
        dpb.add(isc_dpb_page_size, pageSize);
    }
    const QByteArray path = QFile::encodeName(fileName);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    // The final 3 is the SQL dialect of the new database.
    if (c->create(status, short(path.size()), path.constData(), &db, dpb.size(), dpb.data(), 3) || failed(status)) {
        *error = statusText(*c, status);
        return false;
    }
    bool ok = true;
    for (const QString& statement : sql) {
        // Each statement in its own transaction: DDL must be committed
        // before rows can go into its tables.
        isc_tr_handle tr = 0;
        // Unlike the reading transaction, each of these transactions writes and waits on lock
        // conflicts.
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
        const QByteArray text = statement.toUtf8();
        if (c->start(status, &tr, 1, &db, (unsigned short)sizeof tpb, tpb) || failed(status) ||
            c->immediate(status, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr) || failed(status)) {
            *error = statusText(*c, status) + QStringLiteral(" (") + statement.left(80) + QLatin1Char(')');
            ISC_STATUS_ARRAY ignored;
            if (tr)
                c->rollback(ignored, &tr);
            ok = false;
            break;
        }
        if (c->commit(status, &tr) || failed(status)) {
            *error = statusText(*c, status);
            ok = false;
            break;
        }
    }
    // The database is detached whether or not every statement succeeded, so statements already
    // committed stay in the file.
    c->detach(status, &db);
    return ok;
}

}  // namespace qvintake
