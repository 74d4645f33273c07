// The HTTP front under hostile peers, over real sockets on the loopback
// network. Attackers connect from their own addresses in 127.0.0.0/8, so the
// per-address limit does not count them against the legitimate client on
// 127.0.0.1.

#include "data/passworddigest.h"
#include "data/records.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"
#include "platform/orm/signature.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A TCP connection to the server opened by hand from a chosen loopback
// address. Sends never block: a peer the server does not read from must not
// stall the test.
class RawConnection {
public:
    RawConnection(const QByteArray& from, quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.constData(), &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Waits up to `ms` for the connection to be up, then sends what the socket takes.
    void send(const QByteArray& bytes, int ms = 0)
    {
        pollfd p{fd_, POLLOUT, 0};
        if (ms > 0)
            ::poll(&p, 1, ms);
        (void)!::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }

    // What the server sent until it closed, the header of an answer was
    // complete, or `ms` passed; `closed` tells whether the server hung up.
    QByteArray receive(int ms, bool* closed = nullptr)
    {
        QByteArray got;
        bool hungUp = false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (!got.contains("\r\n\r\n")) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
            if (n <= 0) {
                hungUp = n == 0 || errno == ECONNRESET || errno == EPIPE;
                if (hungUp)
                    break;
                continue;
            }
            got.append(buf, int(n));
        }
        if (closed)
            *closed = hungUp;
        return got;
    }

private:
    int fd_ = -1;
};

// "127.0.<n/250>.<n%250 + 2>": a distinct attacker address per n.
QByteArray attacker(int n) { return "127.0." + QByteArray::number(n / 250) + '.' + QByteArray::number(n % 250 + 2); }

int statusOf(const QByteArray& answer)
{
    return answer.startsWith("HTTP/1.") && answer.size() >= 12 ? answer.mid(9, 3).toInt() : 0;
}

class HttpFront : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Hundreds of sockets on both ends of the loopback network.
        rlimit r{};
        if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < 4096) {
            r.rlim_cur = std::min<rlim_t>(r.rlim_max, 4096);
            ::setrlimit(RLIMIT_NOFILE, &r);
        }
    }

    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("front.qdb"), nullptr, 16);
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        port = served->http->port();
    }

    // Serves again with other limits, on another free port.
    void restart(const orm::HttpServer::Limits& limits)
    {
        served->http->stop();
        served->http->setLimits(limits);
        ASSERT_TRUE(served->http->start(0, false, 16));
        port = served->http->port();
    }

    // Logs in and asks for the change counter, as the program does, with a
    // client that gives up after a few seconds.
    bool legitimateClientIsAnswered()
    {
        orm::RestClient c(*served->model, std::make_unique<orm::HttpTransport>("127.0.0.1", port, 5000, 8000));
        return c.login("administrator", qvtest::kServedPassword) && c.state().has_value();
    }

    // A session logged in by hand, to sign requests built by hand.
    struct HandSession {
        quint32 id = 0;
        QByteArray key;
    };
    HandSession logIn()
    {
        orm::HttpTransport raw("127.0.0.1", port);
        const QByteArray digest = PasswordDigest(QString::fromLatin1(qvtest::kServedPassword)).toLatin1();
        const QByteArray nonce =
            QJsonDocument::fromJson(raw.send("GET", "root/Auth?UserName=administrator", {}).body)
                .object().value("nonce").toString().toLatin1();
        const QByteArray cn = "00112233445566778899aabbccddeeff";
        const auto answer = raw.send("GET", "root/Auth?UserName=administrator&ServerNonce=" + nonce + "&ClientNonce="
                                                + cn + "&Proof=" + orm::wire::loginProof(digest, nonce, cn), {});
        HandSession s;
        s.id = quint32(QJsonDocument::fromJson(answer.body).object().value("session").toInteger());
        s.key = orm::wire::sessionKey(digest, nonce, cn);
        return s;
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    quint16 port = 0;
};

}  // namespace

// Peers that open connections and never finish a request hold nothing that a
// legitimate client needs: it logs in and is answered while they go on, and
// their connections close once the header time is over.
namespace {

struct SlowCase {
    const char* name;
    int connections;
    int perAddress;
    int serverTakes;  // connections in all
    bool trickle;     // one more byte every second, for ever
};

void PrintTo(const SlowCase& k, std::ostream* out) { *out << k.name; }

class SlowClients : public HttpFront, public ::testing::WithParamInterface<SlowCase> {};

}  // namespace

