#pragma once

// The key chord of the hidden accounting: Ctrl+Shift+F11 anywhere in the
// program arms a one-shot clock, whose timeout switches the hidden mode.
//
// The filter watches every event of the application. A key event meets it
// once at each step of its propagation to the parents, and auto-repeat sends
// more presses while the keys are held, so the clock is started only by a
// first press and only while it is idle (starting a running QTimer would
// restart it): pressing, holding and releasing the chord gives one timeout.

#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QTimer;
class QWidget;

namespace qvi18n {
class Prompter;
}

// The access code that switches the hidden mode on.
inline const QString kHiddenModeCode = QStringLiteral("quintolek");

// Whether a key event is a first press of Ctrl+Shift+F11 (other modifiers
// held as well still count, as the keyboard state alone decides).
bool IsHiddenModeChord(const QKeyEvent& event);

class THiddenModeKeys : public QObject {
public:
    // clock: the one-shot timer to arm (not owned).
    THiddenModeKeys(QTimer* clock, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QTimer> clock_;
};

// Asks for the access code ("Debug mode", "Code: "); true only when the text
// typed equals it exactly. Cancel and a wrong code answer false silently.
bool AskHiddenModeCode(qvi18n::Prompter& prompter, QWidget* parent);
