#pragma once

#include "platform/i18n/languagefile.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

class QWidget;

namespace qvi18n {

// Texts of the message and input boxes that follow the language: the
// captions of the four kinds of box and the button texts.
enum class DialogText {
    Warning,
    Error,
    Information,
    Confirmation,
    Ok,
    Cancel,
    Yes,
    No,
    Abort,
    Retry,
    Ignore,
    All,
    NoToAll,
    YesToAll,
    Help,
    Close,
    Reload,
};
// The key of a dialog text in the [Dialogs] section, and its English text.
QString dialogTextKey(DialogText id);
QString dialogTextDefault(DialogText id);
QList<DialogText> allDialogTexts();

// The language files of one base name ("qvmain", "qvintake") in one folder:
// <folder>/<base>.<code>.lng. One file is active at a time.
class LanguageManager : public QObject {
    Q_OBJECT
public:
    struct Language {
        QString code;
        QString name;
        QString path;
    };

    explicit LanguageManager(const QString& baseName, QObject* parent = nullptr);

    QString baseName() const { return baseName_; }
    // The folder of the files; the program folder's languages/ by default.
    QString folder() const { return folder_; }
    void setFolder(const QString& folder) { folder_ = folder; }
    QString filePath(const QString& code) const;

    // Every language of the base name in the folder, in order of code.
    QList<Language> availableLanguages() const;
    // The code of the locale's language when a file of that language (or of
    // the locale's full name) is there, else "en".
    QString localeLanguageCode(const QLocale& locale = QLocale::system()) const;

    // Makes a language active and emits languageChanged. A file that cannot
    // be read leaves the active language as it was, with LastError set.
    bool setLanguage(const QString& code);

    QString LanguageName() const { return languageName_; }
    QString LanguageCode() const { return languageCode_; }
    QString LastError() const { return lastError_; }

    // The text of a name from the active file, compared without regard to
    // case: first the constants, then the window entries (named
    // "Window.Control.Property"); the default when neither has it. Either way
    // the escapes "\n" and "\t" come back as a line break and a tab.
    QString lookup(const QString& name, const QString& defaultText) const;
    // Forgets the constants of the active file: once the message catalogue
    // has taken them, the catalogue holds them.
    void releaseConstants();

    // Sets the designed texts of a window and its controls from the window's
    // section (the section named as the window's object name). Entries that
    // name an unknown control or a property the control lacks are skipped
    // and make the result false with LastError set; the rest are applied.
    bool translateWindow(QWidget* window);

    // A caption or button text of the message boxes in the active language.
    QString dialogText(DialogText id) const;

Q_SIGNALS:
    void languageChanged();

private:
    QString baseName_;
    QString folder_;
    LanguageFile file_;
    QString languageName_;
    QString languageCode_;
    QString lastError_;
};

// The main program's language manager (base name "qvmain").
LanguageManager& languageManager();

}  // namespace qvi18n
