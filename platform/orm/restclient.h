#pragma once

#include "platform/orm/model.h"
#include "platform/orm/record.h"
#include "platform/orm/restserver.h"
#include "platform/orm/resulttable.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orm {

// How a client's requests reach a server.
class Transport {
public:
    virtual ~Transport() = default;
    // Never throws: a request that cannot be sent answers a status of 0 or 5xx.
    virtual Response send(const QByteArray& method, const QByteArray& uri, const QByteArray& body) = 0;
    // The same for a body the caller gives up: the transport may rewrite
    // its bytes while the request runs.
    virtual Response sendGivingUp(const QByteArray& method, const QByteArray& uri, QByteArray& body)
    {
        return send(method, uri, body);
    }
    // The same for a list query, whose answer the caller reads in either
    // form (docs/PROTOCOL.md): a transport that can asks for the
    // column-by-column one, and the server may still answer JSON.
    virtual Response sendListQuery(const QByteArray& method, const QByteArray& uri, const QByteArray& body)
    {
        return send(method, uri, body);
    }
    // Whether a record's add and update may go as their values (sendValues)
    // instead of a JSON body: only to a server of this process.
    virtual bool takesValues() const { return false; }
    // The request with `values` in place of a body (Request::values).
    virtual Response sendValues(const QByteArray& method, const QByteArray& uri, const QVariantMap& values);
};

// Hands each request to a server object of this process, on the caller's thread.
class InProcessTransport : public Transport {
public:
    explicit InProcessTransport(RestServer& server) : server_(server) {}
    Response send(const QByteArray& method, const QByteArray& uri, const QByteArray& body) override;
    bool takesValues() const override { return true; }
    Response sendValues(const QByteArray& method, const QByteArray& uri, const QVariantMap& values) override;

private:
    RestServer& server_;
};

// Sends each request over HTTP/1.1 with keep-alive; blocking, with time-outs.
class HttpTransport : public Transport {
public:
    HttpTransport(const QString& host, quint16 port, int connectTimeoutMs = 5000, int readTimeoutMs = 30000);
    ~HttpTransport() override;
    Response send(const QByteArray& method, const QByteArray& uri, const QByteArray& body) override;
    Response sendListQuery(const QByteArray& method, const QByteArray& uri, const QByteArray& body) override;

private:
    // `accept`, when set, goes as the Accept header; a list query's answer in
    // the column-by-column form is then read into the answer's table.
    Response sendAccepting(const QByteArray& method, const QByteArray& uri, const QByteArray& body,
                           const char* accept);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A list query kept with its SQL, brought up to date only when the server's
// change counter moved.
struct CachedQuery {
    QString sql;
    QVariantList values;
    ResultTable table;
    quint64 state = 0;  // 0: never run
};

// The client the pages use, the same over every transport: logs in, signs
// every request, and turns records into requests and answers back into
// records. Not shared between threads: give each thread its own client.
class RestClient {
public:
    // Called when the server refuses a request as unauthorised (its session
    // ended or timed out) with the attempt number; it may change the user
    // name and password, and answers whether to log in again and repeat.
    using AuthenticationFailedHandler = std::function<bool(int attempt, QString& user, QString& password)>;

    RestClient(const Model& model, std::unique_ptr<Transport> transport);
    ~RestClient();  // ends the session
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    const Model& model() const { return model_; }

    // Logs in with a password, or with the password's digest. A failed login
    // keeps the session that was open before it.
    bool login(const QString& user, const QString& password);
    bool loginWithDigest(const QString& user, const QString& digest);
    void logout();
    bool isLoggedIn() const { return session_ != 0; }
    qint64 userId() const { return userId_; }
    qint64 groupId() const { return groupId_; }
    QString logonName() const { return logonName_; }

    AuthenticationFailedHandler onAuthenticationFailed;
    int authenticationRetries = 3;

    // Records.
    qint64 add(Record& r, bool withBlobs = false);
    bool update(const Record& r, const QStringList& fields = {});
    bool remove(const TableInfo& table, qint64 id);
    bool retrieve(qint64 id, Record& r);
    bool retrieveWhere(Record& r, const QString& where, const QVariantList& values = {});
    bool retrieveBlob(const TableInfo& table, qint64 id, const QString& field, QByteArray* out);
    bool updateBlob(const TableInfo& table, qint64 id, const QString& field, const QByteArray& data);
    bool retrieveBlobs(Record& r);
    bool updateBlobs(const Record& r);
    // The version of a stored row, a digest that every write changing the
    // row changes (docs/PROTOCOL.md). Nothing when it cannot be read;
    // lastStatus() is then 404 when there is no such row.
    std::optional<QByteArray> rowVersion(const TableInfo& table, qint64 id);
    // Sets the row's modification stamp (and writes nothing else) only
    // while the stored row still has `version`; otherwise nothing is written
    // and lastStatus() is 412 (the row was changed) or 404 (it is gone).
    bool touchIfUnchanged(const TableInfo& table, qint64 id, const QByteArray& version);
    // All or nothing, in one request; sets each record's ID.
    bool batchAdd(const std::vector<Record*>& records);
    // The same for records the caller needs only the IDs of: each text is
    // emptied as soon as it is written into the request, so a record of a
    // long text is not held as UTF-16 and as the request at once. The records
    // keep their other columns; their texts are empty, whatever the answer.
    bool batchAddReleasingTexts(const std::vector<Record*>& records);

