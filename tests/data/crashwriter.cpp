// A process that writes to a database file until it is killed: two writer
// threads add pairs of rows in transactions and print the IDs of each pair
// once its commit returned (each commit also rewrites rows across the
// file); four reader threads read through the read
// connections meanwhile. Arguments: the file, the password (may be empty).

#include "tests/data/rowstable.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QString error;
    auto db = orm::Database::open(QString::fromLocal8Bit(argv[1]), qvtest::rowsModel(),
                                  qvtest::rowsOptions(QString::fromLocal8Bit(argv[2])), &error);
    if (!db || !db->completeSchema(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString insert = QStringLiteral("INSERT INTO Rows(A,B,Body) VALUES(?,?,?)");
    const QString rewrite = QStringLiteral(
        "UPDATE Rows SET A=?1,B=?2,Body=?3 WHERE ID IN (SELECT ID FROM Rows ORDER BY random() LIMIT 40)");
    const QString read = QStringLiteral("SELECT A,B,Body FROM Rows ORDER BY random() LIMIT 1");
    std::mutex out;
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&, w] {
            for (qint64 k = w;; k += 2) {
                qint64 ids[2] = {0, 0};
                {
                    std::lock_guard<std::recursive_mutex> l(db->lock());
                    if (!db->beginTransaction())
                        continue;
                    bool ok = true;
                    for (qint64& id : ids) {
                        ok = ok && db->execute(insert, {k, -k, qvtest::rowBody(k)});
                        id = ok ? sqlite3_last_insert_rowid(db->handle()) : 0;
                    }
                    // Rows all over the file change too, so that a commit
                    // writes many pages and a kill often lands inside one.
                    ok = ok && db->execute(rewrite, {k, -k, qvtest::rowBody(k)});
                    if (!ok || !db->commit()) {
                        db->rollback();
                        continue;
                    }
                }
                std::lock_guard<std::mutex> l(out);
                std::printf("%lld %lld\n", ids[0], ids[1]);
                std::fflush(stdout);
            }
        });
    for (int r = 0; r < 4; ++r)
        threads.emplace_back([&] {
            for (;;) {
                orm::Database::Reader reader = db->reader(orm::Database::ReadFor::Remote);
                if (reader)
                    reader->query(read, {});
            }
        });
    for (std::thread& t : threads)
        t.join();
    return 0;
}
