// What a hostile client on the local network tries against a served database,
// over real sockets: one row per attack, each on a fresh file. A row answers
// what got through, or the empty text when the server held.
#include "data/passworddigest.h"
#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/restclient.h"
#include "platform/orm/sqlguard.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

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
        return served->client(true, QStringLiteral("clerk"), QStringLiteral("clerk's own"));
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
