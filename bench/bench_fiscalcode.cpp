// Opening the fiscal-code calculator against the two raw SELECTs of its
// lists, in one run, over a reference database of the real size (7 900
// municipalities in name order, some sharing a name, and 280 foreign states):
//   raw     both lists' queries stepped with SQLite's C API, every column read
//           (baseline);
//   window  the calculator window created, ready to use: its layout, the
//           foreign states read; the municipalities are read when first
//           asked for (search measures that);
//   empty   the window created without a reference database (its own
//           share: layout and controls);
//   lists   both lists read, sorted and marked, without a window;
//   search  the window created and shown, the municipality list dropped
//           down (read, sorted and marked at this first use), a name typed
//           into it to move to the first match, and the list closed again:
//           what a person does to pick a birth place.
// Each variant alternates with the raw one and reports its best round.
// Run: build/bench/bench_fiscalcode   (the goal: window at most 1.5x raw; search is
// reported to show that dropping down and searching the full list costs no more
// than a few times the raw read)

#include "bench/pageload.h"
#include "data/models.h"
#include "data/records.h"
#include "platform/orm/database.h"
#include "contacts/fiscalcodeform.h"
#include "contacts/fiscalcode.h"

#include <QComboBox>
#include <QAbstractItemView>
#include <QTest>
#include <QTemporaryDir>

#include <memory>

namespace {

struct Env {
    Env()
    {
        model = CreateArchiveModel();
        archive = orm::Database::open(dir.filePath(QStringLiteral("archive.db")), *model, {});
        archive->completeSchema();
        archive->beginTransaction();
        for (int i = 0; i < 7900; ++i) {
            TSQLComuni c;
            // In name order, as the shipped file holds them; one name in forty
            // is shared by two provinces.
            c.comune = QStringLiteral("COMUNE DI PROVA %1").arg(i % 40 == 1 ? i - 1 : i, 4, 10, QLatin1Char('0'));
            c.provincia = QStringLiteral("P%1").arg(QChar(u'A' + i % 2));
            c.codice_catastale = QStringLiteral("%1%2").arg(QChar(u'A' + i / 1000)).arg(i % 1000, 3, 10, QLatin1Char('0'));
            archive->add(c);
        }
        for (int i = 0; i < 280; ++i) {
            TSQLPaesi_Esteri s;
            s.paese = QStringLiteral("STATO %1").arg(i);
            s.codice_catastale = QStringLiteral("Z%1").arg(i + 100);
            archive->add(s);
        }
        archive->commit();
    }
    QTemporaryDir dir;
    std::unique_ptr<TSQLModel> model;
    std::unique_ptr<orm::Database> archive;
};

std::unique_ptr<Env> theEnv;

qint64 raw()
{
    return qvbench::StepAll(theEnv->archive->handle(), QStringLiteral("SELECT paese FROM Paesi_Esteri")) +
           qvbench::StepAll(theEnv->archive->handle(),
                            QStringLiteral("SELECT comune, provincia, codice_catastale FROM Comuni"));
}

qint64 window()
{
    TFiscalCodeForm form(theEnv->archive.get());
    return form.findChild<QComboBox*>(QStringLiteral("cmbCountry"))->count();
}

qint64 empty()
{
    TFiscalCodeForm form(nullptr);
    return 1;
}

qint64 lists()
{
    return qint64(qvfiscal::LoadPlaceLists(*theEnv->archive)->municipalities.size());
}

qint64 search()
{
    TFiscalCodeForm form(theEnv->archive.get());
    form.resize(840, 640);
    form.show();
    auto* city = form.findChild<QComboBox*>(QStringLiteral("cmbCity"));
    city->showPopup();
    QTest::keyClicks(city->view(), QStringLiteral("FORLI"));
    const qint64 found = city->view()->currentIndex().row();
    city->hidePopup();
    return found + qint64(form.PlaceLists().municipalities.size());
}

}  // namespace

int main(int argc, char** argv)
{
    // Each case's kind is the load itself.
    using Load = qint64 (*)();
    return qvbench::RunPageBench<Load>(
        argc, argv, "raw",
        {{"FiscalCodeOpen/raw", &raw, &raw},
         {"FiscalCodeOpen/window", &window, &raw},
         {"FiscalCodeOpen/empty", &empty, &raw},
         {"FiscalCodeOpen/lists", &lists, &raw},
         {"FiscalCodeOpen/search", &search, &raw}},
        [] {
            theEnv = std::make_unique<Env>();
            return [](Load load) { return load(); };
        },
        [] { theEnv.reset(); }, {.iterations = 3});
}
