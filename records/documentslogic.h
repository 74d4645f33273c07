#pragma once

// The documents archive without its windows: the grid's columns and rows,
// the reading of a chosen file, the save of a document with its file in one
// transaction, and the export of a stored file into a folder.

#include "data/files.h"
#include "frame/listpage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class TSQLDocuments;
class TRowGuard;

namespace orm {
class ResultTable;
class RestClient;
}  // namespace orm

namespace qvdocuments {

// The columns of grdDocuments.
enum DocumentsColumn : int {
    clmDocumentID = 0,
    clmDocumentNumber,
    clmDocumentCheck,
    clmDocumentImage,
    clmDocumentTitle,
    clmDocumentUser,
    clmDocumentDate,
    clmDocumentReview,
    clmDocumentFile,
    clmDocumentInternal1,
    clmDocumentSize,
    clmDocumentInternal2,
};

// The largest file the archive takes: the whole file travels as one blob.
inline constexpr qint64 kMaxDocumentBytes = 50'000'000;

QList<TListColumn> DocumentsColumns();
// The columns the search looks at, in order: kind, title, user, date, review.
QList<int> DocumentSearchColumns();
// The list query of slot 8; never the files themselves.
QString DocumentsSql();
// The grid rows of the list query's result, in its order.
TListRows BuildDocumentRows(const orm::ResultTable& table);

// Files from this size on are read and written in steps of kDocumentStep
// bytes under a progress window whose Cancel stops the work.
inline constexpr qint64 kDocumentProgressBytes = 8'000'000;
inline constexpr qint64 kDocumentStep = 1'000'000;
// Told after each step the bytes done of the total; false cancels.
using TDocumentStep = std::function<bool(qint64 done, qint64 total)>;

enum class TFileRead { Ok, Unreadable, TooLarge, Cancelled };
// Whether a chosen file can go into the archive, by its size on disk.
TFileRead CheckDocumentFile(const QString& path);
// Reads a chosen file whole; nothing is read past the limit. A cancelled
// read leaves the content empty.
TFileRead ReadDocumentFile(const QString& path, QByteArray* content, const TDocumentStep& step = {});

// Adds the document (id negative) or updates the row with that ID, and with
// a content writes it as the file, its name and size going with it; without
// one the stored file, name and size stay. One transaction: the ID of the
// row, or 0 when any step failed and nothing was kept. With a guard, a row
// another user changed or deleted since it was read is not saved.
qint64 SaveDocument(orm::RestClient& client, TSQLDocuments& document, qint64 id, const QByteArray* content,
                    TRowGuard* guard = nullptr);

// What the grid shows of a document just saved: its ID and the editor's
// texts, and the file's kind, name and size when a file was chosen.
struct TDocumentRow {
    qint64 id = 0;
    QString title;
    QString user;
    QString date;  // as the grid shows it
    QString review;
    bool withFile = false;
    QString file;
    QString size;
};
// Writes a saved document into the grid row that holds its ID, or into a new
// last row when none does; without a file the row's kind, file and size
// cells stay as they were. Answers the row.
int WriteDocumentRow(TListGridModel& grid, const TDocumentRow& row);

using ::ExportFileName;

enum class TExportResult { Written, Declined, Failed };
// Writes a stored document's file into a folder, whole or not at all. An
// existing file is replaced only when replace() answers true; a cancelled
// write leaves the folder as it was and counts as declined.
TExportResult ExportDocument(orm::RestClient& client, qint64 id, const QString& folder,
                             const std::function<bool()>& replace, const TDocumentStep& step = {});

}  // namespace qvdocuments
