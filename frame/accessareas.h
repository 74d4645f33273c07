#pragma once

#include "platform/orm/accessrights.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orm {
class Model;
}

// What an account that is not an administrator may reach over the network:
// what the permission gate lets the program do for it, and no more. An
// account holds the gate's codes whose Users flags are ticked (10/11
// projects, 30/31 contacts, ...); the action table (frame/accessactions.h)
// says what each code's actions read and write, and ReachOf allows exactly
// the union of the actions of the codes held and of the actions that ask no
// code. The group's rights apply as well.
//
// Every account reads its own Users row whole and, with the settings write
// code, may change it, but never its rights (kRightsColumns) nor the account
// it belongs to; the rows of other users and every account row are written by
// administrators only, since no action writes them.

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
