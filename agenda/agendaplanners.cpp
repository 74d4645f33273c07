/*
 * Builds the agenda's four planner views and connects their tool bars, pickers and planners to one
 * TAgendaPlanners object, which serves every view from a single item source refilled from the
 * page's store whenever it changes. A picker's change reaches every other picker and planner
 * through AggiornaPickerChange. The Add, Edit and Delete buttons and double clicks go to the page.
 * An item the user changes in a planner comes back through the source's save hook to
 * PlannerSourceItemSave, which writes it and tells the page. InstallAgendaPlanners finds the main
 * window's hosts and pickers and puts the views in place of their placeholders.
 */
#include "agenda/agendaplanners.h"

#include "data/requestfailure.h"
#include "agenda/agendapage.h"
#include "agenda/agendapictures.h"
#include "data/messages.h"
#include "frame/icons.h"
#include "frame/pagecontext.h"
#include "frame/pagehost.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/timestamp.h"
#include "platform/planner/cellplanners.h"
#include "platform/planner/dayplanner.h"
#include "platform/planner/plannercalendar.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


using namespace qvagenda;
using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// Passed to the page's CheckAccess before Delete and before a planner save; both stop when it
// answers false.
constexpr int kWriteAgenda = 41;

// Indexed by AgendaView, so the table's rows must stay in the enum's order: the window's object
// name and the word put into its controls' names.
struct ViewNames {
    const char* window;
    const char* controls;  // the middle of the controls' names
};
constexpr ViewNames kViewNames[kAgendaViewCount] = {
    {"AgendaDayView", "Today"},
    {"AgendaWeekView", "Week"},
    {"AgendaMonthView", "Month"},
    {"AgendaYearView", "Year"},
};

// For avWeek, "btn" and "Add" this gives "btnAgendaWeekAdd"; every button and the label are named
// this way.
QString controlName(AgendaView view, const char* prefix, const char* what)
{
    return QLatin1String(prefix) + QLatin1String("Agenda") + QLatin1String(kViewNames[view].controls)
           + QLatin1String(what);
}

// Day and week share the day planner in two modes; any value past avMonth falls to the year
// planner.
TPlannerView* makePlanner(AgendaView view, QWidget* parent)
{
    switch (view) {
    case avDay:
        return new TDayPlanner(TDayPlanner::DayMode, parent);
    case avWeek:
        return new TDayPlanner(TDayPlanner::WeekMode, parent);
    case avMonth:
        return new TMonthPlanner(parent);
    default:
        return new TYearPlanner(parent);
    }
}

// Gives a picker its calendar when a person first reaches for it (a press
// of the mouse or of a key on the picker: the arrow, F4, Alt+Down), before
// the picker opens it. Each calendar costs about as much to build as a page
// and most are never opened, so none is made at start.
class CalendarWhenOpened : public QObject {
public:
    explicit CalendarWhenOpened(QDateEdit& picker) : QObject(&picker), picker_(picker)
    {
        picker.installEventFilter(this);
    }

protected:
    // The first press or key builds the calendar once. The filter is removed first, so no later
    // event builds another. The object deletes itself later because it is still inside its own
    // call. Returning false lets the same event go on to the picker, which then opens the calendar
    // it was just given.
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress) {
            picker_.removeEventFilter(this);
            auto* calendar = new TPlannerCalendar(&picker_);
            calendar->SetNames(PickerDayNames(), PickerMonthNames());
            picker_.setCalendarWidget(calendar);
            deleteLater();
        }
        return false;
    }

private:
    QDateEdit& picker_;
};

}  // namespace

// Lays out the bar as Edit, Add, Delete, the label, the picker, Previous and Next, then the
// planner below it with stretch 1, so the planner takes all the spare height.
TAgendaPlannerView::TAgendaPlannerView(AgendaView view, QDateEdit* picker, TPlannerSource& source, QWidget* parent)
    : TranslatedWindow<QWidget>(parent), view_(view)
{
    setObjectName(QLatin1String(kViewNames[view].window));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    const auto button = [&](const char* what, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(controlName(view, "btn", what));
        bar->addWidget(b);
        return b;
    };
    edit_ = button("Edit", "Edit");
    add_ = button("Add", "Add");
    delete_ = button("Delete", "Delete");
    date_ = new QLabel(QStringLiteral("Date:"), this);
    date_->setObjectName(controlName(view, "lbl", "Date"));
    bar->addWidget(date_);

    // A picker taken from the window is moved into this bar by addWidget; its calendar is only
    // built on first use by CalendarWhenOpened.
    picker_ = picker ? picker : new QDateEdit(this);
    picker_->setCalendarPopup(true);
    picker_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    new CalendarWhenOpened(*picker_);
    bar->addWidget(picker_);
    picker_->show();

    const auto arrow = [&](const char* what, QStyle::StandardPixmap icon, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(controlName(view, "btn", what));
        b->setIcon(qvicons::standardIcon(*this, icon));
        b->setToolTip(QString::fromLatin1(hint));
        bar->addWidget(b);
        return b;
    };
    previous_ = arrow("Previous", QStyle::SP_ArrowLeft, "Previous");
    next_ = arrow("Next", QStyle::SP_ArrowRight, view == avDay ? "Avanti" : "Next");
    bar->addStretch(1);

    planner_ = makePlanner(view, this);
    // The planner starts on the picker's date; every later date comes through
    // AggiornaPickerChange.
    planner_->SetDate(picker_->date());
    planner_->SetSource(&source);
    layout->addWidget(planner_, 1);
    ApplyTranslation();
}

