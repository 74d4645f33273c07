// The database session over real message buses: a served open starts the
// bus on the port the settings give, a second session that connects joins
// it, and closing the served database closes the other one once.

#include "tests/frame/test_session_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QThread>

using namespace sessiontest;

namespace {

const QString kServingPassword = QStringLiteral("serving secret");

class PortHost : public RecordingHost {
public:
    int MessagePort() override
    {
        ++asked;
        return port;
    }
    int port = 0;
    int asked = 0;
};

// Both sessions run on this one computer, whose address the session gives
// both buses; the server would refuse the second member as already present.
// This bus stands in another address for the one it is given.
class OtherComputerBus : public TSessionMessageBus {
public:
    OtherComputerBus(TClientServer& bus, QString address) : bus_(bus), address_(std::move(address)) {}
    bool Active() const override { return bus_.Active(); }
    void SetNickName(const QString& nick) override { bus_.SetNickName(nick); }
    void SetAddress(const QString&) override { bus_.SetAddress(address_); }
    bool StartServer(int port) override { return bus_.StartServer(port); }
    void StopServer() override { bus_.StopServer(); }
    bool ConnectClient(const QString& host, int port) override { return bus_.ConnectClient(host, port); }
    void DisconnectClient() override { bus_.DisconnectClient(); }

private:
    TClientServer& bus_;
    QString address_;
};

// A port nobody listens on right now, for a start that must name one.
int freePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::AnyIPv4, 0));
    return probe.serverPort();
}

bool pumpUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

int linesEndingWith(const TSessionLog& log, const QString& text)
{
    int n = 0;
    for (const QString& line : log.lines())
        n += line.endsWith(QLatin1Char(' ') + text) ? 1 : 0;
    return n;
}

class SessionBus : public SessionFixture {
public:
    void SetUp() override
    {
        servedFile = file(QStringLiteral("served.qdb"));
        makeDatabase(servedFile, *model);
        setPassword(servedFile, *model, QStringLiteral("administrator"), kServingPassword);
        session.PingHost = [](const QString&, int, quint16) { return true; };
        session.SetHost(&clientHost);
        serverHost.port = freePort();
        ASSERT_TRUE(server.OpenLocalDatabase(true, 0, servedFile, false, false, QStringLiteral("administrator"),
                                             kServingPassword, false))
            << serverLog.text().toStdString();
    }
    void TearDown() override
    {
        session.CloseDatabase();
        server.CloseDatabase();
    }

    // The stop notice arrives on the bus thread; the close runs on this one.
    TClientServer clientBus{log, [this] {
                                QMetaObject::invokeMethod(&session, [this] { session.PostCloseDatabase(); },
                                                          Qt::QueuedConnection);
                            }};
    PortHost clientHost;
    OtherComputerBus otherComputerBus{clientBus, QStringLiteral("127.0.0.2")};
    QString servedFile;
    TSessionLog serverLog;
    PortHost serverHost;
    TClientServer serverBus{serverLog, [] {}};
    ScriptedLogin serverLogin;
    TDatabaseSession server{*model, serverLog, &serverHost, &serverBus, &serverLogin};
};

TEST_F(SessionBus, AServedOpenStartsTheBusAndAClientJoinsAndIsClosedOnce)
{
    EXPECT_EQ(serverHost.asked, 1);
    ASSERT_TRUE(serverBus.Active());
    EXPECT_EQ(serverBus.ServerPort(), serverHost.port);
    EXPECT_EQ(serverBus.Presence().LanNickNames(), QStringList{QStringLiteral("Server")});

    session.SetMessageBus(&otherComputerBus);
    clientHost.port = serverHost.port;
    ASSERT_TRUE(session.OpenRemoteDatabase(QStringLiteral("127.0.0.1"), server.DatabaseData.Port,
                                           QStringLiteral("administrator"), kServingPassword, false))
        << log.text().toStdString();
    ASSERT_TRUE(clientBus.Active());
    EXPECT_FALSE(logHas(QStringLiteral("Loading remote database: message client not started.")));
    ASSERT_TRUE(pumpUntil([&] { return clientBus.Presence().LanAddresses().size() == 2; }));
    EXPECT_EQ(clientBus.Presence().LanNickNames(), (QStringList{"Server", "administrator"}));
    EXPECT_EQ(serverBus.Presence().LanAddresses().last(), QStringLiteral("127.0.0.2"));

    const int closesBefore = linesEndingWith(log, QStringLiteral("Database closed."));
    server.CloseDatabase();
    EXPECT_FALSE(serverBus.Active());
    ASSERT_TRUE(pumpUntil([&] { return session.ConnectionMode() == cmNone; }));
    // Whatever else is still on its way changes nothing.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(linesEndingWith(log, QStringLiteral("Database closed.")), closesBefore + 1);
    EXPECT_FALSE(clientBus.Active());
    EXPECT_TRUE(clientBus.Presence().LanAddresses().isEmpty());
}

TEST_F(SessionBus, ASecondInstanceOfThisComputerIsRefusedAndKeepsItsDatabase)
{
    session.SetMessageBus(&clientBus);
    clientHost.port = serverHost.port;
    ASSERT_TRUE(session.OpenRemoteDatabase(QStringLiteral("127.0.0.1"), server.DatabaseData.Port,
                                           QStringLiteral("administrator"), kServingPassword, false))
        << log.text().toStdString();
    EXPECT_EQ(session.ConnectionMode(), cmClient);
    EXPECT_FALSE(clientBus.Active());
    // Refused is an answer, not an error.
    EXPECT_FALSE(logHas(QStringLiteral("Loading remote database: message client not started.")));
    EXPECT_EQ(serverBus.Presence().LanAddresses().size(), 1);

    // No bus on the port at all is one.
    session.CloseDatabase();
    clientHost.port = freePort();
    ASSERT_TRUE(session.OpenRemoteDatabase(QStringLiteral("127.0.0.1"), server.DatabaseData.Port,
                                           QStringLiteral("administrator"), kServingPassword, false));
    EXPECT_EQ(session.ConnectionMode(), cmClient);
    EXPECT_FALSE(clientBus.Active());
    EXPECT_TRUE(logHas(QStringLiteral("Loading remote database: message client not started.")));
}

}  // namespace
