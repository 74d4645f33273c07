/*
 * Checks the page cipher, from its key table up to whole database files. The table tests pin
 * BuildPageCipherTable to golden values and ApplyPageCipher to an XOR at each byte's file offset.
 * decipherFileBytes works that XOR out on its own, so the file tests do not rest on the code they
 * check. The EncipheredFile fixture makes a 300-row enciphered file and its table; the tests open
 * it, read and write below SQLite through mainFile, try settings that would break the cipher, and
 * back it up. The last tests check error codes and how the file layer is registered.
 */
#include "data/pagecipher.h"
#include "tests/data/test_ciphers_support.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <thread>
#include <vector>

using namespace ciphertest;

namespace {

QByteArray tableBytes(const PageCipherTable& t)
{
    // Gives the table as 16384 raw bytes for the hex and SHA-256 comparisons.
    return QByteArray(reinterpret_cast<const char*>(t.data()), int(t.size()));
}

// The plain file behind an enciphered one, worked out byte by byte from the
// table: every byte from offset 1024 on XORed with table[offset mod 16384].
QByteArray decipherFileBytes(QByteArray bytes, const PageCipherTable& t)
{
    // Only bytes from offset 1024 on are changed, so the header page stays plain. The table
    // repeats every 16384 bytes, so the byte at 17408 takes table[1024].
    for (qsizetype i = 1024; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ t[size_t(i % 16384)]);
    return bytes;
}

sqlite3_file* mainFile(orm::Database& db)
{
    sqlite3_file* f = nullptr;
    // Asks SQLite for the sqlite3_file behind the main database; if the call fails, f stays null,
    // which the tests assert against.
    sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f);
    return f;
}

}  // namespace

// Golden values worked out with an independent script from the table's
// formula: the first bytes, the bytes at 1024 and the SHA-256 of all 16384.
TEST(PageCipherTable, MatchesTheFormulaForEveryKindOfPassword)
{
    struct Case {
        QByteArray password;
        const char* first8;
        const char* at1024;
        const char* sha256;
    };
    const Case cases[] = {
        {"a", "646e4fedc69891b7", "646e4fedc69891b7",
         "00a13cc18a8258ff2eb8717797f9035b1a7ac8bed732b7ca92670a7524bb0212"},
        {"Segreto 42", "a3b51627677e4c4f", "95a41e753638700a",
         "324e6b99beda9cd2e3aa898cc5a9b45d067efbb7c198e1dee245ba97d2dea28c"},
        {PageCipherPasswordBytes(QStringLiteral("città€")), "97d87e3290f455a2", "14fd12df32c1763f",
         "67301ff224589597d450b5cd33f01a3f04f11036b51d49f99fb7fdfa5129c76c"},
        {QByteArray(300, '\xff'), "257154fcf3d78282", "257154fcf3d78282",
         "2063f50390b13b7ddc928deab99dd54ed3a5a5fd99753332db7745f6633d189d"},
    };
    // The password is printed in hex when a check fails, so non-ASCII and 0xff bytes stay
    // readable.
    for (const Case& c : cases) {
        PageCipherTable t{};
        ASSERT_TRUE(BuildPageCipherTable(c.password, t));
        const QByteArray bytes = tableBytes(t);
        EXPECT_EQ(bytes.left(8).toHex(), QByteArray(c.first8)) << c.password.toHex().toStdString();
        EXPECT_EQ(bytes.mid(1024, 8).toHex(), QByteArray(c.at1024)) << c.password.toHex().toStdString();
        EXPECT_EQ(Sha256Hex(bytes), QLatin1String(c.sha256)) << c.password.toHex().toStdString();
    }
    // Each character becomes a single byte, à as E0 and € as 80, not its multi-byte UTF-8 form.
    EXPECT_EQ(PageCipherPasswordBytes(QStringLiteral("città€")), QByteArray("citt\xe0\x80"));

    PageCipherTable untouched;
    // The table is prefilled so that any write into it by a refused build would show.
    untouched.fill(0x5A);
    EXPECT_FALSE(BuildPageCipherTable(QByteArray(), untouched));
    EXPECT_EQ(tableBytes(untouched), QByteArray(16384, '\x5a'));
}

