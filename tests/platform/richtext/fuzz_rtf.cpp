// libFuzzer target: any bytes read as RTF must neither crash nor hang the
// reader, the layout, the plain text or the writer, and what the writer
// makes of the document must read back to the same text.

#include "platform/richtext/richtext.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTextDocument doc;
    if (!richtext::readRtf(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &doc))
        return 0;
    doc.setTextWidth(400);
    (void)doc.size();
    const QString text = richtext::plainText(&doc);
    const QByteArray rtf = richtext::writeRtf(&doc);
    QTextDocument again;
    if (!richtext::readRtf(rtf, &again)) {
        std::fprintf(stderr, "the writer's RTF did not read\n");
        std::abort();
    }
    if (richtext::plainText(&again) != text) {
        std::fprintf(stderr, "plain text changed after writing and reading:\n%s\n---\n%s\n",
                     qPrintable(text), qPrintable(richtext::plainText(&again)));
        std::abort();
    }
    return 0;
}
