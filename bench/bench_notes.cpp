// A note of about 2 MB of RTF (text in several formats, a merged table per
// section, PNG and JPEG pictures), made here and stored beside the office's
// 10 000 notes (bench/officedata.h), loaded into the notes editor and saved
// into its row through the in-process client, as the notes page does after a
// Yes (the editor's RTF and plain text, one transaction). The baseline is the
// RTF reader and writer alone on the same bytes in the same run; each round
// trip alternates with it and reports its best round.
// Run: build/bench/bench_notes   (the goal: editor at most 1.5x rtf)

#include "records/noteslogic.h"
#include "richedit/richeditorform.h"
#include "bench/benchpictures.h"
#include "bench/benchserved.h"
#include "bench/officedata.h"
#include "bench/pageload.h"
#include "data/records.h"
#include "platform/richtext/richtext.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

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

std::unique_ptr<Env> env;

enum class Kind { Editor, Rtf };

// One round trip of the note; answers its bytes, or -1 when it failed.
qint64 load(Kind kind)
{
    if (kind == Kind::Rtf) {
        QTextDocument doc;
        richtext::readRtf(env->rtf, &doc);
        benchmark::DoNotOptimize(richtext::writeRtf(&doc).size());
        return env->rtf.size();
    }
    const std::optional<QString> stored = qvnotes::ReadNote(*env->served.client, env->id);
    if (!stored)
        return -1;
    env->editor.LoadRtf(*stored);
    const bool saved = qvnotes::SaveNote(*env->served.client, env->id, env->editor.Rtf(), env->editor.PlainText());
    return saved ? env->rtf.size() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunPageBench<Kind>(
        argc, argv, "rtf", {{"note_2mb/editor", Kind::Editor, Kind::Rtf}, {"note_2mb/rtf", Kind::Rtf, Kind::Rtf}},
        [] {
            env = std::make_unique<Env>();
            return load;
        },
        [] { env.reset(); }, {.iterations = 2, .counter = "bytes"});
}
