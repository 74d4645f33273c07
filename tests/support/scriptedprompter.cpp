/*
 * Implements the test prompter. Each override appends a Shown entry of its kind to shown_, then
 * answers with the next queued answer of that kind, or with a cancelled or default answer when
 * that queue is empty. The constructor installs the object through setPrompter and keeps what it
 * returned; the destructor restores that, so nested prompters unwind correctly when destroyed in
 * reverse order.
 */
#include "tests/support/scriptedprompter.h"

namespace qvtest {

using qvi18n::MessageButton;

ScriptedPrompter::ScriptedPrompter()
    : previous_(qvi18n::setPrompter(this))
{
}

ScriptedPrompter::~ScriptedPrompter()
{
    qvi18n::setPrompter(previous_);
}

// A filtered copy, in the order the boxes were shown.
QList<ScriptedPrompter::Shown> ScriptedPrompter::shownOf(What what) const
{
    QList<Shown> result;
    for (const Shown& s : shown_)
        if (s.what == what)
            result.append(s);
    return result;
}

// Answers in this order: the next scripted button, then the request's default, then the lowest
// flag set among the buttons.
MessageButton ScriptedPrompter::message(const qvi18n::MessageRequest& request)
{
    Shown s{What::Message};
    s.caption = request.caption;
    s.text = request.text;
    s.kind = request.kind;
    s.buttons = request.buttons;
    s.defaultButton = request.defaultButton;
    s.minimumWidth = request.minimumWidth;
    s.centreOnScreen = request.centreOnScreen;
    shown_.append(s);
    if (!messages_.isEmpty())
        return messages_.dequeue();
    if (request.defaultButton != MessageButton::None)
        return request.defaultButton;
    // Walks single bits from 1 up to Reload and returns the first one set. For Cancel|Yes with no
    // default and no script, it returns Cancel, since Cancel comes first in the header's order. A
    // flag above Reload is never chosen, and an empty set gives None.
    for (unsigned bit = 1; bit <= unsigned(MessageButton::Reload); bit <<= 1)
        if (request.buttons.testFlag(MessageButton(bit)))
            return MessageButton(bit);
    return MessageButton::None;
}

std::optional<QString> ScriptedPrompter::input(const qvi18n::InputRequest& request)
{
    Shown s{What::Input};
    s.caption = request.caption;
    s.text = request.prompt;
    s.path = request.text;
    s.password = request.password;
    shown_.append(s);
    // A queued nullopt scripts a cancel just as an empty queue does.
    return inputs_.isEmpty() ? std::nullopt : inputs_.dequeue();
}

QString ScriptedPrompter::openFileName(const qvi18n::FileRequest& request)
{
    // The brace list fills Shown's fields in declaration order, so path and filter take the ninth
    // and tenth places.
    shown_.append(Shown{What::OpenFile, request.caption, {}, {}, {}, {}, 0, false, request.path, request.filter});
    // A filter is dequeued only when the dialog asks for one. A filter queued with
    // answerFile(path, filter) for a dialog that does not ask stays queued for a later dialog.
    if (request.selectedFilter && !filters_.isEmpty())
        *request.selectedFilter = filters_.dequeue();
    // files_ is one queue shared with saveFileName, so open and save dialogs take paths in call
    // order.
    return files_.isEmpty() ? QString() : files_.dequeue();
}

QStringList ScriptedPrompter::openFileNames(const qvi18n::FileRequest& request)
{
    shown_.append(Shown{What::OpenFiles, request.caption, {}, {}, {}, {}, 0, false, request.path, request.filter});
    return fileLists_.isEmpty() ? QStringList() : fileLists_.dequeue();
}

QString ScriptedPrompter::saveFileName(const qvi18n::FileRequest& request)
{
    shown_.append(Shown{What::SaveFile, request.caption, {}, {}, {}, {}, 0, false, request.path, request.filter});
    if (request.selectedFilter && !filters_.isEmpty())
        *request.selectedFilter = filters_.dequeue();
    return files_.isEmpty() ? QString() : files_.dequeue();
}

QString ScriptedPrompter::folder(const QString& caption, const QString& initialFolder, bool allowNewFolder, QWidget*)
{
    Shown s{What::Folder};
    s.caption = caption;
    s.path = initialFolder;
    s.allowNewFolder = allowNewFolder;
    shown_.append(s);
    return folders_.isEmpty() ? QString() : folders_.dequeue();
}

std::optional<QColor> ScriptedPrompter::colour(const qvi18n::ColourRequest& request)
{
    Shown s{What::Colour};
    s.caption = request.caption;
    // Recorded as the colour's name when valid, for example "#ff0000", otherwise empty.
    s.path = request.initial.isValid() ? request.initial.name() : QString();
    shown_.append(s);
    return colours_.isEmpty() ? std::nullopt : colours_.dequeue();
}

void ScriptedPrompter::beep()
{
    shown_.append(Shown{What::Beep});
}

bool ScriptedPrompter::openUrl(const QUrl& url)
{
    Shown s{What::Url};
    s.text = url.toString();
    shown_.append(s);
    // Succeeds unless a test called setOpenUrlResult(false).
    return openUrlResult_;
}

bool ScriptedPrompter::startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    Shown s{What::Program};
    s.text = program;
    s.arguments = arguments;
    s.path = workingFolder;
    shown_.append(s);
    return startProgramResult_;
}

}  // namespace qvtest
