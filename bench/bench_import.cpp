// The import library against the program's own way to the database, in one
// run, each case against "batch": the same records, already built, sent as
// one batch through orm::InProcessTransport.
//   ImportBatch/entry   10 000 contacts through the import library's
//                       TEntryTransport and the C entry QvInProcessRequest:
//                       request and answer cross as zero-terminated texts,
//                       the answer copied and freed (goal: at most 1.5x);
//   VCard/reader        a file of 10 000 vCards read, decoded and written by
//                       ImportFromVCard through the entry (goal: at most 2x);
//   ICalendar/reader    a calendar of 10 000 events likewise through
//                       ImportFromICalendar (goal: at most 2x);
//   EssentialPim/reader an EssentialPIM file of 10 000 contacts (made by
//                       the embedded Firebird engine before the clock
//                       starts) copied, attached, read and written by
//                       ImportFromEssentialPim (goal: at most 3x).
// Built records and files are made before the clock starts and the rows
// deleted after it stops; both ways alternate a few rounds and each reports
// its best.
// With --big it runs instead the 50 MB files against raw SQLite, with the
// peak memory of each import (see "50 MB files" below), and the tag
// stripper on 1 MB of "&" against a plain copy of the same text.
// Run: build/bench/bench_import [--big [vcard|ics|csv|txt|amp]]

#include "bench/benchserved.h"
#include "bench/ratioreporter.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "import/entrytransport.h"
#include "import/essentialpim.h"
#include "import/fieldsdata.h"
#include "import/firebird.h"
#include "import/filewriters.h"
#include "import/gridreaders.h"
#include "import/librarytexts.h"
#include "import/importsteps.h"
#include "platform/orm/inprocessentry.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <QDate>
#include <QFile>

#include <malloc.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <type_traits>

namespace {

constexpr int kContacts = 10000;

struct Env : qvbench::ServedDatabase {
    Env()
    {
        db->execute(QStringLiteral("UPDATE AuthUser SET PasswordHashHexa=? WHERE LogonName=?"),
                    {PasswordDigest(QString::fromLatin1(kBuiltInPassword)), QStringLiteral("Admin")});
        serve();
        orm::setInProcessTarget(server.get());
        entryClient = std::make_unique<orm::RestClient>(*model, std::make_unique<qvintake::TEntryTransport>(
                                                                   &QvInProcessRequest));
        entryClient->login(QStringLiteral("Admin"), QString::fromLatin1(kBuiltInPassword));
    }
    ~Env() { orm::setInProcessTarget(nullptr); }
    std::unique_ptr<orm::RestClient> entryClient;
};

std::unique_ptr<Env> theEnv;

enum class Way { Batch, Entry, VCard, ICalendar, EssentialPim };

// The i-th card of the generated files.
QByteArray oneCard(int i)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cognome%1;Nome%1;;;\r\nFN:Nome%1 Cognome%1\r\n"
                          "ORG:Societ\u00E0 %2;Vendite\r\nitem1.TEL;TYPE=CELL;TYPE=VOICE:333 %1\r\n"
                          "EMAIL;TYPE=INTERNET:user%1@example.com\r\n"
                          "ADR;TYPE=HOME:;;Via Roma %1;Citt\u00E0;RM;00100;Italia\r\nEND:VCARD\r\n")
        .arg(i)
        .arg(i % 700)
        .toUtf8();
}

QByteArray vCardFile()
{
    QByteArray file;
    for (int i = 0; i < kContacts; ++i)
        file += oneCard(i);
    return file;
}

QByteArray calendarFile()
{
    QByteArray file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < kContacts; ++i)
        file += QStringLiteral("BEGIN:VEVENT\r\nUID:%1@bench\r\nDTSTART:2024%2T090000Z\r\nDTEND:2024%2T100000Z\r\n"
                               "SUMMARY:Riunione %1\r\nLOCATION:Sala %3\r\nDESCRIPTION:Ordine del giorno\\npunto %1\r\n"
                               "END:VEVENT\r\n")
                    .arg(i)
                    .arg(QDate(2024, 1, 1).addDays(i % 365).toString(QStringLiteral("MMdd")))
                    .arg(i % 9)
                    .toUtf8();
    return file + "END:VCALENDAR\r\n";
}

