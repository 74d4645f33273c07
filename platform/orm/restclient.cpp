#include "platform/orm/restclient.h"
#include "platform/orm/httpclientmodule.h"
#include "platform/orm/utf8text.h"

#include "platform/orm/signature.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace orm {

namespace {

QByteArray toJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray toJson(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

QByteArray enc(const QString& s) { return QUrl::toPercentEncoding(s); }

QJsonArray variantsToJson(const QVariantList& values)
{
    QJsonArray a;
    for (const QVariant& v : values)
        a.append(variantToJson(v));
    return a;
}

// A batch's text as it is written: the bytes put straight into place, in
// room reserved for what the rows are expected to take, the buffer growing
// by doubling past it (an import's batch is megabytes of small pieces).
class BatchText {
public:
    void reserve(qsizetype n) { buf_.resize(std::max(buf_.size(), n)); }
    char* room(qsizetype n)
    {
        if (size_ + n > buf_.size())
            buf_.resize(std::max<qsizetype>(buf_.size() * 2, size_ + n + 4096));
        char* p = buf_.data() + size_;
        size_ += n;
        return p;
    }
    void append(const char* p, qsizetype n) { std::memcpy(room(n), p, size_t(n)); }
    void append(const QByteArray& b) { append(b.constData(), b.size()); }
    void append(char c) { *room(1) = c; }
    qsizetype size() const { return size_; }
    QByteArray take()
    {
        buf_.resize(size_);
        return std::move(buf_);
    }

private:
    QByteArray buf_;
    qsizetype size_ = 0;
};

// About what the rows' values take in a batch's text: a text's characters
// and a sixteenth more for escapes, a number's digits, each with its name.
// Reserved at once, so that a row of one long text (a note of a big file)
// is not written into a buffer that doubled past it, twice its size.
class BatchSizeVisitor final : public ConstFieldVisitor {
public:
    void field(int, const QString& v) override { size += 24 + v.size() + v.size() / 16; }
    void field(int, qint32) override { size += 24; }
    void field(int, qint64) override { size += 24; }
    void field(int, bool) override { size += 24; }
    void field(int, const QByteArray&) override {}
    qsizetype size = 0;
};

// Writes a new row's values as a JSON object straight into the batch text:
// the columns that travel with it (no blobs, no stamps) and its ID when it
// has one. A batch of thousands of rows costs a fraction of building each
// row as a JSON object first.
class AppendRowVisitor final : public ConstFieldVisitor {
public:
    // `names`: each column's `,"Name":`, empty for a column that stays behind.
    AppendRowVisitor(const std::vector<QByteArray>& names, BatchText& out) : names_(names), out_(out) {}
    void field(int i, const QString& v) override
    {
        if (name(i) && !appendAsciiString(v))
            appendText(v);
    }
    void field(int i, qint32 v) override { if (name(i)) appendNumber(v); }
    void field(int i, qint64 v) override { if (name(i)) appendNumber(v); }
    void field(int i, bool v) override { if (name(i)) out_.append(v ? '1' : '0'); }
    void field(int, const QByteArray&) override {}
    // The ID, after the columns: by name in a row's object, or as the last
    // value of a row by table.
    void id(qint64 v, bool byTable)
    {
        if (!first_)
            out_.append(',');
        if (!byTable)
            out_.append("\"ID\":", 5);
        appendNumber(v);
        first_ = false;
    }

    // What goes before each column's value: `,"Name":` in a row's object, the
    // comma alone in a row by table.
    static std::vector<QByteArray> namesOf(const TableInfo& t, bool byTable)
    {
        std::vector<QByteArray> names(size_t(t.fieldCount()));
        for (int i = 0; i < t.fieldCount(); ++i) {
            if (!travels(t.field(i).kind))
                continue;
            const QByteArray u = t.field(i).name.toUtf8();
            names[size_t(i)].append(',');
            if (!byTable) {
                appendJsonString(names[size_t(i)], u.constData(), u.size());
                names[size_t(i)].append(':');
            }
        }
        return names;
    }

    // Blobs travel apart; stamps are the server's.
    static bool travels(FieldKind k)
    {
        return k != FieldKind::Blob && k != FieldKind::CreateTime && k != FieldKind::ModTime;
    }

private:
    // Most texts are printable ASCII: written as they stand, with no
    // conversion on the way. False, having written nothing, for any other.
    bool appendAsciiString(const QString& v)
    {
        const QChar* u = v.constData();
        for (qsizetype i = 0; i < v.size(); ++i) {
            const char16_t c = u[i].unicode();
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                return false;
        }
        char* d = out_.room(v.size() + 2);
        *d++ = '"';
        for (qsizetype i = 0; i < v.size(); ++i)
            *d++ = char(u[i].unicode());
        *d = '"';
        return true;
    }
    // Any other text in pieces, each converted and escaped on its own, so a
    // long text is never held again whole as UTF-8 and as JSON beside the
    // batch; a surrogate pair stays within one piece.
    void appendText(const QString& v)
    {
        constexpr qsizetype kPiece = 64 * 1024;
        out_.append('"');
        QByteArray piece;
        for (qsizetype at = 0; at < v.size();) {
            qsizetype n = std::min(kPiece, v.size() - at);
            if (at + n < v.size() && v.at(at + n - 1).isHighSurrogate())
                ++n;
            const QByteArray u = QStringView(v).sliced(at, n).toUtf8();
            piece.clear();
            appendJsonString(piece, u.constData(), u.size());
            out_.append(piece.constData() + 1, piece.size() - 2);  // without its quotes
            at += n;
        }
        out_.append('"');
    }
    void appendNumber(qint64 v)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        out_.append(digits, r.ptr - digits);
    }
    bool name(int i)
    {
        const QByteArray& n = names_[size_t(i)];
        if (n.isEmpty())
            return false;
        // The first column goes without its comma.
        out_.append(n.constData() + (first_ ? 1 : 0), n.size() - (first_ ? 1 : 0));
        first_ = false;
        return true;
    }
    const std::vector<QByteArray>& names_;
    BatchText& out_;
    bool first_ = true;
};

// Writes a row as AppendRowVisitor does and lets each text go once it is
// written, for a caller that needs nothing of its records but their IDs.
class ReleasingRowVisitor final : public FieldVisitor {
public:
    explicit ReleasingRowVisitor(AppendRowVisitor& out) : out_(out) {}
    void field(int i, QString& v) override
    {
        out_.field(i, v);
        v = QString();
    }
    void field(int i, qint32& v) override { out_.field(i, v); }
    void field(int i, qint64& v) override { out_.field(i, v); }
    void field(int i, bool& v) override { out_.field(i, v); }
    void field(int i, QByteArray& v) override { out_.field(i, v); }

private:
    AppendRowVisitor& out_;
};

// A record's columns as one JSON object, written straight into place as a
// batch writes its rows (a note's text is megabytes, which a JSON document
// would copy twice more): the columns that travel, only those named in
// `only` when it is not empty, and the ID last when `id` is above 0. False,
// having written nothing, when `only` names a column the table lacks.
bool recordText(const Record& r, const QStringList& only, qint64 id, QByteArray* out)
{
    const TableInfo& t = r.tableInfo();
    std::vector<QByteArray> names = AppendRowVisitor::namesOf(t, false);
    if (!only.isEmpty()) {
        std::vector<bool> wanted(names.size(), false);
        for (const QString& name : only) {
            const int i = t.fieldIndex(name);
            if (i < 0)
                return false;
            wanted[size_t(i)] = true;
        }
        for (size_t i = 0; i < names.size(); ++i)
            if (!wanted[i])
                names[i].clear();
    }
    BatchText text;
    text.append('{');
    AppendRowVisitor v(names, text);
    r.visit(v);
    if (id > 0)
        v.id(id, false);
    text.append('}');
    *out = text.take();
    return true;
}

// A record's values as the server reads them from the object recordText
// writes: texts as texts (an empty one not null), whole numbers and flags
// as 64-bit numbers, blobs and stamps left out; false for a column of
// `only` the table lacks.
class RecordValuesVisitor final : public ConstFieldVisitor {
public:
    RecordValuesVisitor(const TableInfo& t, std::vector<bool> wanted, QVariantMap& out)
        : t_(t), wanted_(std::move(wanted)), out_(out)
    {
    }
    void field(int i, const QString& v) override
    {
        if (wanted(i))
            out_.insert(t_.field(i).name, v.isNull() ? QStringLiteral("") : v);
    }
    void field(int i, qint32 v) override { if (wanted(i)) out_.insert(t_.field(i).name, qint64(v)); }
    void field(int i, qint64 v) override { if (wanted(i)) out_.insert(t_.field(i).name, v); }
    void field(int i, bool v) override { if (wanted(i)) out_.insert(t_.field(i).name, qint64(v ? 1 : 0)); }
    void field(int, const QByteArray&) override {}

private:
    bool wanted(int i) const { return wanted_[size_t(i)] && AppendRowVisitor::travels(t_.field(i).kind); }

