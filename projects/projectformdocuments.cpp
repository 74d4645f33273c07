// The project editor's documents page.
#include "projects/projectform.h"

#include "data/messages.h"
#include "projects/projectformcells.h"
#include "data/records.h"
#include "frame/icons.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "frame/listpage.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "contacts/contactspagelogic.h"
#include "frame/waitcursor.h"
#include "data/files.h"

#include "ui_projectform.h"

#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using namespace qvprojects;
using namespace qvprojectform;

// ---------------------------------------------------------------------------
// Documents

void TProjectForm::ShowDocuments()
{
    // The selected index is read before the rows are rebuilt and handed back to SelectRow at the
    // end, so the same position stays selected. rendering_ stays true from here until after that
    // reselection.
    const int selected = SelectedRow(*ui->grdDocuments);
    rendering_ = true;
    // The MIME pictures are read once, on the first call, and kept for the life of the program.
    // Each row's picture number indexes into this list.
    static const QList<QPixmap> kinds = qvicons::MimeImageList();
    QTableWidget& g = *ui->grdDocuments;
    // There is one grid row per draft document, and grid row r always shows draft_.documents[r].
    // That is why every handler below can use a selected grid row directly as a draft index.
    g.setRowCount(int(draft_.documents.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TDocumentRow& d = draft_.documents[r];
        // A document not saved yet (rowId 0 or less) shows an empty ID.
        g.setItem(r, dcID, cell(d.rowId > 0 ? QString::number(d.rowId) : QString()));
        g.setItem(r, dcNumber, cell(QString::number(r + 1)));
        // Only a stored document shows its picture. A new row keeps its index in UserRole, but
        // gets a null pixmap and so no decoration. An index past the end of the list also gives a
        // null pixmap from value(), so such a row shows no picture either.
        g.setItem(r, dcImage, indexedPictureCell(d.picture, d.rowId > 0 ? kinds.value(d.picture) : QPixmap()));
        g.setItem(r, dcTitle, cell(d.title, true));
        g.setItem(r, dcUser, cell(PersonName(projectUsers_, d.userId), true));
        g.setItem(r, dcDate, dateCell(d.date, true));
        g.setItem(r, dcFilename, cell(QDir::toNativeSeparators(d.filename), true));
        // The ID, number, picture, file flag, size and help cells are built with cell's default
        // flags, which leaves them read-only.
        g.setItem(r, dcFileFlag, cell(d.fileChosen ? QStringLiteral("1") : QStringLiteral("0")));
        g.setItem(r, dcSize, cell(d.size));
        g.item(r, dcSize)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g.setItem(r, dcHelp, cell(QString()));
        // The row test is part of the loop condition. For an odd row the body never runs, while
        // rows 0, 2, 4… get the even colour in every column from dcID to dcHelp.
        for (int col = 0; col < dcCount && r % 2 == 0; ++col)
            g.item(r, col)->setBackground(kListEvenRowColour);
    }
    SelectRow(g, selected);
    rendering_ = false;
}

void TProjectForm::btnDocumentAddClick()
{
    TDocumentRow d;
    // A new document names the first project user, or 0 when the project has none, and carries
    // today's date in stored form.
    d.userId = projectUsers_.isEmpty() ? 0 : projectUsers_.first().id;
    d.date = StoredDay(Today());
    draft_.documents.append(d);
    ShowDocuments();
    // The new row is the last one, and it is selected only after the rebuild, so it is the one
    // shown as selected.
    SelectRow(*ui->grdDocuments, int(draft_.documents.size()) - 1);
}

void TProjectForm::btnDocumentDeleteClick()
{
    // ConfirmedRow answers -1 when no row is selected or the user declines the deletion; either
    // way nothing changes.
    const int row = ConfirmedRow(*ui->grdDocuments, draft_.documents.size());
    if (row < 0)
        return;
    // RemoveDocument notes a stored row's ID so the save deletes it. Locks are refreshed because
    // the removed document may have been the last thing naming its user (see UserLocked).
    draft_.RemoveDocument(row);
    ShowDocuments();
    UpdateLocks();
}

void TProjectForm::clmDocumentFilenameButtonClick()
{
    const int row = SelectedRow(*ui->grdDocuments);
    if (row < 0 || row >= draft_.documents.size())
        return;
    qvi18n::FileRequest request;
    request.caption = kLoadDocumentTitle;
    request.parent = this;
    // An empty path means the file dialog was cancelled; the row is left as it was.
    const QString path = qvi18n::prompter().openFileName(request);
    if (path.isEmpty())
        return;
    // The file is checked before the row takes it. An unreadable or too large file gets its error
    // message and leaves the row untouched. Only Ok goes on.
    switch (CheckProjectDocumentFile(path)) {
    case TFileCheck::Unreadable:
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOOPEN, MessageKind::Error);
        return;
    case TFileCheck::TooLarge:
        qvi18n::prompter().message(kCaption, MSG_DOCUMENTTOOLARGE, MessageKind::Error);
        return;
    case TFileCheck::Ok:
        break;
    }
    ChooseDocumentFile(draft_.documents[row], path);
    ShowDocuments();
}

void TProjectForm::grdDocumentsEdit(int row, int column, const QVariant& value)
{
    // Edits land in the draft at once, without a rebuild. Out-of-range rows and any column other
    // than title, user and date are ignored; the filename changes only through the file button.
    if (row < 0 || row >= draft_.documents.size())
        return;
    TDocumentRow& d = draft_.documents[row];
    if (column == dcTitle)
        d.title = value.toString();
    else if (column == dcUser)
        d.userId = value.toLongLong();
    else if (column == dcDate && value.toDate().isValid())
        d.date = StoredDay(value.toDate());
}

void TProjectForm::btnDocumentExportClick()
{
    const int row = SelectedRow(*ui->grdDocuments);
    // A document not saved yet has nothing to export.
    if (row < 0 || row >= draft_.documents.size() || draft_.documents[row].rowId <= 0 || !context_.client)
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    // An empty folder means the user cancelled.
    const QString folder = prompter.folder(kExportFolderTitle, QString(), true, this);
    if (folder.isEmpty())
        return;
    // Only a Failed answer is reported to the user; any other result passes silently.
    if (ExportProjectDocument(*context_.client, draft_.documents[row].rowId, folder) == TDocumentExport::Failed)
        prompter.message(kCaption, kExportFailed, MessageKind::Error);
}
