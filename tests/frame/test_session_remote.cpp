// Connecting to another instance's database: a second session in this
// process serves a file on 127.0.0.1 and the session under test connects.

#include "tests/frame/test_session_support.h"

#include "platform/orm/restclient.h"

#include <QTcpServer>

using namespace sessiontest;

namespace {

const QString kLocalHost = QStringLiteral("127.0.0.1");
const QString kServingPassword = QStringLiteral("serving secret");

// Before each test, builds a served file with one invoice name and a user anna holding four Users
// rights, then opens it as a second, serving session; port is read back from that session after it
// opens, not fixed beforehand.
class RemoteOpen : public SessionFixture {
public:
    void SetUp() override
    {
        servedFile = file(QStringLiteral("served.qdb"));
        makeDatabase(servedFile, *model, {.invoiceNames = {QStringLiteral("Fee")}});
        annaId = addUser(servedFile, *model, QStringLiteral("anna"), QStringLiteral("rosa"), 3,
                         {QStringLiteral("AccessReadProject"), QStringLiteral("AccessWriteContacts"),
                          QStringLiteral("InvoiceUse"), QStringLiteral("AccessReadReports")});
        // The administrator gets a password of its own before the file is served, so the served
        // file is not on its default password.
        setPassword(servedFile, *model, QStringLiteral("administrator"), kServingPassword);
        // On failure, the output shows the serving session's own log, which is kept apart from the
        // log of the session under test.
        ASSERT_TRUE(server.OpenLocalDatabase(true, 0, servedFile, false, false, QStringLiteral("administrator"),
                                             kServingPassword, false))
            << serverLog.text().toStdString();
        port = server.DatabaseData.Port;
    }
    // The client goes before the server it talks to, as between two computers.
    void TearDown() override { session.CloseDatabase(); }

