// What one request may make the serving program hold: bodies it may not
// store are refused before they arrive, values are bounded by the answer
// limit, a statement's memory by its budget; and what is stored can be read
// back. The growth of the process's peak resident size is measured around
// each attack (each test runs in a process of its own).
#include "data/passworddigest.h"
#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "platform/orm/signature.h"
#include "tests/support/rawsession.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kGrowthLimit = 128 * kMiB;
constexpr const char* kGuestPassword = "a guest's own";

// The process's peak resident size in bytes, from the kernel.
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Starts the peak afresh at the present size, where the kernel allows it.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Sends a request announcing `length` bytes of body; a server that answers
// within a second of the header has refused it before its body, and gets
// none of it. Otherwise zeros are sent from a small buffer for as long as the
// server takes them. Answers the status of the answer, 0 when the connection
// closed without one.
int sendLargeBody(quint16 port, const QByteArray& method, const QByteArray& target, qint64 length)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const QByteArray head = method + " /" + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                            + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
    static const char zeros[64 * 1024] = {};
    pollfd first{fd, POLLIN, 0};
    qint64 sent = ::poll(&first, 1, 1000) > 0 ? length : 0;
    QByteArray answer;
    for (;;) {
        pollfd p{fd, short(POLLIN | (sent < length ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 30000) <= 0)
            break;
        if (p.revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            answer.append(buffer, n);
            if (answer.contains("\r\n"))
                break;
            continue;
        }
        if (p.revents & (POLLERR | POLLHUP))
            break;
        const ssize_t n = ::send(fd, zeros, size_t(std::min<qint64>(sizeof(zeros), length - sent)), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::close(fd);
    // "HTTP/1.1 403 Forbidden"
    return answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
}

class ServerMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("memory.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        TSQLAuthUser guest;
        guest.LogonName = QStringLiteral("guest");
        guest.PasswordHashHexa = PasswordDigest(QString::fromLatin1(kGuestPassword));
        guest.GroupRights = 4;
        ASSERT_GT(served->db->add(guest), 0);
        TSQLDocuments d;
        d.Title = QStringLiteral("Statuto");
        document = served->db->add(d);
        ASSERT_GT(document, 0);
    }

    // A signed target for a session; the signature covers no body, which
    // does not matter to a request refused before its body is read.
    static QByteArray signedTarget(qvtest::RawSession& s, const QByteArray& method, const QByteArray& uri)
    {
        return uri + "?session_signature=" + orm::wire::signRequest(s.key, s.session, ++s.counter, method, uri, {});
    }

    // Runs `work` on `n` threads at once; answers the growth of the peak
    // resident size meanwhile.
    template <typename Work>
    static qint64 growthOf(int n, Work work)
    {
        resetPeak();
        const qint64 before = peakResident();
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&work, i] { work(i); });
        for (std::thread& t : threads)
            t.join();
        return peakResident() - before;
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
    qint64 document = 0;
};

TEST_F(ServerMemory, BodiesThatMayNotBeStoredAreRefusedBeforeTheyArrive)
{
    const QByteArray uri = "root/Documents/" + QByteArray::number(document) + "/Document";
    // A guest may update nothing; an administrator may, but not past the
    // answer limit.
    auto guest = qvtest::RawSession::open(served->http->port(), QStringLiteral("guest"),
                                          QString::fromLatin1(kGuestPassword));
    auto admin = qvtest::RawSession::open(served->http->port(), QStringLiteral("administrator"),
                                          QString::fromLatin1(qvtest::kServedPassword));
    ASSERT_EQ(guest->login.status, 200);
    ASSERT_EQ(admin->login.status, 200);
    std::vector<QByteArray> targets;
    for (int i = 0; i < 8; ++i)
        targets.push_back(signedTarget(*guest, "PUT", uri));
    std::atomic<int> refused{0};
    const qint64 growth = growthOf(8, [&](int i) {
        if (sendLargeBody(served->http->port(), "PUT", targets[size_t(i)], 100 * kMiB) == 403)
            ++refused;
    });
    EXPECT_EQ(refused, 8);
    EXPECT_LT(growth, kGrowthLimit);
    std::cout << "8 refused 100 MB bodies: peak resident size grew by " << growth / kMiB << " MiB\n";

    EXPECT_EQ(sendLargeBody(served->http->port(), "PUT", signedTarget(*admin, "PUT", uri), 100 * kMiB), 413);
    EXPECT_TRUE(served->db->query(QStringLiteral("SELECT length(Document) FROM Documents WHERE ID=?"), {document})
                    ->value(0, 0)
                    .isNull());
}

TEST_F(ServerMemory, AStatementMakesNoValueBeyondTheAnswerLimitNorHoldsMoreThanItsBudget)
{
    const QString huge = QStringLiteral("SELECT length(hex(zeroblob(200000000)))");
    std::atomic<int> tooLarge{0};
    std::vector<std::unique_ptr<orm::RestClient>> guests;
    for (int i = 0; i < 4; ++i)
        guests.push_back(served->client(true, QStringLiteral("guest"), QString::fromLatin1(kGuestPassword)));
    const qint64 overHttp = growthOf(4, [&](int i) {
        if (!guests[size_t(i)]->query(huge) && guests[size_t(i)]->lastStatus() == 507)
            ++tooLarge;
    });
    EXPECT_EQ(tooLarge, 4);
    EXPECT_LT(overHttp, kGrowthLimit);
    std::cout << "4 queries of 200 MB values over HTTP: peak resident size grew by " << overHttp / kMiB << " MiB\n";

    // In-process no value is held to the answer limit, but the statement's
    // memory is still bounded.
    auto local = served->client(false);
    const qint64 inProcess = growthOf(1, [&](int) {
        EXPECT_FALSE(local->query(huge));
        EXPECT_EQ(local->lastStatus(), 507);
    });
    EXPECT_LT(inProcess, kGrowthLimit);
    std::cout << "one query of a 400 MB value in-process: peak resident size grew by " << inProcess / kMiB
              << " MiB\n";

    // What fits stays as it was.
    const auto fits = guests[0]->query(QStringLiteral("SELECT length(hex(zeroblob(10000000)))"));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->int64(0, 0), 20000000);
}

TEST_F(ServerMemory, ADocumentJustBelowTheLimitGoesAndComesBackWhole)
{
    auto admin = served->client(true);
    QByteArray bytes(60 * int(kMiB), '\0');
    for (int i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i / 4096);
    ASSERT_TRUE(admin->updateBlob(TSQLDocuments::info(), document, QStringLiteral("Document"), bytes))
        << admin->lastStatus();
    QByteArray back;
    ASSERT_TRUE(admin->retrieveBlob(TSQLDocuments::info(), document, QStringLiteral("Document"), &back))
        << admin->lastStatus();
    EXPECT_TRUE(back == bytes);
}

}  // namespace
