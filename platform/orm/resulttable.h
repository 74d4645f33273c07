#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QJsonValue>
#include <QVariant>

#include <memory>
#include <vector>

namespace orm {

class ColumnsSink;
class RepeatedTexts;

// One column of a result table: its values in one array of their type
// (integers, reals, texts or blobs) and the rows that hold NULL marked
// beside it. A column whose rows hold values of different types (an
// expression, a column without a declared type) keeps each value as it is.
// A list of 100 000 rows is then a few arrays instead of 100 000 lists of
// variants, and a page reads a column's texts without a variant between.
//
// Texts stay in the UTF-8 bytes they came in, one block per column: filling
// a column costs a copy of the bytes, and a string is made only for the
// texts a reader asks for (a grid asks for the rows it paints). text() reads
// the bytes as utf8Text does, so a reader sees what a string made at once
// would have held.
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
    // The same text, made once for the texts this column repeats down the
    // rows (names, colours, days): a reader of every row keeps a few strings
    // instead of one per row. `col` names the column in `shared`.
    QString text(int row, RepeatedTexts& shared, int col) const;
    QByteArray blob(int row) const;
    // The stored bytes of a text column's row (empty for NULL); other
    // columns answer an empty view. Valid while the column is.
    QByteArrayView utf8(int row) const
    {
        if (kind_ != Kind::Text)
            return {};
        const size_t r = size_t(row);
        const qsizetype from = r ? textEnds_[r - 1] : 0;
        return QByteArrayView(textBytes_.data() + from, textEnds_[r] - from);
    }
    // How many UTF-16 units text(row) holds, counted on the bytes (exact for
    // valid UTF-8), without making the string.
    qsizetype textLength(int row) const;

    void reserve(int rows);
    void appendNull();
    void append(qint64 v);
    void append(double v);
    void append(QString v);
    // A text given as UTF-8 bytes, kept as they are.
    void appendUtf8(const char* utf8, qsizetype size);
    void append(QByteArray v);
    // By the value's type: invalid (or a null one that is not a text) is
    // NULL, whole numbers and truth values are integers, and a type the
    // others do not name is kept as it is.
    void append(const QVariant& v);

    // The wire form of one value (see ResultTable::toJson).
    void appendJson(QByteArray& out, int row) const;
    // The whole column in the column-by-column wire form (see
    // ResultTable::toColumns), and the column read back from it: false when
    // the bytes from `p` are not a column of `rows` rows, the column then
    // left in no useful state. `p` moves past what was read.
    void appendColumns(QByteArray& out) const;
    bool readColumns(const char*& p, const char* end, int rows);

    bool operator==(const ResultColumn& o) const;
    bool operator!=(const ResultColumn& o) const { return !(*this == o); }

private:
    friend class ResultTable;  // sizes the wire form before writing it, writes it in pieces

    void writeColumns(ColumnsSink& out) const;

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
    std::vector<char> textBytes_;       // every row's text, one after another
    std::vector<qsizetype> textEnds_;   // per row, where its text ends in textBytes_
    std::vector<QByteArray> blobs_;
    std::vector<QVariant> mixed_;
};

// The rows a list query answered: named columns, each one a ResultColumn.
// column(c) is the way to the values; value(), text() and int64() by row
// and column are its shorthands. A copy shares the columns until either side
// is filled further, so a grid can keep the table it shows at no cost.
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

    const ResultColumn& column(int col) const { return (*data_)[size_t(col)]; }

    QVariant value(int row, int col) const { return column(col).value(row); }
    QString text(int row, int col) const { return column(col).text(row); }
    qint64 int64(int row, int col) const { return column(col).int64(row); }
    QString text(int row, const QString& column) const;
    qint64 int64(int row, const QString& column) const;
    // One row's values, as value() gives them.
    QVariantList row(int row) const;

    // Filling: one value appended to every column, then the row ended.
    ResultColumn& editColumn(int col) { return columnsToEdit()[size_t(col)]; }
    void endRow() { ++rows_; }
    void appendRow(const QVariantList& values);
    void reserve(int rows);

    // The wire form: {"fields":[...],"rowCount":n,"values":[[...],...]}.
    // Blobs travel as Base64 texts behind the marker "\uFFF0".
    QByteArray toJson() const;
    // Reads the wire form straight into the columns, without a general JSON
    // document; false for anything else.
    static bool fromJson(const QByteArray& json, ResultTable* out);

    // The column-by-column wire form, the answer's type kColumnsType
    // (docs/PROTOCOL.md): each column's values in one block of their type,
    // so that writing and reading it are copies of the columns' arrays. It
    // keeps every value as the table holds it (a real's every bit, a text's
    // very bytes, a blob of no bytes), where the JSON form turns some into
    // what a reader of JSON would make of them.
    static constexpr const char* kColumnsType = "application/x-quorvel-columns";
    QByteArray toColumns() const;
    // The same bytes as pieces, for a writer that sends them one after
    // another without joining them first: the small parts (counts, names,
    // NULL bitmaps, mixed columns, blobs) made into `parts`, the columns'
    // arrays of numbers and blocks of text pointed to where the table holds
    // them. Valid while this table and `parts` are, unfilled further.
    std::vector<QByteArrayView> toColumnPieces(std::vector<QByteArray>* parts) const;
    // The table of those bytes; false, with `out` untouched, for anything
    // that is not exactly one whole table in that form (a truncated answer
    // included).
    static bool fromColumns(const QByteArray& bytes, ResultTable* out);

    bool operator==(const ResultTable& o) const
    {
        return rows_ == o.rows_ && columns_ == o.columns_ && (data_ == o.data_ || *data_ == *o.data_);
    }
    bool operator!=(const ResultTable& o) const { return !(*this == o); }

private:
    void writeColumns(ColumnsSink& sink) const;
    // The columns, unshared first when a copy holds them too.
    std::vector<ResultColumn>& columnsToEdit();

    QStringList columns_;
    std::shared_ptr<std::vector<ResultColumn>> data_ = std::make_shared<std::vector<ResultColumn>>();
    int rows_ = 0;
};

// Writes JSON text straight into a buffer: the wire forms are made for every
// request, and building a QJsonDocument first costs more than the query.
void appendJsonString(QByteArray& out, const char* utf8, qsizetype size);
// The same in two steps, for a writer that sizes its buffer once: the bytes
// the JSON string takes, then writing it at `to` (returns the end).
qsizetype jsonStringSize(const char* utf8, qsizetype size);
char* writeJsonString(char* to, const char* utf8, qsizetype size);
// A stored text's bytes as the JSON string of the text a reader makes of
// them: valid UTF-8 goes as it is, other bytes as the string utf8Text reads.
void appendJsonText(QByteArray& out, const char* bytes, qsizetype size);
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
