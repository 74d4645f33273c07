#pragma once

// A served database whose built-in "Admin" has the built-in password, as the
// program gives every new file, and the library's client on it through the
// in-process entry.

#include "data/passworddigest.h"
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
