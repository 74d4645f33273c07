// The network browser: the ranges it scans (derived from fake interfaces or
// read from the environment, never from this computer's), the probe's
// judgement of an answer, the scanner over 127.0.0.1-127.0.0.8 with a
// served database and foreign listeners, its cancel, and the LAN View
// window driven by a scripted browser. Nothing here sends a packet outside
// 127.0.0.0/8: the scans get loopback ranges and a fake reverse resolver.

#include "data/messages.h"
#include "network/lanscan.h"
#include "network/lanviewform.h"
#include "frame/listpage.h"
#include "network/networkbrowser.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using Shown = qvtest::ScriptedPrompter::What;

// Turns dotted IPv4 text into the host-order 32-bit number that TScanRange holds, so the ends of a
// range compare in address order.
quint32 ip(const char* dotted) { return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address(); }

// Builds a range whose two ends are both included: the cases below expect a /32 as a range whose
// first and last are the same address.
TScanRange range(const char* first, const char* last) { return {ip(first), ip(last)}; }

// ---------------------------------------------------------------------------
// Ranges

TEST(ScanRanges, DerivedFromInterfaces)
{
    using A = TInterfaceInfo::Address;
    // Builds a fake interface, so the cases never depend on this computer's own adapters.
    const auto nif = [](bool up, bool loopback, QList<A> addresses) {
        TInterfaceInfo i;
        i.up = up;
        i.loopback = loopback;
        i.addresses = std::move(addresses);
        return i;
    };
    // One case pairs a label, which names a failing case in the output, with the interfaces given
    // and the ranges expected.
    struct Case {
        const char* what;
        QList<TInterfaceInfo> interfaces;
        QList<TScanRange> ranges;
    };
    const QList<Case> cases = {
        {"a /24 without network and broadcast", {nif(true, false, {{"192.168.1.10", 24}})},
         {range("192.168.1.1", "192.168.1.254")}},
        {"a wide subnet narrowed to the /24 around the address", {nif(true, false, {{"10.20.30.40", 8}})},
         {range("10.20.30.1", "10.20.30.254")}},
        {"a narrow subnet as it is", {nif(true, false, {{"192.168.5.9", 30}})},
         {range("192.168.5.9", "192.168.5.10")}},
        {"a /32 alone", {nif(true, false, {{"172.16.0.7", 32}})}, {range("172.16.0.7", "172.16.0.7")}},
        {"interfaces down or loopback skipped",
         {nif(false, false, {{"192.168.1.10", 24}}), nif(true, true, {{"127.0.0.1", 8}})},
         {}},
        {"a loopback address on another interface skipped", {nif(true, false, {{"127.0.1.1", 8}})}, {}},
        {"one subnet on two interfaces once, sorted",
         {nif(true, false, {{"192.168.2.4", 24}}), nif(true, false, {{"10.0.0.2", 24}, {"192.168.2.9", 24}})},
         {range("10.0.0.1", "10.0.0.254"), range("192.168.2.1", "192.168.2.254")}},
        {"addresses that are not IPv4 skipped", {nif(true, false, {{"fe80::1", 64}, {"junk", 24}})}, {}},
    };
    // Each case is checked on its own, and the label follows the failure.
    for (const Case& c : cases)
        EXPECT_EQ(ScanRangesFromInterfaces(c.interfaces), c.ranges) << c.what;
}

