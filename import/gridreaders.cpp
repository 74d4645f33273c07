#include "import/gridreaders.h"

#include "import/importfile.h"
#include "import/librarytexts.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <QXmlStreamReader>

namespace qvintake {

namespace {

QString foldAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

// Puts a cell in column `column` of the last row, growing the grid as needed.
void setCell(TPreviewGrid* grid, int column, const QString& text)
{
    while (grid->columnCount() <= column)
        grid->captions.append(QString());
    QStringList& row = grid->rows.last();
    while (row.size() <= column)
        row.append(QString());
    row[column] = text;
}

// Every row as wide as the grid.
void squareUp(TPreviewGrid* grid)
{
    for (QStringList& row : grid->rows) {
        while (row.size() < grid->columnCount())
            row.append(QString());
    }
}


// Fills a grid from a source of rows: the first rows kept, every row counted
// and every column's use noted.
void loadRows(TPreviewGrid* grid, const std::function<bool(const TRowSink&)>& source)
{
    grid->clear();
    source([grid](const QStringList& cells) {
        ++grid->totalRows;
        while (grid->used.size() < cells.size())
            grid->used.append(false);
        for (int c = 0; c < cells.size(); ++c) {
            if (!cells[c].isEmpty())
                grid->used[c] = true;
        }
        if (grid->rows.size() >= TPreviewGrid::kPreviewRows) {
            grid->complete = false;
            return true;
        }
        grid->rows.append(QStringList());
        for (int c = 0; c < cells.size(); ++c)
            setCell(grid, c, cells[c]);
        return true;
    });
    while (grid->captions.size() < grid->used.size())
        grid->captions.append(QString());
    squareUp(grid);
}

}  // namespace

namespace {

// Each line of a CSV file in the settings' range of lines, as UTF-8, with
// its index from 0.
bool forEachCsvLine(const QByteArray& text, const TImportSettings& settings,
                    const std::function<bool(QByteArrayView line, qint64 index)>& each)
{
    qint64 count = 0;
    for (TLineCursor counter(text, false); counter.Next();)
        ++count;
    const qint64 lastIndex = count - 1;
    qint64 first = settings.fromLine;
    qint64 last = settings.toLine;
    // A header and nothing after it is no record: the header is never read as one.
    if (first > lastIndex || first < 0)
        first = settings.csvHeader && first > 0 ? lastIndex + 1 : 0;
    if (last > lastIndex || last <= 0)
        last = lastIndex;
    TLineCursor lines(text, false);
    for (qint64 l = 0; l <= last && lines.Next(); ++l) {
        if (l < first)
            continue;
        if (!each(lines.Line(), l))
            return false;
    }
    return true;
}

// A CSV line that cannot be read: left out, listed with its row (from 1
// among the rows read) and line. True when it was.
bool skipUnreadable(QByteArrayView line, qint64 row, qint64 index, TReadProblem* problem)
{
    const QString why = NotTextReason(line);
    if (why.isEmpty())
        return false;
    if (problem)
        problem->Skip(row, index + 1, why);
    return true;
}

// The fault of a file whose quoted cell never closes; false when none.
bool quoteFault(QByteArrayView text, const QString& delimiter, TReadProblem* problem)
{
    qint64 line = 0, column = 0;
    if (!CsvQuoteNeverClosed(text, delimiter, &line, &column))
        return false;
    if (problem)
        problem->message = FormatText(MSG_ERRSTRUCTURE, {QString::number(line), QString::number(column),
                                                         MSG_QUOTENOTCLOSED});
    return true;
}

// Cut at every whole delimiter: the same cells as cutting the line with the
// delimiter appended, without the overlap that appending makes when the line
// ends in part of a longer delimiter ("x|" and "||").
QStringList csvCells(QByteArrayView line, const QString& delimiter)
{
    const QString text = QString::fromUtf8(line);
    return delimiter.size() == 1 ? text.split(delimiter[0]) : text.split(delimiter);
}

}  // namespace

bool CsvQuoteNeverClosed(QByteArrayView text, const QString& delimiter, qint64* line, qint64* column)
{
    const QByteArray d = delimiter.toUtf8();
    const char* p = text.data();
    const qsizetype n = text.size();
    qint64 lineNumber = 1;
    qsizetype lineStart = 0;
    bool cellStart = true;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '"' && cellStart) {
            const qint64 openLine = lineNumber, openColumn = i - lineStart + 1;
            // Quoted text: "" is a quote inside it; line breaks belong to it.
            for (++i;; ++i) {
                if (i >= n) {
                    *line = openLine;
                    *column = openColumn;
                    return true;
                }
                if (p[i] == '"') {
                    if (i + 1 < n && p[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    break;
                }
                if (p[i] == '\n' || (p[i] == '\r' && (i + 1 >= n || p[i + 1] != '\n'))) {
                    ++lineNumber;
                    lineStart = i + 1;
                }
            }
            cellStart = false;
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\n' || i + 1 >= n || p[i + 1] != '\n') {
                ++lineNumber;
                lineStart = i + 1;
            }
            cellStart = true;
            continue;
        }
        if (!d.isEmpty() && c == d[0] && QByteArrayView(p + i, n - i).startsWith(d)) {
            i += d.size() - 1;
            cellStart = true;
            continue;
        }
        cellStart = false;
    }
    return false;
}

