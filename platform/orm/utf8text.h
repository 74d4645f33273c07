#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace orm {

// The text of a value's UTF-8 bytes, exactly. QString::fromUtf8 drops a
// leading U+FEFF (read as a byte-order mark), which would lose the first
// character of a text that begins with it; here it is kept.
inline QString utf8Text(const char* utf8, qsizetype size)
{
    if (size >= 3 && utf8[0] == '\xEF' && utf8[1] == '\xBB' && utf8[2] == '\xBF') {
        QStringDecoder keepingMark(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return keepingMark.decode(QByteArrayView(utf8, size));
    }
    return QString::fromUtf8(utf8, size);
}

inline QString utf8Text(const QByteArray& utf8) { return utf8Text(utf8.constData(), utf8.size()); }

// The JSON text for Qt's parser, which drops a U+FEFF that opens a string as
// it stands: each one inside the JSON written as the escape \ufeff,
// which it keeps. A mark before the JSON itself stays as it is.
inline QByteArray marksEscaped(const QByteArray& json)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    const qsizetype from = json.startsWith(mark) ? mark.size() : 0;
    if (json.indexOf(mark, from) < 0)
        return json;
    QByteArray out = json.left(from);
    out += json.mid(from).replace(mark, QByteArrayLiteral("\\ufeff"));
    return out;
}

}  // namespace orm
