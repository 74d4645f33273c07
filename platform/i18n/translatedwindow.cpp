#include "platform/i18n/translatedwindow.h"

#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace qvi18n {

namespace {

const char kMarker[] = "qvTranslatedWindow";

QString classNameOf(const QWidget* window)
{
    const QString name = QString::fromLatin1(window->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

}  // namespace

QEvent::Type languageChangedEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void detail::markTranslatedWindow(QWidget* window)
{
    window->setProperty(kMarker, true);
}

namespace {

// Whether `w` is `root` or owned by it, through any number of windows.
bool ownedBy(const QWidget* w, const QWidget* root)
{
    for (; w; w = w->parentWidget())
        if (w == root)
            return true;
    return false;
}

void notifyWindows(const QWidget* root)
{
    // A window may close or open others while it re-translates: work on a
    // list of guarded pointers taken up front.
    // A dialog with an owner is both a window of its own and a child of
    // its owner: each widget is told once.
    QList<QPointer<QWidget>> targets;
    QSet<QWidget*> seen;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (root && !ownedBy(top, root))
            continue;
        if (!seen.contains(top)) {
            seen.insert(top);
            targets.append(top);
        }
        for (QWidget* child : top->findChildren<QWidget*>()) {
            if (child->isWindow() || seen.contains(child) || !child->property(kMarker).toBool())
                continue;
            seen.insert(child);
            targets.append(child);
        }
    }
    for (const QPointer<QWidget>& w : targets) {
        if (!w)
            continue;
        QEvent event(languageChangedEventType());
        QCoreApplication::sendEvent(w, &event);
    }
}

}  // namespace

void notifyLanguageChanged()
{
    notifyWindows(nullptr);
}

void notifyLanguageChanged(QWidget* root)
{
    if (root)
        notifyWindows(root);
}

QString translationFailureText(const LanguageManager& languages, const QWidget* window)
{
    return QStringLiteral("%1 (%2): [%3 (%4)] %5")
        .arg(languages.LanguageName(), languages.LanguageCode(), window->objectName(), classNameOf(window),
             languages.LastError());
}

bool applyWindowTranslation(QWidget* window, LanguageManager& languages, Prompter& prompter)
{
    if (languages.translateWindow(window))
        return true;
    MessageRequest request;
    request.caption = window->windowTitle();
    if (request.caption.isEmpty())
        request.caption = QGuiApplication::applicationDisplayName();
    request.text = translationFailureText(languages, window);
    request.kind = MessageKind::Warning;
    request.buttons = MessageButton::Ok;
    request.minimumWidth = 300;
    request.centreOnScreen = true;
    prompter.message(request);
    return false;
}

bool applyWindowTranslation(QWidget* window)
{
    return applyWindowTranslation(window, languageManager(), prompter());
}

}  // namespace qvi18n
