// The network browser: finding the Quorvel servers of the local network.
#include "network/networkbrowser.h"

#include "network/lanscan.h"
#include "users/settingsfile.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kNarrowestSweep = 24;  // a wider subnet is swept only around the address
// ParseScanRanges refuses a listed subnet wider than this prefix.
constexpr int kWidestListed = 16;    // QUORVEL_SCAN_RANGES: 65 536 addresses at most per subnet
// The limit on addresses from the environment variable, counted after merging, so overlapping
// items are counted once.
constexpr qint64 kMostAddresses = 65536;
// An answer that grows past this many bytes marks the address as no server, which bounds the
// memory each probe holds.
constexpr int kAnswerLimit = 16 * 1024;  // a server's answer to the probe is far smaller
// Each poll waits at most this long, so a cancelled scan notices the flag within one tick.
constexpr int kCancelTickMs = 25;

// Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined; 24 gives
// 0xFFFFFF00. Callers keep the prefix within 0 to 32.
quint32 maskOf(int prefix) { return prefix <= 0 ? 0 : quint32(0xFFFFFFFFu << (32 - prefix)); }

// The hosts of the subnet of an address: without the network and broadcast
// addresses when the subnet has room for them.
TScanRange subnetHosts(quint32 address, int prefix)
{
    const quint32 mask = maskOf(prefix);
    const quint32 network = address & mask;
    const quint32 broadcast = network | ~mask;
    if (prefix >= 31)
        return {network, broadcast};
    return {network + 1, broadcast - 1};
}

// Sorts by start, then joins ranges that overlap or touch: [1..5] and [6..9] become [1..9]. The
// quint64 sum keeps last + 1 from wrapping when last is 255.255.255.255.
QList<TScanRange> merged(QList<TScanRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const TScanRange& a, const TScanRange& b) { return a.first < b.first; });
    QList<TScanRange> out;
    for (const TScanRange& r : ranges) {
        if (!out.isEmpty() && quint64(r.first) <= quint64(out.last().last) + 1)
            out.last().last = std::max(out.last().last, r.last);
        else
            out << r;
    }
    return out;
}

