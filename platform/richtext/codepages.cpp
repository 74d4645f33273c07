/*
 * Turns the bytes of RTF text runs into Unicode by Windows or Mac code page, and maps RTF font
 * charsets to code pages. Windows-1252 is decoded from a local table, which windows1252Byte also
 * searches in reverse. Other code pages go through Qt converters that CodePageDecoder opens once
 * per code page and keeps in a map. A code page with no converter falls back to Mac Roman if it is
 * a Mac one, and to the Windows-1252 table otherwise.
 */
#include "platform/richtext/codepages.h"

#include <QList>
#include <QStringDecoder>

namespace richtext {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five bytes it
// leaves undefined keep the C1 control of the same value.
const char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void decode1252(const char* bytes, qsizetype size, QString& out)
{
    // Appends rather than replaces. The string grows by exactly size code units, one per byte, and
    // only that new tail is written.
    const qsizetype at = out.size();
    out.resize(at + size);
    QChar* dst = out.data() + at;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t(b));
    }
}

// Names under which Qt's converters know the code pages that RTF files use.
QList<const char*> namesOf(int codePage)
{
    switch (codePage) {
    case 437: return {"IBM437", "cp437"};
    case 850: return {"IBM850", "cp850"};
    case 874: return {"windows-874", "TIS-620"};
    case 932: return {"windows-932", "Shift_JIS"};
    case 936: return {"windows-936", "GBK"};
    case 949: return {"windows-949", "EUC-KR"};
    case 950: return {"windows-950", "Big5"};
    case 1361: return {"johab"};
    case 10000: return {"macintosh", "x-mac-roman"};
    // The Mac code pages of old TextEdit and Word files. Where the platform
    // has no Mac converter the CJK ones take the encoding they extend.
    case 10001: return {"x-mac-japanese", "Shift_JIS"};
    case 10002: return {"x-mac-trad-chinese", "Big5"};
    case 10003: return {"x-mac-korean", "EUC-KR"};
    case 10004: return {"x-mac-arabic"};
    case 10005: return {"x-mac-hebrew"};
    case 10006: return {"x-mac-greek"};
    case 10007: return {"x-mac-cyrillic"};
    case 10008: return {"x-mac-simp-chinese", "GB2312"};
    case 10021: return {"x-mac-thai", "TIS-620"};
    case 10029: return {"x-mac-centraleurroman", "x-mac-ce"};
    case 10079: return {"x-mac-icelandic"};
    case 10081: return {"x-mac-turkish"};
    case 65001: return {"UTF-8"};
    default: break;
    }
    // The nine Windows code pages 1250 to 1258 are contiguous, so the name is picked by offset:
    // 1251 gives names[1], windows-1251.
    if (codePage >= 1250 && codePage <= 1258) {
        static const char* const names[] = {"windows-1250", "windows-1251", "windows-1252",
                                            "windows-1253", "windows-1254", "windows-1255",
                                            "windows-1256", "windows-1257", "windows-1258"};
        return {names[codePage - 1250]};
    }
    return {};
}

}  // namespace

int codePageOfCharset(int charset)
{
    // 42 and 0 are not converter code pages. decode passes 42's bytes through unchanged and reads
    // 0 as Windows-1252; 0 is returned for charset 1 and for any unlisted value.
    switch (charset) {
    case 0: return 1252;  // ANSI is Windows-1252, whatever the document's code page
    case 2: return 42;    // symbol fonts: the bytes are glyph numbers
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

int windows1252Byte(char16_t c)
{
    // Below 0x80 and from 0xA0 to 0xFF the byte equals the code point. Anything else is searched
    // in the table: a character at index i gives 0x80 + i, and one not in the table gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c)
            return 0x80 + i;
    return -1;
}

CodePageDecoder::CodePageDecoder() = default;
CodePageDecoder::~CodePageDecoder() = default;

QStringDecoder* CodePageDecoder::converterFor(int codePage)
{
    // Results are cached per code page, failures included. A null pointer is stored too, so a code
    // page with no converter is not looked up again on every run.
    auto it = converters_.find(codePage);
    if (it != converters_.end())
        return it->second.get();
    std::unique_ptr<QStringDecoder> found;
    // Names are tried in order, the Windows or Mac name first and the encoding it extends second;
    // the first one Qt accepts is kept.
    for (const char* name : namesOf(codePage)) {
        auto d = std::make_unique<QStringDecoder>(name, QStringDecoder::Flag::Stateless);
        if (d->isValid()) {
            found = std::move(d);
            break;
        }
    }
    // A Mac code page the platform cannot convert is read as Mac Roman.
    if (!found && codePage > 10000 && codePage < 10100)
        found = std::make_unique<QStringDecoder>("macintosh", QStringDecoder::Flag::Stateless);
    return converters_.emplace(codePage, std::move(found)).first->second.get();
}

void CodePageDecoder::decode(int codePage, const char* bytes, qsizetype size, QString& out)
{
    if (size <= 0)
        return;
    // A pure ASCII run reads the same in every code page handled here, so it is appended without
    // choosing a converter.
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        out.append(QLatin1String(bytes, size));
        return;
    }
    if (codePage == 42) {  // symbol fonts
        out.append(QLatin1String(bytes, size));
        return;
    }
    // A null converter falls through to the Windows-1252 table below, so each byte still yields
    // one character. This happens for a code page with no names that is outside the Mac range.
    if (codePage != 1252 && codePage != 0) {
        if (QStringDecoder* d = converterFor(codePage)) {
            out.append(d->decode(QByteArrayView(bytes, size)));
            // Resetting after every call keeps each run decoded on its own, so one run's bytes
            // never affect the next.
            d->resetState();
            return;
        }
    }
    decode1252(bytes, size, out);
}

}  // namespace richtext
