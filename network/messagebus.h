// The message bus: the instances on one database tell each other what changed, and chat.
#pragma once

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TSessionLog;

// What the database session asks of the message bus when a database opens or
// closes. A start or a connection that fails answers false (or throws); the
// session logs it and the open goes on.
class TSessionMessageBus {
public:
    virtual ~TSessionMessageBus();

    virtual bool Active() const = 0;
    virtual void SetNickName(const QString& nick) = 0;
    virtual void SetAddress(const QString& address) = 0;
    virtual bool StartServer(int port) = 0;
    virtual void StopServer() = 0;
    virtual bool ConnectClient(const QString& host, int port) = 0;
    virtual void DisconnectClient() = 0;
    // The program is ending: connection errors are no longer logged.
    virtual void SetClosing(bool) {}
};

class TNullMessageBus : public TSessionMessageBus {
public:
    bool Active() const override { return false; }
    void SetNickName(const QString&) override {}
    void SetAddress(const QString&) override {}
    bool StartServer(int) override { return true; }
    void StopServer() override {}
    bool ConnectClient(const QString&, int) override { return true; }
    void DisconnectClient() override {}
};

// The members present on the bus: two parallel lists, entry i of each
// belonging to the same member. The server's connections, the client's reader
// and the main thread all change them, so every read or change holds one
// lock; nothing writes to a socket while holding it.
class TLanPresence {
public:
    void Reset(const QString& nick, const QString& address);
    void Append(const QString& nick, const QString& address);
    // Removes the member with that address; false when absent.
    bool Remove(const QString& address);
    bool Contains(const QString& address) const;
    void Clear();
    QStringList LanNickNames() const;
    QStringList LanAddresses() const;
    // Both lists read under one hold of the lock.
    void Snapshot(QStringList* nicks, QStringList* addresses) const;

private:
    mutable std::mutex mutex_;
    QStringList nicks_;
    QStringList addresses_;
};

// The wire's lines, written with CR LF and read up to LF (CR dropped), UTF-8.
// No line, its end included, is longer than kMaxLineBytes: readers close a
// connection that sends one, and the server sends none.
namespace busline {
inline constexpr int kMaxLineBytes = 4096;
// The longest nick name, in characters.
inline constexpr int kMaxNickChars = 64;
QString JoinRequest(const QString& nick, const QString& address);
QString Present(const QString& address, const QString& nick);  // "#+"
QString Left(const QString& address, const QString& nick);     // "#-"
inline QString Stop() { return QStringLiteral("#S"); }
QString Relayed(const QString& nick, const QString& text);
// Whether the line, with its CR LF, fits within kMaxLineBytes.
bool Fits(const QString& line);
// A nick name the bus accepts: 1 to kMaxNickChars characters, not starting
// with "#" (a relayed line starts with the nick, so it could pass for a
// notice), with no control, format or separator character other than the
// plain space (a CR or a line separator would split the lines that carry
// it, an invisible one would let two members look alike) and no lone
// surrogate.
bool ValidNick(const QString& nick);
// Splits a join request, as received, at its last ":" (an address holds
// none, a nick may). False when the nick is not valid UTF-8 or not a valid
// nick, or the address is no valid dotted one.
bool ParseJoin(const QByteArray& line, QString* nick, QString* address);
// Whether a join from `peer` may claim `address`: the peer's own address,
// written the usual way; a connection over loopback may claim only a
// loopback address (every instance on the serving computer connects so).
bool ClaimFitsPeer(const QString& address, const QHostAddress& peer);
// The address a client's join claims: the one its connection comes from
// (`local`) when that is not a loopback one, since the server sees that one
// whichever network the own address belongs to; else the own address.
QString JoinAddress(const QHostAddress& local, const QString& ownAddress);
}  // namespace busline

// What one line from the server does on a client.
enum class TBusLineEffect { Ignored, Added, Removed, Stop };