    // A read-only list query with bound values.
    std::optional<ResultTable> query(const QString& sql, const QVariantList& values = {});
    // Runs the query the first time; afterwards only when the change counter
    // moved. `changed` tells whether the rows differ from the cached ones.
    bool refresh(CachedQuery& q, bool* changed, bool force = false);

    bool transactionBegin(const TableInfo& table);
    bool commit(const TableInfo& table);
    bool rollback(const TableInfo& table);

    // A service call: GET root/<name>?<params>. Answers the "result" text of
    // a 200 answer, else the empty text.
    QString callService(const QString& name, const QList<QPair<QString, QString>>& params);
    // A service that takes a JSON body: POST root/<name>. Answers the status
    // and, when there is one, the answer's JSON object.
    int postService(const QString& name, const QByteArray& body, QJsonObject* answer = nullptr);
    // The two record services, with columns, values and the condition's own
    // values travelling as JSON lists (f=json).
    bool recordsUpdate(const QString& table, const QString& condition, const QVariantList& conditionValues,
                       const QStringList& columns, const QStringList& values);
    bool recordsDelete(const QString& table, const QString& condition, const QVariantList& conditionValues);

    std::optional<quint64> state();

    int lastStatus() const { return lastStatus_; }
    QString lastError() const { return lastError_; }
    // Whether a request since the last transactionBegin() was refused as too
    // large to store or to answer (507, or 413 for its body), whatever the requests after it
    // answered (the rollback of the save it stopped): a window then says
    // what was too large, not that the database cannot be reached.
    bool refusedAsTooLarge() const { return tooLarge_; }
    // The status of the latest request that did not succeed (0 when none
    // reached the server), kept through the successful requests after it
    // (the rollback that follows a refused write), so a window can tell why
    // its work failed.
    int lastFailedStatus() const { return lastFailedStatus_; }
    // Whether that request named a row by its ID and the server has no such
    // row (404 "no such record"): another session deleted it. A 404 for a
    // table, a blob column or a service's refusal is not this.
    bool lastFailureFoundNoRow() const { return lastFailureFoundNoRow_; }

    // The target of a request signed as this client would send it, and
    // counted as sent: for a load generator that sends the requests itself,
    // in the order they were signed. Unsigned without a session.
    QByteArray signedTarget(const QByteArray& method, const QByteArray& uri, const QByteArray& body = {});

private:
    Response request(const QByteArray& method, const QByteArray& uri, const QByteArray& body = {});
    bool sendBatch(const std::vector<Record*>& records, bool releaseTexts);
    // `givenUp`, when set, is `body` itself, which the transport may then
    // rewrite; `listQuery` sends it as a list query (Transport::sendListQuery);
    // `values`, when set, go in place of the (empty) body.
    Response requestOnce(const QByteArray& method, const QByteArray& uri, const QByteArray& body,
                         QByteArray* givenUp = nullptr, bool listQuery = false, const QVariantMap* values = nullptr);
    Response requestWith(const QByteArray& method, const QByteArray& uri, const QByteArray& body, QByteArray* givenUp,
                         bool listQuery = false, const QVariantMap* values = nullptr);
    // A record's add or update: its values to a transport that takes them,
    // else its JSON body; an unknown column in `only` sends nothing.
    std::optional<Response> sendRecord(const QByteArray& method, const QByteArray& uri, const Record& r,
                                       const QStringList& only, qint64 id);
    bool loginDigest(const QString& user, const QString& digest);
    QByteArray recordUri(const TableInfo& t, qint64 id) const;

    const Model& model_;
    std::unique_ptr<Transport> transport_;
    quint32 session_ = 0;
    QByteArray key_;
    quint64 counter_ = 0;
    qint64 userId_ = 0;
    qint64 groupId_ = 0;
    QString logonName_;
    QString retryUser_, retryPassword_;
    bool retryIsDigest_ = false;
    int lastStatus_ = 0;
    int lastFailedStatus_ = 0;
    bool lastFailureFoundNoRow_ = false;
    QString lastError_;
    bool tooLarge_ = false;
};

}  // namespace orm
