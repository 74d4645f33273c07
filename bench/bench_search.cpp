// The advanced search on a database of 100 000 contacts, 100 000 events (2
// participants each among 1 000 users) and 20 000 projects (2 customers and
// 2 users each), in one run, each case against a baseline of the same run:
//   SearchContacts  "All fields" LIKE a company over the contacts:
//     raw      the search's statement stepped with SQLite's C API, values bound
//              (baseline);
//     window   the whole search: the statement built from the window's row,
//              run through the in-process client, the result grid rebuilt;
//     http     the same through a client over HTTP on 127.0.0.1.
//   SearchCustomers  projects by a customer's name:
//     raw      a hand-written JOIN with DISTINCT, stepped (baseline);
//     search   the search's statement (the project's ID in the set of the
//              matching customers' projects), stepped.
//   SearchTitle  projects by title through the client:
//     raw      on a copy of the projects whose link tables are empty (baseline);
//     linked   on the database whose link tables are full.
// Each variant alternates with its baseline and reports its best round.
// Run: build/bench/bench_search   (the goals: window and search at most 1.5x
// raw, linked at most 1.2x raw)

#include "search/searchform.h"
#include "search/searchitemform.h"
#include "search/searchlogic.h"
#include "bench/benchdata.h"
#include "bench/benchserved.h"
#include "bench/pageload.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "platform/orm/database.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"
#include "platform/orm/timestamp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace {

using namespace qvsearch;

constexpr int kContacts = 100000;
constexpr int kEvents = 100000;
constexpr int kUsers = 1000;
constexpr int kProjects = 20000;
const QString kCompany = QStringLiteral("Società 7");
const QString kCustomer = QStringLiteral("Cliente 12");
const QString kTitle = QStringLiteral("Progetto 1");

void addProjects(orm::Database& db, const QList<qint64>& contacts, const QList<qint64>& users)
{
    for (int i = 0; i < kProjects; ++i) {
        TSQLProjects p;
        p.Title = QStringLiteral("Progetto %1").arg(i);
        p.Kind = QStringLiteral("Tipo %1").arg(i % 20);
        p.Files = QStringLiteral("%1/2026").arg(i);
        const qint64 id = db.add(p);
        for (int k = 0; k < 2 && !contacts.isEmpty(); ++k) {
            TSQLProjectsCustomers c;
            c.IDProject = qint32(id);
            c.IDCustomer = qint32(contacts[(i * 13 + k * 7919) % contacts.size()]);
            db.add(c);
            TSQLProjectsUsers u;
            u.IDProject = qint32(id);
            u.IDUser = qint32(users[(i * 7 + k * 331) % users.size()]);
            db.add(u);
        }
    }
}

struct Env : qvbench::ServedDatabase {
    Env()
    {
        db->beginTransaction();
        QList<qint64> users;
        for (int i = 0; i < kUsers; ++i) {
            TSQLUsers u;
            u.FullName = QStringLiteral("Utente %1").arg(i, 4, 10, QLatin1Char('0'));
            users << db->add(u);
        }
        QList<qint64> contacts;
        for (int i = 0; i < kContacts; ++i) {
            TSQLContacts c;
            qvbench::fillSampleContact(c, i);
            c.WorkCompany = i % 3 ? QString() : QStringLiteral("Società %1").arg(i % 700);
            c.FullName = QStringLiteral("Cliente %1").arg(i);
            contacts << db->add(c);
        }
        for (int i = 0; i < kEvents; ++i) {
            TSQLAgenda e;
            e.Title = QStringLiteral("Appuntamento %1").arg(i);
            e.Place = QStringLiteral("Sala %1").arg(i % 40);
            e.DateFrom = orm::toIsoText(QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(qint64(i) * 3600));
            e.DateTo = e.DateFrom;
            const qint64 id = db->add(e);
            for (int p = 0; p < 2; ++p) {
                TSQLAgendaUsers au;
                au.IDEvent = qint32(id);
                au.IDUser = qint32(users[(i * 7 + p * 331) % kUsers]);
                db->add(au);
            }
        }
        addProjects(*db, contacts, users);
        db->commit();
        serve();
        http = std::make_unique<orm::HttpServer>(*server);
        QString error;
        http->start(0, false, 4, &error);
        remote = std::make_unique<orm::RestClient>(
            *model, std::make_unique<orm::HttpTransport>(QStringLiteral("127.0.0.1"), http->port()));
        remote->login(QStringLiteral("administrator"), QString::fromLatin1(qvbench::kBenchPassword));

        bare.db->beginTransaction();
        addProjects(*bare.db, {}, {});
        bare.db->commit();
        bare.serve();
    }
    ~Env()
    {
        remote.reset();
        http.reset();
    }
    std::unique_ptr<orm::HttpServer> http;
    std::unique_ptr<orm::RestClient> remote;
    // The same projects without customers or users.
    qvbench::ServedDatabase bare;
};

