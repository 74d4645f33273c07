/*
 * Window-free logic of the documents archive: the grid's column set and list query, the conversion
 * of a query result into grid rows, the writing of one saved document back into its grid row, and
 * the moving of file bytes between disk and database. Reads and exports of at least
 * kDocumentProgressBytes go in kDocumentStep chunks, and each chunk is reported to a TDocumentStep
 * callback that can cancel. SaveDocument wraps the row write, the blob write and the guard's seal
 * in one transaction, so all three are kept or none is.
 */
#include "records/documentslogic.h"

#include "data/dates.h"
#include "data/files.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/statement.h"
#include "platform/os/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace qvdocuments {

namespace {

// Text slots of the grid: title, user, date, review, file, size.
enum { sTitle, sUser, sDate, sReview, sFile, sSize, sCount };

// Name of the blob column that holds a document's bytes. SaveDocument writes it under this name
// and ExportDocument reads it back by the same name.
const QString kDocumentField = QStringLiteral("Document");

}  // namespace

// The order must match DocumentsColumn in the header, because the grid addresses cells by those
// enum values. The ID column and the two internal columns carry a width of -1 where the other
// columns carry positive widths.
QList<TListColumn> DocumentsColumns()
{
    using K = TListColumnKind;
    return {
        {QStringLiteral("clmDocumentID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clmDocumentNumber"), QStringLiteral("#"), K::Number, 30, false},
        {QStringLiteral("clmDocumentCheck"), QString(), K::Check, 22, false},
        {QStringLiteral("clmDocumentImage"), QString(), K::Picture, 20, false},
        {QStringLiteral("clmDocumentTitle"), QStringLiteral("Title"), K::Text, 200, false},
        {QStringLiteral("clmDocumentUser"), QStringLiteral("User"), K::Text, 120, false},
        {QStringLiteral("clmDocumentDate"), QStringLiteral("Date"), K::Text, 80, false},
        {QStringLiteral("clmDocumentReview"), QStringLiteral("Review"), K::Text, 70, false},
        {QStringLiteral("clmDocumentFile"), QStringLiteral("File"), K::Text, 160, false},
        {QStringLiteral("clmDocumentInternal1"), QStringLiteral("FileEditFlag"), K::Id, -1, false},
        {QStringLiteral("clmDocumentSize"), QStringLiteral("Size"), K::Text, 70, false},
        {QStringLiteral("clmDocumentInternal2"), QStringLiteral("Aiuto"), K::Id, -1, false},
    };
}

// These are DocumentsColumn values: 3 is clmDocumentImage and 4 to 7 run Title to Review. File and
// Size are not searched.
QList<int> DocumentSearchColumns() { return {3, 4, 5, 6, 7}; }

// BuildDocumentRows reads positions 0 to 7 of this select; Users.ID at position 0 is never read.
// The LEFT JOIN keeps documents whose IDUser matches no user.
QString DocumentsSql()
{
    return QStringLiteral(
        "SELECT Users.ID, Users.FullName, Documents.ID, Documents.Title, Documents.RevisionDate, "
        "Documents.RevisionNumber, Documents.Filename, Documents.Size FROM Documents "
        "LEFT JOIN Users ON Documents.IDUser=Users.ID ORDER BY Documents.RevisionDate");
}

