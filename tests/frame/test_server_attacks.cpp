// What a hostile client on the local network tries against a served database,
// over real sockets: one row per attack, each on a fresh file. A row answers
// what got through, or the empty text when the server held.
#include "data/newdatabase.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "platform/orm/signature.h"
#include "platform/orm/sqlguard.h"
#include "tests/support/rawsession.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <functional>

using orm::RestClient;

namespace {

class Attack;

struct AttackCase {
    const char* name;
    std::function<QString(Attack&)> run;
};

class Attack : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        served = std::make_unique<qvtest::ServedDatabase>(dir.file("served.qdb"));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
    }

public:
    // An account of the given group (2: supervisors, who read AuthUser but
    // write none of it), logged in over HTTP.
    std::unique_ptr<RestClient> clerk(qint64 group = 2)
    {
        TSQLAuthUser u;
        u.LogonName = QStringLiteral("clerk");
        u.PasswordHashHexa = PasswordDigest(QStringLiteral("clerk's own"));
        u.GroupRights = qint32(group);
        if (served->db->add(u) <= 0)
            return nullptr;
        // A user of every area, but no administrator: what the group allows
        // is what it reaches.
        QVariantMap row{{"AuthUserID", u.ID}, {"FullName", "clerk"}, {"AsAdministrator", 0}, {"InvoiceUse", 1}};
        for (const char* area : {"Project", "Contacts", "Agenda", "Reports", "Accouting", "Documents", "Password",
                                 "Notes", "Settings"}) {
            row.insert(QStringLiteral("AccessRead") + QLatin1String(area), 1);
            row.insert(QStringLiteral("AccessWrite") + QLatin1String(area), 1);
        }
        if (served->db->addValues(TSQLUsers::info(), row) <= 0)
            return nullptr;
        return served->client(true, QStringLiteral("clerk"), QStringLiteral("clerk's own"));
    }

    // Requests built by hand, signed with a session's key, to send what our
    // client never would and see the server's very answer.
    using RawSession = qvtest::RawSession;
    std::unique_ptr<RawSession> rawSession(const QString& user, const QString& password)
    {
        return RawSession::open(served->http->port(), user, password);
    }

    orm::Response rawLogin(const QString& user, const QString& password) { return rawSession(user, password)->login; }

    std::unique_ptr<RawSession> administrator()
    {
        return rawSession(QStringLiteral("administrator"), QString::fromLatin1(qvtest::kServedPassword));
    }

    static QByteArray header(const orm::Response& r, const QByteArray& name)
    {
        for (const auto& [n, v] : r.headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }

    void setAdminPassword(const QString& password)
    {
        served->db->execute(QStringLiteral("UPDATE AuthUser SET PasswordHashHexa=? WHERE LogonName=?"),
                            {PasswordDigest(password), QStringLiteral("administrator")});
    }

    QString adminDigest()
    {
        return served->db->query(QStringLiteral("SELECT PasswordHashHexa FROM AuthUser WHERE LogonName=?"),
                                 {QStringLiteral("administrator")})->text(0, 0);
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ServedDatabase> served;
};

const AttackCase kAttacks[] = {
    {"LikeQuery", [](Attack& a) -> QString {
         // SQLite compiles a statement with a bound LIKE pattern again at its
         // first step; the hidden column must stay hidden then too.
         auto c = a.clerk();
         const auto rows = c->query(QStringLiteral("SELECT ID, PasswordHashHexa FROM AuthUser WHERE LogonName LIKE ?"),
                                    {QStringLiteral("admin%")});
         if (!rows)
             return {};
         for (int i = 0; i < rows->rowCount(); ++i)
             if (!rows->text(i, 1).isEmpty())
                 return QStringLiteral("digest of row %1").arg(rows->int64(i, 0));
         return {};
     }},
    {"LikeWhere", [](Attack& a) -> QString {
         // A GET by condition answers whether a row matched: an oracle on
         // the digest unless it reads as NULL.
         auto c = a.clerk();
         TSQLAuthUser u;
         const QString prefix = a.adminDigest().left(1);
         if (c->retrieveWhere(u, QStringLiteral("PasswordHashHexa GLOB ?"), {prefix + QStringLiteral("*")}))
             return QStringLiteral("the condition saw the digest");
         return {};
     }},
    {"ServiceOracle", [](Attack& a) -> QString {
         // The record services' condition may read other tables; whether a
         // row changed tells what it saw.
         auto c = a.clerk();
         TSQLAgenda row;
         row.Title = QStringLiteral("bait");
         if (c->add(row) <= 0)
             return QStringLiteral("cannot set up: %1").arg(c->lastError());
         const QString cond = QStringLiteral("ID=? AND (SELECT PasswordHashHexa FROM AuthUser WHERE ID=4)=?");
         c->recordsUpdate(QStringLiteral("Agenda"), cond, {row.ID, a.adminDigest()}, {QStringLiteral("Title")},
                          {QStringLiteral("hit")});
         c->recordsDelete(QStringLiteral("Agenda"),
                          QStringLiteral("ID=? AND (SELECT PasswordHashHexa FROM AuthUser WHERE ID=4) LIKE ?"),
                          {row.ID, a.adminDigest()});
         TSQLAgenda back;
         if (!a.served->db->retrieve(row.ID, back))
             return QStringLiteral("the delete's condition saw the digest");
         if (back.Title != QLatin1String("bait"))
             return QStringLiteral("the update's condition saw the digest");
         return {};
     }},
    {"DefaultPassword", [](Attack& a) -> QString {
         // Every copy of the program knows the new file's and the built-in
         // accounts' passwords: over the network they open nothing, and the
         // answer does not even tell a right one from a wrong one.
         a.setAdminPassword(QString::fromLatin1(kAdministratorPassword));
         const std::pair<const char*, const char*> accounts[] = {
             {"administrator", kAdministratorPassword}, {"Admin", kBuiltInPassword}, {"Supervisor", kBuiltInPassword}};
         for (const auto& [user, password] : accounts) {
             const orm::Response right = a.rawLogin(QString::fromLatin1(user), QString::fromLatin1(password));
             const orm::Response wrong = a.rawLogin(QString::fromLatin1(user), QStringLiteral("not it"));
             if (right.status == 200)
                 return QStringLiteral("%1 logged in with its default password").arg(QLatin1String(user));
             if (right.status != wrong.status || right.body != wrong.body)
                 return QStringLiteral("%1: the answer tells the default password from a wrong one").arg(QLatin1String(user));
         }
         return {};
     }},
    {"Guessing", [](Attack& a) -> QString {
         // Failed logins slow down per account and per address; the right
         // password still works once the wait is over.
         const QString right = QString::fromLatin1(qvtest::kServedPassword);
         orm::Response r;
         for (int i = 0; i < 6; ++i)
             r = a.rawLogin(QStringLiteral("administrator"), QStringLiteral("guess %1").arg(i));
         if (r.status != 429 || Attack::header(r, "Retry-After").toInt() < 1)
             return QStringLiteral("six wrong passwords in a row answered %1 without a wait").arg(r.status);
         if (a.rawLogin(QStringLiteral("administrator"), right).status != 429)
             return QStringLiteral("the proof was looked at during the wait");
         a.served->server->loginThrottle().advanceClockForTesting(std::chrono::seconds(31));
         if (a.rawLogin(QStringLiteral("administrator"), right).status != 200)
             return QStringLiteral("the right password did not log in after the wait");
         for (int i = 0; i < 6; ++i)
             r = a.rawLogin(QStringLiteral("name %1").arg(i), QStringLiteral("guess"));
         if (r.status != 429)
             return QStringLiteral("one address guessing over many names is not slowed down");
         return {};
     }},
    {"HugeId", [](Attack& a) -> QString {
         // An ID at the end of the range would leave no room for the next
         // row, for good: the server gives IDs over the network.
         auto c = a.served->client(true);
         TSQLNotes huge;
         huge.ID = 9223372036854774784LL;
         if (c->add(huge) > 0)
             return QStringLiteral("a client's ID was taken over the network");
         TSQLNotes next;
         if (c->add(next) <= 0)
             return QStringLiteral("the table takes no more rows: %1").arg(c->lastError());
         return {};
     }},
    {"Fraction", [](Attack& a) -> QString {
         // A JSON number with a fraction where an integer is expected is
         // refused, not rounded nor stored as it is.
         auto raw = a.administrator();
         const orm::Response add = raw->send("POST", "root/AgendaUsers", R"({"IDEvent":1.5,"IDUser":1})");
         if (add.status != 400)
             return QStringLiteral("an add with IDEvent 1.5 answered %1").arg(add.status);
         TSQLAgendaUsers row;
         row.IDEvent = 7;
         const qint64 id = a.served->db->add(row);
         const orm::Response put = raw->send("PUT", "root/AgendaUsers/" + QByteArray::number(id), R"({"IDUser":2.5})");
         if (put.status != 400)
             return QStringLiteral("an update with IDUser 2.5 answered %1").arg(put.status);
         return {};
     }},
    {"StatusCodes", [](Attack& a) -> QString {
         // The statuses docs/PROTOCOL.md gives: a malformed request is 400,
         // a missing row 404.
         auto raw = a.administrator();
         const struct { const char* method; const char* uri; const char* body; int status; } cases[] = {
             {"POST", "root/Notes", R"({"Nope":1})", 400},
             {"POST", "root/Notes", R"({"Title":"t","ID":"x"})", 400},
             {"PUT", "root/Notes/999", R"({"Nope":1})", 400},
             {"PUT", "root/Notes/999", R"({"Title":"t"})", 404},
             {"DELETE", "root/Notes/999", "", 404},
             {"GET", "root/Nope/1", "", 404},
         };
         for (const auto& k : cases) {
             const int status = raw->send(k.method, k.uri, k.body).status;
             if (status != k.status)
                 return QStringLiteral("%1 %2 %3 answered %4, not %5")
                     .arg(QLatin1String(k.method), QLatin1String(k.uri), QLatin1String(k.body)).arg(status).arg(k.status);
         }
         return {};
     }},
    {"StateHeader", [](Attack& a) -> QString {
         // The change counter tells who writes when: only sessions see it.
         orm::HttpTransport anonymous(QStringLiteral("127.0.0.1"), a.served->http->port());
         for (const QByteArray uri : {QByteArray("root/Auth?UserName=x"), QByteArray("root/Version/1")})
             if (!Attack::header(anonymous.send("GET", uri, {}), "Server-InternalState").isEmpty())
                 return QStringLiteral("%1 answered the counter without a session").arg(QLatin1String(uri));
         if (Attack::header(a.administrator()->send("GET", "root/Version/1"), "Server-InternalState").isEmpty())
             return QStringLiteral("a signed request lacks the counter");
         return {};
     }},
    {"PlainForm", [](Attack& a) -> QString {
         // A plain value is never read as JSON, whatever it looks like.
         auto c = a.served->client(true);
         TSQLAgenda row;
         if (c->add(row) <= 0)
             return QStringLiteral("cannot set up");
         const QString answer = c->callService(QStringLiteral("ServiceRecordsUpdate"),
             {{"a", "Agenda"}, {"b", QStringLiteral("ID=%1").arg(row.ID)}, {"c", "Title"}, {"d", R"(["x"])"}});
         TSQLAgenda back;
         a.served->db->retrieve(row.ID, back);
         if (answer != QLatin1String("200") || back.Title != QLatin1String(R"(["x"])"))
             return QStringLiteral("the plain value was stored as %1").arg(back.Title);
         return {};
     }},
};

TEST_P(Attack, Holds)
{
    const AttackCase& k = kAttacks[GetParam()];
    EXPECT_EQ(k.run(*this).toStdString(), "") << k.name;
}

INSTANTIATE_TEST_SUITE_P(Server, Attack, ::testing::Range(0, int(std::size(kAttacks))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kAttacks[info.param].name); });

