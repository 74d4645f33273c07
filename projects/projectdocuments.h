#pragma once

// The files of a project in its editor: the documents grid's rows, their
// load, the choice of a file, the save step that stores a chosen file with
// its row, and the export of a stored file into a folder.

#include "projects/projectrows.h"

#include <QList>
#include <QString>

namespace orm {
class RestClient;
}

namespace qvprojects {

struct TDocumentRow {
    qint64 rowId = 0;  // ProjectsDocuments.ID; 0 for a document added here
    QString title;
    qint64 userId = 0;
    QString date;      // stored form
    QString filename;  // the stored name, or the full path of a file chosen here
    bool fileChosen = false;
    QString size;
    int picture = 0;  // the file kind of the stored name
};

// The largest file a project takes: the whole file travels as one blob.
inline constexpr qint64 kMaxProjectDocumentBytes = 50'000'000;

// The project's documents by date, whatever became of their user. False
// when the query failed (no rows). The files themselves are not read.
bool LoadProjectDocuments(orm::RestClient& client, qint64 projectId, QList<TDocumentRow>* rows);

// A file chosen for a row: its path and size; the file's name becomes the
// title of a row without one. The picture stays that of the stored name.
void ChooseDocumentFile(TDocumentRow& row, const QString& path);

enum class TFileCheck { Ok, Unreadable, TooLarge };
TFileCheck CheckProjectDocumentFile(const QString& path);

// The save step, inside the editor's transaction: stored rows removed here
// are deleted; a row with a title, a user of the project and a file name is
// added or updated, and with a file chosen here the file's name, size and
// content go with it (else the stored ones stay). A chosen file that cannot
// be read whole refuses the save: *failedFile names it and *check says why.
bool SaveProjectDocuments(orm::RestClient& client, qint64 projectId, const QList<TDocumentRow>& rows,
                          const QList<qint64>& removed, const TPeople& users, QString* failedFile,
                          TFileCheck* check);

enum class TDocumentExport { Written, Nothing, Failed };
// Writes a stored document's file into a folder under the last part of its
// stored name, whole or not at all, replacing a file of that name. Nothing
// when the row is gone or its name is no usable name.
TDocumentExport ExportProjectDocument(orm::RestClient& client, qint64 documentId, const QString& folder);

}  // namespace qvprojects