std::unique_ptr<Env> theEnv;
Env& env() { return *theEnv; }

// Steps a statement with its values bound, reading every column.
qint64 stepBound(orm::Database& db, const TSearchStatement& s)
{
    std::lock_guard<std::recursive_mutex> lock(db.lock());
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = s.sql.toUtf8();
    sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &st, nullptr);
    std::vector<QByteArray> texts;
    texts.reserve(size_t(s.values.size()));
    for (int i = 0; i < s.values.size(); ++i) {
        const QVariant& v = s.values[i];
        if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else {
            texts.push_back(v.toString().toUtf8());
            sqlite3_bind_text(st, i + 1, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
        }
    }
    qint64 rows = 0, sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sum += sqlite3_column_bytes(st, c) + sqlite3_column_int64(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return rows;
}

TSearchStatement statementOf(int code, const QString& text)
{
    TConditionInput in;
    in.textOperator = 6;  // LIKE
    in.text = text;
    TSearchRowQuery row{code / 100 * 100, TConditionBuilder::Build(WhereTemplateOf(code), in)};
    return TSearchQueryBuilder::Build(code / 100, false, {row}, {}).front();
}

// The search window with one row: "All fields" of the contacts LIKE the company.
struct Window {
    explicit Window(orm::RestClient* client)
    {
        TSearchFormContext context;
        context.client = [client] { return client; };
        form = std::make_unique<TSearchForm>(context);
        TSearchAdvancedItemForm* row = form->Items().front();
        row->ItemEntry(201)->trigger();
        row->findChild<QComboBox*>(QStringLiteral("cmbSearchHowConditions"))->setCurrentIndex(6);
        row->findChild<QLineEdit*>(QStringLiteral("edtSearchWhatText"))->setText(kCompany);
        form->resize(900, 640);
        form->show();
        QApplication::processEvents();
    }
    qint64 search()
    {
        form->findChild<QPushButton*>(QStringLiteral("btnSearch"))->click();
        QApplication::processEvents();  // the grid lays out and paints its rows
        return form->Grid().rowCount();
    }
    std::unique_ptr<TSearchForm> form;
};

std::unique_ptr<Window> theWindow, theHttpWindow;

enum class Kind { ContactsRaw, ContactsWindow, ContactsHttp, CustomersJoin, CustomersSearch, TitleBare, TitleLinked };

qint64 titleThrough(orm::RestClient& client)
{
    QList<TSearchHit> hits;
    RunSearch(client, {statementOf(110, kTitle)}, hits);
    return hits.size();
}

qint64 run(Kind kind)
{
    switch (kind) {
    case Kind::ContactsRaw:
        return stepBound(*env().db, statementOf(201, kCompany));
    case Kind::ContactsWindow:
        return theWindow->search();
    case Kind::ContactsHttp:
        return theHttpWindow->search();
    case Kind::CustomersJoin: {
        TSearchStatement join;
        join.sql = QStringLiteral(
            "SELECT DISTINCT Projects.ID, Projects.Title, Projects.RecordCreated, Projects.RecordModified "
            "FROM Projects INNER JOIN ProjectsCustomers ON Projects.ID = ProjectsCustomers.IDProject "
            "INNER JOIN Contacts ON ProjectsCustomers.IDCustomer = Contacts.ID WHERE Contacts.FullName LIKE ?");
        join.values = {QStringLiteral("%") + kCustomer + QStringLiteral("%")};
        return stepBound(*env().db, join);
    }
    case Kind::CustomersSearch:
        return stepBound(*env().db, statementOf(113, kCustomer));
    case Kind::TitleBare:
        return titleThrough(*env().bare.client);
    case Kind::TitleLinked:
        return titleThrough(*env().client);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunPageBench<Kind>(
        argc, argv, "raw",
        {{"SearchContacts/raw", Kind::ContactsRaw, Kind::ContactsRaw},
         {"SearchContacts/window", Kind::ContactsWindow, Kind::ContactsRaw},
         {"SearchContacts/http", Kind::ContactsHttp, Kind::ContactsRaw},
         {"SearchCustomers/raw", Kind::CustomersJoin, Kind::CustomersJoin},
         {"SearchCustomers/search", Kind::CustomersSearch, Kind::CustomersJoin},
         {"SearchTitle/raw", Kind::TitleBare, Kind::TitleBare},
         {"SearchTitle/linked", Kind::TitleLinked, Kind::TitleBare}},
        [] {
            theEnv = std::make_unique<Env>();
            theWindow = std::make_unique<Window>(env().client.get());
            theHttpWindow = std::make_unique<Window>(env().remote.get());
            return run;
        },
        [] {
            theHttpWindow.reset();
            theWindow.reset();
            theEnv.reset();
        });
}
