#pragma once

#include "platform/orm/authentication.h"
#include "platform/orm/database.h"
#include "platform/orm/loginthrottle.h"
#include "platform/orm/requestgate.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/sessions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orm {

enum class Origin { InProcess, Http };

struct Request {
    QByteArray method;  // GET, POST, PUT, DELETE, or BEGIN, END, ABORT, STATE
    QByteArray uri;     // "root/Contacts/5?...", the signature as its last parameter
    QByteArray body;
    Origin origin = Origin::InProcess;
    // An in-process caller that takes result tables as objects: a list query
    // then answers with `table` and no JSON body.
    bool wantsObjects = false;
    // A caller over HTTP whose Accept header names the column-by-column form
    // of list answers (ResultTable::kColumnsType): a list query then answers
    // in that form, every other request as before.
    bool acceptsColumns = false;
    // The peer's address as the transport saw it ("127.0.0.1"); empty in-process.
    QByteArray peer;
    // The bytes of `body` when its caller gave them up (the in-process
    // entry's callers do): a batch's long texts are then put back into them
    // in place of their escaped form once read, instead of held beside them.
    char* writableBody = nullptr;
    // A record's add or update from a client of this process: its values as
    // the JSON body would give them, handed over as they stand (the body is
    // then empty), so a long text is neither escaped nor parsed back. Only
    // InProcessTransport sets it; a request from the network or from the
    // in-process entry never carries one.
    const QVariantMap* values = nullptr;
};

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=UTF-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    quint64 state = 0;  // the change counter after the request
    // A list query's rows, when the caller wants objects (or the transport
    // read them from an answer in columns); the one holder of the answer may
    // take them.
    std::shared_ptr<ResultTable> table;
    // Over HTTP, a body sent from pieces of memory that `keeper` holds (a
    // list's columns where its table holds them) in place of `body`, which
    // is then empty.
    std::vector<QByteArrayView> pieces;
    std::shared_ptr<const void> keeper;

    static Response json(int status, const QByteArray& body);
    static Response error(int status, const QString& message);
    // {"result":N} with HTTP status N: the answer of the record services.
    static Response result(int status);
};

// What a service receives: its URL parameters, names lower-cased, values decoded.
struct ServiceCall {
    QMap<QString, QString> params;
    Session session;
    Origin origin = Origin::InProcess;
    QByteArray body;
};

// The server side of the database protocol (docs/PROTOCOL.md): one router for
// in-process calls, the HTTP server and the import library's entry point.
// Every request but the login exchange must carry a valid session signature;
// each group's rights are enforced per table and verb.
class RestServer {
public:
    using ServiceHandler = std::function<Response(const ServiceCall&)>;

    struct Options {
        // How long a write waits for another session's transaction to end.
        int transactionWaitMs = 5000;
        // Accounts that may log in only in-process (never over HTTP). Over
        // HTTP their login is refused with the answer of a wrong password,
        // whatever the password, so the answer tells nothing about it.
        std::function<bool(const AuthAccount&)> localOnlyAccount;
        // What one request's statements may cost before SQLite stops them:
        // wall-clock time and virtual-machine steps (the request answers
        // 503), and memory (507). Over HTTP a read's values are also kept
        // within the answer limit.
        StatementBudget statementBudget{5000, 2'000'000'000, qint64(128) << 20};
        // The largest answer a read sends; a larger one answers 507. Sized
        // from the largest value a window stores: a note holding a picture
        // at the rich-text editor's 32 MiB limit, which RTF writes as
        // hexadecimal lines, 65 MiB of text and more as JSON.
        qint64 answerLimitBytes = qint64(96) << 20;
        // A transaction left without a request from its session this long is
        // rolled back; the session's next request answers 409 and says so.
        int idleTransactionMs = 30000;
        // What a session's account may reach beyond its group's rights,
        // asked once per request of the session (null: nothing further).
        std::function<std::shared_ptr<const TableReach>(const Session&)> reachOf;
        // Whether a list query answers column by column to a caller that
        // asks for it; off, every list answer is JSON, as a server from
        // before that form answers.
        bool columnAnswers = true;
    };

    RestServer(Database& db, Options options);
    explicit RestServer(Database& db) : RestServer(db, Options()) {}
    virtual ~RestServer();
    RestServer(const RestServer&) = delete;
    RestServer& operator=(const RestServer&) = delete;

    Response handle(const Request& request);

    // Whether a request's body may be read at all, decided from its method,
    // its target and the session its signature names, before a byte of the
    // body arrives (the signature itself is checked once the body is there):
    // nullopt to read it, else the answer to send at once, 403 when the
    // session may not make this request. A request whose session is not
    // known, and one whose tables only the body names (a list query, a
    // batch), are left to the router.
    std::optional<Response> refuseBeforeBody(const QByteArray& method, const QByteArray& target);

