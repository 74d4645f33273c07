#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QJsonValue>
#include <QVariant>

#include <vector>

namespace orm {

// One column of a result table: its values in one array of their type
// (integers, reals, texts or blobs) and the rows that hold NULL marked
// beside it. A column whose rows hold values of different types (an
// expression, a column without a declared type) keeps each value as it is.
// A list of 100 000 rows is then a few arrays instead of 100 000 lists of
// variants, and a page reads a column's texts without a variant between.
class ResultColumn {
public:
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob, Mixed };

    Kind kind() const { return kind_; }
    int size() const { return size_; }

    // NULL in that row (no value at all; an empty text is a value).
    bool isNull(int row) const;
    // The value as SQLite typed it: NULL → invalid, integer → qint64, real →
    // double, text → QString, blob → QByteArray.
    QVariant value(int row) const;
    // The value converted as QVariant converts it: NULL is 0 or the empty
    // text. A column of that type answers without any conversion.
    qint64 int64(int row) const;
    double real(int row) const;
    QString text(int row) const;
    QByteArray blob(int row) const;

    void reserve(int rows);
    void appendNull();
    void append(qint64 v);
    void append(double v);
    void append(QString v);
    void append(QByteArray v);
    // By the value's type: invalid (or a null one that is not a text) is
    // NULL, whole numbers and truth values are integers, and a type the
    // others do not name is kept as it is.
    void append(const QVariant& v);

    // The wire form of one value (see ResultTable::toJson).
    void appendJson(QByteArray& out, int row) const;

    bool operator==(const ResultColumn& o) const;
    bool operator!=(const ResultColumn& o) const { return !(*this == o); }

private:
    // Makes the column take values of this kind from now on: a column of
    // NULLs becomes one of that type, another type makes it mixed.
    void take(Kind k);
    void markNull();  // the row just appended is NULL
    bool nullAt(int row) const { return !nulls_.empty() && nulls_[size_t(row)]; }

    Kind kind_ = Kind::Null;
    int size_ = 0;
    std::vector<bool> nulls_;  // empty until a row is NULL
    std::vector<qint64> ints_;
    std::vector<double> reals_;
    std::vector<QString> texts_;
    std::vector<QByteArray> blobs_;
    std::vector<QVariant> mixed_;
};

// The rows a list query answered: named columns, each one a ResultColumn.
// column(c) is the way to the values; value(), text() and int64() by row
// and column are its shorthands.
class ResultTable {
public:
    ResultTable() = default;
    // Columns without rows, to be filled by appending to each column and
    // then ending the row.
    explicit ResultTable(QStringList columns);
    // A table of values given by row (small tables built by hand).
    ResultTable(QStringList columns, const std::vector<QVariantList>& rows);

    const QStringList& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return rows_; }
    // Index of a column by name, without regard to case; -1 when absent.
    int columnIndex(const QString& name) const;

    const ResultColumn& column(int col) const { return data_[size_t(col)]; }

    QVariant value(int row, int col) const { return column(col).value(row); }
    QString text(int row, int col) const { return column(col).text(row); }
    qint64 int64(int row, int col) const { return column(col).int64(row); }
    QString text(int row, const QString& column) const;
    qint64 int64(int row, const QString& column) const;
    // One row's values, as value() gives them.
    QVariantList row(int row) const;

    // Filling: one value appended to every column, then the row ended.
    ResultColumn& editColumn(int col) { return data_[size_t(col)]; }
    void endRow() { ++rows_; }
    void appendRow(const QVariantList& values);
    void reserve(int rows);

    // The wire form: {"fields":[...],"rowCount":n,"values":[[...],...]}.
    // Blobs travel as Base64 texts behind the marker "\uFFF0".
    QByteArray toJson() const;
    // Reads the wire form straight into the columns, without a general JSON
    // document; false for anything else.
    static bool fromJson(const QByteArray& json, ResultTable* out);

    bool operator==(const ResultTable& o) const
    {
        return rows_ == o.rows_ && columns_ == o.columns_ && data_ == o.data_;
    }
    bool operator!=(const ResultTable& o) const { return !(*this == o); }

private:
    QStringList columns_;
    std::vector<ResultColumn> data_;
    int rows_ = 0;
};

// Writes JSON text straight into a buffer: the wire forms are made for every
// request, and building a QJsonDocument first costs more than the query.
void appendJsonString(QByteArray& out, const char* utf8, qsizetype size);
void appendJsonValue(QByteArray& out, const QVariant& v);
// A value of each type as the wire form writes it: a real that is not finite
// as null, a blob as the marker and Base64.
void appendJsonInteger(QByteArray& out, qint64 v);
void appendJsonReal(QByteArray& out, double d);
void appendJsonBlob(QByteArray& out, const char* bytes, qsizetype size);
// The wire form of a table whose rows are written already, each one "[...]"
// and joined by commas.
QByteArray wireTable(const QStringList& columns, qsizetype rowCount, const QByteArray& rows);

// Conversion of single values to and from JSON, shared by the wire forms.
QJsonValue variantToJson(const QVariant& v);
QVariant jsonToVariant(const QJsonValue& v);

}  // namespace orm
