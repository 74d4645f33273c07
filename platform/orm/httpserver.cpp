// The HTTP front is libmicrohttpd with a thread per connection: a request
// runs on its connection's thread, so a long statement holds no other client,
// and no request waits for a hand-over between threads (measured: the
// library's event threads handing requests to a pool of workers answered a
// tenth as many). What a peer that sends slowly, or nothing, may hold is
// bounded here instead:
//  - connections per address (the library's limit: one above it is closed at
//    once) and in all (our accept loop stops accepting at the limit, so a
//    further connection waits in the listen queue until a slot frees);
//  - time: a request's header must be complete within `headerSeconds` of the
//    connection opening or of the previous answer going out. The library
//    only knows an idle time-out, which a byte a second never reaches, so a
//    watchdog thread shuts down the sockets that are late;
//  - memory: the body limit is checked against Content-Length before a byte
//    of the body is read, and is small unless the URI carries a well-formed
//    signature of a live session (whether the signature is right is the
//    router's business, once the body is there); a session that may not
//    make the request at all (no right on the table) is refused then too.
//
// A request answered before its body was read has a peer that may still be
// sending. Closing the socket with unread bytes in it makes the kernel reset
// the connection, and a peer busy writing its body then loses the answer
// with it. So such a connection lingers: a second descriptor of its socket
// outlives the library's close, and one thread reads what still arrives and
// throws it away (into one small buffer, so memory stays flat) until the
// peer stops, `lingerBytes` more have come or `lingerMilliseconds` have
// passed, whichever is first; only then is the socket closed.

#include "platform/orm/httpserver.h"

#include "platform/orm/restserver.h"
#include "platform/orm/signature.h"
#include "platform/os/showntexts.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace orm {

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();

qint64 nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// One connection, from the library's start notice to its close notice.
struct Connection {
    int fd = -1;
    QByteArray peer;  // the peer's address, "127.0.0.1"
    // When the watchdog shuts the socket down (steady clock, ns); none while
    // a request is served or a signed body arrives.
    std::atomic<qint64> deadline{kNoDeadline};
    bool shut = false;  // under the watchdog's lock
    // The request being read.
    QByteArray target;  // as sent: path and query, still percent-encoded
    QByteArray body;
    qint64 bodyLimit = 0;
    bool headerDone = false;
};

// What the library's callbacks share.
struct Front {
    RestServer* server = nullptr;
    HttpServer::Limits limits;
    MHD_Daemon* daemon = nullptr;
    quint16 port = 0;

    std::mutex mutex;  // connections, shut, stopping: the watchdog's and the accept loop's
    std::condition_variable wake;
    std::unordered_set<Connection*> connections;
    bool stopping = false;
    std::thread watchdog;

    int listenFd = -1;
    std::thread acceptor;
    std::condition_variable slotFree;  // with `mutex`: a connection closed

    // Sockets of requests answered before their bodies, still being read.
    struct Lingering {
        int fd = -1;  // our own descriptor of the socket
        qint64 until = 0;
        qint64 bytesLeft = 0;
    };
    std::mutex lingerMutex;
    std::condition_variable lingerWake;
    std::vector<Lingering> lingering;
    bool lingerStopping = false;
    std::thread lingerer;

    qint64 headerNs() const { return qint64(limits.headerSeconds) * 1000000000; }
    void watch();
    void acceptLoop();
    // Keeps the socket of `fd` open past the library's close, to read and
    // throw away what its peer still sends.
    void linger(int fd);
    void drainLingering();
};

void Front::linger(int fd)
{
    if (fd < 0 || limits.lingerMilliseconds <= 0 || limits.lingerBytes <= 0)
        return;
    std::lock_guard<std::mutex> l(lingerMutex);
    // Each lingering socket is a descriptor the connection limit no longer
    // counts: as many as there may be connections, no more.
    if (lingerStopping || lingering.size() >= size_t(std::max(1, limits.connections)))
        return;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return;
    lingering.push_back({copy, nowNs() + qint64(limits.lingerMilliseconds) * 1000000, limits.lingerBytes});
    lingerWake.notify_one();
}

