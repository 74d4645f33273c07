/*
 * Checks whether a host is reachable with one ICMP echo, trying an unprivileged datagram socket,
 * then a raw socket, and optionally a TCP connection instead. Ping resolves an IPv4 address, opens
 * the first socket the system allows and hands it to echo. echo builds the request, sends it and
 * polls for the matching reply until a deadline. TcpProbe connects without blocking to each
 * resolved address in turn under one shared deadline. Sockets are closed by Fd on every return
 * path.
 */
#include "platform/os/ping.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace qvos {

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// The value is clamped at 0 so that poll returns at once after the deadline, instead of being
// handed a negative, endless wait.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

std::optional<sockaddr_in> resolveIpv4(const QString& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const QByteArray name = host.trimmed().toUtf8();
    if (name.isEmpty() || ::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::optional<sockaddr_in> out;
    // Only the first IPv4 address is used, and the length check guards the copy of
    // sizeof(sockaddr_in) bytes.
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin{};
            std::memcpy(&sin, a->ai_addr, sizeof sin);
            out = sin;
            break;
        }
    }
    ::freeaddrinfo(found);
    return out;
}

quint16 checksum(const unsigned char* data, std::size_t length)
{
    quint32 sum = 0;
    // This sums big-endian 16-bit words, and an odd last byte is the high half of a word. Carries
    // are folded back, so 0x1FFFE becomes 0xFFFF, whose complement is 0.
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (length % 2)
        sum += quint32(data[length - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// The counter is shared by all threads, and each echo takes its own sequence number, wrapping to 0
// after 65535.
std::atomic<quint16> nextSequence{1};

// One echo over an already open ICMP socket. Datagram sockets receive only
// the answers meant for them, without the IP header; raw sockets receive
// every ICMP packet of the host, so the identifier and the sender are checked.
bool echo(int fd, const sockaddr_in& target, bool raw, int timeoutMs)
{
    // This is the low 16 bits of the process id; for example, 70000 gives 4464.
    const quint16 id = quint16(::getpid() & 0xFFFF);
    const quint16 sequence = nextSequence.fetch_add(1);
    unsigned char packet[64] = {};
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    packet[4] = id >> 8;
    packet[5] = id & 0xFF;
    packet[6] = sequence >> 8;
    packet[7] = sequence & 0xFF;
    // Payload bytes 8 to 63 hold their own offsets, which makes a 64-byte request.
    for (std::size_t i = 8; i < sizeof packet; ++i)
        packet[i] = static_cast<unsigned char>(i);
    // The checksum is computed while its two bytes are still zero, as the ICMP checksum requires.
    const quint16 sum = checksum(packet, sizeof packet);
    packet[2] = sum >> 8;
    packet[3] = sum & 0xFF;

    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
        return false;

    // One deadline covers every wait, so skipped packets do not extend the time-out.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    unsigned char reply[1500];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        std::size_t offset = 0;
        if (raw) {
            if (n < 1)
                continue;
            // A raw socket's data starts with the IP header. Its length in 4-byte words is the low
            // nibble of the first byte, so 0x45 means 20 bytes.
            offset = std::size_t(reply[0] & 0x0F) * 4;
            if (from.sin_addr.s_addr != target.sin_addr.s_addr)
                continue;
        }
        if (std::size_t(n) < offset + 8)
            continue;
        const unsigned char* icmp = reply + offset;
        const quint16 replySequence = quint16(icmp[6] << 8 | icmp[7]);
        const quint16 replyId = quint16(icmp[4] << 8 | icmp[5]);
        if (icmp[0] != ICMP_ECHOREPLY || replySequence != sequence)
            continue;
        if (raw && replyId != id)
            continue;
        return true;
    }
}

}  // namespace

bool TcpProbe(const QString& host, quint16 port, int timeoutMs)
{
    try {
        if (port == 0)
            return false;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const QByteArray name = host.trimmed().toUtf8();
        const QByteArray service = QByteArray::number(port);
        if (name.isEmpty() || ::getaddrinfo(name.constData(), service.constData(), &hints, &found) != 0 || !found)
            return false;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        bool reached = false;
        // The loop stops at the first address that connects or when the shared deadline runs out,
        // whichever comes first.
        for (addrinfo* a = found; a && !reached && remainingMs(deadline) > 0; a = a->ai_next) {
            Fd fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
            if (!fd.ok())
                continue;
            if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0) {
                reached = true;
                break;
            }
            // Any error other than EINPROGRESS means this address failed at once, so the next one
            // is tried.
            if (errno != EINPROGRESS)
                continue;
            pollfd p{fd.get(), POLLOUT, 0};
            int ready;
            do {
                ready = ::poll(&p, 1, remainingMs(deadline));
            } while (ready < 0 && errno == EINTR);
            if (ready <= 0)
                continue;
            int error = 0;
            socklen_t length = sizeof error;
            // Writability only shows that the connection attempt finished; SO_ERROR tells whether
            // it succeeded.
            if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                reached = true;
        }
        ::freeaddrinfo(found);
        return reached;
    } catch (...) {
        return false;
    }
}

bool Ping(const QString& host, const PingOptions& options, PingMethod* used)
{
    if (used)
        *used = PingMethod::None;
    try {
        // A time-out of 0 or less becomes 1 ms rather than an immediate failure.
        const int timeoutMs = options.timeoutMs > 0 ? options.timeoutMs : 1;
        if (options.allowIcmp) {
            // A name with no IPv4 address skips ICMP and goes to the TCP probe, which resolves any
            // address family.
            if (const std::optional<sockaddr_in> target = resolveIpv4(host)) {
                Fd dgram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
                if (dgram.ok()) {
                    if (used)
                        *used = PingMethod::IcmpDgram;
                    // Once the datagram socket opens, its answer is final: neither the raw socket
                    // nor the TCP probe is tried after a missed reply.
                    return echo(dgram.get(), *target, false, timeoutMs);
                }
                Fd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
                if (raw.ok()) {
                    if (used)
                        *used = PingMethod::IcmpRaw;
                    return echo(raw.get(), *target, true, timeoutMs);
                }
            }
        }
        if (options.tcpFallbackPort == 0)
            return false;
        if (used)
            *used = PingMethod::Tcp;
        return TcpProbe(host, options.tcpFallbackPort, timeoutMs);
    } catch (...) {
        return false;
    }
}

bool Ping(const QString& host, int timeoutMs, quint16 tcpFallbackPort)
{
    PingOptions options;
    options.timeoutMs = timeoutMs;
    options.tcpFallbackPort = tcpFallbackPort;
    // allowIcmp keeps its default, so this form also tries ICMP first.
    return Ping(host, options);
}

}  // namespace qvos
