/*
 * Edits one agenda event in a dialog. The constructor sets up the icons, colours and the two grids
 * and connects the date and time edits to fromChanged and toChanged. FormCreate fills the
 * participant check grid and the place list. The first non-spontaneous show runs FormShow, which,
 * for an existing EventID, reads the event with ReadEvent, fills the controls through SetDraft,
 * keeps the stored record and the shown draft in loaded_, and lists the alarm confirmations. OK
 * passes Draft() and loaded_ to SaveEvent. guard_ is shared between that read and that save.
 */
#include "agenda/eventform.h"

#include "data/requestfailure.h"
#include "agenda/agendapictures.h"
#include "data/colors.h"
#include "data/messages.h"
#include "data/records.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "frame/listpage.h"
#include "platform/i18n/prompter.h"

#include "ui_eventform.h"

#include <QApplication>
#include <QHeaderView>
#include <QShowEvent>

using namespace qvagenda;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
constexpr int kWriteAgenda = 41;

// clmUserID is a hidden column that still holds each user's ID as text. Draft, SetDraft and
// FormShow read it back from there.
enum { clmUserID, clmUserCheck, clmUserName };
enum { clmLogID, clmLogNumber, clmLogUser, clmLogDate };

// The colours offered; any other "#RRGGBB" may be typed.
const char* const kColours[] = {"#FFFFFF", "#FFFF80", "#80FF80", "#80FFFF", "#8080FF", "#FF80C0",
                                "#FF8080", "#FFC080", "#C0C0C0", "#FF0000", "#00FF00", "#0000FF"};

QPixmap swatch(const QColor& colour)
{
    QPixmap p(16, 16);
    p.fill(colour);
    return p;
}

// Restores the override cursor when it leaves scope, so the early returns in FormShow and
// btnOKClick also put the cursor back.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TEventForm::TEventForm(TEventFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TEventForm>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    const QList<QPixmap> kinds = AgendaKindPictures();
    // Icons are matched by index. kinds.value(i) gives a null pixmap when there are fewer pictures
    // than items.
    for (int i = 0; i < ui->cbbType->count(); ++i)
        ui->cbbType->setItemIcon(i, kinds.value(i));
    const QList<QPixmap> priorities = AgendaPriorityPictures();
    for (int i = 0; i < ui->cbbPriority->count(); ++i)
        ui->cbbPriority->setItemIcon(i, priorities.value(i));
    ui->cbbPriority->setCurrentIndex(2);
    ui->cmbAllarmWhenType->setCurrentIndex(1);
    // Each offered colour is added with its swatch as the icon and its "#RRGGBB" text as the item
    // text. That text is what Draft reads back through HtmlToColor.
    for (const char* c : kColours)
        ui->cbbColor->addItem(swatch(HtmlToColor(QLatin1String(c))), QLatin1String(c));
    ui->cbbColor->setCurrentIndex(0);

    ui->grdUsers->setColumnCount(3);
    ui->grdUsers->hideColumn(clmUserID);
    ui->grdUsers->setColumnWidth(clmUserCheck, 24);
    ui->grdUsers->horizontalHeader()->setStretchLastSection(true);
    ui->grdUsers->verticalHeader()->hide();
    ui->grdUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->grdUsersAllarm->setColumnCount(4);
    ui->grdUsersAllarm->hideColumn(clmLogID);
    ui->grdUsersAllarm->horizontalHeader()->setStretchLastSection(true);
    ui->grdUsersAllarm->verticalHeader()->hide();
    KeepFigureColumnsFitted(ui->grdUsersAllarm, ui->grdUsersAllarm->horizontalHeader());

    connect(ui->btnOK, &QPushButton::clicked, this, &TEventForm::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cbAllDay, &QCheckBox::clicked, this, &TEventForm::cbAllDayClick);
    connect(ui->cbbFromDate, &QDateEdit::dateChanged, this, &TEventForm::fromChanged);
    connect(ui->cbbFromTime, &QTimeEdit::timeChanged, this, &TEventForm::fromChanged);
    connect(ui->cbbToDate, &QDateEdit::dateChanged, this, &TEventForm::toChanged);
    connect(ui->cbbToTime, &QTimeEdit::timeChanged, this, &TEventForm::toChanged);
    FormCreate();
}

