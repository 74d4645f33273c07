#include "import/firebird.h"

#include "data/codepage.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ibase.h>

#include <unistd.h>

#include <cstring>
#include <vector>

namespace qvintake {

namespace {

// A text blob larger than this is hostile: the read stops there.
constexpr qsizetype kMaxBlobBytes = 64 * 1024 * 1024;

#define QV_FB_FUNCTIONS(X) \
    X(isc_attach_database) X(isc_detach_database) X(isc_start_transaction) X(isc_commit_transaction) \
    X(isc_rollback_transaction) X(isc_dsql_allocate_statement) X(isc_dsql_prepare) X(isc_dsql_describe) \
    X(isc_dsql_execute) X(isc_dsql_fetch) X(isc_dsql_free_statement) X(isc_open_blob2) X(isc_get_segment) \
    X(isc_close_blob) X(fb_interpret)

struct Api {
#define QV_FB_POINTER(name) decltype(&::name) name = nullptr;
    QV_FB_FUNCTIONS(QV_FB_POINTER)
#undef QV_FB_POINTER
    QLibrary library;
    QString error;

    bool load()
    {
        library.setFileNameAndVersion(QStringLiteral("fbclient"), 2);
        if (!library.load()) {
            error = library.errorString();
            return false;
        }
#define QV_FB_RESOLVE(name)                                                          \
    name = reinterpret_cast<decltype(name)>(library.resolve(#name));                 \
    if (!name) {                                                                     \
        error = QStringLiteral("%1 has no %2").arg(library.fileName(), QLatin1String(#name)); \
        return false;                                                                \
    }
        QV_FB_FUNCTIONS(QV_FB_RESOLVE)
#undef QV_FB_RESOLVE
        return true;
    }
};

Api* api(QString* error)
{
    // Loaded once for the run; a failure is kept and told at every attempt.
    static Api* loaded = [] {
        auto* a = new Api;
        a->load();
        return a;
    }();
    if (!loaded->error.isEmpty()) {
        if (error)
            *error = QStringLiteral("The Firebird client library %1 cannot be loaded: %2")
                         .arg(TFirebirdReader::LibraryName(), loaded->error);
        return nullptr;
    }
    return loaded;
}

QString statusText(Api& a, const ISC_STATUS* status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* at = status;
    while (a.fb_interpret(buffer, sizeof buffer, &at) > 0)
        lines << QString::fromLocal8Bit(buffer);
    return lines.join(QLatin1String("; "));
}

void put(std::vector<char>& dpb, char tag, const QByteArray& value)
{
    dpb.push_back(tag);
    dpb.push_back(char(std::min<qsizetype>(value.size(), 255)));
    dpb.insert(dpb.end(), value.constData(), value.constData() + std::min<qsizetype>(value.size(), 255));
}

// A timestamp's days count from 17 November 1858; its time in 1/10 000 s.
QDateTime fromTimestamp(const ISC_TIMESTAMP& t)
{
    const QDate day = QDate(1858, 11, 17).addDays(t.timestamp_date);
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(t.timestamp_time / 10)), Qt::UTC);
}

}  // namespace

struct TFirebirdReader::Impl {
    Api* a = nullptr;
    QTemporaryDir copyFolder;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;

    ~Impl()
    {
        ISC_STATUS_ARRAY status;
        if (tr)
            a->isc_rollback_transaction(status, &tr);
        if (db)
            a->isc_detach_database(status, &db);
    }

