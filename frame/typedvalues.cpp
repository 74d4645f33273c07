#include "frame/typedvalues.h"

#include "data/dates.h"
#include "data/messages.h"
#include "frame/itemcontrols.h"
#include "platform/i18n/prompter.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QHash>
#include <QMenu>
#include <QMetaProperty>
#include <QPointer>
#include <QSpinBox>

namespace qvitems {

namespace {

const char* const kFieldName = "qvTypedValueField";

QString plainLabel(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

QString fieldName(const QAbstractSpinBox* box)
{
    const QVariant given = box->property(kFieldName);
    if (given.isValid())
        return given.toString();
    if (const QWidget* window = box->window())
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->buddy() == box && !label->text().isEmpty())
                return plainLabel(label->text());
    for (const QWidget* w = box->parentWidget(); w; w = w->parentWidget())
        if (const auto* form = qobject_cast<const QFormLayout*>(w->layout()))
            if (const auto* label = qobject_cast<const QLabel*>(form->labelForField(const_cast<QAbstractSpinBox*>(box))))
                return plainLabel(label->text());
    return box->accessibleName().isEmpty() ? box->objectName() : box->accessibleName();
}

// One typing run of a box: from its first printable key to a key that is
// not one (Backspace, an arrow, Enter) or the focus leaving.
struct Run {
    bool open = false;
    bool refused = false;
    QVariant start;  // the box's value before the run
};

// What a box held when the focus came to it, which a half-typed text the
// box would reset or fix up when the focus leaves gives way to.
struct Held {
    QVariant value;
    bool unshown = false;  // a stored value it cannot show (itemcontrols.h)
    qint64 number = 0;     // that value, for a spin box
    QString special;       // its text, for a date box
};

QMetaProperty valueProperty(const QAbstractSpinBox* box) { return box->metaObject()->userProperty(); }

Held heldBy(const QAbstractSpinBox* box)
{
    Held held{valueProperty(box).read(box), HoldsUnshownValue(box), 0, box->specialValueText()};
    if (const auto* spin = qobject_cast<const QSpinBox*>(box))
        held.number = SpinValue(spin);
    return held;
}

void restore(QAbstractSpinBox* box, const Held& held)
{
    valueProperty(box).write(box, held.value);
    if (!held.unshown || HoldsUnshownValue(box))
        return;
    if (auto* spin = qobject_cast<QSpinBox*>(box))
        SetSpinValue(spin, held.number);
    else if (auto* date = qobject_cast<QDateTimeEdit*>(box))
        ShowUnreadableDate(date, IsUnreadableDateText(held.special) ? held.special.mid(2) : QString());
}

// Whether the box would take the text as it stands: not Invalid, and not
// turned into another text (a day the month lacks made its last day).
bool takes(const QAbstractSpinBox* box, const QString& text, int at)
{
    QString checked = text;
    const QValidator::State state = box->validate(checked, at);
    return state != QValidator::Invalid && (state != QValidator::Acceptable || checked == text);
}

class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && menuBox_) {
            patchMenu(qobject_cast<QMenu*>(watched));
            return false;
        }
        auto* box = qobject_cast<QAbstractSpinBox*>(watched);
        if (!box)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            runs_.remove(box);
            // Back from its own menu or calendar, the box is still being edited.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                held_[box] = heldBy(box);
                watch(box);
            }
            return false;
        case QEvent::FocusOut:
            runs_.remove(box);
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                refuseHalfTyped(box);
            return false;
        case QEvent::ContextMenu:
            return runMenu(box, event);
        case QEvent::KeyPress:
            return refuseKey(box, static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    void watch(QAbstractSpinBox* box)
    {
        if (box->property("qvTypedValueWatched").toBool())
            return;
        box->setProperty("qvTypedValueWatched", true);
        connect(box, &QObject::destroyed, this, [this, box] {
            runs_.remove(box);
            held_.remove(box);
        });
    }

    // Refuses a text about to go into the box at `at` (over `replaced`
    // characters) that the box would drop or rewrite: the box keeps what it
    // holds and the message says so once the current event is over.
    bool refuseInsert(QAbstractSpinBox* box, const QString& text, int at, int replaced)
    {
        const QLineEdit* line = box->findChild<QLineEdit*>();
        if (!line || box->isReadOnly() || text.isEmpty())
            return false;
        QString candidate = line->text();
        candidate.replace(at, replaced, text);
        if (takes(box, candidate, at + int(text.size())))
            return false;
        tell(box, candidate);
        return true;
    }

    void tell(QAbstractSpinBox* box, const QString& typed)
    {
        QPointer<QAbstractSpinBox> alive(box);
        const QString field = fieldName(box);
        QMetaObject::invokeMethod(this, [alive, field, typed] {
            qvi18n::prompter().message(QStringLiteral("Quorvel"),
                                       TypedValueRefusedText(field, typed, alive ? alive->text() : QString()),
                                       qvi18n::MessageKind::Warning);
        }, Qt::QueuedConnection);
    }

    bool refuseKey(QAbstractSpinBox* box, const QKeyEvent* key)
    {
        // A paste is judged as the keys of its text would be.
        const bool paste = key->matches(QKeySequence::Paste);
        const QString text = paste ? QGuiApplication::clipboard()->text() : key->text();
        bool printable = !text.isEmpty()
                         && (paste || !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)));
        for (const QChar c : text)
            printable = printable && c.isPrint();
        if (!printable || box->isReadOnly()) {
            runs_.remove(box);
            return false;
        }
        const QMetaProperty value = valueProperty(box);
        Run& run = runs_[box];
        if (!run.open) {
            run = {true, false, value.read(box)};
            watch(box);
        }
        // The rest of a refused run is not typed into the box either: what
        // it would hold is not what the user meant.
        if (run.refused)
            return true;
        const QLineEdit* line = box->findChild<QLineEdit*>();
        if (!line)
            return false;
        const QString before = line->text();
        QString candidate = before;
        int at = line->cursorPosition();
        if (line->hasSelectedText()) {
            at = line->selectionStart();
            candidate.remove(at, line->selectedText().size());
        }
        if (qobject_cast<QDateTimeEdit*>(box) && !text.front().isDigit()) {
            // A separator moves to the next section; where the box has just
            // moved there by itself, the separator says the same move.
            return line->hasSelectedText() && at > 0 && !before.at(at - 1).isDigit();
        }
        candidate.insert(at, text);
        at += int(text.size());
        if (takes(box, candidate, at))
            return false;
        run.refused = true;
        value.write(box, run.start);
        box->selectAll();
        qvi18n::prompter().message(QStringLiteral("Quorvel"),
                                   TypedValueRefusedText(fieldName(box), candidate, box->text()),
                                   qvi18n::MessageKind::Warning);
        return true;
    }

    // The box's own right-click menu runs here, so that its Paste can be
    // judged before the box takes the text.
    bool runMenu(QAbstractSpinBox* box, QEvent* event)
    {
        if (menuBox_)
            return false;  // the menu this guard runs
        menuBox_ = box;
        qApp->installEventFilter(this);
        QCoreApplication::sendEvent(box, event);
        qApp->removeEventFilter(this);
        menuBox_ = nullptr;
        return true;
    }

    void patchMenu(QMenu* menu)
    {
        QLineEdit* line = menuBox_ ? menuBox_->findChild<QLineEdit*>() : nullptr;
        if (!menu || !line || menu->parent() != line)
            return;
        QAction* paste = nullptr;
        const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(pasteText))
                paste = action;
        if (!paste || paste->property("qvGuarded").toBool())
            return;
        paste->setProperty("qvGuarded", true);
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        QPointer<QAbstractSpinBox> box(menuBox_);
        connect(paste, &QAction::triggered, this, [this, box, line] {
            if (!box)
                return;
            const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            const int replaced = line->hasSelectedText() ? int(line->selectedText().size()) : 0;
            if (!refuseInsert(box, QGuiApplication::clipboard()->text(), at, replaced))
                line->paste();
        });
    }

    // A text left half typed (a number below the box's range begun, a date
    // section emptied) would be reset or fixed up by the box as the focus
    // leaves; it gives way to what the box held, and the user is told.
    void refuseHalfTyped(QAbstractSpinBox* box)
    {
        const QLineEdit* line = box->findChild<QLineEdit*>();
        const auto held = held_.constFind(box);
        if (!line || box->isReadOnly() || held == held_.constEnd())
            return;
        const QString typed = line->text();
        QString checked = typed;
        int at = line->cursorPosition();
        if (box->validate(checked, at) == QValidator::Acceptable && checked == typed)
            return;
        restore(box, *held);
        // Shows the kept value's text at once, before the message names it.
        box->setSpecialValueText(box->specialValueText());
        tell(box, typed);
    }

    QHash<const QObject*, Run> runs_;
    QHash<const QObject*, Held> held_;
    QAbstractSpinBox* menuBox_ = nullptr;
};

// One guard per window (or per grid cell's box), found again by its name.
QObject* guardOf(QWidget* owner)
{
    const QString name = QStringLiteral("qvTypedValueGuard");
    if (QObject* g = owner->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return g;
    auto* g = new Guard(owner);
    g->setObjectName(name);
    return g;
}

}  // namespace

void GuardTypedValues(QWidget* window)
{
    QObject* guard = guardOf(window);
    for (QAbstractSpinBox* box : window->findChildren<QAbstractSpinBox*>())
        box->installEventFilter(guard);
}

void GuardTypedValue(QAbstractSpinBox* box, const QString& field)
{
    box->setProperty(kFieldName, field);
    box->installEventFilter(guardOf(box));
}

QString TypedValueRefusedText(const QString& field, const QString& typed, const QString& kept)
{
    return MSG_TYPEDVALUEREFUSED.arg(field, typed, kept);
}

}  // namespace qvitems