// One source serves all four views, so an item changed or deleted in one is redrawn in each. The
// views are made without a parent: InstallAgendaPlanners reparents them, and the destructor
// deletes any left unplaced. The closing storeChanged fills the source from the store as it is
// now, since the signal only reports later changes.
TAgendaPlanners::TAgendaPlanners(TAgendaPage& page, std::function<orm::RestClient*()> client,
                                 std::array<QDateEdit*, kAgendaViewCount> pickers, QObject* parent)
    : QObject(parent), page_(page), client_(std::move(client))
{
    source_.SetImages(AgendaSmallPictures());
    // A planner's edit comes here, and the answer decides whether the item keeps the change.
    source_.OnItemSave = [this](const TPlannerItem& item) { return PlannerSourceItemSave(item); };
    for (int v = 0; v < kAgendaViewCount; ++v) {
        const auto view = AgendaView(v);
        auto* w = new TAgendaPlannerView(view, pickers[size_t(v)], source_);
        views_[size_t(v)] = w;
        connect(&w->Picker(), &QDateEdit::dateChanged, this, &TAgendaPlanners::AggiornaPickerChange);
        connect(&w->AddButton(), &QPushButton::clicked, this, [this, view] { Add(view); });
        connect(&w->EditButton(), &QPushButton::clicked, this, [this, view] { Edit(view); });
        connect(&w->DeleteButton(), &QPushButton::clicked, this, [this, view] { Delete(view); });
        connect(&w->PreviousButton(), &QToolButton::clicked, this, [this, view] { Step(view, false); });
        connect(&w->NextButton(), &QToolButton::clicked, this, [this, view] { Step(view, true); });
        connect(&w->Planner(), &TPlannerView::doubleClicked, this, [this, view] { Edit(view); });
    }
    connect(&page_, &TAgendaPage::storeChanged, this, &TAgendaPlanners::storeChanged);
    storeChanged();
}

// A view a window already destroyed reads as null through QPointer, so only live, unparented views
// are deleted.
TAgendaPlanners::~TAgendaPlanners()
{
    // Views that no window took are ours.
    for (const QPointer<TAgendaPlannerView>& v : views_)
        if (v && !v->parent())
            delete v.data();
}

void TAgendaPlanners::storeChanged() { FillPlannerSource(source_, page_.Store()); }

void TAgendaPlanners::AggiornaPickerChange(const QDate& date)
{
    // Setting the other pickers reports their change here again: the first
    // change moves everything, the echoes do nothing.
    if (syncing_ || !date.isValid())
        return;
    syncing_ = true;
    // All pickers are set while syncing_ is true, so their dateChanged echoes return at once; only
    // then does every planner move and drop the selections it no longer shows.
    for (const QPointer<TAgendaPlannerView>& v : views_)
        if (v)
            v->Picker().setDate(date);
    for (const QPointer<TAgendaPlannerView>& v : views_)
        if (v) {
            v->Planner().SetDate(date);
            DropSelectionNotShown(v->Planner());
        }
    syncing_ = false;
}

void TAgendaPlanners::DropSelectionNotShown(TPlannerView& planner)
{
    // Edit and Delete act on the selected keys: an event the planner no
    // longer draws must not stay among them.
    QDate first;
    int days = 0;
    if (auto* day = qobject_cast<TDayPlanner*>(&planner)) {
        first = day->FirstDay();
        days = day->Days();
    } else if (auto* cells = qobject_cast<TDayCellPlanner*>(&planner)) {
        first = cells->FirstDay();
        days = cells->DayCount();
    }
    // Only day and cell planners report a shown span; any other planner keeps its selection as it
    // is.
    if (!first.isValid())
        return;
    const qint64 from = PlannerDaySecs(first);
    // The span in seconds: a 7-day view starting at the first day's value F runs to F + 604800,
    // and the keys the source gives for that range count as shown.
    const qint64 to = from + qint64(days) * 86400;
    QList<qint64> shown;
    for (const TPlannerItem* item : source_.Range(from, to))
        shown << item->Key;
    for (const qint64 key : planner.SelectedKeys())
        if (!shown.contains(key))
            planner.Select(key, true);
}

