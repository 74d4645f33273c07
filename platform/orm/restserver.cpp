#include "platform/orm/restserver.h"
#include "platform/orm/utf8text.h"

#include "platform/orm/batchrows.h"
#include "platform/orm/database.h"
#include "platform/orm/plainjson.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/signature.h"
#include "platform/orm/sqlguard.h"
#include "platform/orm/statement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace orm {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

QByteArray toJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QJsonObject rowToJson(const QVariantMap& row)
{
    QJsonObject o;
    for (auto it = row.begin(); it != row.end(); ++it)
        o.insert(it.key(), variantToJson(it.value()));
    return o;
}

bool parseObject(const QByteArray& body, QVariantMap* out)
{
    if (readPlainJsonObject(body, out))
        return true;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(marksEscaped(body), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it)
        out->insert(it.key(), jsonToVariant(it.value()));
    return true;
}

// A record write's values, handed over by a client of this process or read
// from the body, and the bytes it carries for the write's memory budget: an
// in-process text counts as the most its UTF-8 form takes.
bool recordValues(const Request& r, QVariantMap* out, qint64* carried)
{
    if (!r.values) {
        *carried = r.body.size();
        return parseObject(r.body, out);
    }
    *out = *r.values;
    *carried = 0;
    for (const QVariant& v : *out)
        *carried += v.typeId() == QMetaType::QString ? 3 * qint64(v.toString().size()) : 24;
    return true;
}

bool parseValues(const QString& text, QVariantList* out)
{
    if (text.isEmpty())
        return true;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    for (const QJsonValue& v : doc.array())
        out->append(jsonToVariant(v));
    return true;
}

// The guard for a caller's SQL: the session's rights, and over HTTP the
// password digests read as NULL.
SqlGuard::Rules callerRules(const Model& model, const Session& s, Origin origin)
{
    SqlGuard::Rules rules;
    rules.model = &model;
    rules.rights = &s.rights;
    rules.reach = s.reach.get();
    rules.hidePasswordDigests = origin == Origin::Http;
    return rules;
}

// Whether the session's group and, where the server narrows the account, its
// reach let it read the row `id` (0: some row, not yet known) or write the
// table.
bool mayRead(const Session& s, int table, qint64 id)
{
    return s.rights.allows(AccessRights::Read, table) && (!s.reach || (id > 0 ? s.reach->readsRow(table, id) : s.reach->readsColumn(table, {})));
}

bool mayWrite(const Session& s, AccessRights::Verb verb, int table)
{
    return s.rights.allows(verb, table) && (!s.reach || s.reach->writes(table));
}

// Whether the session may add some rows to the table (before the rows are
// known), and this row once it is.
bool mayAddSome(const Session& s, int table)
{
    return s.rights.allows(AccessRights::Add, table) && (!s.reach || s.reach->addsSome(table));
}

bool mayAddRow(const Session& s, int table, const QVariantMap& values)
{
    return s.rights.allows(AccessRights::Add, table) && (!s.reach || s.reach->addsRow(table, values));
}

// Whether the session may hold a transaction on the table: it writes it in
// some way.
bool mayTransact(const Session& s, int table)
{
    return mayWrite(s, AccessRights::Update, table) || mayWrite(s, AccessRights::Add, table)
           || mayWrite(s, AccessRights::Delete, table) || mayAddSome(s, table);
}

// An update of the row `id` with these columns: the account's own row is
// judged by its own rules.
bool mayUpdate(const Session& s, int table, qint64 id, const QStringList& columns)
{
    if (!s.rights.allows(AccessRights::Update, table))
        return false;
    if (!s.reach)
        return true;
    return s.reach->isOwnRow(table, id) ? s.reach->updatesOwnRow(table, id, columns) : s.reach->writes(table);
}

// The last check before rows leave over HTTP: the guard reads a digest as
// NULL, so a column that comes straight from the digests is empty in every
// row (NULL, or a text or blob of no bytes). Anything else means the guard
// failed, and the answer must not go.
bool digestsAreSealed(const std::vector<int>& digestColumns, sqlite3_stmt* row)
{
    for (int c : digestColumns) {
        const int type = sqlite3_column_type(row, c);
        if (type != SQLITE_NULL && ((type != SQLITE_TEXT && type != SQLITE_BLOB) || sqlite3_column_bytes(row, c) != 0))
            return false;
    }
    return true;
}

// Whether a value may stand where an integer is expected: no value, or a
// whole number. A JSON number with a fraction is refused, never rounded.
bool isWholeOrNull(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

bool isIdKey(const QString& key) { return key.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0; }

// A row as a client sent it, against its table: every column is one of the
// table's, and the integer columns and the ID hold whole numbers. Over HTTP
// the row names no ID of its own: the server gives it, so that no request
// can push a table's IDs to the end of their range (after which every add
// to that table fails, even once the row is gone). Answers the problem, or
// the empty text; `id` gets the ID asked for (0: none).
QString checkRow(const TableInfo& t, const QVariantMap& values, Origin origin, qint64* id = nullptr)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (isIdKey(it.key())) {
            if (!isWholeOrNull(it.value()) || it.value().toLongLong() < 0)
                return QStringLiteral("the ID is not a whole positive number");
            if (origin == Origin::Http && it.value().toLongLong() != 0)
                return QStringLiteral("over the network a new row takes the ID the server gives it");
            if (id)
                *id = it.value().toLongLong();
        }
    }
    return rowValuesProblem(t, values);
}

}  // namespace

QString rowValuesProblem(const TableInfo& t, const QVariantMap& values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (isIdKey(it.key()))
            continue;
        const int i = t.fieldIndex(it.key());
        if (i < 0)
            return QStringLiteral("no column %1 in %2").arg(it.key(), t.name());
        switch (t.field(i).kind) {
        case FieldKind::Integer:
        case FieldKind::Boolean:
        case FieldKind::Reference:
        case FieldKind::CreateTime:
        case FieldKind::ModTime:
            if (!isWholeOrNull(it.value()))
                return QStringLiteral("%1.%2 takes a whole number").arg(t.name(), t.field(i).name);
            break;
        default: break;
        }
    }
    return {};
}