bool ForEachCsvRow(const QByteArray& bytes, const TImportSettings& settings, const TRowSink& each,
                   TReadProblem* problem)
{
    if (settings.csvDelimiter.isEmpty())
        return false;
    const QByteArray text = TextAsUtf8(bytes);
    if (quoteFault(text, settings.csvDelimiter, problem))
        return false;
    qint64 row = 0;
    return forEachCsvLine(text, settings, [&](QByteArrayView line, qint64 index) {
        ++row;
        if (skipUnreadable(line, row, index, problem))
            return true;
        return each(csvCells(line, settings.csvDelimiter));
    });
}

bool ForEachXmlRow(const QByteArray& bytes, const TImportSettings& settings, const TRowSink& each,
                   TReadProblem* problem)
{
    const bool exact = settings.caseSensitiveNames;
    const auto same = [exact](QStringView a, const QString& b) {
        return exact ? a == b : SameTextAscii(a.toString(), b);
    };
    // An empty file is no broken one: it holds nothing.
    if (bytes.trimmed().isEmpty())
        return true;
    QHash<QString, int> columns;  // attribute name (folded unless exact) to column
    QXmlStreamReader xml(bytes);
    int depth = 0;
    bool inRecords = false;
    QStringList cells;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2) {
                inRecords = same(xml.name(), settings.recordsTag);
            } else if (depth == 3 && inRecords && same(xml.name(), settings.recordTag)) {
                const QXmlStreamAttributes attributes = xml.attributes();
                if (attributes.isEmpty())
                    continue;
                cells.clear();
                for (const QXmlStreamAttribute& a : attributes) {
                    const QString key = exact ? a.name().toString() : foldAscii(a.name().toString());
                    auto it = columns.find(key);
                    if (it == columns.end())
                        it = columns.insert(key, int(columns.size()));
                    while (cells.size() <= it.value())
                        cells.append(QString());
                    cells[it.value()] = a.value().toString();
                }
                if (!each(cells))
                    return false;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                inRecords = false;
            --depth;
        }
    }
    // A file broken part-way is no file of the records read before the break.
    if (xml.hasError()) {
        if (problem)
            problem->message = FormatText(MSG_ERRSTRUCTURE, {QString::number(xml.lineNumber()),
                                                             QString::number(xml.columnNumber()),
                                                             FormatText(MSG_XMLBROKEN, {xml.errorString()})});
        return false;
    }
    return true;
}

bool LoadCsvPreview(const QByteArray& bytes, const TImportSettings& settings, TPreviewGrid* grid,
                    TReadProblem* problem)
{
    grid->clear();
    const QString& delimiter = settings.csvDelimiter;
    if (delimiter.isEmpty())
        return false;
    const QByteArray text = TextAsUtf8(bytes);
    if (quoteFault(text, delimiter, problem))
        return false;
    const bool byBytes = delimiter.size() == 1 && delimiter[0].unicode() < 0x80;
    const char d = byBytes ? char(delimiter[0].unicode()) : '\0';
    qint64 row = 0;
    loadRows(grid, [&](const TRowSink& sink) {
        return forEachCsvLine(text, settings, [&](QByteArrayView line, qint64 index) {
            ++row;
            if (skipUnreadable(line, row, index, &grid->skipped))
                return true;
            if (!byBytes || grid->rows.size() < TPreviewGrid::kPreviewRows)
                return sink(csvCells(line, delimiter));
            // Past the rows shown only the count and the columns filled
            // matter, told from the bytes as the cells would tell them (the
            // line's text drops a byte-order mark at its start).
            ++grid->totalRows;
            grid->complete = false;
            int column = 0;
            qsizetype start = 0;
            for (qsizetype i = 0; i <= line.size(); ++i) {
                if (i < line.size() && line[i] != d)
                    continue;
                const bool onlyMark = column == 0 && i == 3 && line.first(3) == QByteArrayView("\xEF\xBB\xBF");
                if (grid->used.size() <= column)
                    grid->used.append(false);
                if (i > start && !onlyMark)
                    grid->used[column] = true;
                ++column;
                start = i + 1;
            }
            return true;
        });
    });
    return true;
}