TEventForm::~TEventForm() = default;

void TEventForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
    ui->grdUsers->setHorizontalHeaderLabels(TranslatedColumnTitles(
        objectName(), ui->grdUsers->objectName(), {QStringLiteral("ID"), QString(), QStringLiteral("Name")}));
    ui->grdUsersAllarm->setHorizontalHeaderLabels(
        TranslatedColumnTitles(objectName(), ui->grdUsersAllarm->objectName(),
                               {QStringLiteral("ID"), QStringLiteral("#"), QStringLiteral("User"), QStringLiteral("Date")}));
}

void TEventForm::FormCreate()
{
    ApplyTranslation();
    ui->pcEvent->setCurrentIndex(0);
    if (!context_.client)
        return;
    // If the users fail to load, the grid stays empty; the places are loaded either way.
    if (const auto users = LoadEventUsers(*context_.client)) {
        ui->grdUsers->setRowCount(int(users->size()));
        for (int r = 0; r < users->size(); ++r) {
            auto* id = new QTableWidgetItem(QString::number((*users)[r].first));
            auto* tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            tick->setCheckState(Qt::Unchecked);
            auto* name = new QTableWidgetItem((*users)[r].second);
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            for (QTableWidgetItem* item : {id, tick, name})
                item->setBackground(r % 2 == 0 ? kListEvenRowColour : QColor(Qt::white));
            ui->grdUsers->setItem(r, clmUserID, id);
            ui->grdUsers->setItem(r, clmUserCheck, tick);
            ui->grdUsers->setItem(r, clmUserName, name);
        }
    }
    if (const auto places = LoadEventPlaces(*context_.client))
        ui->cbbPlace->addItems(*places);
    // The place box starts blank even after its items have been added.
    ui->cbbPlace->setCurrentIndex(-1);
    ui->cbbPlace->setEditText(QString());
}

// ---------------------------------------------------------------------------
// What the controls hold

