// What one request may make the serving program hold: bodies it may not
// store are refused before they arrive, values are bounded by the answer
// limit, a statement's memory by its budget; and what is stored can be read
// back. The growth of the process's peak resident size is measured around
// each attack (each test runs in a process of its own).
#include "data/passworddigest.h"
#include "data/records.h"
#include "records/documentslogic.h"
#include "records/noteslogic.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "platform/orm/signature.h"
#include "tests/frame/test_session_support.h"
#include "tests/support/rawsession.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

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

// A process's peak resident size in bytes, from the kernel.
qint64 peakResident(const QString& process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Starts the peak afresh at the present size, where the kernel allows it.
void resetPeak(const QString& process = QStringLiteral("self"))
{
    QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(process));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// How a client sends a body the server may refuse before reading it.
enum class Sender {
    // Reads while it sends, as curl does, and stops sending once an answer
    // has come.
    Watching,
    // Sends the whole body before it looks for an answer, and gives up when
    // the connection is reset under it, as most HTTP libraries do.
    Blind,
};

// Sends a request announcing `length` bytes of body, then the body (zeros
// from a small buffer) at once, without waiting for a word from the server.
// Answers the status of the answer, 0 when the connection ended without one.
int sendLargeBody(quint16 port, const QByteArray& method, const QByteArray& target, qint64 length,
                  Sender sender = Sender::Watching)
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
    qint64 sent = 0;
    QByteArray answer;
    for (;;) {
        const short events = sender == Sender::Blind && sent < length ? POLLOUT
                                                                       : short(POLLIN | (sent < length ? POLLOUT : 0));
        pollfd p{fd, events, 0};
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

TEST_F(ServerMemory, BodiesThatMayNotBeStoredAreRefusedAndTheSenderReadsWhy)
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
    // Each client is still sending when the answer comes: it must read it,
    // not a reset connection.
    std::atomic<int> refused{0};
    QElapsedTimer clock;
    clock.start();
    const qint64 growth = growthOf(8, [&](int i) {
        if (sendLargeBody(served->http->port(), "PUT", targets[size_t(i)], 100 * kMiB) == 403)
            ++refused;
    });
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(refused, 8);
    EXPECT_LT(growth, kGrowthLimit);
    std::cout << "8 refused 100 MB bodies sent at once: " << refused << " statuses 403 read in " << ms
              << " ms; peak resident size grew by " << growth / kMiB << " MiB\n";

    // A client that sends its whole body before it looks: the server takes
    // the rest of a body of a few MB, so that the client is not reset while
    // it sends, and then reads the answer.
    clock.restart();
    EXPECT_EQ(sendLargeBody(served->http->port(), "PUT", signedTarget(*guest, "PUT", uri), 6 * kMiB, Sender::Blind),
              403);
    std::cout << "a refused 6 MB body sent whole before reading: answer read after " << clock.elapsed() << " ms\n";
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

// A write the memory budget stops inside a session's transaction (a row
// rewritten whole beside its file): SQLite gives the whole transaction up,
// and the answer says so, never that a savepoint is gone. The session is
// told once more at its next request, nothing of the transaction was kept,
// and the session goes on.
TEST_F(ServerMemory, AWriteTheBudgetStopsRollsTheWholeTransactionBackAndSaysSo)
{
    const QByteArray file(12'000'000, 'd');
    ASSERT_TRUE(served->db->updateBlob(TSQLDocuments::info(), document, QStringLiteral("Document"), file));
    served->server->options().statementBudget.memoryBytes = qint64(4) << 20;
    served->server->options().answerLimitBytes = qint64(1) << 20;
    const auto titles = [&] {
        QStringList t;
        const auto rows = served->db->query(QStringLiteral("SELECT Title FROM Documents ORDER BY ID"));
        for (int r = 0; rows && r < rows->rowCount(); ++r)
            t << rows->value(r, 0).toString();
        return t;
    };
    for (const bool overHttp : {false, true}) {
        SCOPED_TRACE(overHttp ? "over HTTP" : "in process");
        auto admin = served->client(overHttp);
        ASSERT_TRUE(admin->transactionBegin(TSQLDocuments::info()));
        TSQLDocuments added;
        added.Title = QStringLiteral("Kept only with its transaction");
        ASSERT_GT(admin->add(added), 0);
        added.ID = 0;
        TSQLDocuments edited;
        edited.ID = document;
        edited.Title = QStringLiteral("Statuto, as amended");
        EXPECT_FALSE(admin->update(edited, {QStringLiteral("Title")}));
        EXPECT_EQ(admin->lastStatus(), 507);
        EXPECT_TRUE(admin->lastError().contains(QStringLiteral("too large"))) << admin->lastError().toStdString();
        EXPECT_TRUE(admin->lastError().contains(QStringLiteral("whole transaction was rolled back")));
        EXPECT_FALSE(admin->lastError().contains(QStringLiteral("savepoint")));
        EXPECT_FALSE(admin->commit(TSQLDocuments::info()));
        EXPECT_EQ(admin->lastStatus(), 409);
        EXPECT_TRUE(admin->refusedAsTooLarge());
        EXPECT_EQ(titles(), QStringList({"Statuto"}));
        EXPECT_FALSE(served->db->inTransaction());

        ASSERT_TRUE(admin->transactionBegin(TSQLDocuments::info()));
        EXPECT_FALSE(admin->refusedAsTooLarge());
        const qint64 id = admin->add(added);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(admin->commit(TSQLDocuments::info()));
        EXPECT_EQ(titles(), QStringList({"Statuto", "Kept only with its transaction"}));
        ASSERT_TRUE(served->db->execute(QStringLiteral("DELETE FROM Documents WHERE ID=?"), {id}));
    }
    QByteArray back;
    ASSERT_TRUE(served->db->retrieveBlob(TSQLDocuments::info(), document, QStringLiteral("Document"), &back));
    EXPECT_TRUE(back == file);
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

// The serving program alone, in a process of its own, so that what the
// client holds (its copy of the file sent, of the file read back) does not
// count in the server's peak resident size.
class ServingProcess {
public:
    explicit ServingProcess(const QString& file)
    {
        process_.start(QStringLiteral(QV_SERVED_DATABASE_HELPER), {file});
        if (process_.waitForReadyRead(30000))
            port = quint16(process_.readLine().trimmed().toUInt());
    }
    ~ServingProcess()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    QString id() const { return QString::number(process_.processId()); }

    quint16 port = 0;

private:
    QProcess process_;
};

// The largest file the documents page takes, but for a little: added with
// its file, its description changed, and its file read back, in process and
// over HTTP, by a user who holds the documents area alone. SQLite writes the
// whole row, file included, when any column changes; each step stays well
// within the memory budget and the server's peak resident size grows by less
// than 128 MB for each.
TEST(ServerMemoryDocument, A49MBDocumentIsAddedEditedAndReadBackWithinTheBudget)
{
    QByteArray content(49'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 7 + i / 4096) & 0xff);
    qvtest::TempDir dir;
    for (const bool overHttp : {false, true}) {
        SCOPED_TRACE(overHttp ? "over HTTP" : "in process");
        // In process the server is this process; over HTTP the helper.
        std::unique_ptr<qvtest::ServedDatabase> local;
        std::unique_ptr<ServingProcess> remote;
        std::unique_ptr<orm::RestClient> client;
        QString server = QStringLiteral("self");
        static const auto model = CreateDatabaseModel();
        const QString file = dir.file(overHttp ? "remote.qdb" : "local.qdb");
        if (overHttp) {
            remote = std::make_unique<ServingProcess>(file);
            ASSERT_NE(remote->port, 0);
            server = remote->id();
        } else {
            local = std::make_unique<qvtest::ServedDatabase>(file);
            ASSERT_TRUE(local->ok()) << local->error.toStdString();
        }
        sessiontest::addUser(file, *model, QStringLiteral("archivist"), QString::fromLatin1(kGuestPassword), 2,
                             {QStringLiteral("AccessReadDocuments"), QStringLiteral("AccessWriteDocuments")});
        if (overHttp) {
            client = std::make_unique<orm::RestClient>(
                *model, std::make_unique<orm::HttpTransport>(QStringLiteral("127.0.0.1"), remote->port));
            ASSERT_TRUE(client->login(QStringLiteral("archivist"), QString::fromLatin1(kGuestPassword)))
                << client->lastError().toStdString();
        } else {
            client = local->client(false, QStringLiteral("archivist"), QString::fromLatin1(kGuestPassword));
        }
        const auto growth = [&](const std::function<void()>& step) {
            resetPeak(server);
            const qint64 before = peakResident(server);
            step();
            return peakResident(server) - before;
        };

        TSQLDocuments document;
        document.Title = QStringLiteral("Statuto");
        document.Filename = QStringLiteral("statuto.pdf");
        document.Size = QStringLiteral("49000KB");
        qint64 id = 0;
        const qint64 added = growth([&] { id = qvdocuments::SaveDocument(*client, document, -1, &content); });
        ASSERT_GT(id, 0) << client->lastStatus() << " " << client->lastError().toStdString();

        document.Title = QStringLiteral("Statuto, as amended");
        qint64 edited = 0;
        const qint64 editGrowth = growth([&] { edited = qvdocuments::SaveDocument(*client, document, id, nullptr); });
        EXPECT_EQ(edited, id) << client->lastStatus() << " " << client->lastError().toStdString();

        QByteArray back;
        TSQLDocuments stored;
        const qint64 readGrowth = growth([&] {
            EXPECT_TRUE(client->retrieve(id, stored));
            EXPECT_TRUE(client->retrieveBlob(TSQLDocuments::info(), id, QStringLiteral("Document"), &back));
        });
        EXPECT_EQ(stored.Title, QStringLiteral("Statuto, as amended"));
        EXPECT_EQ(stored.Filename, QStringLiteral("statuto.pdf"));
        EXPECT_TRUE(back == content);

        for (const qint64 g : {added, editGrowth, readGrowth})
            EXPECT_LT(g, kGrowthLimit);
        std::cout << "a 49 000 000-byte document " << (overHttp ? "over HTTP" : "in process")
                  << ": the server's peak resident size grew by " << added / kMiB << " MiB to add it, "
                  << editGrowth / kMiB << " MiB to change its description, " << readGrowth / kMiB
                  << " MiB to read it back\n";
    }
}

// The largest value a window stores: a note holding a picture at the
// rich-text editor's 32 MiB limit, which its RTF writes as hexadecimal
// lines, more than 64 MiB of text. Stored, changed and read back through the
// notes page's own logic, in process and over HTTP.
TEST(ServerMemoryNote, ANoteHoldingAPictureAtThePictureLimitIsStoredChangedAndReadBack)
{
    constexpr qsizetype kPicture = 32 * kMiB;
    QByteArray rtf = "{\\rtf1\\ansi{\\pict\\pngblip\\picw1\\pich1";
    rtf.reserve(rtf.size() + kPicture * 2 + kPicture / 64 + 64);
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < kPicture; ++i) {
        if (i % 64 == 0)
            rtf += '\n';
        const auto b = static_cast<unsigned char>((i * 13) >> 3);
        rtf += digits[b >> 4];
        rtf += digits[b & 15];
    }
    rtf += "}\\par A note}";
    qvtest::TempDir dir;
    qvtest::ServedDatabase served(dir.file("notes.qdb"));
    ASSERT_TRUE(served.ok()) << served.error.toStdString();
    for (const bool overHttp : {false, true}) {
        SCOPED_TRACE(overHttp ? "over HTTP" : "in process");
        auto client = served.client(overHttp);
        const qint64 id = qvnotes::AddNote(*client, -1);
        ASSERT_GT(id, 0);
        for (const char* words : {"A note", "A note, changed"}) {
            const QString note = QString::fromLatin1(rtf).replace(QStringLiteral("A note"), QLatin1String(words));
            ASSERT_TRUE(qvnotes::SaveNote(*client, id, note, QLatin1String(words)))
                << client->lastStatus() << " " << client->lastError().toStdString();
            const std::optional<QString> back = qvnotes::ReadNote(*client, id);
            ASSERT_TRUE(back) << client->lastStatus() << " " << client->lastError().toStdString();
            EXPECT_TRUE(*back == note);
        }
    }
}

}  // namespace
