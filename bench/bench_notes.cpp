// A note of about 2 MB of RTF (text in several formats, a merged table per
// section, PNG and JPEG pictures), made here and stored beside the office's
// 10 000 notes (bench/officedata.h), loaded into the notes editor and saved
// into its row through the in-process client, as the notes page does after a
// Yes (the editor's RTF and plain text, one transaction). The baseline is the
// RTF reader and writer alone on the same bytes in the same run.
// Run: build/bench/bench_notes   (the goal: editor at most 1.5x rtf)

#include "records/noteslogic.h"
#include "richedit/richeditorform.h"
#include "bench/benchpictures.h"
#include "bench/benchserved.h"
#include "bench/officedata.h"
#include "bench/ratioreporter.h"
#include "data/records.h"
#include "platform/richtext/richtext.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

using qvbench::encoded;
using qvbench::picture;

const char* const kWords[] = {"invoice", "project", "meeting", "Città", "über", "façade", "agenda",
                              "€", "contract", "naïve", "deadline", "Łódź", "report", "customer"};

QByteArray makeNote()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(QColor(200, 20, 20));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.com/page"));
    link.setFontUnderline(true);
    const QTextCharFormat* formats[] = {&plain, &bold, &red, &link};
    int seed = 0;
    for (int section = 0; section < 76; ++section) {
        c.insertBlock();
        c.insertText(QStringLiteral("Section %1").arg(section), bold);
        for (int para = 0; para < 20; ++para) {
            c.insertBlock();
            for (int run = 0; run < 12; ++run) {
                QString text;
                for (int w = 0; w < 6; ++w)
                    text += QString::fromUtf8(kWords[(seed++ * 7 + w) % std::size(kWords)]) + u' ';
                c.insertText(text, *formats[(seed + run) % std::size(formats)]);
            }
        }
        QTextTable* table = c.insertTable(6, 4);
        table->mergeCells(0, 0, 1, 2);
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 4; ++col)
                table->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("cell %1.%2").arg(r).arg(col));
        c.movePosition(QTextCursor::End);
        if (section % 6 == 0)
            c.insertImage(*richtext::addPicture(&doc, encoded(picture(section), section % 12 ? "PNG" : "JPG")));
    }
    return richtext::writeRtf(&doc);
}

struct Env {
    Env()
    {
        rtf = makeNote();
        qvbench::FillOffice(*served.db);
        TSQLNotes note;
        note.Parent = -1;
        note.Kind = qvnotes::kNote;
        note.Title = QStringLiteral("big");
        note.Note = QString::fromLatin1(rtf);
        id = served.db->add(note);
        served.serve();
    }
    qvbench::ServedDatabase served;
    QByteArray rtf;
    qint64 id = 0;
    TRichEditorForm editor;
};
Env* env = nullptr;

void BM_Editor(benchmark::State& state)
{
    for (auto _ : state) {
        const std::optional<QString> stored = qvnotes::ReadNote(*env->served.client, env->id);
        env->editor.LoadRtf(*stored);
        const bool saved = qvnotes::SaveNote(*env->served.client, env->id, env->editor.Rtf(), env->editor.PlainText());
        if (!saved)
            state.SkipWithError("save failed");
    }
    state.counters["MB"] = double(env->rtf.size()) / 1e6;
}

void BM_Rtf(benchmark::State& state)
{
    for (auto _ : state) {
        QTextDocument doc;
        richtext::readRtf(env->rtf, &doc);
        benchmark::DoNotOptimize(richtext::writeRtf(&doc).size());
    }
    state.counters["MB"] = double(env->rtf.size()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    env = new Env;
    benchmark::RegisterBenchmark("note_2mb/editor", BM_Editor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
    benchmark::RegisterBenchmark("note_2mb/rtf", BM_Rtf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
    return qvbench::runWithRatios(argc, argv, "rtf");
}