TEST(PageCipher, XorsEachByteWithTheTableAtItsFileOffset)
{
    PageCipherTable t{};
    ASSERT_TRUE(BuildPageCipherTable("Segreto 42", t));
    struct Case { std::uint64_t offset; std::size_t count; };
    // Because 2^32 is a whole number of table turns, offset 2^32+1024 starts at table[1024].
    // Offset 5·16384−3 starts at table[16381], and its 49159 bytes wrap three times. A count of
    // zero must change nothing.
    const Case cases[] = {
        {1024, 2048},                   // the second and third page
        {16384, 1024},                  // starts the table again
        {16380, 40},                    // a run that crosses the table's end
        {1027, 13},                     // unaligned, a tail shorter than eight
        {(std::uint64_t(1) << 32) + 1024, 1024},  // beyond 4 GiB: only the low bits count
        {5 * 16384 - 3, 3 * 16384 + 7}, // several whole turns of the table
        {4096, 0},
    };
    for (const Case& c : cases) {
        QByteArray buffer(qsizetype(c.count), '\0');
        for (qsizetype i = 0; i < buffer.size(); ++i)
            buffer[i] = char(i * 7 + 3);
        const QByteArray original = buffer;
        ApplyPageCipher(buffer.data(), c.offset, c.count, t);
        for (std::size_t j = 0; j < c.count; ++j)
            ASSERT_EQ(std::uint8_t(buffer[qsizetype(j)]), std::uint8_t(original[qsizetype(j)] ^ t[(c.offset + j) % 16384]))
                << "offset " << c.offset << " byte " << j;
        // XOR is its own inverse, so a second pass must give the original back.
        ApplyPageCipher(buffer.data(), c.offset, c.count, t);
        EXPECT_EQ(buffer, original) << "offset " << c.offset;
    }
}

class EncipheredFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildPageCipherTable(PageCipherPasswordBytes(password), table));
        makeDatabase(path, password, *model, 300);
    }

    // dir is declared before path, which names a file inside it.
    qvtest::TempDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    QString path = dir.file(QStringLiteral("office.qdb"));
    QString password = QStringLiteral("Parola d'ordine è");
    PageCipherTable table{};
};

TEST_F(EncipheredFile, KeepsTheHeaderPlainAndEveryOtherPageXoredWithTheTable)
{
    const QByteArray raw = qvtest::readFile(path);
    // The file must be more than 100 whole 1024-byte pages, with the SQLite magic string in the
    // clear.
    ASSERT_GT(raw.size(), 100 * 1024);
    ASSERT_EQ(raw.size() % 1024, 0);
    EXPECT_EQ(raw.left(16), QByteArray("SQLite format 3", 16));

    // Deciphered from the formula alone, the file is a sound plain database
    // with the same rows: every page from 1024 on went through the table.
    const QByteArray plain = decipherFileBytes(raw, table);
    // No page from 1024 on may equal its deciphered form; otherwise that page was written plain.
    for (qsizetype page = 1024; page < raw.size(); page += 1024)
        ASSERT_NE(raw.mid(page, 1024), plain.mid(page, 1024)) << "page at " << page << " is plain";
    const QString plainPath = dir.file(QStringLiteral("plain.qdb"));
    ASSERT_TRUE(qvtest::writeFile(plainPath, plain));
    // The worked-out plain copy must open without a password, be sound, and hold the same rows as
    // the enciphered file.
    auto plainDb = openWith(plainPath, QString(), *model);
    auto db = openWith(path, password, *model);
    ASSERT_TRUE(plainDb && db);
    EXPECT_EQ(integrity(*plainDb), QStringLiteral("ok"));
    EXPECT_EQ(integrity(*db), QStringLiteral("ok"));
    EXPECT_EQ(db->query("SELECT count(*) FROM Contacts")->int64(0, 0), 300);
    EXPECT_EQ(fingerprint(*db), fingerprint(*plainDb));
    EXPECT_EQ(db->query("PRAGMA journal_mode")->text(0, 0), QStringLiteral("delete"));
    EXPECT_EQ(db->query("PRAGMA page_size")->int64(0, 0), 1024);
}

TEST_F(EncipheredFile, DoesNotOpenWithoutItsPasswordAndStaysUnchanged)
{
    const QByteArray before = qvtest::readFile(path);
    // The wrong passwords are none at all, one that differs only in case, and an unrelated one.
    for (const QString& wrong : {QString(), QStringLiteral("parola d'ordine è"), QStringLiteral("x")}) {
        {
            QString error;
            orm::Database::Options options = DatabaseOptionsForPassword(wrong);
            // The open must not create anything, so a wrong password cannot make a new database in
            // place of the file.
            options.create = false;
            auto db = orm::Database::open(path, *model, options, &error);
            // If opening succeeds anyway, then reading, querying and adding a row must all fail;
            // add answers 0 on failure.
            if (db) {
                EXPECT_FALSE(db->isReadable(&error)) << wrong.toStdString();
                EXPECT_FALSE(db->query("SELECT count(*) FROM Contacts")) << wrong.toStdString();
                TSQLContacts c;
                c.FullName = QStringLiteral("intruder");
                EXPECT_EQ(db->add(c), 0) << wrong.toStdString();
            }
        }
        // No attempt may change a byte of the file or leave a journal beside it.
        EXPECT_EQ(qvtest::readFile(path), before) << wrong.toStdString();
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("office.qdb")});
    }
    auto db = openWith(path, password, *model);
    ASSERT_TRUE(db);
    EXPECT_EQ(integrity(*db), QStringLiteral("ok"));
}

