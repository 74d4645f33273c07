// A backup of an open 50 MB database (copied as it lies on disk, rotation
// included) against a plain copy of the same file in the same run: its bytes
// read and written to a new file in 1 MB pieces and flushed to disk, the
// least any copy that survives a crash does. "backup" is the usual case, a
// file without free pages, copied as it is; "compacting" frees 5 MB of pages
// before each run (not timed), so that the backup rebuilds the file first.
// Both on a plain and on an enciphered file; the ratios are printed per kind.
// Run: build/bench/bench_backup

#include "bench/ratioreporter.h"
#include "data/models.h"
#include "data/pagecipher.h"
#include "database/backups.h"
#include "platform/orm/database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <random>

namespace {

constexpr int kDocuments = 500;
constexpr int kDocumentBytes = 100 * 1000;  // 500 x 100 KB: about 50 MB
const char* const kPassword = "Chiave del banco di prova";

struct Files {
    QTemporaryDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    std::unique_ptr<orm::Database> open[2];
    QString path(bool enciphered) const
    {
        return dir.filePath(enciphered ? QStringLiteral("enciphered.qdb") : QStringLiteral("plain.qdb"));
    }
};

Files& files()
{
    static Files f;
    return f;
}

// The open database of a kind, filled at its first use.
orm::Database& database(bool enciphered)
{
    std::unique_ptr<orm::Database>& db = files().open[enciphered ? 1 : 0];
    if (db)
        return *db;
    const QString password = enciphered ? QString::fromLatin1(kPassword) : QString();
    db = orm::Database::open(files().path(enciphered), *files().model, DatabaseOptionsForPassword(password));
    if (!db || !db->completeSchema() || !db->beginTransaction())
        std::abort();
    std::mt19937 random(7);
    QByteArray blob(kDocumentBytes, '\0');
    for (int i = 0; i < kDocuments; ++i) {
        for (char& c : blob)
            c = char(random());
        if (!db->execute(QStringLiteral("INSERT INTO Documents(Title, Filename, Document) VALUES(?, ?, ?)"),
                         {QStringLiteral("Document %1").arg(i), QStringLiteral("d%1.pdf").arg(i), blob}))
            std::abort();
    }
    if (!db->commit())
        std::abort();
    return *db;
}

void plainCopy(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            std::abort();
    if (!out.flush() || ::fsync(out.handle()) != 0)
        std::abort();
}

void BM_Copy(benchmark::State& state, bool enciphered)
{
    orm::Database& db = database(enciphered);
    const QString target = files().dir.filePath(QStringLiteral("copy.bin"));
    for (auto _ : state)
        plainCopy(db.fileName(), target);
    state.SetBytesProcessed(state.iterations() * QFile(db.fileName()).size());
    QFile::remove(target);
}

// Adds and deletes 50 documents: about 5 MB of free pages.
void freePages(orm::Database& db)
{
    const QByteArray blob(kDocumentBytes, 'f');
    if (!db.beginTransaction())
        std::abort();
    for (int i = 0; i < 50; ++i)
        if (!db.execute(QStringLiteral("INSERT INTO Documents(Title, Document) VALUES('spare', ?)"), {blob}))
            std::abort();
    if (!db.commit() || !db.execute(QStringLiteral("DELETE FROM Documents WHERE Title = 'spare'")))
        std::abort();
}

void BM_Backup(benchmark::State& state, bool enciphered, bool compacting)
{
    orm::Database& db = database(enciphered);
    qvbackup::TBackupSettings settings;
    settings.folder = files().dir.filePath(QStringLiteral("backups"));
    QDir().mkpath(settings.folder);
    // One second for every run: each copy replaces the one before.
    const QDateTime now(QDate(2013, 3, 5), QTime(14, 7, 9));
    for (auto _ : state) {
        if (compacting) {
            state.PauseTiming();
            freePages(db);
            state.ResumeTiming();
        }
        QString error;
        if (qvbackup::BackupDatabase(db, settings, now, &error) != qvbackup::TBackupResult::Done)
            state.SkipWithError(error.toUtf8().constData());
    }
    state.SetBytesProcessed(state.iterations() * QFile(db.fileName()).size());
}

BENCHMARK_CAPTURE(BM_Copy, plain, false)->Name("backup_50mb_plain/copy")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Backup, plain, false, false)
    ->Name("backup_50mb_plain/backup")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Backup, plain_compacting, false, true)
    ->Name("backup_50mb_plain/compacting")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Copy, enciphered, true)
    ->Name("backup_50mb_enciphered/copy")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Backup, enciphered, true, false)
    ->Name("backup_50mb_enciphered/backup")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Backup, enciphered_compacting, true, true)
    ->Name("backup_50mb_enciphered/compacting")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return qvbench::runWithRatios(argc, argv, "copy");
}
