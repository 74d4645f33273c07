#include "import/importfile.h"

#include "data/codepage.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace qvintake {

bool ReadImportFile(const QString& fileName, QByteArray* bytes, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    if (file.size() > kMaxImportFileBytes) {
        *error = QStringLiteral("%1: the file is larger than %2 MiB.").arg(fileName).arg(kMaxImportFileBytes >> 20);
        return false;
    }
    // A file that grows while it is read is cut at the limit and refused.
    *bytes = file.read(kMaxImportFileBytes + 1);
    if (bytes->size() > kMaxImportFileBytes) {
        *error = QStringLiteral("%1: the file is larger than %2 MiB.").arg(fileName).arg(kMaxImportFileBytes >> 20);
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

QString DecodeFileText(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (bytes.size() >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        QStringDecoder utf16(p[0] == 0xFF ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16.decode(bytes.mid(2));
    }
    if (bytes.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return fromCodePageBytes(bytes.mid(3));
    return fromCodePageBytes(bytes);
}

QString UnfoldLines(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            qsizetype next = i + 1;
            if (c == QLatin1Char('\r') && next < n && text[next] == QLatin1Char('\n'))
                ++next;
            if (next < n && (text[next] == QLatin1Char(' ') || text[next] == QLatin1Char('\t'))) {
                i = next;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString Unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        switch (next.unicode()) {
        case ',':
        case ';':
        case ':':
        case '\\':
            out += next;
            ++i;
            break;
        case 'n':
        case 'N':
            out += QLatin1Char('\n');
            ++i;
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

}  // namespace qvintake