    const TableInfo& t_;
    std::vector<bool> wanted_;
    QVariantMap& out_;
};

bool recordValues(const Record& r, const QStringList& only, qint64 id, QVariantMap* out)
{
    const TableInfo& t = r.tableInfo();
    std::vector<bool> wanted(size_t(t.fieldCount()), only.isEmpty());
    for (const QString& name : only) {
        const int i = t.fieldIndex(name);
        if (i < 0)
            return false;
        wanted[size_t(i)] = true;
    }
    RecordValuesVisitor v(t, std::move(wanted), *out);
    r.visit(v);
    if (id > 0)
        out->insert(QStringLiteral("ID"), id);
    return true;
}

// How a record's field reads a value of the wire object.
QString jsonText(const QJsonValue& j) { return j.isString() ? j.toString() : jsonToVariant(j).toString(); }
qint64 jsonNumber(const QJsonValue& j) { return j.isDouble() ? j.toInteger() : jsonToVariant(j).toLongLong(); }

// A value handed over as an object reads as it would after the trip
// through JSON.
QString variantText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : jsonText(variantToJson(v));
}
qint64 variantNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong ? v.toLongLong() : jsonNumber(variantToJson(v));
}

// Fills the record from the answer's named values in one pass over them:
// the wire object's, or an in-process answer's row.
template <class Value, QString (*text)(const Value&), qint64 (*number)(const Value&)>
class FromValuesVisitor final : public FieldVisitor {
public:
    explicit FromValuesVisitor(const TableInfo& t) : values_(size_t(t.fieldCount())), t_(t) {}
    void set(const QString& name, const Value& value)
    {
        const int i = t_.fieldIndex(name);
        if (i >= 0)
            values_[size_t(i)] = &value;
    }
    void field(int i, QString& v) override { if (const Value* x = at(i)) v = text(*x); }
    void field(int i, qint32& v) override { if (const Value* x = at(i)) v = qint32(number(*x)); }
    void field(int i, qint64& v) override { if (const Value* x = at(i)) v = number(*x); }
    void field(int i, bool& v) override { if (const Value* x = at(i)) v = number(*x) != 0; }
    void field(int, QByteArray&) override {}

private:
    const Value* at(int i) const { return values_[size_t(i)]; }
    std::vector<const Value*> values_;  // null: not in the answer
    const TableInfo& t_;
};

