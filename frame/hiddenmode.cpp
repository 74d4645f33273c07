/*
 * Recognises the Ctrl+Shift+F11 chord and starts the given clock from an application-wide event
 * filter when the chord is pressed. It also asks through the prompter for the access code and
 * compares the typed text exactly.
 */
#include "frame/hiddenmode.h"

#include "data/messages.h"
#include "platform/i18n/prompter.h"

#include <QKeyEvent>
#include <QTimer>

bool IsHiddenModeChord(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || event.key() != Qt::Key_F11 || event.isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers held = event.modifiers();
    return held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::ShiftModifier);
}

THiddenModeKeys::THiddenModeKeys(QTimer* clock, QObject* parent) : QObject(parent), clock_(clock) {}

bool THiddenModeKeys::eventFilter(QObject* watched, QEvent* event)
{
    // The cast relies on the KeyPress test before it. A deleted clock leaves the QPointer null,
    // and the filter then does nothing.
    if (event->type() == QEvent::KeyPress && clock_ && !clock_->isActive()
        && IsHiddenModeChord(*static_cast<QKeyEvent*>(event)))
        clock_->start();
    // The base call returns false, so the chord is never consumed and still reaches its target.
    return QObject::eventFilter(watched, event);
}

bool AskHiddenModeCode(qvi18n::Prompter& prompter, QWidget* parent)
{
    qvi18n::InputRequest request;
    request.caption = MSG_HIDDENMODECAPTION;
    request.prompt = MSG_HIDDENMODEPROMPT;
    request.parent = parent;
    const std::optional<QString> code = prompter.input(request);
    return code && *code == kHiddenModeCode;
}