bool readIPv4(const QString& text, quint32* out)
{
    // Only four dot-separated groups of one to three digits pass, so shorter or other forms that
    // QHostAddress would also accept are refused; setAddress then refuses groups above 255.
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    if (!dotted.match(text).hasMatch())
        return false;
    QHostAddress a;
    if (!a.setAddress(text) || a.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *out = a.toIPv4Address();
    return true;
}

bool isLoopback(quint32 address) { return (address >> 24) == 127; }

using Clock = std::chrono::steady_clock;

// Clamped to 0 to 1 000 000 ms, so a passed deadline gives 0 and the int fits a poll timeout.
int millisecondsUntil(Clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return left < 0 ? 0 : int(std::min<qint64>(left, 1000000));
}

// One address being probed.
struct Probe {
    enum Stage { Connecting, Sending, Reading };
    int fd = -1;
    quint32 address = 0;
    Stage stage = Connecting;
    // Holds the connect deadline while connecting and the answer deadline from the moment the
    // connection is up.
    Clock::time_point deadline;
    QByteArray request;
    // How much of the request has gone out, so a partial send resumes where it stopped.
    qsizetype sent = 0;
    QByteArray answer;
};

// Sets fd to -1, so closing twice is harmless.
void closeProbe(Probe& p)
{
    if (p.fd >= 0)
        ::close(p.fd);
    p.fd = -1;
}

// Opens the connection; false when it failed at once (refused, unreachable).
bool openProbe(Probe& p, const TScanOptions& options)
{
    // A non-blocking socket makes connect return at once with EINPROGRESS, and poll then drives
    // the connection.
    p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (p.fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(options.port);
    to.sin_addr.s_addr = htonl(p.address);
    p.request = ServerProbeRequest(DottedAddress(p.address), options.port);
    p.deadline = Clock::now() + std::chrono::milliseconds(options.connectTimeoutMs);
    // A connection that completes at once skips Connecting and gets the answer deadline straight
    // away.
    if (::connect(p.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        p.stage = Probe::Sending;
        p.deadline = Clock::now() + std::chrono::milliseconds(options.answerTimeoutMs);
        return true;
    }
    if (errno == EINPROGRESS) {
        p.stage = Probe::Connecting;
        return true;
    }
    closeProbe(p);
    return false;
}

enum class Step { Going, NotServer, Server };

// Moves a probe on after poll reported `revents`.
Step advance(Probe& p, short revents, const TScanOptions& options)
{
    // After poll reports the socket writable or in error, SO_ERROR tells whether the connection
    // came up; any error means no server. A connected probe falls through and sends in the same
    // call.
    if (p.stage == Probe::Connecting) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return Step::NotServer;
        p.stage = Probe::Sending;
        p.deadline = Clock::now() + std::chrono::milliseconds(options.answerTimeoutMs);
    }
    if (p.stage == Probe::Sending) {
        // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE; a partial send only
        // advances `sent`.
        const ssize_t n = ::send(p.fd, p.request.constData() + p.sent, size_t(p.request.size() - p.sent), MSG_NOSIGNAL);
        if (n < 0)
            return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? Step::Going : Step::NotServer;
        p.sent += n;
        if (p.sent == p.request.size())
            p.stage = Probe::Reading;
        // Even when the request is complete, reading waits for the next poll, which then asks for
        // POLLIN.
        return Step::Going;
    }
    // Reads only when poll reports input, a hang-up or an error; otherwise the probe just waits.
    if (!(revents & (POLLIN | POLLHUP | POLLERR)))
        return Step::Going;
    char buffer[4096];
    const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? Step::Going : Step::NotServer;
    // A read of zero bytes means the server closed. That decides whether an answer without
    // Content-Length is complete.
    const bool closed = n == 0;
    p.answer.append(buffer, qsizetype(n));
    if (p.answer.size() > kAnswerLimit)
        return Step::NotServer;
    // An answer that is still incomplete when the peer closes is no server; one still open keeps
    // waiting until its deadline.
    if (!ProbeAnswerComplete(p.answer, closed))
        return closed ? Step::NotServer : Step::Going;
    return IsServerAnswer(p.answer) ? Step::Server : Step::NotServer;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ranges

QList<TScanRange> ScanRangesFromInterfaces(const QList<TInterfaceInfo>& interfaces)
{
    QList<TScanRange> ranges;
    for (const TInterfaceInfo& nif : interfaces) {
        // Interfaces that are down or loopback are skipped, and so are loopback addresses on other
        // interfaces and prefixes outside 0 to 32.
        if (!nif.up || nif.loopback)
            continue;
        for (const TInterfaceInfo::Address& entry : nif.addresses) {
            quint32 address = 0;
            if (!readIPv4(entry.address, &address) || isLoopback(address) || entry.prefixLength < 0
                || entry.prefixLength > 32)
                continue;
            ranges << subnetHosts(address, std::max(entry.prefixLength, kNarrowestSweep));
        }
    }
    return merged(ranges);
}

QList<TInterfaceInfo> LocalInterfaces()
{
    QList<TInterfaceInfo> out;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        TInterfaceInfo info;
        const auto flags = nif.flags();
        // An interface counts as up only when it is both up and running. Only its IPv4 entries are
        // kept, but an interface with none is still listed.
        info.up = (flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning);
        info.loopback = flags & QNetworkInterface::IsLoopBack;
        for (const QNetworkAddressEntry& entry : nif.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.addresses.append({entry.ip().toString(), entry.prefixLength()});
        }
        out << info;
    }
    return out;
}

// Items are split at commas or whitespace and take three forms: a.b.c.d/p with p from 16 to 32,
// a-b with b not below a, or one address. The first bad item returns an empty list with the
// reason; empty text gives an empty list and no error.
QList<TScanRange> ParseScanRanges(const QString& text, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QList<TScanRange>();
    };
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<TScanRange> ranges;
    for (const QString& item : text.split(separators, Qt::SkipEmptyParts)) {
        quint32 first = 0, last = 0;
        const int slash = item.indexOf(QLatin1Char('/'));
        const int dash = item.indexOf(QLatin1Char('-'));
        // "/" is looked for before "-", so an item holding both is read as a subnet.
        if (slash >= 0) {
            bool ok = false;
            const int prefix = item.mid(slash + 1).toInt(&ok);
            if (!ok || prefix < kWidestListed || prefix > 32 || !readIPv4(item.left(slash), &first))
                return fail(QStringLiteral("\"%1\" is not an IPv4 subnet from /%2 to /32").arg(item).arg(kWidestListed));
            ranges << subnetHosts(first, prefix);
            continue;
        }
        if (dash >= 0) {
            if (!readIPv4(item.left(dash), &first) || !readIPv4(item.mid(dash + 1), &last) || last < first)
                return fail(QStringLiteral("\"%1\" is not a range of IPv4 addresses").arg(item));
        } else if (readIPv4(item, &first)) {
            last = first;
        } else {
            return fail(QStringLiteral("\"%1\" is not an IPv4 address").arg(item));
        }
        ranges << TScanRange{first, last};
    }
    ranges = merged(ranges);
    // Two separate /16 subnets hold 2 × 65 534 = 131 068 hosts and are refused, while one /16
    // passes.
    if (CountScanAddresses(ranges) > kMostAddresses)
        return fail(QStringLiteral("more than %1 addresses").arg(kMostAddresses));
    if (error)
        error->clear();
    return ranges;
}

QList<TScanRange> ProgramScanRanges(QString* error)
{
    if (error)
        error->clear();
    // A set variable replaces the interfaces, even when it is empty; an empty value then scans
    // nothing. On a parse error the empty list is returned with the variable's name before the
    // reason.
    if (qEnvironmentVariableIsSet(kScanRangesVariable)) {
        QString why;
        const QList<TScanRange> ranges = ParseScanRanges(qEnvironmentVariable(kScanRangesVariable), &why);
        if (!why.isEmpty() && error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(kScanRangesVariable), why);
        return ranges;
    }
    return ScanRangesFromInterfaces(LocalInterfaces());
}

qint64 CountScanAddresses(const QList<TScanRange>& ranges)
{
    qint64 count = 0;
    // qint64 keeps the full range 0 to 0xFFFFFFFF (4 294 967 296 addresses) from overflowing.
    for (const TScanRange& r : ranges)
        count += qint64(r.last) - qint64(r.first) + 1;
    return count;
}

QString DottedAddress(quint32 address) { return QHostAddress(address).toString(); }

// ---------------------------------------------------------------------------
// The probe

QByteArray ServerProbeRequest(const QString& address, quint16 port)
{
    // Connection: close makes the server end the connection after answering. This lets an answer
    // without Content-Length complete at the close.
    return "POST /root HTTP/1.1\r\nHost: " + address.toLatin1() + ':' + QByteArray::number(port)
           + "\r\nX-Quorvel-Method: STATE\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

namespace {

// The header's end and the body's length as the header declares it (-1: none).
bool splitAnswer(const QByteArray& bytes, qsizetype* bodyStart, qint64* contentLength)
{
    // The header ends at the first blank line. Lines are split at LF and trimmed, so CRs do not
    // matter, and the last Content-Length wins. A value that is not a number, or is negative,
    // counts as absent.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    *bodyStart = end + 4;
    *contentLength = -1;
    for (const QByteArray& line : bytes.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 n = line.mid(colon + 1).trimmed().toLongLong(&ok);
            *contentLength = ok && n >= 0 ? n : -1;
        }
    }
    return true;
}

}  // namespace

bool ProbeAnswerComplete(const QByteArray& bytes, bool closed)
{
    qsizetype bodyStart = 0;
    qint64 contentLength = -1;
    if (!splitAnswer(bytes, &bodyStart, &contentLength))
        return false;
    if (contentLength < 0)
        return closed;
    // For a body starting at byte 100 with Content-Length 20, 115 bytes are not yet complete and
    // 120 are.
    return bytes.size() - bodyStart >= contentLength;
}

bool IsServerAnswer(const QByteArray& answer)
{
    qsizetype bodyStart = 0;
    qint64 contentLength = -1;
    // Only an HTTP/1.x answer whose header has ended can qualify.
    if (!answer.startsWith("HTTP/1.") || !splitAnswer(answer, &bodyStart, &contentLength))
        return false;
    // The status is the second space-separated word of the first line.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf('\n')).trimmed().split(' ');
    bool ok = false;
    const int status = statusLine.size() >= 2 ? statusLine.at(1).toInt(&ok) : 0;
    // Only an error status, from 400 to 599, can come from a server.
    if (!ok || status < 400 || status > 599)
        return false;
    // With Content-Length, bytes past the declared body are ignored.
    const QByteArray body = contentLength < 0 ? answer.mid(bodyStart) : answer.mid(bodyStart, contentLength);
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    // For example, "HTTP/1.1 404 ..." with the body {"errorCode":404,"error":"..."} qualifies; a
    // differing errorCode or a missing error string does not.
    return o.value(QStringLiteral("errorCode")).isDouble() && o.value(QStringLiteral("errorCode")).toInt() == status
           && o.value(QStringLiteral("error")).isString();
}

QString ReverseResolveName(const QString& address)
{
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &from.sin_addr) != 1)
        return {};
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes the lookup fail instead of returning the numeric form, so an address
    // without a name gives an empty string. The call blocks while the resolver works.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&from), sizeof from, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD)
        != 0)
        return {};
    return QString::fromUtf8(host);
}

