// The message bus: the instances on one database tell each other what changed, and chat.
#include "network/messagebus.h"

#include "network/lanscan.h"
#include "network/sessionlog.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <stdexcept>
#include <vector>

#include <poll.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

TSessionMessageBus::~TSessionMessageBus() = default;

// ---- the lists of members present ---------------------------------------------

namespace {

// A copy with a container of its own. A shared one would let this side
// change the lists in place once the reader drops its copy, and Qt decides
// that on a relaxed read of the share count, which orders nothing between
// the reader's last look and the change.
QStringList unshared(const QStringList& list) { return QStringList(list.cbegin(), list.cend()); }

}  // namespace

void TLanPresence::Reset(const QString& nick, const QString& address)
{
    std::lock_guard lock(mutex_);
    nicks_ = QStringList{nick};
    addresses_ = QStringList{address};
}

void TLanPresence::Append(const QString& nick, const QString& address)
{
    std::lock_guard lock(mutex_);
    nicks_.append(nick);
    addresses_.append(address);
}

bool TLanPresence::Remove(const QString& address)
{
    std::lock_guard lock(mutex_);
    const qsizetype i = addresses_.indexOf(address);
    if (i < 0)
        return false;
    nicks_.removeAt(i);
    addresses_.removeAt(i);
    return true;
}

bool TLanPresence::Contains(const QString& address) const
{
    std::lock_guard lock(mutex_);
    return addresses_.contains(address);
}

void TLanPresence::Clear()
{
    std::lock_guard lock(mutex_);
    nicks_.clear();
    addresses_.clear();
}

QStringList TLanPresence::LanNickNames() const
{
    std::lock_guard lock(mutex_);
    return unshared(nicks_);
}

QStringList TLanPresence::LanAddresses() const
{
    std::lock_guard lock(mutex_);
    return unshared(addresses_);
}

void TLanPresence::Snapshot(QStringList* nicks, QStringList* addresses) const
{
    std::lock_guard lock(mutex_);
    *nicks = unshared(nicks_);
    *addresses = unshared(addresses_);
}

// ---- the wire ---------------------------------------------------------------------

