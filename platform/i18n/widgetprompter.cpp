/*
 * Carries out every prompter request with Qt widgets and services, each dialog shown modally
 * through exec(). A message box is built from the kButtons table, which maps each requested
 * MessageButton flag to a Qt standard button or a text button. Each button is tagged with its
 * flag, so answerOf turns the clicked button back into a MessageButton. Captions and button texts
 * come from languages(): the manager given at construction, or else the program's. Dialogs without
 * a parent are owned by the active window.
 */
#include "platform/i18n/widgetprompter.h"

#include "platform/i18n/languagemanager.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

namespace qvi18n {

namespace {

// Name of the property on each box button that holds the MessageButton value it stands for;
// answerOf reads it back.
const char kAnswerProperty[] = "qvAnswer";

// One row per button: the Qt standard button to reuse, or NoButton for those Qt lacks, and the
// text it shows in the active language.
struct ButtonInfo {
    MessageButton button;
    QMessageBox::StandardButton standard;  // NoButton: a button of our own
    DialogText text;
};

// In the order the boxes show them.
const ButtonInfo kButtons[] = {
    {MessageButton::Yes, QMessageBox::Yes, DialogText::Yes},
    {MessageButton::No, QMessageBox::No, DialogText::No},
    {MessageButton::Ok, QMessageBox::Ok, DialogText::Ok},
    {MessageButton::Cancel, QMessageBox::Cancel, DialogText::Cancel},
    {MessageButton::Abort, QMessageBox::Abort, DialogText::Abort},
    {MessageButton::Retry, QMessageBox::Retry, DialogText::Retry},
    {MessageButton::Ignore, QMessageBox::Ignore, DialogText::Ignore},
    {MessageButton::All, QMessageBox::NoButton, DialogText::All},
    {MessageButton::NoToAll, QMessageBox::NoToAll, DialogText::NoToAll},
    {MessageButton::YesToAll, QMessageBox::YesToAll, DialogText::YesToAll},
    {MessageButton::Help, QMessageBox::Help, DialogText::Help},
    {MessageButton::Close, QMessageBox::Close, DialogText::Close},
    {MessageButton::Reload, QMessageBox::NoButton, DialogText::Reload},
};

// When no window of the program is active, this is null too and the dialog has no owner.
QWidget* ownerOr(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

}  // namespace

// A null manager makes languages() use the program's manager, looked up again on each call.
WidgetPrompter::WidgetPrompter(LanguageManager* languages)
    : languages_(languages)
{
}

LanguageManager& WidgetPrompter::languages() const
{
    return languages_ ? *languages_ : languageManager();
}

// Builds the box without showing it; the caller owns it and decides where and when it runs.
std::unique_ptr<QMessageBox> WidgetPrompter::buildMessageBox(const MessageRequest& request) const
{
    auto box = std::make_unique<QMessageBox>(ownerOr(request.parent));
    QString caption = request.caption;
    switch (request.kind) {
    case MessageKind::Warning:
        box->setIcon(QMessageBox::Warning);
        // Only an empty caption is replaced; a given caption is kept for every kind.
        if (caption.isEmpty())
            caption = languages().dialogText(DialogText::Warning);
        break;
    case MessageKind::Error:
        box->setIcon(QMessageBox::Critical);
        if (caption.isEmpty())
            caption = languages().dialogText(DialogText::Error);
        break;
    case MessageKind::Information:
        box->setIcon(QMessageBox::Information);
        if (caption.isEmpty())
            caption = languages().dialogText(DialogText::Information);
        break;
    case MessageKind::Confirmation:
        box->setIcon(QMessageBox::Question);
        if (caption.isEmpty())
            caption = languages().dialogText(DialogText::Confirmation);
        break;
    case MessageKind::Custom:
        box->setIcon(QMessageBox::NoIcon);
        if (caption.isEmpty())
            caption = QGuiApplication::applicationDisplayName();
        break;
    }
    box->setWindowTitle(caption);
    // Texts come from the database and the user as often as from us: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);

    // An empty set becomes Ok alone, so a box always has a way to close: buttons None shows one OK
    // button.
    const MessageButtons buttons = request.buttons ? request.buttons : MessageButtons(MessageButton::Ok);
    for (const ButtonInfo& info : kButtons) {
        if (!buttons.testFlag(info.button))
            continue;
        QAbstractButton* button = nullptr;
        // Standard buttons keep the role Qt gives them; All and Reload have no standard button and
        // are added with AcceptRole, so clicking them closes the box too.
        if (info.standard != QMessageBox::NoButton)
            button = box->addButton(info.standard);
        else
            button = box->addButton(languages().dialogText(info.text), QMessageBox::AcceptRole);
        // Also set on standard buttons, replacing Qt's own label with the text of the active
        // language.
        button->setText(languages().dialogText(info.text));
        // Stores the flag value, Retry as 0x20 for example, which answerOf casts back to the enum.
        button->setProperty(kAnswerProperty, static_cast<unsigned>(info.button));
        // Only buttons in the set are visited, so a default button outside the set leaves the box
        // with no default.
        if (info.button == request.defaultButton)
            if (auto* push = qobject_cast<QPushButton*>(button))
                box->setDefaultButton(push);
    }
    // The spacer goes in a new row spanning every column. For example, 300 gives the box a width
    // of at least 300 pixels, whatever the text's width.
    if (request.minimumWidth > 0) {
        // A message box sizes itself from its text; a spacer across its grid
        // is what holds it at a width.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(new QSpacerItem(request.minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                          grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

MessageButton WidgetPrompter::answerOf(const QMessageBox& box)
{
    // No clicked button gives None, as the interface promises for a box closed otherwise.
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return MessageButton::None;
    return static_cast<MessageButton>(clicked->property(kAnswerProperty).toUInt());
}

MessageButton WidgetPrompter::message(const MessageRequest& request)
{
    std::unique_ptr<QMessageBox> box = buildMessageBox(request);
    if (request.centreOnScreen) {
        // The size is fixed first, so the centring uses the final size. For example, an area of
        // 0,0 1920x1040 (centre 959,519) and a 400x200 box (centre 199,99) place the box at
        // 760,420.
        box->adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            box->move(area.center() - box->rect().center());
        }
    }
    // Blocks until the box closes; the unique_ptr deletes the box when the method returns.
    box->exec();
    return answerOf(*box);
}

std::optional<QString> WidgetPrompter::input(const InputRequest& request)
{
    QInputDialog dialog(ownerOr(request.parent));
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.prompt);
    dialog.setTextValue(request.text);
    dialog.setTextEchoMode(request.password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(languages().dialogText(DialogText::Ok));
    dialog.setCancelButtonText(languages().dialogText(DialogText::Cancel));
    // An accepted empty text returns an empty string, which is distinct from nullopt for a
    // cancelled box.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetPrompter::openFileName(const FileRequest& request)
{
    // selectedFilter is passed through, so when it is set the dialog starts on that filter and
    // writes back the one the user chose.
    return QFileDialog::getOpenFileName(ownerOr(request.parent), request.caption, request.path, request.filter,
                                        request.selectedFilter);
}

QStringList WidgetPrompter::openFileNames(const FileRequest& request)
{
    return QFileDialog::getOpenFileNames(ownerOr(request.parent), request.caption, request.path, request.filter);
}

QString WidgetPrompter::saveFileName(const FileRequest& request)
{
    return QFileDialog::getSaveFileName(ownerOr(request.parent), request.caption, request.path, request.filter,
                                        request.selectedFilter);
}

QString WidgetPrompter::folder(const QString& caption, const QString& initialFolder, bool allowNewFolder,
                               QWidget* parent)
{
    QFileDialog dialog(ownerOr(parent), caption, initialFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Only Qt's own dialog can leave out the new-folder button.
    if (!allowNewFolder)
        dialog.setOptions(dialog.options() | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    // Cancelling, or accepting with nothing selected, gives an empty string; otherwise the first
    // selected folder is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> WidgetPrompter::colour(const ColourRequest& request)
{
    // An invalid colour, which a default ColourRequest holds, makes the dialog start on white.
    QColorDialog dialog(request.initial.isValid() ? request.initial : QColor(Qt::white), ownerOr(request.parent));
    dialog.setWindowTitle(request.caption);
    // Qt's own dialog, so that its buttons speak the active language.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // The OK and Cancel buttons are found inside Qt's dialog and relabelled; if no button box is
    // found, Qt's own labels stay.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(languages().dialogText(DialogText::Ok));
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
            cancel->setText(languages().dialogText(DialogText::Cancel));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

void WidgetPrompter::beep()
{
    QApplication::beep();
}

bool WidgetPrompter::openUrl(const QUrl& url)
{
    // The result is what Qt's desktop services report for opening the address.
    return QDesktopServices::openUrl(url);
}

bool WidgetPrompter::startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    // Starts the program detached and does not wait for it; the result is whether the start
    // succeeded.
    return QProcess::startDetached(program, arguments, workingFolder);
}

}  // namespace qvi18n
