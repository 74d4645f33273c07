#pragma once

// What the page benchmarks start from: a new main database in a temporary
// folder, filled by the benchmark, then served in-process with a client
// logged in as the administrator, as the program serves its own file, and
// over HTTP on 127.0.0.1 when the benchmark asks.

#include "bench/benchdata.h"
#include "frame/databaseserver.h"
#include "platform/orm/httpserver.h"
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

    // The same file served over HTTP on 127.0.0.1, with a client of its own
    // logged in as the administrator (after serve()).
    void serveHttp()
    {
        http = std::make_unique<orm::HttpServer>(*server);
        QString error;
        http->start(0, false, 4, &error);
        remote = std::make_unique<orm::RestClient>(
            *model, std::make_unique<orm::HttpTransport>(QStringLiteral("127.0.0.1"), http->port()));
        remote->login(QStringLiteral("administrator"), QString::fromLatin1(kBenchPassword));
    }

    ~ServedDatabase()
    {
        remote.reset();
        http.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    std::unique_ptr<orm::Database> db;
    std::unique_ptr<TSQLRestServerDBWithService> server;
    std::unique_ptr<orm::RestClient> client;
    std::unique_ptr<orm::HttpServer> http;
    std::unique_ptr<orm::RestClient> remote;
};

}  // namespace qvbench