// The text may list several pieces, separated by commas or spaces, in any order. Overlapping or
// touching pieces come back as one range, and one bad piece refuses the whole text.
TEST(ScanRanges, ReadFromText)
{
    // An empty list means the text was refused.
    struct Case {
        const char* text;
        QList<TScanRange> ranges;  // empty: refused
    };
    const QList<Case> cases = {
        {"127.0.0.1/29", {range("127.0.0.1", "127.0.0.6")}},
        {"127.0.0.1-127.0.0.8", {range("127.0.0.1", "127.0.0.8")}},
        {"127.0.0.5", {range("127.0.0.5", "127.0.0.5")}},
        {"127.0.0.9, 127.0.0.1-127.0.0.8 127.0.0.4", {range("127.0.0.1", "127.0.0.9")}},
        {"127.0.0.0/16", {range("127.0.0.1", "127.0.255.254")}},
        {"127.0.0.0/8", {}},  // too wide
        {"127.0.0.1/33", {}},
        {"127.0.0.9-127.0.0.1", {}},
        {"localhost", {}},
        {"127.0.0.256", {}},
        {"127.0.0.1/29, nonsense", {}},
    };
    // The error text is filled exactly when the ranges come back empty, and it is left empty when
    // they are accepted.
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(ParseScanRanges(QString::fromLatin1(c.text), &error), c.ranges) << c.text;
        EXPECT_EQ(error.isEmpty(), !c.ranges.isEmpty()) << c.text << " " << error.toStdString();
    }
}

// The variable's earlier state is saved first and put back at the end, so the tests that follow
// see the environment as it was.
TEST(ScanRanges, TheEnvironmentOverridesAndAMistakeScansNothing)
{
    // Both the value and whether the variable is set are kept, because a variable set to an empty
    // value is not the same as one that is unset.
    const QByteArray before = qgetenv(kScanRangesVariable);
    const bool wasSet = qEnvironmentVariableIsSet(kScanRangesVariable);
    QString error;
    // A valid value wins over the interfaces, so the ranges come from the variable alone.
    qputenv(kScanRangesVariable, "127.0.0.1/29");
    EXPECT_EQ(ProgramScanRanges(&error), QList<TScanRange>{range("127.0.0.1", "127.0.0.6")});
    EXPECT_TRUE(error.isEmpty());
    // A /2 is far too wide. The expected result is no ranges at all, with an error that names the
    // variable, rather than a quiet return to the interfaces.
    qputenv(kScanRangesVariable, "127.0.0.1/2");
    EXPECT_TRUE(ProgramScanRanges(&error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String(kScanRangesVariable))) << error.toStdString();
    // Restores the variable exactly as it was found.
    if (wasSet)
        qputenv(kScanRangesVariable, before);
    else
        qunsetenv(kScanRangesVariable);
}

// ---------------------------------------------------------------------------
// The probe's judgement

TEST(ServerProbe, OnlyTheProtocolsErrorFormCounts)
{
    // Builds an HTTP answer with a JSON content type. When `length` is false, the Content-Length
    // header is left out.
    const auto answer = [](const char* status, const QByteArray& body, bool length = true) {
        QByteArray a = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\n";
        if (length)
            a += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        return a + "\r\n" + body;
    };
    // `complete` is the expected result of ProbeAnswerComplete while the connection is still open.
    // `server` is the expected result of IsServerAnswer.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool complete;  // with the connection still open
        bool server;
    };
    // Only the first case counts as a server answer. It is a 401 whose JSON errorCode repeats the
    // status and which carries an error text. A matching code without text, a mismatched code,
    // another status, an HTML page, a cut body and non-HTTP bytes are all refused.
    const QList<Case> cases = {
        {"our 401", answer("401 Unauthorized", R"({"errorCode":401,"error":"the request is not signed"})"), true,
         true},
        {"a 200 with JSON", answer("200 OK", R"({"errorCode":200,"error":"x"})"), true, false},
        {"a code that is not the status", answer("401 Unauthorized", R"({"errorCode":403,"error":"x"})"), true,
         false},
        {"no error text", answer("401 Unauthorized", R"({"errorCode":401})"), true, false},
        {"a web server's page", answer("404 Not Found", "<html>not here</html>"), true, false},
        {"half the body", answer("401 Unauthorized", R"({"errorCode":401,"error":"x"})").chopped(5), false, false},
        {"no header end", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n", false, false},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, false},
    };
    // Checks completeness and the server judgement separately, because an answer can be complete
    // without coming from a server.
    for (const Case& c : cases) {
        EXPECT_EQ(ProbeAnswerComplete(c.bytes, false), c.complete) << c.what;
        EXPECT_EQ(IsServerAnswer(c.bytes), c.server) << c.what;
    }
    // Without a length the answer ends with the connection.
    const QByteArray unsized = answer("401 Unauthorized", R"({"errorCode":401,"error":"x"})", false);
    // With no Content-Length, the body's end is known only once the connection has closed. That is
    // what the second argument reports.
    EXPECT_FALSE(ProbeAnswerComplete(unsized, false));
    EXPECT_TRUE(ProbeAnswerComplete(unsized, true));
    // The judgement does not depend on the length header, so the unsized answer still counts as a
    // server answer.
    EXPECT_TRUE(IsServerAnswer(unsized));
}