// A record as the server writes it: {"ID":n,"<column>":value,...}, every
// column that travels with the row once, in the table's order, texts as
// strings and every other kind as a whole number (Connection::retrieveJson).
// Read straight from the bytes, each name checked in place rather than
// looked up (a third of the client's work on a GET by ID went to the general
// parser and the look-ups); false for anything else (another order, an
// escape or a byte that is not UTF-8 in a text, a value of another type),
// which the general parser then reads as before.
bool readRecordInOrder(const QByteArray& body, Record& r)
{
    const TableInfo& t = r.tableInfo();
    const char* p = body.constData();
    const char* const end = p + body.size();
    const auto take = [&](const char* bytes, qsizetype n) {
        if (end - p < n || std::memcmp(p, bytes, size_t(n)) != 0)
            return false;
        p += n;
        return true;
    };
    const auto number = [&](qint64* out) {
        const auto [next, error] = std::from_chars(p, end, *out);
        if (error != std::errc() || next == p)
            return false;
        p = next;
        return true;
    };
    struct Value {
        const char* text = nullptr;
        qsizetype size = 0;
        qint64 number = 0;
    };
    std::vector<Value> values(size_t(t.fieldCount()));
    qint64 id = 0;
    if (!take("{\"ID\":", 6) || !number(&id))
        return false;
    for (int i : t.simpleFields()) {
        const QByteArray& key = t.jsonKey(i);
        if (!take(key.constData(), key.size()))
            return false;
        Value& v = values[size_t(i)];
        switch (t.field(i).kind) {
        case FieldKind::RawUTF8:
        case FieldKind::String:
        case FieldKind::DateTime: {
            if (!take("\"", 1))
                return false;
            const char* start = p;
            bool wide = false;
            while (p < end && *p != '"' && *p != '\\' && uchar(*p) >= 0x20) {
                wide |= uchar(*p) >= 0x80;
                ++p;
            }
            if (p == end || *p != '"' || (wide && !QByteArrayView(start, p - start).isValidUtf8()))
                return false;
            v.text = start;
            v.size = p - start;
            ++p;
            break;
        }
        default:
            if (!number(&v.number))
                return false;
        }
    }
    if (!take("}", 1) || p != end)
        return false;

    class Visitor final : public FieldVisitor {
    public:
        explicit Visitor(const std::vector<Value>& values) : values_(values) {}
        void field(int i, QString& v) override { v = utf8Text(at(i).text, at(i).size); }
        void field(int i, qint32& v) override { v = qint32(at(i).number); }
        void field(int i, qint64& v) override { v = at(i).number; }
        void field(int i, bool& v) override { v = at(i).number != 0; }
        void field(int, QByteArray&) override {}

    private:
        const Value& at(int i) const { return values_[size_t(i)]; }
        const std::vector<Value>& values_;
    } visitor(values);
    r.visit(visitor);
    r.ID = id;
    return true;
}

// Fills the record and its ID from a 200 answer to a record read.
void readRecord(const Response& resp, Record& r)
{
    const TableInfo& t = r.tableInfo();
    if (resp.table && resp.table->rowCount() == 1) {
        const ResultTable& table = *resp.table;
        FromValuesVisitor<QVariant, variantText, variantNumber> v(t);
        const QVariantList values = table.row(0);  // the visitor points into them
        for (int c = 0; c < table.columnCount(); ++c)
            v.set(table.columns()[c], values[c]);
        r.visit(v);
        r.ID = table.int64(0, QStringLiteral("ID"));
        return;
    }
    if (readRecordInOrder(resp.body, r))
        return;
    const QJsonObject o = QJsonDocument::fromJson(marksEscaped(resp.body)).object();
    FromValuesVisitor<QJsonValue, jsonText, jsonNumber> v(t);
    std::vector<QJsonValue> held;  // the visitor points into them
    held.reserve(size_t(o.size()));
    for (auto it = o.begin(); it != o.end(); ++it) {
        held.push_back(it.value());
        v.set(it.key(), held.back());
    }
    r.visit(v);
    r.ID = o.value(QStringLiteral("ID")).toInteger();
}

