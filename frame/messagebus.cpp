#include "frame/messagebus.h"

#include "frame/lanscan.h"
#include "frame/sessionlog.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <stdexcept>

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
    for (QChar ch : nick) {
        if (ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool ParseJoin(const QString& line, QString* nick, QString* address)
{
    const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    *nick = line.left(colon);
    *address = line.mid(colon + 1);
    return ValidNick(*nick) && !IsInvalidIPAddress(*address);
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

// ---- the bus thread -------------------------------------------------------------

namespace {

QByteArray wireLine(const QString& line) { return line.toUtf8() + "\r\n"; }

// Each member's queue: what the relay has handed to its socket and the
// socket has not yet passed to the system. A relayed line waits (its sender
// is not read) until every member's queue has room for it.
constexpr qint64 kMaxQueuedBytes = 1 << 20;
// A member whose queue stays full this long while others drain is dropped.
constexpr qint64 kStuckMemberMs = 10000;
constexpr int kStuckCheckMs = 1000;
// How much of a connection's input is taken from the system ahead of the
// relay: the rest stays with the system, whose flow control then slows the
// sender.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// What the system itself holds for a member beyond its queue, so the queue's
// bound means what it says.
constexpr int kSendBufferBytes = 256 * 1024;
// How much of a relayed line the log keeps.
constexpr int kLoggedLineChars = 200;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kReplyTimeoutMs = 5000;
constexpr int kFlushTimeoutMs = 1000;
constexpr unsigned long kJoinThreadMs = 5000;

void keepAlive(QTcpSocket* s)
{
    s->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

// Reads the complete lines buffered in the socket. False when a line (or the
// part of one still waiting for its end) is longer than the wire allows.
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

    // Runs `task` on the bus thread and waits until it has run. The task
    // travels through a queue under a standard mutex rather than inside a
    // Qt event, so the hand-over and the hand-back are plain to
    // ThreadSanitizer, which cannot see the locks inside Qt.
    void run(const std::function<void()>& task)
    {
        if (QThread::currentThread() == thread()) {
            task();
            return;
        }
        Task t{&task};
        {
            std::lock_guard lock(taskMutex_);
            tasks_.push_back(&t);
        }
        QMetaObject::invokeMethod(this, "runTasks", Qt::QueuedConnection);
        std::unique_lock lock(taskMutex_);
        taskDone_.wait(lock, [&t] { return t.done; });
    }

    Q_INVOKABLE void runTasks()
    {
        std::unique_lock lock(taskMutex_);
        while (!tasks_.empty()) {
            Task* t = tasks_.front();
            tasks_.pop_front();
            lock.unlock();
            (*t->work)();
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
        // Its next line waits for room in every member's queue.
        bool paused = false;
        // Since when (on clock_) its queue has held up the relay; -1: not full.
        qint64 fullSince = -1;
        // Input taken from the socket, not yet handled from inboxAt on.
        QByteArray inbox;
        qsizetype inboxAt = 0;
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
            connect(s, &QTcpSocket::bytesWritten, this, [this, c] { drained(c); });
            connect(s, &QTcpSocket::disconnected, this, [this, c] { serverDisconnect(c); });
            connect(s, &QTcpSocket::errorOccurred, this, [this, c](QAbstractSocket::SocketError e) {
                if (e != QAbstractSocket::RemoteHostClosedError && !c->ended && !bus_.closing_)
                    bus_.log_.AddLogLine(QStringLiteral("Error server (n4): ") + c->socket->errorString());
            });
        }
    }

    // Takes the connection's lines one at a time: the join, then lines to
    // relay, each only once every member's queue has room for it. Until
    // then the rest stays unread, and the system slows the sender. The
    // socket's own buffer is bounded (kReadBufferBytes) and is emptied
    // whenever the relay goes on, since the socket only looks for more
    // input once it is empty.
    void serverRead(Connection* c)
    {
        if (c->ended)
            return;
        if (c->refused) {
            c->socket->readAll();
            return;
        }
        c->paused = false;
        for (;;) {
            const qsizetype room = kReadBufferBytes - (c->inbox.size() - c->inboxAt);
            if (room > 0 && c->socket->bytesAvailable() > 0) {
                if (c->inboxAt > 0) {
                    c->inbox.remove(0, c->inboxAt);
                    c->inboxAt = 0;
                }
                c->inbox += c->socket->read(room);
            }
            const qsizetype end = c->inbox.indexOf('\n', c->inboxAt);
            if (end < 0) {
                if (c->inbox.size() - c->inboxAt >= busline::kMaxLineBytes)
                    tooLong(c);
                return;
            }
            if (end + 1 - c->inboxAt > busline::kMaxLineBytes) {
                tooLong(c);
                return;
            }
            if (c->member && !roomInEveryQueue()) {
                c->paused = true;
                return;
            }
            qsizetype bodyEnd = end;
            if (bodyEnd > c->inboxAt && c->inbox.at(bodyEnd - 1) == '\r')
                --bodyEnd;
            const QString line = QString::fromUtf8(c->inbox.constData() + c->inboxAt, bodyEnd - c->inboxAt);
            c->inboxAt = end + 1;
            if (!c->member)
                handshake(c, line);
            else if (!line.isEmpty())
                relay(c, line);
            if (c->ended || c->refused)
                return;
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

    // Whether every member's queue can take one more line. A full queue is
    // first passed on to the system as far as it takes it.
    bool roomInEveryQueue()
    {
        bool room = true;
        for (Connection& m : connections_) {
            if (!m.member || m.ended)
                continue;
            if (m.socket->bytesToWrite() + busline::kMaxLineBytes <= kMaxQueuedBytes)
                continue;
            m.socket->flush();
            if (m.socket->bytesToWrite() + busline::kMaxLineBytes <= kMaxQueuedBytes)
                continue;
            if (m.fullSince < 0)
                m.fullSince = clock_.elapsed();
            room = false;
        }
        return room;
    }

    // A member's socket passed some of its queue on: waiting senders may go on.
    void drained(Connection* c)
    {
        if (c->ended || c->socket->bytesToWrite() + busline::kMaxLineBytes > kMaxQueuedBytes)
            return;
        c->fullSince = -1;
        resumePaused();
    }

    void resumePaused()
    {
        const bool anyPaused = std::any_of(connections_.begin(), connections_.end(),
                                           [](const Connection& c) { return c.paused && !c.ended; });
        if (resumeQueued_ || !anyPaused)
            return;
        resumeQueued_ = true;
        // From the event loop: the caller may be in the middle of a walk.
        QMetaObject::invokeMethod(this, [this] {
            resumeQueued_ = false;
            for (Connection& c : connections_) {
                if (c.paused && !c.ended)
                    serverRead(&c);
            }
        }, Qt::QueuedConnection);
    }

    void dropStuckMembers()
    {
        const qint64 now = clock_.elapsed();
        for (Connection& m : connections_) {
            if (m.ended || m.fullSince < 0 || now - m.fullSince < kStuckMemberMs)
                continue;
            if (m.socket->bytesToWrite() + busline::kMaxLineBytes <= kMaxQueuedBytes) {
                m.fullSince = -1;
                continue;
            }
            bus_.log_.AddLogLine(QStringLiteral("Error server (n1): the member does not read"));
            QTcpSocket* s = m.socket;
            QMetaObject::invokeMethod(s, [s] { s->abort(); }, Qt::QueuedConnection);
            m.fullSince = -1;
        }
    }

    void handshake(Connection* c, const QString& line)
    {
        QString nick;
        QString address;
        if (!busline::ParseJoin(line, &nick, &address) || bus_.presence_.Contains(address)) {
            // Ended here: nothing it sent after this line may be taken for
            // another join.
            c->refused = true;
            c->inbox.clear();
            c->inboxAt = 0;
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
        c->paused = false;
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
        // Its queue no longer holds anyone up.
        resumePaused();
    }

    // Writes the line to every member. Relayed lines come here only when
    // every queue has room (serverRead); a notice may go a line past the
    // bound, which is why a queue that the member lets grow to twice the
    // bound ends it at once.
    void broadcast(const QString& line)
    {
        bus_.log_.AddLogLine(QStringLiteral("Server messsage. Msg = \"") + line.left(kLoggedLineChars)
                             + QLatin1Char('"'));
        const QByteArray bytes = wireLine(line);
        std::vector<QTcpSocket*> failed;
        for (Connection& c : connections_) {
            if (!c.member || c.ended || c.socket->state() != QAbstractSocket::ConnectedState)
                continue;
            if (c.socket->bytesToWrite() > 2 * kMaxQueuedBytes) {
                bus_.log_.AddLogLine(QStringLiteral("Error server (n1): the member does not read"));
                failed.push_back(c.socket);
            } else if (c.socket->write(bytes) != bytes.size()) {
                bus_.log_.AddLogLine(QStringLiteral("Error server (n1): ") + c.socket->errorString());
                failed.push_back(c.socket);
            }
        }
        // Closed after the walk: a close announces the leave, which broadcasts again.
        for (QTcpSocket* s : failed)
            QMetaObject::invokeMethod(s, [s] { s->abort(); }, Qt::QueuedConnection);
    }

    void stopServer()
    {
        // A client's worker ends through here too: no server, no notices.
        if (!server_)
            return;
        try {
            broadcast(busline::Left(ownAddress_, ownNick_));
            broadcast(busline::Stop());
        } catch (...) {
        }
        for (Connection& c : connections_) {
            c.ended = true;
            c.socket->flush();
            if (c.member)
                c.socket->waitForBytesWritten(kFlushTimeoutMs);
            c.socket->disconnect(this);
            c.socket->abort();
            delete c.socket;
        }
        connections_.clear();
        delete stuckCheck_;
        stuckCheck_ = nullptr;
        if (server_) {
            server_->close();
            delete server_;
            server_ = nullptr;
        }
    }

    void broadcastFromOutside(const QString& line) { broadcast(line); }

    // ---- client
    // False when the server refused the join; `error` set when no
    // connection came up.
    bool connectClient(const QString& host, int port, const QString& nick, const QString& address, QString* error)
    {
        ownNick_ = nick;
        ownAddress_ = address;
        client_ = new QTcpSocket(this);
        client_->connectToHost(host, quint16(port));
        if (!client_->waitForConnected(kConnectTimeoutMs)) {
            *error = client_->errorString();
            dropClient();
            return false;
        }
        keepAlive(client_);
        client_->write(wireLine(busline::JoinRequest(nick, address)));
        client_->flush();
        QString reply;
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
        connect(client_, &QTcpSocket::readyRead, this, [this] { clientRead(); });
        connect(client_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError || !client_)
                return;
            bus_.log_.AddLogLine(QStringLiteral("Errore client (n1): ") + client_->errorString());
            bus_.log_.AddLogLine(QStringLiteral("Errore client (n2): ") + client_->errorString());
        });
        lines.removeFirst();
        for (const QString& line : lines)
            applyClientLine(line);
        clientRead();
        return true;
    }

    void clientRead()
    {
        if (!client_)
            return;
        QStringList lines;
        const bool sound = takeLines(client_, &lines);
        for (const QString& line : lines)
            applyClientLine(line);
        if (!sound && client_)
            client_->abort();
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
    bool resumeQueued_ = false;
    QTcpSocket* client_ = nullptr;
    bool stopAsked_ = false;
    // Copies taken at the start or the join: the main thread may set the
    // bus's own while this thread runs.
    QString ownNick_;
    QString ownAddress_;

    struct Task {
        const std::function<void()>* work;
        bool done = false;
    };
    std::mutex taskMutex_;
    std::condition_variable taskDone_;
    std::deque<Task*> tasks_;
};

// ---- the bus ----------------------------------------------------------------------

namespace {

void onBusThread(TBusWorker* worker, const std::function<void()>& task) { worker->run(task); }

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
    endThread();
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
    thread_->start();
}

void TClientServer::endThread()
{
    if (!thread_)
        return;
    TBusWorker* worker = worker_;
    // Its sockets go on its own thread; the worker itself, empty now, once
    // that thread has ended (its queue's lock must outlive the last wait).
    onBusThread(worker, [worker] {
        worker->stopServer();
        worker->dropClient();
    });
    thread_->quit();
    worker_ = nullptr;
    if (thread_->wait(kJoinThreadMs)) {
        delete worker;
        thread_.reset();
    } else {
        // Destroying a running thread ends the program; a stuck one that
        // holds no socket any more is left to the end of the run instead.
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
    onBusThread(worker_, [&] { started = worker_->startServer(port, nick_, address_, &error); });
    if (!started) {
        presence_.Clear();
        log_.AddLogLine(QStringLiteral("Message server not started: ") + error);
        endThread();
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
    onBusThread(worker_, [&] { port = worker_->serverPort(); });
    return port;
}

void TClientServer::Broadcast(const QString& line)
{
    if (!worker_ || IsClient())
        return;
    onBusThread(worker_, [&] { worker_->broadcastFromOutside(line); });
}

void TClientServer::StopServer()
{
    if (!thread_ || IsClient())
        return;
    onBusThread(worker_, [&] { worker_->stopServer(); });
    endThread();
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
    QString error;
    onBusThread(worker_, [&] { joined = worker_->connectClient(host, port, nick_, address_, &error); });
    if (!joined) {
        endThread();
        presence_.Clear();
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        return false;
    }
    isClient_ = true;
    active_ = true;
    log_.AddLogLine(QStringLiteral("Message client started. Port = ") + quoted(QString::number(port))
                    + QStringLiteral(" Nickname = ") + quoted(nick_) + QStringLiteral(" IP = ") + quoted(address_));
    return true;
}

void TClientServer::DisconnectClient()
{
    if (!thread_ || !IsClient())
        return;
    onBusThread(worker_, [&] { worker_->dropClient(); });
    endThread();
    presence_.Clear();
    active_ = false;
    isClient_ = false;
}

#include "messagebus.moc"
