#pragma once

// What several benchmarks start from: a new main database and sample contacts.

#include "data/models.h"
#include "data/newdatabase.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "platform/orm/database.h"

#include <memory>

namespace qvbench {

// A contact with the columns people usually fill, different for each i.
inline void fillSampleContact(TSQLContacts& c, int i)
{
    c.Role = i % 6;
    c.PrivateFirstName = QStringLiteral("Nome%1").arg(i);
    c.PrivateLastName = QStringLiteral("Cognome%1").arg(i);
    c.PrivateAddress = QStringLiteral("Via Roma %1").arg(i);
    c.PrivateCity = QStringLiteral("Città");
    c.PrivateEMail = QStringLiteral("user%1@example.com").arg(i);
    c.PrivateBirthDate = QStringLiteral("1980-01-01T00:00:00");
    c.WorkCompany = QStringLiteral("Ditta %1 S.r.l.").arg(i % 500);
    c.Note = QStringLiteral("A note of some length, as people write them, about contact %1.").arg(i);
    c.FullName = c.PrivateLastName + ' ' + c.PrivateFirstName;
}

// A new main database file with the program's rows, as the program makes one.
// The administrator's password in a benchmark's file: a new file's default
// one does not log in over HTTP.
inline constexpr const char* kBenchPassword = "bench secret";

inline std::unique_ptr<orm::Database> newMainDatabase(const QString& path, const TSQLModel& model)
{
    auto db = orm::Database::open(path, model, {});
    if (db && db->completeSchema() && AddProgramRowsToNewDatabase(*db))
        db->execute(QStringLiteral("UPDATE AuthUser SET PasswordHashHexa=? WHERE LogonName=?"),
                    {PasswordDigest(QString::fromLatin1(kBenchPassword)), QStringLiteral("administrator")});
    return db;
}

}  // namespace qvbench
