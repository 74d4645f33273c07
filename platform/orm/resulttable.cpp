#include "platform/orm/resulttable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace orm {

namespace {
const QChar kBlobMarker(0xFFF0);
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
    QJsonArray fields;
    for (const QString& c : columns_)
        fields.append(c);
    QJsonArray values;
    for (const QVariantList& r : rows_) {
        QJsonArray row;
        for (const QVariant& v : r)
            row.append(variantToJson(v));
        values.append(row);
    }
    QJsonObject o;
    o.insert(QStringLiteral("fields"), fields);
    o.insert(QStringLiteral("rowCount"), int(rows_.size()));
    o.insert(QStringLiteral("values"), values);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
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