// Keeps up to `parallel` probes open at once, taking addresses in range order. `found` is called
// only after every probe has ended, in ascending address order. It returns false when cancelled.
bool ScanForServers(const QList<TScanRange>& ranges, const TScanOptions& options, const std::atomic<bool>& cancel,
                    const std::function<void(const TNetworkHost&)>& found,
                    const std::function<void(int done, int total)>& progress)
{
    // Clamped to INT_MAX because progress reports ints.
    const int total = int(std::min(CountScanAddresses(ranges), qint64(INT_MAX)));
    const int parallel = std::max(1, options.parallel);
    int done = 0;
    int nextRange = 0;
    quint64 nextAddress = ranges.isEmpty() ? 0 : ranges.first().first;
    std::vector<Probe> probes;
    std::vector<quint32> servers;

    // Every address is counted once in `done`, including those whose connection failed at once.
    const auto finishProbe = [&](Probe& p, bool server) {
        closeProbe(p);
        if (server)
            servers.push_back(p.address);
        ++done;
        if (progress)
            progress(done, total);
    };
    const auto takeAddress = [&](quint32* address) {
        while (nextRange < ranges.size()) {
            if (nextAddress <= ranges.at(nextRange).last) {
                *address = quint32(nextAddress++);
                return true;
            }
            if (++nextRange < ranges.size())
                nextAddress = ranges.at(nextRange).first;
        }
        return false;
    };

    // Closes every open probe before reporting the cancel, so no socket is left open.
    const auto cancelled = [&] {
        if (!cancel.load())
            return false;
        for (Probe& p : probes)
            closeProbe(p);
        return true;
    };

    for (;;) {
        if (cancelled())
            return false;
        // Keep the window of probes full.
        quint32 address = 0;
        while (int(probes.size()) < parallel && takeAddress(&address)) {
            Probe p;
            p.address = address;
            if (openProbe(p, options))
                probes.push_back(std::move(p));
            else
                finishProbe(p, false);
        }
        // An empty window after refilling means every address has been tried.
        if (probes.empty())
            break;

        // Entry i of `fds` belongs to probe i; the loop below relies on that order.
        std::vector<pollfd> fds(probes.size());
        Clock::time_point soonest = probes.front().deadline;
        for (size_t i = 0; i < probes.size(); ++i) {
            fds[i].fd = probes[i].fd;
            // A probe that is reading waits for input, while one connecting or sending waits to
            // become writable.
            fds[i].events = probes[i].stage == Probe::Reading ? POLLIN : POLLOUT;
            soonest = std::min(soonest, probes[i].deadline);
        }
        // Wakes for the earliest deadline or the cancel tick, whichever comes first.
        const int wait = std::min(kCancelTickMs, millisecondsUntil(soonest));
        // A poll failure other than an interruption ends the probing; the servers found so far are
        // still named.
        if (::poll(fds.data(), nfds_t(fds.size()), wait) < 0 && errno != EINTR)
            break;

        const Clock::time_point now = Clock::now();
        std::vector<Probe> going;
        going.reserve(probes.size());
        for (size_t i = 0; i < probes.size(); ++i) {
            Probe& p = probes[i];
            Step step = Step::Going;
            if (fds[i].revents != 0)
                step = advance(p, fds[i].revents, options);
            // The deadline is checked after advance, so a probe that has just connected is judged
            // against its new answer deadline.
            if (step == Step::Going && now >= p.deadline)
                step = Step::NotServer;
            if (step == Step::Going)
                going.push_back(std::move(p));
            else
                finishProbe(p, step == Step::Server);
        }
        probes = std::move(going);
    }

    // Names last: a slow resolver must not make the probes miss their time.
    std::sort(servers.begin(), servers.end());
    // A name lookup given in the options replaces the system resolver.
    const auto reverse = options.reverseName ? options.reverseName : ReverseResolveName;
    for (quint32 server : servers) {
        if (cancel.load())
            return false;
        TNetworkHost host;
        host.address = DottedAddress(server);
        host.description = reverse(host.address);
        // The name is the first label of the resolved name, and empty when the lookup found none.
        host.name = host.description.section(QLatin1Char('.'), 0, 0);
        if (found)
            found(host);
    }
    return !cancel.load();
}

