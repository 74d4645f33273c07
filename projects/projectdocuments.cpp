/*
 * Loads, stores and exports a project's documents through the REST client. LoadProjectDocuments
 * fills TDocumentRow values from one query and reads no file contents. ChooseDocumentFile marks a
 * row as carrying a local path. SaveProjectDocuments later reads that path whole through
 * readWholeFile, capped by kMaxProjectDocumentBytes, writes the row and then sends the bytes as a
 * blob into the Document column. ExportProjectDocument goes the other way: it fetches the row and
 * its blob and writes the file into a folder. The save deletes the removed rows first and stops at
 * the first failed step.
 */
#include "projects/projectdocuments.h"

#include "data/files.h"
#include "data/records.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "platform/os/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qvprojects {

namespace {

// The blob column of ProjectsDocuments that holds a file's bytes; the save writes it and the
// export reads it under this one name.
const QString kDocumentField = QStringLiteral("Document");

// The whole file, or nothing when it cannot be read or is over the limit.
TFileCheck readWholeFile(const QString& path, QByteArray* content)
{
    // Cleared before anything else, so a refused read never leaves bytes from an earlier call in
    // the caller's buffer.
    content->clear();
    // A missing, unreadable or oversized file is refused from its file information before it is
    // opened; the size test after the read repeats the limit because the file may have changed
    // since it was checked.
    const TFileCheck check = CheckProjectDocumentFile(path);
    if (check != TFileCheck::Ok)
        return check;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TFileCheck::Unreadable;
    // One byte past the limit tells a file that grew since it was chosen.
    QByteArray bytes = file.read(kMaxProjectDocumentBytes + 1);
    // A read error after a successful open still refuses the file, so a partly read file is never
    // stored.
    if (file.error() != QFileDevice::NoError)
        return TFileCheck::Unreadable;
    // With the 50,000,000-byte limit, a read that returns 50,000,001 bytes means the file is now
    // over the limit.
    if (bytes.size() > kMaxProjectDocumentBytes)
        return TFileCheck::TooLarge;
    *content = std::move(bytes);
    return TFileCheck::Ok;
}

}  // namespace

// Clears rows first, so a failed query returns false with an empty list. Columns are read by
// position, so the SELECT order and the indices below must stay in step.
bool LoadProjectDocuments(orm::RestClient& client, qint64 projectId, QList<TDocumentRow>* rows)
{
    rows->clear();
    const auto table = client.query(QStringLiteral("SELECT ID, Title, Date, Filename, Size, IDUser "
                                                   "FROM ProjectsDocuments WHERE IDProject = ? ORDER BY Date ASC, ID ASC"),
                                    {projectId});
    if (!table)
        return false;
    rows->reserve(table->rowCount());
    for (int r = 0; r < table->rowCount(); ++r) {
        TDocumentRow d;
        d.rowId = table->int64(r, 0);
        d.title = table->text(r, 1);
        d.date = table->text(r, 2);
        d.filename = table->text(r, 3);
        d.size = table->text(r, 4);
        d.userId = table->int64(r, 5);
        // The picture comes from the stored name's extension; ChooseDocumentFile leaves it as it
        // is.
        d.picture = FileKindOfExtension(d.filename);
        rows->append(d);
    }
    return true;
}

// Sets fileChosen, which makes SaveProjectDocuments read and upload this path; from here on
// filename holds the full local path, not a stored name. The size text is taken from the file at
// the moment of choice.
void ChooseDocumentFile(TDocumentRow& row, const QString& path)
{
    row.fileChosen = true;
    // A row that already has a title keeps it; an empty title with the path /home/x/report.pdf
    // becomes "report.pdf".
    if (row.title.isEmpty())
        row.title = QFileInfo(path).fileName();
    row.filename = path;
    row.size = FileSizeText(path, 1);
}

