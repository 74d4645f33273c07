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

// Prints the reason after a "qvmakedata:" prefix and returns 1, so each caller can end with
// "return fail(...)" and hand the program's exit status straight back.
int fail(const QString& why)
{
    std::fprintf(stderr, "qvmakedata: %s\n", qPrintable(why));
    return 1;
}

// Turns an offset from today's date into orm's ISO text at the given hour. For example, at(-45, 9)
// is 09:00 forty-five days before the day the tool runs, so the samples always sit around the
// current date.
QString at(int dayOffset, int hour, int minute = 0)
{
    // Sample dates move with the build so that the agenda shows near events.
    const QDate d = QDate::currentDate().addDays(dayOffset);
    return orm::toIsoText(QDateTime(d, QTime(hour, minute)));
}

// Adds the sample rows in dependency order: contacts, then the invoicing user, projects, flows and
// events that point at their IDs. It returns false at the first add or execute that fails. The
// caller then skips commit and reports the database's last error.
bool addSamples(orm::Database& db)
{
    struct C {
        int role;
        const char* first;
        const char* last;
        const char* city;
        const char* company;
        const char* mail;
        const char* address;
        const char* postalCode;
        const char* province;
    };
    // The order matters: contacts[i] becomes the customer of projects[i] and of every flow whose
    // project index is i. So the first entries here must cover every project below.
    const C contacts[] = {
        {1, "Giulia", "Ferrari", "Milano", "Ferrari Arredi S.r.l.", "giulia.ferrari@example.com", "Via Verdi 12",
         "20121", "MI"},
        {1, "Marco", "Bianchi", "Roma", "", "marco.bianchi@example.com", "Viale Trastevere 40", "00153", "RM"},
        {2, "Luca", "Russo", "Torino", "Russo Forniture", "ordini@russo.example.com", "", "", ""},
        {3, "Anna", "Colombo", "Bologna", "Studio Colombo", "anna@studiocolombo.example.com", "", "", ""},
        {5, "", "", "Firenze", "Comune di Firenze", "protocollo@example.org", "", "", ""},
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
        r.PrivateAddress = QString::fromUtf8(c.address);
        r.PrivatePostalCode = QString::fromUtf8(c.postalCode);
        r.PrivateProvince = QString::fromUtf8(c.province);
        // What an invoice prints for a customer: filled from the contact when the invoice is drawn.
        if (c.role == 1) {
            r.Variable1 = QStringLiteral("[FullName]");
            r.Variable2 = QStringLiteral("[PrivateAddress][/n][PrivatePostalCode] [PrivateCity] ([PrivateProvince])");
        }
        // Built as "Last First" and trimmed. For the last contact, both names are empty, so the
        // trim gives "" and FullName falls back to the company, "Comune di Firenze".
        r.FullName = (r.PrivateLastName + ' ' + r.PrivateFirstName).trimmed();
        if (r.FullName.isEmpty())
            r.FullName = r.WorkCompany;
        if (!db.add(r))
            return false;
        // The ID read back after add is what the project customers and flows link to, by position
        // in this vector.
        contactIds.push_back(r.ID);
    }

    // The office's invoicing user, with the rates the invoice templates apply
    // (contribution, VAT, withholding) and the template it starts from.
    TSQLUsers invoicer;
    invoicer.FirstName = QStringLiteral("Paolo");
    invoicer.LastName = QStringLiteral("Rinaldi");
    invoicer.FullName = QStringLiteral("Rinaldi Paolo");
    invoicer.Address = QStringLiteral("Corso Magenta 8");
    invoicer.PostalCode = QStringLiteral("20123");
    invoicer.City = QStringLiteral("Milano");
    invoicer.Province = QStringLiteral("MI");
    invoicer.Country = QStringLiteral("Italia");
    invoicer.VATID = QStringLiteral("01234567890");
    invoicer.FiscalCode = QStringLiteral("RNLPLA70A01F205X");
    invoicer.EMail = QStringLiteral("paolo.rinaldi@example.com");
    invoicer.Variable1 = QStringLiteral("Ing. [FullName][/n][Address][/n][PostalCode] [City] ([Province])");
    invoicer.Variable2 = QStringLiteral("P.IVA [VATID]");
    invoicer.Variable3 = QStringLiteral("C.F. [FiscalCode]");
    invoicer.InvoiceUse = true;
    invoicer.InvoiceTemplate = QStringLiteral("Fattura.frf");
    // The three rates are paired by position with the three names written into the Version row
    // below: 4 with Cassa, 22 with IVA and 20 with Ritenuta.
    invoicer.InvoiceParameter1 = 4;
    invoicer.InvoiceParameter2 = 22;
    invoicer.InvoiceParameter3 = 20;
    if (!db.add(invoicer))
        return false;
    // Names the first three invoice parameters only in the Version row whose ID is 1. The
    // remaining parameters keep whatever the new database already held.
    if (!db.execute(QStringLiteral("UPDATE Version SET InvoiceParameter1 = ?, InvoiceParameter2 = ?, "
                                   "InvoiceParameter3 = ? WHERE ID = 1"),
                    {QStringLiteral("Cassa"), QStringLiteral("IVA"), QStringLiteral("Ritenuta")}))
        return false;
    for (const char* kind : {"Fattura", "Notula"}) {
        TSQLListInvoicesTypes t;
        t.Title = QString::fromLatin1(kind);
        if (!db.add(t))
            return false;
    }

    // from and to are day offsets given to at(). The third project runs from -200 to -10, so it
    // ends before today, unlike the other two.
    struct P { const char* title; const char* kind; int from; int to; int status; };
    const P projects[] = {
        {"Ristrutturazione uffici via Verdi", "Construction", -60, 30, 0},
        {"Website redesign", "Consulting", -20, 40, 0},
        {"Annual audit 2026", "Accounting", -200, -10, 1},
    };
    std::vector<qint64> projectIds;
    // An index loop rather than a range loop, because i also picks the customer in contactIds. The
    // same i gives the project's position in projectIds for the flows.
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
        // IDs are narrowed to qint32 for the link tables. The sample IDs stay small, so nothing is
        // lost here.
        pc.IDProject = qint32(p.ID);
        pc.IDCustomer = qint32(contactIds[i]);
        pc.Role = QStringLiteral("Customer");
        pc.Quote = QStringLiteral("1500.00");
        if (!db.add(pc))
            return false;
        // Each project gets two members: the user with ID 1 and the invoicer just added.
        for (const qint64 user : {qint64(1), invoicer.ID}) {
            TSQLProjectsUsers pu;
            pu.IDProject = qint32(p.ID);
            pu.IDUser = qint32(user);
            if (!db.add(pu))
                return false;
        }
        projectIds.push_back(p.ID);
        // Every project adds its Kind to the list of project types. The three kinds differ, so no
        // title is added twice.
        TSQLListProjectsTypes kind;
        kind.Title = p.Kind;
        if (!db.add(kind))
            return false;
    }

    // Cash flows not yet billed: work to invoice (above 0) and advances
    // received (below 0), all before today so that a new invoice offers them.
    struct F { size_t project; const char* sku; const char* title; int day; const char* value; };
    // The project index selects both the project and its customer. The values add up to 1800 + 950
    // − 600 + 84.50 = 2234.50 for the first project and 1200 − 300 = 900 for the second; the third
    // project gets no flows.
    const F flows[] = {
        {0, "PRG-01", "Rilievo e progetto esecutivo", -45, "1800.00"},
        {0, "DL-01", "Direzione lavori, primo stato di avanzamento", -20, "950.00"},
        {0, "", "Anticipo alla firma dell'incarico", -50, "-600.00"},
        {0, "SPE", "Spese di trasferta", -10, "84.50"},
        {1, "WEB-01", "Analisi e prototipo", -15, "1200.00"},
        {1, "", "Acconto", -18, "-300.00"},
    };
    for (const F& f : flows) {
        TSQLProjectsFlows r;
        r.IDProject = qint32(projectIds[f.project]);
        r.IDUser = qint32(invoicer.ID);
        r.IDCustomer = qint32(contactIds[f.project]);
        r.SKU = QString::fromUtf8(f.sku);
        r.Title = QString::fromUtf8(f.title);
        r.Date = at(f.day, 9);
        r.Value = QString::fromLatin1(f.value);
        if (!db.add(r))
            return false;
    }
    // The office's rent, a common cash flow of the last month: the reports
    // page's projects summary and chart show it beside the flows.
    TSQLCommonCashFlows rent;
    rent.IDUser = qint32(invoicer.ID);
    rent.Title = QStringLiteral("Office rent");
    rent.Kind = QStringLiteral("Rent");
    rent.Date = at(-12, 9);
    rent.Value = QStringLiteral("-650.00");
    if (!db.add(rent))
        return false;
    TSQLListCommonCashFlows rentKind;
    rentKind.Title = rent.Kind;
    if (!db.add(rentKind))
        return false;

    // hours is the length of the event, and DateTo is hour + hours on the same day. For example,
    // the site inspection runs from 09:00 to 12:00 tomorrow. hour + hours has to stay at 23 or
    // below for QTime to be valid.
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
        // Every sample event is attached to the user with ID 1 only.
        au.IDUser = 1;
        if (!db.add(au))
            return false;
    }

    // A one-paragraph RTF body. %1 receives the note text exactly as it is, so the sample texts
    // avoid braces and backslashes, which RTF would read as markup.
    const char* rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}";
    struct N { int kind; int parent; const char* title; const char* text; };
    TSQLNotes folder;
    // The folder is added first so that its ID can be the first note's Parent. The second note
    // reuses -1, the folder's own Parent value.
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
        // Text keeps the plain string, and Note holds the same text wrapped in the RTF body above.
        r.Note = QString::fromLatin1(rtf).arg(r.Text);
        if (!db.add(r))
            return false;
    }
    return true;
}