// ---------------------------------------------------------------------------
// The real browser

namespace {

// Scans and pings run here; at the end of the run the pool waits for them,
// and a cancelled scan ends within a tick.
QThreadPool& networkWorkers()
{
    // One static pool serves every browser.
    static QThreadPool pool;
    return pool;
}

}  // namespace

// What a worker reports goes through the relay, which forgets the browser
// when it is destroyed: a worker may outlive its window.
struct TSubnetBrowser::Relay {
    // Held while posting, so the destructor's reset waits until a post under way has been queued.
    std::mutex mutex;
    TSubnetBrowser* browser = nullptr;

    // Runs f(browser) on the browser's thread, unless the browser is gone
    // by then.
    template <class F>
    void post(F f)
    {
        std::lock_guard lock(mutex);
        if (TSubnetBrowser* b = browser)
            QMetaObject::invokeMethod(b, [b, f = std::move(f)] { f(b); }, Qt::QueuedConnection);
    }
};

TSubnetBrowser::TSubnetBrowser(std::function<QList<TScanRange>()> ranges, TScanOptions options,
                               std::function<bool(const QString&)> ping, QObject* parent)
    : TNetworkBrowser(parent),
      relay_(std::make_shared<Relay>()),
      ranges_(std::move(ranges)),
      options_(std::move(options)),
      ping_(std::move(ping))
{
    relay_->browser = this;
    // Without a ping function, PingHost is used with the argument 1000.
    if (!ping_)
        ping_ = [](const QString& address) { return PingHost(address, 1000); };
}

