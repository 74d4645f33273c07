#pragma once

// Small helpers shared by the cipher tests: real database files made through
// the framework, with or without a password.

#include "data/models.h"
#include "data/newdatabase.h"
#include "data/pagecipher.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "platform/orm/database.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>

namespace ciphertest {

inline std::unique_ptr<orm::Database> openWith(const QString& path, const QString& password,
                                               const TSQLModel& model, bool create = false)
{
    orm::Database::Options options = DatabaseOptionsForPassword(password);
    options.create = create;
    QString error;
    auto db = orm::Database::open(path, model, options, &error);
    EXPECT_TRUE(db) << error.toStdString();
    return db;
}

// A new file with the full schema and `contacts` contacts, long enough to
// spread over many pages.
inline void makeDatabase(const QString& path, const QString& password, const TSQLModel& model, int contacts)
{
    auto db = openWith(path, password, model, true);
    ASSERT_TRUE(db);
    QString error;
    ASSERT_TRUE(db->completeSchema(&error)) << error.toStdString();
    ASSERT_TRUE(AddProgramRowsToNewDatabase(*db, &error)) << error.toStdString();
    ASSERT_TRUE(db->beginTransaction());
    for (int i = 0; i < contacts; ++i) {
        TSQLContacts c;
        c.PrivateFirstName = QStringLiteral("Nome%1").arg(i);
        c.PrivateLastName = QStringLiteral("Cognome%1").arg(i);
        c.FullName = c.PrivateFirstName + ' ' + c.PrivateLastName;
        c.PrivateCity = QStringLiteral("Città %1").arg(i % 17);
        c.Note = QStringLiteral("nota ").repeated(1 + i % 40);
        ASSERT_GT(db->add(c), 0) << db->lastError().toStdString();
    }
    ASSERT_TRUE(db->commit());
}

// What the file holds, as one text to compare before and after.
inline QString fingerprint(orm::Database& db)
{
    QStringList parts;
    for (const char* sql : {"SELECT * FROM Contacts ORDER BY ID", "SELECT * FROM AuthUser ORDER BY ID",
                            "SELECT * FROM Version ORDER BY ID"}) {
        const auto rows = db.query(QString::fromLatin1(sql));
        if (!rows)
            return QStringLiteral("unreadable: ") + db.lastError();
        parts << Sha256Hex(rows->toJson());
    }
    return parts.join(',');
}

inline QString integrity(orm::Database& db)
{
    const auto rows = db.query(QStringLiteral("PRAGMA integrity_check"));
    return rows && rows->rowCount() == 1 ? rows->text(0, 0) : QStringLiteral("unreadable: ") + db.lastError();
}

// Everything the folder holds, to see that nothing was left behind.
inline QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Files may not grow beyond `bytes` while it lives: writes past it fail as on
// a full disk (the signal that would end the process is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace ciphertest