// ---------------------------------------------------------------------------
// The scanner on loopback

// A TCP listener on one loopback address that is not a Quorvel server: it
// answers every request with fixed bytes, or never answers.
class ForeignListener {
public:
    // Binds to one loopback address on the database's own port, so the probe meets something on
    // that port. The serving thread starts only when there is a reply. With an empty reply,
    // connections wait in the listen queue, are never accepted, and get no answer.
    ForeignListener(const char* address, quint16 port, QByteArray reply = {}) : reply_(std::move(reply))
    {
        // SOCK_CLOEXEC keeps the descriptor out of any child process the test starts.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &at.sin_addr);
        // The listener works only when both bind and listen succeed. The test asserts this before
        // scanning.
        ok_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 && ::listen(fd_, 16) == 0;
        if (ok_ && !reply_.isEmpty())
            thread_ = std::thread([this] { serve(); });
    }
    // Raises the stop flag and joins the thread before closing the descriptor, so the thread never
    // polls a closed socket. The join can wait until the connection in hand has finished.
    ~ForeignListener()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    bool ok() const { return ok_; }

private:
    // Polls in 20 ms steps so that the stop flag is noticed soon. For each connection, it reads
    // until the end of the headers, until the peer closes, or until 2 s pass without data. It then
    // sends the fixed reply whatever was asked, and hangs up.
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            QByteArray got;
            char buffer[1024];
            pollfd cp{c, POLLIN, 0};
            // Each wait for more request bytes is limited to 2 s, so a prober that sends nothing
            // cannot hold the thread for long.
            while (!got.contains("\r\n\r\n") && ::poll(&cp, 1, 2000) > 0) {
                const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                got.append(buffer, qsizetype(n));
            }
            ::send(c, reply_.constData(), size_t(reply_.size()), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    // Stays -1 until the socket is made.
    int fd_ = -1;
    bool ok_ = false;
    QByteArray reply_;
    // Atomic, because the test's thread writes it while the serving thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The names the scans see: never the system's resolver, whose reverse
// look-ups would go to the name server.
QString fakeReverseName(const QString& address)
{
    return address == QLatin1String("127.0.0.1") ? QStringLiteral("archive.office.lan") : QString();
}

class LoopbackScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database file lives in the fixture's temporary directory, which goes away with the
        // fixture.
        served_ = std::make_unique<qvtest::ServedDatabase>(dir_.file(QStringLiteral("served.qdb")));
        // An assertion in SetUp ends the test before any scan runs against a database that failed
        // to start.
        ASSERT_TRUE(served_->ok()) << served_->error.toStdString();
        // The foreign listeners below reuse this port on other addresses.
        port_ = served_->http->port();
        options_.port = port_;
        options_.reverseName = fakeReverseName;
    }

    qvtest::TempDir dir_;
    std::unique_ptr<qvtest::ServedDatabase> served_;  // on 127.0.0.1 only
    quint16 port_ = 0;
    TScanOptions options_;
    // Eight loopback addresses, so a whole scan reports a total of 8.
    const QList<TScanRange> ranges_ = {range("127.0.0.1", "127.0.0.8")};
};