QJsonObject parseObject(const QByteArray& body)
{
    return QJsonDocument::fromJson(marksEscaped(body)).object();
}

}  // namespace

Response Transport::sendValues(const QByteArray&, const QByteArray&, const QVariantMap&)
{
    return Response::error(501, QStringLiteral("this transport sends bodies"));
}

Response InProcessTransport::sendValues(const QByteArray& method, const QByteArray& uri, const QVariantMap& values)
{
    try {
        Request r{method, uri, {}, Origin::InProcess, true};
        r.values = &values;
        return server_.handle(r);
    } catch (...) {
        return Response::error(500, QStringLiteral("the server failed"));
    }
}

Response InProcessTransport::send(const QByteArray& method, const QByteArray& uri, const QByteArray& body)
{
    try {
        return server_.handle(Request{method, uri, body, Origin::InProcess, true});
    } catch (...) {
        return Response::error(500, QStringLiteral("the server failed"));
    }
}

namespace {

// The HTTP client module, loaded once for the run: from beside the program,
// else from the build's program folder (tests and benchmarks run from
// folders of their own).
struct HttpClientModule {
    QvHttpOpen open = nullptr;
    QvHttpSend send = nullptr;
    QvHttpClose close = nullptr;
    QString error;
};

const HttpClientModule& httpClientModule()
{
    static const HttpClientModule loaded = [] {
        HttpClientModule m;
        QStringList folders{QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()};
#ifdef QV_BUILD_PROGRAM_DIR
        folders << QStringLiteral(QV_BUILD_PROGRAM_DIR);
#endif
        for (const QString& folder : folders) {
            QLibrary library(folder + QStringLiteral("/libqvhttpclient.so"));
            library.setLoadHints(QLibrary::PreventUnloadHint);
            m.open = reinterpret_cast<QvHttpOpen>(library.resolve("qvHttpOpen"));
            m.send = reinterpret_cast<QvHttpSend>(library.resolve("qvHttpSend"));
            m.close = reinterpret_cast<QvHttpClose>(library.resolve("qvHttpClose"));
            if (m.open && m.send && m.close) {
                m.error.clear();
                return m;
            }
            if (m.error.isEmpty())
                m.error = library.errorString();
        }
        m.open = nullptr;
        m.send = nullptr;
        m.close = nullptr;
        return m;
    }();
    return loaded;
}

}  // namespace

struct HttpTransport::Impl {
    void* client = nullptr;
    std::mutex mutex;
};

HttpTransport::HttpTransport(const QString& host, quint16 port, int connectTimeoutMs, int readTimeoutMs)
    : d_(std::make_unique<Impl>())
{
    if (const HttpClientModule& module = httpClientModule(); module.open)
        d_->client = module.open(host.toStdString().c_str(), port, connectTimeoutMs, readTimeoutMs);
}

HttpTransport::~HttpTransport()
{
    if (d_->client)
        httpClientModule().close(d_->client);
}

Response HttpTransport::send(const QByteArray& method, const QByteArray& uri, const QByteArray& body)
{
    return sendAccepting(method, uri, body, nullptr);
}

Response HttpTransport::sendListQuery(const QByteArray& method, const QByteArray& uri, const QByteArray& body)
{
    // JSON stays acceptable: a server from before the column-by-column form
    // answers it whatever is asked.
    static const QByteArray accept = QByteArray(ResultTable::kColumnsType) + ", application/json;q=0.5";
    return sendAccepting(method, uri, body, accept.constData());
}

