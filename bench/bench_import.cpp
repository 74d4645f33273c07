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
// Run: build/bench/bench_import

#include "bench/benchserved.h"
#include "bench/ratioreporter.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "import/entrytransport.h"
#include "import/essentialpim.h"
#include "import/firebird.h"
#include "import/filewriters.h"
#include "import/importsteps.h"
#include "platform/orm/inprocessentry.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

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

QByteArray vCardFile()
{
    QByteArray file;
    for (int i = 0; i < kContacts; ++i)
        file += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cognome%1;Nome%1;;;\r\nFN:Nome%1 Cognome%1\r\n"
                               "ORG:Societ\u00E0 %2;Vendite\r\nitem1.TEL;TYPE=CELL;TYPE=VOICE:333 %1\r\n"
                               "EMAIL;TYPE=INTERNET:user%1@example.com\r\n"
                               "ADR;TYPE=HOME:;;Via Roma %1;Citt\u00E0;RM;00100;Italia\r\nEND:VCARD\r\n")
                    .arg(i)
                    .arg(i % 700)
                    .toUtf8();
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    theEnv = std::make_unique<Env>();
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
    const int status = qvbench::runWithRatios(argc, argv, "batch");
    theEnv.reset();
    return status;
}