    QString servedFile;
    qint64 annaId = 0;
    int port = 0;
    // The server gets its own log, host, bus and login, so the fixture's log, host and bus record
    // only the client session; server is declared after them because it refers to them.
    TSessionLog serverLog;
    RecordingHost serverHost;
    RecordingBus serverBus;
    ScriptedLogin serverLogin;
    TDatabaseSession server{*model, serverLog, &serverHost, &serverBus, &serverLogin};
};

TEST_F(RemoteOpen, UserOfTheServedFileGetsTheRightsOfItsUsersRow)
{
    ASSERT_TRUE(session.OpenRemoteDatabase(kLocalHost, port, QStringLiteral("anna"), QStringLiteral("rosa"), false))
        << log.text().toStdString();
    EXPECT_EQ(session.ConnectionMode(), cmClient);
    EXPECT_EQ(session.DatabaseData.Server, kLocalHost);
    EXPECT_EQ(session.DatabaseData.Port, port);
    // A client keeps no file name and serves nothing.
    EXPECT_TRUE(session.DatabaseData.FileName.isEmpty());
    EXPECT_FALSE(session.DatabaseData.Serving);
    EXPECT_FALSE(session.HttpServer());

    const TUserData& u = session.UserData;
    EXPECT_EQ(u.ID, annaId);
    EXPECT_EQ(u.UserName, QStringLiteral("anna"));
    // The session keeps the digest of the typed password, not the text.
    EXPECT_EQ(u.PasswordHash, PasswordDigest(QStringLiteral("rosa")));
    EXPECT_TRUE(u.LoggedIn);
    EXPECT_FALSE(u.Administrator);
    // Every right except the four Users columns set in SetUp is expected to be off, so any extra
    // right that is granted fails the comparison.
    std::array<bool, urCount> expected{};
    expected[urReadProjects] = expected[urWriteContacts] = expected[urInvoicing] = expected[urReadReports] = true;
    EXPECT_EQ(u.Rights, expected);

    // A granted right shows nothing; a refused one shows MSG_DBNOTPERMISSION once, which is why
    // messages() was empty before this check.
    EXPECT_TRUE(session.CheckAccess(AccessCode::ReadProjects));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(session.CheckAccess(AccessCode::WriteProjects));
    EXPECT_EQ(messages(), QStringList{MSG_DBNOTPERMISSION});

    // The nickname is set before the connect; the connect names the fixed port 3784, not port.
    EXPECT_EQ(bus.calls, (QStringList{QStringLiteral("nick anna"), QStringLiteral("connect 127.0.0.1:3784")}));
    // The invoice name stored in the served file reaches the host through the client.
    EXPECT_EQ(host.invoiceNames.value(0), QStringLiteral("Fee"));
    EXPECT_EQ(host.recent.ConnectionMode, cmClient);
    EXPECT_TRUE(host.menus);
    // Admin menus stay off because anna is not an administrator.
    EXPECT_FALSE(host.adminMenus);
    EXPECT_TRUE(logInOrder({QStringLiteral("Loading remote database started."), QStringLiteral("Userdata loaded."),
                            QStringLiteral("Loading remote database completed. Server = 127.0.0.1, Port:%1, Username:\"anna\"")
                                .arg(port)}))
        << log.text().toStdString();

    // The pages read through the network client.
    TSQLVersion v;
    // Reads the Version row with ID 1 over the network client.
    EXPECT_TRUE(session.DatabaseClient()->retrieve(1, v));

    session.CloseDatabase();
    // Closing disconnects the bus as its last call and leaves no connection mode.
    EXPECT_TRUE(bus.calls.endsWith(QStringLiteral("disconnect")));
    EXPECT_EQ(session.ConnectionMode(), cmNone);
}

TEST_F(RemoteOpen, RememberedDigestConnectsToo)
{
    ASSERT_TRUE(session.OpenRemoteDatabase(kLocalHost, port, QStringLiteral("anna"),
                                           PasswordDigest(QStringLiteral("rosa")), true));
    EXPECT_EQ(session.UserData.PasswordHash, PasswordDigest(QStringLiteral("rosa")));
}

TEST_F(RemoteOpen, WrongPasswordSaysSoUnderTheUserName)
{
    // A wrong password leaves no client and no mode, and shows one error whose caption is the user
    // name.
    EXPECT_FALSE(session.OpenRemoteDatabase(kLocalHost, port, QStringLiteral("anna"), QStringLiteral("tulipano"), false));
    EXPECT_EQ(session.ConnectionMode(), cmNone);
    EXPECT_FALSE(session.DatabaseClient());
    const auto shown = prompter.shownOf(What::Message);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, MSG_CONNECTIONPASSWORD);
    EXPECT_EQ(shown[0].caption, QStringLiteral("anna"));
    EXPECT_EQ(shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(logHas(QStringLiteral("Loading remove database failed. Server = 127.0.0.1, Port:%1, Username:\"anna\"")
                           .arg(port)));
}

TEST_F(RemoteOpen, AccountWithoutAUsersRowIsRefused)
{
    // The served file's own administrator account has a Users row; a bare
    // account of the user group has none.
    {
        // The braces close this handle before the client connects.
        auto db = orm::Database::open(servedFile, *model, {});
        TSQLAuthUser account;
        account.LogonName = QStringLiteral("bare");
        account.PasswordHashHexa = PasswordDigest(QStringLiteral("pw"));
        // The same group as anna, so only the missing Users row tells the two apart.
        account.GroupRights = 3;
        ASSERT_GT(db->add(account), 0);
    }
    // Refused with the same message as a wrong password, while the log gives the cause.
    EXPECT_FALSE(session.OpenRemoteDatabase(kLocalHost, port, QStringLiteral("bare"), QStringLiteral("pw"), false));
    EXPECT_EQ(messages(), QStringList{MSG_CONNECTIONPASSWORD});
    EXPECT_TRUE(logHas(QStringLiteral("Cannot load user data. Data not found.")));
}

// Accounts still on a default password are refused over the network, and
// the one who typed it is told to change it first.
TEST_F(RemoteOpen, DefaultPasswordsAreRefusedOverTheNetwork)
{
    // Both a built-in account on kBuiltInPassword and a new one on kAdministratorPassword are
    // tried, and each is refused with its own message, so two identical messages are expected.
    addUser(servedFile, *model, QStringLiteral("bruno"), QString::fromLatin1(kAdministratorPassword), 1);
    const std::pair<const char*, const char*> accounts[] = {{"Admin", kBuiltInPassword}, {"bruno", kAdministratorPassword}};
    for (const auto& [user, password] : accounts) {
        EXPECT_FALSE(session.OpenRemoteDatabase(kLocalHost, port, QString::fromLatin1(user),
                                                QString::fromLatin1(password), false)) << user;
        EXPECT_EQ(session.ConnectionMode(), cmNone);
    }
    EXPECT_EQ(messages(), QStringList(2, MSG_CONNECTIONDEFAULTPASSWORD));
}

TEST_F(RemoteOpen, HostThatDoesNotAnswerFailsWithoutAMessage)
{
    QStringList pinged;
    // Replaces the reachability check so that it records its arguments and fails; the 1000 comes
    // from the fixture's PingTimeoutMs.
    session.PingHost = [&](const QString& host, int timeoutMs, quint16 p) {
        pinged << QStringLiteral("%1 %2 %3").arg(host).arg(timeoutMs).arg(p);
        return false;
    };
    EXPECT_FALSE(session.OpenRemoteDatabase(QStringLiteral("office-pc"), port, QStringLiteral("anna"),
                                            QStringLiteral("rosa"), false));
    EXPECT_EQ(pinged, QStringList{QStringLiteral("office-pc 1000 %1").arg(port)});
    EXPECT_TRUE(messages().isEmpty());
    // The open first closes any database already open, then fails at the reachability step without
    // a message box.
    EXPECT_TRUE(logInOrder({QStringLiteral("Database closed."), QStringLiteral("Loading remote database started."),
                            QStringLiteral("Loading remove database failed. Server = office-pc, Port:%1, Username:\"anna\"")
                                .arg(port)}));
    // A failed open must not leave the session busy.
    EXPECT_FALSE(session.Busy());
}

TEST_F(RemoteOpen, HostThatAnswersButServesNothingCannotBeContacted)
{
    // Listening on port 0 gets a free port from the system; closing it right away leaves nothing
    // on that port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int closedPort = probe.serverPort();
    probe.close();
    // The reachability check is forced to succeed, so the open gets as far as connecting and fails
    // there.
    session.PingHost = [](const QString&, int, quint16) { return true; };
    EXPECT_FALSE(session.OpenRemoteDatabase(kLocalHost, closedPort, QStringLiteral("anna"), QStringLiteral("rosa"), false));
    EXPECT_EQ(messages(), QStringList{MSG_CONNECTIONSERVER});
    // The message's caption is the product name, not the user name as with a wrong password.
    EXPECT_EQ(prompter.shownOf(What::Message).value(0).caption, QStringLiteral("Quorvel"));
}

TEST_F(RemoteOpen, ClientSessionThatExpiredFailsWithoutALoginWindow)
{
    ASSERT_TRUE(session.OpenRemoteDatabase(kLocalHost, port, QStringLiteral("anna"), QStringLiteral("rosa"), false));
    // Moves the server's session clock 25 hours ahead, so the client's session has expired there.
    server.DatabaseServer()->sessions().advanceClockForTesting(std::chrono::hours(25));
    TSQLVersion v;
    // The next read fails with 401, yet no login window is opened (prefills stays empty) and the
    // session stays a client.
    EXPECT_FALSE(session.DatabaseClient()->retrieve(1, v));
    EXPECT_EQ(session.DatabaseClient()->lastStatus(), 401);
    EXPECT_TRUE(login.prefills.isEmpty());
    EXPECT_EQ(session.ConnectionMode(), cmClient);
}

}  // namespace
