#pragma once

#include "platform/i18n/prompter.h"

#include <memory>

class QMessageBox;

namespace qvi18n {

class LanguageManager;

// The prompter of the running program: Qt's dialogs, with the captions and
// button texts of the active language.
class WidgetPrompter : public Prompter {
public:
    explicit WidgetPrompter(LanguageManager* languages = nullptr);

    MessageButton message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest& request) override;
    QString openFileName(const FileRequest& request) override;
    QStringList openFileNames(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    QString folder(const QString& caption, const QString& initialFolder, bool allowNewFolder,
                   QWidget* parent) override;
    std::optional<QColor> colour(const ColourRequest& request) override;
    void beep() override;
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) override;

    // The box that message() shows, built but not shown.
    std::unique_ptr<QMessageBox> buildMessageBox(const MessageRequest& request) const;
    // The answer that a clicked button of such a box stands for.
    static MessageButton answerOf(const QMessageBox& box);

private:
    LanguageManager& languages() const;
    LanguageManager* languages_;
};

}  // namespace qvi18n
