#pragma once

#include <QString>

namespace orm { class Database; }

// The password of the account "administrator" in a new file.
inline constexpr const char* kAdministratorPassword = "torvimes";

// Gives a new main database, whose schema was just made, the program's own
// rows: the Version row, the built-in password for accounts 1-3, one day of
// session time-out for groups 1-3, and the account "administrator" with its
// Users row. One transaction: all of it or nothing.
bool AddProgramRowsToNewDatabase(orm::Database& db, QString* error = nullptr);
