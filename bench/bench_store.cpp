// The record store against raw sqlite3 prepared statements on the same kind
// of file in the same run: adding 100 000 contacts in one transaction,
// getting each by ID, and one list query of all of them.
// Run: build/bench/bench_store

#include "bench/benchdata.h"
#include "bench/ratioreporter.h"
#include "data/models.h"
#include "data/records.h"
#include "platform/orm/collations.h"
#include "platform/orm/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;


struct Files {
    // The folder and the model live in one static, so every file made by any benchmark sits in the
    // same temporary folder until the process ends.
    QTemporaryDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

Files& files()
{
    // Built on the first call rather than at static initialisation, so it comes into being inside
    // a benchmark, after main has made the QCoreApplication.
    static Files f;
    return f;
}

std::unique_ptr<orm::Database> openOrm(const char* name)
{
    // Opens the named file in the shared folder, creating it if needed, with the shared model;
    // completeSchema then gives it the model's tables, so an empty file comes back ready for adds.
    auto db = orm::Database::open(files().path(name), *files().model, {});
    db->completeSchema();
    return db;
}

// Raw SQLite on a file with the same schema and settings.
sqlite3* openRaw(const char* name)
{
    { openOrm(name); }  // same schema
    // The ORM handle in the braces above only makes the tables and is destroyed before this
    // connection opens; the collations are registered so that SQL touching columns declared with
    // them can run on this raw connection too.
    sqlite3* db = nullptr;
    sqlite3_open(files().path(name).toUtf8().constData(), &db);
    orm::registerCollations(db);
    // mmap_size=0 turns memory-mapped reads off and temp_store=MEMORY keeps temporary tables and
    // indices in memory; the result of the call is not checked.
    sqlite3_exec(db, "PRAGMA mmap_size=0; PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    return db;
}

void bindText(sqlite3_stmt* st, int pos, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because `u` is freed
    // when this function returns.
    sqlite3_bind_text(st, pos, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* st, int col)
{
    // The byte count is passed so the UTF-8 is decoded to its exact length; a NULL column gives a
    // null pointer and zero bytes, and so an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
}

// The raw statements name every column the record layer writes, in order.
QString insertSql() { return TSQLContacts::info().insertSimpleSql(); }

void rawBindContact(sqlite3_stmt* st, const TSQLContacts& c)
{
    // Bind positions start at 1: the two stamps and Role take 1 to 3, then the 43 text fields take
    // 4 to 46, in the order insertSimpleSql lists them; ID is not bound, so SQLite assigns it.
    int p = 1;
    sqlite3_bind_int64(st, p++, c.RecordCreated);
    sqlite3_bind_int64(st, p++, c.RecordModified);
    sqlite3_bind_int(st, p++, c.Role);
    for (const QString* s : {&c.PrivateFirstName, &c.PrivateLastName, &c.PrivateAddress, &c.PrivateCity,
                             &c.PrivatePostalCode, &c.PrivateProvince, &c.PrivateCountry, &c.PrivateBirthDate,
                             &c.PrivateBirthCity, &c.PrivateBirthCountry, &c.PrivateFiscalCode, &c.PrivateTelephone,
                             &c.PrivateMobile, &c.PrivateFax, &c.PrivateEMail, &c.PrivateWebsite,
                             &c.PrivateNetworkTwitter, &c.PrivateNetworkFacebook, &c.PrivateNetworkGoogle,
                             &c.PrivateNetworkLinkedIn, &c.WorkCompany, &c.WorkJob, &c.WorkAddress, &c.WorkCity,
                             &c.WorkPostalCode, &c.WorkProvince, &c.WorkCountry, &c.WorkVATID, &c.WorkTelephone,
                             &c.WorkMobile, &c.WorkFax, &c.WorkEMail, &c.WorkWebsite, &c.WorkNetworkTwitter,
                             &c.WorkNetworkFacebook, &c.WorkNetworkGoogle, &c.WorkNetworkLinkedIn, &c.Note,
                             &c.DocumentExpiry, &c.FullName, &c.Variable1, &c.Variable2, &c.Variable3})
        bindText(st, p++, *s);
}

void rawReadContact(sqlite3_stmt* st, TSQLContacts& c)
{
    // Column indices start at 0, unlike bind positions: column 0 is ID, and the rest must follow
    // the same order as the binds, so selectSimpleSql has to list ID first and then the inserted
    // columns.
    int col = 0;
    c.ID = sqlite3_column_int64(st, col++);
    c.RecordCreated = sqlite3_column_int64(st, col++);
    c.RecordModified = sqlite3_column_int64(st, col++);
    c.Role = sqlite3_column_int(st, col++);
    for (QString* s : {&c.PrivateFirstName, &c.PrivateLastName, &c.PrivateAddress, &c.PrivateCity,
                       &c.PrivatePostalCode, &c.PrivateProvince, &c.PrivateCountry, &c.PrivateBirthDate,
                       &c.PrivateBirthCity, &c.PrivateBirthCountry, &c.PrivateFiscalCode, &c.PrivateTelephone,
                       &c.PrivateMobile, &c.PrivateFax, &c.PrivateEMail, &c.PrivateWebsite, &c.PrivateNetworkTwitter,
                       &c.PrivateNetworkFacebook, &c.PrivateNetworkGoogle, &c.PrivateNetworkLinkedIn, &c.WorkCompany,
                       &c.WorkJob, &c.WorkAddress, &c.WorkCity, &c.WorkPostalCode, &c.WorkProvince, &c.WorkCountry,
                       &c.WorkVATID, &c.WorkTelephone, &c.WorkMobile, &c.WorkFax, &c.WorkEMail, &c.WorkWebsite,
                       &c.WorkNetworkTwitter, &c.WorkNetworkFacebook, &c.WorkNetworkGoogle, &c.WorkNetworkLinkedIn,
                       &c.Note, &c.DocumentExpiry, &c.FullName, &c.Variable1, &c.Variable2, &c.Variable3})
        *s = columnText(st, col++);
}

// The raw and ORM list benchmarks run this same text, so both read the same six columns in the
// same order.
const char* kListSql = "SELECT ID, FullName, WorkCompany, PrivateCity, PrivateEMail, Role FROM Contacts ORDER BY ID";

void BM_Add(benchmark::State& state, bool raw)
{
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a new name (add-raw-0, add-raw-1, ...), so every timed add starts on
        // an empty file; opening it and making the schema fall inside the timing.
        const QByteArray name = QByteArray(raw ? "add-raw-" : "add-orm-") + QByteArray::number(run++);
        TSQLContacts c;
        state.ResumeTiming();
        if (raw) {
            sqlite3* db = openRaw(name.constData());
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = insertSql().toUtf8();
            sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
            // Without BEGIN and COMMIT, SQLite would commit every step on its own; with them, all
            // kRows inserts share one transaction, as the ORM side does with beginTransaction.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = 0; i < kRows; ++i) {
                qvbench::fillSampleContact(c, i);
                c.RecordCreated = c.RecordModified = 1;
                rawBindContact(st, c);
                sqlite3_step(st);
                // Reset lets the same prepared statement run again; every parameter is bound
                // afresh for the next row.
                sqlite3_reset(st);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_finalize(st);
            sqlite3_close(db);
        } else {
            auto db = openOrm(name.constData());
            db->beginTransaction();
            for (int i = 0; i < kRows; ++i) {
                qvbench::fillSampleContact(c, i);
                c.ID = 0;
                db->add(c);
            }
            db->commit();
        }
    }
}

const char* populated()
{
    // read.qdb is filled once per process through the ORM; later calls return only the name, so
    // the get and list benchmarks of both kinds read the same file. Each caller calls this before
    // its timed loop.
    static bool done = false;
    if (!done) {
        auto db = openOrm("read.qdb");
        db->beginTransaction();
        TSQLContacts c;
        for (int i = 0; i < kRows; ++i) {
            qvbench::fillSampleContact(c, i);
            c.ID = 0;
            db->add(c);
        }
        db->commit();
        done = true;
    }
    return "read.qdb";
}

void BM_GetById(benchmark::State& state, bool raw)
{
    const char* name = populated();
    TSQLContacts c;
    if (raw) {
        sqlite3* db = nullptr;
        sqlite3_open(files().path(name).toUtf8().constData(), &db);
        orm::registerCollations(db);
        sqlite3_stmt* st = nullptr;
        // One parameter, bound below as position 1, picks the row.
        const QByteArray sql = (TSQLContacts::info().selectSimpleSql() + QStringLiteral(" WHERE ID=?")).toUtf8();
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        for (auto _ : state)
            for (int id = 1; id <= kRows; ++id) {
                sqlite3_bind_int64(st, 1, id);
                if (sqlite3_step(st) == SQLITE_ROW)
                    rawReadContact(st, c);
                sqlite3_reset(st);
            }
        sqlite3_finalize(st);
        sqlite3_close(db);
    } else {
        auto db = openOrm(name);
        for (auto _ : state)
            for (int id = 1; id <= kRows; ++id)
                db->retrieve(id, c);
    }
    // Only the last contact read is kept, and DoNotOptimize marks it as used so the reads cannot
    // be dropped.
    benchmark::DoNotOptimize(c.FullName);
}

void BM_ListQuery(benchmark::State& state, bool raw)
{
    const char* name = populated();
    if (raw) {
        sqlite3* db = nullptr;
        sqlite3_open(files().path(name).toUtf8().constData(), &db);
        orm::registerCollations(db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kListSql, -1, &st, nullptr);
        for (auto _ : state) {
            // The least a caller does with the rows: take each value out.
            std::vector<QVariantList> rows;
            while (sqlite3_step(st) == SQLITE_ROW) {
                QVariantList row;
                row.reserve(6);
                row << qint64(sqlite3_column_int64(st, 0)) << columnText(st, 1) << columnText(st, 2)
                    << columnText(st, 3) << columnText(st, 4) << qint64(sqlite3_column_int64(st, 5));
                rows.push_back(std::move(row));
            }
            // Reset so the next iteration runs the query again from its first row.
            sqlite3_reset(st);
            benchmark::DoNotOptimize(rows);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    } else {
        auto db = openOrm(name);
        for (auto _ : state) {
            auto rows = db->query(QString::fromLatin1(kListSql));
            benchmark::DoNotOptimize(rows);
        }
    }
}

// The iteration counts are fixed: each add iteration writes a new file of 100 000 rows, so three
// iterations leave three add files per side in the temporary folder.
BENCHMARK_CAPTURE(BM_Add, raw, true)->Name("add_100k_one_transaction/raw")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Add, orm, false)->Name("add_100k_one_transaction/orm")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_GetById, raw, true)->Name("get_100k_by_id/raw")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_GetById, orm, false)->Name("get_100k_by_id/orm")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ListQuery, raw, true)->Name("list_query_100k/raw")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ListQuery, orm, false)->Name("list_query_100k/orm")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The "raw" passed here matches the /raw suffix of the benchmark names registered above.
    return qvbench::runWithRatios(argc, argv, "raw");
}
