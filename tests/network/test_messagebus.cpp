// The local network's host routines and the message bus: the address check,
// the client's reading of server lines, and a real bus on 127.0.0.1 with
// several members joining, leaving, misbehaving and the server stopping.

#include "network/lanscan.h"
#include "network/messagebus.h"
#include "network/sessionlog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <cerrno>

namespace {

TEST(LanHostRoutines, IsInvalidIPAddress)
{
    struct Case {
        const char* text;
        bool invalid;
    };
    const Case cases[] = {
        {"192.168.1.10", false}, {"10.0.0.1", false}, {"127.0.0.1", false}, {"192.168.1.0", false},
        {"192.168.1.00", false}, {"255.255.255.255", false},
        {"0.1.2.3", true}, {"0.0.0.0", true}, {"192.168.01.1", true}, {"192.168.1.256", true},
        {"localhost", true}, {"", true}, {"1.2.3", true}, {"1.2.3.4.5", true}, {".1.2.3", true},
        {"1.2.3.", true}, {"1..2.3", true}, {"1.2.3.4 ", true}, {"1.2.3.-4", true}, {"1000.2.3.4", true},
        {"1.2.3.4444", true}, {"01.2.3.4", true}, {"1.2.3.99999999999999999999", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInvalidIPAddress(QString::fromLatin1(c.text)), c.invalid) << c.text;
}

TEST(LanHostRoutines, PingAndResolveNeverThrowAndStayLocal)
{
    // Only loopback here: nothing leaves 127.0.0.0/8.
    EXPECT_FALSE(PingHost(QStringLiteral("127.x.0.1")));
    EXPECT_FALSE(PingHost(QStringLiteral("127.0.1")));
    EXPECT_FALSE(PingHost(QString()));
    EXPECT_EQ(ResolveHostAddress(QStringLiteral("127.0.0.3")), QStringLiteral("127.0.0.3"));
    EXPECT_TRUE(ResolveHostAddress(QString()).isEmpty());
    const QString local = GetLocalIPAddress();
    EXPECT_TRUE(local.isEmpty() || !IsInvalidIPAddress(local)) << local.toStdString();
    EXPECT_NE(local, QStringLiteral("127.0.0.1"));
}

TEST(LanHostRoutines, TheLocalAddressIsNeverALoopbackOne)
{
    const QHostAddress lan(QStringLiteral("192.168.1.10"));
    const QHostAddress other(QStringLiteral("10.0.0.7"));
    const QHostAddress loop(QStringLiteral("127.0.0.1"));
    const QHostAddress v6(QStringLiteral("fe80::1"));
    struct Case {
        const char* what;
        QList<TInterfaceAddress> addresses;
        const char* picked;
    };
    const Case cases[] = {
        {"nothing at all", {}, ""},
        {"the loopback interface alone", {{true, true, true, loop}}, ""},
        {"a loopback address on another interface", {{true, true, false, loop}}, ""},
        {"an interface that is down", {{true, true, true, loop}, {false, false, false, lan}}, ""},
        {"up but not running", {{true, false, false, lan}}, ""},
        {"IPv6 only", {{true, true, false, v6}}, ""},
        {"a LAN address", {{true, true, true, loop}, {true, true, false, v6}, {true, true, false, lan}}, "192.168.1.10"},
        {"the first of two", {{true, true, false, other}, {true, true, false, lan}}, "10.0.0.7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickLocalIPAddress(c.addresses), QString::fromLatin1(c.picked)) << c.what;
}

TEST(MessageBusWire, ParseJoin)
{
    struct Case {
        const char* line;
        bool accepted;
        const char* nick;
        const char* address;
    };
    const Case cases[] = {
        {"anna:127.0.0.2", true, "anna", "127.0.0.2"},
        {"a:b:127.0.0.2", true, "a:b", "127.0.0.2"},  // splits at the last ":"
        {":127.0.0.2", false, "", ""},
        {"#S:127.0.0.2", false, "", ""},
        {"anna:localhost", false, "", ""},
        {"anna", false, "", ""},
        {"anna:", false, "", ""},
        // Nicks: 1 to 64 characters, no control character, no leading "#".
        {"ev\ril:127.0.0.4", false, "", ""},
        {"ev\til:127.0.0.4", false, "", ""},
        {"ev\x7fil:127.0.0.4", false, "", ""},
        {"Niccol\xc3\xb2 #1:127.0.0.4", true, "Niccol\xc3\xb2 #1", "127.0.0.4"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx:127.0.0.4", true,
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "127.0.0.4"},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx:127.0.0.4", false, "", ""},
        // Valid UTF-8 only: nothing is announced with a replacement character.
        {"ann\xff:127.0.0.4", false, "", ""},
        {"ann\xc3:127.0.0.4", false, "", ""},              // cut short
        {"ann\xc0\xaf:127.0.0.4", false, "", ""},          // overlong "/"
        {"ann\xed\xa0\x80:127.0.0.4", false, "", ""},      // a surrogate's code
        // No control, format or separator character but the plain space.
        {"ann\xe2\x80\xa8" "a:127.0.0.4", false, "", ""},     // U+2028 LINE SEPARATOR
        {"ann\xe2\x80\xa9" "a:127.0.0.4", false, "", ""},     // U+2029 PARAGRAPH SEPARATOR
        {"ann\xc2\x85" "a:127.0.0.4", false, "", ""},         // U+0085 NEXT LINE
        {"ann\xe2\x80\x8b" "a:127.0.0.4", false, "", ""},     // U+200B ZERO WIDTH SPACE
        {"ann\xe2\x80\xae" "a:127.0.0.4", false, "", ""},     // U+202E RIGHT-TO-LEFT OVERRIDE
        {"\xef\xbb\xbf" "anna:127.0.0.4", false, "", ""},  // a byte order mark in front
        {"anna\xc2\xa0rossi:127.0.0.4", false, "", ""},    // NO-BREAK SPACE
        {"anna rossi:127.0.0.4", true, "anna rossi", "127.0.0.4"},
        {"anna \xf0\x9f\x98\x80:127.0.0.4", true, "anna \xf0\x9f\x98\x80", "127.0.0.4"},
    };
    for (const Case& c : cases) {
        QString nick, address;
        EXPECT_EQ(busline::ParseJoin(QByteArray(c.line), &nick, &address), c.accepted) << c.line;
        if (c.accepted) {
            EXPECT_EQ(nick, QString::fromUtf8(c.nick)) << c.line;
            EXPECT_EQ(address, QString::fromUtf8(c.address)) << c.line;
        }
    }
}

TEST(MessageBusWire, AJoinClaimsOnlyTheAddressItComesFrom)
{
    struct Case {
        const char* claimed;
        const char* peer;
        bool fits;
    };
    const Case cases[] = {
        {"192.168.1.20", "192.168.1.20", true},
        {"192.168.1.20", "::ffff:192.168.1.20", true},
        {"192.168.1.21", "192.168.1.20", false},   // another computer's place
        {"127.0.0.1", "192.168.1.20", false},
        {"192.168.1.020", "192.168.1.20", false},  // the same written otherwise
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.9", "127.0.0.1", true},          // any loopback address over loopback
        {"127.1.2.3", "127.0.0.5", true},
        {"10.0.0.7", "127.0.0.1", false},          // a made-up address from this computer
        {"192.168.1.20", "127.0.0.1", false},
        {"192.168.1.20", "fe80::1", false},
        {"", "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(busline::ClaimFitsPeer(QString::fromLatin1(c.claimed), QHostAddress(QString::fromLatin1(c.peer))),
                  c.fits)
            << c.claimed << " from " << c.peer;
    }
}

TEST(MessageBusWire, AClientClaimsTheAddressItsConnectionComesFrom)
{
    struct Case {
        const char* local;
        const char* own;
        const char* claimed;
    };
    const Case cases[] = {
        {"192.168.1.20", "10.8.0.2", "192.168.1.20"},  // the own address is another network's
        {"::ffff:192.168.1.20", "", "192.168.1.20"},
        {"127.0.0.1", "127.0.0.2", "127.0.0.2"},       // over loopback: the own one
        {"fe80::1", "192.168.1.20", "192.168.1.20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(busline::JoinAddress(QHostAddress(QString::fromLatin1(c.local)), QString::fromLatin1(c.own)),
                  QString::fromLatin1(c.claimed))
            << c.local;
    }
}

TEST(MessageBusWire, ProcessLineOnTheClient)
{
    const QString own = QStringLiteral("127.0.0.5");
    TLanPresence lists;
    struct Step {
        const char* line;
        TBusLineEffect effect;
        QStringList nicks;
    };
    const Step steps[] = {
        {"#+127.0.0.1:Server", TBusLineEffect::Added, {"Server"}},
        {"#+127.0.0.2:anna", TBusLineEffect::Added, {"Server", "anna"}},
        {"#+127.0.0.3:anna", TBusLineEffect::Added, {"Server", "anna", "anna"}},
        {"#+127.0.0.5:me", TBusLineEffect::Added, {"Server", "anna", "anna", "me"}},
        {"anna : #S", TBusLineEffect::Ignored, {"Server", "anna", "anna", "me"}},
        {"#-127.0.0.5:me", TBusLineEffect::Ignored, {"Server", "anna", "anna", "me"}},
        {"#-127.0.0.9:nobody", TBusLineEffect::Ignored, {"Server", "anna", "anna", "me"}},
        {"#-127.0.0.2:anna", TBusLineEffect::Removed, {"Server", "anna", "me"}},
        {"#X127.0.0.3:anna", TBusLineEffect::Ignored, {"Server", "anna", "me"}},
        {"#Sx", TBusLineEffect::Ignored, {"Server", "anna", "me"}},
        {"#S", TBusLineEffect::Stop, {"Server", "anna", "me"}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(ProcessLine(QString::fromUtf8(s.line), own, lists), s.effect) << s.line;
        EXPECT_EQ(lists.LanNickNames(), s.nicks) << s.line;
    }
    // The remaining "anna" is the one of 127.0.0.3: the pairs stay together.
    EXPECT_EQ(lists.LanAddresses(), (QStringList{"127.0.0.1", "127.0.0.3", "127.0.0.5"}));
}

// ---- a real bus on 127.0.0.1 ------------------------------------------------------

bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

struct Member {
    TSessionLog log;
    std::atomic<int> closes{0};
    std::unique_ptr<TClientServer> bus;

    Member(const QString& nick, const QString& address)
    {
        bus = std::make_unique<TClientServer>(log, [this] { ++closes; });
        bus->SetNickName(nick);
        bus->SetAddress(address);
    }
    QStringList nicks() const { return bus->Presence().LanNickNames(); }
    QStringList addresses() const { return bus->Presence().LanAddresses(); }
};

class MessageBusLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<Member>(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(server->bus->StartServer(0));
        port = server->bus->ServerPort();
        ASSERT_GT(port, 0);
    }
    std::unique_ptr<Member> join(const QString& nick, const QString& address, bool expectJoined = true)
    {
        auto m = std::make_unique<Member>(nick, address);
        EXPECT_EQ(m->bus->ConnectClient(QStringLiteral("127.0.0.1"), port), expectJoined) << nick.toStdString();
        return m;
    }
    // A raw connection that says what the test wants it to say.
    std::unique_ptr<QTcpSocket> raw(const QByteArray& first = {})
    {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        EXPECT_TRUE(s->waitForConnected(5000));
        if (!first.isEmpty()) {
            s->write(first);
            s->flush();
        }
        return s;
    }

    std::unique_ptr<Member> server;
    int port = 0;
};

TEST_F(MessageBusLive, JoinOrderDuplicatesAndSameNickLeaving)
{
    EXPECT_TRUE(server->log.text().contains(QStringLiteral("Message server started. Port = \"0\" Nickname = \"Server\" IP = \"127.0.0.1\"")));
    auto a = join(QStringLiteral("anna"), QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(waitFor([&] { return a->addresses().size() == 2; }));
    auto b = join(QStringLiteral("anna"), QStringLiteral("127.0.0.3"));
    auto c = join(QStringLiteral("a:b"), QStringLiteral("127.0.0.4"));
    // The joiner learns the server first, the members in join order, itself last.
    ASSERT_TRUE(waitFor([&] { return c->addresses().size() == 4; }));
    EXPECT_EQ(c->addresses(), (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    EXPECT_EQ(c->nicks(), (QStringList{"Server", "anna", "anna", "a:b"}));
    ASSERT_TRUE(waitFor([&] { return a->addresses().size() == 4 && b->addresses().size() == 4; }));
    EXPECT_EQ(a->addresses(), c->addresses());
    EXPECT_EQ(server->addresses(), c->addresses());

    // An address already present, the server's own included, is refused.
    auto dup = join(QStringLiteral("bob"), QStringLiteral("127.0.0.2"), false);
    auto self = join(QStringLiteral("bob"), QStringLiteral("127.0.0.1"), false);
    auto hash = join(QStringLiteral("#S"), QStringLiteral("127.0.0.8"), false);
    EXPECT_FALSE(dup->bus->Active());
    EXPECT_TRUE(dup->addresses().isEmpty());
    // A refused member ends its own bus without a word of a server's stop.
    EXPECT_FALSE(dup->log.text().contains(QStringLiteral("Server messsage")));

    // One of two "anna"s leaves: the other keeps her address everywhere.
    a->bus->DisconnectClient();
    EXPECT_TRUE(a->addresses().isEmpty());
    ASSERT_TRUE(waitFor([&] { return server->addresses().size() == 3 && c->addresses().size() == 3; }));
    EXPECT_EQ(c->addresses(), (QStringList{"127.0.0.1", "127.0.0.3", "127.0.0.4"}));
    EXPECT_EQ(c->nicks(), (QStringList{"Server", "anna", "a:b"}));
    EXPECT_EQ(server->nicks(), c->nicks());
    EXPECT_TRUE(server->log.text().contains(QStringLiteral("Server messsage. Msg = \"#-127.0.0.2:anna\"")));
    EXPECT_FALSE(server->log.text().contains(QStringLiteral("#-:")));
}

TEST_F(MessageBusLive, MisbehavingConnectionsTouchNothing)
{
    auto m = join(QStringLiteral("anna"), QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(waitFor([&] { return m->addresses().size() == 2; }));

    // A member sending "#S" is relayed as "nick : #S": nobody closes.
    auto talker = raw("bob:127.0.0.3\r\n#S\r\n#-127.0.0.2:anna\r\n");
    ASSERT_TRUE(waitFor([&] { return server->log.text().contains(QStringLiteral("bob : #-127.0.0.2:anna")); }));
    // Killed without a goodbye: removed and announced.
    talker->abort();
    ASSERT_TRUE(waitFor([&] { return server->log.text().contains(QStringLiteral("#-127.0.0.3:bob")); }));
    ASSERT_TRUE(waitFor([&] { return m->addresses().size() == 2; }));

    // A line over the limit and a silent connection end without joining.
    auto flood = raw(QByteArray(8000, 'x'));
    auto silent = raw();
    EXPECT_TRUE(waitFor([&] { return flood->state() == QAbstractSocket::UnconnectedState
                                      || !flood->waitForReadyRead(100) && flood->state() != QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(waitFor([&] {
        silent->waitForReadyRead(100);
        return silent->state() == QAbstractSocket::UnconnectedState;
    }, TClientServer::kJoinTimeoutMs + 15000));
    EXPECT_EQ(m->closes.load(), 0);
    EXPECT_EQ(server->addresses(), (QStringList{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(m->addresses(), server->addresses());
    EXPECT_FALSE(server->log.text().contains(QStringLiteral("#-:")));
}

// Everything the connection wrote until it was closed.
QByteArray readToEnd(QTcpSocket& s)
{
    QByteArray all;
    waitFor([&] {
        s.waitForReadyRead(50);
        all += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    });
    return all + s.readAll();
}

TEST_F(MessageBusLive, ARefusedJoinEndsTheConnectionWithWhateverFollowedIt)
{
    auto m = join(QStringLiteral("anna"), QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(waitFor([&] { return m->addresses().size() == 2; }));
    const char* packets[] = {
        "garbage\nzed:127.0.0.5\r\n",
        "ev\ril:127.0.0.5\r\nzed:127.0.0.5\r\nhello\r\n",
        "anna:127.0.0.2\r\nzed:127.0.0.5\r\n",
    };
    for (const char* packet : packets) {
        SCOPED_TRACE(packet);
        auto s = raw(packet);
        EXPECT_EQ(readToEnd(*s), QByteArray("NOTOK\r\n"));
    }
    QThread::msleep(100);
    EXPECT_EQ(server->addresses(), (QStringList{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(m->addresses(), server->addresses());
    EXPECT_FALSE(server->log.text().contains(QStringLiteral("127.0.0.5")));
}

TEST_F(MessageBusLive, NoLineTheBusSendsIsLongerThanItsMembersRead)
{
    auto reader = raw("anna:127.0.0.2\r\n");
    auto talker = raw("bob:127.0.0.3\r\n");
    ASSERT_TRUE(waitFor([&] { return server->addresses().size() == 3; }));
    // "bob : " and CR LF around the text: 4088 bytes of text fill a line.
    const QByteArray longest(busline::kMaxLineBytes - 8, 'y');
    talker->write(longest + "\r\n");
    QByteArray got;
    ASSERT_TRUE(waitFor([&] {
        reader->waitForReadyRead(50);
        got += reader->readAll();
        return got.contains("bob : y");
    }));
    ASSERT_TRUE(waitFor([&] {
        reader->waitForReadyRead(50);
        got += reader->readAll();
        return got.endsWith("y\r\n");
    }));
    const QByteArray relayed = got.mid(got.indexOf("bob : y"));
    EXPECT_EQ(relayed.size(), busline::kMaxLineBytes);
    // The log keeps the first 200 characters of it.
    const QString logged = server->log.lines().filter(QStringLiteral("bob : y")).value(0);
    EXPECT_TRUE(logged.endsWith(QStringLiteral("Msg = \"bob : ") + QString(194, QLatin1Char('y')) + QLatin1Char('"')))
        << logged.toStdString();

    // One byte more and the relayed form would not fit: the talker is closed.
    talker->write(longest + "y\r\n");
    EXPECT_TRUE(readToEnd(*talker).isEmpty() || talker->state() == QAbstractSocket::UnconnectedState);
    ASSERT_TRUE(waitFor([&] { return server->addresses().size() == 2; }));
    EXPECT_TRUE(server->log.text().contains(QStringLiteral("Error server (n4): line too long")));
    reader->waitForReadyRead(200);
    const QByteArray after = reader->readAll();
    EXPECT_FALSE(after.contains("yyyyyyy"));
    EXPECT_TRUE(after.contains("#-127.0.0.3:bob"));
}

// One member sends a burst far larger than any queue; two members that read
// get every line in order, a member that reads nothing is dropped alone, and
// the readers still hear the server's stop.
TEST_F(MessageBusLive, ABurstReachesEveryReaderAndDropsOnlyTheDeaf)
{
    auto sender = raw("anna:127.0.0.2\r\n");
    auto reader = raw("bob:127.0.0.3\r\n");
    // Takes the first lines, then nothing more; its system holds little for it.
    auto deaf = std::make_unique<QTcpSocket>();
    deaf->setReadBufferSize(1024);
    deaf->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
    deaf->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    ASSERT_TRUE(deaf->waitForConnected(5000));
    deaf->write("carl:127.0.0.4\r\n");
    ASSERT_TRUE(waitFor([&] { return server->addresses().size() == 4; }));

    constexpr int kLines = 5000;
    const QByteArray padding(1000, 'z');
    for (int i = 0; i < kLines; ++i)
        sender->write(QByteArray::number(i) + ' ' + padding + "\r\n");

    struct Reading {
        QTcpSocket* socket;
        int next = 0;  // the number of the next line expected
        bool inOrder = true;
        bool stopped = false;
    };
    Reading readings[] = {{sender.get()}, {reader.get()}};
    const auto take = [&] {
        for (Reading& r : readings) {
            while (r.socket->canReadLine()) {
                const QByteArray line = r.socket->readLine();
                if (line.startsWith("anna : ")) {
                    const int n = line.mid(7, line.indexOf(' ', 7) - 7).toInt();
                    r.inOrder = r.inOrder && n == r.next;
                    r.next = n + 1;
                }
                r.stopped = r.stopped || line == "#S\r\n";
            }
        }
    };
    ASSERT_TRUE(waitFor([&] {
        take();
        return readings[0].next == kLines && readings[1].next == kLines;
    }, 120000)) << readings[0].next << " " << readings[1].next;
    for (const Reading& r : readings)
        EXPECT_TRUE(r.inOrder);
    EXPECT_EQ(server->addresses(), (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    EXPECT_TRUE(server->log.text().contains(QStringLiteral("Error server (n1): the member does not read")));
    EXPECT_TRUE(server->log.text().contains(QStringLiteral("#-127.0.0.4:carl")));

    server->bus->StopServer();
    ASSERT_TRUE(waitFor([&] {
        take();
        return readings[0].stopped && readings[1].stopped;
    }));
}

TEST_F(MessageBusLive, StoppingTheServerClosesEachClientOnce)
{
    auto a = join(QStringLiteral("anna"), QStringLiteral("127.0.0.2"));
    auto b = join(QStringLiteral("bob"), QStringLiteral("127.0.0.3"));
    // A member that never reads does not hold up the others.
    auto deaf = raw("carl:127.0.0.4\r\n");
    ASSERT_TRUE(waitFor([&] { return a->addresses().size() == 4 && b->addresses().size() == 4; }));
    for (int i = 0; i < 200; ++i)
        server->bus->Broadcast(QStringLiteral("hello %1").arg(i));
    server->bus->StopServer();
    EXPECT_FALSE(server->bus->Active());
    EXPECT_TRUE(server->addresses().isEmpty());
    EXPECT_TRUE(server->log.text().contains(QStringLiteral("Server stopped")));
    ASSERT_TRUE(waitFor([&] { return a->closes.load() == 1 && b->closes.load() == 1; }));
    QThread::msleep(200);
    EXPECT_EQ(a->closes.load(), 1);
    EXPECT_EQ(b->closes.load(), 1);
    // The client learned the server left; its own close empties the rest.
    EXPECT_FALSE(a->addresses().contains(QStringLiteral("127.0.0.1")));
    a->bus->DisconnectClient();
    EXPECT_TRUE(a->addresses().isEmpty());
    EXPECT_FALSE(a->bus->Active());
    // The port is free again.
    EXPECT_TRUE(server->bus->StartServer(port));
    server->bus->StopServer();
}

// Joins over raw connections, a batch at a time (fewer than the server lets
// wait for their join line); the first line each got back. The connections
// stay open in `kept`.
std::vector<QByteArray> joinAll(int port, const std::vector<QByteArray>& requests,
                                std::vector<std::unique_ptr<QTcpSocket>>& kept)
{
    std::vector<QByteArray> answers;
    for (size_t from = 0; from < requests.size(); from += 32) {
        const size_t to = std::min(requests.size(), from + 32);
        for (size_t i = from; i < to; ++i) {
            auto& s = kept.emplace_back(std::make_unique<QTcpSocket>());
            s->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
            s->write(requests[i] + "\r\n");
        }
        EXPECT_TRUE(waitFor([&] {
            return std::all_of(kept.end() - qsizetype(to - from), kept.end(),
                               [](const auto& s) { return s->canReadLine() || s->state() == QAbstractSocket::UnconnectedState; });
        }));
        for (auto it = kept.end() - qsizetype(to - from); it != kept.end(); ++it)
            answers.push_back((*it)->readLine());
    }
    return answers;
}

TEST_F(MessageBusLive, AJoinTakesNoAddressButItsOwnAndNoPlacePastTheLimit)
{
    // One computer makes up 200 others: none gets in, and none takes the
    // place of the computer it names.
    std::vector<QByteArray> madeUp;
    for (int i = 0; i < 200; ++i)
        madeUp.push_back("ghost:10.0." + QByteArray::number(i / 100) + '.' + QByteArray::number(i % 100 + 1));
    std::vector<std::unique_ptr<QTcpSocket>> ghosts;
    for (const QByteArray& answer : joinAll(port, madeUp, ghosts))
        ASSERT_EQ(answer, QByteArray("NOTOK\r\n"));
    ghosts.clear();
    EXPECT_EQ(server->addresses(), QStringList{"127.0.0.1"});
    EXPECT_FALSE(server->log.text().contains(QStringLiteral("#+10.0.")));

    // Over loopback any loopback address will do, up to the members' limit.
    std::vector<QByteArray> locals;
    for (int i = 0; i <= TClientServer::kMaxMembers; ++i)
        locals.push_back("m" + QByteArray::number(i) + ":127.0." + QByteArray::number(i / 200 + 1) + '.'
                         + QByteArray::number(i % 200 + 2));
    std::vector<std::unique_ptr<QTcpSocket>> members;
    const std::vector<QByteArray> answers = joinAll(port, locals, members);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), QByteArray("OK\r\n")), TClientServer::kMaxMembers);
    EXPECT_EQ(answers.back(), QByteArray("NOTOK\r\n"));
    EXPECT_EQ(server->addresses().size(), TClientServer::kMaxMembers + 1);

    // A place set free is taken again.
    members.front()->abort();
    ASSERT_TRUE(waitFor([&] { return server->addresses().size() == TClientServer::kMaxMembers; }));
    std::vector<std::unique_ptr<QTcpSocket>> late;
    EXPECT_EQ(joinAll(port, {"late:127.0.9.9"}, late), std::vector<QByteArray>{"OK\r\n"});
}

// Connections that never say who they are hold a place each for a while:
// past the bound a new one is closed at once, and the places come back.
TEST_F(MessageBusLive, ConnectionsWaitingForTheirJoinAreBounded)
{
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < TClientServer::kMaxPendingJoins; ++i)
        silent.push_back(raw());
    // Each one counted before the next arrives.
    QThread::msleep(200);
    auto oneMore = raw();
    QElapsedTimer closing;
    closing.start();
    ASSERT_TRUE(waitFor([&] {
        oneMore->waitForReadyRead(20);
        return oneMore->state() == QAbstractSocket::UnconnectedState;
    }, TClientServer::kJoinTimeoutMs - 1000));
    EXPECT_LT(closing.elapsed(), 2000);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(),
                            [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }));
    silent.clear();
    std::vector<std::unique_ptr<QTcpSocket>> kept;
    ASSERT_TRUE(waitFor([&] {
        kept.clear();
        return joinAll(port, {"anna:127.0.0.2"}, kept) == std::vector<QByteArray>{"OK\r\n"};
    }));
}

TEST_F(MessageBusLive, StartTwiceAndPortInUse)
{
    EXPECT_FALSE(server->bus->StartServer(0));
    Member other(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(other.bus->StartServer(port));
    EXPECT_FALSE(other.bus->Active());
    Member lonely(QStringLiteral("anna"), QStringLiteral("127.0.0.2"));
    server->bus->StopServer();
    // No server: the system's reason reaches the caller.
    EXPECT_THROW(lonely.bus->ConnectClient(QStringLiteral("127.0.0.1"), port), std::runtime_error);
    EXPECT_FALSE(lonely.bus->Active());
}


// ---- how a client's connection ends, in its log ---------------------------------

// Every way a client's connection can end. A connection found gone cannot
// be brought about on loopback (the system reports a reset, which Qt takes
// for a close), so its lines are tried here, the others live below too.
TEST(MessageBusClient, EachEndIsLoggedAsItShouldBe)
{
    const QString gone = qt_error_string(ENOTCONN);
    struct Case {
        QAbstractSocket::SocketError error;
        QString reason;
        QStringList lines;
    };
    const Case cases[] = {
        {QAbstractSocket::RemoteHostClosedError, "The remote host closed the connection", {}},
        {QAbstractSocket::NetworkError, gone, {"Errore client (n2): " + gone}},
        {QAbstractSocket::OperationError, "not connected", {"Errore client (n2): not connected"}},
        {QAbstractSocket::NetworkError, "Connection timed out",
         {"Errore client (n1): Connection timed out", "Errore client (n2): Connection timed out"}},
        {QAbstractSocket::UnknownSocketError, "Unknown error",
         {"Errore client (n1): Unknown error", "Errore client (n2): Unknown error"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientEndLines(ClientEndOf(c.error, c.reason), c.reason), c.lines) << c.reason.toStdString();
}

TEST(MessageBusClient, ErrorLinesSayHowTheConnectionEnded)
{
    struct Case {
        const char* what;
        std::function<void(QTcpSocket& server)> end;
        QStringList lines;
    };
    const Case cases[] = {
        {"the server closes", [](QTcpSocket& server) { server.disconnectFromHost(); }, {}},
        {"the server resets", [](QTcpSocket& server) { server.abort(); }, {}},
        {"a line longer than the wire allows",
         [](QTcpSocket& server) { server.write(QByteArray(busline::kMaxLineBytes + 10, 'x')); },
         {"Errore client (n1): line too long", "Errore client (n2): line too long"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTcpServer fake;
        ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
        TSessionLog log;
        TClientServer client(log, [] {});
        client.SetNickName(QStringLiteral("anna"));
        client.SetAddress(QStringLiteral("127.0.0.2"));
        std::unique_ptr<QTcpSocket> server;
        bool joined = false;
        const quint16 port = fake.serverPort();
        // The join waits for the answer, which this thread writes.
        std::thread join([&] { joined = client.ConnectClient(QStringLiteral("127.0.0.1"), port); });
        const bool answered = waitFor([&] {
            if (!server && fake.hasPendingConnections())
                server.reset(fake.nextPendingConnection());
            if (server && server->canReadLine()) {
                EXPECT_EQ(server->readLine(), QByteArray("anna:127.0.0.2\r\n"));
                server->write("OK\r\n#+127.0.0.1:Server\r\n");
            }
            return client.Presence().LanAddresses().size() == 1;
        });
        join.join();
        ASSERT_TRUE(answered && joined);
        c.end(*server);
        // Time for the reader to see the end and say what it has to.
        waitFor([&] { return !log.lines().filter(QStringLiteral("(n2)")).isEmpty(); }, 500);
        QThread::msleep(50);
        EXPECT_EQ(log.lines().filter(QStringLiteral("Errore client")).replaceInStrings(QRegularExpression("^\\S+ "), {}),
                  c.lines);
    }
}

}  // namespace
