#pragma once

// The wizard's choices and its preview grid as plain values, which the pure
// readers take and fill (Qt Core only).

#include <QList>
#include "import/importfile.h"

#include <QString>
#include <QStringList>

namespace qvintake {

// The wizard's choices and options as values.
struct TImportSettings {
    int destination = 1;  // TDestination
    int inputType = 2;    // TInputType
    QString fileName;
    bool wholeFolder = false;  // "Import all file of this folder"
    // CSV.
    QString csvDelimiter = QStringLiteral(";");
    int fromLine = 0;
    int toLine = 0;
    bool csvHeader = false;
    // XML.
    QString recordsTag;
    QString recordTag;
    bool caseSensitiveNames = false;
    // The formats page.
    QString decimalSymbol = QStringLiteral(".");
    QString thousandSeparator = QStringLiteral(",");
    QString dateOrder = QStringLiteral(",");
    QString dateDelimiter = QStringLiteral("/");
    QString timeDelimiter = QStringLiteral(":");
    QString trueText = QStringLiteral("true");
    QString falseText = QStringLiteral("false");
    // EssentialPIM.
    QString epimUser = QStringLiteral("sysdba");
    QString epimPassword = QStringLiteral("quillbarn");
};

// The preview grid as data: per column its caption (the assigned field
// name; empty: not imported) and per row its cells. A loader of a big file
// keeps only its first kPreviewRows rows (`complete` false): the grid writer
// then reads the file again a row at a time, each column taking the file's
// column `sources` names.
struct TPreviewGrid {
    static constexpr int kPreviewRows = 1000;

    QStringList captions;
    QList<QStringList> rows;
    bool complete = true;   // rows holds every row of the source
    qint64 totalRows = 0;   // the source's rows, shown or not (loaders only)
    QList<int> sources;     // per column, its column in the source; empty: the same index
    QList<bool> used;       // per column, whether any row of the source fills it (loaders only)
    TReadProblem skipped;   // the source's rows that cannot be read, left out (loaders only)

    int columnCount() const { return int(captions.size()); }
    // The source column a grid column shows.
    int sourceOf(int column) const { return column < sources.size() ? sources[column] : column; }
    void clear()
    {
        captions.clear();
        rows.clear();
        complete = true;
        totalRows = 0;
        sources.clear();
        used.clear();
        skipped = TReadProblem();
    }
    // The cell, or the empty text outside the grid.
    QString cell(int row, int column) const
    {
        if (row < 0 || row >= rows.size())
            return QString();
        const QStringList& cells = rows[row];
        return column >= 0 && column < cells.size() ? cells[column] : QString();
    }
};

}  // namespace qvintake