TEST_F(LoopbackScan, ListsTheServedDatabaseAndNoForeignListener)
{
    // Other programs on the database port: a web server, a look-alike with
    // the wrong code, one that never answers, one that hangs up.
    ForeignListener web("127.0.0.2", port_,
                        "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n<html>hi</html>\r\n");
    // This listener sends the right status, but its errorCode of 0 does not match that status, so
    // the probe rules above reject it.
    ForeignListener lookalike("127.0.0.3", port_,
                              "HTTP/1.1 401 Unauthorized\r\nContent-Length: 29\r\n\r\n{\"errorCode\":0,\"error\":\"no\"}\n");
    // This listener has no reply, so it is never accepted and its probe runs until the answer
    // time-out.
    ForeignListener silent("127.0.0.4", port_);
    // This listener sends bytes that are not an HTTP answer, then hangs up.
    ForeignListener garbage("127.0.0.5", port_, "\x16\x03\x01 not http at all");
    // Binding can fail, for example on a port that is still in use. The scan results would mean
    // nothing without every listener in place.
    ASSERT_TRUE(web.ok() && lookalike.ok() && silent.ok() && garbage.ok());

    QList<TNetworkHost> found;
    int lastDone = 0, lastTotal = 0;
    std::atomic<bool> cancel{false};
    // ScanForServers returns true when it covered every address, and false when it was cancelled.
    // It reports each server it finds, and then `done` out of `total`.
    const bool whole = ScanForServers(
        ranges_, options_, cancel, [&](const TNetworkHost& h) { found << h; },
        [&](int done, int total) {
            // Progress must rise with every report and never repeat a count.
            EXPECT_GT(done, lastDone);
            lastDone = done;
            lastTotal = total;
        });
    EXPECT_TRUE(whole);
    // Every one of the eight addresses is counted, silent ones included.
    EXPECT_EQ(lastDone, 8);
    EXPECT_EQ(lastTotal, 8);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].address, QStringLiteral("127.0.0.1"));
    // The listed name is the first label of the reverse name, and the full reverse name becomes
    // the description.
    EXPECT_EQ(found[0].name, QStringLiteral("archive"));
    EXPECT_EQ(found[0].description, QStringLiteral("archive.office.lan"));

    // A server without a name is listed all the same.
    options_.reverseName = [](const QString&) { return QString(); };
    found.clear();
    EXPECT_TRUE(ScanForServers({range("127.0.0.1", "127.0.0.1")}, options_, cancel,
                               [&](const TNetworkHost& h) { found << h; }));
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].name.isEmpty());
    EXPECT_EQ(found[0].address, QStringLiteral("127.0.0.1"));
}

