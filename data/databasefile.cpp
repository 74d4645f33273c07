#include "data/databasefile.h"

#include "data/pagecipher.h"
#include "platform/orm/collations.h"
#include "platform/orm/database.h"
#include "platform/orm/model.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kHeader[] = "SQLite format 3";  // 15 characters and its zero: the first 16 bytes
constexpr int kChunk = 65536;

// A read-only connection of the plain file layer; nothing is read until asked.
class PlainReader {
public:
    explicit PlainReader(const QString& fileName)
    {
        if (fileName.isEmpty() || fileName == QLatin1String(":memory:"))
            return;
        // An absolute path is never taken for a URI.
        const QByteArray path = QFileInfo(fileName).absoluteFilePath().toUtf8();
        if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(db_, 2000);
        orm::registerCollations(db_);
        orm::runConnectionSetups(db_);
    }
    ~PlainReader() { sqlite3_close_v2(db_); }
    PlainReader(const PlainReader&) = delete;
    PlainReader& operator=(const PlainReader&) = delete;

    // The first bytes of the file, at most `count`. They are read through
    // SQLite's own file: closing a descriptor of our own would drop the POSIX
    // locks a connection of this process holds on the same file, which
    // SQLite's layer knows to avoid.
    QByteArray head(int count)
    {
        sqlite3_file* f = nullptr;
        if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f
            || !f->pMethods)
            return {};
        sqlite3_int64 size = 0;
        if (f->pMethods->xFileSize(f, &size) != SQLITE_OK)
            return {};
        QByteArray out(int(std::min<sqlite3_int64>(size, count)), '\0');
        if (!out.isEmpty() && f->pMethods->xRead(f, out.data(), int(out.size()), 0) != SQLITE_OK)
            return {};
        return out;
    }

    // Whether the file reads as a sound plain database. Every page is read: a
    // small schema lies wholly on the first page, which is plain in an
    // enciphered file too.
    bool readsPlain()
    {
        sqlite3_stmt* st = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return false;
        }
        const bool ok = sqlite3_step(st) == SQLITE_ROW
                     && std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
};

bool hasHeader(const QByteArray& head)
{
    return head.size() >= 16 && std::strncmp(head.constData(), kHeader, 16) == 0;
}

// A database opened through the framework with a password, for reading only.
std::unique_ptr<orm::Database> openForReading(const QString& fileName, const QString& password,
                                              const orm::Model& model, QString* error)
{
    orm::Database::Options options = DatabaseOptionsForPassword(password);
    options.readOnly = true;
    options.create = false;
    return orm::Database::open(fileName, model, options, error);
}

QString systemError(const QString& what, int code)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(code)));
}

bool writeAll(int fd, const char* data, size_t count, off_t offset)
{
    while (count > 0) {
        const ssize_t n = ::pwrite(fd, data, count, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        count -= size_t(n);
        offset += n;
    }
    return true;
}

// The temporary copy beside the file; removed unless it was renamed over it.
class TempCopy {
public:
    ~TempCopy()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty() && !kept_)
            ::unlink(path_.c_str());
    }
    bool create(const QString& fileName, mode_t mode)
    {
        const QFileInfo info(fileName);
        std::string pattern = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + info.fileName()
                                                + QStringLiteral(".rekey-XXXXXX"))
                                  .toStdString();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0)
            return false;
        path_ = pattern;
        return ::fchmod(fd_, mode) == 0;
    }
    int fd() const { return fd_; }
    QString path() const { return QFile::decodeName(QByteArray::fromStdString(path_)); }
    bool flushAndClose()
    {
        const int fd = fd_;
        fd_ = -1;
        const bool synced = ::fsync(fd) == 0;
        const int savedErrno = errno;
        const bool closed = ::close(fd) == 0;
        if (!synced)
            errno = savedErrno;
        return synced && closed;
    }
    void keep() { kept_ = true; }

private:
    int fd_ = -1;
    std::string path_;
    bool kept_ = false;
};

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool IsDatabaseFile(const QString& fileName)
{
    return hasHeader(PlainReader(fileName).head(16));
}

