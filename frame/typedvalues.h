#pragma once

// Spin boxes and date and time boxes hold only the values of their range and
// format, and Qt makes anything else fit without a word: a keystroke that
// would leave the range is dropped ("-7.5" typed into a box of 0 to 100 000
// leaves 75; 99999999999 leaves 99999), and a day the month lacks becomes
// its last day (29/02/2025 typed becomes 28/02/2025). What OK then stores is
// not what was typed.
//
// The guard puts a stop to that in the editors: a keystroke or a paste
// (Ctrl+V or the box's right-click menu) that the box would drop or rewrite
// is refused with a message that names the field and says what was typed,
// and the box keeps the value it held, so OK stores nothing the user did not
// type. (A text dragged onto a box is never taken: the boxes accept no
// drops.) A text left half typed when the focus
// leaves (a number begun below the range, a date section emptied), which
// the box would reset or fix up without a word, gives way to the value the
// box held when the focus came to it, and the user is told the same way. A
// separator typed where the box has already moved to the next section (the
// "/" of "29/02/2024" after the two digits of the day) is taken as that
// move, not as a move past the month.

#include <QString>

class QAbstractSpinBox;
class QWidget;

namespace qvitems {

// Guards every spin, date and time box under the window; the field is named
// by its label (a buddy or the form layout's label), else by its accessible
// name, else by its object name.
void GuardTypedValues(QWidget* window);
// Guards one box, naming the field as given (a grid cell's editor).
void GuardTypedValue(QAbstractSpinBox* box, const QString& field);

// The message that refuses a typed text, naming the field, what was typed
// and what the field keeps.
QString TypedValueRefusedText(const QString& field, const QString& typed, const QString& kept);

}  // namespace qvitems
