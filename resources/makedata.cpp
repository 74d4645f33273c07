// Builds the database files that ship beside the program:
//   qvmakedata example <out.qdb>          a new main database with sample rows
//   qvmakedata archive <seed.txt> <out.db> the reference database from its seed
#include "data/models.h"
#include "data/newdatabase.h"
#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/timestamp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString& why)
{
    std::fprintf(stderr, "qvmakedata: %s\n", qPrintable(why));
    return 1;
}

QString at(int dayOffset, int hour, int minute = 0)
{
    // Sample dates move with the build so that the agenda shows near events.
    const QDate d = QDate::currentDate().addDays(dayOffset);
    return orm::toIsoText(QDateTime(d, QTime(hour, minute)));
}

bool addSamples(orm::Database& db)
{
    struct C { int role; const char* first; const char* last; const char* city; const char* company; const char* mail; };
    const C contacts[] = {
        {1, "Giulia", "Ferrari", "Milano", "Ferrari Arredi S.r.l.", "giulia.ferrari@example.com"},
        {1, "Marco", "Bianchi", "Roma", "", "marco.bianchi@example.com"},
        {2, "Luca", "Russo", "Torino", "Russo Forniture", "ordini@russo.example.com"},
        {3, "Anna", "Colombo", "Bologna", "Studio Colombo", "anna@studiocolombo.example.com"},
        {5, "", "", "Firenze", "Comune di Firenze", "protocollo@example.org"},
    };
    std::vector<qint64> contactIds;
    for (const C& c : contacts) {
        TSQLContacts r;
        r.Role = c.role;
        r.PrivateFirstName = QString::fromUtf8(c.first);
        r.PrivateLastName = QString::fromUtf8(c.last);
        r.PrivateCity = QString::fromUtf8(c.city);
        r.PrivateCountry = QStringLiteral("Italia");
        r.WorkCompany = QString::fromUtf8(c.company);
        r.PrivateEMail = QString::fromUtf8(c.mail);
        r.FullName = (r.PrivateLastName + ' ' + r.PrivateFirstName).trimmed();
        if (r.FullName.isEmpty())
            r.FullName = r.WorkCompany;
        if (!db.add(r))
            return false;
        contactIds.push_back(r.ID);
    }

    struct P { const char* title; const char* kind; int from; int to; int status; };
    const P projects[] = {
        {"Ristrutturazione uffici via Verdi", "Construction", -60, 30, 0},
        {"Website redesign", "Consulting", -20, 40, 0},
        {"Annual audit 2026", "Accounting", -200, -10, 1},
    };
    for (size_t i = 0; i < std::size(projects); ++i) {
        TSQLProjects p;
        p.Title = QString::fromUtf8(projects[i].title);
        p.Kind = QString::fromUtf8(projects[i].kind);
        p.DateFrom = at(projects[i].from, 9);
        p.DateTo = at(projects[i].to, 18);
        p.Status = projects[i].status;
        if (!db.add(p))
            return false;
        TSQLProjectsCustomers pc;
        pc.IDProject = qint32(p.ID);
        pc.IDCustomer = qint32(contactIds[i]);
        pc.Role = QStringLiteral("Customer");
        pc.Quote = QStringLiteral("1500.00");
        if (!db.add(pc))
            return false;
        TSQLProjectsUsers pu;
        pu.IDProject = qint32(p.ID);
        pu.IDUser = 1;
        if (!db.add(pu))
            return false;
        TSQLListProjectsTypes kind;
        kind.Title = p.Kind;
        if (!db.add(kind))
            return false;
    }

    struct E { const char* title; const char* place; int day; int hour; int hours; const char* color; };
    const E events[] = {
        {"Meeting with Giulia Ferrari", "Office", 0, 10, 1, "#3D85C6"},
        {"Site inspection", "Via Verdi 12", 1, 9, 3, "#6AA84F"},
        {"Call with the accountant", "", 2, 15, 1, "#E69138"},
        {"Deadline: quarterly VAT", "", 7, 9, 1, "#CC0000"},
    };
    for (const E& e : events) {
        TSQLAgenda a;
        a.Title = QString::fromUtf8(e.title);
        a.Place = QString::fromUtf8(e.place);
        a.Color = QString::fromUtf8(e.color);
        a.DateFrom = at(e.day, e.hour);
        a.DateTo = at(e.day, e.hour + e.hours);
        if (!db.add(a))
            return false;
        TSQLAgendaUsers au;
        au.IDEvent = qint32(a.ID);
        au.IDUser = 1;
        if (!db.add(au))
            return false;
    }

    const char* rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}";
    struct N { int kind; int parent; const char* title; const char* text; };
    TSQLNotes folder;
    folder.Parent = -1;
    folder.Kind = 0;
    folder.Title = QStringLiteral("Office");
    if (!db.add(folder))
        return false;
    const N notes[] = {
        {1, int(folder.ID), "Wi-Fi for guests", "Network QuorvelGuest, ask at the desk for the key."},
        {1, -1, "Welcome", "This example database shows what Quorvel keeps. Delete it when you start your own."},
    };
    for (const N& n : notes) {
        TSQLNotes r;
        r.Parent = n.parent;
        r.Kind = n.kind;
        r.Title = QString::fromUtf8(n.title);
        r.Text = QString::fromUtf8(n.text);
        r.Note = QString::fromLatin1(rtf).arg(r.Text);
        if (!db.add(r))
            return false;
    }
    return true;
}

int makeExample(const QString& out)
{
    auto model = CreateDatabaseModel();
    QString error;
    auto db = orm::Database::open(out, *model, {}, &error);
    if (!db)
        return fail(error);
    if (!db->completeSchema(&error))
        return fail(error);
    if (!AddProgramRowsToNewDatabase(*db, &error))
        return fail(error);
    if (!db->beginTransaction() || !addSamples(*db) || !db->commit())
        return fail(db->lastError());
    return 0;
}

int makeArchive(const QString& seed, const QString& out)
{
    QFile f(seed);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(seed));
    auto model = CreateArchiveModel();
    QString error;
    auto db = orm::Database::open(out, *model, {}, &error);
    if (!db || !db->completeSchema(&error))
        return fail(error);
    if (!db->beginTransaction())
        return fail(db->lastError());
    QTextStream in(&f);
    const orm::TableInfo* table = nullptr;
    QStringList columns;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            table = model->findTable(line.mid(1, line.size() - 2));
            if (!table)
                return fail(QStringLiteral("%1:%2: unknown table").arg(seed).arg(lineNo));
            columns.clear();
            continue;
        }
        if (!table)
            return fail(QStringLiteral("%1:%2: row before a table").arg(seed).arg(lineNo));
        const QStringList cells = line.split('\t');
        if (columns.isEmpty()) {
            columns = cells;
            continue;
        }
        if (cells.size() != columns.size())
            return fail(QStringLiteral("%1:%2: %3 cells for %4 columns").arg(seed).arg(lineNo).arg(cells.size()).arg(columns.size()));
        QVariantMap row;
        for (int i = 0; i < cells.size(); ++i)
            row.insert(columns[i], cells[i]);
        if (!db->addValues(*table, row))
            return fail(QStringLiteral("%1:%2: %3").arg(seed).arg(lineNo).arg(db->lastError()));
    }
    if (!db->commit())
        return fail(db->lastError());
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("example"))
        return makeExample(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("archive"))
        return makeArchive(args[2], args[3]);
    return fail(QStringLiteral("usage: qvmakedata example OUT | qvmakedata archive SEED OUT"));
}