namespace {

// The status of a write the database refused: the request's own values
// (a constraint, a type, a size) are the client's fault; anything else is
// the database failing.
int writeFailureStatus(const Database& db)
{
    switch (db.lastErrorCode() & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE: return 400;
    case SQLITE_NOMEM: return 507;
    default: return 500;
    }
}

// The rows of a batch by table, {"tables":[{"table":..,"fields":[..],"rows":[[..],..]},..]},
// as the items of one object per row; false when a row does not match its fields.
bool tableBatchItems(const QJsonObject& batch, std::vector<PlainBatchItem>* out)
{
    if (!batch.value(QStringLiteral("tables")).isArray())
        return false;
    for (const QJsonValue& g : batch.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject group = g.toObject();
        const QJsonArray fields = group.value(QStringLiteral("fields")).toArray();
        if (!g.isObject() || !group.value(QStringLiteral("rows")).isArray())
            return false;
        for (const QJsonValue& f : fields)
            if (!f.isString())
                return false;
        for (const QJsonValue& rv : group.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray row = rv.toArray();
            if (!rv.isArray() || row.size() != fields.size())
                return false;
            PlainBatchItem item;
            item.table = group.value(QStringLiteral("table")).toString();
            for (qsizetype i = 0; i < row.size(); ++i)
                item.values.insert(fields[i].toString(), jsonToVariant(row[i]));
            out->push_back(std::move(item));
        }
    }
    return true;
}

// A batch's answer: its new IDs once written, else the database's refusal.
Response batchAnswer(const Database& db, bool written, int status, const QJsonArray& ids)
{
    if (!written)
        return Response::error(status, db.lastError());
    QJsonObject o;
    o.insert(QStringLiteral("result"), 200);
    o.insert(QStringLiteral("ids"), ids);
    return Response::json(200, toJson(o));
}

// Runs the write of one existing row as a write of `session` and answers
// it: 200, 404 when no row changed (unless `write` saw the row and found
// nothing to change), or the status of the database's refusal.
Response writeRow(RestServer& server, quint32 session, const std::function<bool(bool* seen)>& write,
                  qint64 carriedBytes)
{
    Database& db = server.database();
    int status = 200;
    const bool ok = server.runWrite(session, [&] {
        bool seen = false;
        if (!write(&seen)) {
            status = writeFailureStatus(db);
            return false;
        }
        return seen || db.changes() > 0;
    }, &status, carriedBytes, RestServer::WriteSteps::One);
    return ok ? Response::result(200)
              : Response::error(status, status == 404 ? QString::fromLatin1(wire::kNoSuchRecord) : db.lastError());
}

bool isDigits(const QString& s)
{
    if (s.isEmpty() || s.size() > 18)
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

}  // namespace

Response Response::json(int status, const QByteArray& body)
{
    Response r;
    r.status = status;
    r.body = body;
    return r;
}

Response Response::error(int status, const QString& message)
{
    QJsonObject o;
    o.insert(QStringLiteral("errorCode"), status);
    o.insert(QStringLiteral("error"), message);
    return json(status, toJson(o));
}

Response Response::result(int status)
{
    QJsonObject o;
    o.insert(QStringLiteral("result"), status);
    return json(status, toJson(o));
}

QMap<QString, QString> parseQuery(const QByteArray& query)
{
    QMap<QString, QString> out;
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf('=');
        QByteArray name = eq < 0 ? part : part.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)).toLower(),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return out;
}

namespace {

// A turn that runs this long stops holding its place, and a caller that
// waited this long is handed the next one: far above a read of a record,
// far below what a window's user would notice.
constexpr auto kTurnPatience = std::chrono::milliseconds(2);

int coreCount() { return std::max(2, int(std::thread::hardware_concurrency())); }

}  // namespace

RestServer::RestServer(Database& db, Options options)
    : db_(db), options_(std::move(options)), gate_(coreCount(), kTurnPatience) {}

RestServer::~RestServer()
{
    std::unique_lock<std::mutex> l(txMutex_);
    if (txOwner_ != 0)
        db_.rollback();
    setTxOwner(0);
}

quint64 RestServer::state() const { return db_.currentState(); }

void RestServer::registerService(const QString& name, ServiceHandler handler)
{
    services_.insert(name.toLower(), std::move(handler));
}

void RestServer::endSession(quint32 id)
{
    {
        std::unique_lock<std::mutex> l(txMutex_);
        if (txOwner_ == id) {
            db_.rollback();
            setTxOwner(0);
            txEnded_.notify_all();
        }
        rolledBack_.remove(id);
        rolledBackToTell_ = !rolledBack_.isEmpty();
    }
    sessions_.close(id);
}

void RestServer::setTxOwner(quint32 session)
{
    txOwner_ = session;
    txOwnerSeen_ = session;
    txLastUse_ = std::chrono::steady_clock::now();
}

void RestServer::endIdleTransaction()
{
    if (txOwner_ == 0 || options_.idleTransactionMs <= 0
        || std::chrono::steady_clock::now() - txLastUse_ < std::chrono::milliseconds(options_.idleTransactionMs))
        return;
    db_.rollback();
    rolledBack_.insert(txOwner_, QStringLiteral("the transaction was left idle for more than %1 s and was rolled back; "
                                                "nothing of it was kept")
                                     .arg(options_.idleTransactionMs / 1000.0));
    rolledBackToTell_ = true;
    setTxOwner(0);
    txEnded_.notify_all();
}

bool RestServer::touchTransaction(quint32 session, QString* why)
{
    if (txOwnerSeen_ == 0 && !rolledBackToTell_)
        return true;
    std::unique_lock<std::mutex> l(txMutex_);
    endIdleTransaction();
    if (rolledBack_.contains(session)) {
        if (why)
            *why = rolledBack_.take(session);
        rolledBackToTell_ = !rolledBack_.isEmpty();
        return false;
    }
    if (txOwner_ == session)
        txLastUse_ = std::chrono::steady_clock::now();
    return true;
}