    // Services answer at root/<name>, found without regard to case. A service
    // runs while no other session's transaction is open.
    void registerService(const QString& name, ServiceHandler handler);

    Database& database() { return db_; }
    // Whether `session` holds the open transaction (read without waiting).
    bool holdsTransaction(quint32 session) const { return session != 0 && txOwnerSeen_ == session; }
    SessionManager& sessions() { return sessions_; }
    // How many in-process callers run a request at a time (requestgate.h):
    // one per core unless set.
    RequestGate& inProcessGate() { return gate_; }
    LoginThrottle& loginThrottle() { return throttle_; }
    quint64 state() const;
    void setTransactionWaitMs(int ms) { options_.transactionWaitMs = ms; }
    // Set before the server answers its first request.
    Options& options() { return options_; }

    // Runs `work` as a write of `session`: it waits (bounded) for another
    // session's transaction to end, and inside a transaction of its own
    // unless the session holds one. `work` answers whether to keep its changes.
    // The memory budget of its statements grows by three times the largest
    // value a request may store, or `carriedBytes` (the values the request
    // brings) when more: SQLite writes a row whole. A write the budget stops
    // answers 507 and is undone; when SQLite gave up the session's whole
    // transaction for it, the session is no longer in one and its next
    // request answers 409 saying so. `steps` tells whether `work` is one
    // statement that writes one row (no savepoint; its changed pages are
    // written out early) or may be several.
    enum class WriteSteps { One, Several };
    bool runWrite(quint32 session, const std::function<bool()>& work, int* status, qint64 carriedBytes = 0,
                  WriteSteps steps = WriteSteps::Several);

    // Ends every session whose time ran out, rolling back its transaction.
    void sweepExpiredSessions();

protected:
    // 503: a statement ran past the budget and was stopped.
    Response stoppedAnswer() const;

private:
    Response dispatch(const Request& r, const QByteArray& uri, const Session& s);
    Response handleAuth(const Request& r, const QMap<QString, QString>& params);
    Response handleQuery(const Request& r, const Session& s);
    Response handleTable(const Request& r, const QString& table, const QMap<QString, QString>& params, const Session& s);
    Response handleRecord(const Request& r, const QString& table, qint64 id, const QMap<QString, QString>& params,
                          const Session& s);
    Response handleBlob(const Request& r, const QString& table, qint64 id, const QString& field, const Session& s);
    Response handleBatch(const Request& r, const Session& s);
    Response handleTransaction(const QByteArray& method, const QString& table, const Session& s);
    void endSession(quint32 id);
    bool waitForTransaction(std::unique_lock<std::mutex>& lock, quint32 session);
    // Rolls back the open transaction when its session let it idle too long;
    // under txMutex_.
    void endIdleTransaction();
    void setTxOwner(quint32 session);
    // Notes the session's activity; false, with the reason, when its
    // transaction was rolled back since its last request (for idling, or by
    // SQLite after a failed write); told once.
    bool touchTransaction(quint32 session, QString* why);
    StatementBudget writeBudget(qint64 carriedBytes) const;
    static QString tooLargeWrite(const StatementBudget& budget, bool wholeTransaction);
    Database::Reader readerFor(const Request& r, const Session& s);
    StatementBudget readBudget(Origin origin) const;
    Response recordAnswer(Connection& c, const TableInfo& t, qint64 id, Origin origin, bool wantsObjects);
    Response tooLargeAnswer() const;

    Database& db_;
    Options options_;
    SessionManager sessions_;
    LoginThrottle throttle_;
    QMap<QString, ServiceHandler> services_;  // lower-cased names

    // The open transaction and its owner (0: none). Writers of other sessions
    // wait on the condition until it ends.
    std::mutex txMutex_;
    std::condition_variable txEnded_;
    quint32 txOwner_ = 0;
    std::chrono::steady_clock::time_point txLastUse_;
    std::atomic<quint32> txOwnerSeen_{0};    // txOwner_, read without the lock
    // Sessions whose transaction was rolled back without their asking, with
    // what their next request is told; under txMutex_.
    QHash<quint32, QString> rolledBack_;
    std::atomic<bool> rolledBackToTell_{false};
    std::atomic<qint64> lastSweep_{0};
    // About one in-process request per core runs at a time.
    RequestGate gate_;
};

// What is wrong with a row's values for its table: a column the table lacks,
// or a value other than a whole number or null in a column of integers; the
// empty text when nothing is. An "ID" is not looked at.
QString rowValuesProblem(const TableInfo& t, const QVariantMap& values);

// Splits "a=1&b=x%20y" into lower-cased names and decoded values.
QMap<QString, QString> parseQuery(const QByteArray& query);

}  // namespace orm