bool IsDatabaseFileEnciphered(const QString& fileName)
{
    PlainReader reader(fileName);
    const QByteArray head = reader.head(2048);
    if (head.size() != 2048 || !hasHeader(head))
        return false;
    const auto second = std::uint8_t(head[1024]);
    if (second == 5 || second == 10 || second == 13)
        return false;
    // The byte test alone takes a plain file for an enciphered one when its
    // second page is an index, overflow or free page, or when its pages are
    // larger than 1024 bytes; such a file reads plain.
    return !reader.readsPlain();
}

bool ChangeDatabasePassword(const QString& fileName, const QString& oldPassword, const QString& newPassword,
                            QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (error)
        error->clear();

    const orm::Model noTables(QStringLiteral("root"), {});
    QString why;
    std::unique_ptr<orm::Database> original = openForReading(fileName, oldPassword, noTables, &why);
    if (!original)
        return fail(why);
    sqlite3* handle = original->handle();
    // A read transaction held to the end keeps any other connection from
    // committing to the file while it is copied.
    if (sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(handle)));
    if (!original->isReadable(&why))
        return fail(QStringLiteral("%1 does not read with the old password (%2)").arg(fileName, why));
    if (oldPassword.isEmpty() ? newPassword.isEmpty() : oldPassword == newPassword)
        return true;

    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return fail(QStringLiteral("Cannot reach the file %1").arg(fileName));
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        return fail(QStringLiteral("Cannot read the size of %1: %2").arg(fileName, QString::fromUtf8(sqlite3_errstr(rc))));
    // Nothing lies beyond the plain header.
    if (size <= kPageCipherPlainPrefix)
        return true;
    const auto pageSize = original->query(QStringLiteral("PRAGMA page_size"));
    if (!pageSize || pageSize->rowCount() != 1 || pageSize->int64(0, 0) != kPageCipherPlainPrefix)
        return fail(QStringLiteral("%1 does not have 1024-byte pages and cannot be enciphered").arg(fileName));

    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return fail(systemError(fileName, errno));
    TempCopy copy;
    if (!copy.create(fileName, st.st_mode & 07777))
        return fail(systemError(QStringLiteral("Cannot create a file beside %1").arg(fileName), errno));

    // The original is read through its connection, which deciphers with the
    // old password; the copy gets the new table at the same offsets.
    PageCipherTable newTable;
    const bool encipher = BuildPageCipherTable(PageCipherPasswordBytes(newPassword), newTable);
    std::vector<char> buffer(kChunk);
    for (sqlite3_int64 offset = 0; offset < size;) {
        const sqlite3_int64 end = offset < kPageCipherPlainPrefix ? kPageCipherPlainPrefix : offset + kChunk;
        const int count = int(std::min(end, size) - offset);
        if (const int rc = file->pMethods->xRead(file, buffer.data(), count, offset); rc != SQLITE_OK)
            return fail(QStringLiteral("Cannot read %1: %2").arg(fileName, QString::fromUtf8(sqlite3_errstr(rc))));
        if (encipher && offset >= kPageCipherPlainPrefix)
            ApplyPageCipher(buffer.data(), std::uint64_t(offset), size_t(count), newTable);
        if (!writeAll(copy.fd(), buffer.data(), size_t(count), off_t(offset)))
            return fail(systemError(QStringLiteral("Cannot write %1").arg(copy.path()), errno));
        offset += count;
    }
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (!copy.flushAndClose())
        return fail(systemError(QStringLiteral("Cannot write %1").arg(copy.path()), errno));

    // The copy must read as a sound database with the new password; this
    // also catches an old password that opened the schema but not the rest.
    {
        std::unique_ptr<orm::Database> check = openForReading(copy.path(), newPassword, noTables, &why);
        if (!check)
            return fail(why);
        const auto result = check->query(QStringLiteral("PRAGMA quick_check"));
        if (!result || result->rowCount() != 1 || result->text(0, 0) != QLatin1String("ok"))
            return fail(QStringLiteral("The old password does not open %1, or the file is damaged").arg(fileName));
    }

    if (::rename(QFile::encodeName(copy.path()).constData(), QFile::encodeName(fileName).constData()) != 0)
        return fail(systemError(QStringLiteral("Cannot replace %1").arg(fileName), errno));
    copy.keep();
    syncFolder(QFileInfo(fileName).absolutePath());
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    return true;
}

QString CompletedDatabaseName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".qdb"), Qt::CaseInsensitive) ? fileName
                                                                         : fileName + QStringLiteral(".qdb");
}