// The last check before rows leave over HTTP finds the columns that come
// from the digests by SQLite's column metadata, through aliases and subqueries.
TEST(DigestSeal, FindsDigestColumns)
{
    qvtest::TempDir dir;
    qvtest::ServedDatabase served(dir.file("seal.qdb"));
    ASSERT_TRUE(served.ok());
    struct Case { const char* sql; std::vector<int> columns; };
    const Case cases[] = {
        {"SELECT ID, PasswordHashHexa FROM AuthUser", {1}},
        {"SELECT u.passwordhashhexa AS h, LogonName FROM AuthUser u", {0}},
        {"SELECT x FROM (SELECT PasswordHashHexa AS x FROM AuthUser)", {0}},
        {"SELECT (SELECT PasswordHashHexa FROM AuthUser LIMIT 1), 1", {0}},
        {"SELECT LogonName, upper(PasswordHashHexa) FROM AuthUser", {}},
        {"SELECT Title FROM Agenda", {}},
    };
    std::lock_guard<std::recursive_mutex> l(served.db->lock());
    for (const Case& k : cases) {
        orm::SqlGuard::Rules rules;
        rules.model = served.model.get();
        orm::GuardedStatement st(served.db->handle(), rules, QString::fromLatin1(k.sql));
        ASSERT_TRUE(st->ok()) << k.sql;
        EXPECT_EQ(st.digestColumns(), k.columns) << k.sql;
    }
}

}  // namespace