TEST_F(EncipheredFile, ReadsAtTheFileLayerDecipherOnlyWhatTheFileHolds)
{
    auto db = openWith(path, password, *model);
    ASSERT_TRUE(db && db->isReadable());
    sqlite3_file* f = mainFile(*db);
    ASSERT_TRUE(f && f->pMethods);
    const QByteArray plain = decipherFileBytes(qvtest::readFile(path), table);
    const qsizetype size = plain.size();

    QByteArray buffer(2048, '\x77');
    ASSERT_EQ(f->pMethods->xRead(f, buffer.data(), 1024, 0), SQLITE_OK);
    EXPECT_EQ(buffer.left(1024), plain.left(1024));  // the header, plain

    ASSERT_EQ(f->pMethods->xRead(f, buffer.data(), 2048, 1024), SQLITE_OK);
    EXPECT_EQ(buffer, plain.mid(1024, 2048));

    // A short read: the last page deciphered, the part past the end zeros.
    buffer.fill('\x77');
    // SQLite expects a short read to fill the part past the end with zeros. Here the first 1024
    // bytes are the last page, deciphered whole.
    EXPECT_EQ(f->pMethods->xRead(f, buffer.data(), 2048, size - 1024), SQLITE_IOERR_SHORT_READ);
    EXPECT_EQ(buffer.left(1024), plain.mid(size - 1024));
    EXPECT_EQ(buffer.mid(1024), QByteArray(1024, '\0'));
    buffer.fill('\x77');
    // A read lying wholly past the end gives only zeros.
    EXPECT_EQ(f->pMethods->xRead(f, buffer.data(), 1024, size + 4096), SQLITE_IOERR_SHORT_READ);
    EXPECT_EQ(buffer.left(1024), QByteArray(1024, '\0'));

    // A write enciphers a copy: the caller's buffer (the engine's page cache)
    // is left as it was, and the file holds the page enciphered.
    QByteArray page = plain.mid(3072, 1024);
    // Flipping one bit of byte 200 makes the written page differ from the one on disk.
    page[200] = char(page[200] ^ 0x01);
    const QByteArray written = page;
    ASSERT_EQ(f->pMethods->xWrite(f, page.constData(), 1024, 3072), SQLITE_OK);
    EXPECT_EQ(page, written);
    ASSERT_EQ(f->pMethods->xRead(f, buffer.data(), 1024, 3072), SQLITE_OK);
    EXPECT_EQ(buffer.left(1024), written);
    // Putting 3072 zero bytes ahead of the page places it at its file offset, so decipherFileBytes
    // XORs it with table bytes 3072 to 4095, which is the enciphered form the disk must hold.
    EXPECT_EQ(qvtest::readFile(path).mid(3072, 1024), decipherFileBytes(QByteArray(3072, '\0') + written, table).mid(3072));
}

TEST_F(EncipheredFile, RefusesWhatWouldBreakTheCipher)
{
    auto db = openWith(path, password, *model);
    ASSERT_TRUE(db);
    struct Case { const char* sql; const char* query; const char* kept; };
    const Case cases[] = {
        {"PRAGMA journal_mode=WAL", "PRAGMA journal_mode", "delete"},
        {"PRAGMA page_size=4096", "PRAGMA page_size", "1024"},
    };
    for (const Case& c : cases) {
        // Switching to WAL or to 4096-byte pages must fail, and the old setting must stay.
        EXPECT_FALSE(db->execute(QString::fromLatin1(c.sql))) << c.sql;
        EXPECT_EQ(db->query(QString::fromLatin1(c.query))->text(0, 0), QLatin1String(c.kept)) << c.sql;
    }
    // A rebuild of the whole file goes through the table page by page.
    const QString before = fingerprint(*db);
    // Deleting every third contact leaves free pages for VACUUM to drop when it rewrites the file.
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Contacts WHERE ID % 3 = 0")));
    const QString afterDelete = fingerprint(*db);
    EXPECT_NE(afterDelete, before);
    EXPECT_TRUE(db->execute(QStringLiteral("VACUUM"))) << db->lastError().toStdString();
    db.reset();
    // Reopening the file makes the checks see what VACUUM wrote to disk.
    db = openWith(path, password, *model);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->query("PRAGMA page_size")->int64(0, 0), 1024);
    EXPECT_EQ(integrity(*db), QStringLiteral("ok"));
    EXPECT_EQ(fingerprint(*db), afterDelete);
}