// The steps run in a fixed order. The file is opened against the main model, its schema is
// completed, and the program's own rows are added. Only after that are the samples added, inside a
// single transaction.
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
    // The || chain short-circuits: if beginTransaction fails, no samples are added, and if
    // addSamples fails, commit is never reached.
    if (!db->beginTransaction() || !addSamples(*db) || !db->commit())
        return fail(db->lastError());
    return 0;
}

// Seed format: a "[Table]" line opens a section, and the next non-blank line gives that table's
// tab-separated column names. Each later line is one row with the same number of cells. Lines
// starting with '#' are skipped.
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
        // Only a '#' in the first column marks a comment, because the test runs on the untrimmed
        // line.
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // mid drops the brackets, so "[Users]" looks up the table "Users". An unknown name
            // stops the whole run.
            table = model->findTable(line.mid(1, line.size() - 2));
            if (!table)
                return fail(QStringLiteral("%1:%2: unknown table").arg(seed).arg(lineNo));
            // Clearing the columns makes the next non-blank line the header of the new section.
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
        // A row whose cell count differs is refused. For example, the message reads "seed.txt:12:
        // 3 cells for 4 columns" and names the seed line.
        if (cells.size() != columns.size())
            return fail(QStringLiteral("%1:%2: %3 cells for %4 columns").arg(seed).arg(lineNo).arg(cells.size()).arg(columns.size()));
        QVariantMap row;
        // Every cell goes in as a string keyed by its column name, and converting it is left to
        // addValues.
        for (int i = 0; i < cells.size(); ++i)
            row.insert(columns[i], cells[i]);
        if (!db->addValues(*table, row))
            return fail(QStringLiteral("%1:%2: %3").arg(seed).arg(lineNo).arg(db->lastError()));
    }
    // The commit is reached only after every line has been read. Any earlier error returns before
    // it.
    if (!db->commit())
        return fail(db->lastError());
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // args[0] is the program name, so "example" takes exactly one more argument and "archive"
    // takes two. Anything else prints the usage and exits with 1.
    if (args.size() == 3 && args[1] == QLatin1String("example"))
        return makeExample(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("archive"))
        return makeArchive(args[2], args[3]);
    return fail(QStringLiteral("usage: qvmakedata example OUT | qvmakedata archive SEED OUT"));
}