// A path that is not a regular file or not readable gives Unreadable; only a size strictly above
// kMaxProjectDocumentBytes gives TooLarge, so a file of exactly the limit passes.
TFileCheck CheckProjectDocumentFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return TFileCheck::Unreadable;
    return info.size() > kMaxProjectDocumentBytes ? TFileCheck::TooLarge : TFileCheck::Ok;
}

bool SaveProjectDocuments(orm::RestClient& client, qint64 projectId, const QList<TDocumentRow>& rows,
                          const QList<qint64>& removed, const TPeople& users, QString* failedFile,
                          TFileCheck* check)
{
    if (!DeleteProjectRows(client, QStringLiteral("ProjectsDocuments"), QStringLiteral("IDProject"), removed,
                           projectId))
        return false;
    for (const TDocumentRow& row : rows) {
        // A row missing a title, a user found in users or a file name is passed over without a
        // write and without failing the save.
        if (row.title.isEmpty() || !HasPerson(users, row.userId) || row.filename.isEmpty())
            continue;
        TSQLProjectsDocuments document;
        document.IDProject = qint32(projectId);
        document.IDUser = qint32(row.userId);
        document.Title = row.title;
        document.Date = row.date;
        QByteArray content;
        // The columns an update may touch; Filename and Size join them only with a chosen file, so
        // a row without one keeps its stored name and size.
        QStringList fields = {QStringLiteral("IDProject"), QStringLiteral("IDUser"), QStringLiteral("Title"),
                              QStringLiteral("Date")};
        if (row.fileChosen) {
            // Never an empty document in place of a file that could not be read.
            if (const TFileCheck read = readWholeFile(row.filename, &content); read != TFileCheck::Ok) {
                *failedFile = row.filename;
                *check = read;
                // The first file that cannot be read whole ends the save with failedFile and check
                // set; rows earlier in the list may already have been written in this call.
                return false;
            }
            // Only the last part of the chosen path is stored as the name: "C:/docs/plan.pdf" is
            // stored as "plan.pdf".
            document.Filename = QFileInfo(row.filename).fileName();
            document.Size = FileSizeText(row.filename, 1);
            fields << QStringLiteral("Filename") << QStringLiteral("Size");
        }
        qint64 id = 0;
        // An update answers with the row's own ID on success; a new row takes the ID
        // WriteProjectRow returns for it. Zero or below counts as a failed write.
        if (row.rowId > 0) {
            document.ID = row.rowId;
            id = client.update(document, fields) ? row.rowId : 0;
        } else {
            id = WriteProjectRow(client, document, 0);
        }
        if (id <= 0)
            return false;
        // The blob goes only once the row has an ID to address it by; a row without a chosen file
        // never touches the blob, so its stored content stays.
        if (row.fileChosen && !client.updateBlob(TSQLProjectsDocuments::info(), id, kDocumentField, content))
            return false;
    }
    return true;
}

// Nothing covers a non-positive ID, a row that cannot be retrieved and a stored name that gives no
// file name; Failed covers a blob that cannot be fetched, a folder that is no directory, a
// directory already at the target path, and a failed write.
TDocumentExport ExportProjectDocument(orm::RestClient& client, qint64 documentId, const QString& folder)
{
    if (documentId <= 0)
        return TDocumentExport::Nothing;
    TSQLProjectsDocuments document;
    if (!client.retrieve(documentId, document))
        return TDocumentExport::Nothing;
    const QString name = ExportFileName(document.Filename);
    if (name.isEmpty())
        return TDocumentExport::Nothing;
    QByteArray bytes;
    if (!client.retrieveBlob(TSQLProjectsDocuments::info(), documentId, kDocumentField, &bytes))
        return TDocumentExport::Failed;
    const QString target = QDir(folder).filePath(name);
    // A directory standing at the target path refuses the export rather than being replaced.
    if (!QFileInfo(folder).isDir() || QFileInfo(target).isDir())
        return TDocumentExport::Failed;
    return qvos::writeFileAtomically(target, bytes) ? TDocumentExport::Written : TDocumentExport::Failed;
}

}  // namespace qvprojects