// Shows that cancelling works in the scanner itself, in a browser's Cancel, when a browser is
// destroyed mid-scan, and that a later scan is not affected.
TEST_F(LoopbackScan, CancelStopsAtOnce)
{
    // Every other address holds its probe until a long answer time-out runs
    // out, so only a cancel can end the scan early.
    std::vector<std::unique_ptr<ForeignListener>> silent;
    // Silent listeners on every address except the served one, so each of their probes waits for
    // the answer time-out.
    for (const char* a : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7", "127.0.0.8"}) {
        silent.push_back(std::make_unique<ForeignListener>(a, port_));
        ASSERT_TRUE(silent.back()->ok()) << a;
    }
    // With a 60 s time-out, an uncancelled scan would last at least a minute. The 20 s bound below
    // therefore shows that the cancel took effect.
    options_.answerTimeoutMs = 60000;

    // The scanner itself: cancelled from its first progress (the served
    // address answers at once), it ends without reporting a server.
    std::atomic<bool> cancel{false};
    QList<TNetworkHost> found;
    QElapsedTimer clock;
    clock.start();
    const bool whole = ScanForServers(
        ranges_, options_, cancel, [&](const TNetworkHost& h) { found << h; },
        [&](int, int) { cancel = true; });
    EXPECT_FALSE(whole);
    // Even the served address, which had already answered, must not be reported once the scan is
    // cancelled.
    EXPECT_TRUE(found.isEmpty());
    EXPECT_LT(clock.elapsed(), 20000);

    // The browser: Cancel ends the scan before it returns, nothing of that
    // scan arrives later, and the next scan runs on its own.
    TSubnetBrowser browser([this] { return ranges_; }, options_);
    QList<TNetworkHost> hosts;
    QList<bool> finished;
    QObject::connect(&browser, &TNetworkBrowser::hostFound, [&](const TNetworkHost& h) { hosts << h; });
    QObject::connect(&browser, &TNetworkBrowser::finished, [&](bool cancelled) { finished << cancelled; });
    // The scan runs in the background, so the browser reports that it is scanning as soon as Scan
    // returns.
    browser.Scan();
    EXPECT_TRUE(browser.IsScanning());
    // Lets the worker start its probes and the event loop deliver anything it sends.
    QTest::qWait(300);
    // Cancel is synchronous: finished(true) must already have arrived when it returns, and only
    // once.
    browser.Cancel();
    EXPECT_FALSE(browser.IsScanning());
    EXPECT_EQ(finished, QList<bool>{true});
    // Waits again to show that no later finished signal or host arrives from the cancelled scan.
    QTest::qWait(300);
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_TRUE(hosts.isEmpty());

    // A browser destroyed mid-scan (its window closed): the worker ends by
    // itself and what it still reports goes nowhere.
    auto doomed = std::make_unique<TSubnetBrowser>([this] { return ranges_; }, options_);
    // Counts the progress signals that arrive after the browser is gone. There must be none.
    int late = 0;
    QObject::connect(doomed.get(), &TNetworkBrowser::progress, [&] { ++late; });
    // The browser is destroyed at once, while its probes are still waiting on the silent
    // listeners.
    doomed->Scan();
    doomed.reset();
    QTest::qWait(300);
    EXPECT_EQ(late, 0);

    // Closing the listeners frees those addresses, so the next scan is not held up by them.
    silent.clear();  // the next scan finds nothing in its way
    // A short time-out keeps the full scan well inside the 30 s wait below.
    options_.answerTimeoutMs = 1500;
    // A fresh browser must scan normally, with no trace of the cancelled scans before it.
    TSubnetBrowser again([this] { return ranges_; }, options_);
    QList<TNetworkHost> second;
    bool done = false;
    QObject::connect(&again, &TNetworkBrowser::hostFound, [&](const TNetworkHost& h) { second << h; });
    QObject::connect(&again, &TNetworkBrowser::finished, [&](bool cancelled) {
        EXPECT_FALSE(cancelled);
        done = true;
    });
    again.Scan();
    // qWaitFor runs the event loop until `done` is true, or gives up after 30 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].address, QStringLiteral("127.0.0.1"));
}

// ---------------------------------------------------------------------------
// The window

// A browser the test drives: it records what the window asks and reports
// what the test tells it to.
class ScriptedBrowser : public TNetworkBrowser {
public:
    // Only counts the request and marks a scan as running. Hosts and the end come later, when the
    // test calls report and finish.
    void Scan() override
    {
        ++scans;
        scanning = true;
    }
    // Like a real scan, a cancel signals finished(true) only while a scan is running. A second
    // cancel does nothing.
    void Cancel() override
    {
        if (!scanning)
            return;
        scanning = false;
        Q_EMIT finished(true);
    }
    bool IsScanning() const override { return scanning; }
    // Records the address. The test sends the result itself through pingFinished.
    void Ping(const QString& address) override { pings << address; }

    // Sends one host, with its fields in the order name, address, description.
    void report(const QString& name, const QString& address, const QString& description)
    {
        Q_EMIT hostFound({name, address, description});
    }
    // Ends the scan as if it had run its course, so the window writes its closing line.
    void finish()
    {
        scanning = false;
        Q_EMIT finished(false);
    }

    int scans = 0;
    bool scanning = false;
    QStringList pings;
};