QDateTime TEventForm::start() const
{
    // Milliseconds from the time edit are dropped and the value is tagged UTC. end() builds its
    // value the same way, so the two compare on the same terms.
    const QTime t = ui->cbbFromTime->time();
    return QDateTime(ui->cbbFromDate->date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

QDateTime TEventForm::end() const
{
    const QTime t = ui->cbbToTime->time();
    return QDateTime(ui->cbbToDate->date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

void TEventForm::setDates(const QDateTime& from, const QDateTime& to)
{
    // While this flag is set, the dateChanged and timeChanged signals fired by the setters below
    // return early in fromChanged and toChanged instead of running the rules again. An invalid
    // half leaves its controls untouched, which is what SetStart and SetEnd rely on.
    settingDates_ = true;
    if (from.isValid()) {
        ui->cbbFromDate->setDate(from.date());
        ui->cbbFromTime->setTime(from.time());
    }
    if (to.isValid()) {
        ui->cbbToDate->setDate(to.date());
        ui->cbbToTime->setTime(to.time());
    }
    settingDates_ = false;
}

void TEventForm::SetStart(const QDateTime& s) { setDates(s, {}); }
void TEventForm::SetEnd(const QDateTime& e) { setDates({}, e); }

TEventDraft TEventForm::Draft() const
{
    TEventDraft d;
    d.Title = ui->edtTitle->text();
    d.Place = ui->cbbPlace->currentText();
    // A list with nothing chosen stores its first item, unless it holds a
    // stored index it cannot show.
    const auto listValue = [](const QComboBox* box) {
        // Worked example: with nothing chosen, currentIndex() is -1, so the stored value is 0.
        return qvitems::HoldsUnshownValue(box) ? int(qvitems::ListIndex(box)) : std::max(0, box->currentIndex());
    };
    d.Kind = listValue(ui->cbbType);
    d.Priority = listValue(ui->cbbPriority);
    d.Color = HtmlToColor(ui->cbbColor->currentText());
    d.DateFrom = start();
    d.DateTo = end();
    d.AllDay = ui->cbAllDay->isChecked();
    d.Note = ui->memNote->toPlainText();
    d.Allarm = ui->cbAllarmEnabled->isChecked();
    d.AllarmWhen = int(qvitems::SpinValue(ui->spAllarmWhen));
    d.AllarmWhenKind = int(qvitems::ListIndex(ui->cmbAllarmWhenType));
    d.TaskComplete = ui->cbTaskComplete->isChecked();
    // Every row is assumed to have items, as FormCreate creates them. The IDs come out in grid row
    // order.
    for (int r = 0; r < ui->grdUsers->rowCount(); ++r)
        if (ui->grdUsers->item(r, clmUserCheck)->checkState() == Qt::Checked)
            d.Users << ui->grdUsers->item(r, clmUserID)->text().toLongLong();
    return d;
}

void TEventForm::SetDraft(const TEventDraft& d)
{
    ui->edtTitle->setText(d.Title);
    ui->cbbPlace->setEditText(d.Place);
    qvitems::SetListIndex(ui->cbbType, d.Kind);
    qvitems::SetListIndex(ui->cbbPriority, d.Priority);
    // The colour is set as edit text, so a colour that is not in the list still shows as its
    // "#RRGGBB" text.
    ui->cbbColor->setEditText(ColorToHtml(d.Color));
    ui->memNote->setPlainText(d.Note);
    // The dates are set under the settingDates_ guard, so the start and end rules do not rewrite
    // preset values. setChecked does not emit clicked, so cbAllDayClick does not run, and the end
    // edits are enabled or disabled by hand below.
    setDates(d.DateFrom, d.DateTo);
    ui->cbAllDay->setChecked(d.AllDay);
    ui->cbbToDate->setEnabled(!d.AllDay);
    ui->cbbToTime->setEnabled(!d.AllDay);
    ui->cbAllarmEnabled->setChecked(d.Allarm);
    qvitems::SetSpinValue(ui->spAllarmWhen, d.AllarmWhen);
    qvitems::SetListIndex(ui->cmbAllarmWhenType, d.AllarmWhenKind);
    ui->cbTaskComplete->setChecked(d.TaskComplete);
    for (int r = 0; r < ui->grdUsers->rowCount(); ++r) {
        const qint64 id = ui->grdUsers->item(r, clmUserID)->text().toLongLong();
        // Draft users that have no row in the grid are ignored.
        ui->grdUsers->item(r, clmUserCheck)->setCheckState(d.Users.contains(id) ? Qt::Checked : Qt::Unchecked);
    }
}

// ---------------------------------------------------------------------------
// Showing

void TEventForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // Spontaneous shows, such as those the window system sends, are skipped, and shown_ limits the
    // load to one time.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TEventForm::FormShow()
{
    WaitCursor wait;
    // isNew_ is decided at show time. btnOKClick decides it itself only when the window was never
    // shown.
    isNew_ = EventID < 0;
    bool task = IsTask;
    if (!isNew_ && context_.client) {
        TEventDraft draft;
        QList<TEventConfirmation> confirmations;
        bool linked = false;
        auto stored = std::make_shared<TSQLAgenda>();
        // guard_ records the row as it was read, for SaveEvent's check.
        if (ReadEvent(*context_.client, EventID, draft, confirmations, linked, stored.get(), &guard_)) {
            SetDraft(draft);
            // A stored date it cannot read is shown as stored, marked, and kept
            // while the user leaves it (the draft shown at load holds it).
            if (!draft.DateFrom.isValid()) {
                qvitems::ShowUnreadableDate(ui->cbbFromDate, stored->DateFrom);
                qvitems::ShowUnreadableDate(ui->cbbFromTime, stored->DateFrom);
            }
            if (!draft.DateTo.isValid()) {
                qvitems::ShowUnreadableDate(ui->cbbToDate, stored->DateTo);
                qvitems::ShowUnreadableDate(ui->cbbToTime, stored->DateTo);
            }
            // Draft() is taken after SetDraft and the unreadable-date marks, so loaded_.shown is
            // exactly what the controls showed. SaveEvent then writes the stored value back for
            // each field that still matches it.
            loaded_ = TLoadedEvent{stored, Draft()};
            // The Task page shows when the caller said so or when the event is linked to a project
            // task.
            task = task || linked;
            // A reload after another user's change lists the confirmations afresh.
            ui->grdUsersAllarm->setRowCount(0);
            // Only confirmations whose user has a row in grdUsers are listed, numbered from 1.
            // Worked example: confirmations by users 5, 9 and 5, where 9 is not in the grid, give
            // two rows numbered 1 and 2.
            int row = 0;
            for (const TEventConfirmation& c : confirmations) {
                for (int u = 0; u < ui->grdUsers->rowCount(); ++u) {
                    if (ui->grdUsers->item(u, clmUserID)->text().toLongLong() != c.userId)
                        continue;
                    ui->grdUsersAllarm->setRowCount(row + 1);
                    ui->grdUsersAllarm->setItem(row, clmLogID, new QTableWidgetItem(QString::number(c.userId)));
                    ui->grdUsersAllarm->setItem(row, clmLogNumber, new QTableWidgetItem(QString::number(row + 1)));
                    ui->grdUsersAllarm->setItem(row, clmLogUser,
                                                new QTableWidgetItem(ui->grdUsers->item(u, clmUserName)->text()));
                    ui->grdUsersAllarm->setItem(row, clmLogDate, new QTableWidgetItem(c.date));
                    ++row;
                    break;
                }
            }
        } else if (CloseWhenItemGone(guard_, *this, kCaption)) {
            return;
        }
    }
    // For a new event, only IsTask decides whether the Task page is visible.
    ui->pcEvent->setTabVisible(ui->pcEvent->indexOf(ui->tabTask), task);
}

// ---------------------------------------------------------------------------
// Start and end

void TEventForm::fromChanged()
{
    if (settingDates_)
        return;
    QDateTime s = start(), e = end();
    StartChanged(s, e);
    // The adjusted values are written back. Worked example: a start moved to 10:00 past an end of
    // 09:00 pulls the end to 10:00.
    setDates(s, e);
}

void TEventForm::toChanged()
{
    if (settingDates_)
        return;
    QDateTime s = start(), e = end();
    // This mirrors fromChanged: an end moved before the start pulls the start back to it.
    EndChanged(s, e);
    setDates(s, e);
}

void TEventForm::cbAllDayClick()
{
    const bool on = ui->cbAllDay->isChecked();
    ui->cbbToDate->setEnabled(!on);
    ui->cbbToTime->setEnabled(!on);
    // Unchecking only re-enables the end edits; the dates stay as they are.
    if (!on)
        return;
    QDateTime s = start(), e = end();
    // Worked example: a start of 09:30 becomes 00:00 on the same day, and the end becomes 23:55 on
    // the start's date, whatever end it had before.
    ApplyAllDay(s, e);
    setDates(s, e);
}

// ---------------------------------------------------------------------------
// OK

void TEventForm::btnOKClick()
{
    // A refused gate accepts the dialog without saving, so saved_ stays false and EventID is
    // unchanged.
    if (context_.checkAccess && !context_.checkAccess(kWriteAgenda)) {
        accept();
        return;
    }
    if (!shown_)
        isNew_ = EventID < 0;
    qint64 id = 0;
    {
        WaitCursor wait;
        if (context_.client)
            id = SaveEvent(*context_.client, Draft(), isNew_, EventID, loaded_.stored && !isNew_ ? &loaded_ : nullptr,
                           &guard_);
    }
    if (id <= 0) {
        // The window stays open with what was typed; a new event stays new,
        // so that OK again adds it.
        if (isNew_)
            EventID = 0;
        // EndFailedSave is given a callback that runs FormShow again.
        EndFailedSave(guard_, context_.client, *this, kCaption, [this] { FormShow(); });
        return;
    }
    EventID = id;
    isNew_ = false;
    saved_ = true;
    accept();
}
