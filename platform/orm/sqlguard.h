#pragma once

#include "platform/orm/statement.h"

#include <QString>

#include <vector>

struct sqlite3;

namespace orm {

class AccessRights;
class Model;
class TableReach;

// Watches what a statement touches while SQLite compiles it; SQLite itself
// reports every table and column the statement reads or writes, so no SQL is
// parsed by hand here. The authorizer belongs to the connection, not to a
// statement: while a guard lives, everything compiled on that connection is
// judged by it. Callers run a caller's SQL through GuardedStatement, which
// keeps the guard for the statement's whole life.
class SqlGuard {
public:
    struct Rules {
        const Model* model = nullptr;
        const AccessRights* rights = nullptr;  // nullptr: every table of the model
        const TableReach* reach = nullptr;     // when set, every column read and table written must be in it
        QString onlyTable;                     // when set, the statement may write this table only
        bool readOtherTables = false;          // ...and read others (with read rights) in its condition
        bool allowWrites = false;              // UPDATE/DELETE/INSERT of onlyTable
        bool hidePasswordDigests = false;      // AuthUser.PasswordHashHexa reads as NULL
    };

    SqlGuard(sqlite3* db, Rules rules);  // installs the authorizer
    ~SqlGuard();                         // removes it
    SqlGuard(const SqlGuard&) = delete;
    SqlGuard& operator=(const SqlGuard&) = delete;

    bool denied() const { return !reason_.isEmpty(); }
    const QString& reason() const { return reason_; }
    const Rules& rules() const { return rules_; }

private:
    static int authorize(void* self, int action, const char* a, const char* b, const char* dbName, const char* trigger);
    int check(int action, const char* a, const char* b);

    sqlite3* db_;
    Rules rules_;
    QString reason_;
};

// A caller's statement compiled and run under a guard on one connection.
// SQLite compiles a statement again whenever it sees fit: at its first step
// once a LIKE or GLOB pattern is bound, after a schema change. Each time the
// authorizer must be in place, or a hidden column reads as it is stored; so
// the guard is installed before the prepare and removed only after the
// finalize. The caller holds the connection's lock throughout and runs
// nothing else on that connection while this object lives.
class GuardedStatement {
public:
    GuardedStatement(sqlite3* db, SqlGuard::Rules rules, const QString& sql);
    GuardedStatement(const GuardedStatement&) = delete;
    GuardedStatement& operator=(const GuardedStatement&) = delete;

    // The guard refused something the statement touches; reason() says what.
    bool denied() const { return guard_.denied(); }
    const QString& reason() const { return guard_.reason(); }
    Statement& statement() { return statement_; }
    Statement* operator->() { return &statement_; }

    // The result columns that come straight from the password digests
    // (AuthUser.PasswordHashHexa), by SQLite's own column metadata.
    std::vector<int> digestColumns() const;

private:
    SqlGuard guard_;         // declared first: outlives the statement
    Statement statement_;
};

// Whether a caller's condition is one expression that stays inside the
// parentheses it is put in: brackets balanced outside quotes, no ";" and no
// comments. SQLite then compiles it as part of a single statement.
bool isSingleExpression(const QString& condition);

}  // namespace orm