// The FIELDSDATA of contact i: four entries of fixed lengths, so the engine
// can make the same text in the file.
QString fieldsData(int i)
{
    const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
    return QStringLiteral("00000002000CCognome%1000000010009Nome%1000000050015user%1@example.com"
                          "000000040008""06 %1")
        .arg(n);
}

// An EssentialPIM file of kContacts contacts, made by the engine itself.
bool essentialPimFile(const QString& fileName)
{
    QFile::remove(fileName);
    const QString row = QStringLiteral(
        "'00000002000CCognome' || LPAD(:I, 5, '0') || '000000010009Nome' || LPAD(:I, 5, '0') || "
        "'000000050015user' || LPAD(:I, 5, '0') || '@example.com000000040008""06 ' || LPAD(:I, 5, '0')");
    QString error;
    const bool ok = qvintake::CreateFirebirdFile(
        fileName, QStringLiteral("UTF8"),
        {QStringLiteral("CREATE TABLE CONTACTS (ID INTEGER, FIELDSDATA VARCHAR(4000))"),
         QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                        "INSERT INTO CONTACTS VALUES (:I, %2); I = I + 1; END END")
             .arg(kContacts)
             .arg(row)},
        &error);
    if (!ok)
        fprintf(stderr, "%s\n", qPrintable(error));
    return ok;
}

// A file's records as its writer makes them, built once.
template <class Record>
std::vector<Record> built(Way way, const QByteArray& bytes)
{
    std::vector<Record> records;
    if constexpr (std::is_same_v<Record, TSQLContacts>) {
        if (way == Way::VCard) {
            qvintake::TvCard cards;
            cards.LoadFromBytes(bytes);
            for (int i = 0; i < cards.Count(); ++i)
                records.push_back(qvintake::ContactFromCard(*cards.Item(i)));
            return records;
        }
        if (way == Way::EssentialPim) {
            for (int i = 0; i < kContacts; ++i)
                records.push_back(qvintake::ContactFromFieldsData(fieldsData(i)));
            return records;
        }
        for (int i = 0; i < kContacts; ++i) {
            TSQLContacts c;
            c.PrivateLastName = QStringLiteral("Cognome%1").arg(i);
            c.PrivateFirstName = QStringLiteral("Nome%1").arg(i);
            c.PrivateEMail = QStringLiteral("user%1@example.com").arg(i);
            c.PrivateTelephone = QStringLiteral("06 %1").arg(i);
            c.FullName = c.PrivateLastName + QLatin1Char(' ') + c.PrivateFirstName;
            records.push_back(c);
        }
    } else {
        qvintake::TiCalendar calendar;
        QString error;
        calendar.LoadFromBytes(bytes, &error);
        for (int i = 0; i < calendar.Count(); ++i)
            records.push_back(qvintake::EventFromCalendar(*calendar.Item(i)));
    }
    return records;
}