// Opens the window around a scripted browser and keeps a plain pointer to that browser, so the
// test can drive it.
class LanViewWindow : public ::testing::Test {
protected:
    // The window takes ownership of the browser, so `browser` stays valid only while `form` lives.
    // Calling open again replaces both.
    void open(std::function<void(const QString&)> onSelect = {})
    {
        auto owned = std::make_unique<ScriptedBrowser>();
        browser = owned.get();
        form = std::make_unique<TLANViewForm>(std::move(owned), std::move(onSelect));
        // Shown, because several tests check whether the window is visible.
        form->show();
    }
    // Looks buttons up by object name. A missing name gives nullptr.
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(QLatin1String(name)); }
    // The log, one entry per line.
    QStringList lines() const { return form->LogText().split(QLatin1Char('\n')); }
    // A scan that reports three servers, one of them this computer.
    void scanThree()
    {
        // The third server has an empty address. The tests use it to check that Ping and Select
        // refuse such a row.
        form->btnRefreshClick();
        browser->report(QStringLiteral("archive"), QStringLiteral("127.0.0.7"), QStringLiteral("archive.office.lan"));
        // Reporting this computer's own address should give that row picture 1.
        browser->report(QStringLiteral("me"), GetLocalIPAddress(), QStringLiteral("me.office.lan"));
        browser->report(QStringLiteral("orphan"), QString(), QStringLiteral("no address"));
        browser->finish();
    }

    // Collects the messages and beeps the window shows, so the tests can check them without
    // showing a dialog.
    qvtest::ScriptedPrompter prompter;
    ScriptedBrowser* browser = nullptr;
    std::unique_ptr<TLANViewForm> form;
};

// Opening the window must build every designed control with its name and disable Ping and Select.
// Without a callback, Select must stay hidden, and no scan must start.
TEST_F(LanViewWindow, DesignedControls)
{
    open();
    EXPECT_EQ(form->objectName(), QStringLiteral("LANViewForm"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("LAN View"));
    for (const char* name : {"btnRefresh", "btnPing", "btnSelect", "btnCancel", "btnCercaComputer",
                             "btnPulisciCercaComputer"})
        EXPECT_NE(button(name), nullptr) << name;
    EXPECT_NE(form->findChild<QLineEdit*>(QStringLiteral("edtCercaComputer")), nullptr);
    EXPECT_TRUE(form->findChild<QPlainTextEdit*>(QStringLiteral("memLAN"))->isReadOnly());
    EXPECT_NE(form->findChild<TListGridView*>(QStringLiteral("grdLAN")), nullptr);
    // The second column has no title.
    const QStringList titles = {QStringLiteral("#"), QString(), QStringLiteral("Name"), QStringLiteral("IP Address"),
                                QStringLiteral("Description")};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(form->LANGrid().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]) << c;
    EXPECT_FALSE(button("btnPing")->isEnabled());
    EXPECT_FALSE(button("btnSelect")->isEnabled());
    EXPECT_TRUE(button("btnSelect")->isHidden());  // nobody asked for an address
    EXPECT_EQ(browser->scans, 0);                   // opening never scans
}

