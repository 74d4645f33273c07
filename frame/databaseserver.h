#pragma once

#include "platform/orm/restserver.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

// The program's database server: the record server with the two record
// services that pages call to update chosen columns of, or delete, the rows a
// condition selects, on the serving side.
class TSQLRestServerDBWithService : public orm::RestServer {
public:
    using LogFunction = std::function<void(const QString& line)>;

    explicit TSQLRestServerDBWithService(orm::Database& db, LogFunction log = {});

    // Service calls are logged while this is set (from the start of the program on).
    std::atomic<bool> LogServiceCalls{true};

    orm::Response ServiceRecordsUpdate(const orm::ServiceCall& call);
    orm::Response ServiceRecordsDelete(const orm::ServiceCall& call);
    // Stores an invoice (and deletes the one it replaces) in one transaction;
    // POST, the body of InvoiceSaveToJson (docs/PROTOCOL.md).
    orm::Response ServiceInvoiceSave(const orm::ServiceCall& call);

    // Whether an account may log in only from this process: any account
    // whose password is still one of the program's default passwords (the
    // built-in accounts' and the new file's administrator's), which everyone
    // who has the program knows.
    static bool isLocalOnlyAccount(const orm::AuthAccount& account);
    static bool isDefaultPasswordDigest(const QString& digest);
    // Whether an administrator of the file, other than the built-in accounts,
    // still has a default password: serving it, nobody could log in with it
    // from another computer, and its owner should be told.
    static bool AdministratorHasDefaultPassword(orm::Database& db);

    // What a session reaches: nothing further for in-process sessions and
    // for administrators (their Users row says so and their account is in
    // group 1); for every other account over the network the areas of its
    // Users flags (frame/accessareas.h).
    std::shared_ptr<const orm::TableReach> AreaReach(const orm::Session& session);

private:
    void log(const QString& line);
    LogFunction log_;

    // Each account's reach, worked out again once the file changed.
    struct CachedReach {
        quint64 state = 0;
        std::shared_ptr<const orm::TableReach> reach;
    };
    std::mutex reachMutex_;
    std::unordered_map<qint64, CachedReach> reaches_;
};
