/*
 * Runs the dialog that edits one stored document and its file. On first show FormShow loads the
 * row, hands it to guard_, keeps a copy in stored_ and records the shown values in loaded_.
 * btnOKClick writes back only the fields loaded_ reports as edited. It reads a newly chosen file
 * behind a TDocumentProgress window, saves through SaveDocument and fills savedRow_ for the page's
 * grid. A file is checked when chosen and read again only at OK.
 */
#include "records/documentform.h"

#include "frame/typedvalues.h"
#include "data/requestfailure.h"
#include "data/dates.h"
#include "records/documentslogic.h"
#include "data/files.h"
#include "data/messages.h"
#include "data/rowguard.h"
#include "data/records.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "frame/waitcursor.h"

#include "ui_documentform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>

using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");

// The message of a file that cannot go into the archive; false when it can.
bool refuseFile(qvdocuments::TFileRead read)
{
    // Cancelled shows no message, since the user stopped the read, but still refuses the file.
    switch (read) {
    case qvdocuments::TFileRead::Ok:
        return false;
    case qvdocuments::TFileRead::Unreadable:
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOOPEN, MessageKind::Error);
        return true;
    case qvdocuments::TFileRead::TooLarge:
        qvi18n::prompter().message(kCaption, MSG_DOCUMENTTOOLARGE, MessageKind::Error);
        return true;
    case qvdocuments::TFileRead::Cancelled:
        return true;
    }
    // A value outside the enum counts as refused.
    return true;
}

}  // namespace

TDocumentProgress::TDocumentProgress(QWidget* parent) : parent_(parent) {}

TDocumentProgress::~TDocumentProgress() = default;

void TDocumentProgress::close() { dialog_.reset(); }

qvdocuments::TDocumentStep TDocumentProgress::step()
{
    // The callback keeps no state of its own; it works on this object's dialog_, so it must not be
    // called after the TDocumentProgress is destroyed.
    return [this](qint64 done, qint64 total) {
        // The dialog is made on the first step, or the first after a close, and shows at once
        // because the minimum duration is 0.
        if (!dialog_) {
            dialog_ = std::make_unique<QProgressDialog>(parent_);
            dialog_->setObjectName(QStringLiteral("DocumentProgress"));
            auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog_.get());
            cancel->setObjectName(QStringLiteral("btnCancel"));
            dialog_->setCancelButton(cancel);
            dialog_->setRange(0, 100);
            qvi18n::languageManager().translateWindow(dialog_.get());
            dialog_->setWindowModality(Qt::WindowModal);
            dialog_->setMinimumDuration(0);
        }
        // Percent done: 50 of 200 gives 25; a total of 0 or less shows 100.
        dialog_->setValue(total > 0 ? int(done * 100 / total) : 100);
        // Processing events here lets the window paint and a Cancel click register while the work
        // runs.
        QCoreApplication::processEvents();
        // False tells the reader to stop once Cancel was pressed.
        return !dialog_->wasCanceled();
    };
}

TDocumentForm::TDocumentForm(TEditorContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TDocumentForm>())
{
    ui->setupUi(this);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    // The lambda drops btnOKClick's result, which the clicked signal has no use for.
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TDocumentForm::btnCancelClick);
    connect(ui->btnItemFile, &QToolButton::clicked, this, &TDocumentForm::insItemFileButtonClick);
    connect(ui->btnDateToday, &QPushButton::clicked, this,
            [this] { ui->insItemDate->setDate(QDate::currentDate()); });
    // FormCreate runs after setupUi and the connections, since it fills the widgets.
    FormCreate();
}

TDocumentForm::~TDocumentForm() = default;

void TDocumentForm::FormCreate()
{
    ApplyTranslation();
    ui->insItemDate->setDate(QDate::currentDate());
    if (!context_.client)
        return;
    // Without a client the user list stays empty.
    FUserList = qveditors::LoadUsers(*context_.client);
    qveditors::FillUserItem(*ui->insItemUser, FUserList);
}

void TDocumentForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // showEvent fires on every show; loading again would overwrite what was typed, so FormShow
    // runs only the first time.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TDocumentForm::FormShow()
{
    // A new document, or a form without a client, keeps the defaults FormCreate set.
    if (DocumentID < 0 || !context_.client)
        return;
    WaitCursor wait;
    TSQLDocuments document;
    guard_.Remember(*context_.client, DocumentID);
    // A failed read closes the window through CloseWhenItemGone, with the guard that was given the
    // row just before.
    if (!context_.client->retrieve(DocumentID, document)) {
        CloseWhenItemGone(guard_, *this, kCaption);
        return;
    }
    stored_ = std::make_shared<TSQLDocuments>(document);
    ui->insItemDescription->setText(document.Title);
    qvitems::SetListData(ui->insItemUser, document.IDUser);
    // A revision date that does not read as a day is passed to ShowUnreadableDate instead of being
    // set.
    if (const QDate day = qveditors::StoredDay(document.RevisionDate); day.isValid())
        ui->insItemDate->setDate(day);
    else
        qvitems::ShowUnreadableDate(ui->insItemDate, document.RevisionDate);
    ui->insItemReview->setText(document.RevisionNumber);
    ui->insItemFile->setText(document.Filename);
    // Taken after every field is filled, so only later user changes count as edited.
    loaded_.take({ui->insItemDescription, ui->insItemUser, ui->insItemDate, ui->insItemReview});
}

void TDocumentForm::insItemFileButtonClick()
{
    qvi18n::FileRequest request;
    request.parent = this;
    const QString path = qvi18n::prompter().openFileName(request);
    // An empty path means the file dialog was cancelled; a refused file leaves any earlier choice
    // in place.
    if (path.isEmpty() || refuseFile(qvdocuments::CheckDocumentFile(path)))
        return;
    fileChange_ = 1;
    fileName_ = path;
    // The control shows just the file name; the full path stays in fileName_ for the read at OK.
    ui->insItemFile->setText(QFileInfo(path).fileName());
}

bool TDocumentForm::btnOKClick()
{
    // Only what the user changed; the rest as read.
    TSQLDocuments document = stored_ ? *stored_ : TSQLDocuments();
    // Comparing against loaded_ keeps fields the user left alone at their stored values.
    if (loaded_.edited(ui->insItemDescription))
        document.Title = ui->insItemDescription->text();
    if (loaded_.edited(ui->insItemUser))
        document.IDUser = qint32(qvitems::ListData(ui->insItemUser));
    if (loaded_.edited(ui->insItemDate))
        document.RevisionDate = qveditors::StoredDayText(ui->insItemDate->date());
    if (loaded_.edited(ui->insItemReview))
        document.RevisionNumber = ui->insItemReview->text();
    QByteArray content;
    // The file is read only when one was chosen; otherwise no content pointer goes to
    // SaveDocument.
    if (fileChange_ == 1) {
        TDocumentProgress progress(this);
        const qvdocuments::TFileRead read = qvdocuments::ReadDocumentFile(fileName_, &content, progress.step());
        // The message stands alone, never behind the progress window.
        progress.close();
        // An unreadable, too large or cancelled read returns false with the window still open.
        if (refuseFile(read))
            return false;
        document.Filename = QFileInfo(fileName_).fileName();
        document.Size = FileSizeText(fileName_, 1);
    }
    qint64 saved = 0;
    {
        WaitCursor wait;
        // Without a client saved stays 0 and the save counts as failed.
        if (context_.client)
            saved = qvdocuments::SaveDocument(*context_.client, document, DocumentID,
                                              fileChange_ == 1 ? &content : nullptr, &guard_);
    }
    // On failure, the callback given to EndFailedSave drops the chosen file and reloads the row
    // with FormShow.
    if (saved <= 0) {
        EndFailedSave(guard_, context_.client, *this, kCaption, [this] {
            fileChange_ = 0;
            fileName_.clear();
            FormShow();
        });
        return false;
    }
    // A new document takes the ID the save returned.
    DocumentID = saved;
    savedRow_.id = saved;
    savedRow_.title = document.Title;
    // The grid row shows the user as the combo's current text and the date in grid form.
    savedRow_.user = ui->insItemUser->currentText();
    savedRow_.date = GridDateText(document.RevisionDate);
    savedRow_.review = document.RevisionNumber;
    // withFile and the file fields tell the grid whether this save replaced the file.
    savedRow_.withFile = fileChange_ == 1;
    savedRow_.file = document.Filename;
    savedRow_.size = document.Size;
    accept();
    return true;
}

void TDocumentForm::btnCancelClick() { reject(); }
