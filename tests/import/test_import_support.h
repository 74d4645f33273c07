#pragma once

// A served database whose built-in "Admin" has the built-in password, as the
// program gives every new file, and the library's client on it through the
// in-process entry.

#include "data/passworddigest.h"
#include "data/records.h"
#include "import/entrytransport.h"
#include "platform/orm/inprocessentry.h"
#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace qvtest {

class ImportDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = std::make_unique<ServedDatabase>(dir.file(QStringLiteral("import.qdb")));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        ASSERT_TRUE(served->db->execute(QStringLiteral("UPDATE AuthUser SET PasswordHashHexa=? WHERE LogonName=?"),
                                        {PasswordDigest(QString::fromLatin1(kBuiltInPassword)),
                                         QStringLiteral("Admin")}));
        orm::setInProcessTarget(served->server.get());
        client = entryClient(&QvInProcessRequest);
        ASSERT_TRUE(client->login(QStringLiteral("Admin"), QString::fromLatin1(kBuiltInPassword)));
    }
    void TearDown() override
    {
        client.reset();
        orm::setInProcessTarget(nullptr);
    }

    std::unique_ptr<orm::RestClient> entryClient(QvRequestEntry entry) const
    {
        return std::make_unique<orm::RestClient>(*served->model, std::make_unique<qvintake::TEntryTransport>(entry));
    }

    // A network account that is no administrator, with a Users row ticking
    // the Users columns `rights`, and a client logged in to it over HTTP.
    std::unique_ptr<orm::RestClient> clerkOverHttp(const QString& logon, const QStringList& rights) const
    {
        const QString password = QStringLiteral("a clerk's own");
        TSQLAuthUser account;
        account.LogonName = logon;
        account.DisplayName = logon;
        account.PasswordHashHexa = PasswordDigest(password);
        account.GroupRights = 2;
        EXPECT_GT(served->db->add(account), 0);
        QVariantMap row{{"AuthUserID", account.ID}, {"FullName", logon}, {"AsAdministrator", 0}};
        for (const QString& r : rights)
            row.insert(r, 1);
        EXPECT_GT(served->db->addValues(TSQLUsers::info(), row), 0);
        return served->client(true, logon, password);
    }

    // The rows of a table, read past the library's client.
    int rows(const QString& table) const
    {
        auto admin = served->client(false);
        const auto t = admin->query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        return t ? int(t->int64(0, 0)) : -1;
    }

    TempDir dir;
    std::unique_ptr<ServedDatabase> served;
    std::unique_ptr<orm::RestClient> client;
};

}  // namespace qvtest
