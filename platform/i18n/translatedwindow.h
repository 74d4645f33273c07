#pragma once

#include <QEvent>
#include <QString>

#include <utility>

class QWidget;

namespace qvi18n {

class LanguageManager;
class Prompter;

// The event that tells open windows that the language changed.
QEvent::Type languageChangedEventType();

// Sends that event, synchronously, to every open window of the program in
// the order of the application's window list, and to the windows embedded
// in them that take part in translation.
void notifyLanguageChanged();

// The same, limited to the window `root` and the windows it owns (at any
// depth), with what is embedded in them: a
// library that runs inside the program tells its own windows only, which
// follow the library's language, never the program's.
void notifyLanguageChanged(QWidget* root);

// The text shown when a window cannot be translated:
// "Name (code): [Component (Class)] last error".
QString translationFailureText(const LanguageManager& languages, const QWidget* window);

// Translates a window; when that fails, shows the failure text in a warning
// box with one OK button under the window's caption. The window keeps what
// the translation managed to set.
bool applyWindowTranslation(QWidget* window, LanguageManager& languages, Prompter& prompter);
bool applyWindowTranslation(QWidget* window);

namespace detail {
void markTranslatedWindow(QWidget* window);
}

// The base of every window whose designed texts follow the language:
// Base is QDialog, QWidget or QMainWindow. The window calls ApplyTranslation()
// at the end of its constructor, once its controls exist; the base calls it
// again whenever the language changes.
template <class Base>
class TranslatedWindow : public Base {
public:
    template <class... Args>
    explicit TranslatedWindow(Args&&... args)
        : Base(std::forward<Args>(args)...)
    {
        detail::markTranslatedWindow(this);
    }
    TranslatedWindow(const TranslatedWindow&) = delete;
    TranslatedWindow(TranslatedWindow&&) = delete;
    TranslatedWindow& operator=(const TranslatedWindow&) = delete;
    TranslatedWindow& operator=(TranslatedWindow&&) = delete;

    // A window that sets texts of its own from the message catalogue
    // overrides this and calls the base first.
    virtual void ApplyTranslation() { applyWindowTranslation(this); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == languageChangedEventType()) {
            ApplyTranslation();
            e->accept();
            return true;
        }
        return Base::event(e);
    }
};

}  // namespace qvi18n
