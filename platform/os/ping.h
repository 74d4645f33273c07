#pragma once

#include <QString>

namespace qvos {

// How a reachability check got its answer.
enum class PingMethod {
    None,      // no method could be tried, or the host name did not resolve
    IcmpDgram, // an unprivileged ICMP echo socket
    IcmpRaw,   // a raw ICMP socket
    Tcp,       // a connection to the fallback port
};

struct PingOptions {
    int timeoutMs = 1000;
    // Tried when the system allows no ICMP socket; 0 for none.
    quint16 tcpFallbackPort = 0;
    // Off: go straight to the TCP probe.
    bool allowIcmp = true;
};

// Whether `host` answers one echo request within the time-out. Where the
// system refuses both ICMP sockets, a TCP connection to the fallback port
// stands in. Never throws; any failure (no resolution, no socket, no answer,
// a refused connection) means unreachable.
bool Ping(const QString& host, const PingOptions& options, PingMethod* used = nullptr);
bool Ping(const QString& host, int timeoutMs, quint16 tcpFallbackPort = 0);

// Whether a TCP connection to host:port is accepted within the time-out.
bool TcpProbe(const QString& host, quint16 port, int timeoutMs);

}  // namespace qvos