// A backup of a file with free pages is written compacted straight into the
// copy, through the same table: the copy opens with the password only, holds
// the same rows, and deciphers to a sound plain file.
TEST_F(EncipheredFile, ACompactedBackupIsEncipheredAsTheFileIs)
{
    auto db = openWith(path, password, *model);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Contacts WHERE ID % 2 = 0")));
    // Free pages must exist, or the backup would have nothing to compact.
    ASSERT_GT(db->query("PRAGMA freelist_count")->int64(0, 0), 0);
    const QString copy = dir.file(QStringLiteral("office.qvsnap"));
    QString error;
    ASSERT_TRUE(db->backupTo(copy, &error)) << error.toStdString();

    const QByteArray raw = qvtest::readFile(copy);
    // The copy is smaller than the source, yet its header stays plain.
    ASSERT_LT(raw.size(), QFileInfo(path).size());
    EXPECT_EQ(raw.left(16), QByteArray("SQLite format 3", 16));
    const QString plainPath = dir.file(QStringLiteral("plain.qdb"));
    ASSERT_TRUE(qvtest::writeFile(plainPath, decipherFileBytes(raw, table)));
    auto plainDb = openWith(plainPath, QString(), *model);
    auto back = openWith(copy, password, *model);
    ASSERT_TRUE(plainDb && back);
    EXPECT_EQ(integrity(*back), QStringLiteral("ok"));
    EXPECT_EQ(integrity(*plainDb), QStringLiteral("ok"));
    EXPECT_EQ(back->query("PRAGMA freelist_count")->int64(0, 0), 0);
    EXPECT_EQ(fingerprint(*back), fingerprint(*db));
    EXPECT_EQ(fingerprint(*plainDb), fingerprint(*db));
    back.reset();
    orm::Database::Options plain;
    plain.create = false;
    auto without = orm::Database::open(copy, *model, plain, &error);
    // Without the password, the copy either does not open or cannot be read.
    EXPECT_TRUE(!without || !without->isReadable(&error));
}

// The file layer answers SQLite's own codes: a write that fails for want of
// room fails the same way on an enciphered file as on a plain one.
TEST(PageCipherFile, PassesTheEnginesErrorCodesThrough)
{
    qvtest::TempDir dir;
    auto model = CreateDatabaseModel();
    for (const QString& password : {QString(), QStringLiteral("chiave")}) {
        const QString path = dir.file(password.isEmpty() ? QStringLiteral("plain.qdb") : QStringLiteral("key.qdb"));
        makeDatabase(path, password, *model, 20);
        auto db = openWith(path, password, *model);
        ASSERT_TRUE(db && db->isReadable());
        const qint64 before = QFileInfo(path).size();
        {
            // The limit equals the current size, so any growth of the file fails.
            FileSizeLimit limit{rlim_t(before)};
            ASSERT_TRUE(db->beginTransaction());
            bool failed = false;
            // 400 notes of 3000 characters outgrow the limit; the failure may come from an add or
            // only from the commit.
            for (int i = 0; i < 400 && !failed; ++i) {
                TSQLContacts c;
                c.Note = QStringLiteral("x").repeated(3000);
                failed = db->add(c) == 0;
            }
            if (!failed)
                failed = !db->commit();
            EXPECT_TRUE(failed) << password.toStdString();
            EXPECT_EQ(db->lastErrorCode(), SQLITE_IOERR_WRITE) << db->lastError().toStdString();
            // After the rollback, the file is sound and still holds its 20 rows.
            db->rollback();
        }
        EXPECT_EQ(integrity(*db), QStringLiteral("ok"));
        EXPECT_EQ(db->query("SELECT count(*) FROM Contacts")->int64(0, 0), 20);
    }
}

TEST(PageCipherFile, RegistersItsFileLayerOnceFromAnyThread)
{
    std::vector<std::thread> threads;
    std::vector<QString> names(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&names, i] { names[size_t(i)] = DatabaseOptionsForPassword(QStringLiteral("k")).vfs; });
    for (auto& t : threads)
        t.join();
    int registered = 0;
    // SQLite's file layers form a list that starts at the default one; the cipher's name must
    // appear on it exactly once.
    for (sqlite3_vfs* v = sqlite3_vfs_find(nullptr); v; v = v->pNext)
        registered += QLatin1String(v->zName) == QLatin1String(kPageCipherVfsName);
    EXPECT_EQ(registered, 1);
    for (const QString& name : names)
        EXPECT_EQ(name, QLatin1String(kPageCipherVfsName));
    EXPECT_NE(sqlite3_vfs_find(nullptr), sqlite3_vfs_find(kPageCipherVfsName));  // never the default

    // An empty password gives the default options, with no file layer of its own and no URI
    // parameters.
    const orm::Database::Options plain = DatabaseOptionsForPassword(QString());
    EXPECT_TRUE(plain.vfs.isEmpty());
    EXPECT_TRUE(plain.uriParameters.isEmpty());
}