namespace busline {

QString JoinRequest(const QString& nick, const QString& address) { return nick + QLatin1Char(':') + address; }
QString Present(const QString& address, const QString& nick) { return QStringLiteral("#+") + address + QLatin1Char(':') + nick; }
QString Left(const QString& address, const QString& nick) { return QStringLiteral("#-") + address + QLatin1Char(':') + nick; }
QString Relayed(const QString& nick, const QString& text) { return nick + QStringLiteral(" : ") + text; }

bool Fits(const QString& line) { return line.toUtf8().size() + 2 <= kMaxLineBytes; }

bool ValidNick(const QString& nick)
{
    if (nick.isEmpty() || nick.size() > kMaxNickChars || nick.startsWith(QLatin1Char('#')))
        return false;
    for (qsizetype i = 0; i < nick.size(); ++i) {
        char32_t code = nick.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < nick.size() && nick.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(nick.at(i), nick.at(++i));
        else if (QChar::isSurrogate(code))
            return false;
        switch (QChar::category(code)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        case QChar::Separator_Space:
            // User names hold spaces; the other spaces only make two names look alike.
            if (code != U' ')
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool ParseJoin(const QByteArray& line, QString* nick, QString* address)
{
    const qsizetype colon = line.lastIndexOf(':');
    if (colon < 0)
        return false;
    // Stateless, so that a sequence cut short at the end is an error too;
    // a leading byte order mark is kept, to be refused as a format character.
    QStringDecoder toUtf16(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *nick = toUtf16(QByteArrayView(line).first(colon));
    if (toUtf16.hasError())
        return false;
    *address = QString::fromLatin1(line.mid(colon + 1));
    return ValidNick(*nick) && !IsInvalidIPAddress(*address);
}

bool ClaimFitsPeer(const QString& address, const QHostAddress& peer)
{
    bool fromV4 = false;
    const quint32 from = peer.toIPv4Address(&fromV4);
    const QHostAddress claimed(address);
    bool claimedV4 = false;
    const quint32 claim = claimed.toIPv4Address(&claimedV4);
    // Only the usual writing: "10.0.0.07" and "10.0.0.7" would be two members.
    if (!fromV4 || !claimedV4 || claimed.toString() != address)
        return false;
    if (QHostAddress(from).isLoopback())
        return claimed.isLoopback();
    return claim == from;
}

QString JoinAddress(const QHostAddress& local, const QString& ownAddress)
{
    bool v4 = false;
    const QHostAddress from(local.toIPv4Address(&v4));
    return v4 && !from.isLoopback() ? from.toString() : ownAddress;
}

}  // namespace busline

TBusLineEffect ProcessLine(const QString& line, const QString& ownAddress, TLanPresence& lists)
{
    if (!line.startsWith(QLatin1Char('#')) || line.size() < 2)
        return TBusLineEffect::Ignored;
    const QChar kind = line.at(1);
    if (kind == QLatin1Char('S'))
        return line == busline::Stop() ? TBusLineEffect::Stop : TBusLineEffect::Ignored;
    const QString body = line.mid(2);
    const qsizetype colon = body.indexOf(QLatin1Char(':'));
    const QString address = colon < 0 ? body : body.left(colon);
    const QString nick = colon < 0 ? QString() : body.mid(colon + 1);
    if (kind == QLatin1Char('+')) {
        lists.Append(nick, address);
        return TBusLineEffect::Added;
    }
    if (kind == QLatin1Char('-') && address != ownAddress)
        return lists.Remove(address) ? TBusLineEffect::Removed : TBusLineEffect::Ignored;
    return TBusLineEffect::Ignored;
}

TClientEnd ClientEndOf(QAbstractSocket::SocketError error, const QString& reason)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return TClientEnd::Orderly;
    // The system's own words for a read on a connection that is no more.
    if (error == QAbstractSocket::OperationError || reason == qt_error_string(ENOTCONN))
        return TClientEnd::NotConnected;
    return TClientEnd::ReadError;
}

QStringList ClientEndLines(TClientEnd how, const QString& reason)
{
    QStringList lines;
    if (how == TClientEnd::ReadError)
        lines << QStringLiteral("Errore client (n1): ") + reason;
    if (how != TClientEnd::Orderly)
        lines << QStringLiteral("Errore client (n2): ") + reason;
    return lines;
}

// ---- the bus thread -------------------------------------------------------------

namespace {

QByteArray wireLine(const QString& line) { return line.toUtf8() + "\r\n"; }

// How often the members' clocks are looked at.
constexpr int kStuckCheckMs = 250;
// How much of a connection's input is taken from the system at a time: a
// line's worth and more, so that one talker's burst is relayed in slices
// between the other connections' events.
constexpr qint64 kReadBufferBytes = 16 * 1024;
// What the system itself holds for a member beyond its queue. Small: a
// member that does not read leaves it full, and the system doubles it.
constexpr int kSendBufferBytes = 64 * 1024;
// How long after a drop the freed memory is handed back to the system.
constexpr int kTrimDelayMs = 200;
// How much of a relayed line the log keeps.
constexpr int kLoggedLineChars = 200;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kReplyTimeoutMs = 5000;

void keepAlive(QTcpSocket* s)
{
    s->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// Reads one complete line buffered in the socket into `line`. False when it
// is longer than the wire allows.
bool takeLine(QTcpSocket* s, QString* line)
{
    const QByteArray raw = s->readLine(busline::kMaxLineBytes + 1);
    if (!raw.endsWith('\n'))
        return false;
    QByteArray body = raw.chopped(1);
    if (body.endsWith('\r'))
        body.chop(1);
    *line = QString::fromUtf8(body);
    return true;
}

// Reads the complete lines buffered in the socket. False when a line (or the
// part of one still waiting for its end) is longer than the wire allows.
bool takeLines(QTcpSocket* s, QStringList* lines)
{
    QString line;
    while (s->canReadLine()) {
        if (!takeLine(s, &line))
            return false;
        lines->append(line);
    }
    return s->bytesAvailable() < busline::kMaxLineBytes;
}

}  // namespace

class TBusWorker : public QObject {
    Q_OBJECT
public:
    explicit TBusWorker(TClientServer& bus) : bus_(bus) {}

    // Runs `task` on the bus thread and waits until it has run or the
    // deadline has passed; false then. A task the thread has not started by
    // the deadline is never run; one under way runs to its end, so it must
    // not reach into the caller's frame. The task travels through a queue
    // under a standard mutex rather than inside a Qt event, so the hand-over
    // and the hand-back are plain to ThreadSanitizer, which cannot see the
    // locks inside Qt.
    bool run(std::function<void()> task, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
    {
        if (QThread::currentThread() == thread()) {
            task();
            return true;
        }
        auto t = std::make_shared<Task>();
        t->work = std::move(task);
        {
            std::lock_guard lock(taskMutex_);
            tasks_.push_back(t);
        }
        QMetaObject::invokeMethod(this, "runTasks", Qt::QueuedConnection);
        std::unique_lock lock(taskMutex_);
        if (deadline.isForever()) {
            taskDone_.wait(lock, [&t] { return t->done; });
            return true;
        }
        if (taskDone_.wait_for(lock, deadline.remainingTimeAsDuration(), [&t] { return t->done; }))
            return true;
        t->abandoned = !t->started;
        return false;
    }

    // The thread's end told through the tasks' lock as well, so that its
    // last events are plainly over before the worker is freed.
    void threadEnded()
    {
        std::lock_guard lock(taskMutex_);
        threadEnded_ = true;
        taskDone_.notify_all();
    }
    void awaitThreadEnd()
    {
        std::unique_lock lock(taskMutex_);
        taskDone_.wait(lock, [this] { return threadEnded_; });
    }

    Q_INVOKABLE void runTasks()
    {
        std::unique_lock lock(taskMutex_);
        while (!tasks_.empty()) {
            const std::shared_ptr<Task> t = tasks_.front();
            tasks_.pop_front();
            if (t->abandoned)
                continue;
            t->started = true;
            lock.unlock();
            t->work();
            lock.lock();
            t->done = true;
            taskDone_.notify_all();
        }
    }

    struct Connection {
        QTcpSocket* socket = nullptr;
        QString nick;
        QString address;
        bool member = false;
        bool ended = false;
        // Refused at the join: whatever else it sent is thrown away.
        bool refused = false;
        // Dropped by the server: its close is on its way, and it gets and
        // sends nothing more.
        bool dropped = false;
        // Since when (on clock_) its system has taken nothing of its queue.
        qint64 waitingSince = 0;
        // The start of a line whose end has not come yet.
        QByteArray inbox;
    };

    // ---- server
    bool startServer(int port, const QString& nick, const QString& address, QString* error)
    {
        ownNick_ = nick;
        ownAddress_ = address;
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::AnyIPv4, quint16(port))) {
            *error = server_->errorString();
            delete server_;
            server_ = nullptr;
            return false;
        }
        connect(server_, &QTcpServer::newConnection, this, [this] { acceptPending(); });
        clock_.start();
        stuckCheck_ = new QTimer(this);
        connect(stuckCheck_, &QTimer::timeout, this, [this] { dropStuckMembers(); });
        stuckCheck_->start(kStuckCheckMs);
        return true;
    }

    int serverPort() const { return server_ ? server_->serverPort() : 0; }

    void acceptPending()
    {
        while (QTcpSocket* s = server_ ? server_->nextPendingConnection() : nullptr) {
            const auto waiting = std::count_if(connections_.begin(), connections_.end(),
                                               [](const Connection& c) { return !c.member && !c.ended; });
            if (waiting >= TClientServer::kMaxPendingJoins) {
                s->abort();
                delete s;
                continue;
            }
            keepAlive(s);
            s->setReadBufferSize(kReadBufferBytes);
            s->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
            auto* c = &connections_.emplace_back();
            c->socket = s;
            // The timer dies with the socket, and the socket outlives its entry.
            QTimer::singleShot(TClientServer::kJoinTimeoutMs, s, [this, s] {
                for (Connection& other : connections_) {
                    if (other.socket == s && !other.member && !other.ended)
                        s->abort();
                }
            });
            connect(s, &QTcpSocket::readyRead, this, [this, c] { serverRead(c); });
            connect(s, &QTcpSocket::bytesWritten, this, [this, c] { c->waitingSince = clock_.elapsed(); });
            connect(s, &QTcpSocket::disconnected, this, [this, c] { serverDisconnect(c); });
            connect(s, &QTcpSocket::errorOccurred, this, [this, c](QAbstractSocket::SocketError e) {
                if (e != QAbstractSocket::RemoteHostClosedError && !c->ended && !c->dropped && !bus_.closing_)
                    bus_.log_.AddLogLine(QStringLiteral("Error server (n4): ") + c->socket->errorString());
            });
        }
    }

    // Takes the connection's complete lines: the join, then lines to relay.
    // The socket holds at most kReadBufferBytes of input and looks for more
    // only once that is taken, so a talker's burst comes in slices and the
    // rest waits with the system.
    void serverRead(Connection* c)
    {
        if (c->ended || c->dropped || c->refused) {
            c->socket->readAll();
            return;
        }
        while (c->socket->bytesAvailable() > 0) {
            c->inbox += c->socket->read(kReadBufferBytes);
            qsizetype at = 0;
            for (qsizetype end; (end = c->inbox.indexOf('\n', at)) >= 0; at = end + 1) {
                if (end + 1 - at > busline::kMaxLineBytes) {
                    tooLong(c);
                    return;
                }
                qsizetype bodyEnd = end;
                if (bodyEnd > at && c->inbox.at(bodyEnd - 1) == '\r')
                    --bodyEnd;
                const QByteArray line = c->inbox.mid(at, bodyEnd - at);
                if (!c->member)
                    handshake(c, line);
                else if (!line.isEmpty())
                    relay(c, QString::fromUtf8(line));
                if (c->ended || c->refused || c->dropped)
                    return;
            }
            c->inbox.remove(0, at);
            if (c->inbox.size() >= busline::kMaxLineBytes) {
                tooLong(c);
                return;
            }
        }
    }

    void tooLong(Connection* c)
    {
        bus_.log_.AddLogLine(QStringLiteral("Error server (n4): line too long"));
        c->socket->abort();
    }

    void relay(Connection* c, const QString& line)
    {
        const QString relayed = busline::Relayed(c->nick, line);
        // Every member would drop the relayed form, so the line is refused
        // like one over the limit.
        if (!busline::Fits(relayed)) {
            tooLong(c);
            return;
        }
        broadcast(relayed);
    }

    // Ends a member that does not keep up. Closed from the event loop: the
    // close announces the leave, which broadcasts again, and the caller may
    // be in the middle of a walk of the connections.
    void drop(Connection& c, const QString& reason)
    {
        if (c.dropped || c.ended)
            return;
        c.dropped = true;
        bus_.log_.AddLogLine(QStringLiteral("Error server (n1): ") + reason);
        QTcpSocket* s = c.socket;
        QMetaObject::invokeMethod(s, [s] { s->abort(); }, Qt::QueuedConnection);
        giveBackFreedMemory();
    }

    // The queues of dropped members lie scattered over the heap, which the C
    // library keeps for itself once they are freed: the serving program
    // would stay at its peak. Handed back once the drops of a moment are done.
    void giveBackFreedMemory()
    {
#ifdef __GLIBC__
        if (trimQueued_)
            return;
        trimQueued_ = true;
        QTimer::singleShot(kTrimDelayMs, this, [this] {
            trimQueued_ = false;
            ::malloc_trim(0);
        });
#endif
    }

    bool takesLines(const Connection& c) const
    {
        return c.member && !c.ended && !c.dropped && c.socket->state() == QAbstractSocket::ConnectedState;
    }

    int memberCount() const
    {
        return int(std::count_if(connections_.begin(), connections_.end(),
                                 [](const Connection& c) { return c.member && !c.ended; }));
    }

    qint64 queuedTotal() const
    {
        qint64 total = 0;
        for (const Connection& c : connections_) {
            if (takesLines(c))
                total += c.socket->bytesToWrite();
        }
        return total;
    }

    // Every member on its own clock: all those that stopped reading at the
    // same time go at the same time.
    void dropStuckMembers()
    {
        const qint64 now = clock_.elapsed();
        for (Connection& c : connections_) {
            if (takesLines(c) && c.socket->bytesToWrite() > 0 && now - c.waitingSince >= TClientServer::kStuckMemberMs)
                drop(c, QStringLiteral("the member does not read"));
        }
    }

    // The queues together stay under their total: the member furthest
    // behind goes first.
    void keepWithinTotal()
    {
        qint64 total = queuedTotal();
        while (total > TClientServer::kMaxQueuedBytes) {
            Connection* furthest = nullptr;
            for (Connection& c : connections_) {
                if (takesLines(c) && (!furthest || c.socket->bytesToWrite() > furthest->socket->bytesToWrite()))
                    furthest = &c;
            }
            if (!furthest)
                return;
            total -= furthest->socket->bytesToWrite();
            drop(*furthest, QStringLiteral("the members' queues are full; the member furthest behind is dropped"));
        }
    }

    void handshake(Connection* c, const QByteArray& line)
    {
        QString nick;
        QString address;
        if (!busline::ParseJoin(line, &nick, &address) || !busline::ClaimFitsPeer(address, c->socket->peerAddress())
            || bus_.presence_.Contains(address) || memberCount() >= TClientServer::kMaxMembers
            || queuedTotal() + TClientServer::kMemberQueueBytes > TClientServer::kMaxQueuedBytes) {
            // Ended here: nothing it sent after this line may be taken for
            // another join.
            c->refused = true;
            c->inbox.clear();
            c->socket->readAll();
            c->socket->write(wireLine(QStringLiteral("NOTOK")));
            c->socket->disconnectFromHost();
            return;
        }
        QStringList nicks;
        QStringList addresses;
        bus_.presence_.Snapshot(&nicks, &addresses);
        QByteArray reply = wireLine(QStringLiteral("OK"));
        for (int i = 0; i < nicks.size(); ++i)
            reply += wireLine(busline::Present(addresses.at(i), nicks.at(i)));
        c->waitingSince = clock_.elapsed();
        c->socket->write(reply);
        c->nick = nick;
        c->address = address;
        c->member = true;
        bus_.presence_.Append(nick, address);
        broadcast(busline::Present(address, nick));
    }

    void serverDisconnect(Connection* c)
    {
        if (c->ended)
            return;
        c->ended = true;
        const bool wasMember = c->member;
        const QString nick = c->nick;
        const QString address = c->address;
        c->member = false;
        c->socket->disconnect(this);
        // Removed from the event loop: the caller up the stack may still hold the entry.
        QTimer::singleShot(0, this, [this, c] {
            for (auto it = connections_.begin(); it != connections_.end(); ++it) {
                if (&*it == c) {
                    it->socket->deleteLater();
                    connections_.erase(it);
                    break;
                }
            }
        });
        if (wasMember) {
            bus_.presence_.Remove(address);
            broadcast(busline::Left(address, nick));
        }
    }

    void logBroadcast(const QString& line)
    {
        bus_.log_.AddLogLine(QStringLiteral("Server messsage. Msg = \"") + line.left(kLoggedLineChars)
                             + QLatin1Char('"'));
    }

    // Queues the line for every member; the sockets pass it on as their
    // systems take it. Nobody waits: a member whose queue would pass its
    // bound is dropped instead.
    void broadcast(const QString& line)
    {
        logBroadcast(line);
        const QByteArray bytes = wireLine(line);
        for (Connection& c : connections_) {
            if (!takesLines(c))
                continue;
            const qint64 queued = c.socket->bytesToWrite();
            if (queued + bytes.size() > TClientServer::kMemberQueueBytes) {
                drop(c, QStringLiteral("the member does not read"));
                continue;
            }
            if (queued == 0)
                c.waitingSince = clock_.elapsed();
            if (c.socket->write(bytes) != bytes.size())
                drop(c, c.socket->errorString());
        }
        keepWithinTotal();
    }

    // Passes the members' queues to their systems until all are taken or
    // the deadline has passed, all members at once.
    void flushMembers(QDeadlineTimer deadline)
    {
        for (;;) {
            std::vector<pollfd> waiting;
            for (Connection& c : connections_) {
                if (!takesLines(c))
                    continue;
                c.socket->flush();
                if (c.socket->bytesToWrite() > 0 && c.socket->state() == QAbstractSocket::ConnectedState)
                    waiting.push_back(pollfd{int(c.socket->socketDescriptor()), POLLOUT, 0});
            }
            if (waiting.empty() || deadline.hasExpired())
                return;
            ::poll(waiting.data(), nfds_t(waiting.size()), int(std::min<qint64>(deadline.remainingTime(), 100)));
        }
    }

    // Says goodbye to every member, gives them until `flushBy` to take it,
    // and closes everything. Whatever a member does, this ends by then.
    void stopServer(QDeadlineTimer flushBy)
    {
        // A client's worker ends through here too: no server, no notices.
        if (!server_)
            return;
        server_->close();
        for (Connection& c : connections_)
            c.socket->disconnect(this);
        for (const QString& line : {busline::Left(ownAddress_, ownNick_), busline::Stop()}) {
            logBroadcast(line);
            const QByteArray bytes = wireLine(line);
            for (Connection& c : connections_) {
                if (takesLines(c))
                    c.socket->write(bytes);
            }
        }
        flushMembers(flushBy);
        for (Connection& c : connections_) {
            c.ended = true;
            c.socket->abort();
            delete c.socket;
        }
        connections_.clear();
        delete stuckCheck_;
        stuckCheck_ = nullptr;
        delete server_;
        server_ = nullptr;
    }

    void broadcastFromOutside(const QString& line) { broadcast(line); }

    // ---- client
    // False when the server refused the join; `error` set when no
    // connection came up. `claimed` is the address the join claimed.
    bool connectClient(const QString& host, int port, const QString& nick, const QString& address, QString* claimed,
                       QString* error)
    {
        ownNick_ = nick;
        client_ = new QTcpSocket(this);
        client_->connectToHost(host, quint16(port));
        if (!client_->waitForConnected(kConnectTimeoutMs)) {
            *error = client_->errorString();
            dropClient();
            return false;
        }
        keepAlive(client_);
        ownAddress_ = busline::JoinAddress(client_->localAddress(), address);
        *claimed = ownAddress_;
        client_->write(wireLine(busline::JoinRequest(nick, ownAddress_)));
        client_->flush();
        QStringList lines;
        while (lines.isEmpty()) {
            if (!client_->canReadLine() && !client_->waitForReadyRead(kReplyTimeoutMs))
                break;
            if (!takeLines(client_, &lines))
                break;
        }
        if (lines.isEmpty() || lines.first() != QLatin1String("OK")
            || client_->state() != QAbstractSocket::ConnectedState) {
            dropClient();
            return false;
        }
        stopAsked_ = false;
        clientEnded_ = false;
        connect(client_, &QTcpSocket::readyRead, this, [this] { clientRead(); });
        connect(client_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (client_)
                clientEnd(ClientEndOf(e, client_->errorString()), client_->errorString());
        });
        lines.removeFirst();
        for (const QString& line : lines)
            applyClientLine(line);
        clientRead();
        return true;
    }

    void clientEnd(TClientEnd how, const QString& reason)
    {
        if (clientEnded_)
            return;
        clientEnded_ = true;
        for (const QString& line : ClientEndLines(how, reason))
            bus_.log_.AddLogLine(line);
    }

    void clientRead()
    {
        if (!client_)
            return;
        QStringList lines;
        const bool sound = takeLines(client_, &lines);
        for (const QString& line : lines)
            applyClientLine(line);
        if (!sound && client_) {
            clientEnd(TClientEnd::ReadError, QStringLiteral("line too long"));
            client_->abort();
        }
    }

    void applyClientLine(const QString& line)
    {
        if (line.isEmpty())
            return;
        if (ProcessLine(line, ownAddress_, bus_.presence_) == TBusLineEffect::Stop && !stopAsked_) {
            stopAsked_ = true;
            if (bus_.postClose_)
                bus_.postClose_();
        }
    }

    void dropClient()
    {
        if (!client_)
            return;
        client_->disconnect(this);
        client_->abort();
        delete client_;
        client_ = nullptr;
    }

private:
    TClientServer& bus_;
    QTcpServer* server_ = nullptr;
    std::list<Connection> connections_;
    QElapsedTimer clock_;
    QTimer* stuckCheck_ = nullptr;
    bool trimQueued_ = false;
    QTcpSocket* client_ = nullptr;
    bool stopAsked_ = false;
    // The client's connection has ended and said how.
    bool clientEnded_ = false;
    // Copies taken at the start or the join: the main thread may set the
    // bus's own while this thread runs.
    QString ownNick_;
    QString ownAddress_;

    struct Task {
        std::function<void()> work;
        bool started = false;
        bool done = false;
        bool abandoned = false;
    };
    std::mutex taskMutex_;
    std::condition_variable taskDone_;
    std::deque<std::shared_ptr<Task>> tasks_;
    bool threadEnded_ = false;
};

// ---- the bus ----------------------------------------------------------------------

namespace {

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

}  // namespace

TClientServer::TClientServer(TSessionLog& log, std::function<void()> postClose)
    : log_(log), postClose_(std::move(postClose))
{
}

TClientServer::~TClientServer()
{
    try {
        if (Active())
            IsClient() ? DisconnectClient() : StopServer();
    } catch (...) {
    }
    endThread(QDeadlineTimer(kStopMs));
}

void TClientServer::SetNickName(const QString& nick) { nick_ = nick; }
void TClientServer::SetClosing(bool closing) { closing_ = closing; }
void TClientServer::SetAddress(const QString& address) { address_ = address; }

void TClientServer::ensureThread()
{
    if (thread_)
        return;
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("message bus"));
    worker_ = new TBusWorker(*this);
    worker_->moveToThread(thread_.get());
    // The last word of the bus thread, after its last event.
    TBusWorker* worker = worker_;
    QObject::connect(thread_.get(), &QThread::finished, worker, [worker] { worker->threadEnded(); },
                     Qt::DirectConnection);
    thread_->start();
}

void TClientServer::endThread(QDeadlineTimer deadline)
{
    if (!thread_)
        return;
    TBusWorker* worker = worker_;
    const QDeadlineTimer flushBy(std::min<qint64>(kStopFlushMs, deadline.remainingTime()));
    // Its sockets go on its own thread; the worker itself, empty now, once
    // that thread has ended (its queue's lock must outlive the last wait).
    worker->run([worker, flushBy] {
        worker->stopServer(flushBy);
        worker->dropClient();
    }, deadline);
    thread_->quit();
    worker_ = nullptr;
    if (thread_->wait(deadline)) {
        worker->awaitThreadEnd();
        delete worker;
        thread_.reset();
    } else {
        // Destroying a running thread ends the program; a stuck one is left
        // to the end of the run instead, with its worker.
        log_.AddLogLine(QStringLiteral("Message bus thread did not end."));
        (void)thread_.release();
    }
}

bool TClientServer::StartServer(int port)
{
    if (Active())
        return false;
    ensureThread();
    presence_.Reset(nick_, address_);
    bool started = false;
    QString error;
    worker_->run([&] { started = worker_->startServer(port, nick_, address_, &error); });
    if (!started) {
        presence_.Clear();
        log_.AddLogLine(QStringLiteral("Message server not started: ") + error);
        endThread(QDeadlineTimer(kStopMs));
        return false;
    }
    isClient_ = false;
    active_ = true;
    log_.AddLogLine(QStringLiteral("Message server started. Port = ") + quoted(QString::number(port))
                    + QStringLiteral(" Nickname = ") + quoted(nick_) + QStringLiteral(" IP = ") + quoted(address_));
    return true;
}

int TClientServer::ServerPort() const
{
    if (!worker_ || IsClient())
        return 0;
    int port = 0;
    worker_->run([&] { port = worker_->serverPort(); });
    return port;
}

void TClientServer::Broadcast(const QString& line)
{
    if (!worker_ || IsClient())
        return;
    worker_->run([&] { worker_->broadcastFromOutside(line); });
}

void TClientServer::StopServer()
{
    if (!thread_ || IsClient())
        return;
    endThread(QDeadlineTimer(kStopMs));
    presence_.Clear();
    active_ = false;
    log_.AddLogLine(QStringLiteral("Server stopped"));
}

bool TClientServer::ConnectClient(const QString& host, int port)
{
    if (Active())
        return false;
    ensureThread();
    presence_.Clear();
    bool joined = false;
    QString claimed;
    QString error;
    worker_->run([&] { joined = worker_->connectClient(host, port, nick_, address_, &claimed, &error); });
    if (!joined) {
        endThread(QDeadlineTimer(kStopMs));
        presence_.Clear();
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        return false;
    }
    isClient_ = true;
    active_ = true;
    log_.AddLogLine(QStringLiteral("Message client started. Port = ") + quoted(QString::number(port))
                    + QStringLiteral(" Nickname = ") + quoted(nick_) + QStringLiteral(" IP = ") + quoted(claimed));
    return true;
}

void TClientServer::DisconnectClient()
{
    if (!thread_ || !IsClient())
        return;
    endThread(QDeadlineTimer(kStopMs));
    presence_.Clear();
    active_ = false;
    isClient_ = false;
}

#include "messagebus.moc"
