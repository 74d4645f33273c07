#pragma once

#include <QString>

struct sqlite3;

namespace orm {

class AccessRights;
class Model;

// Watches what a statement touches while SQLite compiles it. Installed on the
// connection around a prepare; SQLite itself reports every table and column
// the statement reads or writes, so no SQL is parsed by hand here.
class SqlGuard {
public:
    struct Rules {
        const Model* model = nullptr;
        const AccessRights* rights = nullptr;  // nullptr: every table of the model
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

private:
    static int authorize(void* self, int action, const char* a, const char* b, const char* dbName, const char* trigger);
    int check(int action, const char* a, const char* b);

    sqlite3* db_;
    Rules rules_;
    QString reason_;
};

// Whether a caller's condition is one expression that stays inside the
// parentheses it is put in: brackets balanced outside quotes, no ";" and no
// comments. SQLite then compiles it as part of a single statement.
bool isSingleExpression(const QString& condition);

}  // namespace orm