Database::Reader RestServer::readerFor(const Request& r, const Session& s)
{
    // Only the session that holds the transaction reads on the writer and
    // sees its own rows; everyone else reads committed rows beside it.
    if (s.id != 0 && txOwnerSeen_ == s.id)
        return db_.reader(Database::ReadFor::OwnTransaction);
    return db_.reader(r.origin == Origin::Http ? Database::ReadFor::Remote : Database::ReadFor::InProcess);
}

StatementBudget RestServer::readBudget(Origin origin) const
{
    // What a peer reads could not be sent past the answer limit anyway;
    // SQLite stops making a longer value at once.
    StatementBudget b = options_.statementBudget;
    if (origin == Origin::Http)
        b.maxLength = options_.answerLimitBytes;
    return b;
}

Response RestServer::stoppedAnswer() const
{
    return Response::error(503, QStringLiteral("the statement was stopped: it ran longer than %1 ms or %2 steps")
                                    .arg(options_.statementBudget.milliseconds)
                                    .arg(options_.statementBudget.steps));
}

Response RestServer::tooLargeAnswer() const
{
    return Response::error(507, QStringLiteral("the answer is larger than %1 bytes").arg(options_.answerLimitBytes));
}

void RestServer::sweepExpiredSessions()
{
    // Time-outs count in minutes: looking once a second is plenty.
    const qint64 now = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now().time_since_epoch()).count();
    // Read before written: every request passes here, and a write per
    // request would bounce the line between the threads.
    if (lastSweep_.load(std::memory_order_relaxed) == now || lastSweep_.exchange(now) == now)
        return;
    if (txOwnerSeen_ != 0) {
        std::unique_lock<std::mutex> l(txMutex_);
        endIdleTransaction();
    }
    const std::vector<quint32> gone = sessions_.takeExpired();
    if (gone.empty())
        return;
    std::unique_lock<std::mutex> l(txMutex_);
    if (std::find(gone.begin(), gone.end(), txOwner_) != gone.end()) {
        db_.rollback();
        setTxOwner(0);
        txEnded_.notify_all();
    }
}

bool RestServer::waitForTransaction(std::unique_lock<std::mutex>& lock, quint32 session)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.transactionWaitMs);
    while (txOwner_ != 0 && txOwner_ != session) {
        endIdleTransaction();
        if (txOwner_ == 0)
            break;
        // An owner that ended or timed out gives its transaction back.
        const std::vector<quint32> gone = sessions_.takeExpired();
        if (!sessions_.exists(txOwner_) || std::find(gone.begin(), gone.end(), txOwner_) != gone.end()) {
            db_.rollback();
            setTxOwner(0);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        txEnded_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
    }
    return true;
}

StatementBudget RestServer::writeBudget(qint64 carriedBytes) const
{
    // SQLite writes a row whole, so a write of any column of a row holding
    // the largest value a request may store (the answer limit: whatever is
    // stored can be read back) holds that value about three times: read from
    // the row, made into the new row, and as changed pages.
    StatementBudget b = options_.statementBudget;
    if (b.memoryBytes > 0)
        b.memoryBytes += 3 * std::max<qint64>({0, carriedBytes, options_.answerLimitBytes});
    return b;
}

bool RestServer::runWrite(quint32 session, const std::function<bool()>& work, int* status, qint64 carriedBytes,
                          WriteSteps steps)
{
    const StatementBudget budget = writeBudget(carriedBytes);
    std::unique_lock<std::mutex> l(txMutex_);
    if (!waitForTransaction(l, session)) {
        *status = 409;
        return false;
    }
    Lock dbLock(db_.lock());
    const bool insideOwn = txOwner_ == session && session != 0;
    // Inside the session's own transaction a failed write undoes only
    // itself: SQLite undoes a failed statement by itself, and a write of
    // several takes a savepoint. One statement takes none, since a savepoint
    // keeps a copy of every page the statement changes in memory (temporary
    // storage stays in memory for the page cipher's sake): a row holding a
    // large file would be held once more.
    const bool savepoint = insideOwn && steps == WriteSteps::Several;
    if (savepoint && !db_.execute(QStringLiteral("SAVEPOINT qv_write"))) {
        *status = 500;
        return false;
    }
    if (!insideOwn && !db_.beginTransaction()) {
        *status = 500;
        return false;
    }
    bool ok;
    {
        if (steps == WriteSteps::One)
            db_.writer().setCacheSpill(kOneRowCacheSpillPages);
        Connection::Budget spent(db_.writer(), budget);
        ok = work();
        if (!ok && spent.exhausted())
            *status = 503;
        if (steps == WriteSteps::One)
            db_.writer().setCacheSpill(kWriterCacheSpillPages);
    }
    const bool outOfMemory = !ok && (db_.lastErrorCode() & 0xff) == SQLITE_NOMEM;
    if (outOfMemory)
        *status = 507;
    if (!ok && insideOwn && !db_.inTransaction()) {
        // SQLite gave the whole transaction up (out of memory, a full disk),
        // and so does the session: its next request is told, so that nothing
        // it sends later is kept as if the transaction still stood.
        setTxOwner(0);
        const QString why = outOfMemory ? tooLargeWrite(budget, true)
                                        : QStringLiteral("%1; the whole transaction was rolled back, nothing of it "
                                                         "was kept").arg(db_.lastError());
        rolledBack_.insert(session, why);
        rolledBackToTell_ = true;
        txEnded_.notify_all();
        db_.noteWrite();
        db_.explainLastError(why);
        return false;
    }
    if (outOfMemory)
        db_.explainLastError(tooLargeWrite(budget, false));
    if (insideOwn) {
        if (!ok && savepoint)
            db_.execute(QStringLiteral("ROLLBACK TO qv_write"));
        if (savepoint)
            db_.execute(QStringLiteral("RELEASE qv_write"));
        if (!ok && *status == 200)
            *status = 404;
        return ok;
    }
    if (!ok) {
        const QString why = db_.lastError();
        db_.rollback();
        db_.explainLastError(why);
        if (*status == 200)
            *status = 404;
        return false;
    }
    if (!db_.commit()) {
        *status = 500;
        return false;
    }
    return true;
}