TListRows BuildDocumentRows(const orm::ResultTable& table)
{
    // The query names two columns "ID": its columns are read by position.
    enum { cUserName = 1, cID, cTitle, cDate, cReview, cFile, cSize, cCount };
    // sCount is handed to the row set and matches the six text slots filled for each row below.
    TListRows rows(sCount);
    // A result with fewer than the eight expected columns yields an empty row set instead of
    // reading past the columns.
    if (table.columnCount() < cCount)
        return rows;
    rows.reserve(table.rowCount());
    const orm::ResultColumn& ids = table.column(cID);
    const orm::ResultColumn& titles = table.column(cTitle);
    const orm::ResultColumn& users = table.column(cUserName);
    const orm::ResultColumn& dates = table.column(cDate);
    const orm::ResultColumn& reviews = table.column(cReview);
    const orm::ResultColumn& files = table.column(cFile);
    const orm::ResultColumn& sizes = table.column(cSize);
    // Users, days and reviews repeat down the rows: each is made once.
    orm::RepeatedTexts shared(table.columnCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString file = files.text(r);
        // append takes the document ID and a file kind derived from the file name's extension,
        // then answers that row's text slots. The picture never depends on the stored bytes.
        QString* t = rows.append(ids.int64(r), FileKindOfExtension(file));
        t[sTitle] = titles.text(r);
        t[sUser] = users.text(r, shared, cUserName);
        t[sDate] = GridDateText(dates.text(r));
        // A date the grid cannot show keeps the marker text in the cell, and the raw stored value
        // becomes the date slot's tip.
        if (IsUnreadableDateText(t[sDate]))
            rows.setTip(sDate, UnreadableDateTip(dates.text(r)));
        t[sReview] = reviews.text(r, shared, cReview);
        t[sFile] = file;
        t[sSize] = sizes.text(r);
    }
    return rows;
}

int WriteDocumentRow(TListGridModel& grid, const TDocumentRow& row)
{
    int r = grid.rowOfId(row.id);
    if (r < 0)
        r = grid.appendRow(row.id);
    grid.setText(r, clmDocumentTitle, row.title);
    grid.setText(r, clmDocumentUser, row.user);
    grid.setText(r, clmDocumentDate, row.date);
    grid.setText(r, clmDocumentReview, row.review);
    // Without a new file, the picture, file and size cells keep their values. This matches
    // SaveDocument, which leaves Filename and Size untouched when it gets no content.
    if (row.withFile) {
        grid.setPicture(r, FileKindOfExtension(row.file));
        grid.setText(r, clmDocumentFile, row.file);
        grid.setText(r, clmDocumentSize, row.size);
    }
    return r;
}

// Decided from file metadata only. A missing path, a directory or an unreadable file is
// Unreadable. Exactly 50,000,000 bytes is Ok and one byte more is TooLarge.
TFileRead CheckDocumentFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return TFileRead::Unreadable;
    return info.size() > kMaxDocumentBytes ? TFileRead::TooLarge : TFileRead::Ok;
}

TFileRead ReadDocumentFile(const QString& path, QByteArray* content, const TDocumentStep& step)
{
    // Cleared first, so every result other than Ok leaves the content empty, not only a cancel.
    content->clear();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return TFileRead::Unreadable;
    // One byte past the limit tells a file that grew since it was chosen.
    QByteArray bytes;
    const qint64 total = file.size();
    // The chunked path needs both a callback and a reported size of at least
    // kDocumentProgressBytes. For example, 20,000,000 bytes are read in 20 steps reported as
    // (1,000,000, 20,000,000) up to (20,000,000, 20,000,000); the next read is empty and ends the
    // loop.
    if (step && total >= kDocumentProgressBytes) {
        // The reservation is capped at limit+1, so a huge reported size never allocates more than
        // the check could keep.
        bytes.reserve(qsizetype(std::min(total, kMaxDocumentBytes + 1)));
        while (bytes.size() <= kMaxDocumentBytes) {
            // Each read asks at most for what is left up to limit+1. With 49,500,000 bytes already
            // read it asks for 500,001, so the buffer stops at 50,000,001 bytes and TooLarge
            // follows.
            const QByteArray part = file.read(std::min(kDocumentStep, kMaxDocumentBytes + 1 - bytes.size()));
            if (part.isEmpty())
                break;
            bytes += part;
            if (!step(bytes.size(), total))
                return TFileRead::Cancelled;
        }
    } else {
        // The single read also asks for limit+1 bytes, so an oversize file is detected the same
        // way.
        bytes = file.read(kMaxDocumentBytes + 1);
    }
    // A read error also ends the loop through an empty part. Checking error() tells that case
    // apart from end of file.
    if (file.error() != QFileDevice::NoError)
        return TFileRead::Unreadable;
    if (bytes.size() > kMaxDocumentBytes)
        return TFileRead::TooLarge;
    *content = std::move(bytes);
    return TFileRead::Ok;
}

