/*
 * Puts the documents archive on the tools notebook as a grid page. TGridPage does the load,
 * search, add, edit and delete using the query, row builder and columns from qvdocuments; this
 * class adds the document editor form and the export command. After an accepted edit, the saved
 * document is written into its grid row directly and the list is not reloaded. Export asks for a
 * folder, runs ExportDocument under a progress window and reports the outcome with fixed texts.
 */
#include "records/documentspage.h"

#include "records/documentform.h"
#include "records/documentslogic.h"
#include "data/records.h"
#include "frame/icons.h"
#include "frame/pagecontext.h"
#include "frame/pagehost.h"
#include "platform/i18n/prompter.h"

#include "ui_documentspage.h"

#include <QItemSelectionModel>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

constexpr int kWriteDocuments = 71;

// The export's texts are fixed Italian ones that no language file carries,
// and their boxes take the kind's own caption.
const QString kExportFolderTitle = QStringLiteral("Selezionare una cartella");
const QString kExportReplace = QStringLiteral("Il files esiste gi\u00E0, sostituirlo?");
const QString kExportDone = QStringLiteral("File esportato correttamente!");
const QString kExportFailed = QStringLiteral("Errore durante l'esportazione del file!");

}  // namespace

TDocumentsPage::TDocumentsPage(TGridPageContext context, QWidget* parent)
    : TGridPage(std::move(context),
                      {TPageQueryCache::Documents, &qvdocuments::DocumentsSql, &qvdocuments::BuildDocumentRows,
                       qvdocuments::DocumentsColumns(), &TSQLDocuments::info(), kWriteDocuments, true, true,
                       qvdocuments::DocumentSearchColumns(), &qvicons::MimeImageList},
                      parent),
      ui(std::make_unique<Ui::TDocumentsPage>())
{
    ui->setupUi(this);
    SetUpGrid(ui->grdDocuments, ui->btnDocumentEdit, ui->btnDocumentDelete, ui->edtDocumentSearch,
              ui->btnDocumentSearch, ui->btnDocumentSearchClear);
    connect(ui->btnDocumentAdd, &QPushButton::clicked, this, &TGridPage::AddClick);
    connect(ui->btnDocumentEdit, &QPushButton::clicked, this, &TGridPage::EditClick);
    connect(ui->btnDocumentDelete, &QPushButton::clicked, this, &TGridPage::DeleteClick);
    connect(ui->btnDocumentExport, &QPushButton::clicked, this, &TDocumentsPage::btnDocumentExportClick);
    list_->addRowCommand(ui->btnDocumentExport);
}

TDocumentsPage::~TDocumentsPage() = default;

bool TDocumentsPage::RunEditor(qint64 id, int row)
{
    // The form gets the document's ID and the grid row it was opened from. On accept, its SavedRow
    // describes what to write back.
    TDocumentForm form(EditorContext(), window());
    form.DocumentID = id;
    form.GridRow = row;
    if (RunModal(form) != QDialog::Accepted)
        return false;
    // WriteDocumentRow answers the row, appended when the ID was not in the grid, and that row is
    // selected. ReloadAfterSave does nothing, so this is the only grid update after a save.
    list_->selectRow(qvdocuments::WriteDocumentRow(*model_, form.SavedRow()));
    return true;
}

void TDocumentsPage::btnDocumentExportClick()
{
    const int row = list_->selectedRow();
    orm::RestClient* client = Client();
    // Nothing happens when no row is selected or there is no database client.
    if (row < 0 || !client)
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    const QString folder = prompter.folder(kExportFolderTitle, QString(), true, this);
    // An empty folder means the user cancelled the choice.
    if (folder.isEmpty())
        return;
    TDocumentProgress progress(this);
    const auto result = qvdocuments::ExportDocument(
        *client, model_->rowId(row), folder,
        [&prompter, &progress] {
            // The progress window is closed before the replace question, so the question is not
            // hidden behind it.
            progress.close();
            return prompter.message(QString(), kExportReplace, MessageKind::Confirmation,
                                    MessageButton::Yes | MessageButton::No)
                   == MessageButton::Yes;
        },
        progress.step());
    // The message stands alone, never behind the progress window.
    progress.close();
    // Declined, whether from the replace question or from a cancel, shows no message.
    if (result == qvdocuments::TExportResult::Written)
        prompter.message(QString(), kExportDone, MessageKind::Information);
    else if (result == qvdocuments::TExportResult::Failed)
        prompter.message(QString(), kExportFailed, MessageKind::Error);
}

TDocumentsPage* InstallDocumentsPage(TPageContext& window)
{
    // InstallListPage places the page in the host named pagDocuments. The factory lambda is what
    // creates it, so it is a TDocumentsPage.
    auto* page = static_cast<TDocumentsPage*>(
        InstallListPage(window, "pagDocuments", wpDocuments,
                        [](TGridPageContext c, QWidget* host) { return new TDocumentsPage(std::move(c), host); }));
    // The page loads right away only when a session is already open, and that first load is
    // forced.
    if (page && window.Session().IsOpen())
        LoadWhenUsable(*page, [page] { page->Load(true); });
    return page;
}