void Front::drainLingering()
{
    std::vector<char> scratch(64 * 1024);
    std::vector<pollfd> polled;
    std::vector<Lingering> batch;
    std::unique_lock<std::mutex> l(lingerMutex);
    for (;;) {
        lingerWake.wait(l, [this] { return lingerStopping || !lingering.empty(); });
        if (lingerStopping)
            break;
        // Only this thread removes entries, so the first ones stay where
        // they are while others are added.
        batch = lingering;
        l.unlock();
        qint64 next = kNoDeadline;
        polled.clear();
        for (const Lingering& s : batch) {
            polled.push_back({s.fd, POLLIN, 0});
            next = std::min(next, s.until);
        }
        const qint64 waitMs = std::clamp<qint64>((next - nowNs()) / 1000000 + 1, 0, 100);
        ::poll(polled.data(), nfds_t(polled.size()), int(waitMs));
        const qint64 now = nowNs();
        for (size_t i = 0; i < batch.size(); ++i) {
            Lingering& s = batch[i];
            bool done = false;
            if (polled[i].revents != 0) {
                // The socket is non-blocking (as accepted): read what is there.
                while (s.bytesLeft > 0) {
                    const ssize_t n = ::recv(s.fd, scratch.data(), scratch.size(), 0);
                    if (n > 0) {
                        s.bytesLeft -= n;
                        continue;
                    }
                    done = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
                    break;
                }
            }
            if (done || s.bytesLeft <= 0 || now >= s.until) {
                ::close(s.fd);
                s.fd = -1;
            }
        }
        l.lock();
        for (size_t i = 0; i < batch.size(); ++i)
            lingering[i] = batch[i];
        lingering.erase(std::remove_if(lingering.begin(), lingering.end(), [](const Lingering& s) { return s.fd < 0; }),
                        lingering.end());
    }
    for (const Lingering& s : lingering)
        ::close(s.fd);
    lingering.clear();
}

void Front::acceptLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> l(mutex);
            slotFree.wait(l, [this] { return stopping || int(connections.size()) < limits.connections; });
            if (stopping)
                return;
        }
        sockaddr_storage from{};
        socklen_t len = sizeof(from);
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return;  // the listening socket was shut down: the server stops
        }
        // Counted in `connections` from the library's start notice on; the
        // library closes the socket when it refuses it (per-address limit).
        MHD_add_connection(daemon, fd, reinterpret_cast<sockaddr*>(&from), len);
    }
}

void Front::watch()
{
    std::unique_lock<std::mutex> l(mutex);
    while (!stopping) {
        wake.wait_for(l, std::chrono::milliseconds(250));
        const qint64 now = nowNs();
        // The library closes a socket only after its close notice, which
        // takes this lock: a socket in the set is still this connection's.
        for (Connection* c : connections)
            if (!c->shut && c->deadline.load(std::memory_order_relaxed) <= now) {
                ::shutdown(c->fd, SHUT_RDWR);
                c->shut = true;
            }
    }
}

Connection* connectionOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Connection*>(info->socket_context) : nullptr;
}

void notifyConnection(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code)
{
    auto* d = static_cast<Front*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* c = new Connection;
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        c->fd = info ? info->connect_fd : -1;
        const MHD_ConnectionInfo* from = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (from && from->client_addr && from->client_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(from->client_addr)->sin_addr, text, sizeof(text));
            c->peer = QByteArray(text);
        }
        c->deadline = nowNs() + d->headerNs();
        *socketContext = c;
        std::lock_guard<std::mutex> l(d->mutex);
        d->connections.insert(c);
    } else if (auto* c = static_cast<Connection*>(*socketContext)) {
        {
            std::lock_guard<std::mutex> l(d->mutex);
            d->connections.erase(c);
        }
        d->slotFree.notify_one();
        delete c;
        *socketContext = nullptr;
    }
}

// Called with the request line's target before the library decodes it: the
// signature covers the target as sent.
void* requestStarted(void*, const char* uri, MHD_Connection* connection)
{
    Connection* c = connectionOf(connection);
    if (!c)
        return nullptr;
    c->target = QByteArray(uri);
    c->body.clear();
    c->headerDone = false;
    return c;
}

void requestCompleted(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode)
{
    auto* d = static_cast<Front*>(cls);
    if (Connection* c = connectionOf(connection)) {
        c->body = QByteArray();
        c->deadline = nowNs() + d->headerNs();  // for the next request on this connection
    }
}

// Whether an Accept header names the column-by-column form of list answers
// (without refusing it by a quality of 0).
bool acceptsColumns(const char* accept)
{
    if (!accept)
        return false;
    for (const QByteArray& item : QByteArray(accept).split(',')) {
        const QList<QByteArray> parts = item.split(';');
        if (parts[0].trimmed().compare(ResultTable::kColumnsType, Qt::CaseInsensitive) != 0)
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray param = parts[i].trimmed().toLower();
            if (param.startsWith("q=") && param.mid(2).toDouble() <= 0)
                return false;
        }
        return true;
    }
    return false;
}

