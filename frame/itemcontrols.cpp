/*
 * Moves values between a window's controls, found by object name, and stored data. It also keeps
 * stored values that a control cannot show: an out-of-range number, an index or id with no
 * matching item, or an unreadable date. Such a value is kept in dynamic properties while the
 * control shows a special text or no item, with a tooltip naming the value. While a control is
 * marked, the getters answer the kept value, so saving writes back what was loaded. A user change
 * clears the mark through a signal connected once per control. TShownAtLoad records control states
 * at load so that edits can be told later.
 */
#include "frame/itemcontrols.h"

#include "data/dates.h"
#include "data/messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <limits>

namespace qvitems {

namespace {
// Declared ahead because the date setup below calls it before its definition.
bool UnmarkDate(QDateTimeEdit* date);
}  // namespace

void SetUpDateItem(QDateEdit* date, QAbstractButton* none, QAbstractButton* today)
{
    // The lowest allowed date stands for no date, so a new item starts with no date.
    date->setMinimumDate(kNoDate);
    date->setDate(kNoDate);
    // None on an item that shows a stored date it cannot read says "no date"
    // as well, though the item already sits on its lowest date.
    QObject::connect(none, &QAbstractButton::clicked, date, [date] {
        UnmarkDate(date);
        date->setDate(kNoDate);
    });
    QObject::connect(today, &QAbstractButton::clicked, date, [date] { date->setDate(QDate::currentDate()); });
}

QDate ItemDate(const QWidget* window, const QString& control)
{
    const auto* edit = window->findChild<QDateEdit*>(control);
    // The lowest date and a missing control both read as an invalid QDate.
    return edit && edit->date() != kNoDate ? edit->date() : QDate();
}

void SetItemDate(QWidget* window, const QString& control, const QDate& date)
{
    if (auto* edit = window->findChild<QDateEdit*>(control)) {
        UnmarkDate(edit);
        // Invalid dates and any date at or below the lowest one are shown as no date.
        edit->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
    }
}

void SetItemStoredDate(QWidget* window, const QString& control, const QString& stored)
{
    const QDate date = StoredDate(stored);
    auto* edit = window->findChild<QDateEdit*>(control);
    // Only non-empty text that does not read as a date after the lowest one is shown as
    // unreadable. Empty text, or a missing control, goes through SetItemDate, which shows no date
    // or does nothing.
    if (edit && !stored.isEmpty() && (!date.isValid() || date <= kNoDate))
        ShowUnreadableDate(edit, stored);
    else
        SetItemDate(window, control, date);
}

QString StoredItemDate(const QDate& date, const QString& loaded)
{
    // The loaded text is kept when the date is unchanged, so saving again does not rewrite it in
    // another form. Otherwise the date is written anew.
    return date.isValid() && date == StoredDate(loaded) ? loaded : StoredDateText(date);
}

QString ItemText(const QWidget* window, const QString& control)
{
    // A line edit with the name is tried before a combo box; when neither exists, the answer is a
    // null QString.
    if (auto* line = window->findChild<QLineEdit*>(control))
        return line->text();
    if (auto* combo = window->findChild<QComboBox*>(control))
        return combo->currentText();
    return QString();
}

void SetItemText(QWidget* window, const QString& control, const QString& text)
{
    if (auto* line = window->findChild<QLineEdit*>(control))
        line->setText(text);
    else if (auto* combo = window->findChild<QComboBox*>(control))
        combo->setCurrentText(text);
}

QString UnshownValueTip(const QString& stored) { return MSG_UNSHOWNVALUE.arg(stored); }

QString AmountRefusedText(const QString& field, const QString& typed, AmountFault fault)
{
    // AmountFault::None has no message and gives a null QString.
    switch (fault) {
    case AmountFault::None:
        break;
    case AmountFault::NoAmount:
        return MSG_AMOUNTNOTANAMOUNT.arg(field, typed);
    case AmountFault::Decimals:
        return MSG_AMOUNTDECIMALS.arg(field, typed, QString::number(kAmountDecimals));
    case AmountFault::Digits:
        return MSG_AMOUNTDIGITS.arg(field, typed, QString::number(kAmountDigits));
    }
    return QString();
}

namespace {

// The designed tooltip of a control, kept while it holds an unshown value.
const char* const kDesignedTip = "qvDesignedToolTip";
// Whether the control is marked; the next property holds the stored number it cannot show.
const char* const kUnshown = "qvUnshownValue";

const char* const kUnshownNumber = "qvUnshownNumber";

// The designed tooltip is saved only on the first marking. Marking a marked control again
// therefore keeps the original tip rather than the value tip.
void MarkUnshown(QWidget* control, qint64 stored)
{
    control->setProperty(kUnshownNumber, stored);
    if (!control->property(kUnshown).toBool())
        control->setProperty(kDesignedTip, control->toolTip());
    control->setProperty(kUnshown, true);
    control->setToolTip(UnshownValueTip(QString::number(stored)));
}

// Back to the designed state; answers whether the control was marked.
bool Unmark(QWidget* control)
{
    // An unmarked control is left untouched.
    if (!control->property(kUnshown).toBool())
        return false;
    control->setProperty(kUnshown, false);
    control->setToolTip(control->property(kDesignedTip).toString());
    return true;
}

// The special text a date item had before it showed an unreadable date
// ("None" on the items that may hold no date).
const char* const kDesignedSpecialText = "qvDesignedSpecialText";

// Also restores the special text that ShowUnreadableDate saved before writing the unreadable one.
bool UnmarkDate(QDateTimeEdit* date)
{
    if (!Unmark(date))
        return false;
    date->setSpecialValueText(date->property(kDesignedSpecialText).toString());
    return true;
}

// A list loses its mark when the user chooses an item.
void WatchList(QComboBox* box)
{
    // The connection is made once per box, tracked by a property; later calls only clear the mark.
    if (!box->property("qvUnshownWatched").toBool()) {
        box->setProperty("qvUnshownWatched", true);
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [box](int now) {
            // An index of -1, as when SetListIndex or SetListData leaves no item chosen, keeps the
            // mark.
            if (now >= 0)
                Unmark(box);
        });
    }
    Unmark(box);
}

}  // namespace