QString RestServer::tooLargeWrite(const StatementBudget& budget, bool wholeTransaction)
{
    return QStringLiteral("the values are too large: writing them needed more than %1 MiB of memory; %2")
        .arg(budget.memoryBytes >> 20)
        .arg(wholeTransaction ? QStringLiteral("the whole transaction was rolled back, nothing of it was kept")
                              : QStringLiteral("nothing of the write was kept"));
}

Response RestServer::handle(const Request& request)
{
    // Only this process's own threads take turns. A remote request already
    // waited for the network on its connection's thread; a turn would wake
    // that thread a second time (measured: a third fewer GETs by ID with 32
    // clients, and a longer tail).
    const RequestGate::Turn turn(request.origin == Origin::InProcess ? &gate_ : nullptr);
    sweepExpiredSessions();
    Response out;
    QByteArray uri = request.uri;
    while (uri.startsWith('/'))
        uri.remove(0, 1);
    const int q = uri.indexOf('?');
    const QByteArray path = q < 0 ? uri : uri.left(q);
    const QByteArray query = q < 0 ? QByteArray() : uri.mid(q + 1);
    const QByteArray root = db_.model().root().toUtf8();
    const QList<QByteArray> segments = path.split('/');

    if (segments.isEmpty() || segments[0].compare(root, Qt::CaseInsensitive) != 0) {
        out = Response::error(404, QStringLiteral("unknown root"));
    } else if (segments.size() == 2 && segments[1].compare("Auth", Qt::CaseInsensitive) == 0
               && !parseQuery(query).contains(QStringLiteral("session"))) {
        out = handleAuth(request, parseQuery(query));
    } else {
        QByteArray signedUri = uri;
        const QByteArray signature = wire::takeSignature(signedUri);
        wire::ParsedSignature sig;
        Session s;
        if (signature.isEmpty() || !wire::parseSignature(signature, &sig)) {
            out = Response::error(401, QStringLiteral("the request is not signed"));
        } else {
            switch (sessions_.verify(sig.session, sig.counter, sig.mac, request.method, signedUri, request.body, &s)) {
            case SessionManager::Check::Ok:
                if (s.remote != (request.origin == Origin::Http)) {
                    out = Response::error(403, QStringLiteral("the session belongs to another transport"));
                } else if (QString why; !touchTransaction(s.id, &why)) {
                    out = Response::error(409, why);
                } else {
                    if (options_.reachOf)
                        s.reach = options_.reachOf(s);
                    out = dispatch(request, signedUri, s);
                }
                // The change counter is for sessions only.
                out.state = db_.changeCounter();
                out.headers.append({"Server-InternalState", QByteArray::number(out.state)});
                break;
            case SessionManager::Check::NoSession:
                out = Response::error(401, QStringLiteral("no such session"));
                break;
            case SessionManager::Check::Expired:
                endSession(sig.session);
                out = Response::error(401, QStringLiteral("the session timed out"));
                break;
            case SessionManager::Check::Replayed:
                out = Response::error(403, QStringLiteral("the request was replayed"));
                break;
            case SessionManager::Check::Forged:
                out = Response::error(403, QStringLiteral("the signature is wrong"));
                break;
            }
        }
    }
    return out;
}

std::optional<Response> RestServer::refuseBeforeBody(const QByteArray& method, const QByteArray& target)
{
    QByteArray uri = target;
    while (uri.startsWith('/'))
        uri.remove(0, 1);
    const QByteArray signature = wire::takeSignature(uri);
    wire::ParsedSignature sig;
    if (signature.isEmpty() || !wire::parseSignature(signature, &sig))
        return std::nullopt;
    std::optional<Session> found = sessions_.find(sig.session);
    if (!found)
        return std::nullopt;
    Session& s = *found;
    if (options_.reachOf)
        s.reach = options_.reachOf(s);
    const int q = uri.indexOf('?');
    const QList<QByteArray> segments = (q < 0 ? uri : uri.left(q)).split('/');
    if (segments.size() < 2 || segments[1].isEmpty())
        return std::nullopt;
    const QString first = QString::fromUtf8(QByteArray::fromPercentEncoding(segments[1]));
    const auto refuse = [] { return Response::error(403, QStringLiteral("this session may not make this request")); };
    if (segments.size() == 2 && services_.contains(first.toLower()))
        return s.rights.services ? std::nullopt : std::optional<Response>(refuse());
    const int ti = db_.model().tableIndex(first);
    if (ti < 0)
        return std::nullopt;
    if (segments.size() == 2) {
        bool allowed = true;
        if (method == "POST")
            allowed = mayAddSome(s, ti);
        else if (method == "GET")
            allowed = mayRead(s, ti, 0);
        else if (method == "BEGIN" || method == "END" || method == "ABORT")
            allowed = mayTransact(s, ti);
        return allowed ? std::nullopt : std::optional<Response>(refuse());
    }
    const QString idText = QString::fromUtf8(segments[2]);
    if (!isDigits(idText))
        return std::nullopt;
    const qint64 id = idText.toLongLong();
    bool allowed = true;
    if (method == "GET")
        allowed = mayRead(s, ti, id);
    else if (method == "PUT")
        allowed = mayUpdate(s, ti, id, segments.size() == 4 ? QStringList{QString::fromUtf8(segments[3])} : QStringList{});
    else if (method == "DELETE")
        allowed = mayWrite(s, AccessRights::Delete, ti);
    return allowed ? std::nullopt : std::optional<Response>(refuse());
}

