#pragma once

// The wizard's choices and its preview grid as plain values, which the pure
// readers take and fill (Qt Core only).

#include <QList>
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
// name; empty: not imported) and per row its cells.
struct TPreviewGrid {
    QStringList captions;
    QList<QStringList> rows;

    int columnCount() const { return int(captions.size()); }
    void clear()
    {
        captions.clear();
        rows.clear();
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
