// The password vault and the documents archive, in one run:
//   Vault/base      100 000 vault rows queried through the in-process client
//                   and shown in a flat list grid (TListGridModel);
//   Vault/tree      the vault page's whole load of the same rows: the query
//                   into the page query cache, the tree built and shown;
//   Document/base   a 50 MB file written to disk and read back;
//   Document/store  a 50 MB document stored in-process (row and blob in one
//                   transaction) and its file read back from the database.
// Each variant alternates with its base and reports its best round.
// Run: build/bench/bench_vault   (the goal for the tree: at most 2x its base)

#include "records/documentslogic.h"
#include "records/passwordslogic.h"
#include "records/passwordspage.h"
#include "bench/benchdata.h"
#include "bench/benchserved.h"
#include "bench/pageload.h"
#include "data/records.h"
#include "frame/databaseserver.h"
#include "frame/listpage.h"
#include "frame/pagequerycache.h"
#include "platform/orm/restclient.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// 100 000 vault rows in all: kRows / 100 = 1 000 of them are folders and the other 99 000 are
// entries, so each folder ends up with 99 entries.
constexpr int kRows = 100000;
// The document's size in bytes, used both for the plain file and for the stored document, so the
// two variants move the same amount of data.
constexpr qint64 kDocumentBytes = 50'000'000;

// The order matters: the rows are written before serve(), and the page and the flat list are built
// after it, because both load through the logged-in client.
struct Env : qvbench::ServedDatabase {
    Env()
    {
        db->beginTransaction();
        // 1 000 folders, a tenth of them inside another, 99 entries each.
        QList<qint64> folders;
        for (int f = 0; f < kRows / 100; ++f) {
            TSQLPassword folder;
            // Every tenth folder (f % 10 == 9) goes inside the folder made just before it; folder
            // 9 goes inside folder 8. folders[f - 1] always exists because f is at least 9 there.
            // The other folders get -1 and sit at the top level.
            folder.Parent = f % 10 == 9 ? qint32(folders[f - 1]) : -1;
            folder.Kind = qvpasswords::kFolder;
            folder.Title = QStringLiteral("Cartella %1").arg(f);
            folders << db->add(folder);
        }
        for (int i = 0; i < kRows - kRows / 100; ++i) {
            TSQLPassword entry;
            // The entries go round-robin over the 1 000 folders: entry 1 234 goes into
            // folders[234].
            entry.Parent = qint32(folders[i % folders.size()]);
            entry.Kind = qvpasswords::kEntry;
            entry.Title = QStringLiteral("Sito %1").arg(i);
            entry.Site = QStringLiteral("https://sito%1.example").arg(i);
            entry.Username = QStringLiteral("utente%1").arg(i);
            // Passwords are stored encoded, so flatLoad decodes each one on the way out, and the
            // flat base pays that cost as well.
            entry.Password = qvpasswords::EncodePassword(QStringLiteral("segreto%1").arg(i));
            db->add(entry);
        }
        db->commit();
        serve();

        TGridPageContext context;
        // The lambda reads the client each time it is called, so the page uses whatever client
        // serve() left in place.
        context.client = [this] { return client.get(); };
        context.cache = &cache;
        // The page and the flat grid are shown before any round, so each load also updates a
        // visible widget.
        page = std::make_unique<TPasswordsPage>(context);
        page->resize(900, 600);
        page->show();
        using K = TListColumnKind;
        // The five Text columns (Type, Title, Site, User, Password) match the five texts per row
        // that flatLoad fills, in the same order. ID and Check are not filled from those texts.
        flat = std::make_unique<TListGridModel>(QList<TListColumn>{{"ID", "ID", K::Id, -1, false},
                                                                   {"Type", "Type", K::Text, 20, false},
                                                                   {"Check", "", K::Check, 22, false},
                                                                   {"Title", "Title", K::Text, 200, false},
                                                                   {"Site", "Site", K::Text, 160, false},
                                                                   {"User", "Username", K::Text, 120, false},
                                                                   {"Password", "Password", K::Text, 120, false}});
        view = std::make_unique<TListGridView>();
        list = std::make_unique<TListPage>(flat.get(), view.get());
        view->resize(900, 600);
        view->show();
        // The 50 MB buffer is built once here, so no round spends time allocating it.
        content = QByteArray(kDocumentBytes, 'd');
        // Lets the first show and layout finish before any round is timed.
        QApplication::processEvents();
    }