bool HoldsUnshownValue(const QWidget* control) { return control->property(kUnshown).toBool(); }

void SetSpinValue(QSpinBox* box, qint64 value)
{
    // Connected once per box: any value the user sets clears the mark and the number shown as
    // special text.
    if (!box->property("qvUnshownWatched").toBool()) {
        box->setProperty("qvUnshownWatched", true);
        QObject::connect(box, &QSpinBox::valueChanged, box, [box] {
            if (Unmark(box))
                box->setSpecialValueText(QString());
        });
    }
    // Clearing an earlier mark first keeps an old number from showing over an in-range value.
    if (Unmark(box))
        box->setSpecialValueText(QString());
    if (value >= box->minimum() && value <= box->maximum()) {
        box->setValue(int(value));
        return;
    }
    // Out of range, the box sits on its minimum, where the special text shows the stored number.
    // For example, 250 in a 0 to 100 box shows "250", and SpinValue answers 250. Blocking signals
    // keeps this move from reaching the box's listeners.
    const QSignalBlocker quiet(box);
    box->setValue(box->minimum());
    box->setSpecialValueText(QString::number(value));
    MarkUnshown(box, value);
}

qint64 SpinValue(const QSpinBox* box)
{
    // The kept number while marked, else the shown value.
    return box->property(kUnshown).toBool() ? box->property(kUnshownNumber).toLongLong() : box->value();
}

void SetListIndex(QComboBox* box, qint64 index)
{
    WatchList(box);
    if (index >= 0 && index < box->count()) {
        box->setCurrentIndex(int(index));
        return;
    }
    // No item is shown and the index is kept: for 7 in a list of 5, ListIndex answers 7.
    box->setCurrentIndex(-1);
    MarkUnshown(box, index);
}

qint64 ListIndex(const QComboBox* box)
{
    return box->property(kUnshown).toBool() ? box->property(kUnshownNumber).toLongLong() : box->currentIndex();
}

void ShowUnreadableDate(QDateTimeEdit* date, const QString& stored)
{
    if (!date->property("qvUnshownWatched").toBool()) {
        date->setProperty("qvUnshownWatched", true);
        // The box says its value again on Enter: only another value than the
        // lowest one it sits on is the user's.
        QObject::connect(date, &QDateTimeEdit::dateTimeChanged, date, [date](const QDateTime& value) {
            if (value != date->minimumDateTime())
                UnmarkDate(date);
        });
    }
    // The designed special text is saved only while the control is unmarked, so a second
    // unreadable date does not save the first one's text.
    if (!HoldsUnshownValue(date))
        date->setProperty(kDesignedSpecialText, date->specialValueText());
    const QSignalBlocker quiet(date);
    date->setDateTime(date->minimumDateTime());
    date->setSpecialValueText(stored.isEmpty() ? QStringLiteral("?") : UnreadableDateText(stored));
    // The kept number is 0. The tooltip MarkUnshown sets is then replaced by the date's own.
    MarkUnshown(date, 0);
    date->setToolTip(stored.isEmpty() ? UnshownValueTip(QStringLiteral("?")) : UnreadableDateTip(stored));
}

void SetListData(QComboBox* box, qint64 id)
{
    WatchList(box);
    // Id 0 means no item. Any other id missing from the item data is kept as the value, while the
    // list shows no item.
    const int index = id == 0 ? -1 : box->findData(id);
    box->setCurrentIndex(index);
    if (index < 0 && id != 0)
        MarkUnshown(box, id);
}

qint64 ListData(const QComboBox* box)
{
    if (box->property(kUnshown).toBool())
        return box->property(kUnshownNumber).toLongLong();
    // No item chosen reads as 0, matching id 0 on setting.
    return box->currentIndex() < 0 ? 0 : box->currentData().toLongLong();
}

namespace {

QVariant ControlState(const QWidget* control)
{
    // The order of the casts matters. QDateTimeEdit is tried before QAbstractSpinBox, from which
    // it derives, so a date compares by its date-time and its text.
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    // The mark is part of a list's state, so gaining or losing it counts as an edit even on the
    // same index.
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        return QVariantList{box->currentIndex(), box->currentText(), HoldsUnshownValue(box)};
    if (const auto* when = qobject_cast<const QDateTimeEdit*>(control))
        return QVariantList{when->dateTime(), when->text()};
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->toHtml();
    // Other control kinds give an invalid QVariant, which equals itself, so once taken they never
    // read as edited.
    return {};
}

}  // namespace

void TShownAtLoad::take(std::initializer_list<const QWidget*> controls)
{
    // Taking the same control again replaces its earlier state.
    for (const QWidget* c : controls)
        states_.insert(c, ControlState(c));
}

bool TShownAtLoad::edited(const QWidget* control) const
{
    const auto it = states_.constFind(control);
    // A control that was never taken counts as edited.
    return it == states_.constEnd() || *it != ControlState(control);
}

void LiftLineLimits(QWidget* window)
{
    // 32767 is QLineEdit's default maximum length. Lines still at it get the largest int, and
    // lines given another limit keep theirs.
    constexpr int kQtDefault = 32767;
    for (QLineEdit* line : window->findChildren<QLineEdit*>())
        if (line->maxLength() == kQtDefault)
            line->setMaxLength(std::numeric_limits<int>::max());
}

}  // namespace qvitems
