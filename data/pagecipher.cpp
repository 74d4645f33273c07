/*
 * Enciphers a SQLite main database file by XORing it with a 16 384-byte table built from the
 * password, as a file layer stacked on SQLite's default one. DatabaseOptionsForPassword puts the
 * hex-encoded code-page bytes of the password into a URI parameter and names the layer. vfsOpen
 * decodes that key, builds the table and attaches it to the open file. fileRead and fileWrite then
 * XOR every byte at offset 1024 or later, and the other methods pass straight to the default
 * layer's file, which sits right after CipherFile in the same allocation. RegisterPageCipherVfs
 * must run before such an open.
 */
#include "data/pagecipher.h"

#include "data/codepage.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

bool BuildPageCipherTable(const QByteArray& password, PageCipherTable& table)
{
    // The length both seeds the running value and wraps the cycling position, so zero is refused:
    // with no bytes, p[0] has nothing to read and length - 1 would wrap.
    const auto length = std::uint32_t(password.size());
    if (length == 0)
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(password.constData());
    // The running value starts from the first byte and the length. All arithmetic is unsigned
    // 32-bit, so every update below wraps modulo 2^32 instead of overflowing.
    std::uint32_t k = std::uint32_t(p[0]) * (length - 1) + 0x08088405u;
    std::uint32_t pos = 0;
    for (std::uint32_t i = 0; i < kPageCipherTableSize; ++i) {
        // Each entry mixes the next password byte with the low byte of the running value. The
        // password repeats cyclically: with three bytes, entries 0, 1, 2 and 3 take p[0], p[1],
        // p[2] and p[0].
        table[i] = std::uint8_t(p[pos] ^ (k & 0xFFu));
        // The running value is tripled and the entry's index is added after each entry, so every
        // entry depends on the seed and on all the steps before it.
        k = 3u * k + i;
        pos = pos == length - 1 ? 0 : pos + 1;
    }
    return true;
}

void ApplyPageCipher(void* buffer, std::uint64_t offset, std::size_t count, const PageCipherTable& table)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    // The table position is the file offset modulo the table size, so a given file byte always
    // meets the same table byte, whatever the size of the read or write. For example, offset 17
    // 408 starts at table index 1 024.
    std::size_t index = std::size_t(offset % kPageCipherTableSize);
    while (count > 0) {
        // One run ends at the table's end; pages never cross it, so a page is
        // one run.
        const std::size_t run = std::min(count, kPageCipherTableSize - index);
        const std::uint8_t* key = table.data() + index;
        // Sixteen bytes at a time in a vector register, then eight, then
        // byte by byte; unaligned loads and stores through memcpy.
        using Block = std::uint8_t __attribute__((vector_size(16)));
        // The three loops share j, and each one picks up where the wider one stopped. A 1024-byte
        // page takes 64 sixteen-byte steps, and the other two loops do nothing. A 20-byte run
        // takes one sixteen-byte step, no eight-byte step and four single bytes.
        std::size_t j = 0;
        for (; j + 16 <= run; j += 16) {
            Block a, b;
            std::memcpy(&a, out + j, 16);
            std::memcpy(&b, key + j, 16);
            a ^= b;
            std::memcpy(out + j, &a, 16);
        }
        for (; j + 8 <= run; j += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, out + j, 8);
            std::memcpy(&b, key + j, 8);
            a ^= b;
            std::memcpy(out + j, &a, 8);
        }
        for (; j < run; ++j)
            out[j] ^= key[j];
        out += run;
        count -= run;
        // A second run only happens after the first one reached the table's end, so the next file
        // offset is a multiple of the table size and starts again at index 0.
        index = 0;
    }
}

QByteArray PageCipherPasswordBytes(const QString& password)
{
    // Shares its byte conversion with PasswordDigest, so the same password text yields the same
    // bytes in both.
    return codePageKeyBytes(password);
}