// Applies one server line to the client's lists. Notices about the own
// address other than "#+" change nothing; only the exact line "#S" asks for
// the close.
TBusLineEffect ProcessLine(const QString& line, const QString& ownAddress, TLanPresence& lists);

// How a client's connection to the server ended, and what its log says of
// it: nothing for an orderly close (a reset is one too), one "(n2)" line for
// a connection found no longer there, and for any other error an "(n1)" line
// where it was met and an "(n2)" line as the reading ends.
enum class TClientEnd { Orderly, NotConnected, ReadError };
TClientEnd ClientEndOf(QAbstractSocket::SocketError error, const QString& reason);
QStringList ClientEndLines(TClientEnd how, const QString& reason);

class TBusWorker;

// The message bus: either the message server of a served database or a
// client of another instance's server, never both. The sockets live on one
// bus thread with its own event loop; the calls below come from the main
// thread and wait for the bus thread to do the work.
//
// The server never waits on a member: each member has its own queue of what
// its system has not yet taken, and a member that does not keep up is
// dropped instead of holding up the others. Its members, their queues and
// the stop are bounded by the constants below, whatever the members do.
class TClientServer : public TSessionMessageBus {
public:
    // `postClose` is called on the bus thread when the server stops; it must
    // hand the close of the database over to the main thread.
    TClientServer(TSessionLog& log, std::function<void()> postClose);
    ~TClientServer() override;

    bool Active() const override { return active_.load(); }
    bool IsClient() const { return isClient_.load(); }
    void SetNickName(const QString& nick) override;
    void SetAddress(const QString& address) override;
    bool StartServer(int port) override;
    // Says goodbye to the members, gives them at most kStopFlushMs to take
    // it, closes every connection and ends the bus thread, all within
    // kStopMs. A thread that does not end by then is left behind and
    // logged, never waited for.
    void StopServer() override;
    // False when already active or when the server refuses the join (not
    // an error: the database stays open and nothing is logged); throws
    // std::runtime_error with the system's reason when no connection comes up.
    // The join claims busline::JoinAddress.
    bool ConnectClient(const QString& host, int port) override;
    // Leaves the bus and ends the bus thread within kStopMs.
    void DisconnectClient() override;
    void SetClosing(bool closing) override;
    // Server side: one line to every joined member.
    void Broadcast(const QString& line);

    // The port the server listens on (useful when started on port 0).
    int ServerPort() const;
    TLanPresence& Presence() { return presence_; }

    // How long a connection may stay silent before its join line.
    static constexpr int kJoinTimeoutMs = 5000;
    // At most this many members; a join past it is refused.
    static constexpr int kMaxMembers = 256;
    // At most this many connections waiting for their join line; one more
    // is closed at once.
    static constexpr int kMaxPendingJoins = 64;
    // A member's queue: past this the member is dropped at once.
    static constexpr qint64 kMemberQueueBytes = 4 << 20;
    // All the members' queues together: past this the member furthest
    // behind is dropped, and a join is refused while a new member's queue
    // would not fit under it.
    static constexpr qint64 kMaxQueuedBytes = 64 << 20;
    // A member whose system takes nothing of its queue for this long is
    // dropped, each member on its own clock.
    static constexpr int kStuckMemberMs = 10000;
    // The whole stop or leave, and the part of it given to the goodbye.
    static constexpr int kStopMs = 2000;
    static constexpr int kStopFlushMs = 1000;

private:
    friend class TBusWorker;
    void ensureThread();
    void endThread(QDeadlineTimer deadline);

    TSessionLog& log_;
    std::function<void()> postClose_;
    TLanPresence presence_;
    QString nick_;
    QString address_;
    std::atomic<bool> active_{false};
    std::atomic<bool> isClient_{false};
    std::atomic<bool> closing_{false};
    std::unique_ptr<class QThread> thread_;
    TBusWorker* worker_ = nullptr;
};
