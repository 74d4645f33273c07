// The RTF reader and writer on a document of about 5 MB of RTF (text in many
// formats, tables, PNG and JPEG pictures), made here. The baseline is Qt's own
// rich-text format, HTML, read and written for the same document in the same
// run. Throughput is shown as bytes per second of RTF (for HTML, of HTML).
// Run: build/bench/bench_rtf

#include "bench/benchpictures.h"
#include "bench/ratioreporter.h"
#include "platform/richtext/richtext.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

using qvbench::encoded;
using qvbench::picture;

const char* const kWords[] = {"invoice", "project", "meeting", "Città", "über", "façade", "agenda",
                              "€", "contract", "naïve", "deadline", "Łódź", "report", "customer"};

// About 5 MB once written as RTF.
void build(QTextDocument& doc)
{
    // The cursor appends to the end of the document, so each block inserted below follows the one
    // before it.
    QTextCursor c(&doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italicRed;
    italicRed.setFontItalic(true);
    italicRed.setForeground(QColor(200, 20, 20));
    QTextCharFormat serif;
    serif.setFontFamilies({QStringLiteral("Liberation Serif")});
    serif.setFontPointSize(13);
    QTextCharFormat linkFormat;
    linkFormat.setAnchor(true);
    linkFormat.setAnchorHref(QStringLiteral("https://example.com/page"));
    linkFormat.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    // The five character formats are used in rotation by the runs below.
    const QTextCharFormat* formats[] = {&plain, &bold, &italicRed, &serif, &linkFormat};

    // The counter goes up once per word and picks both the words and the formats. For example, the
    // first run uses indices 0, 8 and 2, giving "invoice", "contract" and "meeting". After its six
    // words the counter is 6, so the format index is (6+0)%5 = 1, which is bold.
    int seed = 0;
    for (int section = 0; section < 190; ++section) {
        QTextBlockFormat heading;
        heading.setHeadingLevel(2);
        c.insertBlock(heading);
        c.insertText(QStringLiteral("Section %1").arg(section), bold);
        for (int para = 0; para < 20; ++para) {
            QTextBlockFormat bf;
            bf.setAlignment(para % 4 == 3 ? Qt::AlignJustify : Qt::AlignLeft);
            bf.setLeftMargin(para % 5 == 0 ? 20 : 0);
            c.insertBlock(bf);
            for (int run = 0; run < 12; ++run) {
                QString text;
                for (int w = 0; w < 6; ++w)
                    text += QString::fromUtf8(kWords[(seed++ * 7 + w) % std::size(kWords)]) + u' ';
                c.insertText(text, *formats[(seed + run) % std::size(formats)]);
            }
        }
        QTextTableFormat tf;
        tf.setCellPadding(2);
        tf.setBorder(1);
        // Each section ends in a 6×4 table whose first two cells of row 0 are merged into one.
        QTextTable* table = c.insertTable(6, 4, tf);
        table->mergeCells(0, 0, 1, 2);
        // Text is inserted at every (row, column) pair, so the text for cell 0.1 goes through
        // cellAt into the merged cell.
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 4; ++col)
                table->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("cell %1.%2 %3").arg(r).arg(col).arg(kWords[(r + col) % std::size(kWords)]));
        // Inserting a table leaves the cursor inside its first cell, so the cursor moves to the
        // end; otherwise the next section would start inside the table.
        c.movePosition(QTextCursor::End);
        // Sections 0, 12, … 180 get a picture: 16 in all, JPEG at multiples of 24 (8 of them) and
        // PNG for the other 8.
        if (section % 12 == 0) {
            const bool jpeg = section % 24 == 0;
            auto image = richtext::addPicture(&doc, encoded(picture(section), jpeg ? "JPG" : "PNG"));
            c.insertImage(*image);
        }
    }
}

struct Corpus {
    QTextDocument doc;
    QByteArray rtf;
    QString html;
};

// The corpus is built and serialized once, on first use, before any timed loop. It is never
// deleted, so it lives until the process exits.
Corpus& corpus()
{
    static Corpus* c = [] {
        auto* k = new Corpus;
        build(k->doc);
        k->rtf = richtext::writeRtf(&k->doc);
        k->html = k->doc.toHtml();
        return k;
    }();
    return *c;
}

void BM_Read(benchmark::State& state, bool rtf)
{
    const Corpus& k = corpus();
    for (auto _ : state) {
        // Each round reads into a fresh, empty document.
        QTextDocument doc;
        if (rtf)
            richtext::readRtf(k.rtf, &doc);
        else
            doc.setHtml(k.html);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    // The RTF input is counted in bytes; the HTML input is counted in its UTF-8 bytes.
    state.SetBytesProcessed(state.iterations() * (rtf ? k.rtf.size() : k.html.toUtf8().size()));
    state.counters["MB"] = double(rtf ? k.rtf.size() : k.html.toUtf8().size()) / 1e6;
}

void BM_Write(benchmark::State& state, bool rtf)
{
    const Corpus& k = corpus();
    qsizetype size = 0;
    for (auto _ : state) {
        if (rtf) {
            const QByteArray out = richtext::writeRtf(&k.doc);
            size = out.size();
        } else {
            const QString out = k.doc.toHtml();
            size = out.size();
        }
        benchmark::DoNotOptimize(size);
    }
    // The output size from the last round stands for every round, since the document never
    // changes.
    state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK_CAPTURE(BM_Read, rtf, true)->Name("read_5mb/rtf")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(BM_Read, html, false)->Name("read_5mb/qt_html")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(BM_Write, rtf, true)->Name("write_5mb/rtf")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(BM_Write, html, false)->Name("write_5mb/qt_html")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv)
{
    // An offscreen platform is set so the benchmark runs without a display; a value already set by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The RTF results are reported against the runs named qt_html.
    return qvbench::runWithRatios(argc, argv, "qt_html");
}
