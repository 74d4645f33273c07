#include "frame/typedvalues.h"

#include "platform/i18n/prompter.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHash>
#include <QMetaProperty>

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

class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QAbstractSpinBox*>(watched);
        if (!box)
            return false;
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn) {
            runs_.remove(box);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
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
        const QMetaProperty value = box->metaObject()->userProperty();
        Run& run = runs_[box];
        if (!run.open) {
            run = {true, false, value.read(box)};
            connect(box, &QObject::destroyed, this, [this, box] { runs_.remove(box); }, Qt::UniqueConnection);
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
        QString checked = candidate;
        const QValidator::State state = box->validate(checked, at);
        if (state != QValidator::Invalid && (state != QValidator::Acceptable || checked == candidate))
            return false;
        run.refused = true;
        value.write(box, run.start);
        box->selectAll();
        qvi18n::prompter().message(QStringLiteral("Quorvel"),
                                   TypedValueRefusedText(fieldName(box), candidate, box->text()),
                                   qvi18n::MessageKind::Warning);
        return true;
    }

private:
    QHash<const QObject*, Run> runs_;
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
    return QStringLiteral("%1: \u201C%2\u201D is not a value this field holds, so it was not taken. The field keeps "
                          "\u201C%3\u201D.")
        .arg(field, typed, kept);
}

}  // namespace qvitems