TSubnetBrowser::~TSubnetBrowser()
{
    // Stops a running scan within a tick, then clears the relay so later reports are dropped.
    if (cancel_)
        cancel_->store(true);
    std::lock_guard lock(relay_->mutex);
    relay_->browser = nullptr;
}

void TSubnetBrowser::Scan()
{
    // Cancel emits finished(true) for a scan still running before the new one starts.
    Cancel();
    scanning_ = true;
    const quint64 generation = ++generation_;
    // Each scan gets its own flag, so cancelling the new one leaves the old worker's flag as it
    // was, and the other way round.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const QList<TScanRange> ranges = ranges_ ? ranges_() : QList<TScanRange>();
    networkWorkers().start([relay = relay_, cancel = cancel_, ranges, options = options_, generation] {
        // A report counts only while scanning and while the generation has not changed, so reports
        // from a cancelled or replaced scan are dropped.
        const auto current = [generation](TSubnetBrowser* b) { return b->scanning_ && b->generation_ == generation; };
        ScanForServers(
            ranges, options, *cancel,
            [&](const TNetworkHost& host) {
                relay->post([host, current](TSubnetBrowser* b) {
                    if (current(b))
                        Q_EMIT b->hostFound(host);
                });
            },
            [&](int done, int total) {
                relay->post([done, total, current](TSubnetBrowser* b) {
                    if (current(b))
                        Q_EMIT b->progress(done, total);
                });
            });
        // Posted even after a cancel, but by then Cancel has raised the generation, so `current`
        // fails and finished is not emitted twice.
        relay->post([current](TSubnetBrowser* b) {
            if (!current(b))
                return;
            b->scanning_ = false;
            Q_EMIT b->finished(false);
        });
    });
}

void TSubnetBrowser::Cancel()
{
    // Idle is a no-op. Raising the generation drops every report of the ended scan that is still
    // queued.
    if (!scanning_)
        return;
    cancel_->store(true);
    scanning_ = false;
    ++generation_;
    Q_EMIT finished(true);
}

void TSubnetBrowser::Ping(const QString& address)
{
    // Pings carry no generation, so each result is reported even after a Scan or Cancel, as long
    // as the browser exists.
    networkWorkers().start([relay = relay_, ping = ping_, address] {
        const bool reached = ping(address);
        relay->post([address, reached](TSubnetBrowser* b) { Q_EMIT b->pingFinished(address, reached); });
    });
}

std::unique_ptr<TNetworkBrowser> CreateProgramNetworkBrowser(QObject* parent)
{
    TScanOptions options;
    const TSettingsFile settings(TSettingsFile::DefaultPath(QCoreApplication::applicationDirPath()));
    const int port = settings.ReadInteger(QStringLiteral("Advanced"), QStringLiteral("DatabasePort"), 8080);
    // A port outside 1 to 65535, such as 0 or 70000, falls back to 8080.
    options.port = quint16(port >= 1 && port <= 65535 ? port : 8080);
    // The ranges are read again at every Scan, and each error is logged as a warning.
    const auto ranges = [] {
        QString error;
        const QList<TScanRange> ranges = ProgramScanRanges(&error);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return ranges;
    };
    return std::make_unique<TSubnetBrowser>(ranges, options,
                                            std::function<bool(const QString&)>(), parent);
}
