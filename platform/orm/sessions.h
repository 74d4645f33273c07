#pragma once

#include "platform/orm/accessrights.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace orm {

// One logged-in client of the server.
struct Session {
    quint32 id = 0;
    qint64 userId = 0;
    QString logonName;
    qint64 groupId = 0;
    AccessRights rights;
    QByteArray key;                       // HMAC key of the signatures
    std::chrono::milliseconds timeout{0}; // of inactivity; sliding
    std::chrono::steady_clock::time_point lastSeen;
    quint64 lastCounter = 0;              // counters must grow strictly
    bool remote = false;                  // logged in over HTTP
    // What the server narrows this account to beyond its group's rights,
    // worked out for each request (null: nothing further).
    std::shared_ptr<const TableReach> reach;
};

// The sessions of one server: login challenges, signatures, time-outs.
// Thread-safe.
class SessionManager {
public:
    using Clock = std::chrono::steady_clock;

    // A fresh challenge for a login; valid once, for a minute.
    QByteArray newChallenge();
    // Takes a challenge back; false when it is unknown, used or stale.
    bool consumeChallenge(const QByteArray& nonce);

    quint32 open(Session s);
    void close(quint32 id);
    bool exists(quint32 id) const;
    std::optional<Session> find(quint32 id) const;

    enum class Check { Ok, NoSession, Expired, Replayed, Forged };
    // Verifies a request's signature, and on success moves the counter and
    // the last-seen time. `signedText` is everything but the MAC.
    Check verify(quint32 id, quint64 counter, const QByteArray& mac, const QByteArray& method,
                 const QByteArray& uri, const QByteArray& body, Session* out);

    // Sessions whose time ran out, taken out of the table.
    std::vector<quint32> takeExpired();

    // For tests: pretend this much time has passed for every session.
    void advanceClockForTesting(std::chrono::milliseconds by);

private:
    Clock::time_point now() const { return Clock::now() + skew_; }

    mutable std::mutex mutex_;
    QHash<quint32, Session> sessions_;
    QHash<QByteArray, Clock::time_point> challenges_;
    quint32 nextId_ = 0;
    Clock::duration skew_{0};
};

}  // namespace orm