    std::optional<QByteArray> readBlob(ISC_QUAD* id, QString* error)
    {
        ISC_STATUS_ARRAY status;
        isc_blob_handle blob = 0;
        if (a->isc_open_blob2(status, &db, &tr, &blob, id, 0, nullptr)) {
            *error = statusText(*a, status);
            return std::nullopt;
        }
        QByteArray bytes;
        char segment[32768];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS r = a->isc_get_segment(status, &blob, &got, sizeof segment, segment);
            if (r != 0 && r != isc_segment)
                break;
            bytes.append(segment, got);
            if (bytes.size() > kMaxBlobBytes)
                break;
        }
        a->isc_close_blob(status, &blob);
        return bytes;
    }
};

TFirebirdReader::TFirebirdReader() : d_(std::make_unique<Impl>()) {}
TFirebirdReader::~TFirebirdReader() = default;

QString TFirebirdReader::LibraryName() { return QStringLiteral("libfbclient.so.2"); }

void TFirebirdReader::PrepareEnvironment()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK") && !qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        return;
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/quorvel-%1").arg(getuid());
    const QString folder = base + QStringLiteral("/firebird");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(folder));
}

bool TFirebirdReader::Open(const QString& fileName, const QString& user, const QString& password, QString* error)
{
    PrepareEnvironment();
    d_->a = api(error);
    if (!d_->a)
        return false;
    Api& a = *d_->a;
    // The engine works on a private copy.
    if (!d_->copyFolder.isValid()) {
        *error = QStringLiteral("No temporary folder for a copy of %1").arg(fileName);
        return false;
    }
    const QString copy = d_->copyFolder.filePath(QStringLiteral("import.epim"));
    if (!QFile::copy(fileName, copy)) {
        QFile in(fileName);
        *error = in.open(QIODevice::ReadOnly) ? QStringLiteral("Cannot copy %1").arg(fileName)
                                              : QStringLiteral("%1: %2").arg(fileName, in.errorString());
        return false;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    const QByteArray path = QFile::encodeName(copy);
    for (bool noTriggers : {true, false}) {
        std::vector<char> dpb{char(isc_dpb_version1)};
        put(dpb, char(isc_dpb_user_name), user.toUtf8());
        put(dpb, char(isc_dpb_password), password.toUtf8());
        put(dpb, char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
        if (noTriggers) {
            dpb.push_back(char(isc_dpb_no_db_triggers));
            dpb.push_back(1);
            dpb.push_back(1);
        }
        ISC_STATUS_ARRAY status;
        d_->db = 0;
        if (a.isc_attach_database(status, short(path.size()), path.constData(), &d_->db, short(dpb.size()),
                                  dpb.data())
            == 0)
            break;
        *error = statusText(a, status);
        d_->db = 0;
        if (!noTriggers)
            return false;
    }
    const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    if (a.isc_start_transaction(status, &d_->tr, 1, &d_->db, short(sizeof tpb), tpb)) {
        *error = statusText(a, status);
        return false;
    }
    error->clear();
    return true;
}

std::optional<std::vector<TEpimRow>> TFirebirdReader::Query(const QString& sql, QString* error)
{
    if (!d_->a || !d_->db) {
        *error = QStringLiteral("The file is not open.");
        return std::nullopt;
    }
    Api& a = *d_->a;
    ISC_STATUS_ARRAY status;
    isc_stmt_handle stmt = 0;
    const auto fail = [&]() -> std::optional<std::vector<TEpimRow>> {
        *error = statusText(a, status);
        if (stmt) {
            ISC_STATUS_ARRAY s;
            a.isc_dsql_free_statement(s, &stmt, DSQL_drop);
        }
        return std::nullopt;
    };
    if (a.isc_dsql_allocate_statement(status, &d_->db, &stmt))
        return fail();
    std::vector<char> area(XSQLDA_LENGTH(1));
    auto* da = reinterpret_cast<XSQLDA*>(area.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    const QByteArray text = sql.toUtf8();
    if (a.isc_dsql_prepare(status, &d_->tr, &stmt, 0, text.constData(), 3, da))
        return fail();
    if (da->sqld > da->sqln) {
        const short n = da->sqld;
        area.assign(XSQLDA_LENGTH(n), 0);
        da = reinterpret_cast<XSQLDA*>(area.data());
        da->version = SQLDA_VERSION1;
        da->sqln = n;
        if (a.isc_dsql_describe(status, &stmt, 1, da))
            return fail();
    }
    const int columns = da->sqld;
    std::vector<std::vector<char>> buffers(static_cast<size_t>(columns));
    std::vector<short> nulls(static_cast<size_t>(columns));
    QStringList names;
    for (int i = 0; i < columns; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        const int type = v.sqltype & ~1;
        size_t size = v.sqllen;
        if (type == SQL_VARYING)
            size += sizeof(short);
        buffers[size_t(i)].assign(std::max<size_t>(size, 8) + 1, 0);
        v.sqldata = buffers[size_t(i)].data();
        v.sqlind = &nulls[size_t(i)];
        v.sqltype |= 1;
        names << QString::fromUtf8(v.aliasname, v.aliasname_length).toUpper();
    }
    if (a.isc_dsql_execute(status, &d_->tr, &stmt, 1, nullptr))
        return fail();
    std::vector<TEpimRow> rows;
    for (;;) {
        const ISC_STATUS r = a.isc_dsql_fetch(status, &stmt, 1, da);
        if (r == 100)
            break;
        if (r != 0)
            return fail();
        TEpimRow row;
        for (int i = 0; i < columns; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            QVariant value;
            if (nulls[size_t(i)] >= 0) {
                const int type = v.sqltype & ~1;
                switch (type) {
                case SQL_VARYING: {
                    short length = 0;
                    std::memcpy(&length, v.sqldata, sizeof length);
                    value = fromCodePageBytes(QByteArray(v.sqldata + sizeof(short), std::clamp<int>(length, 0, v.sqllen)));
                    break;
                }
                case SQL_TEXT: {
                    QByteArray bytes(v.sqldata, v.sqllen);
                    while (bytes.endsWith(' '))
                        bytes.chop(1);
                    value = fromCodePageBytes(bytes);
                    break;
                }
                case SQL_SHORT:
                case SQL_LONG:
                case SQL_INT64: {
                    qint64 n = 0;
                    if (type == SQL_SHORT) {
                        short s;
                        std::memcpy(&s, v.sqldata, sizeof s);
                        n = s;
                    } else if (type == SQL_LONG) {
                        ISC_LONG l;
                        std::memcpy(&l, v.sqldata, sizeof l);
                        n = l;
                    } else {
                        std::memcpy(&n, v.sqldata, sizeof n);
                    }
                    for (int s = v.sqlscale; s < 0; ++s)
                        n /= 10;
                    value = n;
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP t;
                    std::memcpy(&t, v.sqldata, sizeof t);
                    value = fromTimestamp(t);
                    break;
                }
                case SQL_TYPE_DATE: {
                    ISC_TIMESTAMP t{};
                    std::memcpy(&t.timestamp_date, v.sqldata, sizeof t.timestamp_date);
                    value = fromTimestamp(t);
                    break;
                }
                case SQL_BLOB: {
                    if (v.sqlsubtype != 1)
                        break;  // binary: nothing to read as text
                    ISC_QUAD id;
                    std::memcpy(&id, v.sqldata, sizeof id);
                    const auto bytes = d_->readBlob(&id, error);
                    if (!bytes) {
                        ISC_STATUS_ARRAY s;
                        a.isc_dsql_free_statement(s, &stmt, DSQL_drop);
                        return std::nullopt;
                    }
                    value = fromCodePageBytes(*bytes);
                    break;
                }
                default:
                    break;
                }
            }
            row.insert(names[i], value);
        }
        rows.push_back(std::move(row));
    }
    a.isc_dsql_free_statement(status, &stmt, DSQL_drop);
    return rows;
}

std::function<std::unique_ptr<TEpimReader>()>& EpimReaderFactory()
{
    static std::function<std::unique_ptr<TEpimReader>()> factory = [] {
        return std::unique_ptr<TEpimReader>(new TFirebirdReader);
    };
    return factory;
}

}  // namespace qvintake
