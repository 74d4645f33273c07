#pragma once

// What the page benchmarks start from: a new main database in a temporary
// folder, filled by the benchmark, then served in-process with a client
// logged in as the administrator, as the program serves its own file.

#include "bench/benchdata.h"
#include "frame/databaseserver.h"
#include "platform/orm/restclient.h"

#include <QTemporaryDir>

namespace qvbench {

struct ServedDatabase {
    ServedDatabase() { db = newMainDatabase(dir.filePath("bench.qdb"), *model); }

    // Once the rows are written: the server and the logged-in client.
    void serve()
    {
        server = std::make_unique<TSQLRestServerDBWithService>(*db);
        client = std::make_unique<orm::RestClient>(*model, std::make_unique<orm::InProcessTransport>(*server));
        client->login(QStringLiteral("administrator"), QString::fromLatin1(kBenchPassword));
    }

    QTemporaryDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    std::unique_ptr<orm::Database> db;
    std::unique_ptr<TSQLRestServerDBWithService> server;
    std::unique_ptr<orm::RestClient> client;
};

}  // namespace qvbench
