#pragma once

#include "platform/i18n/prompter.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <optional>

namespace qvtest {

// A prompter for tests: it records everything that would have been shown or
// started and answers from a script, never waiting. While it lives it is the
// program's prompter; the one before comes back when it goes.
//
// Without a scripted answer a message box answers its default button, or
// else the first of its buttons (Ok, Cancel, Yes, No, ... in that order);
// an input box, the file dialogs and the colour dialog answer as cancelled.
class ScriptedPrompter : public qvi18n::Prompter {
public:
    enum class What { Message, Input, OpenFile, OpenFiles, SaveFile, Folder, Colour, Beep, Url, Program };

    struct Shown {
        What what;
        QString caption;
        QString text;  // the message, the prompt, the address or the program
        qvi18n::MessageKind kind = qvi18n::MessageKind::Information;
        qvi18n::MessageButtons buttons;
        qvi18n::MessageButton defaultButton = qvi18n::MessageButton::None;
        int minimumWidth = 0;
        bool centreOnScreen = false;
        QString path;  // initial text, folder, file name or colour ("#rrggbb")
        QString filter;
        QStringList arguments;
        bool password = false;
        bool allowNewFolder = false;
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    // Answers used in order, one per box of that sort.
    void answerMessage(qvi18n::MessageButton button) { messages_.enqueue(button); }
    void answerInput(std::optional<QString> text) { inputs_.enqueue(std::move(text)); }
    void answerFile(const QString& path) { files_.enqueue(path); }
    // A file together with the filter chosen for it (file dialogs that ask for the filter).
    void answerFile(const QString& path, const QString& filter)
    {
        files_.enqueue(path);
        filters_.enqueue(filter);
    }
    void answerFiles(const QStringList& paths) { fileLists_.enqueue(paths); }
    void answerFolder(const QString& path) { folders_.enqueue(path); }
    void answerColour(std::optional<QColor> colour) { colours_.enqueue(std::move(colour)); }
    void setOpenUrlResult(bool ok) { openUrlResult_ = ok; }
    void setStartProgramResult(bool ok) { startProgramResult_ = ok; }

    const QList<Shown>& shown() const { return shown_; }
    QList<Shown> shownOf(What what) const;
    void clear() { shown_.clear(); }

    qvi18n::MessageButton message(const qvi18n::MessageRequest& request) override;
    std::optional<QString> input(const qvi18n::InputRequest& request) override;
    QString openFileName(const qvi18n::FileRequest& request) override;
    QStringList openFileNames(const qvi18n::FileRequest& request) override;
    QString saveFileName(const qvi18n::FileRequest& request) override;
    QString folder(const QString& caption, const QString& initialFolder, bool allowNewFolder,
                   QWidget* parent) override;
    std::optional<QColor> colour(const qvi18n::ColourRequest& request) override;
    void beep() override;
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) override;

private:
    Prompter* previous_ = nullptr;
    QList<Shown> shown_;
    QQueue<qvi18n::MessageButton> messages_;
    QQueue<std::optional<QString>> inputs_;
    QQueue<QString> files_;
    QQueue<QString> filters_;
    QQueue<QStringList> fileLists_;
    QQueue<QString> folders_;
    QQueue<std::optional<QColor>> colours_;
    bool openUrlResult_ = true;
    bool startProgramResult_ = true;
};

}  // namespace qvtest