TEST_P(SlowClients, Served)
{
    const SlowCase& k = GetParam();
    orm::HttpServer::Limits limits;
    limits.headerSeconds = 2;
    limits.connections = k.serverTakes;
    restart(limits);
    {
        std::vector<std::unique_ptr<RawConnection>> peers;
        for (int i = 0; i < k.connections; ++i)
            peers.push_back(std::make_unique<RawConnection>(attacker(i / k.perAddress), port));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!k.trickle)
            for (auto& p : peers)
                p->send("GET /root/Auth?UserName=x HTTP/1.1\r\nHost: h\r\n");
        std::atomic<bool> stop{false};
        std::thread trickler([&] {
            const QByteArray request = "GET /root/Auth?UserName=x HTTP/1.1\r\nHost: h\r\nX-Padding: ";
            for (int sent = 0; k.trickle && !stop; ++sent) {
                for (auto& p : peers)
                    p->send(request.mid(sent % request.size(), 1));
                for (int t = 0; t < 10 && !stop; ++t)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // Let the attack settle on the server's connections first.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        EXPECT_TRUE(legitimateClientIsAnswered());
        // The header time is over for every peer by now, or soon.
        int open = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(limits.headerSeconds + 5);
        for (auto& p : peers) {
            bool closed = false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            p->receive(int(std::max<qint64>(left, 1)), &closed);
            open += closed ? 0 : 1;
        }
        EXPECT_EQ(open, 0);
        stop = true;
        trickler.join();
    }
}

INSTANTIATE_TEST_SUITE_P(Front, SlowClients,
                         ::testing::Values(SlowCase{"Trickle", 40, 1, 512, true},
                                           SlowCase{"Unfinished", 500, 10, 512, false},
                                           SlowCase{"OverLimit", 100, 10, 48, false}),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

// Body limits hold before the body is read: an answer comes although the
// body never does.
TEST_F(HttpFront, BodyLimits)
{
    const HandSession s = logIn();
    ASSERT_NE(s.id, 0u);
    const orm::HttpServer::Limits limits = served->http->limits();
    auto signedTarget = [&](quint32 session, quint64 counter, const QByteArray& uri) {
        return "/" + uri + "?session_signature=" + orm::wire::signRequest(s.key, session, counter, "PUT", uri, {});
    };
    struct Case {
        const char* what;
        QByteArray target;
        qint64 length;
        int status;
    };
    const Case cases[] = {
        {"above the limit of signed requests", signedTarget(s.id, 1, "root/Contacts/1/Document"),
         limits.signedBodyBytes + 1, 413},
        {"unsigned and large", "/root/Contacts/1/Document", limits.unsignedBodyBytes + 1, 413},
        // The router's answer for a gone session, so that the client logs in again.
        {"signed for no live session", signedTarget(s.id + 1000, 2, "root/Contacts/1/Document"),
         limits.unsignedBodyBytes + 1, 401},
        {"login exchange with a body", "/root/Auth?UserName=administrator", limits.unsignedBodyBytes + 1, 413},
    };
    for (const Case& k : cases) {
        RawConnection c("127.0.0.1", port);
        c.send("PUT " + k.target + " HTTP/1.1\r\nHost: h\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                   + QByteArray::number(k.length) + "\r\n\r\n", 2000);
        EXPECT_EQ(statusOf(c.receive(4000)), k.status) << k.what;
    }

    // A live session may send a large body, and an unsigned request a small one.
    auto client = served->client(true);
    TSQLContacts contact;
    ASSERT_GT(client->add(contact), 0);
    const QByteArray picture(int(limits.unsignedBodyBytes * 4), 'p');
    EXPECT_TRUE(client->updateBlob(TSQLContacts::info(), contact.ID, "Document", picture));
    QByteArray back;
    ASSERT_TRUE(client->retrieveBlob(TSQLContacts::info(), contact.ID, "Document", &back));
    EXPECT_EQ(back, picture);
    orm::HttpTransport raw("127.0.0.1", port);
    EXPECT_EQ(raw.send("POST", "root", QByteArray(1000, ' ')).status, 401) << "the router's own answer";
}

// The header time is the peer's: what the server spends on a request before
// it reads the body (the account's reach, read again after a change, here
// behind a lock on the file held longer than the header time) is not
// counted, so the connection is not cut under the request.
TEST_F(HttpFront, ServerWaitBeforeTheBodyIsNotCountedAgainstThePeer)
{
    orm::HttpServer::Limits limits;
    limits.headerSeconds = 1;
    restart(limits);
    auto client = served->client(true);
    TSQLContacts changed;
    ASSERT_GT(served->db->add(changed), 0);
    ASSERT_TRUE(served->db->execute(QStringLiteral("BEGIN EXCLUSIVE")));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        served->db->execute(QStringLiteral("COMMIT"));
    });
    TSQLContacts added;
    const auto started = Clock::now();
    const qint64 id = client->add(added);
    release.join();
    EXPECT_GT(id, 0) << client->lastStatus() << " " << client->lastError().toStdString();
    EXPECT_GE(Clock::now() - started, std::chrono::seconds(2)) << "the request waited for the file";
}

// A large upload whose session has ended meanwhile is not refused for its
// size: the client logs in again and repeats it.
TEST_F(HttpFront, LargeBodyAfterTheSessionEnded)
{
    auto client = served->client(true);
    client->onAuthenticationFailed = [](int, QString&, QString&) { return true; };
    TSQLContacts contact;
    ASSERT_GT(client->add(contact), 0);
    served->server->sessions().advanceClockForTesting(std::chrono::hours(25));
    served->server->sessions().takeExpired();
    const QByteArray picture(int(served->http->limits().unsignedBodyBytes * 4), 'q');
    EXPECT_TRUE(client->updateBlob(TSQLContacts::info(), contact.ID, "Document", picture));
    QByteArray back;
    ASSERT_TRUE(client->retrieveBlob(TSQLContacts::info(), contact.ID, "Document", &back));
    EXPECT_EQ(back, picture);
}

// One address holds at most its share of connections; the ones above it are
// closed at once, and other addresses are still served.
TEST_F(HttpFront, PerAddress)
{
    const int limit = served->http->limits().connectionsPerAddress;
    std::vector<std::unique_ptr<RawConnection>> peers;
    for (int i = 0; i < limit + 4; ++i)
        peers.push_back(std::make_unique<RawConnection>("127.0.0.7", port));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int closed = 0;
    for (auto& p : peers) {
        bool hungUp = false;
        p->receive(20, &hungUp);
        closed += hungUp ? 1 : 0;
    }
    EXPECT_EQ(closed, 4);

    RawConnection other("127.0.0.8", port);
    other.send("GET /root/Auth?UserName=administrator HTTP/1.1\r\nHost: h\r\n\r\n", 2000);
    EXPECT_EQ(statusOf(other.receive(3000)), 200);
}
