/*
 * Builds a test database file holding the program's rows, sets the administrator's password to
 * kServedPassword, and serves the file through the program's REST server, both in-process and over
 * an HTTP listener. The constructor stops at the first step that fails and leaves a reason in
 * error, so ok() must be checked before the other methods are used. transport() picks the
 * in-process or HTTP route. client() wraps that route in a logged-in RestClient. clientOf() first
 * writes an account and its Users row straight through db, then logs in through client().
 */
#include "tests/support/serveddatabase.h"

#include "data/newdatabase.h"
#include "data/passworddigest.h"
#include "data/records.h"

#include <gtest/gtest.h>

namespace qvtest {

ServedDatabase::ServedDatabase(const QString& path, TSQLRestServerDBWithService::LogFunction log, int httpThreads)
{
    // The steps are chained with ||, so each one runs only if the earlier ones succeeded. A
    // failing step may write its own message into error.
    db = orm::Database::open(path, *model, {}, &error);
    if (!db || !db->completeSchema(&error) || !AddProgramRowsToNewDatabase(*db, &error)
        || !db->execute(QStringLiteral("UPDATE AuthUser SET PasswordHashHexa=? WHERE LogonName=?"),
                        {PasswordDigest(QString::fromLatin1(kServedPassword)), QStringLiteral("administrator")})) {
        // A step can fail without writing a message. The fallback text keeps ok() false in that
        // case too.
        if (error.isEmpty())
            error = QStringLiteral("cannot make %1").arg(path);
        return;
    }
    server = std::make_unique<TSQLRestServerDBWithService>(*db, std::move(log));
    http = std::make_unique<orm::HttpServer>(*server);
    // The port given is 0, and transport() reads the actual port back through http->port().
    http->start(0, false, httpThreads, &error);
}

ServedDatabase::~ServedDatabase()
{
    // The HTTP server was built on *server, and server was built on *db, so each is released
    // before the object it uses. db and model then go in reverse member order.
    http.reset();
    server.reset();
}

std::unique_ptr<orm::Transport> ServedDatabase::transport(bool overHttp) const
{
    if (overHttp)
        return std::make_unique<orm::HttpTransport>(QStringLiteral("127.0.0.1"), http->port());
    return std::make_unique<orm::InProcessTransport>(*server);
}

std::unique_ptr<orm::RestClient> ServedDatabase::client(bool overHttp, const QString& user,
                                                        const QString& password) const
{
    // The client shares the fixture's model. A failed login is recorded as a test failure, but the
    // client is still returned.
    auto c = std::make_unique<orm::RestClient>(*model, transport(overHttp));
    EXPECT_TRUE(c->login(user, password)) << user.toStdString() << ": " << c->lastError().toStdString();
    return c;
}

std::unique_ptr<orm::RestClient> ServedDatabase::clientOf(bool overHttp, const QString& logon,
                                                          const QVariantMap& user) const
{
    TSQLAuthUser account;
    account.LogonName = logon;
    account.DisplayName = logon;
    account.PasswordHashHexa = PasswordDigest(logon + QStringLiteral(" secret"));
    account.GroupRights = 3;
    EXPECT_GT(db->add(account), 0) << db->lastError().toStdString();
    QVariantMap row = user;
    // account.ID is read after db->add, and it links the new Users row to the new account.
    row.insert(QStringLiteral("AuthUserID"), account.ID);
    // A FullName the caller gave is kept. Otherwise the logon name fills it.
    if (!row.contains(QStringLiteral("FullName")))
        row.insert(QStringLiteral("FullName"), logon);
    EXPECT_GT(db->addValues(TSQLUsers::info(), row), 0) << db->lastError().toStdString();
    return client(overHttp, logon, logon + QStringLiteral(" secret"));
}

}  // namespace qvtest