MHD_Result queue(MHD_Connection* connection, const Response& out)
{
    // The answer's bytes are handed over as they are, kept alive until sent.
    MHD_Response* r = nullptr;
    if (!out.pieces.empty()) {
        std::vector<MHD_IoVec> pieces;
        pieces.reserve(out.pieces.size());
        for (const QByteArrayView piece : out.pieces)
            pieces.push_back({piece.data(), size_t(piece.size())});
        auto* keeper = new std::shared_ptr<const void>(out.keeper);
        r = MHD_create_response_from_iovec(
            pieces.data(), unsigned(pieces.size()), [](void* p) { delete static_cast<std::shared_ptr<const void>*>(p); },
            keeper);
        if (!r) {
            delete keeper;
            return MHD_NO;
        }
    } else {
        auto* body = new QByteArray(out.body);
        r = MHD_create_response_from_buffer_with_free_callback_cls(
            size_t(body->size()), const_cast<char*>(body->constData()),
            [](void* p) { delete static_cast<QByteArray*>(p); }, body);
        if (!r) {
            delete body;
            return MHD_NO;
        }
    }
    if (!out.contentType.isEmpty())
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, out.contentType.constData());
    for (const auto& [name, value] : out.headers)
        MHD_add_response_header(r, name.constData(), value.constData());
    const MHD_Result ok = MHD_queue_response(connection, unsigned(out.status), r);
    MHD_destroy_response(r);
    return ok;
}

// What the target's last parameter says of the request's session: only a
// request signed for a live session may carry a large body.
enum class Signer { None, GoneSession, LiveSession };

Signer signerOf(RestServer& server, const QByteArray& target)
{
    QByteArray uri = target;
    const QByteArray signature = wire::takeSignature(uri);
    wire::ParsedSignature sig;
    if (signature.isEmpty() || !wire::parseSignature(signature, &sig))
        return Signer::None;
    return server.sessions().exists(sig.session) ? Signer::LiveSession : Signer::GoneSession;
}

Response tooLarge() { return Response::error(413, QStringLiteral("the request body is too large")); }

// A large body signed for a session that has ended gets the router's answer
// for a gone session, so the client logs in again and repeats the request
// rather than reporting a size error.
Response sessionGone() { return Response::error(401, QStringLiteral("no such session")); }

MHD_Result answer(void* cls, MHD_Connection* connection, const char*, const char* method, const char*,
                  const char* upload, size_t* uploadSize, void** requestContext)
{
    auto* d = static_cast<Front*>(cls);
    auto* c = static_cast<Connection*>(*requestContext);
    if (!c)
        return MHD_NO;
    if (!c->headerDone) {
        c->headerDone = true;
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        qint64 n = 0;
        bool known = length != nullptr;
        if (length) {
            n = QByteArray(length).toLongLong(&known);
            known = known && n >= 0;
        }
        // A body without Content-Length comes in chunks of unknown total.
        const bool chunked = !length
                             && MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                            MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
        // A request with no body or a small one (most) needs no look at its signature.
        const Signer signer = chunked || n > d->limits.unsignedBodyBytes ? signerOf(*d->server, c->target) : Signer::None;
        const bool large = signer == Signer::LiveSession;
        c->bodyLimit = large ? d->limits.signedBodyBytes : d->limits.unsignedBodyBytes;
        // Answered before the body is read; the library then closes the
        // connection, and the peer may still be sending it.
        const auto early = [&](const Response& out) {
            d->linger(c->fd);
            return queue(connection, out);
        };
        if (length && !known)
            return early(tooLarge());
        // A session that may not make this request at all is told so before
        // it sends its body. The time that takes (the session's reach may be
        // read from the file, behind a commit) is the server's, not the
        // peer's: the deadline stands still meanwhile.
        if (n > 0 || chunked) {
            const char* verb = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Quorvel-Method");
            const QByteArray m = QByteArray(method) == "POST" && verb && *verb ? QByteArray(verb) : QByteArray(method);
            const qint64 deadline = c->deadline.exchange(kNoDeadline);
            const qint64 started = nowNs();
            if (auto refused = d->server->refuseBeforeBody(m, c->target))
                return early(*refused);
            c->deadline = deadline == kNoDeadline ? kNoDeadline : deadline + (nowNs() - started);
        }
        if (n > c->bodyLimit)
            return early(signer == Signer::GoneSession && n <= d->limits.signedBodyBytes ? sessionGone() : tooLarge());
        c->body.reserve(n);
        // A signed body may take its time; the header is complete.
        if (large)
            c->deadline = kNoDeadline;
        return MHD_YES;
    }
    if (*uploadSize != 0) {
        // A body without Content-Length (chunked) is counted as it comes.
        if (c->body.size() + qint64(*uploadSize) > c->bodyLimit) {
            *uploadSize = 0;
            c->body = QByteArray();
            d->linger(c->fd);
            return queue(connection, tooLarge());
        }
        c->body.append(upload, qsizetype(*uploadSize));
        *uploadSize = 0;
        return MHD_YES;
    }
    c->deadline = kNoDeadline;

    Request r;
    r.method = QByteArray(method);
    Response out;
    if (r.method != "GET" && r.method != "POST" && r.method != "PUT" && r.method != "DELETE") {
        out = Response::error(405, QStringLiteral("the method is not served"));
        return queue(connection, out);
    }
    // HTTP knows no transaction verbs; the client sends them as POST.
    const char* verb = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Quorvel-Method");
    if (r.method == "POST" && verb && *verb) {
        r.method = QByteArray(verb);
        if (r.method != "BEGIN" && r.method != "END" && r.method != "ABORT" && r.method != "STATE") {
            out.status = 400;
            out.contentType.clear();
            return queue(connection, out);
        }
    }
    r.uri = c->target;
    r.peer = c->peer;
    r.acceptsColumns = acceptsColumns(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT));
    r.body = std::move(c->body);
    c->body = QByteArray();
    r.origin = Origin::Http;
    try {
        out = d->server->handle(r);
    } catch (...) {
        out = Response::error(500, QStringLiteral("the server failed"));
    }
    return queue(connection, out);
}

