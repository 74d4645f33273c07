#pragma once

// The readers of the preview grid: CSV and XML files to rows of text cells,
// and the conversions the grid writer applies to a cell. Pure: Qt Core
// only, no widgets, no database.

#include "import/importsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace qvintake {

// Receives the cells of each row of a source, in source columns; answers
// false to stop.
using TRowSink = std::function<bool(const QStringList& cells)>;

// The rows of a CSV or XML file (as the loaders below cut them), one at a
// time. A CSV row that is not text (bytes that are not UTF-8, a control
// character other than TAB) is left out and listed in `problem`. False
// when the sink stopped, for CSV an empty delimiter, or when the file's
// structure is broken (`problem` says where): XML that is not well-formed,
// a CSV quote that opens a cell and is never closed.
bool ForEachCsvRow(const QByteArray& bytes, const TImportSettings& settings, const TRowSink& each,
                   TReadProblem* problem);
bool ForEachXmlRow(const QByteArray& bytes, const TImportSettings& settings, const TRowSink& each,
                   TReadProblem* problem);

// CSV: the lines from "From line:" to "To line:" (0: the last line; a first
// line beyond the end starts at 0, or with "Header as first line" reads
// nothing), each cut at every occurrence of the delimiter, which may be
// longer than one character; quotes do not keep a delimiter from cutting.
// The header line's texts are not captions. False, the grid empty, for an
// empty delimiter or a broken file (`problem` says where).
bool LoadCsvPreview(const QByteArray& bytes, const TImportSettings& settings, TPreviewGrid* grid,
                    TReadProblem* problem);

// Where a quote that opens a CSV cell (RFC 4180: the cell's first
// character) is never closed, the rest of the file read as quoted text:
// false when every such quote closes, else true with its line and column
// (from 1). A file cut short in a quoted text says so here.
bool CsvQuoteNeverClosed(QByteArrayView text, const QString& delimiter, qint64* line, qint64* column);

// XML: each child of the root named as the records tag, and each child of
// that named as the record tag, gives a row; its attributes fill the columns
// by name, in the order the names are first met. Names compare exactly when
// the settings say so, else after folding ASCII capitals. A parse error ends
// the loading with the grid empty, false, and where it broke in `problem`.
// Entities expand within Qt's bound.
bool LoadXmlPreview(const QByteArray& bytes, const TImportSettings& settings, TPreviewGrid* grid,
                    TReadProblem* problem);

// Both loaders keep the first TPreviewGrid::kPreviewRows rows and note, for
// every column, whether any row of the file fills it.

// Removes every column whose cells are all empty (in every row of the
// source, when the loader noted it), from the last to the first.
void DropEmptyColumns(TPreviewGrid* grid);

// The integer of a text; 0 when it is none, or when the bound is positive
// and the value above it. Negative values pass.
int StrToIntBounded(const QString& text, int bound);
// Equal after folding the ASCII capitals A to Z.
bool SameTextAscii(const QString& a, const QString& b);
// A date cell as a 19-character local time: day, month and year with the
// date delimiter, an optional time with the time delimiter, or ISO
// "yyyy-MM-dd[THH:mm:ss]". An empty cell is no date (the empty text, true);
// false for anything else that is not a date.
bool ReadDateCell(const QString& cell, const TImportSettings& settings, QString* date);

}  // namespace qvintake