Response RestServer::handleAuth(const Request& r, const QMap<QString, QString>& params)
{
    const QString user = params.value(QStringLiteral("username"));
    if (user.isEmpty())
        return Response::error(400, QStringLiteral("no user name"));
    if (!params.contains(QStringLiteral("proof"))) {
        QJsonObject o;
        o.insert(QStringLiteral("result"), 200);
        o.insert(QStringLiteral("nonce"), QString::fromLatin1(sessions_.newChallenge()));
        return Response::json(200, toJson(o));
    }
    const QByteArray serverNonce = params.value(QStringLiteral("servernonce")).toLatin1();
    const QByteArray clientNonce = params.value(QStringLiteral("clientnonce")).toLatin1();
    const QByteArray proof = params.value(QStringLiteral("proof")).toLatin1();
    // Guessing over the network is slowed down: while an address or an
    // account waits, the proof is not even looked at.
    const bool remote = r.origin == Origin::Http;
    if (remote) {
        const auto wait = throttle_.waitFor(r.peer, user);
        if (wait.count() > 0) {
            const qint64 seconds = (wait.count() + 999) / 1000;
            Response out = Response::error(
                429, QStringLiteral("too many failed logins: try again in %1 s").arg(seconds));
            out.headers.append({"Retry-After", QByteArray::number(seconds)});
            return out;
        }
    }
    if (clientNonce.size() < 16 || !sessions_.consumeChallenge(serverNonce))
        return Response::error(403, QStringLiteral("the login challenge is unknown or stale"));
    const auto account = findAccount(db_, user);
    const bool proven = account && !account->passwordDigest.isEmpty()
        && wire::equalConstantTime(wire::loginProof(account->passwordDigest.toLatin1(), serverNonce, clientNonce), proof);
    // An account kept to this process is refused over the network with the
    // very answer of a wrong password, right password or not.
    const bool localOnly = account && remote && options_.localOnlyAccount && options_.localOnlyAccount(*account);
    if (!proven || localOnly) {
        if (remote)
            throttle_.noteFailure(r.peer, user);
        return Response::error(403, QStringLiteral("wrong user name or password"));
    }
    if (remote)
        throttle_.noteSuccess(r.peer, user);

    Session s;
    s.userId = account->userId;
    s.logonName = account->logonName;
    s.groupId = account->groupId;
    s.rights = account->rights;
    s.key = wire::sessionKey(account->passwordDigest.toLatin1(), serverNonce, clientNonce);
    s.timeout = std::chrono::minutes(std::max(1, account->sessionTimeoutMinutes));
    s.remote = r.origin == Origin::Http;
    const quint32 id = sessions_.open(s);

    QJsonObject user_;
    user_.insert(QStringLiteral("id"), account->userId);
    user_.insert(QStringLiteral("logonName"), account->logonName);
    user_.insert(QStringLiteral("displayName"), account->displayName);
    user_.insert(QStringLiteral("group"), account->groupId);
    QJsonObject o;
    o.insert(QStringLiteral("result"), 200);
    o.insert(QStringLiteral("session"), qint64(id));
    o.insert(QStringLiteral("timeout"), account->sessionTimeoutMinutes);
    o.insert(QStringLiteral("user"), user_);
    return Response::json(200, toJson(o));
}

Response RestServer::dispatch(const Request& r, const QByteArray& uri, const Session& s)
{
    if (r.method == "STATE") {
        QJsonObject o;
        o.insert(QStringLiteral("state"), qint64(db_.currentState()));
        return Response::json(200, toJson(o));
    }
    const int q = uri.indexOf('?');
    const QList<QByteArray> segments = (q < 0 ? uri : uri.left(q)).split('/');
    const QMap<QString, QString> params = parseQuery(q < 0 ? QByteArray() : uri.mid(q + 1));

    if (segments.size() == 1 || (segments.size() == 2 && segments[1].isEmpty())) {
        if (r.method == "POST")
            return handleQuery(r, s);
        return Response::error(405, QStringLiteral("only list queries are sent to the root"));
    }
    const QString first = QString::fromUtf8(QByteArray::fromPercentEncoding(segments[1]));
    if (segments.size() == 2) {
        if (first.compare(QLatin1String("Auth"), Qt::CaseInsensitive) == 0) {
            endSession(s.id);
            return Response::result(200);
        }
        auto service = services_.constFind(first.toLower());
        if (service != services_.constEnd()) {
            if (!s.rights.services)
                return Response::result(403);
            ServiceCall call;
            call.params = params;
            call.session = s;
            call.origin = r.origin;
            call.body = r.body;
            return service.value()(call);
        }
        if (first.compare(QLatin1String("Batch"), Qt::CaseInsensitive) == 0 && r.method == "POST")
            return handleBatch(r, s);
        return handleTable(r, first, params, s);
    }
    const QString idText = QString::fromUtf8(segments[2]);
    if (!isDigits(idText))
        return Response::error(400, QStringLiteral("a record is named by its ID"));
    if (segments.size() == 3)
        return handleRecord(r, first, idText.toLongLong(), params, s);
    if (segments.size() == 4)
        return handleBlob(r, first, idText.toLongLong(), QString::fromUtf8(segments[3]), s);
    return Response::error(404, QStringLiteral("no such resource"));
}

