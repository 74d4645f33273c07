#pragma once

#include "platform/orm/accessrights.h"

#include <QString>

#include <optional>

namespace orm {

class Database;

// An account of the user table with its group.
struct AuthAccount {
    qint64 userId = 0;
    QString logonName;
    QString displayName;
    QString passwordDigest;
    qint64 groupId = 0;
    QString groupIdent;
    int sessionTimeoutMinutes = 60;
    AccessRights rights;
};

// Finds the account of a logon name (compared without regard to case).
std::optional<AuthAccount> findAccount(Database& db, const QString& logonName);

// The account when `secret` is its password or the password's digest.
std::optional<AuthAccount> checkLogin(Database& db, const QString& logonName, const QString& secret);

}  // namespace orm
