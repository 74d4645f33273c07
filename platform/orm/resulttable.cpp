#include "platform/orm/resulttable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace orm {

namespace {
const QChar kBlobMarker(0xFFF0);
}

void appendJsonString(QByteArray& out, const char* p, qsizetype n)
{
    static const char* const hex = "0123456789abcdef";
    out.append('"');
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(p + start, i - start);
        start = i + 1;
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: {
            const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(esc, 6);
        }
        }
    }
    out.append(p + start, n - start);
    out.append('"');
}

void appendJsonValue(QByteArray& out, const QVariant& v)
{
    if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString)) {
        out.append("null");
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: out.append(v.toBool() ? '1' : '0'); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: out.append(QByteArray::number(v.toLongLong())); return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            out.append("null");
        else
            out.append(QByteArray::number(d, 'g', 17));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = "\xef\xbf\xb0" + v.toByteArray().toBase64();  // U+FFF0, then Base64
        appendJsonString(out, b.constData(), b.size());
        return;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        appendJsonString(out, u.constData(), u.size());
    }
    }
}

QJsonValue variantToJson(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        if (v.typeId() == QMetaType::QString)
            return QString();
        return QJsonValue(QJsonValue::Null);
    }
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QByteArray: return QString(kBlobMarker) + QString::fromLatin1(v.toByteArray().toBase64());
    default: return v.toString();
    }
}

QVariant jsonToVariant(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QVariant();
    case QJsonValue::Bool: return QVariant(qint64(v.toBool() ? 1 : 0));
    case QJsonValue::Double: {
        // JSON numbers are doubles; whole ones within 2^53 come back as integers.
        const double d = v.toDouble();
        if (d == double(qint64(d)) && d >= -9007199254740992.0 && d <= 9007199254740992.0)
            return QVariant(qint64(d));
        return QVariant(d);
    }
    case QJsonValue::String: {
        const QString s = v.toString();
        if (s.startsWith(kBlobMarker))
            return QVariant(QByteArray::fromBase64(s.mid(1).toLatin1()));
        return QVariant(s);
    }
    default: return QVariant(QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
    }
}

int ResultTable::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ResultTable::text(int row, int col) const { return value(row, col).toString(); }
qint64 ResultTable::int64(int row, int col) const { return value(row, col).toLongLong(); }

QString ResultTable::text(int row, const QString& column) const
{
    const int c = columnIndex(column);
    return c < 0 ? QString() : text(row, c);
}

qint64 ResultTable::int64(int row, const QString& column) const
{
    const int c = columnIndex(column);
    return c < 0 ? 0 : int64(row, c);
}

QByteArray ResultTable::toJson() const
{
    QByteArray out;
    out.reserve(64 + qsizetype(rows_.size()) * columns_.size() * 16);
    out.append("{\"fields\":[");
    for (int c = 0; c < columns_.size(); ++c) {
        if (c)
            out.append(',');
        const QByteArray u = columns_[c].toUtf8();
        appendJsonString(out, u.constData(), u.size());
    }
    out.append("],\"rowCount\":").append(QByteArray::number(qsizetype(rows_.size()))).append(",\"values\":[");
    for (size_t r = 0; r < rows_.size(); ++r) {
        out.append(r ? ",[" : "[");
        const QVariantList& row = rows_[r];
        for (int c = 0; c < row.size(); ++c) {
            if (c)
                out.append(',');
            appendJsonValue(out, row[c]);
        }
        out.append(']');
    }
    out.append("]}");
    return out;
}

bool ResultTable::fromJson(const QByteArray& json, ResultTable* out)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    QStringList cols;
    for (const QJsonValue& f : o.value(QStringLiteral("fields")).toArray())
        cols << f.toString();
    std::vector<QVariantList> rows;
    const QJsonArray values = o.value(QStringLiteral("values")).toArray();
    rows.reserve(size_t(values.size()));
    for (const QJsonValue& rv : values) {
        const QJsonArray ra = rv.toArray();
        if (ra.size() != cols.size())
            return false;
        QVariantList row;
        row.reserve(ra.size());
        for (const QJsonValue& v : ra)
            row.append(jsonToVariant(v));
        rows.push_back(std::move(row));
    }
    *out = ResultTable(std::move(cols), std::move(rows));
    return true;
}

}  // namespace orm