Response RestServer::handleQuery(const Request& r, const Session& s)
{
    QVariantMap body;
    if (!parseObject(r.body, &body))
        return Response::error(400, QStringLiteral("the query is not a JSON object"));
    const QString sql = body.value(QStringLiteral("sql")).toString();
    QVariantList values;
    const QVariant v = body.value(QStringLiteral("values"));
    if (v.isValid() && !v.isNull()) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(marksEscaped(r.body), &err);
        for (const QJsonValue& item : doc.object().value(QStringLiteral("values")).toArray())
            values.append(jsonToVariant(item));
    }
    Database::Reader reader = readerFor(r, s);
    if (!reader)
        return Response::error(503, reader.error());
    sqlite3* handle = reader->handle();
    Connection::Budget budget(*reader.get(), readBudget(r.origin));
    GuardedStatement st(handle, callerRules(db_.model(), s, r.origin), sql);
    if (st.denied())
        return Response::error(403, st.reason());
    if (!st->ok())
        return Response::error(400, QString::fromUtf8(sqlite3_errmsg(handle)));
    if (st->hasTail())
        return Response::error(400, QStringLiteral("one statement only"));
    if (!sqlite3_stmt_readonly(st->get()))
        return Response::error(403, QStringLiteral("a list query must not write"));
    if (!st->bindAll(values))
        return Response::error(400, QStringLiteral("the values do not match the parameters"));
    QStringList columns;
    for (int c = 0; c < st->columnCount(); ++c)
        columns << st->columnName(c);
    const int n = int(columns.size());
    // An in-process caller takes the table as it is, and a caller of the
    // column-by-column form the table's columns copied out whole; any other
    // answer is written as JSON straight from SQLite's values, in the same
    // bytes the table would write, without the table between.
    const bool columnsAnswer = !r.wantsObjects && r.acceptsColumns && options_.columnAnswers;
    std::shared_ptr<ResultTable> table;
    QByteArray text;
    if (r.wantsObjects || columnsAnswer)
        table = std::make_shared<ResultTable>(columns);
    RepeatedTexts texts(n);
    const std::vector<int> digests = r.origin == Origin::Http ? st.digestColumns() : std::vector<int>();
    bool sealed = true;
    qint64 size = 0;
    qsizetype rows = 0;
    int rc;
    while ((rc = st->step()) == SQLITE_ROW) {
        if (!digests.empty() && !digestsAreSealed(digests, st->get()))
            sealed = false;
        if (table) {
            for (int c = 0; c < n; ++c)
                st->appendValue(c, table->editColumn(c), &size, &texts);
            table->endRow();
        } else {
            if (rows)
                text.append(',');
            text.append('[');
            for (int c = 0; c < n; ++c) {
                if (c)
                    text.append(',');
                appendColumnJson(st->get(), c, text, &size);
            }
            text.append(']');
        }
        ++rows;
        if (size > options_.answerLimitBytes)
            return tooLargeAnswer();
    }
    if (rc != SQLITE_DONE) {
        if (budget.exhausted())
            return stoppedAnswer();
        if (budget.outOfMemory())
            return tooLargeAnswer();
        return Response::error(400, QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    if (!sealed)
        return Response::error(500, QStringLiteral("the answer would carry a password digest"));
    if (columnsAnswer) {
        // Sent from where the columns are, without joining them first.
        struct Held {
            std::shared_ptr<ResultTable> table;
            std::vector<QByteArray> parts;
        };
        auto held = std::make_shared<Held>();
        held->table = std::move(table);
        Response out = Response::json(200, {});
        out.pieces = held->table->toColumnPieces(&held->parts);
        qint64 bytes = 0;
        for (const QByteArrayView piece : out.pieces)
            bytes += piece.size();
        if (bytes > options_.answerLimitBytes)
            return tooLargeAnswer();
        out.keeper = std::move(held);
        out.contentType = ResultTable::kColumnsType;
        return out;
    }
    if (table) {
        // Handed over as it is: nothing is written to text only to be read back.
        Response out = Response::json(200, {});
        out.table = std::move(table);
        return out;
    }
    // The count above is of the values; escapes can make the text longer.
    QByteArray json = wireTable(columns, rows, text);
    if (json.size() > options_.answerLimitBytes)
        return tooLargeAnswer();
    return Response::json(200, json);
}

Response RestServer::handleTable(const Request& r, const QString& name, const QMap<QString, QString>& params,
                                 const Session& s)
{
    const TableInfo* t = db_.model().findTable(name);
    if (!t)
        return Response::error(404, QStringLiteral("no table %1").arg(name));
    const int ti = db_.model().tableIndex(name);
    if (r.method == "BEGIN" || r.method == "END" || r.method == "ABORT")
        return handleTransaction(r.method, t->name(), s);
    if (r.method == "GET") {
        // The first row, in ID order, that a condition selects.
        if (!mayRead(s, ti, 0))
            return Response::error(403, QStringLiteral("no read access to %1").arg(t->name()));
        const QString where = params.value(QStringLiteral("where"));
        QVariantList values;
        if (!isSingleExpression(where) || !parseValues(params.value(QStringLiteral("values")), &values))
            return Response::error(400, QStringLiteral("the condition is not one expression"));
        Database::Reader reader = readerFor(r, s);
        if (!reader)
            return Response::error(503, reader.error());
        qint64 id = 0;
        {
            Connection::Budget budget(*reader.get(), readBudget(r.origin));
            SqlGuard::Rules rules = callerRules(db_.model(), s, r.origin);
            rules.onlyTable = t->name();
            GuardedStatement st(reader->handle(), std::move(rules),
                                QStringLiteral("SELECT ID FROM %1 WHERE (%2) ORDER BY ID LIMIT 1").arg(t->name(), where));
            if (st.denied())
                return Response::error(403, st.reason());
            if (!st->ok() || st->hasTail() || !st->bindAll(values))
                return Response::error(400, QStringLiteral("the condition does not compile"));
            const int rc = st->step();
            if (rc != SQLITE_ROW && budget.exhausted())
                return stoppedAnswer();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE && budget.outOfMemory())
                return tooLargeAnswer();
            if (rc != SQLITE_ROW)
                return Response::error(rc == SQLITE_DONE ? 404 : 400, QStringLiteral("no row matches"));
            id = st->int64(0);
        }
        if (!mayRead(s, ti, id))
            return Response::error(403, QStringLiteral("no read access to %1").arg(t->name()));
        // The guard is gone before the row is read with the server's own statements.
        return recordAnswer(*reader.get(), *t, id, r.origin, r.wantsObjects);
    }
    if (r.method == "POST") {
        if (!mayAddSome(s, ti))
            return Response::error(403, QStringLiteral("no add access to %1").arg(t->name()));
        QVariantMap values;
        qint64 carried = 0;
        if (!recordValues(r, &values, &carried))
            return Response::error(400, QStringLiteral("the record is not a JSON object"));
        if (!mayAddRow(s, ti, values))
            return Response::error(403, QStringLiteral("no add access to this row of %1").arg(t->name()));
        qint64 forced = 0;
        const QString problem = checkRow(*t, values, r.origin, &forced);
        if (!problem.isEmpty())
            return Response::error(400, problem);
        qint64 id = 0;
        int status = 200;
        const bool ok = runWrite(s.id, [&] {
            id = db_.addValues(*t, values, forced);
            if (id <= 0)
                status = writeFailureStatus(db_);
            return id > 0;
        }, &status, carried, WriteSteps::One);
        if (!ok)
            return Response::error(status, db_.lastError());
        QJsonObject o;
        o.insert(QStringLiteral("ID"), id);
        Response out = Response::json(201, toJson(o));
        out.headers.append({"Location", (db_.model().root() + '/' + t->name() + '/' + QString::number(id)).toUtf8()});
        return out;
    }
    return Response::error(405, QStringLiteral("method not allowed on a table"));
}

