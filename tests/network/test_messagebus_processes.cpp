// The message bus with its members in processes of their own, on 127.0.0.1
// and an ephemeral port: the server runs here, every member is a small
// helper program that writes its list changes. Members join, are refused,
// leave, are killed outright or stopped, and the server's stop closes each
// of them once.

#include "network/messagebus.h"
#include "network/sessionlog.h"
#include "tests/frame/procstatus.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

namespace {

// Generous: the machine may be loaded with other tests.
constexpr int kWaitMs = 30000;

// One helper program and the lines it wrote so far.
class MemberProcess {
public:
    explicit MemberProcess(const QStringList& arguments)
    {
        process_.setProgram(QStringLiteral(QV_BUS_HELPER));
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
    }
    ~MemberProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(pid_t(process_.processId()), SIGKILL);
            process_.waitForFinished(kWaitMs);
        }
    }

    // Waits until a line that passes `match` has been written; the lines
    // already read count too.
    bool waitFor(const std::function<bool(const QString&)>& match, int ms = kWaitMs)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            read();
            for (const QString& line : lines_) {
                if (match(line))
                    return true;
            }
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning && !process_.bytesAvailable())
                return false;
            process_.waitForReadyRead(50);
        }
    }
    bool waitForLine(const QString& line, int ms = kWaitMs)
    {
        return waitFor([&](const QString& l) { return l == line; }, ms);
    }
    // Waits until the member's latest list is this one.
    bool waitForList(const QString& addresses, const QString& nicks = {})
    {
        QDeadlineTimer deadline(kWaitMs);
        for (;;) {
            read();
            const QString now = lastList();
            if (now.section(QLatin1Char(' '), 1, 1) == addresses
                && (nicks.isEmpty() || now.section(QLatin1Char(' '), 2) == nicks))
                return true;
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning && !process_.bytesAvailable()) {
                ADD_FAILURE() << "last list: " << now.toStdString();
                return false;
            }
            process_.waitForReadyRead(50);
        }
    }
    QString lastList()
    {
        read();
        for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
            if (lines_[i].startsWith(QLatin1String("list ")))
                return lines_[i];
        }
        return {};
    }
    int count(const QString& line)
    {
        read();
        return int(lines_.count(line));
    }
    void send(const QByteArray& command)
    {
        process_.write(command + '\n');
        process_.waitForBytesWritten(kWaitMs);
    }
    // Ends the input and waits for the program to end; its exit code.
    int finish()
    {
        process_.closeWriteChannel();
        EXPECT_TRUE(process_.waitForFinished(kWaitMs));
        read();
        return process_.exitCode();
    }
    // Sends the command (when there is one) and waits for the next line
    // that starts with `answer`; that line, or an empty one.
    QString ask(const QByteArray& command, const QString& answer)
    {
        const auto answers = [&] {
            return std::count_if(lines_.cbegin(), lines_.cend(), [&](const QString& l) { return l.startsWith(answer); });
        };
        read();
        const auto before = command.isEmpty() ? 0 : answers();
        if (!command.isEmpty())
            send(command);
        if (!waitFor([&](const QString&) { return answers() > before; }))
            return {};
        for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
            if (lines_[i].startsWith(answer))
                return lines_[i];
        }
        return {};
    }
    void signal(int sig) { ::kill(pid_t(process_.processId()), sig); }
    bool waitForEnd()
    {
        const bool ended = process_.waitForFinished(kWaitMs);
        read();
        return ended;
    }

private:
    void read()
    {
        buffer_ += process_.readAllStandardOutput();
        qsizetype at;
        while ((at = buffer_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(buffer_.left(at));
            buffer_.remove(0, at + 1);
        }
    }

    QProcess process_;
    QByteArray buffer_;
    QStringList lines_;
};

class BusProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TClientServer>(log, [] {});
        server->SetNickName(QStringLiteral("Server"));
        server->SetAddress(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(server->StartServer(0));
        port = QString::number(server->ServerPort());
    }
    void TearDown() override
    {
        members.clear();
        server.reset();
    }

    MemberProcess& member(const char* nick, const char* address)
    {
        members.push_back(std::make_unique<MemberProcess>(
            QStringList{port, QString::fromUtf8(nick), QString::fromLatin1(address)}));
        return *members.back();
    }
    MemberProcess& joined(const char* nick, const char* address)
    {
        MemberProcess& m = member(nick, address);
        EXPECT_TRUE(m.waitForLine(QStringLiteral("joined"))) << nick;
        return m;
    }
    bool serverLogHas(const QString& text)
    {
        QDeadlineTimer deadline(kWaitMs);
        while (!log.text().contains(text)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    TSessionLog log;
    std::unique_ptr<TClientServer> server;
    QString port;
    std::vector<std::unique_ptr<MemberProcess>> members;
};

TEST_F(BusProcesses, JoinsRefusalsLeavesAndKilledMembers)
{
    // Says nothing after connecting: dropped when the join limit runs out.
    members.push_back(std::make_unique<MemberProcess>(QStringList{port, QStringLiteral("--silent")}));
    MemberProcess& silent = *members.back();
    ASSERT_TRUE(silent.waitForLine(QStringLiteral("connected")));

    MemberProcess& a = joined("anna", "127.0.0.2");
    ASSERT_TRUE(a.waitForList(QStringLiteral("127.0.0.1,127.0.0.2"), QStringLiteral("Server,anna")));
    MemberProcess& b = joined("anna", "127.0.0.3");
    ASSERT_TRUE(b.waitForList(QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3")));
    // The server first, the members in join order, the joiner last; a nick may hold ":".
    MemberProcess& c = joined("a:b", "127.0.0.4");
    ASSERT_TRUE(c.waitForList(QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4"),
                              QStringLiteral("Server,anna,anna,a:b")));
    ASSERT_TRUE(a.waitForList(QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4"),
                              QStringLiteral("Server,anna,anna,a:b")));

    // Refused: an address present (the server's own too) and a nick that could pass for a notice.
    for (const auto& [nick, address] : {std::pair{"bob", "127.0.0.2"}, std::pair{"bob", "127.0.0.1"},
                                        std::pair{"#S", "127.0.0.8"}, std::pair{"#-127.0.0.2", "127.0.0.9"}}) {
        MemberProcess& refused = member(nick, address);
        EXPECT_TRUE(refused.waitForLine(QStringLiteral("refused"))) << nick << " " << address;
        EXPECT_TRUE(refused.waitForEnd());
    }

    // One of the two "anna"s leaves: the other keeps her address.
    a.send("leave");
    ASSERT_TRUE(a.waitForList(QStringLiteral("-")));
    ASSERT_TRUE(c.waitForList(QStringLiteral("127.0.0.1,127.0.0.3,127.0.0.4"), QStringLiteral("Server,anna,a:b")));

    // A member whose lines look like notices: relayed behind its nick, they close and remove nothing.
    QTcpSocket talker;
    talker.connectToHost(QStringLiteral("127.0.0.1"), port.toUShort());
    ASSERT_TRUE(talker.waitForConnected(kWaitMs));
    talker.write("eve:127.0.0.5\r\n");
    ASSERT_TRUE(talker.waitForBytesWritten(kWaitMs));
    ASSERT_TRUE(c.waitForList(QStringLiteral("127.0.0.1,127.0.0.3,127.0.0.4,127.0.0.5")));
    talker.write("#S\r\n#-127.0.0.3:anna\r\n");
    ASSERT_TRUE(talker.waitForBytesWritten(kWaitMs));
    ASSERT_TRUE(serverLogHas(QStringLiteral("eve : #-127.0.0.3:anna")));
    talker.disconnectFromHost();
    // Its leave comes after its lines on every member's connection.
    ASSERT_TRUE(c.waitForList(QStringLiteral("127.0.0.1,127.0.0.3,127.0.0.4")));
    ASSERT_TRUE(b.waitForList(QStringLiteral("127.0.0.1,127.0.0.3,127.0.0.4")));
    EXPECT_EQ(c.count(QStringLiteral("close")), 0);
    EXPECT_EQ(b.count(QStringLiteral("close")), 0);

    // Killed without a word: removed and announced.
    b.signal(SIGKILL);
    ASSERT_TRUE(c.waitForList(QStringLiteral("127.0.0.1,127.0.0.4"), QStringLiteral("Server,a:b")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Server messsage. Msg = \"#-127.0.0.3:anna\"")));
    EXPECT_EQ(server->Presence().LanAddresses(), (QStringList{"127.0.0.1", "127.0.0.4"}));

    EXPECT_TRUE(silent.waitForLine(QStringLiteral("dropped"), TClientServer::kJoinTimeoutMs + kWaitMs));
    // Neither the silent connection nor the refused ones were ever announced.
    EXPECT_FALSE(log.text().contains(QStringLiteral("#-:")));
    EXPECT_EQ(c.lastList(), QStringLiteral("list 127.0.0.1,127.0.0.4 Server,a:b"));
}

TEST_F(BusProcesses, AStoppedMemberBlocksNobodyAndTheStopClosesEachOnce)
{
    MemberProcess& a = joined("anna", "127.0.0.2");
    MemberProcess& deaf = joined("deaf", "127.0.0.3");
    ASSERT_TRUE(a.waitForList(QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3")));
    deaf.signal(SIGSTOP);

    // The stopped member's buffers fill; the server drops it instead of
    // waiting, and the others go on hearing everything.
    const QString filler(4000, QLatin1Char('x'));
    bool dropped = false;
    for (int i = 0; i < 40000 && !dropped; ++i) {
        server->Broadcast(filler);
        if (i % 200 == 199)
            dropped = !server->Presence().Contains(QStringLiteral("127.0.0.3"));
    }
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(a.waitForList(QStringLiteral("127.0.0.1,127.0.0.2")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Error server (n1): ")));
    MemberProcess& b = joined("bob", "127.0.0.4");
    ASSERT_TRUE(a.waitForList(QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.4")));
    ASSERT_TRUE(b.waitForList(QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.4")));

    server->StopServer();
    EXPECT_FALSE(server->Active());
    EXPECT_TRUE(server->Presence().LanAddresses().isEmpty());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Server stopped")));
    for (MemberProcess* m : {&a, &b}) {
        ASSERT_TRUE(m->waitForLine(QStringLiteral("close")));
        ASSERT_TRUE(m->waitForList(QStringLiteral("-")));
        EXPECT_EQ(m->finish(), 0);
        EXPECT_EQ(m->count(QStringLiteral("close")), 1);
    }
    deaf.signal(SIGKILL);
}

// The serving side's memory stays bounded however much passes through it:
// the members' queues are bounded, and the log keeps its last lines, each
// relayed one cut short. The talker waits for its own lines; the other
// member reads at whatever pace the machine gives it, and the relay does not
// wait for it.
TEST_F(BusProcesses, AHundredMegabytesRelayedKeepTheServingSideSmall)
{
    MemberProcess& a = joined("anna", "127.0.0.2");
    ASSERT_TRUE(a.waitForList(QStringLiteral("127.0.0.1,127.0.0.2")));
    const qint64 before = statusKiB("VmRSS");
    ASSERT_GT(before, 0);
    constexpr int kLines = 100000;  // of 1000 bytes each
    members.push_back(std::make_unique<MemberProcess>(
        QStringList{port, QStringLiteral("--flood"), QStringLiteral("flood"), QStringLiteral("127.0.0.3"),
                    QString::number(kLines)}));
    MemberProcess& flood = *members.back();
    ASSERT_TRUE(flood.waitForLine(QStringLiteral("flooded %1").arg(kLines), 300000));
    const qint64 after = statusKiB("VmRSS");
    const qint64 peak = statusKiB("VmHWM");
    std::printf("serving side after 100 MB relayed: VmRSS %lld KiB before, %lld KiB after, VmHWM %lld KiB\n",
                before, after, peak);
    RecordProperty("VmRSSBeforeKiB", int(before));
    RecordProperty("VmRSSAfterKiB", int(after));
    RecordProperty("VmHWMKiB", int(peak));
    EXPECT_LT(peak - before, 64 * 1024);

    // The talker kept up with its own lines and stayed; the log kept its bound.
    EXPECT_TRUE(server->Presence().Contains(QStringLiteral("127.0.0.3")));
    const QStringList lines = log.lines();
    EXPECT_EQ(lines.size(), TSessionLog::kMaxLines);
    EXPECT_TRUE(lines.first().contains(QLatin1String("older lines were dropped")));
    // The stamp, "Server messsage. Msg = ", the quotes and 200 characters.
    for (const QString& line : lines)
        ASSERT_LE(line.size(), 9 + 24 + 200 + 1) << line.toStdString();
    EXPECT_EQ(flood.count(QStringLiteral("dropped")), 0);
}

// ---- many members that read nothing, beside a server of their own -----------------
//
// The server runs in a helper process of its own, so that its size is its
// own; the members are plain sockets of this process. A deaf member takes its
// join answer and then reads nothing, with the smallest receive buffer the
// system allows, so its system holds little for it and the server's queue
// for it fills.

constexpr int kLineBytes = 1000;

// A member on a plain socket. A reading one reads everything on a thread of
// its own and counts the lines of the member "talker", which must come in
// order.
class RawMember {
public:
    RawMember(quint16 port, const QByteArray& join, bool reads)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (!reads) {
            const int smallest = 1;
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
        }
        const timeval joinTimeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &joinTimeout, sizeof joinTimeout);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
            return;
        send(join + "\r\n");
        // The answer's first line, byte by byte: a deaf member takes nothing more.
        QByteArray answer;
        char ch = 0;
        while (!answer.endsWith('\n') && ::recv(fd_, &ch, 1, 0) == 1)
            answer += ch;
        joined_ = answer == "OK\r\n";
        const timeval none{0, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
        if (joined_ && reads)
            reader_ = std::thread([this] { readAll(); });
    }
    ~RawMember()
    {
        ::shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable())
            reader_.join();
        ::close(fd_);
    }

    bool joined() const { return joined_; }
    // How much of it the system took before the connection ended, if it did.
    qsizetype send(const QByteArray& bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += n;
        }
        return at;
    }
    // The talker's lines received, all in order so far.
    int talkerLines() const { return inOrder_ ? talkerLines_.load() : -1; }
    bool stopped() const { return stopped_; }

private:
    void readAll()
    {
        QByteArray pending;
        char buffer[64 * 1024];
        ssize_t n;
        while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) {
            pending.append(buffer, n);
            qsizetype from = 0;
            for (qsizetype end; (end = pending.indexOf('\n', from)) >= 0; from = end + 1) {
                const QByteArray line = pending.mid(from, end - from);
                if (line.startsWith("talker : ")) {
                    inOrder_ = inOrder_ && line.mid(9, 6).toInt() == talkerLines_;
                    ++talkerLines_;
                }
                stopped_ = stopped_ || line == "#S\r";
            }
            pending.remove(0, from);
        }
    }

    int fd_ = -1;
    bool joined_ = false;
    std::thread reader_;
    std::atomic<int> talkerLines_{0};
    std::atomic<bool> inOrder_{true};
    std::atomic<bool> stopped_{false};
};

QByteArray talkerLine(int n)
{
    return QByteArray::number(n).rightJustified(6, '0') + ' ' + QByteArray(kLineBytes - 9, 'x') + "\r\n";
}

class DeafMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<MemberProcess>(QStringList{QStringLiteral("0"), QStringLiteral("--serve")});
        ASSERT_TRUE(server->waitFor([](const QString& l) { return l.startsWith(QLatin1String("serving ")); }));
        port = quint16(server->ask({}, QStringLiteral("serving ")).section(QLatin1Char(' '), 1).toUInt());
        ASSERT_GT(port, 0);
        reader = std::make_unique<RawMember>(port, "reader:127.0.0.2", true);
        talker = std::make_unique<RawMember>(port, "talker:127.0.0.3", true);
        ASSERT_TRUE(reader->joined() && talker->joined());
    }
    void TearDown() override
    {
        deaf.clear();
        reader.reset();
        talker.reset();
        server.reset();
    }

    void addDeaf(int count)
    {
        for (int i = 0; i < count; ++i) {
            deaf.push_back(std::make_unique<RawMember>(
                port, "deaf" + QByteArray::number(i) + ":127.0.1." + QByteArray::number(i + 1), false));
            ASSERT_TRUE(deaf.back()->joined()) << i;
        }
    }
    int members() { return server->ask("members", QStringLiteral("members ")).section(QLatin1Char(' '), 1).toInt(); }
    // VmRSS and VmHWM of the serving process, KiB.
    std::pair<qint64, qint64> memory()
    {
        const QString line = server->ask("memory", QStringLiteral("memory "));
        return {line.section(QLatin1Char(' '), 1, 1).toLongLong(), line.section(QLatin1Char(' '), 2, 2).toLongLong()};
    }
    // Sends the burst on a thread of its own, as a talker writes while the server relays.
    std::thread burst(int lines)
    {
        return std::thread([this, lines] {
            QByteArray all;
            for (int i = 0; i < lines; ++i)
                all += talkerLine(i);
            talker->send(all);
        });
    }

    // When, after its start, the reader had the whole burst and the deaf
    // began to go and were gone (ms, -1: never), and how many members were left.
    struct Burst {
        qint64 allRead = -1;
        qint64 firstGone = -1;
        qint64 allGone = -1;
        int left = 0;
    };
    // `whileFull` runs once the reader has the whole burst.
    Burst sendAndWaitForTheDeafToGo(int lines, const std::function<void()>& whileFull = {})
    {
        Burst b;
        const int everyone = members();
        QElapsedTimer clock;
        clock.start();
        std::thread sending = burst(lines);
        b.left = everyone;
        while ((b.allRead < 0 || b.left > 2) && clock.elapsed() < 15000) {
            QThread::msleep(50);
            if (b.allRead < 0 && reader->talkerLines() == lines) {
                b.allRead = clock.elapsed();
                if (whileFull)
                    whileFull();
            }
            b.left = members();
            if (b.left < everyone && b.firstGone < 0)
                b.firstGone = clock.elapsed();
        }
        if (b.left == 2)
            b.allGone = clock.elapsed();
        sending.join();
        return b;
    }

    std::unique_ptr<MemberProcess> server;
    quint16 port = 0;
    std::unique_ptr<RawMember> reader;
    std::unique_ptr<RawMember> talker;
    std::vector<std::unique_ptr<RawMember>> deaf;
};

// Closing a served database with members that stopped reading, in the middle
// of a burst: the goodbye reaches those who read, and the whole stop ends
// within its bound however many do not.
TEST_F(DeafMembers, TheStopEndsInTimeWithTwentyDeafUnderABurst)
{
    addDeaf(20);
    ASSERT_EQ(members(), 22);
    constexpr int kLines = 2000;
    std::thread sending = burst(kLines);
    // Halfway: every deaf member's queue holds far more than its system takes.
    ASSERT_TRUE(server->waitFor([&](const QString&) { return reader->talkerLines() >= kLines / 2; }));
    ASSERT_EQ(members(), 22);
    QElapsedTimer stopping;
    stopping.start();
    const QString stopped = server->ask("stop", QStringLiteral("stopped "));
    const qint64 seen = stopping.elapsed();
    const qint64 took = stopped.section(QLatin1Char(' '), 1).toLongLong();
    std::printf("the stop with 20 deaf members under a burst took %lld ms (%lld ms as seen from outside)\n", took, seen);
    RecordProperty("StopMs", int(took));
    ASSERT_FALSE(stopped.isEmpty());
    EXPECT_LT(took, TClientServer::kStopMs);
    sending.join();
    QDeadlineTimer deadline(5000);
    while (!(reader->stopped() && talker->stopped()) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(reader->stopped());
    EXPECT_TRUE(talker->stopped());
    EXPECT_GE(reader->talkerLines(), kLines / 2);
}

// The deaf stop taking their lines at the same moment: each is dropped on its
// own clock, so all of them go together about ten seconds later, and the
// reader has had every line meanwhile, in order.
TEST_F(DeafMembers, TwoHundredDeafGoTogetherWhileAReaderGetsEveryLine)
{
    addDeaf(200);
    ASSERT_EQ(members(), 202);
    // Enough to fill what each deaf member's system holds, not the bounds.
    constexpr int kLines = 250;
    const Burst burst = sendAndWaitForTheDeafToGo(kLines);
    std::printf("200 deaf members: the reader had all %d lines after %lld ms; the first deaf went after %lld ms, "
                "the last after %lld ms\n", kLines, burst.allRead, burst.firstGone, burst.allGone);
    EXPECT_LT(burst.allRead, 2000);
    ASSERT_EQ(burst.left, 2);
    EXPECT_GE(burst.firstGone, TClientServer::kStuckMemberMs - 1000);
    EXPECT_LT(burst.allGone - burst.firstGone, 2000);
    EXPECT_EQ(reader->talkerLines(), kLines);
    EXPECT_EQ(talker->talkerLines(), kLines);
}

// A burst that would fill the server with 200 deaf members' queues: the
// furthest behind go as soon as the queues reach their total, the rest on
// their clocks, the reader gets every line, a join is refused until they are
// gone, and the server's peak stays within that total and is handed back
// afterwards.
TEST_F(DeafMembers, TwoHundredDeafUnderAThreeMegabyteBurstKeepTheServerSmall)
{
    addDeaf(200);
    ASSERT_EQ(members(), 202);
    const auto [rssBefore, peakBefore] = memory();
    server->send("reset-peak");
    constexpr int kLines = 3000;
    // Room for one more member's queue is what a join needs.
    bool refusedWhileFull = false;
    const Burst burst = sendAndWaitForTheDeafToGo(kLines, [&] {
        refusedWhileFull = !RawMember(port, "late:127.0.0.9", false).joined();
    });
    // What the dropped members held is handed back a moment after they go.
    QThread::msleep(500);
    const auto [rssAfter, peakAfter] = memory();
    std::printf("200 deaf members, a 3 MB burst: the reader had all lines after %lld ms, the first deaf went after "
                "%lld ms, the last after %lld ms; the server's VmRSS %lld KiB before, %lld KiB after, VmHWM %lld KiB "
                "before, %lld KiB at the peak of the burst\n", burst.allRead, burst.firstGone, burst.allGone,
                rssBefore, rssAfter, peakBefore, peakAfter);
    RecordProperty("VmRSSBeforeKiB", int(rssBefore));
    RecordProperty("VmRSSAfterKiB", int(rssAfter));
    RecordProperty("VmHWMBeforeKiB", int(peakBefore));
    RecordProperty("VmHWMAfterKiB", int(peakAfter));
    EXPECT_LT(burst.allRead, 5000);
    EXPECT_EQ(burst.left, 2);
    EXPECT_LT(burst.firstGone, TClientServer::kStuckMemberMs / 2);
    EXPECT_EQ(reader->talkerLines(), kLines);
    EXPECT_LT(peakAfter - rssBefore, TClientServer::kMaxQueuedBytes / 1024 + 32 * 1024);
    EXPECT_LT(rssAfter - rssBefore, 16 * 1024);
    EXPECT_TRUE(refusedWhileFull);
    EXPECT_TRUE(RawMember(port, "late:127.0.0.9", false).joined());
}

// A member that sends one line without end: the server closes on it once the
// line passes the wire's limit, having held no more of it than that.
TEST_F(DeafMembers, ALineWithoutEndIsCutShortAndTheServerStaysFlat)
{
    RawMember endless(port, "endless:127.0.0.4", false);
    ASSERT_TRUE(endless.joined());
    const auto [rssBefore, peakBefore] = memory();
    server->send("reset-peak");
    const QByteArray mebibyte(1 << 20, 'x');
    qsizetype sent = 0;
    for (int i = 0; i < 100; ++i) {
        const qsizetype taken = endless.send(mebibyte);
        sent += taken;
        if (taken < mebibyte.size())
            break;
    }
    const auto [rssAfter, peakAfter] = memory();
    std::printf("a line without end: %lld bytes taken before the server closed; the server's VmRSS %lld KiB before, "
                "VmHWM %lld KiB after\n", qint64(sent), rssBefore, peakAfter);
    EXPECT_LT(sent, 16 << 20);
    EXPECT_LT(peakAfter - rssBefore, 4 * 1024);
    // The client sees the close before the server's bus thread has let the member go.
    QDeadlineTimer gone(2000);
    while (members() != 2 && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(members(), 2);
}

}  // namespace
