#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QJsonValue>
#include <QVariant>

#include <vector>

namespace orm {

// The rows a list query answered: named columns and values as SQLite typed
// them (qint64, double, QString, QByteArray, or invalid for NULL).
class ResultTable {
public:
    ResultTable() = default;
    ResultTable(QStringList columns, std::vector<QVariantList> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}

    const QStringList& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return int(rows_.size()); }
    // Index of a column by name, without regard to case; -1 when absent.
    int columnIndex(const QString& name) const;

    const QVariant& value(int row, int col) const { return rows_[size_t(row)][col]; }
    QString text(int row, int col) const;
    qint64 int64(int row, int col) const;
    QString text(int row, const QString& column) const;
    qint64 int64(int row, const QString& column) const;
    const std::vector<QVariantList>& rows() const { return rows_; }
    std::vector<QVariantList>& rows() { return rows_; }

    // The wire form: {"fields":[...],"rowCount":n,"values":[[...],...]}.
    // Blobs travel as Base64 texts behind the marker "\uFFF0".
    QByteArray toJson() const;
    static bool fromJson(const QByteArray& json, ResultTable* out);

    bool operator==(const ResultTable& o) const { return columns_ == o.columns_ && rows_ == o.rows_; }
    bool operator!=(const ResultTable& o) const { return !(*this == o); }

private:
    QStringList columns_;
    std::vector<QVariantList> rows_;
};

// Writes JSON text straight into a buffer: the wire forms are made for every
// request, and building a QJsonDocument first costs more than the query.
void appendJsonString(QByteArray& out, const char* utf8, qsizetype size);
void appendJsonValue(QByteArray& out, const QVariant& v);

// Conversion of single values to and from JSON, shared by the wire forms.
QJsonValue variantToJson(const QVariant& v);
QVariant jsonToVariant(const QJsonValue& v);

}  // namespace orm