Response RestServer::recordAnswer(Connection& c, const TableInfo& t, qint64 id, Origin origin, bool wantsObjects)
{
    if (origin == Origin::Http && t.name() == QLatin1String("AuthUser")) {
        auto row = c.retrieveValues(t, id);
        if (!row)
            return Response::error(404, QString::fromLatin1(wire::kNoSuchRecord));
        row->insert(QStringLiteral("PasswordHashHexa"), QString());
        return Response::json(200, toJson(rowToJson(*row)));
    }
    if (wantsObjects) {
        // Handed over as values: a long text (a note) is neither escaped
        // into JSON nor parsed back.
        auto row = c.retrieveValues(t, id);
        if (!row)
            return Response::error(404, QString::fromLatin1(wire::kNoSuchRecord));
        qint64 size = 0;
        QStringList columns;
        QVariantList values;
        for (auto it = row->cbegin(); it != row->cend(); ++it) {
            columns << it.key();
            values << it.value();
            size += 4 + (it.value().typeId() == QMetaType::QString ? it.value().toString().size() : 16);
        }
        if (size > options_.answerLimitBytes)
            return tooLargeAnswer();
        Response out = Response::json(200, {});
        out.table = std::make_shared<ResultTable>(std::move(columns));
        out.table->appendRow(values);
        return out;
    }
    auto json = c.retrieveJson(t, id);
    if (!json)
        return Response::error(404, QString::fromLatin1(wire::kNoSuchRecord));
    if (json->size() > options_.answerLimitBytes)
        return tooLargeAnswer();
    return Response::json(200, *json);
}

Response RestServer::handleRecord(const Request& r, const QString& name, qint64 id,
                                  const QMap<QString, QString>& params, const Session& s)
{
    const TableInfo* t = db_.model().findTable(name);
    if (!t)
        return Response::error(404, QStringLiteral("no table %1").arg(name));
    const int ti = db_.model().tableIndex(name);
    const QString versionKey = QStringLiteral("version");
    if (r.method == "GET") {
        if (!mayRead(s, ti, id))
            return Response::error(403, QStringLiteral("no read access to %1").arg(t->name()));
        Database::Reader reader = readerFor(r, s);
        if (!reader)
            return Response::error(503, reader.error());
        if (params.contains(versionKey)) {
            bool missing = false;
            const auto version = reader->rowVersion(*t, id, &missing);
            if (!version)
                return missing ? Response::error(404, QString::fromLatin1(wire::kNoSuchRecord))
                               : Response::error(500, reader->lastError());
            QJsonObject o;
            o.insert(versionKey, QString::fromLatin1(*version));
            return Response::json(200, toJson(o));
        }
        return recordAnswer(*reader.get(), *t, id, r.origin, r.wantsObjects);
    }
    if (r.method == "PUT") {
        if (!mayUpdate(s, ti, id, {}))
            return Response::error(403, QStringLiteral("no update access to %1").arg(t->name()));
        QVariantMap values;
        qint64 carried = 0;
        if (!recordValues(r, &values, &carried))
            return Response::error(400, QStringLiteral("the record is not a JSON object"));
        if (!mayUpdate(s, ti, id, values.keys()))
            return Response::error(403, QStringLiteral("no update access to these columns of %1").arg(t->name()));
        const QString problem = checkRow(*t, values, Origin::InProcess);
        if (!problem.isEmpty())
            return Response::error(400, problem);
        // A version makes the write conditional: it runs only while the
        // stored row is still the one the caller read, judged inside the
        // write's own transaction (or savepoint), so no other write comes
        // between the comparison and the update.
        const bool guarded = params.contains(versionKey);
        const QByteArray expected = params.value(versionKey).toLatin1();
        int status = 200;
        QString refusal;
        const bool ok = runWrite(s.id, [&] {
            if (guarded) {
                bool missing = false;
                const auto stored = db_.rowVersion(*t, id, &missing);
                if (!stored) {
                    status = missing ? 404 : 500;
                    refusal = missing ? QString::fromLatin1(wire::kNoSuchRecord) : db_.lastError();
                    return false;
                }
                if (*stored != expected) {
                    status = 412;
                    refusal = QStringLiteral("the record was changed after the version given was read");
                    return false;
                }
            }
            if (!db_.updateValues(*t, id, values)) {
                status = writeFailureStatus(db_);
                return false;
            }
            if (db_.changes() > 0 || db_.retrieveValues(*t, id).has_value())
                return true;
            status = 404;
            refusal = QString::fromLatin1(wire::kNoSuchRecord);
            return false;
        }, &status, carried, WriteSteps::One);
        return ok ? Response::result(200) : Response::error(status, refusal.isEmpty() ? db_.lastError() : refusal);
    }
    if (r.method == "DELETE") {
        if (!mayWrite(s, AccessRights::Delete, ti))
            return Response::error(403, QStringLiteral("no delete access to %1").arg(t->name()));
        return writeRow(*this, s.id, [&](bool*) { return db_.remove(*t, id); }, 0);
    }
    return Response::error(405, QStringLiteral("method not allowed on a record"));
}

