#pragma once

#include "tests/support/serveddatabase.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {

// A test that runs twice, in-process and over HTTP (its parameter), against a
// new served database file in a folder of its own, through a client logged in
// to it. A fixture deriving from it calls this SetUp first and stops when it
// failed.
class ServedClientTest : public ::testing::TestWithParam<bool> {
protected:
    explicit ServedClientTest(const char* fileName = "office.qdb") : fileName_(fileName) {}

    void SetUp() override
    {
        served = std::make_unique<ServedDatabase>(dir.file(QString::fromLatin1(fileName_)));
        ASSERT_TRUE(served->ok()) << served->error.toStdString();
        db = served->db.get();
        client = served->client(GetParam());
        ASSERT_NE(client, nullptr);
    }

    TempDir dir;
    std::unique_ptr<ServedDatabase> served;
    orm::Database* db = nullptr;
    std::unique_ptr<orm::RestClient> client;

private:
    const char* fileName_;
};

}  // namespace qvtest