Response HttpTransport::sendAccepting(const QByteArray& method, const QByteArray& uri, const QByteArray& body,
                                      const char* accept)
{
    std::lock_guard<std::mutex> l(d_->mutex);
    if (!d_->client)
        return Response::error(0, QStringLiteral("No HTTP client: ") + httpClientModule().error);
    const std::string path = "/" + uri.toStdString();
    const QvHttpAnswer& a = *httpClientModule().send(d_->client, method.constData(), path.c_str(), body.constData(),
                                                     size_t(body.size()), accept);
    if (!a.answered)
        return Response::error(0, QString::fromUtf8(a.error));
    Response out;
    out.status = a.status;
    // The first of each by name in any case, as the library looks them up;
    // the others are kept as they came.
    out.contentType.clear();
    bool typeFound = false;
    bool stateFound = false;
    for (std::size_t i = 0; i < a.headerCount; ++i) {
        const char* name = a.headerNames[i];
        const char* value = a.headerValues[i];
        if (!typeFound && qstricmp(name, "Content-Type") == 0) {
            out.contentType = QByteArray(value);
            typeFound = true;
        }
        if (!stateFound && qstricmp(name, "Server-InternalState") == 0) {
            out.state = QByteArray(value).toULongLong();
            stateFound = true;
        }
        if (qstrcmp(name, "Content-Type") != 0 && qstrcmp(name, "Content-Length") != 0 &&
            qstrcmp(name, "Keep-Alive") != 0 && qstrcmp(name, "Connection") != 0)
            out.headers.append({QByteArray(name), QByteArray(value)});
    }
    // A list in columns is read from the module's bytes, which hold it until
    // the next request, without a copy of the whole answer first. Bytes that
    // are not a table are handed up as they are, for the caller to refuse.
    const QByteArray bytes = QByteArray::fromRawData(a.body, qsizetype(a.bodyLength));
    if (accept && out.status == 200 && out.contentType.startsWith(ResultTable::kColumnsType)) {
        auto table = std::make_shared<ResultTable>();
        if (ResultTable::fromColumns(bytes, table.get())) {
            out.table = std::move(table);
            return out;
        }
    }
    out.body = QByteArray(bytes.constData(), bytes.size());
    return out;
}

RestClient::RestClient(const Model& model, std::unique_ptr<Transport> transport)
    : model_(model), transport_(std::move(transport)) {}

RestClient::~RestClient() { logout(); }

bool RestClient::login(const QString& user, const QString& password)
{
    if (!loginDigest(user, model_.passwordDigest(password)))
        return false;
    retryUser_ = user;
    retryPassword_ = password;
    retryIsDigest_ = false;
    return true;
}

bool RestClient::loginWithDigest(const QString& user, const QString& digest)
{
    if (!loginDigest(user, digest))
        return false;
    retryUser_ = user;
    retryPassword_ = digest;
    retryIsDigest_ = true;
    return true;
}

bool RestClient::loginDigest(const QString& user, const QString& digest)
{
    const QByteArray base = model_.root().toUtf8() + "/Auth?UserName=" + enc(user);
    const Response challenge = transport_->send("GET", base, {});
    lastStatus_ = challenge.status;
    if (challenge.status != 200) {
        lastError_ = parseObject(challenge.body).value(QStringLiteral("error")).toString();
        return false;
    }
    const QByteArray serverNonce = parseObject(challenge.body).value(QStringLiteral("nonce")).toString().toLatin1();
    const QByteArray clientNonce = wire::randomBytes(16).toHex();
    const QByteArray proof = wire::loginProof(digest.toLatin1(), serverNonce, clientNonce);
    const Response answer = transport_->send(
        "GET", base + "&ServerNonce=" + serverNonce + "&ClientNonce=" + clientNonce + "&Proof=" + proof, {});
    lastStatus_ = answer.status;
    const QJsonObject o = parseObject(answer.body);
    if (answer.status != 200) {
        lastError_ = o.value(QStringLiteral("error")).toString();
        return false;
    }
    // Only now is the previous session given up.
    logout();
    session_ = quint32(o.value(QStringLiteral("session")).toInteger());
    key_ = wire::sessionKey(digest.toLatin1(), serverNonce, clientNonce);
    counter_ = 0;
    const QJsonObject u = o.value(QStringLiteral("user")).toObject();
    userId_ = u.value(QStringLiteral("id")).toInteger();
    groupId_ = u.value(QStringLiteral("group")).toInteger();
    logonName_ = u.value(QStringLiteral("logonName")).toString();
    return true;
}

void RestClient::logout()
{
    if (session_ == 0)
        return;
    requestOnce("GET", model_.root().toUtf8() + "/Auth?Session=" + QByteArray::number(session_), {});
    session_ = 0;
    key_.clear();
    userId_ = groupId_ = 0;
    logonName_.clear();
}

QByteArray RestClient::signedTarget(const QByteArray& method, const QByteArray& uri, const QByteArray& body)
{
    if (session_ == 0)
        return uri;
    ++counter_;
    return uri + (uri.contains('?') ? '&' : '?') + QByteArray(wire::kSignatureParameter) + '='
           + wire::signRequest(key_, session_, counter_, method, uri, body);
}

Response RestClient::requestOnce(const QByteArray& method, const QByteArray& uri, const QByteArray& body,
                                 QByteArray* givenUp, bool listQuery, const QVariantMap* values)
{
    const QByteArray target = signedTarget(method, uri, body);
    Response r = values      ? transport_->sendValues(method, target, *values)
                 : givenUp   ? transport_->sendGivingUp(method, target, *givenUp)
                 : listQuery ? transport_->sendListQuery(method, target, body)
                             : transport_->send(method, target, body);
    lastStatus_ = r.status;
    if (r.status == 507 || r.status == 413)
        tooLarge_ = true;
    if (r.status < 200 || r.status >= 300)
        lastFailedStatus_ = r.status;
    lastError_ = r.status >= 200 && r.status < 300 ? QString()
                                                   : parseObject(r.body).value(QStringLiteral("error")).toString();
    if (r.status == 0 && lastError_.isEmpty())
        lastError_ = QStringLiteral("the server cannot be reached");
    if (r.status < 200 || r.status >= 300)
        lastFailureFoundNoRow_ = r.status == 404 && lastError_ == QLatin1String(wire::kNoSuchRecord);
    return r;
}

