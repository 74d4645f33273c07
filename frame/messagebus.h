#pragma once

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
// A nick name the bus accepts: 1 to kMaxNickChars characters, no control
// character (a CR would split the lines that carry it), not starting with
// "#" (a relayed line starts with the nick, so it could pass for a notice).
bool ValidNick(const QString& nick);
// Splits a join request at its last ":" (an address holds none, a nick may).
// False when the nick is not valid or the address is no valid dotted one.
bool ParseJoin(const QString& line, QString* nick, QString* address);
}  // namespace busline

// What one line from the server does on a client.
enum class TBusLineEffect { Ignored, Added, Removed, Stop };

// Applies one server line to the client's lists. Notices about the own
// address other than "#+" change nothing; only the exact line "#S" asks for
// the close.
TBusLineEffect ProcessLine(const QString& line, const QString& ownAddress, TLanPresence& lists);

class TBusWorker;

// The message bus: either the message server of a served database or a
// client of another instance's server, never both. The sockets live on one
// bus thread with its own event loop; the calls below come from the main
// thread and wait for the bus thread to do the work.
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
    void StopServer() override;
    // False when already active or when the server refuses the join (not
    // an error: the database stays open and nothing is logged); throws
    // std::runtime_error with the system's reason when no connection comes up.
    bool ConnectClient(const QString& host, int port) override;
    void DisconnectClient() override;
    void SetClosing(bool closing) override;
    // Server side: one line to every joined member.
    void Broadcast(const QString& line);

    // The port the server listens on (useful when started on port 0).
    int ServerPort() const;
    TLanPresence& Presence() { return presence_; }

    // How long a connection may stay silent before its join line.
    static constexpr int kJoinTimeoutMs = 5000;

private:
    friend class TBusWorker;
    void ensureThread();
    void endThread();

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