// One import's seconds: the built records through the in-process client, or
// the way measured.
template <class Record>
double importOnce(Way way, bool own, const QString& fileName, std::vector<Record>& records)
{
    std::vector<orm::Record*> batch;
    for (Record& r : records) {
        r.ID = 0;
        batch.push_back(&r);
    }
    bool ok = false;
    const auto start = std::chrono::steady_clock::now();
    if (!own) {
        ok = theEnv->client->batchAdd(batch);
    } else if (way == Way::Entry) {
        ok = theEnv->entryClient->batchAdd(batch);
    } else {
        qvintake::TImportSettings settings;
        settings.destination = way == Way::ICalendar ? qvintake::dsAgenda : qvintake::dsContacts;
        settings.fileName = fileName;
        qvintake::TPreviewGrid grid;
        qvintake::TImportJob job{*theEnv->entryClient, settings, grid, nullptr};
        const qvintake::TStepAnswer answer = way == Way::VCard         ? qvintake::ImportFromVCard(job)
                                             : way == Way::EssentialPim ? qvintake::ImportFromEssentialPim(job)
                                                                        : qvintake::ImportFromICalendar(job);
        ok = answer.accepted && answer.outcome.imported() == int(records.size());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    theEnv->db->execute(QStringLiteral("DELETE FROM %1").arg(Record::info().name()));
    return ok ? elapsed.count() : 1e9;
}

template <class Record>
void measure(benchmark::State& state, Way way, bool own)
{
    const QString fileName = theEnv->dir.filePath(way == Way::ICalendar      ? "bench.ics"
                                                  : way == Way::EssentialPim ? "bench.epim"
                                                                             : "bench.vcf");
    QByteArray bytes;
    if (way == Way::EssentialPim && !essentialPimFile(fileName)) {
        state.SkipWithError("the EssentialPIM file could not be made");
        return;
    }
    if (way == Way::VCard || way == Way::ICalendar) {
        bytes = way == Way::VCard ? vCardFile() : calendarFile();
        QFile f(fileName);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    std::vector<Record> records = built<Record>(way, bytes);
    constexpr int kRounds = 3;
    for (auto _ : state) {
        double best = 0;
        for (int k = 0; k < 2 * kRounds; ++k) {
            const bool mine = (k % 2) == 0;
            const double t = importOnce(way, mine == own, fileName, records);
            if (mine && (best == 0 || t < best))
                best = t;
        }
        state.SetIterationTime(best);
    }
    state.SetItemsProcessed(state.iterations() * qint64(records.size()));
}

}  // namespace

// ---- 50 MB files: the whole import against raw SQLite, with peak memory ----
//
// Big/<format>: a generated file of about 50 MB (vCards, iCalendar events or
// CSV lines into Projects) imported as the wizard does it, through the
// entry; the baseline in the same run reads the same file line by line
// (QFile::readLine, each line cut at its first ":" or at the delimiter, no
// unfolding or decoding) and inserts the same number of rows, a few text
// columns each, with one prepared sqlite3 statement in one transaction on a
// plain file. Printed: items per second of both, the ratio (goal: at most
// 3x) and the peak memory of the import above what the process held before
// it (VmHWM of /proc/self/status, reset through /proc/self/clear_refs before
// each run), against the bound 64 MiB plus five times the file's size.
// Big/txt is one note of a 50 MB text file (lines of prose) through
// ImportFromTextFiles; its baseline reads the file whole and inserts it
// as one row, its text twice (as the note stores a rich and a plain form).

namespace big {

constexpr qint64 kTargetBytes = 50ll * 1000 * 1000;

qint64 statusKiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QByteArray cards()
{
    QByteArray file;
    for (int i = 0; file.size() < kTargetBytes; ++i)
        file += oneCard(i);
    return file;
}

QByteArray events()
{
    QByteArray file = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; file.size() < kTargetBytes; ++i)
        file += QStringLiteral("BEGIN:VEVENT\r\nUID:%1@bench\r\nDTSTART;TZID=Europe/Rome:2024%2T090000\r\n"
                               "DTEND;TZID=Europe/Rome:2024%2T100000\r\n"
                               "SUMMARY:Riunione %1\r\nLOCATION:Sala %3\r\nDESCRIPTION:Ordine del giorno\\npunto %1\r\n"
                               "END:VEVENT\r\n")
                    .arg(i)
                    .arg(QDate(2024, 1, 1).addDays(i % 365).toString(QStringLiteral("MMdd")))
                    .arg(i % 9)
                    .toUtf8();
    return file + "END:VCALENDAR\r\n";
}

QByteArray csvLines()
{
    QByteArray file;
    for (int i = 0; file.size() < kTargetBytes; ++i)
        file += QStringLiteral("Progetto %1;Cantiere;progetto-%1.pdf;%2/03/2024;%3/04/2024;%4;Nota del progetto %1\r\n")
                    .arg(i)
                    .arg(1 + i % 28)
                    .arg(1 + i % 28)
                    .arg(i % 7)
                    .toUtf8();
    return file;
}

QByteArray proseLines()
{
    QByteArray file;
    for (int i = 0; file.size() < kTargetBytes; ++i)
        file += QStringLiteral("Riga %1 della nota: appunti {del cantiere} \\ per il giorno %2, con l'elenco dei lavori.\r\n")
                    .arg(i)
                    .arg(1 + i % 28)
                    .toUtf8();
    return file;
}

enum class Format { Cards, Events, Csv, Text };

// The baseline: the file line by line into rows of raw SQLite.
double baseline(Format format, const QString& fileName, const QString& dbName, qint64* items)
{
    QFile::remove(dbName);
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(dbName).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE Rows (ID INTEGER PRIMARY KEY, A TEXT, B TEXT, C TEXT, D TEXT, E TEXT)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Rows (A, B, C, D, E) VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    QByteArray values[5];
    int filled = 0;
    *items = 0;
    if (format == Format::Text) {
        const QByteArray all = file.readAll();
        for (int k = 0; k < 5; ++k)
            sqlite3_bind_text(insert, k + 1, k < 2 ? all.constData() : "", k < 2 ? int(all.size()) : 0, SQLITE_STATIC);
        sqlite3_step(insert);
        *items = 1;
    }
    const auto flush = [&] {
        for (int k = 0; k < 5; ++k)
            sqlite3_bind_text(insert, k + 1, values[k].constData(), int(values[k].size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        ++*items;
        filled = 0;
    };
    while (format != Format::Text && !file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (format == Format::Csv) {
            const QList<QByteArray> cells = line.split(';');
            for (int k = 0; k < 5; ++k)
                values[k] = cells.value(k);
            flush();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        if (name == "END" && line.mid(colon + 1) == (format == Format::Cards ? "VCARD" : "VEVENT")) {
            flush();
        } else if (filled < 5 && name != "BEGIN" && name != "VERSION") {
            values[filled++] = line.mid(colon + 1);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The import's own part alone: the file read, judged and turned into
// records, nothing sent (what is left of the import's time is the record
// layer's batch: JSON both ways and one value map per row).
double readOnly(Format format, const QString& fileName)
{
    qvintake::TImportSettings settings;
    settings.destination = qvintake::dsProjects;
    settings.inputType = qvintake::itCsv;
    const auto start = std::chrono::steady_clock::now();
    QByteArray bytes;
    QString error;
    qvintake::ReadImportFile(fileName, &bytes, &error);
    qvintake::TReadProblem problem;
    qint64 n = 0;
    if (format == Format::Cards) {
        qvintake::ReadCards(bytes, [&](const qvintake::TvCardItem& card, qint64) {
            const TSQLContacts c = qvintake::ContactFromCard(card);
            n += c.FullName.size();
            return true;
        }, &problem);
    } else if (format == Format::Text) {
        QTextDocument doc;
        TSQLNotes note;
        qvintake::TextNote(std::move(bytes), &doc, &note.Note, &note.Text);
        n = note.Note.size() + note.Text.size();
    } else if (format == Format::Events) {
        qvintake::ReadEvents(bytes, [&](const qvintake::TiCalendarItem& event, qint64) {
            const TSQLAgenda a = qvintake::EventFromCalendar(event);
            n += a.Title.size();
            return true;
        }, &problem);
    } else {
        qvintake::TPreviewGrid grid;
        grid.captions = {qvintake::ARR_PROJECTFIELD_1, qvintake::ARR_PROJECTFIELD_2, qvintake::ARR_PROJECTFIELD_3,
                         qvintake::ARR_PROJECTFIELD_4, qvintake::ARR_PROJECTFIELD_5, qvintake::ARR_PROJECTFIELD_6,
                         qvintake::ARR_PROJECTFIELD_7};
        TSQLProjects record;
        qvintake::ForEachCsvRow(bytes, settings, [&](const QStringList& cells) {
            QString why;
            qvintake::GridCellsRecord(grid, [&](int c) { return cells.value(c); }, 1, settings, &record, &why);
            ++n;
            return true;
        }, &problem);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return n >= 0 ? elapsed.count() : 0;
}

// The import as the wizard runs it; the rows written come back in `items`.
double import(Format format, const QString& fileName, qint64* items)
{
    qvintake::TImportSettings settings;
    settings.fileName = fileName;
    qvintake::TPreviewGrid grid;
    qvintake::TImportJob job{*theEnv->entryClient, settings, grid, nullptr};
    const auto start = std::chrono::steady_clock::now();
    qvintake::TStepAnswer answer;
    if (format == Format::Cards) {
        settings.destination = qvintake::dsContacts;
        answer = qvintake::ImportFromVCard(job);
    } else if (format == Format::Events) {
        settings.destination = qvintake::dsAgenda;
        answer = qvintake::ImportFromICalendar(job);
    } else if (format == Format::Text) {
        settings.destination = qvintake::dsNotes;
        settings.inputType = qvintake::itText;
        answer = qvintake::ImportFromTextFiles(job);
    } else {
        settings.destination = qvintake::dsProjects;
        settings.inputType = qvintake::itCsv;
        answer = qvintake::LoadCsvPreviewStep(job);
        qvintake::DropEmptyColumns(&grid);
        grid.captions = {qvintake::ARR_PROJECTFIELD_1, qvintake::ARR_PROJECTFIELD_2, qvintake::ARR_PROJECTFIELD_3,
                         qvintake::ARR_PROJECTFIELD_4, qvintake::ARR_PROJECTFIELD_5, qvintake::ARR_PROJECTFIELD_6,
                         qvintake::ARR_PROJECTFIELD_7};
        if (answer.accepted)
            answer = qvintake::ImportFromGrid(job);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    *items = answer.accepted && !answer.outcome.failed ? answer.outcome.imported() : -1;
    if (*items < 0)
        fprintf(stderr, "import failed: %s %s\n", qPrintable(answer.refusal), qPrintable(answer.outcome.error));
    return elapsed.count();
}

// The tag stripper on 1 MB of "&" (each a reference that never ends)
// against a plain copy of the same text, character by character; best of
// three each.
void ampersands()
{
    const QString text(1000 * 1000, QLatin1Char('&'));
    double strip = 1e9, copy = 1e9;
    qint64 kept = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        kept += qvintake::StripTags(text).size();
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        strip = std::min(strip, d.count());
        start = std::chrono::steady_clock::now();
        QString out;
        out.reserve(text.size());
        for (const QChar c : text)
            out.append(c);
        kept += out.size();
        d = std::chrono::steady_clock::now() - start;
        copy = std::min(copy, d.count());
    }
    std::printf("  %-10s   1.0 MB  StripTags %8.4f s  plain copy %8.4f s  ratio %.1fx (kept %lld characters)\n",
                "Big/amp", strip, copy, strip / copy, (long long)kept / 6);
}

// `only`: the one case to run ("vcard", "ics" or "csv"), or null for all.
void run(const char* only)
{
    struct Case {
        const char* name;
        Format format;
        const char* file;
        const char* table;
    };
    const Case cases[] = {{"Big/vcard", Format::Cards, "big.vcf", "Contacts"},
                          {"Big/ics", Format::Events, "big.ics", "Agenda"},
                          {"Big/csv", Format::Csv, "big.csv", "Projects"},
                          {"Big/txt", Format::Text, "big.txt", "Notes"}};
    std::printf("\n50 MB files (one import each, fresh table; memory above what the process held before):\n");
    for (const Case& c : cases) {
        if (only && QByteArray(c.name) != QByteArray("Big/") + only)
            continue;
        const QString fileName = theEnv->dir.filePath(QString::fromLatin1(c.file));
        qint64 size = 0;
        {
            const QByteArray bytes = c.format == Format::Cards    ? cards()
                                     : c.format == Format::Events ? events()
                                     : c.format == Format::Text   ? proseLines()
                                                                  : csvLines();
            QFile f(fileName);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            size = bytes.size();
        }
        qint64 baseItems = 0, items = 0;
        const double base = baseline(c.format, fileName, theEnv->dir.filePath(QStringLiteral("raw.db")), &baseItems);
        malloc_trim(0);
        const qint64 beforeReading = statusKiB("VmRSS:");
        resetPeak();
        const double reading = readOnly(c.format, fileName);
        const double readingMiB = double(statusKiB("VmHWM:") - beforeReading) / 1024;
        malloc_trim(0);
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        const double t = import(c.format, fileName, &items);
        const qint64 peak = statusKiB("VmHWM:");
        theEnv->db->execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(c.table)));
        malloc_trim(0);
        const double boundMiB = 64.0 + 5.0 * double(size) / (1024 * 1024);
        const double growthMiB = double(peak - before) / 1024;
        // A text note has a bound of memory only: its time is told beside the raw write.
        const char* goal = c.format == Format::Text ? "no goal" : t / base <= 3 ? "goal 3x: met" : "goal 3x: NOT MET";
        std::printf("  %-10s %6.1f MB  %8lld items  import %6.2f s (%8.0f/s)  raw SQLite %5.2f s (%8.0f/s)  "
                    "ratio %.2fx (%s)  peak +%.0f MiB (VmHWM %.0f MiB, bound %.0f MiB: %s)%s\n"
                    "  %-10s reading and building the records alone %.2f s (%.2fx raw SQLite), peak +%.0f MiB\n",
                    c.name, double(size) / 1e6, (long long)items, t, double(items) / t, base,
                    double(baseItems) / base, t / base, goal, growthMiB, double(peak) / 1024, boundMiB,
                    growthMiB <= boundMiB ? "met" : "NOT MET", items != baseItems ? "  ITEM COUNTS DIFFER" : "", "", reading, reading / base, readingMiB);
        QFile::remove(fileName);
    }
    if (!only || QByteArray(only) == "amp")
        ampersands();
}

}  // namespace big

int main(int argc, char** argv)
{
    // The notes' RTF is made in a text document, which needs the GUI's application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    theEnv = std::make_unique<Env>();
    if (argc > 1 && qstrcmp(argv[1], "--big") == 0) {
        big::run(argc > 2 ? argv[2] : nullptr);
        theEnv.reset();
        return 0;
    }
    const auto add = [](const char* name, auto function) {
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
    };
    add("ImportBatch/batch", [](benchmark::State& s) { measure<TSQLContacts>(s, Way::Entry, false); });
    add("ImportBatch/entry", [](benchmark::State& s) { measure<TSQLContacts>(s, Way::Entry, true); });
    add("VCard/batch", [](benchmark::State& s) { measure<TSQLContacts>(s, Way::VCard, false); });
    add("VCard/reader", [](benchmark::State& s) { measure<TSQLContacts>(s, Way::VCard, true); });
    add("ICalendar/batch", [](benchmark::State& s) { measure<TSQLAgenda>(s, Way::ICalendar, false); });
    add("ICalendar/reader", [](benchmark::State& s) { measure<TSQLAgenda>(s, Way::ICalendar, true); });
    add("EssentialPim/batch", [](benchmark::State& s) { measure<TSQLContacts>(s, Way::EssentialPim, false); });
    add("EssentialPim/reader", [](benchmark::State& s) { measure<TSQLContacts>(s, Way::EssentialPim, true); });
    const int status = qvbench::runWithRatios(
        argc, argv, "batch",
        {{"ImportBatch/entry", 1.5}, {"VCard/reader", 2}, {"ICalendar/reader", 2}, {"EssentialPim/reader", 3}});
    theEnv.reset();
    return status;
}
