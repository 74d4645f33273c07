#pragma once

#include "data/models.h"
#include "frame/databaseserver.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"

#include <QString>

#include <QVariantMap>

#include <memory>

namespace qvtest {

// The administrator's password in a served test file: the new file's own
// default password is refused over the network.
inline constexpr const char* kServedPassword = "served secret";

// A new main database in a file, with the program's rows, served by the
// program's server in-process and over HTTP on a free port of 127.0.0.1;
// its administrator's password is kServedPassword.
// What could not be set up is in `error`; ok() tells.
class ServedDatabase {
public:
    explicit ServedDatabase(const QString& path, TSQLRestServerDBWithService::LogFunction log = {},
                            int httpThreads = 4);
    ~ServedDatabase();  // the HTTP server stops before the server and the database go

    bool ok() const { return error.isEmpty(); }
    std::unique_ptr<orm::Transport> transport(bool overHttp) const;
    // A client logged in (the login is checked as part of the test).
    std::unique_ptr<orm::RestClient> client(bool overHttp, const QString& user = QStringLiteral("administrator"),
                                            const QString& password = QString::fromLatin1(kServedPassword)) const;
    // A new account that is no administrator, with a Users row holding the
    // given columns (the areas it may read and write, as "AccessReadProject"
    // to 1), logged in; its password is the logon name and " secret".
    std::unique_ptr<orm::RestClient> clientOf(bool overHttp, const QString& logon, const QVariantMap& user) const;

    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    std::unique_ptr<orm::Database> db;
    std::unique_ptr<TSQLRestServerDBWithService> server;
    std::unique_ptr<orm::HttpServer> http;
    QString error;
};

}  // namespace qvtest
