#include "data/codepage.h"

#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; 0 marks the five
// bytes it leaves undefined (they map to the C1 control of the same value).
const char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

int byteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c || (kHigh[i] == 0 && c == 0x80 + i))
            return 0x80 + i;
    return -1;
}

}  // namespace

bool fitsWindows1252(const QString& text)
{
    for (QChar c : text)
        if (byteOf(c.unicode()) < 0)
            return false;
    return true;
}

namespace {

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Stateless, and a leading U+FEFF is a character of the text, not a mark to drop.
QStringDecoder utf8Decoder()
{
    return QStringDecoder(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
}

bool readsAsUtf8(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return false;
    QStringDecoder utf8 = utf8Decoder();
    const QString decoded = utf8.decode(bytes);  // decoding happens on the conversion
    return !utf8.hasError();
}

}  // namespace

QByteArray codePageKeyBytes(const QString& text)
{
    if (!fitsWindows1252(text))
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(char(byteOf(c.unicode())));
    return out;
}

QByteArray toCodePageBytes(const QString& text)
{
    QByteArray bytes = codePageKeyBytes(text);
    // Windows-1252 bytes that the reader would take as UTF-8 would come back
    // as another text: such a text goes as UTF-8, which reads back as itself.
    if (readsAsUtf8(bytes))
        return text.toUtf8();
    return bytes;
}

QString fromCodePageBytes(const QByteArray& bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8 = utf8Decoder();
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError())
        return asUtf8;
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out.append(u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] ? QChar(kHigh[u - 0x80]) : QChar(u));
    }
    return out;
}
