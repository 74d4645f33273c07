// The network browser: finding the Quorvel servers of the local network.
#pragma once

// Finding the Quorvel servers of the local network. Linux has no list of
// the network's servers to ask, so the browser probes the IPv4 subnets of
// this computer's interfaces: a host counts when its database port answers
// the program's own protocol (docs/PROTOCOL.md, "Finding servers").
//
// The subnets to probe are always a parameter: the program derives them from
// the interfaces (ScanRangesFromInterfaces, a pure function) unless the
// environment variable QUORVEL_SCAN_RANGES names them, and tests pass
// loopback ranges. ScanForServers does the probing, blocking, for a worker
// thread; TNetworkBrowser is what windows use, with a real back end
// (TSubnetBrowser) that runs the scan and the ping off the main thread.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// One server found: the first label of its reverse-resolved name, its
// dotted address, and the full name (empty when the address has no name).
struct TNetworkHost {
    QString name;
    QString address;
    QString description;
};

// An inclusive range of IPv4 addresses, as host-order numbers.
struct TScanRange {
    quint32 first = 0;
    quint32 last = 0;
    bool operator==(const TScanRange&) const = default;
};

// What the range derivation reads of a network interface.
struct TInterfaceInfo {
    bool up = false;
    bool loopback = false;
    // Its IPv4 addresses with their prefix lengths.
    struct Address {
        QString address;
        int prefixLength = 24;
    };
    QList<Address> addresses;
};

// The hosts of the subnets of the interfaces that are up and not loopback:
// per IPv4 address its subnet without the network and broadcast addresses
// (a /31 or /32 as it is); a prefix shorter than /24 is narrowed to the /24
// around the address, so a wide network is never swept whole. Loopback
// addresses are skipped; the ranges come sorted and merged.
QList<TScanRange> ScanRangesFromInterfaces(const QList<TInterfaceInfo>& interfaces);

// This computer's interfaces, as the derivation reads them.
QList<TInterfaceInfo> LocalInterfaces();

// Reads a list of ranges separated by commas or blanks, each a dotted
// address ("127.0.0.1"), a pair ("127.0.0.1-127.0.0.8") or a subnet
// ("127.0.0.1/29": its hosts without network and broadcast addresses, the
// prefix from 16 to 32). Nothing on a syntax error, with the reason in
// `error`; the result is sorted and merged.
QList<TScanRange> ParseScanRanges(const QString& text, QString* error = nullptr);

// The environment variable that overrides the ranges derived from the
// interfaces, e.g. QUORVEL_SCAN_RANGES=127.0.0.1/29.
inline constexpr const char* kScanRangesVariable = "QUORVEL_SCAN_RANGES";

// The ranges the program scans: those of QUORVEL_SCAN_RANGES when it is set
// (none when it cannot be read: a typing error must not widen the scan to
// the real network; `error` says why), else those of the interfaces.
QList<TScanRange> ProgramScanRanges(QString* error = nullptr);

// The number of addresses in the ranges.
qint64 CountScanAddresses(const QList<TScanRange>& ranges);

// The dotted text of a host-order IPv4 number.
QString DottedAddress(quint32 address);

// How one scan probes.
struct TScanOptions {
    quint16 port = 8080;  // the database port
    int connectTimeoutMs = 300;
    int answerTimeoutMs = 1500;  // after the connection, for the whole answer
    int parallel = 64;           // probes at a time
    // The full name of an address by reverse resolution, empty when it has
    // none. Empty function: ReverseResolveName.
    std::function<QString(const QString& address)> reverseName;
};

// The request a probe sends: the protocol's STATE request without a
// signature, on a connection that the server closes after answering.
QByteArray ServerProbeRequest(const QString& address, quint16 port);

// Whether the bytes received hold a whole HTTP answer: the header and as
// much body as its Content-Length says (without one: only at the end of the
// connection, which `closed` tells).
bool ProbeAnswerComplete(const QByteArray& bytes, bool closed);

// Whether a whole answer is the protocol's error form: a 4xx or 5xx status
// whose JSON body is an object with that status as "errorCode" and a text
// "error". A Quorvel server answers the probe so (401, not signed); web
// servers and other listeners on the port do not.
bool IsServerAnswer(const QByteArray& answer);

// The full name of an address by reverse resolution (the system's
// resolver); empty when it has none.
QString ReverseResolveName(const QString& address);

// Probes every address of the ranges on the port and reports each server,
// in address order, with its names; `progress` follows the probes (done of
// total). Blocking; meant for a worker thread. Stops within a few tens of
// milliseconds once `cancel` is set, then answers false (the servers found
// before may have been reported); answers true when every address was
// probed. Each address gets one connection at most, nothing else is sent.
bool ScanForServers(const QList<TScanRange>& ranges, const TScanOptions& options, const std::atomic<bool>& cancel,
                    const std::function<void(const TNetworkHost&)>& found,
                    const std::function<void(int done, int total)>& progress = {});

// The browser a window drives. Its signals arrive on its own thread (the
// main thread); a scan or a ping never blocks it.
class TNetworkBrowser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts a scan (a running one is cancelled first): hostFound and
    // progress follow, then finished.
    virtual void Scan() = 0;
    // Stops the running scan at once: finished(true) is emitted before this
    // returns and nothing more of that scan arrives. Nothing when idle.
    virtual void Cancel() = 0;
    virtual bool IsScanning() const = 0;
    // Sends one echo to the address; pingFinished follows.
    virtual void Ping(const QString& address) = 0;

Q_SIGNALS:
    void hostFound(const TNetworkHost& host);
    void progress(int done, int total);
    void finished(bool cancelled);
    void pingFinished(const QString& address, bool reached);
};

// The real browser: ScanForServers on a worker thread over the ranges that
// `ranges` gives at each scan, and the ping on a worker thread. Cancelled
// or destroyed, it leaves the worker to end by itself and drops what it
// still reports.
class TSubnetBrowser : public TNetworkBrowser {
    Q_OBJECT
public:
    // `ping`: PingHost with 1000 ms when empty.
    TSubnetBrowser(std::function<QList<TScanRange>()> ranges, TScanOptions options,
                   std::function<bool(const QString&)> ping = {}, QObject* parent = nullptr);
    ~TSubnetBrowser() override;

    void Scan() override;
    void Cancel() override;
    bool IsScanning() const override { return scanning_; }
    void Ping(const QString& address) override;

private:
    struct Relay;
    std::shared_ptr<Relay> relay_;
    std::function<QList<TScanRange>()> ranges_;
    TScanOptions options_;
    std::function<bool(const QString&)> ping_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    quint64 generation_ = 0;
    bool scanning_ = false;
};

// The program's browser: the ranges of ProgramScanRanges, the database port
// of the settings file in the program folder.
std::unique_ptr<TNetworkBrowser> CreateProgramNetworkBrowser(QObject* parent = nullptr);