Response RestClient::request(const QByteArray& method, const QByteArray& uri, const QByteArray& body)
{
    return requestWith(method, uri, body, nullptr);
}

Response RestClient::requestWith(const QByteArray& method, const QByteArray& uri, const QByteArray& body,
                                 QByteArray* givenUp, bool listQuery, const QVariantMap* values)
{
    // A refused login is answered before the body is read: a body given up
    // goes again as it was.
    Response r = requestOnce(method, uri, body, givenUp, listQuery, values);
    for (int attempt = 1; r.status == 401 && onAuthenticationFailed && attempt <= authenticationRetries; ++attempt) {
        QString user = retryUser_;
        QString password = retryPassword_;
        if (!onAuthenticationFailed(attempt, user, password))
            break;
        const bool same = user == retryUser_ && password == retryPassword_;
        const bool ok = same && retryIsDigest_ ? loginWithDigest(user, password) : login(user, password);
        if (ok)
            r = requestOnce(method, uri, body, givenUp, listQuery, values);
    }
    return r;
}

QByteArray RestClient::recordUri(const TableInfo& t, qint64 id) const
{
    return model_.root().toUtf8() + '/' + t.name().toUtf8() + '/' + QByteArray::number(id);
}

std::optional<Response> RestClient::sendRecord(const QByteArray& method, const QByteArray& uri, const Record& r,
                                               const QStringList& only, qint64 id)
{
    if (transport_->takesValues()) {
        QVariantMap values;
        if (!recordValues(r, only, id, &values))
            return std::nullopt;
        return requestWith(method, uri, {}, nullptr, false, &values);
    }
    QByteArray body;
    if (!recordText(r, only, id, &body))
        return std::nullopt;
    return request(method, uri, body);
}

qint64 RestClient::add(Record& r, bool withBlobs)
{
    const TableInfo& t = r.tableInfo();
    const Response resp = *sendRecord("POST", model_.root().toUtf8() + '/' + t.name().toUtf8(), r, {}, r.ID);
    if (resp.status != 201)
        return 0;
    r.ID = parseObject(resp.body).value(QStringLiteral("ID")).toInteger();
    if (withBlobs && t.hasBlobs() && !updateBlobs(r))
        return 0;
    return r.ID;
}

bool RestClient::update(const Record& r, const QStringList& fields)
{
    const std::optional<Response> resp = sendRecord("PUT", recordUri(r.tableInfo(), r.ID), r, fields, 0);
    if (!resp) {
        lastError_ = QStringLiteral("unknown column");
        return false;
    }
    return resp->status == 200;
}