namespace {

sqlite3_vfs* g_base = nullptr;  // SQLite's default layer, found at registration

// The open file as SQLite sees it: our methods, the table when the file is an
// enciphered main database, and the default layer's own file right behind.
struct CipherFile {
    // This is the first member, so the sqlite3_file pointer SQLite passes in can be cast to
    // CipherFile. Its pMethods is what SQLite calls.
    sqlite3_file base;
    // Points just past this struct, into the same allocation, where the default layer's own file
    // lives; vfsOpen sets it.
    sqlite3_file* real;
    // Owned by the file: allocated in vfsOpen and deleted in fileClose. It is null for plain
    // files, and every method uses that to tell the two kinds apart.
    PageCipherTable* table;
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<CipherFile*>(f)->real; }
const PageCipherTable* tableOf(sqlite3_file* f) { return reinterpret_cast<CipherFile*>(f)->table; }

int fileClose(sqlite3_file* f)
{
    auto* cf = reinterpret_cast<CipherFile*>(f);
    // A null pMethods on the inner file means the layer below opened nothing, so only the table
    // remains to free.
    const int rc = cf->real->pMethods ? cf->real->pMethods->xClose(cf->real) : SQLITE_OK;
    delete cf->table;
    cf->table = nullptr;
    return rc;
}

int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = realOf(f);
    // The read comes first, and deciphering then works in place on the engine's buffer, which must
    // end up holding plain bytes.
    const int rc = real->pMethods->xRead(real, buffer, amount, offset);
    const PageCipherTable* table = tableOf(f);
    // Plain files, and reads that start inside the first 1024 bytes, are returned exactly as read.
    if (!table || offset < kPageCipherPlainPrefix)
        return rc;
    if (rc == SQLITE_OK) {
        ApplyPageCipher(buffer, std::uint64_t(offset), std::size_t(amount), *table);
    } else if (rc == SQLITE_IOERR_SHORT_READ) {
        // The layer below filled what lay past the end with zeros; only the
        // bytes that came from the file are deciphered, the zeros stay zeros.
        sqlite3_int64 size = 0;
        // The file size tells how many of the requested bytes really came from the file.
        const int sizeRc = real->pMethods->xFileSize(real, &size);
        if (sizeRc != SQLITE_OK)
            return sizeRc;
        // Example: a 5 000-byte file read at 4 096 for 1 024 bytes gives 904 deciphered bytes and
        // 120 trailing zeros left alone. A negative difference clamps to 0.
        const sqlite3_int64 got = std::clamp<sqlite3_int64>(size - offset, 0, amount);
        ApplyPageCipher(buffer, std::uint64_t(offset), std::size_t(got), *table);
    }
    // Any other error leaves the buffer as the layer below left it.
    return rc;
}

int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = realOf(f);
    const PageCipherTable* table = tableOf(f);
    if (!table || offset < kPageCipherPlainPrefix)
        return real->pMethods->xWrite(real, buffer, amount, offset);
    // The engine's buffer is its page cache: it is never touched, the write
    // goes out from an enciphered copy.
    constexpr int kStack = 4096;
    std::uint8_t local[kStack];
    std::unique_ptr<std::uint8_t[]> heap;
    std::uint8_t* scratch = local;
    if (amount > kStack) {
        // The nothrow form keeps a failed allocation a return code that SQLite can handle.
        heap.reset(new (std::nothrow) std::uint8_t[size_t(amount)]);
        if (!heap)
            return SQLITE_IOERR_NOMEM;
        scratch = heap.get();
    }
    std::memcpy(scratch, buffer, size_t(amount));
    // The same offset rule as in fileRead, so reading these bytes back restores exactly what the
    // engine wrote.
    ApplyPageCipher(scratch, std::uint64_t(offset), std::size_t(amount), *table);
    return real->pMethods->xWrite(real, scratch, amount, offset);
}

// These forward unchanged: XOR keeps every byte at its offset and leaves the length alone, so
// size, truncation, locking and sync work the same on enciphered bytes.
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int fileSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int fileLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int fileCheckReserved(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }

// The table is laid over 1024-byte pages and a rollback journal; a file that
// changed either could no longer be re-enciphered, so such pragmas are refused
// on an enciphered file.
int refusedPragma(char** args)
{
    const char* name = args[1];
    const char* value = args[2];
    if (!name || !value)
        return SQLITE_NOTFOUND;
    if (sqlite3_stricmp(name, "journal_mode") == 0 && sqlite3_stricmp(value, "wal") == 0) {
        // The message comes from sqlite3_mprintf because SQLite frees it itself.
        args[0] = sqlite3_mprintf("an enciphered database keeps a rollback journal");
        return SQLITE_ERROR;
    }
    // The value is compared as text, so only exactly "1024" passes; "01024" is refused as well.
    if (sqlite3_stricmp(name, "page_size") == 0 && std::strcmp(value, "1024") != 0) {
        args[0] = sqlite3_mprintf("an enciphered database keeps 1024-byte pages");
        return SQLITE_ERROR;
    }
    return SQLITE_NOTFOUND;
}

int fileControl(sqlite3_file* f, int op, void* arg)
{
    if (op == SQLITE_FCNTL_PRAGMA && tableOf(f)) {
        const int rc = refusedPragma(static_cast<char**>(arg));
        if (rc != SQLITE_NOTFOUND)
            return rc;
    }
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}

// The shared-memory and fetch forwards are reached only through kPlainMethods; kCipherMethods
// leaves these slots null.
int fileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, p);
}