// A scan must clear the grid and the log before it starts. Its end must report either no servers
// or the number found.
TEST_F(LanViewWindow, RefreshListsTheServersAndReportsTheEnd)
{
    open();
    form->btnRefreshClick();
    EXPECT_EQ(browser->scans, 1);
    // Refresh stays disabled until the scan finishes, so two scans cannot overlap.
    EXPECT_FALSE(button("btnRefresh")->isEnabled());
    EXPECT_EQ(lines(), QStringList{MSG_LANSCANSTART});
    browser->finish();
    EXPECT_EQ(lines(), (QStringList{MSG_LANSCANSTART, MSG_LANSCANFINISHNOTFOUND}));
    EXPECT_TRUE(button("btnRefresh")->isEnabled());

    scanThree();
    // The log holds only the second scan's lines, because each Refresh starts it afresh. The count
    // of 3 is appended to the message.
    EXPECT_EQ(lines(), (QStringList{MSG_LANSCANSTART, MSG_LANSCANFINISHFOUND + QStringLiteral("3")}));
    const TListGridModel& grid = form->LANGrid();
    ASSERT_EQ(grid.rowCount(), 3);
    // Column 0 numbers the rows from 1.
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(grid.text(0, 2), QStringLiteral("archive"));
    EXPECT_EQ(grid.text(0, 3), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(grid.text(0, 4), QStringLiteral("archive.office.lan"));
    EXPECT_EQ(grid.picture(0), 0);
    EXPECT_EQ(grid.picture(1), 1);  // this computer
    EXPECT_EQ(grid.picture(2), 0);
    // The first row gets the even-row colour, and the second gets no colour of its own.
    EXPECT_EQ(grid.rowColour(0), kListEvenRowColour);
    EXPECT_FALSE(grid.rowColour(1).isValid());

    // Ping and Select wait for a selection, then stay on until the next Refresh.
    EXPECT_FALSE(button("btnPing")->isEnabled());
    form->LANList().selectRow(0);
    EXPECT_TRUE(button("btnPing")->isEnabled());
    form->LANList().clearSelection();
    // Clearing the selection leaves Ping enabled. Only the next Refresh disables it again.
    EXPECT_TRUE(button("btnPing")->isEnabled());
    form->btnRefreshClick();
    EXPECT_FALSE(button("btnPing")->isEnabled());
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(lines(), QStringList{MSG_LANSCANSTART});
}

// The first Cancel stops the scan and keeps the servers found so far. A Cancel with no scan
// running closes the window as rejected.
TEST_F(LanViewWindow, CancelStopsTheScanAndThenCloses)
{
    open();
    form->btnRefreshClick();
    browser->report(QStringLiteral("archive"), QStringLiteral("127.0.0.7"), QString());
    button("btnCancel")->click();
    EXPECT_FALSE(browser->IsScanning());
    EXPECT_TRUE(form->isVisible());  // the servers found so far stay
    EXPECT_EQ(form->LANGrid().rowCount(), 1);
    EXPECT_EQ(lines(), (QStringList{MSG_LANSCANSTART, MSG_LANSCANFINISHFOUND + QStringLiteral("1")}));
    EXPECT_TRUE(button("btnRefresh")->isEnabled());
    button("btnCancel")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);

    // Closing the window while it scans stops the scan too.
    open();
    form->btnRefreshClick();
    // Closing the window must cancel the scan that is still running.
    form->close();
    EXPECT_FALSE(browser->IsScanning());
}

// Row 2 has no address, so Ping must show an error and reach no browser.
TEST_F(LanViewWindow, PingRunsInTheBrowserAndRefusesARowWithoutAddress)
{
    open();
    scanThree();
    form->LANList().selectRow(2);
    form->btnPingClick();
    ASSERT_EQ(prompter.shownOf(Shown::Message).size(), 1);
    EXPECT_EQ(prompter.shownOf(Shown::Message)[0].text, MSG_LANPINGERR);
    EXPECT_EQ(prompter.shownOf(Shown::Message)[0].caption, QStringLiteral("Quorvel"));
    EXPECT_EQ(prompter.shownOf(Shown::Message)[0].kind, qvi18n::MessageKind::Error);
    EXPECT_TRUE(browser->pings.isEmpty());

    const QStringList before = lines();
    // Gives the grid room to lay out its rows, so that clicking row 0 hits a real cell.
    form->resize(840, 640);
    ASSERT_TRUE(qvtest::clickRow(form->LANList().view(), 0));
    form->btnPingClick();
    EXPECT_EQ(browser->pings, QStringList{QStringLiteral("127.0.0.7")});
    // A second Ping waits until the first has finished.
    EXPECT_FALSE(button("btnPing")->isEnabled());  // one at a time
    Q_EMIT browser->pingFinished(QStringLiteral("127.0.0.7"), true);
    EXPECT_TRUE(button("btnPing")->isEnabled());
    form->btnPingClick();
    Q_EMIT browser->pingFinished(QStringLiteral("127.0.0.7"), false);
    // Each ping writes an empty line, its start message, and then the result message matching
    // pingFinished's flag.
    const QStringList pinged = {QString(), MSG_LANPINGSTART, MSG_LANPINGFINISHOK,
                                QString(), MSG_LANPINGSTART, MSG_LANPINGFINISHERR};
    EXPECT_EQ(lines(), before + pinged);
}

