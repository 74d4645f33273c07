/*
 * Dialog that shows the session log's text, exports it as a UTF-8 text file and clears it. The
 * memo is filled once, in the constructor, from the log's text. ShownLines splits what the memo
 * currently holds, and the export writes those lines, so it saves the memo's contents rather than
 * reading the log again.
 */
#include "frame/logform.h"

#include "data/messages.h"
#include "network/sessionlog.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/os/atomicfile.h"

#include "ui_logform.h"

#include <QFileInfo>

using qvi18n::MessageButton;

TLogForm::TLogForm(TSessionLog& log, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), ui_(std::make_unique<Ui::TLogForm>()), log_(log)
{
    ui_->setupUi(this);
    connect(ui_->mnuLogExport, &QAction::triggered, this, &TLogForm::mnuLogExportClick);
    connect(ui_->mnuLogClear, &QAction::triggered, this, &TLogForm::mnuLogClearClick);
    connect(ui_->mnuLogClose, &QAction::triggered, this, &TLogForm::mnuLogCloseClick);
    ui_->MemoDeveloperC->setPlainText(log_.text());
    ApplyTranslation();
}

TLogForm::~TLogForm() = default;

void TLogForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
}

QStringList TLogForm::ShownLines() const
{
    const QString text = ui_->MemoDeveloperC->toPlainText();
    // Empty text gives an empty list rather than one empty line. Example: "a", newline, "b" gives
    // [a, b], which the export writes as "a\nb\n".
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TLogForm::mnuLogExportClick()
{
    qvi18n::FileRequest request;
    request.caption = MSG_LOGEXPORT;
    request.filter = QStringLiteral("Text files (*.txt)");
    request.parent = this;
    const QString fileName = qvi18n::prompter().saveFileName(request);
    // Nothing is written when no file name comes back.
    if (fileName.isEmpty())
        return;
    QByteArray bytes;
    for (const QString& line : ShownLines())
        bytes += line.toUtf8() + '\n';
    QString error;
    // The whole text goes through writeFileAtomically with mode 0644; on failure, the message it
    // put in error is shown.
    if (!qvos::writeFileAtomically(fileName, bytes, 0644, &error))
        qvi18n::prompter().message(QStringLiteral("Quorvel"), error, qvi18n::MessageKind::Error);
}

void TLogForm::mnuLogClearClick()
{
    const MessageButton answer = qvi18n::prompter().message(QStringLiteral("Quorvel"), MSG_LOGCLEAR,
                                                              qvi18n::MessageKind::Confirmation,
                                                              MessageButton::Yes | MessageButton::No);
    // Any answer but Yes keeps both the memo and the log.
    if (answer != MessageButton::Yes)
        return;
    ui_->MemoDeveloperC->clear();
    log_.clear();
}

void TLogForm::mnuLogCloseClick() { close(); }
