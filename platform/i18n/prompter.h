#pragma once

#include <QColor>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

namespace qvi18n {

// Everything that asks the user something or reaches outside the program
// goes through one prompter: message and input boxes, file and folder
// dialogs, the colour dialog, the beep, opening addresses and starting programs. The program
// runs with the widget prompter; tests put a scripted one in its place so
// that nothing ever waits on a real dialog.

enum class MessageKind { Warning, Error, Information, Confirmation, Custom };

enum class MessageButton : unsigned {
    None = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    All = 0x80,
    NoToAll = 0x100,
    YesToAll = 0x200,
    Help = 0x400,
    Close = 0x800,
    Reload = 0x1000,
};
Q_DECLARE_FLAGS(MessageButtons, MessageButton)

struct MessageRequest {
    // An empty caption takes the kind's caption in the active language.
    QString caption;
    QString text;
    MessageKind kind = MessageKind::Information;
    MessageButtons buttons = MessageButton::Ok;
    MessageButton defaultButton = MessageButton::None;
    int minimumWidth = 0;
    bool centreOnScreen = false;
    QWidget* parent = nullptr;
};

struct InputRequest {
    QString caption;
    QString prompt;
    QString text;  // shown first, and the answer's starting point
    bool password = false;
    QWidget* parent = nullptr;
};

struct FileRequest {
    QString caption;
    QString path;  // the folder to start in, or a proposed file name
    QString filter;  // "Text files (*.txt);;All files (*)"
    QWidget* parent = nullptr;
    // When set: the filter to start on, and on return the one the user chose.
    QString* selectedFilter = nullptr;
};

struct ColourRequest {
    QString caption;
    QColor initial;  // the colour the dialog starts on
    QWidget* parent = nullptr;
};

class Prompter {
public:
    virtual ~Prompter();

    // The button that closed the box; None when it was closed otherwise.
    virtual MessageButton message(const MessageRequest& request) = 0;
    MessageButton message(const QString& caption, const QString& text, MessageKind kind,
                          MessageButtons buttons = MessageButton::Ok,
                          MessageButton defaultButton = MessageButton::None);

    // The text typed, or nothing when the box was cancelled.
    virtual std::optional<QString> input(const InputRequest& request) = 0;

    // The chosen names; empty when cancelled.
    virtual QString openFileName(const FileRequest& request) = 0;
    virtual QStringList openFileNames(const FileRequest& request) = 0;
    virtual QString saveFileName(const FileRequest& request) = 0;
    virtual QString folder(const QString& caption, const QString& initialFolder, bool allowNewFolder,
                           QWidget* parent = nullptr) = 0;

    // The colour chosen, or nothing when the dialog was cancelled.
    virtual std::optional<QColor> colour(const ColourRequest& request) = 0;

    virtual void beep() = 0;
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts a program on its own, not waiting for it.
    virtual bool startProgram(const QString& program, const QStringList& arguments = {},
                              const QString& workingFolder = {}) = 0;
};

// The program's prompter: the widget one unless another was set.
Prompter& prompter();
// Puts a prompter in place (not owned) and returns the one it replaces;
// null puts the widget prompter back.
Prompter* setPrompter(Prompter* prompter);

}  // namespace qvi18n

Q_DECLARE_OPERATORS_FOR_FLAGS(qvi18n::MessageButtons)