bool LoadXmlPreview(const QByteArray& bytes, const TImportSettings& settings, TPreviewGrid* grid,
                    TReadProblem* problem)
{
    bool read = true;
    loadRows(grid, [&](const TRowSink& sink) { return read = ForEachXmlRow(bytes, settings, sink, problem); });
    if (!read)
        grid->clear();
    return read;
}

void DropEmptyColumns(TPreviewGrid* grid)
{
    const bool noted = grid->used.size() == grid->columnCount();
    for (int column = grid->columnCount() - 1; column >= 0; --column) {
        bool empty = true;
        if (noted) {
            empty = !grid->used[column];
        } else {
            for (const QStringList& row : grid->rows) {
                if (column < row.size() && !row[column].isEmpty()) {
                    empty = false;
                    break;
                }
            }
        }
        if (!empty)
            continue;
        if (grid->sources.isEmpty()) {
            for (int c = 0; c < grid->columnCount(); ++c)
                grid->sources.append(c);
        }
        grid->captions.removeAt(column);
        if (column < grid->sources.size())
            grid->sources.removeAt(column);
        if (noted)
            grid->used.removeAt(column);
        for (QStringList& row : grid->rows) {
            if (column < row.size())
                row.removeAt(column);
        }
    }
}

int StrToIntBounded(const QString& text, int bound)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    if (bound > 0 && value > bound)
        return 0;
    return value;
}

bool SameTextAscii(const QString& a, const QString& b)
{
    return a.size() == b.size() && foldAscii(a) == foldAscii(b);
}

namespace {

// A day-month-year date of digits only, "d/m/yyyy" with the one-character
// date delimiter and no time, read by hand (a column of dates asks for
// every row); false, leaving `date` alone, for any other cell.
bool readPlainDate(const QString& cell, QChar delimiter, QString* date)
{
    // A cell shaped like an ISO date is read as one, whatever the delimiter.
    if (cell.size() >= 10 && cell[4] == QLatin1Char('-') && cell[7] == QLatin1Char('-'))
        return false;
    int parts[3] = {};
    int digits[3] = {};
    int k = 0;
    for (const QChar c : cell) {
        if (c == delimiter) {
            if (++k > 2)
                return false;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits[k] < 4) {
            parts[k] = parts[k] * 10 + (c.unicode() - '0');
            ++digits[k];
        } else {
            return false;
        }
    }
    if (k != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] != 4)
        return false;
    const QDate d(parts[2], parts[1], parts[0]);
    if (!d.isValid())
        return false;
    *date = IsoDateTimeText(d, QTime(0, 0));
    return true;
}

}  // namespace

bool ReadDateCell(const QString& cell, const TImportSettings& settings, QString* date)
{
    const QString& delimiter = settings.dateDelimiter.isEmpty() ? QStringLiteral("/") : settings.dateDelimiter;
    if (delimiter.size() == 1 && !delimiter[0].isDigit() && !delimiter[0].isSpace()
        && readPlainDate(cell, delimiter[0], date))
        return true;
    const QString text = cell.trimmed();
    if (text.isEmpty()) {
        date->clear();
        return true;
    }
    QDate d;
    QTime t(0, 0);
    // ISO first: it cannot be mistaken for a day-month-year date.
    if (text.size() >= 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
        d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (text.size() > 10) {
            if (text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' '))
                return false;
            t = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
        }
    } else {
        const QString dateDelimiter = settings.dateDelimiter.isEmpty() ? QStringLiteral("/") : settings.dateDelimiter;
        const QString timeDelimiter = settings.timeDelimiter.isEmpty() ? QStringLiteral(":") : settings.timeDelimiter;
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QStringList parts = text.left(blank < 0 ? text.size() : blank).split(dateDelimiter);
        if (parts.size() != 3)
            return false;
        bool okDay = false, okMonth = false, okYear = false;
        const int day = parts[0].toInt(&okDay);
        const int month = parts[1].toInt(&okMonth);
        const int year = parts[2].toInt(&okYear);
        if (!okDay || !okMonth || !okYear || parts[2].size() != 4)
            return false;
        d = QDate(year, month, day);
        if (blank >= 0) {
            const QStringList hms = text.mid(blank + 1).trimmed().split(timeDelimiter);
            if (hms.size() < 2 || hms.size() > 3)
                return false;
            bool okH = false, okM = false, okS = true;
            const int h = hms[0].toInt(&okH);
            const int m = hms[1].toInt(&okM);
            const int s = hms.size() == 3 ? hms[2].toInt(&okS) : 0;
            if (!okH || !okM || !okS)
                return false;
            t = QTime(h, m, s);
        }
    }
    if (!d.isValid() || !t.isValid())
        return false;
    *date = IsoDateTimeText(d, t);
    return true;
}

}  // namespace qvintake
