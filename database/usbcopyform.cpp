// The copy to a drive window.
#include "database/usbcopyform.h"

#include "data/drives.h"
#include "data/files.h"
#include "database/usbcopylogic.h"
#include "frame/waitcursor.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"

#include "ui_usbcopyform.h"

#include <QCoreApplication>
#include <QProgressDialog>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");

// Sizes are shown in whole KB by integer division, so 1536 bytes shows as 1 and anything under
// 1024 bytes shows as 0.
QString progressText(const qvos::FolderCopyProgress& p)
{
    return QStringLiteral("%1 / %2 files, %3 / %4 KB")
        .arg(p.filesDone)
        .arg(p.filesTotal)
        .arg(p.bytesDone / 1024)
        .arg(p.bytesTotal / 1024);
}

}  // namespace

// The OK button runs the copy and Cancel rejects the dialog. ApplyTranslation comes after setupUi
// so that it works on the widgets the form has just built.
TUsbCopyForm::TUsbCopyForm(TUsbCopyContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui_(std::make_unique<Ui::TUsbCopyForm>())
{
    ui_->setupUi(this);
    connect(ui_->btnOK, &QPushButton::clicked, this, &TUsbCopyForm::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyTranslation();
}

TUsbCopyForm::~TUsbCopyForm() = default;

void TUsbCopyForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // Runs FormShow only on the first show, so the drive list and marks_ are taken once and stay
    // matched index for index while the window lives.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Fills the combo box and marks_ from the same list in the same order, so the combo's index also
// picks that drive's mark. The list comes from the context when it has a drives function, else
// from ListLogicalDrives.
void TUsbCopyForm::FormShow()
{
    ui_->cmbDrive->clear();
    const QStringList drives = context_.drives ? context_.drives() : ListLogicalDrives();
    marks_.clear();
    for (const QString& root : drives)
        marks_.append(qvusbcopy::MarkDrive(root));
    ui_->cmbDrive->addItems(drives);
    // Selects the first drive, or -1 when no drive was listed, which btnOKClick treats as nothing
    // to do.
    ui_->cmbDrive->setCurrentIndex(ui_->cmbDrive->count() > 0 ? 0 : -1);
}

void TUsbCopyForm::btnOKClick()
{
    const int drive = ui_->cmbDrive->currentIndex();
    if (drive < 0)
        return;
    // Any answer but Yes returns without copying.
    if (qvi18n::prompter().message(kCaption, qvusbcopy::kCopyQuestion, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    const QString destination =
        qvusbcopy::CopyDestination(ui_->cmbDrive->itemText(drive), ui_->chkUseRoot->isChecked());
    qvos::FolderCopyResult result;
    // A destination inside the program folder is not copied to; the refusal becomes the result's
    // only error.
    if (qvusbcopy::InsideProgramFolder(destination, context_.programFolder)) {
        result.errors << MSG_COPYINSIDEPROGRAM.arg(destination, context_.programFolder);
    } else {
        // The wait cursor and the guard from holdStill live until the end of this block, so they
        // cover the whole copy.
        WaitCursor wait;
        // Nothing writes the database while its file may be copied.
        const std::shared_ptr<void> still = context_.holdStill ? context_.holdStill() : nullptr;
        QProgressDialog progress(this);
        progress.setWindowTitle(windowTitle());
        progress.setCancelButtonText(qvi18n::languageManager().dialogText(qvi18n::DialogText::Cancel));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setRange(0, 1000);
        progress.setValue(0);
        // QList::value gives a default mark, with present false, for an index outside the list,
        // and DriveProblem rejects such a mark.
        const qvusbcopy::TDriveMark mark = marks_.value(drive);
        // Each call lists the drives afresh and checks the chosen drive against its mark; its
        // text, when not empty, names the problem.
        const auto driveHolds = [this, &mark, &destination] {
            return qvusbcopy::DriveProblem(mark, destination,
                                           context_.drives ? context_.drives() : ListLogicalDrives());
        };
        result = CopyFolderTree(
            context_.programFolder, destination,
            [&progress](const qvos::FolderCopyProgress& p) {
                progress.setLabelText(progressText(p));
                // The bar runs in thousandths of the bytes: 300 KB done of 1200 KB gives 250. A
                // zero total shows 0 rather than dividing by zero.
                progress.setValue(p.bytesTotal > 0 ? int(p.bytesDone * 1000 / p.bytesTotal) : 0);
                // Lets the dialog repaint and take a click on Cancel; returning false asks
                // CopyFolderTree to stop.
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            },
            driveHolds);
    }
    // Only Copied closes the window. After Failed it stays open, so the user can pick another
    // drive and try again.
    switch (qvusbcopy::JudgeCopy(result)) {
    case qvusbcopy::TCopyOutcome::Copied:
        qvi18n::prompter().message(kCaption, qvusbcopy::kCopyDone, MessageKind::Information);
        accept();
        break;
    case qvusbcopy::TCopyOutcome::Failed:
        qvi18n::prompter().message(kCaption, qvusbcopy::CopyErrorText(result), MessageKind::Error);
        break;
    case qvusbcopy::TCopyOutcome::Cancelled:
        break;  // the user stopped it; what was copied stays
    }
}