qint64 SaveDocument(orm::RestClient& client, TSQLDocuments& document, qint64 id, const QByteArray* content,
                    TRowGuard* guard)
{
    const orm::TableInfo& table = TSQLDocuments::info();
    // If the transaction cannot start, the function answers 0 and leaves document.ID as it was.
    if (!client.transactionBegin(table))
        return 0;
    qint64 saved = 0;
    // A guard that finds the row changed or gone leaves saved at 0, and control goes straight to
    // the rollback.
    if (guard && !guard->Check(client)) {
        saved = 0;
    } else if (id < 0) {
        // The ID is reset before add. The ID that add answers becomes saved, and any answer not
        // above zero counts as failure.
        document.ID = 0;
        saved = client.add(document);
    } else {
        // A row deleted elsewhere since the editor opened is not written again.
        TSQLDocuments stored;
        // update writes only the named fields. Filename and Size join them only when content is
        // given, so a save without a file keeps the stored name and size.
        QStringList fields = {QStringLiteral("IDUser"), QStringLiteral("Title"), QStringLiteral("RevisionDate"),
                              QStringLiteral("RevisionNumber")};
        if (content)
            fields << QStringLiteral("Filename") << QStringLiteral("Size");
        document.ID = id;
        // saved is set only when the row still exists and the update succeeds.
        if (client.retrieve(id, stored) && client.update(document, fields))
            saved = id;
    }
    bool ok = saved > 0;
    // The blob is written in its own call after the row exists, so a new document first gets its
    // ID from add.
    if (ok && content)
        ok = client.updateBlob(table, saved, kDocumentField, *content);
    // Seal runs last, and only after every write has succeeded.
    ok = ok && (!guard || guard->Seal(client, saved));
    // Committed is told only after the commit succeeds. For both add and update, document.ID then
    // holds the saved ID.
    if (ok && client.commit(table)) {
        if (guard)
            guard->Committed();
        document.ID = saved;
        return saved;
    }
    // Any failure rolls back the row and the blob together. A new document's ID goes back to 0,
    // while an update keeps the ID it was given.
    client.rollback(table);
    if (id < 0)
        document.ID = 0;
    return 0;
}

TExportResult ExportDocument(orm::RestClient& client, qint64 id, const QString& folder,
                             const std::function<bool()>& replace, const TDocumentStep& step)
{
    TSQLDocuments document;
    // The row is read first for its Filename. The blob is fetched only after the name and the
    // folder pass their checks.
    if (!client.retrieve(id, document))
        return TExportResult::Failed;
    const QString name = ExportFileName(document.Filename);
    // An empty name from ExportFileName, or a folder that is not a directory, fails before any
    // bytes are fetched.
    if (name.isEmpty() || !QFileInfo(folder).isDir())
        return TExportResult::Failed;
    QByteArray bytes;
    if (!client.retrieveBlob(TSQLDocuments::info(), id, kDocumentField, &bytes))
        return TExportResult::Failed;
    const QString target = QDir(folder).filePath(name);
    const QFileInfo existing(target);
    // An existing directory with the target's name always fails. An existing file asks replace; a
    // missing callback or a false answer gives Declined with nothing written.
    if (existing.exists()) {
        if (existing.isDir())
            return TExportResult::Failed;
        if (!replace || !replace())
            return TExportResult::Declined;
    }
    // Small contents, or calls without a step callback, are written in a single call.
    if (!step || bytes.size() < kDocumentProgressBytes)
        return qvos::writeFileAtomically(target, bytes) ? TExportResult::Written : TExportResult::Failed;
    // In steps: a new file beside the target, renamed over it only whole.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return TExportResult::Failed;
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = std::min(kDocumentStep, bytes.size() - done);
        // A short write cancels the save file, so the target stays untouched.
        if (out.write(bytes.constData() + done, n) != n) {
            out.cancelWriting();
            return TExportResult::Failed;
        }
        done += n;
        // A cancel from step is answered as Declined, the same as a refused replace, so the page
        // shows no message for either.
        if (!step(done, bytes.size())) {
            out.cancelWriting();
            return TExportResult::Declined;
        }
    }
    // The result of the commit, which puts the written file in place of the target, decides
    // between Written and Failed.
    return out.commit() ? TExportResult::Written : TExportResult::Failed;
}

}  // namespace qvdocuments
