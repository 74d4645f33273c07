#pragma once

#include "platform/orm/accessrights.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace orm {
class Model;
}

// Which area of the program each table belongs to, so that the server lets an
// account that is not an administrator reach over the network what the
// permission gate lets the program open for it, and no more. An area is named
// by the gate's codes (10/11 projects, 30/31 contacts, ...); an account holds
// the codes whose Users flags are ticked. The group's rights apply as well.
//
// Every table is read whole with one of its read codes and written with its
// write code. Code 0 is held by every logged-in account; code -1 by none (the
// table is for administrators only). Beside whole tables, some columns are
// read by pages of other areas to show names (a project's customers, an
// event's participants): kSharedColumns lists exactly those, with the codes
// that read them.
//
// Every account reads its own Users row whole and, with the settings write
// code, may change it, but never its rights (kRightsColumns) nor the account
// it belongs to; the rows of other users and every account row are written by
// administrators only.

struct TTableArea {
    const char* table;
    int write;
    int read[4];  // the codes that read the table whole; unused places 0 after the first
};

struct TSharedColumns {
    const char* table;
    const char* columns;  // separated by spaces
    int read[3];          // the codes that read these columns; 0: every account
};

extern const TTableArea kTableAreas[];
extern const std::size_t kTableAreaCount;
extern const TSharedColumns kSharedColumns[];
extern const std::size_t kSharedColumnCount;

// The Users columns that hold an account's rights; only administrators write them.
extern const QStringList kRightsColumns;

// The gate codes a Users row grants: each ticked flag's code.
struct TUserFlags {
    bool administrator = false;
    QSet<int> codes;
};

// The area codes of the Users row given as column name → value (the flags
// read as true when they are non-zero).
TUserFlags UserFlagsOf(const QVariantMap& usersRow);

// What an account with these codes reaches; `ownUsersRow` is its Users row
// (0: none).
orm::TableReach ReachOf(const orm::Model& model, const QSet<int>& codes, qint64 ownUsersRow);