// With a callback given, Select is shown. It hands over only a row that has an address, and it
// then closes the window as accepted.
TEST_F(LanViewWindow, SelectHandsTheAddressToTheCaller)
{
    QStringList chosen;
    open([&](const QString& address) { chosen << address; });
    EXPECT_FALSE(button("btnSelect")->isHidden());
    scanThree();
    form->LANList().selectRow(2);
    EXPECT_TRUE(button("btnSelect")->isEnabled());
    button("btnSelect")->click();
    ASSERT_EQ(prompter.shownOf(Shown::Message).size(), 1);
    // Row 2 has no address, so the window warns, passes nothing on, and stays open.
    EXPECT_EQ(prompter.shownOf(Shown::Message)[0].text, MSG_LANASSERVER);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(form->isVisible());

    form->LANList().selectRow(0);
    button("btnSelect")->click();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("127.0.0.7")});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);

    // Callers reach the window through ShowLanView, which tests may script.
    QWidget* seenParent = nullptr;
    // SetShowLanView swaps the function behind ShowLanView and returns the one it replaces. That
    // one is put back right after the call, so later tests get the real window.
    const TShowLanViewFn before = SetShowLanView([&](QWidget* parent, std::function<void(const QString&)> select) {
        seenParent = parent;
        // The replacement hands an address straight to the caller's callback, with no window at
        // all.
        select(QStringLiteral("127.0.0.9"));
    });
    QWidget owner;
    ShowLanView(&owner, [&](const QString& address) { chosen << address; });
    SetShowLanView(before);
    EXPECT_EQ(seenParent, &owner);
    EXPECT_EQ(chosen.last(), QStringLiteral("127.0.0.9"));
}

// Finds by any of the three columns and ignores case. A search that finds nothing beeps.
TEST_F(LanViewWindow, SearchLooksAtNameAddressAndDescription)
{
    open();
    scanThree();
    auto* box = form->findChild<QLineEdit*>(QStringLiteral("edtCercaComputer"));
    // With nothing selected the search starts below the first row.
    struct Case {
        QString text;
        int row;  // -1: not found, a beep
    };
    // Worked cases: "ORPHAN" matches the name "orphan" in row 2, the local address is row 1, "no
    // addr" is part of row 2's description, and "nowhere" matches nothing.
    const Case cases[] = {
        {QStringLiteral("ORPHAN"), 2},          // the name, without regard to case
        {GetLocalIPAddress(), 1},               // the address
        {QStringLiteral("no addr"), 2},         // the description
        {QStringLiteral("nowhere"), -1},
    };
    // The prompter and the selection are reset for each case, so each beep count and selected row
    // belongs to that case alone.
    for (const Case& c : cases) {
        prompter.clear();
        form->LANList().clearSelection();
        box->setText(c.text);
        button("btnCercaComputer")->click();
        EXPECT_EQ(prompter.shownOf(Shown::Beep).size(), c.row < 0 ? 1 : 0) << c.text.toStdString();
        if (c.row >= 0)
            EXPECT_EQ(form->LANList().selectedRow(), c.row) << c.text.toStdString();
    }
    // Enter does not search; Clear only empties the box.
    prompter.clear();
    form->LANList().selectRow(0);
    box->setText(QStringLiteral("orphan"));
    // Return must neither search, which would move the selection to row 2, nor close the window.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(form->LANList().selectedRow(), 0);
    EXPECT_TRUE(form->isVisible());
    // Clear only empties the box. It keeps the selection and shows nothing.
    button("btnPulisciCercaComputer")->click();
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(form->LANList().selectedRow(), 0);
    EXPECT_TRUE(prompter.shown().isEmpty());
}

}  // namespace
