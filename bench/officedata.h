/*
 * Builds the same ten-year office in any new main database, so every page benchmark runs on
 * identical rows. OfficeSizes holds the row count of each table, and few() gives a small set for
 * tests. FillOffice adds every row through the record store inside a single transaction. The users
 * go in first, then the contacts, then the projects with their customers, users and tasks, then
 * events, movements, cash flows, invoices, documents and notes. Later rows take their users,
 * contacts and projects round-robin from the ID lists collected earlier. dateAt spreads each
 * table's rows over the same span, and money writes the amounts.
 */
#pragma once

// The office every page benchmark loads: ten years of a ten-person office,
// made by one generator so that each page is measured on the same rows.
//   20 000 contacts, 5 000 projects (2 customers, 2 users, 10 tasks each:
//   50 000 tasks), 100 000 events (1 to 3 participants), 100 000 movements,
//   50 000 common cash flows, 20 000 invoices (one customer each), 10 000
//   documents' rows (no file bytes) and 10 000 notes (folders of 50).
// The values are deterministic and spread over 2017-2026, one day apart for
// every 1/365 of a table, so that date ranges cut through every table.

#include "data/records.h"
#include "platform/orm/database.h"
#include "platform/orm/timestamp.h"

#include <QDateTime>
#include <QList>

namespace qvbench {

struct OfficeSizes {
    int users = 10;
    int contacts = 20000;
    int projects = 5000;
    // With the default sizes, 5 000 projects times 10 tasks give 50 000 tasks.
    int tasksPerProject = 10;
    int events = 100000;
    int movements = 100000;
    int cashFlows = 50000;
    int invoices = 20000;
    int documents = 10000;
    int notes = 10000;