// Enciphered files offer version 1 only: no shared-memory index (so no
// write-ahead log) and no memory-mapped pages, whose reads would bypass the
// table.
const sqlite3_io_methods kCipherMethods = {
    1, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
    fileCheckReserved, fileControl, fileSectorSize, fileDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Plain files (journals, a database opened without a key) behave exactly as
// the default layer's own.
const sqlite3_io_methods kPlainMethods = {
    3, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
    fileCheckReserved, fileControl, fileSectorSize, fileDeviceCharacteristics,
    fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch, fileUnfetch,
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any other character gives -1, which decodeHex treats as a failure.
    return -1;
}

bool decodeHex(const char* text, QByteArray* out)
{
    const size_t n = std::strlen(text);
    // An odd length cannot form whole bytes: "abc" fails.
    if (n % 2 != 0)
        return false;
    // The output is sized first and then filled; on failure it is left partly written, and vfsOpen
    // discards it.
    out->resize(qsizetype(n / 2));
    for (size_t i = 0; i < n; i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        (*out)[qsizetype(i / 2)] = char(hi * 16 + lo);
    }
    return true;
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* cf = reinterpret_cast<CipherFile*>(file);
    // Every field is cleared before anything can fail, so a later fileClose always finds defined
    // values.
    cf->base.pMethods = nullptr;
    // cf + 1 is the first byte after CipherFile. The szOsFile set at registration reserves room
    // there for the default layer's file.
    cf->real = reinterpret_cast<sqlite3_file*>(cf + 1);
    cf->real->pMethods = nullptr;
    cf->table = nullptr;

    std::unique_ptr<PageCipherTable> table;
    // Only the main database can get a table. Journals and temporary files stay plain, and so does
    // a main file whose key is missing or empty.
    if ((flags & SQLITE_OPEN_MAIN_DB) && name) {
        if (const char* key = sqlite3_uri_parameter(name, kPageCipherKeyParameter); key && *key) {
            QByteArray password;
            // A key that is not valid even-length hex fails the open instead of falling back to a
            // plain file.
            if (!decodeHex(key, &password))
                return SQLITE_CANTOPEN;
            table.reset(new (std::nothrow) PageCipherTable);
            if (!table)
                return SQLITE_NOMEM;
            // The result is not checked because a non-empty key that decoded here has at least two
            // digits, and so at least one byte.
            BuildPageCipherTable(password, *table);
            // Once the table holds what it needs, the decoded password bytes are overwritten.
            password.fill('\0');
        }
    }
    const int rc = g_base->xOpen(g_base, name, cf->real, flags, outFlags);
    // When the layer below left a file to close, SQLite calls our xClose even
    // after a failed open.
    if (cf->real->pMethods) {
        // The table passes to the file only when there is a file to close; otherwise the
        // unique_ptr frees it on return.
        cf->base.pMethods = table ? &kCipherMethods : &kPlainMethods;
        cf->table = table.release();
    }
    return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_base->xFullPathname(g_base, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void vfsDlError(sqlite3_vfs*, int n, char* out) { g_base->xDlError(g_base, n, out); }
void (*vfsDlSym(sqlite3_vfs*, void* lib, const char* sym))(void) { return g_base->xDlSym(g_base, lib, sym); }
void vfsDlClose(sqlite3_vfs*, void* lib) { g_base->xDlClose(g_base, lib); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int vfsSleep(sqlite3_vfs*, int micro) { return g_base->xSleep(g_base, micro); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out)
{
    // A base layer without xGetLastError reports 0.
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_base->xCurrentTimeInt64(g_base, out); }

// Filled once inside RegisterPageCipherVfs and then handed to SQLite, which keeps the pointer, so
// it must live for the whole program.
sqlite3_vfs g_cipherVfs;

}  // namespace

const char* RegisterPageCipherVfs()
{
    static std::once_flag once;
    static bool registered = false;
    // Concurrent first calls wait for a single registration, and a failed attempt is never
    // retried.
    std::call_once(once, [] {
        orm::configureSqlite();
        g_base = sqlite3_vfs_find(nullptr);
        // Version 2 is required because vfsCurrentTimeInt64 calls the base layer's
        // xCurrentTimeInt64.
        if (!g_base || g_base->iVersion < 2)
            return;
        g_cipherVfs = sqlite3_vfs{};
        g_cipherVfs.iVersion = 2;
        // Each open gets one allocation, a CipherFile followed by the default layer's file, which
        // is the layout vfsOpen expects.
        g_cipherVfs.szOsFile = int(sizeof(CipherFile)) + g_base->szOsFile;
        g_cipherVfs.mxPathname = g_base->mxPathname;
        g_cipherVfs.zName = kPageCipherVfsName;
        g_cipherVfs.xOpen = vfsOpen;
        g_cipherVfs.xDelete = vfsDelete;
        g_cipherVfs.xAccess = vfsAccess;
        g_cipherVfs.xFullPathname = vfsFullPathname;
        g_cipherVfs.xDlOpen = vfsDlOpen;
        g_cipherVfs.xDlError = vfsDlError;
        g_cipherVfs.xDlSym = vfsDlSym;
        g_cipherVfs.xDlClose = vfsDlClose;
        g_cipherVfs.xRandomness = vfsRandomness;
        g_cipherVfs.xSleep = vfsSleep;
        g_cipherVfs.xCurrentTime = vfsCurrentTime;
        g_cipherVfs.xGetLastError = vfsGetLastError;
        g_cipherVfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // The 0 keeps this from becoming the default layer, so only opens that name it use it.
        registered = sqlite3_vfs_register(&g_cipherVfs, 0) == SQLITE_OK;
    });
    return registered ? kPageCipherVfsName : nullptr;
}

orm::Database::Options DatabaseOptionsForPassword(const QString& password)
{
    orm::Database::Options options;
    // An empty password means a plain file, with SQLite's own layer and no key.
    if (password.isEmpty())
        return options;
    const char* vfs = RegisterPageCipherVfs();
    // Without the layer the file must not open at all: plain access would
    // write plain pages into an enciphered file.
    options.vfs = QString::fromLatin1(vfs ? vfs : "quorvel-pagecipher-unavailable");
    // The key travels hex-encoded so that any byte survives inside the URI; vfsOpen decodes it
    // back.
    options.uriParameters.insert(QString::fromLatin1(kPageCipherKeyParameter),
                                 QString::fromLatin1(PageCipherPasswordBytes(password).toHex()));
    return options;
}