    qint64 flatLoad()
    {
        // Reads column 0 as the ID, column 2 as the kind, columns 3 to 5 as texts and column 6 as
        // the encoded password. Column 1 is not read.
        const auto table = client->query(qvpasswords::PasswordsSql());
        TListRows rows(5);
        rows.reserve(table->rowCount());
        for (int r = 0; r < table->rowCount(); ++r) {
            // append takes the row's ID and gives back that row's five texts to fill.
            QString* t = rows.append(table->column(0).int64(r));
            t[0] = table->column(2).int64(r) == qvpasswords::kFolder ? QStringLiteral("N") : QStringLiteral("E");
            t[1] = table->column(3).text(r);
            t[2] = table->column(4).text(r);
            t[3] = table->column(5).text(r);
            t[4] = qvpasswords::DecodePassword(table->column(6).text(r));
        }
        const int n = rows.size();
        list->setRows(std::move(rows));
        QApplication::processEvents();
        return n;
    }
    qint64 treeLoad()
    {
        // Drops the cached passwords query, so that each round queries the rows again instead of
        // reusing the previous answer.
        cache.Free(TPageQueryCache::Passwords);
        page->LoadPasswords(false);
        QApplication::processEvents();
        // Returns 1 whatever was loaded, not a row count.
        return 1;
    }
    qint64 fileWriteRead()
    {
        // The same file in the benchmark's temporary folder is overwritten each round.
        const QString path = dir.filePath("plain.bin");
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
                return -1;
        }
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().size() : -1;
    }
    qint64 storeReadBack()
    {
        TSQLDocuments document;
        document.Title = QStringLiteral("Grande");
        document.Filename = QStringLiteral("grande.bin");
        // A result of 0 or below is treated as a failed save.
        const qint64 id = qvdocuments::SaveDocument(*client, document, -1, &content);
        QByteArray back;
        if (id <= 0 || !client->retrieveBlob(TSQLDocuments::info(), id, QStringLiteral("Document"), &back))
            return -1;
        // The document is removed after each round, so every round stores into a database of the
        // same size.
        client->remove(TSQLDocuments::info(), id);
        return back.size();
    }

    TPageQueryCache cache;
    std::unique_ptr<TPasswordsPage> page;
    std::unique_ptr<TListGridModel> flat;
    std::unique_ptr<TListGridView> view;
    std::unique_ptr<TListPage> list;
    QByteArray content;
};

std::unique_ptr<Env> theEnv;

enum class Kind { Flat, Tree, File, Store };

qint64 run(Kind kind)
{
    switch (kind) {
    case Kind::Flat:
        return theEnv->flatLoad();
    case Kind::Tree:
        return theEnv->treeLoad();
    case Kind::File:
        return theEnv->fileWriteRead();
    case Kind::Store:
        return theEnv->storeReadBack();
    }
    // Reached only for a value outside the four kinds.
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Each case pairs the kind it measures with the kind of its base, which is run alternately
    // with it.
    return qvbench::RunPageBench<Kind>(
        argc, argv, "base",
        {{"Vault/base", Kind::Flat, Kind::Flat},
         {"Vault/tree", Kind::Tree, Kind::Flat},
         {"Document/base", Kind::File, Kind::File},
         {"Document/store", Kind::Store, Kind::File}},
        [] {
            // The environment is built once at setup and run is given back as the per-case call;
            // the last lambda destroys the environment.
            theEnv = std::make_unique<Env>();
            return run;
        },
        [] { theEnv.reset(); });
}