// The listening socket is ours: SO_REUSEADDR only, so that a taken port
// fails the start and a stopped server's port can be bound again at once.
int listenOn(bool served, quint16 port, quint16* bound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(served ? INADDR_ANY : INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, SOMAXCONN) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        const int reason = errno;  // the caller names it
        ::close(fd);
        errno = reason;
        return -1;
    }
    *bound = ntohs(a.sin_port);
    return fd;
}

}  // namespace

struct HttpServer::Impl : Front {};

HttpServer::HttpServer(RestServer& server) : server_(server) {}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::start(quint16 port, bool served, int, QString* error)
{
    stop();
    auto d = std::make_unique<Impl>();
    d->server = &server_;
    d->limits = limits_;
    d->listenFd = listenOn(served, port, &d->port);
    if (d->listenFd < 0) {
        if (error)
            *error = qvos::ShownText(QStringLiteral("Cannot listen on port %1: %2")).arg(QString::number(port), qvos::SystemReason(errno));
        return false;
    }
    d->daemon = MHD_start_daemon(
        MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC
            | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_TURBO,
        0, nullptr, nullptr, &answer, d.get(),
        // The accept loop holds the limit; the library's own count includes
        // connections closed and not yet cleaned up, so it gets room to spare.
        MHD_OPTION_CONNECTION_LIMIT, unsigned(std::max(1, limits_.connections)) * 2 + 16,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, unsigned(std::max(1, limits_.connectionsPerAddress)),
        MHD_OPTION_CONNECTION_TIMEOUT, unsigned(std::max(1, limits_.idleSeconds)),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(64 * 1024),
        MHD_OPTION_NOTIFY_CONNECTION, &notifyConnection, d.get(),
        MHD_OPTION_NOTIFY_COMPLETED, &requestCompleted, d.get(),
        MHD_OPTION_URI_LOG_CALLBACK, &requestStarted, d.get(),
        MHD_OPTION_END);
    if (!d->daemon) {
        ::close(d->listenFd);
        if (error)
            *error = qvos::ShownText(QStringLiteral("Cannot serve on port %1.")).arg(d->port);
        return false;
    }
    d->acceptor = std::thread([impl = d.get()] { impl->acceptLoop(); });
    d->watchdog = std::thread([impl = d.get()] { impl->watch(); });
    d->lingerer = std::thread([impl = d.get()] { impl->drainLingering(); });
    d_ = std::move(d);
    return true;
}

void HttpServer::stop()
{
    if (!d_)
        return;
    {
        std::lock_guard<std::mutex> l(d_->mutex);
        d_->stopping = true;
    }
    d_->slotFree.notify_all();
    d_->wake.notify_all();
    // Wakes the accept loop out of accept() for good.
    ::shutdown(d_->listenFd, SHUT_RDWR);
    d_->acceptor.join();
    ::close(d_->listenFd);
    // Closes every connection and joins their threads.
    MHD_stop_daemon(d_->daemon);
    d_->watchdog.join();
    {
        std::lock_guard<std::mutex> l(d_->lingerMutex);
        d_->lingerStopping = true;
    }
    d_->lingerWake.notify_all();
    d_->lingerer.join();
    d_.reset();
}

bool HttpServer::isRunning() const { return d_ && d_->daemon; }

quint16 HttpServer::port() const { return d_ ? d_->port : 0; }

}  // namespace orm
