// The message bus with its members in processes of their own, on 127.0.0.1
// and an ephemeral port: the server runs here, every member is a small
// helper program that writes its list changes. Members join, are refused,
// leave, are killed outright or stopped, and the server's stop closes each
// of them once.

#include "frame/messagebus.h"
#include "frame/sessionlog.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <QProcess>
#include <QTcpSocket>

#include <QFile>

#include <cstdio>
#include <functional>
#include <memory>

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

// A figure of this process's /proc status ("VmRSS", "VmHWM"), in KiB.
qint64 statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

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
// relayed one cut short.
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

    // Nobody was dropped, and the log kept its bound.
    EXPECT_EQ(server->Presence().LanAddresses(), (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    const QStringList lines = log.lines();
    EXPECT_EQ(lines.size(), TSessionLog::kMaxLines);
    EXPECT_TRUE(lines.first().contains(QLatin1String("older lines were dropped")));
    // The stamp, "Server messsage. Msg = ", the quotes and 200 characters.
    for (const QString& line : lines)
        ASSERT_LE(line.size(), 9 + 24 + 200 + 1) << line.toStdString();
    EXPECT_EQ(flood.count(QStringLiteral("dropped")), 0);
}

}  // namespace