// Setting the picker fires dateChanged, which moves every other view too; StepPickerDate keeps the
// date within this picker's own limits.
void TAgendaPlanners::Step(AgendaView view, bool forward)
{
    QDateEdit& picker = View(view).Picker();
    picker.setDate(StepPickerDate(view, picker.date(), forward, picker.minimumDate(), picker.maximumDate()));
}

// Without a selected range, the page receives two invalid times.
void TAgendaPlanners::Add(AgendaView view)
{
    QDateTime start, end;
    if (!Planner(view).SelectedRange(&start, &end))
        start = end = QDateTime();
    page_.AddEventAt(start, end);
}

void TAgendaPlanners::Edit(AgendaView view)
{
    // The item is taken first: the gate's window may let a timer reload meanwhile.
    const QList<qint64> ids = Planner(view).SelectedKeys();
    // With no item selected, or several, the command does nothing.
    if (ids.size() != 1)
        return;
    page_.EditEventById(ids.front());
}

void TAgendaPlanners::Delete(AgendaView view)
{
    // Every item selected when the command started, before any question.
    const QList<qint64> ids = Planner(view).SelectedKeys();
    // CheckAccess is asked before the empty test, so it runs even when nothing is selected.
    if (!page_.CheckAccess(kWriteAgenda) || ids.isEmpty())
        return;
    if (qvi18n::prompter().message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes) {
        return;
    }
    // Open item editors in all four planners are closed before the events go.
    for (const QPointer<TAgendaPlannerView>& v : views_)
        if (v)
            v->Planner().CloseEditor(false);
    // Redraws of the shared source are held for the whole of DeleteEvents and released once it
    // returns, whatever it removed.
    source_.HoldRedraw();
    page_.DeleteEvents(ids);
    source_.ReleaseRedraw();
}

bool TAgendaPlanners::PlannerSourceItemSave(const TPlannerItem& item)
{
    // The edit is taken before the gate, whose window may let a reload change the store.
    const TAgendaEvent* stored = page_.Store().find(item.Key);
    // An item whose event has left the store is refused, so the planner puts it back.
    if (!stored)
        return false;
    const TPlannerEdit edit = PlannerEditOf(*stored, item);
    if (!page_.CheckAccess(kWriteAgenda))
        return false;
    // A client factory that is missing, or that gives null, fails like a refused write:
    // ReportFailure is still called, with a null client.
    orm::RestClient* client = client_ ? client_() : nullptr;
    TPlannerSaved saved;
    if (!client || !SavePlannerEvent(*client, edit, &saved)) {
        // The planner puts the item back once this answers; the reload of an
        // event deleted elsewhere waits until it has.
        if (ReportFailure(client, kCaption) == TFailureCause::Gone)
            QTimer::singleShot(0, &page_, [page = &page_] { page->LoadAgenda(true); });
        return false;
    }
    // The page gets the values SavePlannerEvent reports as stored, parsed back from their ISO
    // text, rather than the item's own fields.
    page_.EventMoved(item.Key, saved.title, orm::fromIsoText(saved.dateFrom), orm::fromIsoText(saved.dateTo));
    return true;
}

// Everything is looked up before anything is built: a missing host, or one without a layout,
// returns null with no planners made. A missing picker stays null, and its view makes its own. The
// client is fetched through the window on each save, so the window must outlive the planners,
// whose parent is the page.
TAgendaPlanners* InstallAgendaPlanners(TPageContext& window, TAgendaPage& page)
{
    static const char* const kHosts[kAgendaViewCount] = {"pagAgendaToday", "pagAgendaWeek", "pagAgendaMonth",
                                                          "pagAgendaYear"};
    static const char* const kPickers[kAgendaViewCount] = {"AgendaOggiPicker", "AgendaSettimanaPicker",
                                                            "AgendaMesePicker", "AgendaAnnoPicker"};
    std::array<QWidget*, kAgendaViewCount> hosts{};
    std::array<QDateEdit*, kAgendaViewCount> pickers{};
    for (int v = 0; v < kAgendaViewCount; ++v) {
        hosts[size_t(v)] = window.PageWindow().findChild<QWidget*>(QLatin1String(kHosts[v]));
        if (!hosts[size_t(v)] || !hosts[size_t(v)]->layout())
            return nullptr;
        pickers[size_t(v)] = window.PageWindow().findChild<QDateEdit*>(QLatin1String(kPickers[v]));
    }
    // Set on the planner source class before any view or source exists.
    TPlannerSource::SetFinishBeforeStartText([] { return MSG_PLANNERFINISHBEFORESTART; });
    auto* planners = new TAgendaPlanners(page, [&window] { return window.Session().DatabaseClient(); }, pickers,
                                         &page);
    for (int v = 0; v < kAgendaViewCount; ++v)
        ReplacePlaceholder(*hosts[size_t(v)], &planners->View(AgendaView(v)));
    return planners;
}
