/*
 * Keeps login challenges and open sessions in two hashes under one mutex, aged by now(), which the
 * test skew shifts. A login takes a nonce from newChallenge and hands it back once to
 * consumeChallenge. open then numbers the session, and each request passes verify, which checks
 * its MAC, time-out and counter. takeExpired is what removes timed-out sessions; verify only
 * answers Expired.
 */
#include "platform/orm/sessions.h"

#include "platform/orm/signature.h"

namespace orm {

QByteArray SessionManager::newChallenge()
{
    // 16 random bytes become a 32-digit hex nonce, made before the lock is taken.
    const QByteArray nonce = wire::randomBytes(16).toHex();
    std::lock_guard<std::mutex> l(mutex_);
    const auto t = now();
    // Stale challenges are swept on each new one, so abandoned logins do not pile up.
    for (auto it = challenges_.begin(); it != challenges_.end();)
        it = t - it.value() > std::chrono::minutes(1) ? challenges_.erase(it) : std::next(it);
    challenges_.insert(nonce, t);
    return nonce;
}

bool SessionManager::consumeChallenge(const QByteArray& nonce)
{
    std::lock_guard<std::mutex> l(mutex_);
    auto it = challenges_.find(nonce);
    if (it == challenges_.end())
        return false;
    // The entry goes whether fresh or stale, so a nonce is accepted at most once.
    const bool fresh = now() - it.value() <= std::chrono::minutes(1);
    challenges_.erase(it);
    return fresh;
}

quint32 SessionManager::open(Session s)
{
    std::lock_guard<std::mutex> l(mutex_);
    // Session numbers start at a random point so that a restarted server does
    // not hand out the numbers of its previous run.
    if (nextId_ == 0)
        nextId_ = (wire::randomBytes(4).toHex().toUInt(nullptr, 16) & 0x3fffffff) + 1;
    s.id = nextId_++;
    s.lastSeen = now();
    sessions_.insert(s.id, s);
    return s.id;
}

void SessionManager::close(quint32 id)
{
    std::lock_guard<std::mutex> l(mutex_);
    sessions_.remove(id);
}

bool SessionManager::exists(quint32 id) const
{
    std::lock_guard<std::mutex> l(mutex_);
    return sessions_.contains(id);
}

std::optional<Session> SessionManager::find(quint32 id) const
{
    std::lock_guard<std::mutex> l(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end())
        return std::nullopt;
    return it.value();
}

SessionManager::Check SessionManager::verify(quint32 id, quint64 counter, const QByteArray& mac,
                                             const QByteArray& method, const QByteArray& uri,
                                             const QByteArray& body, Session* out)
{
    // The MAC is worked out outside the lock: every worker thread passes here.
    QByteArray key;
    {
        std::lock_guard<std::mutex> l(mutex_);
        auto it = sessions_.find(id);
        if (it == sessions_.end())
            return Check::NoSession;
        key = it->key;
    }
    // signRequest answers 8 hex digits of session, 16 of counter and 64 of MAC; mid(24) keeps the
    // MAC alone.
    const QByteArray expected = wire::signRequest(key, id, counter, method, uri, body).mid(24);
    if (!wire::equalConstantTime(expected, mac))
        return Check::Forged;
    // The session may have been closed or replaced while unlocked, so it must still hold the key
    // the MAC was checked with.
    std::lock_guard<std::mutex> l(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->key != key)
        return Check::NoSession;
    Session& s = it.value();
    const auto t = now();
    // A zero timeout never expires. Nothing is updated until every check passes, so a refused
    // request neither slides the time-out nor uses up a counter.
    if (s.timeout.count() > 0 && t - s.lastSeen > s.timeout)
        return Check::Expired;
    if (counter <= s.lastCounter)
        return Check::Replayed;
    s.lastCounter = counter;
    s.lastSeen = t;
    *out = s;
    return Check::Ok;
}

std::vector<quint32> SessionManager::takeExpired()
{
    std::lock_guard<std::mutex> l(mutex_);
    std::vector<quint32> gone;
    const auto t = now();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->timeout.count() > 0 && t - it->lastSeen > it->timeout) {
            gone.push_back(it.key());
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    return gone;
}

void SessionManager::advanceClockForTesting(std::chrono::milliseconds by)
{
    std::lock_guard<std::mutex> l(mutex_);
    skew_ += by;
}

}  // namespace orm