    // A few rows in every table, for a test that sets the ones it reads.
    static OfficeSizes few()
    {
        // Only the tables shrink here; the ten users stay.
        OfficeSizes s;
        s.contacts = 20;
        s.projects = 4;
        s.tasksPerProject = 1;
        s.events = 10;
        s.movements = 10;
        s.cashFlows = 10;
        s.invoices = 2;
        s.documents = 2;
        s.notes = 2;
        return s;
    }
};

struct Office {
    OfficeSizes sizes;
    QList<qint32> users;     // Users.ID
    QList<qint32> contacts;  // Contacts.ID
    QList<qint32> projects;  // Projects.ID
    // The first and last moment the rows' dates cover.
    QDateTime from = QDateTime(QDate(2017, 1, 1), QTime(8, 0), Qt::UTC);
    // The dates are UTC, from the first row at 08:00 to the last at 18:00.
    QDateTime to = QDateTime(QDate(2026, 12, 31), QTime(18, 0), Qt::UTC);
};

namespace officedetail {

// The moment i of n spread over the office's ten years.
inline QString dateAt(const Office& o, qint64 i, qint64 n)
{
    // Row i lands at span * i / (n - 1) seconds after from, so row 0 falls on from and row n - 1
    // on to; with n = 3, row 1 falls at the midpoint. When n is 1 or less, every row takes from.
    // The product, about 3e8 seconds times 1e5, fits in a qint64.
    const qint64 span = o.from.secsTo(o.to);
    return orm::toIsoText(o.from.addSecs(n > 1 ? span * i / (n - 1) : 0));
}

// The whole part runs from -1000 to 3999 and the cents are padded to two digits: i = 5 gives
// "-995.05", and i = 1234 gives "234.34".
inline QString money(int i) { return QStringLiteral("%1.%2").arg(i % 5000 - 1000).arg(i % 100, 2, 10, QLatin1Char('0')); }

}  // namespace officedetail

// Fills `db` (a new main database) with the office in one transaction;
// answers what the rows refer to. The rows go in through the record store,
// as the program writes them.
inline Office FillOffice(orm::Database& db, const OfficeSizes& sizes = {})
{
    using officedetail::dateAt;
    using officedetail::money;
    Office o;
    o.sizes = sizes;
    db.beginTransaction();
    for (int i = 0; i < sizes.users; ++i) {
        TSQLUsers u;
        u.FirstName = QStringLiteral("Nome%1").arg(i);
        u.LastName = QStringLiteral("Collega%1").arg(i);
        u.FullName = u.LastName + QLatin1Char(' ') + u.FirstName;
        u.EMail = QStringLiteral("collega%1@studio.example").arg(i);
        o.users << qint32(db.add(u));
    }
    // The user for index i is o.users[i % count]; with 10 users, index 13 picks the fourth user.
    const auto user = [&](qint64 i) { return o.users[int(i % o.users.size())]; };

    for (int i = 0; i < sizes.contacts; ++i) {
        TSQLContacts c;
        c.Role = i % 6;
        // Surnames repeat: with 20 000 contacts the modulus is 10 001, so contact 10 001 has the
        // same surname as contact 0.
        c.PrivateLastName = QStringLiteral("Cognome%1").arg(i % (sizes.contacts / 2 + 1));
        c.PrivateFirstName = QStringLiteral("Nome%1").arg(i);
        c.PrivateAddress = QStringLiteral("Via Roma %1").arg(i % 300);
        // Every fourth contact has no city, two in three have no company, and four in five have no
        // note (lines below), so filters see empty fields too.
        c.PrivateCity = i % 4 ? QStringLiteral("Città %1").arg(i % 100) : QString();
        c.PrivateEMail = QStringLiteral("user%1@example.com").arg(i);
        c.PrivateMobile = QStringLiteral("333 %1").arg(i);
        c.WorkCompany = i % 3 ? QString() : QStringLiteral("Società %1 S.r.l.").arg(i % 700);
        c.WorkCity = QStringLiteral("Sede %1").arg(i % 90);
        c.WorkTelephone = QStringLiteral("06 %1").arg(i);
        c.Note = i % 5 ? QString() : QStringLiteral("Cliente dal %1, da richiamare.").arg(2017 + i % 10);
        c.FullName = c.PrivateLastName + QLatin1Char(' ') + c.PrivateFirstName;
        o.contacts << qint32(db.add(c));
    }
    const auto contact = [&](qint64 i) { return o.contacts[int(i % o.contacts.size())]; };

    qint64 task = 0;
    const qint64 tasks = qint64(sizes.projects) * sizes.tasksPerProject;
    for (int p = 0; p < sizes.projects; ++p) {
        TSQLProjects project;
        project.Title = QStringLiteral("Pratica %1").arg(p);
        project.Kind = QStringLiteral("Tipo %1").arg(p % 12);
        project.Files = QStringLiteral("F-%1").arg(p);
        project.DateFrom = dateAt(o, p, sizes.projects);
        // Each project ends on the date of the project 200 after it, capped at the last project;
        // so the last project ends on the day it starts.
        project.DateTo = dateAt(o, qMin(p + 200, sizes.projects - 1), sizes.projects);
        project.Status = p % 7;
        const qint32 id = qint32(db.add(project));
        o.projects << id;
        // Project p gets contacts 2p and 2p + 1 as customers and users p and p + 1.
        for (int k = 0; k < 2; ++k) {
            TSQLProjectsCustomers pc;
            pc.IDProject = id;
            pc.IDCustomer = contact(qint64(p) * 2 + k);
            db.add(pc);
            TSQLProjectsUsers pu;
            pu.IDProject = id;
            pu.IDUser = user(p + k);
            db.add(pu);
        }
        // The task counter runs across all projects, so the task dates cover the whole span rather
        // than restarting for each project.
        for (int k = 0; k < sizes.tasksPerProject; ++k, ++task) {
            TSQLProjectsTasks t;
            t.IDProject = id;
            t.IDUser = user(p + k);
            t.Title = QStringLiteral("Attività %1").arg(k);
            t.Date = dateAt(o, task, tasks);
            t.Status = k % 2;
            t.Hours = 1 + k % 8;
            t.Value = money(int(task));
            db.add(t);
        }
    }

    for (int i = 0; i < sizes.events; ++i) {
        TSQLAgenda e;
        e.Title = QStringLiteral("Appuntamento %1").arg(i);
        e.Place = QStringLiteral("Sala %1").arg(i % 40);
        e.Priority = i % 5;
        e.Kind = i % 7 == 0 ? 1 : 0;
        e.Allarm = i % 2 == 0;
        e.AllarmWhen = 2;
        e.AllarmWhenKind = 1;
        e.DateFrom = dateAt(o, i, sizes.events);
        // Each event lasts 5 400 seconds, that is 90 minutes.
        e.DateTo = orm::toIsoText(orm::fromIsoText(e.DateFrom).addSecs(5400));
        // The colour is i times a constant, kept to its low 24 bits and written as six uppercase
        // hex digits.
        e.Color = QStringLiteral("#%1").arg((i * 2654435761u) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
        const qint32 id = qint32(db.add(e));
        // Event i gets i % 3 + 1 participants: users i, i + 3 and i + 6, which are three different
        // users when there are 10.
        for (int k = 0; k <= i % 3; ++k) {
            TSQLAgendaUsers au;
            au.IDEvent = id;
            au.IDUser = user(i + k * 3);
            db.add(au);
        }
    }

    for (int i = 0; i < sizes.movements; ++i) {
        TSQLMovements m;
        m.IDUserSender = user(i);
        // The recipient is three users after the sender.
        m.IDUserRecipient = user(i + 3);
        m.Title = QStringLiteral("Trasferimento %1").arg(i);
        m.Date = dateAt(o, i, sizes.movements);
        m.Value = money(i);
        db.add(m);
    }

    for (int i = 0; i < sizes.cashFlows; ++i) {
        TSQLCommonCashFlows f;
        f.IDUser = user(i);
        f.SKU = QStringLiteral("C%1").arg(i % 400);
        f.Title = QStringLiteral("Spesa comune %1").arg(i);
        f.Date = dateAt(o, i, sizes.cashFlows);
        f.Value = money(i);
        f.Kind = QStringLiteral("Voce %1").arg(i % 25);
        db.add(f);
    }

    for (int i = 0; i < sizes.invoices; ++i) {
        TSQLProjectsInvoices inv;
        inv.IDProject = o.projects[i % o.projects.size()];
        inv.Title = QStringLiteral("Fattura %1").arg(i);
        inv.Date = dateAt(o, i, sizes.invoices);
        inv.Kind = QStringLiteral("Fattura");
        // The number is a counter from 1 to 2000, a slash and a year from 2017 to 2026 that rises
        // with i; with 20 000 invoices, i = 2500 gives "501/2018".
        inv.Number = QStringLiteral("%1/%2").arg(1 + i % 2000).arg(2017 + i * 10 / sizes.invoices);
        inv.TotalDeposits = money(i);
        inv.TotalWithdrawals = QStringLiteral("0.00");
        inv.Fee = QStringLiteral("0.00");
        inv.VATAssessment = QStringLiteral("22");
        const qint32 id = qint32(db.add(inv));
        TSQLInvoicesCustomers ic;
        ic.IDInvoice = id;
        // Invoice i takes contact 7i as its single customer.
        ic.IDCustomer = contact(qint64(i) * 7);
        db.add(ic);
    }

    for (int i = 0; i < sizes.documents; ++i) {
        TSQLDocuments d;
        d.IDUser = user(i);
        d.Title = QStringLiteral("Documento %1").arg(i);
        d.RevisionDate = dateAt(o, i, sizes.documents);
        d.RevisionNumber = QString::number(1 + i % 5);
        d.Filename = QStringLiteral("documento-%1.pdf").arg(i);
        d.Size = QStringLiteral("%1KB").arg(10 + i % 900);
        db.add(d);
    }

    // Every 50th note is a folder (Kind 0, Parent 0), and the 49 notes after it go inside it. Row
    // 0 is a folder, so folder is set before any note reads it.
    qint32 folder = 0;
    for (int i = 0; i < sizes.notes; ++i) {
        TSQLNotes n;
        const bool isFolder = i % 50 == 0;
        n.Parent = isFolder ? 0 : folder;
        n.Kind = isFolder ? 0 : 1;
        n.Title = QStringLiteral("%1 %2").arg(isFolder ? QStringLiteral("Cartella") : QStringLiteral("Nota")).arg(i);
        if (!isFolder)
            n.Text = QStringLiteral("Appunti della riunione %1: decisioni, scadenze e cose da fare.").arg(i);
        const qint32 id = qint32(db.add(n));
        if (isFolder)
            folder = id;
    }
    // The whole office becomes visible at this one commit.
    db.commit();
    return o;
}

}  // namespace qvbench