std::optional<QByteArray> RestClient::rowVersion(const TableInfo& t, qint64 id)
{
    const Response resp = request("GET", recordUri(t, id) + "?version=1");
    if (resp.status != 200)
        return std::nullopt;
    const QByteArray version = parseObject(resp.body).value(QStringLiteral("version")).toString().toLatin1();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

bool RestClient::touchIfUnchanged(const TableInfo& t, qint64 id, const QByteArray& version)
{
    return request("PUT", recordUri(t, id) + "?version=" + enc(QString::fromLatin1(version)), "{}").status == 200;
}

bool RestClient::remove(const TableInfo& t, qint64 id)
{
    return request("DELETE", recordUri(t, id)).status == 200;
}

bool RestClient::retrieve(qint64 id, Record& r)
{
    const Response resp = request("GET", recordUri(r.tableInfo(), id));
    if (resp.status != 200)
        return false;
    readRecord(resp, r);
    return true;
}

bool RestClient::retrieveWhere(Record& r, const QString& where, const QVariantList& values)
{
    const TableInfo& t = r.tableInfo();
    const QByteArray uri = model_.root().toUtf8() + '/' + t.name().toUtf8() + "?where=" + enc(where)
                         + "&values=" + enc(QString::fromUtf8(toJson(variantsToJson(values))));
    const Response resp = request("GET", uri);
    if (resp.status != 200)
        return false;
    readRecord(resp, r);
    return true;
}

bool RestClient::retrieveBlob(const TableInfo& t, qint64 id, const QString& field, QByteArray* out)
{
    const Response resp = request("GET", recordUri(t, id) + '/' + field.toUtf8());
    if (resp.status != 200)
        return false;
    *out = resp.body;
    return true;
}

bool RestClient::updateBlob(const TableInfo& t, qint64 id, const QString& field, const QByteArray& data)
{
    return request("PUT", recordUri(t, id) + '/' + field.toUtf8(), data).status == 200;
}


bool RestClient::retrieveBlobs(Record& r)
{
    const TableInfo& t = r.tableInfo();
    BlobFieldVisitor v([&](int i, QByteArray& data) { return retrieveBlob(t, r.ID, t.field(i).name, &data); });
    r.visit(v);
    return v.ok;
}

bool RestClient::updateBlobs(const Record& r)
{
    const TableInfo& t = r.tableInfo();
    std::unique_ptr<Record> copy = r.clone();
    BlobFieldVisitor v([&](int i, QByteArray& data) { return updateBlob(t, r.ID, t.field(i).name, data); });
    copy->visit(v);
    return v.ok;
}

namespace {

// A batch's text (docs/PROTOCOL.md, "Batches"), written as the rows are
// visited: by table, each run of rows of one table under one list of its
// columns, or one object per row, as servers before batches by table take it.
QByteArray batchText(const std::vector<Record*>& records, bool byTable, bool releaseTexts = false)
{
    BatchText body;
    BatchSizeVisitor expected;
    for (const Record* r : records)
        r->visit(expected);
    body.reserve(expected.size + 1024);
    if (byTable)
        body.append("{\"tables\":[", 11);
    else
        body.append('[');
    for (size_t first = 0; first < records.size();) {
        const TableInfo& t = records[first]->tableInfo();
        size_t end = first;
        bool withId = false;
        for (; end < records.size() && &records[end]->tableInfo() == &t; ++end)
            withId = withId || records[end]->ID > 0;
        const std::vector<QByteArray> names = AppendRowVisitor::namesOf(t, byTable);
        const QByteArray u = t.name().toUtf8();
        QByteArray head = "{\"table\":";
        appendJsonString(head, u.constData(), u.size());
        if (byTable) {
            head.append(",\"fields\":[");
            bool none = true;
            for (int c = 0; c < t.fieldCount(); ++c) {
                if (!AppendRowVisitor::travels(t.field(c).kind))
                    continue;
                if (!none)
                    head.append(',');
                none = false;
                const QByteArray n = t.field(c).name.toUtf8();
                appendJsonString(head, n.constData(), n.size());
            }
            if (withId)
                head.append(none ? "\"ID\"" : ",\"ID\"");
            head.append("],\"rows\":[");
            if (first > 0)
                body.append(',');
            body.append(head);
        } else {
            head.append(",\"values\":{");
        }
        for (size_t k = first; k < end; ++k) {
            const Record* r = records[k];
            if (byTable) {
                if (k > first)
                    body.append(',');
                body.append('[');
            } else {
                if (k > 0)
                    body.append(',');
                body.append(head);
            }
            AppendRowVisitor v(names, body);
            if (releaseTexts) {
                ReleasingRowVisitor releasing(v);
                records[k]->visit(releasing);
            } else {
                r->visit(v);
            }
            if (byTable ? withId : r->ID > 0)
                v.id(r->ID, byTable);
            if (byTable)
                body.append(']');
            else
                body.append("}}", 2);
        }
        if (byTable)
            body.append("]}", 2);
        first = end;
    }
    if (byTable)
        body.append("]}", 2);
    else
        body.append(']');
    return body.take();
}

// The rows of a batch by table as one object each, as servers from before
// batches by table take them: the same names and values, an ID only where
// the row asks for one.
QByteArray rowObjectsText(const QByteArray& byTable)
{
    QJsonArray rows;
    const QJsonArray runs = QJsonDocument::fromJson(byTable).object().value(QStringLiteral("tables")).toArray();
    for (const QJsonValue& run : runs) {
        const QJsonObject o = run.toObject();
        const QJsonArray fields = o.value(QStringLiteral("fields")).toArray();
        for (const QJsonValue& row : o.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray cells = row.toArray();
            QJsonObject values;
            for (qsizetype c = 0; c < fields.size() && c < cells.size(); ++c) {
                const QString name = fields[c].toString();
                if (name != QLatin1String("ID") || cells[c].toInteger() > 0)
                    values.insert(name, cells[c]);
            }
            rows.append(QJsonObject{{QStringLiteral("table"), o.value(QStringLiteral("table"))},
                                    {QStringLiteral("values"), values}});
        }
    }
    return toJson(rows);
}

}  // namespace

bool RestClient::batchAdd(const std::vector<Record*>& records)
{
    return sendBatch(records, false);
}

bool RestClient::batchAddReleasingTexts(const std::vector<Record*>& records)
{
    return sendBatch(records, true);
}

bool RestClient::sendBatch(const std::vector<Record*>& records, bool releaseTexts)
{
    const QByteArray uri = model_.root().toUtf8() + "/Batch";
    QByteArray body = batchText(records, true, releaseTexts);
    // The body is given up to the transport: the server may rewrite it in
    // place once it has read it whole, which it does only for a batch it
    // takes, so the fall-back below still reads it as written.
    Response resp = requestWith("POST", uri, body, &body);
    // A server from before batches by table refuses one as it refuses any
    // body that is no array: the rows go again, one object each (made from
    // the body when the records' texts are gone).
    if (resp.status == 400 && lastError_ == QLatin1String("a batch is a JSON array")) {
        const QByteArray rows = releaseTexts ? rowObjectsText(body) : batchText(records, false);
        body = QByteArray();
        resp = request("POST", uri, rows);
    }
    body = QByteArray();
    if (resp.status != 200)
        return false;
    const QJsonArray ids = parseObject(resp.body).value(QStringLiteral("ids")).toArray();
    if (ids.size() != qsizetype(records.size()))
        return false;
    for (size_t i = 0; i < records.size(); ++i)
        records[i]->ID = ids[qsizetype(i)].toInteger();
    return true;
}

std::optional<ResultTable> RestClient::query(const QString& sql, const QVariantList& values)
{
    QJsonObject o;
    o.insert(QStringLiteral("sql"), sql);
    o.insert(QStringLiteral("values"), variantsToJson(values));
    Response resp = requestWith("POST", model_.root().toUtf8(), toJson(o), nullptr, true);
    if (resp.status != 200)
        return std::nullopt;
    if (resp.table) {
        // Taken, not copied, when nothing else holds it.
        if (resp.table.use_count() == 1)
            return std::move(*resp.table);
        return *resp.table;
    }
    // The answer's type says its form; a server that does not know the
    // column-by-column one answers JSON.
    const bool columns = resp.contentType.startsWith(ResultTable::kColumnsType);
    ResultTable table;
    if (!(columns ? ResultTable::fromColumns(resp.body, &table) : ResultTable::fromJson(resp.body, &table))) {
        // Never a part of the rows taken for all of them.
        lastError_ = QStringLiteral("the list answer could not be read");
        return std::nullopt;
    }
    return table;
}

bool RestClient::refresh(CachedQuery& q, bool* changed, bool force)
{
    *changed = false;
    const auto now = state();
    if (!now)
        return false;
    if (q.state != 0 && *now == q.state && !force)
        return true;
    auto rows = query(q.sql, q.values);
    if (!rows)
        return false;
    *changed = q.state == 0 || *rows != q.table;
    q.table = std::move(*rows);
    // The counter read before the query: a write in between is seen next time.
    q.state = *now;
    return true;
}

bool RestClient::transactionBegin(const TableInfo& t)
{
    tooLarge_ = false;
    return request("BEGIN", model_.root().toUtf8() + '/' + t.name().toUtf8()).status == 200;
}

bool RestClient::commit(const TableInfo& t)
{
    return request("END", model_.root().toUtf8() + '/' + t.name().toUtf8()).status == 200;
}

bool RestClient::rollback(const TableInfo& t)
{
    return request("ABORT", model_.root().toUtf8() + '/' + t.name().toUtf8()).status == 200;
}

QString RestClient::callService(const QString& name, const QList<QPair<QString, QString>>& params)
{
    QByteArray uri = model_.root().toUtf8() + '/' + enc(name);
    for (int i = 0; i < params.size(); ++i)
        uri += (i == 0 ? '?' : '&') + enc(params[i].first) + '=' + enc(params[i].second);
    const Response resp = request("GET", uri);
    if (resp.status != 200)
        return QString();
    const QJsonValue result = parseObject(resp.body).value(QStringLiteral("result"));
    return result.isDouble() ? QString::number(result.toInteger()) : result.toString();
}

int RestClient::postService(const QString& name, const QByteArray& body, QJsonObject* answer)
{
    const Response resp = request("POST", model_.root().toUtf8() + '/' + enc(name), body);
    if (answer)
        *answer = parseObject(resp.body);
    return resp.status;
}

bool RestClient::recordsUpdate(const QString& table, const QString& condition, const QVariantList& conditionValues,
                               const QStringList& columns, const QStringList& values)
{
    QJsonArray c, d;
    for (const QString& s : columns)
        c.append(s);
    for (const QString& s : values)
        d.append(s);
    QList<QPair<QString, QString>> params = {
        {QStringLiteral("a"), table},
        {QStringLiteral("b"), condition},
        {QStringLiteral("c"), QString::fromUtf8(toJson(c))},
        {QStringLiteral("d"), QString::fromUtf8(toJson(d))},
        {QStringLiteral("f"), QStringLiteral("json")},
    };
    if (!conditionValues.isEmpty())
        params.append({QStringLiteral("e"), QString::fromUtf8(toJson(variantsToJson(conditionValues)))});
    return callService(QStringLiteral("ServiceRecordsUpdate"), params) == QLatin1String("200");
}

bool RestClient::recordsDelete(const QString& table, const QString& condition, const QVariantList& conditionValues)
{
    QList<QPair<QString, QString>> params = {{QStringLiteral("a"), table}, {QStringLiteral("b"), condition}};
    if (!conditionValues.isEmpty())
        params.append({QStringLiteral("e"), QString::fromUtf8(toJson(variantsToJson(conditionValues)))});
    return callService(QStringLiteral("ServiceRecordsDelete"), params) == QLatin1String("200");
}

std::optional<quint64> RestClient::state()
{
    const Response resp = request("STATE", model_.root().toUtf8());
    if (resp.status != 200)
        return std::nullopt;
    return quint64(parseObject(resp.body).value(QStringLiteral("state")).toInteger());
}

}  // namespace orm