Response RestServer::handleBlob(const Request& r, const QString& name, qint64 id, const QString& field,
                                const Session& s)
{
    const TableInfo* t = db_.model().findTable(name);
    if (!t)
        return Response::error(404, QStringLiteral("no table %1").arg(name));
    const int ti = db_.model().tableIndex(name);
    const int fi = t->fieldIndex(field);
    if (fi < 0 || t->field(fi).kind != FieldKind::Blob)
        return Response::error(404, QStringLiteral("no blob %1 in %2").arg(field, t->name()));
    if (r.method == "GET") {
        if (!mayRead(s, ti, id))
            return Response::error(403, QStringLiteral("no read access to %1").arg(t->name()));
        QByteArray data;
        {
            Database::Reader reader = readerFor(r, s);
            if (!reader)
                return Response::error(503, reader.error());
            if (!reader->retrieveBlob(*t, id, field, &data))
                return Response::error(404, QString::fromLatin1(wire::kNoSuchRecord));
        }
        if (data.size() > options_.answerLimitBytes)
            return tooLargeAnswer();
        Response out = Response::json(200, data);
        out.contentType = "application/octet-stream";
        return out;
    }
    if (r.method == "PUT") {
        if (!mayUpdate(s, ti, id, {t->field(fi).name}))
            return Response::error(403, QStringLiteral("no update access to %1").arg(t->name()));
        return writeRow(*this, s.id, [&](bool* unchanged) { return db_.updateBlob(*t, id, field, r.body, unchanged); },
                        r.body.size());
    }
    return Response::error(405, QStringLiteral("method not allowed on a blob"));
}

Response RestServer::handleBatch(const Request& r, const Session& s)
{
    // The batch the client writes, of rows that pass every check, is read,
    // judged and bound by column straight from its bytes. Anything else goes
    // the general way below, which gives each fault its answer.
    BatchRows rows;
    if (rows.read(r.body, db_.model(), r.origin == Origin::Http,
                  [&](int table) { return mayWrite(s, AccessRights::Add, table); })) {
        if (r.writableBody)
            rows.settleInto(r.writableBody, r.body);
        QJsonArray ids;
        int status = 200;
        const bool ok = runWrite(s.id, [&] {
            for (const BatchRow& row : rows.rows) {
                const qint64 id = db_.addRow(row);
                if (id <= 0) {
                    status = writeFailureStatus(db_);
                    return false;
                }
                ids.append(id);
            }
            return true;
        }, &status, r.body.size(), rows.rows.size() == 1 ? WriteSteps::One : WriteSteps::Several);
        return batchAnswer(db_, ok, status, ids);
    }
    std::vector<PlainBatchItem> read;
    if (!readPlainJsonBatch(r.body, &read)) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(marksEscaped(r.body), &err);
        if (err.error == QJsonParseError::NoError && doc.isObject() && doc.object().contains(QStringLiteral("tables"))) {
            if (!tableBatchItems(doc.object(), &read))
                return Response::error(400, QStringLiteral("a batch's rows do not match their fields"));
        } else if (err.error != QJsonParseError::NoError || !doc.isArray()) {
            return Response::error(400, QStringLiteral("a batch is a JSON array"));
        }
        const QJsonArray array = doc.array();  // empty for a batch by table
        read.reserve(read.size() + size_t(array.size()));
        for (const QJsonValue& v : array) {
            const QJsonObject o = v.toObject();
            PlainBatchItem item;
            item.table = o.value(QStringLiteral("table")).toString();
            const QJsonObject vo = o.value(QStringLiteral("values")).toObject();
            for (auto it = vo.begin(); it != vo.end(); ++it)
                item.values.insert(it.key(), jsonToVariant(it.value()));
            read.push_back(std::move(item));
        }
    }
    struct Item { const TableInfo* table; QVariantMap values; qint64 id; };
    std::vector<Item> items;
    items.reserve(read.size());
    for (PlainBatchItem& item : read) {
        const QString& name = item.table;
        const TableInfo* t = db_.model().findTable(name);
        if (!t)
            return Response::error(404, QStringLiteral("no table %1").arg(name));
        if (!mayAddRow(s, db_.model().tableIndex(name), item.values))
            return Response::error(403, QStringLiteral("no add access to %1").arg(t->name()));
        qint64 forced = 0;
        const QString problem = checkRow(*t, item.values, r.origin, &forced);
        if (!problem.isEmpty())
            return Response::error(400, problem);
        items.push_back({t, std::move(item.values), forced});
    }
    QJsonArray ids;
    int status = 200;
    const bool ok = runWrite(s.id, [&] {
        for (const Item& item : items) {
            const qint64 id = db_.addValues(*item.table, item.values, item.id);
            if (id <= 0) {
                status = writeFailureStatus(db_);
                return false;
            }
            ids.append(id);
        }
        return true;
    }, &status, r.body.size());
    return batchAnswer(db_, ok, status, ids);
}

Response RestServer::handleTransaction(const QByteArray& method, const QString& table, const Session& s)
{
    const int ti = db_.model().tableIndex(table);
    if (!mayTransact(s, ti))
        return Response::error(403, QStringLiteral("no write access to %1").arg(table));
    std::unique_lock<std::mutex> l(txMutex_);
    if (method == "BEGIN") {
        if (txOwner_ == s.id)
            return Response::error(409, QStringLiteral("a transaction is already open"));
        if (!waitForTransaction(l, s.id))
            return Response::error(409, QStringLiteral("another session's transaction is open"));
        if (!db_.beginTransaction())
            return Response::error(500, db_.lastError());
        setTxOwner(s.id);
        return Response::result(200);
    }
    if (txOwner_ != s.id)
        return Response::error(409, QStringLiteral("no transaction of this session is open"));
    const bool ok = method == "END" ? db_.commit() : db_.rollback();
    setTxOwner(0);
    txEnded_.notify_all();
    return ok ? Response::result(200) : Response::error(500, db_.lastError());
}

}  // namespace orm
