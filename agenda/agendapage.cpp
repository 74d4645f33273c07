/*
 * Shows the agenda's events in a list grid and in the home page's overview of upcoming events,
 * both read from one store of events. It loads that store through the query cache and routes Add,
 * Edit, Delete and the overview's double click through the permission gate to the editor callable.
 * LoadAgenda, RefreshEvent, DeleteEvents and EventMoved each change the store, re-lay the grid
 * with ShowStore, refill the overview and then emit the matching signals. InstallAgendaPage builds
 * the page inside the main window, with context callables over the window's session, the frame's
 * page hooks, the planners and the alarms object, and loads at once when a database is open.
 */
#include "agenda/agendapage.h"

#include "agenda/agendapagelogic.h"
#include "agenda/agendaalarms.h"
#include "agenda/agendaplanners.h"
#include "agenda/agendapictures.h"
#include "agenda/eventform.h"
#include "data/messages.h"
#include "frame/icons.h"
#include "frame/listpage.h"
#include "frame/pagecontext.h"
#include "users/settingsfile.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "frame/pagehost.h"

#include "ui_agendapage.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using namespace qvagenda;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
// Permission codes handed to Granted: the read code gates only the overview's jump to the list;
// the write code gates every add, edit and delete.
constexpr int kReadAgenda = 40;
constexpr int kWriteAgenda = 41;

// The home overview's columns; each row is drawn as a card.
enum OverviewColumn : int {
    clmAgendaOverviewID,
    clmAgendaOverviewImage1,
    clmAgendaOverviewImage2,
    clmAgendaOverviewImage3,
    clmAgendaOverviewTitle,
    clmAgendaOverviewUsers,
    clmAgendaOverviewDate,
    kOverviewColumnCount
};
// The pixel height of each overview card; the vertical header is set to Fixed, so every card keeps
// it.
constexpr int kOverviewCardHeight = 85;

// Lines of the tallest multi-line cell of an event.
int lineCount(const TAgendaEvent& e)
{
    // Counts the newlines and adds one; for example, Users "A\nB\nC" and Place "X" give max(2, 0)
    // + 1 = 3 lines.
    return int(std::max(e.Users.count(QLatin1Char('\n')), e.Place.count(QLatin1Char('\n')))) + 1;
}

}  // namespace

// The model must exist before ApplyTranslation runs, since that sets the model's column titles;
// the overview is not attached yet, so no overview fill happens here.
TAgendaPage::TAgendaPage(TAgendaPageContext context, QWidget* parent)
    : TranslatedWindow<QWidget>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TAgendaPage>())
{
    ui->setupUi(this);
    ui->btnAgendaCerca->setIcon(qvicons::standardIcon(*this, QStyle::SP_FileDialogContentsView));
    ui->btnAgendaPulisci->setIcon(qvicons::standardIcon(*this, QStyle::SP_LineEditClearButton));

    model_ = new TListGridModel(AgendaColumns(), this);
    model_->setPictures(clmAgendaImage1, AgendaPriorityPictures());
    model_->setPictures(clmAgendaImage2, AgendaAlarmPictures());
    model_->setPictures(clmAgendaImage3, AgendaKindPictures());
    list_ = new TListPage(model_, ui->grdAgenda, this);
    list_->applyColumnLayout();
    list_->setEditButtons(ui->btnAgendaEdit, ui->btnAgendaDelete);
    list_->setSearch(ui->edtAgendaSearch, ui->btnAgendaCerca, ui->btnAgendaPulisci, AgendaSearchColumns());
    ui->grdAgenda->horizontalHeader()->setStretchLastSection(false);
    QPalette palette = ui->grdAgenda->palette();
    // The same highlight is set for the inactive group, so the selected row looks the same when
    // the grid loses focus.
    palette.setColor(QPalette::Highlight, QColor(0xFE, 0x8F, 0x00));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xFE, 0x8F, 0x00));
    ui->grdAgenda->setPalette(palette);

    connect(list_, &TListPage::editRequested, this, &TAgendaPage::btnAgendaEditClick);
    connect(ui->btnAgendaAdd, &QPushButton::clicked, this, &TAgendaPage::btnAgendaAddClick);
    connect(ui->btnAgendaEdit, &QPushButton::clicked, this, &TAgendaPage::btnAgendaEditClick);
    connect(ui->btnAgendaDelete, &QPushButton::clicked, this, &TAgendaPage::btnAgendaDeleteClick);
    ApplyTranslation();
}

TAgendaPage::~TAgendaPage() = default;

void TAgendaPage::ApplyTranslation()
{
    TranslatedWindow<QWidget>::ApplyTranslation();
    QStringList designed;
    for (const TListColumn& c : AgendaColumns())
        designed << c.title;
    // The designed titles are AgendaColumns' own; they are translated under the page's and the
    // grid's object names.
    model_->setTitles(TranslatedColumnTitles(objectName(), ui->grdAgenda->objectName(), designed));
    // The overview is refilled only once one is attached, which sets its label text again.
    if (overviewLabel_)
        TimerAggiornaBachecaTimer();
}

// Either box may be null. ShowOld then reads as unchecked and ShowTasks as checked, and QPointer
// makes a deleted box read the same way.
void TAgendaPage::AttachSidePanel(QCheckBox* showAll, QCheckBox* showTask)
{
    showAll_ = showAll;
    showTask_ = showTask;
    if (showAll)
        connect(showAll, &QCheckBox::toggled, this, &TAgendaPage::cbAgendaShowAllChange);
    if (showTask)
        connect(showTask, &QCheckBox::toggled, this, &TAgendaPage::cbAgendaShowTaskChange);
}

// The ID column stays hidden but carries each card's event ID, which the selection kept across
// refills and the double click both read back. The fill runs even without a grid, so the label
// alone is still set.
void TAgendaPage::AttachOverview(QTableWidget* overview, QLabel* label)
{
    overview_ = overview;
    overviewLabel_ = label;
    if (overview) {
        overview->clear();
        overview->setColumnCount(kOverviewColumnCount);
        overview->setRowCount(0);
        overview->hideColumn(clmAgendaOverviewID);
        overview->horizontalHeader()->hide();
        overview->verticalHeader()->hide();
        overview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        overview->verticalHeader()->setDefaultSectionSize(kOverviewCardHeight);
        overview->setShowGrid(false);
        overview->setSelectionMode(QAbstractItemView::SingleSelection);
        overview->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (int c : {clmAgendaOverviewImage1, clmAgendaOverviewImage2, clmAgendaOverviewImage3})
            overview->setColumnWidth(c, 22);
        overview->setColumnWidth(clmAgendaOverviewTitle, 200);
        overview->setColumnWidth(clmAgendaOverviewUsers, 160);
        overview->horizontalHeader()->setStretchLastSection(true);
        overview->setWordWrap(true);
        connect(overview, &QTableWidget::cellDoubleClicked, this, &TAgendaPage::grdAgendaOverviewDblClick);
    }
    TimerAggiornaBachecaTimer();
}

TListGridModel& TAgendaPage::Grid() const { return *model_; }
TListPage& TAgendaPage::List() const { return *list_; }
bool TAgendaPage::ShowOld() const { return showAll_ && showAll_->isChecked(); }
bool TAgendaPage::ShowTasks() const { return !showTask_ || showTask_->isChecked(); }
QDateTime TAgendaPage::Now() const
{
    return context_.now ? context_.now() : AgendaNow();
}

orm::RestClient* TAgendaPage::Client() const { return context_.client ? context_.client() : nullptr; }

bool TAgendaPage::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

// Built afresh for each read from the boxes and the context; with no clientMode or userId set, it
// is false and 0.
TAgendaFilter TAgendaPage::Filter() const
{
    TAgendaFilter f;
    f.showOld = ShowOld();
    f.showTasks = ShowTasks();
    f.clientMode = context_.clientMode && context_.clientMode();
    f.userId = context_.userId ? context_.userId() : 0;
    f.now = Now();
    return f;
}

// ---------------------------------------------------------------------------
// Loading

void TAgendaPage::LoadAgenda(bool force)
{
    // Nothing happens without a client and a cache. The cache runs the watch query and asks for a
    // rebuild only when its answer changed or force is set, so a load where nothing changed ends
    // before any signal is emitted.
    orm::RestClient* client = Client();
    if (!client || !context_.cache)
        return;
    const auto cached = context_.cache->Load(TPageQueryCache::Agenda, *client, AgendaWatchSql(), {}, force);
    if (!cached.ok || !cached.rebuild)
        return;
    if (context_.loadStarting)
        context_.loadStarting();
    Q_EMIT loadStarted();
    // The selection is taken by ID before the store is replaced, so ShowStore can select the same
    // event again wherever its row ends up.
    const qint64 selected = list_->selectedId();
    auto events = LoadAgendaEvents(*client, Filter());
    // A failed read shows nothing until a read succeeds.
    store_.assign(events ? std::move(*events) : std::vector<TAgendaEvent>());
    ShowStore(selected);
    TimerAggiornaBachecaTimer();
    if (context_.loadFinished)
        context_.loadFinished();
    Q_EMIT storeChanged();
    Q_EMIT loaded();
}

// The empty rows keep the shape BuildAgendaRows gives: one text slot per column from Title on, and
// three pictures. loaded is emitted as well, so whatever rebuilds after a load also follows the
// emptied store.
void TAgendaPage::Clear()
{
    store_.clear();
    list_->setRows(TListRows(kAgendaColumnCount - clmAgendaTitle, 3));
    TimerAggiornaBachecaTimer();
    Q_EMIT storeChanged();
    Q_EMIT loaded();
}

void TAgendaPage::ShowStore(qint64 selectId)
{
    list_->setRows(BuildAgendaRows(store_));
    // Each row is as tall as its most lines of users or place. Most rows of
    // a grid have the same count: that height becomes the grid's default and
    // only the other rows get one of their own, which keeps a load of many
    // rows from resizing the header row by row.
    const int line = QFontMetrics(ui->grdAgenda->font()).lineSpacing();
    const auto heightOf = [line](int lines) { return std::max(20, lines * line + 4); };
    std::vector<int> lines(size_t(store_.size()));
    QHash<int, int> frequency;
    for (int row = 0; row < store_.size(); ++row)
        ++frequency[lines[size_t(row)] = lineCount(store_.at(row))];
    // Common starts at one line and is replaced only by a count that is strictly more frequent.
    // For example, 7 rows of 1 line and 3 rows of 2 lines with a lineSpacing of 15 give a default
    // of max(20, 19) = 20, and the three other rows get 34 each.
    int common = 1;
    for (auto it = frequency.cbegin(); it != frequency.cend(); ++it)
        if (it.value() > frequency.value(common))
            common = it.key();
    // A header that is not updating sets a section's size without working
    // out where the section lies on screen, which takes a pass over every
    // row before it: the other rows are sized with the header held still.
    QHeaderView* rowsHeader = ui->grdAgenda->verticalHeader();
    rowsHeader->setDefaultSectionSize(heightOf(common));
    const bool updating = rowsHeader->updatesEnabled();
    rowsHeader->setUpdatesEnabled(false);
    for (int row = 0; row < store_.size(); ++row)
        if (lines[size_t(row)] != common)
            rowsHeader->resizeSection(row, heightOf(lines[size_t(row)]));
    // The previous update state is restored rather than forced on.
    rowsHeader->setUpdatesEnabled(updating);
    // A selected event that the new store no longer holds leaves nothing selected.
    if (selectId > 0) {
        const int row = store_.indexOf(selectId);
        if (row >= 0)
            list_->selectRow(row);
    }
}

// Re-reads one event with the same filter as a load. A successful read with no row means the event
// was deleted or the filters now hide it, so it is removed. ShowStore(id) then selects the
// refreshed event.
void TAgendaPage::RefreshEvent(qint64 id)
{
    orm::RestClient* client = Client();
    if (!client || id <= 0)
        return;
    bool failed = false;
    auto event = LoadAgendaEvent(*client, Filter(), id, &failed);
    if (failed)
        return;  // the next load shows what is stored
    if (event)
        store_.put(std::move(*event));
    else
        store_.remove(id);
    ShowStore(id);
    TimerAggiornaBachecaTimer();
    Q_EMIT storeChanged();
}

void TAgendaPage::TimerAggiornaBachecaTimer()
{
    const QString items = context_.overviewItems ? context_.overviewItems() : QString();
    // An unset context reads as "3". OverviewCount turns unreadable text into 3 and a negative
    // number into 0. PickOverview then takes, in store order, the first events that start at or
    // after now.
    const QList<qint64> ids = PickOverview(store_, Now(), OverviewCount(items.isNull() ? QStringLiteral("3") : items));
    if (overview_) {
        // A selected card stays selected while it is still shown.
        const int current = overview_->currentRow();
        // The selected card's event ID is read before the rows change, so the same event is
        // selected again even if it moved to another row.
        const qint64 selected = current >= 0 && overview_->item(current, clmAgendaOverviewID)
            ? overview_->item(current, clmAgendaOverviewID)->text().toLongLong()
            : 0;
        // Existing items are reused by cell(), and rows past the new count are dropped.
        overview_->setRowCount(int(ids.size()));
        for (int row = 0; row < ids.size(); ++row) {
            // Every ID comes from PickOverview over this same store, so find always finds it.
            const TAgendaEvent& e = *store_.find(ids[row]);
            const QColor background = row % 2 == 0 ? kListEvenRowColour : QColor(Qt::white);
            const auto cell = [&](int column) {
                QTableWidgetItem* item = overview_->item(row, column);
                if (!item) {
                    item = new QTableWidgetItem;
                    overview_->setItem(row, column, item);
                }
                item->setBackground(background);
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                return item;
            };
            cell(clmAgendaOverviewID)->setText(QString::number(e.ID));
            cell(clmAgendaOverviewImage1)->setIcon(QIcon(AgendaPriorityPictures().value(e.Priority)));
            cell(clmAgendaOverviewImage2)->setIcon(QIcon(AgendaAlarmPictures().value(e.Allarm ? 1 : 0)));
            cell(clmAgendaOverviewImage3)->setIcon(QIcon(AgendaKindPictures().value(e.Kind)));
            QTableWidgetItem* title = cell(clmAgendaOverviewTitle);
            title->setText(e.Title);
            QFont bold = overview_->font();
            bold.setBold(true);
            title->setFont(bold);
            cell(clmAgendaOverviewUsers)->setText(e.Users);
            cell(clmAgendaOverviewDate)->setText(OverviewDateText(e));
            if (e.ID == selected)
                overview_->setCurrentCell(row, clmAgendaOverviewTitle);
        }
    }
    // The label follows whether any card was picked, even when no overview grid is attached.
    if (overviewLabel_)
        overviewLabel_->setText(ids.isEmpty() ? MSG_EVENTSNO : MSG_EVENTSLAST);
}

void TAgendaPage::cbAgendaShowAllChange()
{
    // Forced, because the watch query does not depend on the filters: an unforced load would find
    // nothing changed and skip the new filter.
    if (Client())
        LoadAgenda(true);
}

void TAgendaPage::cbAgendaShowTaskChange()
{
    if (Client())
        LoadAgenda(true);
}

// ---------------------------------------------------------------------------
// Commands

void TAgendaPage::OpenEditor(qint64 eventId, int gridRow)
{
    if (!context_.editEvent)
        return;
    // A positive answer is the stored event, which is re-read alone and announced; isNew holds
    // when the editor was opened with -1.
    const qint64 stored = context_.editEvent(eventId, gridRow);
    if (stored > 0) {
        RefreshEvent(stored);
        Q_EMIT eventStored(stored, eventId < 0);
    } else if (eventId >= 0) {
        // The page catches up with others' changes: the event may be gone.
        if (context_.reloadAgenda)
            context_.reloadAgenda(false);
        else
            LoadAgenda(false);
    }
}

void TAgendaPage::btnAgendaAddClick()
{
    if (!Granted(kWriteAgenda))
        return;
    OpenEditor(-1, -1);
}

void TAgendaPage::btnAgendaEditClick()
{
    // The event is taken before the gate: a login window may let a timer
    // reload the page meanwhile.
    const int row = list_->selectedRow();
    // An empty grid or no selected row opens nothing.
    if (model_->rowCount() == 0 || row < 0)
        return;
    const qint64 id = model_->rowId(row);
    if (!Granted(kWriteAgenda))
        return;
    OpenEditor(id, store_.indexOf(id));
}

void TAgendaPage::btnAgendaDeleteClick()
{
    // The ticked events are taken before any question, for the same reason.
    const QList<qint64> ids = TickedIds(*model_);
    if (!Granted(kWriteAgenda))
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    // The question is asked only when something is ticked; otherwise a warning is shown and
    // nothing is deleted.
    if (ids.isEmpty()) {
        prompter.message(kCaption, MSG_NOSELETEDITEMS, MessageKind::Warning);
        return;
    }
    if (prompter.message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes) {
        // No deletes nothing but still brings the page up to date.
        if (context_.reloadAgenda)
            context_.reloadAgenda(false);
        else
            LoadAgenda(false);
        return;
    }
    // DeleteEvents reports its own failure, so nothing else is shown here.
    if (!DeleteEvents(ids))
        return;
    // The deleted events have already left the store; a forced reload then reads it again in full.
    if (context_.reloadAgenda)
        context_.reloadAgenda(true);
    else
        LoadAgenda(true);
}

void TAgendaPage::AddEventAt(const QDateTime& start, const QDateTime& end)
{
    if (!Granted(kWriteAgenda))
        return;
    // When a date is invalid or there is no addEventAt, the plain new-event editor opens instead,
    // and its event starts and ends now.
    if (!start.isValid() || !end.isValid() || !context_.addEventAt) {
        OpenEditor(-1, -1);
        return;
    }
    const qint64 stored = context_.addEventAt(start, end);
    // Zero means nothing was stored, and then neither the store nor any signal changes.
    if (stored > 0) {
        RefreshEvent(stored);
        Q_EMIT eventStored(stored, true);
    }
}

void TAgendaPage::EditEventById(qint64 id)
{
    if (!Granted(kWriteAgenda))
        return;
    // An event that the list does not show is not edited.
    const int row = store_.indexOf(id);
    if (row < 0)
        return;
    OpenEditor(id, row);
}

bool TAgendaPage::DeleteEvents(const QList<qint64>& ids)
{
    orm::RestClient* client = Client();
    // A missing client is reported the same way as a failed delete, and the store stays untouched.
    if (!client || !DeleteAgendaEvents(*client, ids)) {
        qvi18n::prompter().message(kCaption, MSG_CANNOTITEMSDEL, MessageKind::Error);
        return false;
    }
    // The store is updated locally, with no re-read; the selected event stays selected unless it
    // was one of the deleted ones.
    const qint64 selected = list_->selectedId();
    for (qint64 id : ids)
        store_.remove(id);
    ShowStore(selected);
    TimerAggiornaBachecaTimer();
    Q_EMIT eventsRemoved(ids);
    Q_EMIT storeChanged();
    return true;
}

void TAgendaPage::EventMoved(qint64 id, const QString& title, const QDateTime& from, const QDateTime& to)
{
    // An ID the store does not hold is ignored, with no signal. Nothing is written to the database
    // here: the copy keeps every other field and replaces only the title and the two dates.
    const TAgendaEvent* old = store_.find(id);
    if (!old)
        return;
    TAgendaEvent moved = *old;
    moved.Title = title;
    moved.DateFrom = from;
    moved.DateTo = to;
    const qint64 selected = list_->selectedId();
    store_.put(std::move(moved));
    ShowStore(selected);
    TimerAggiornaBachecaTimer();
    Q_EMIT eventMoved(id);
}

void TAgendaPage::btnAgendaCercaClick() { list_->search(); }

void TAgendaPage::btnAgendaPulisciClick() { ui->edtAgendaSearch->clear(); }

// The ID is taken from the hidden column before any gate. Holding only the read code shows the
// list with the event selected; the write code is also needed for the editor to open.
void TAgendaPage::grdAgendaOverviewDblClick()
{
    if (!overview_)
        return;
    const int row = overview_->currentRow();
    const QTableWidgetItem* item = row >= 0 ? overview_->item(row, clmAgendaOverviewID) : nullptr;
    if (!item)
        return;
    const qint64 id = item->text().toLongLong();
    if (!Granted(kReadAgenda))
        return;
    const int listRow = store_.indexOf(id);
    if (listRow < 0)
        return;
    if (context_.showList)
        context_.showList();
    list_->selectRow(listRow);
    if (!Granted(kWriteAgenda))
        return;
    OpenEditor(id, listRow);
}

// ---------------------------------------------------------------------------
// The main window

qint64 EditAgendaEvent(TPageContext& window, qint64 eventId, int gridRow,
                       const std::function<void(TEventForm& form)>& preset)
{
    TEventFormContext context;
    context.client = window.Session().DatabaseClient();
    context.checkAccess = [&window](int code) { return window.Session().CheckAccess(code); };
    // The form's client is fetched once at this call, while its permission gate asks the session
    // at each check.
    TEventForm form(std::move(context), &window.PageWindow());
    form.EventID = eventId;
    form.GridRow = gridRow;
    if (eventId < 0) {
        // A new event starts and ends now, to the second the pickers show.
        const QDateTime now = AgendaNow();
        form.SetStart(now);
        form.SetEnd(now);
    }
    if (preset)
        preset(form);
    window.ExecModal(form);
    // A cancelled or failed editor answers 0, whatever EventID the form holds.
    return form.Saved() ? form.EventID : 0;
}

TAgendaPage* InstallAgendaPage(TPageContext& window)
{
    // Without the placeholder host or its layout, nothing is installed and null is returned.
    auto* host = window.PageWindow().findChild<QWidget*>(QStringLiteral("pagAgendaList"));
    if (!host || !host->layout())
        return nullptr;

    TAgendaPageContext context;
    // These callables hold the window by reference, so the window must outlive the page.
    context.client = [&window] { return window.Session().DatabaseClient(); };
    context.checkAccess = [&window](int code) { return window.Session().CheckAccess(code); };
    context.cache = &window.QueryCache();
    context.clientMode = [&window] { return window.Session().ConnectionMode() == cmClient; };
    context.userId = [&window] { return qint64(window.Session().UserData.ID); };
    context.overviewItems = [&window] {
        return window.Settings().ReadString(QStringLiteral("Overview"), QStringLiteral("AgendaItems"),
                                            QStringLiteral("3"));
    };
    context.reloadAgenda = [&window](bool force) { window.ReloadPage(wpAgenda, force); };
    context.showList = [&window] { window.GoTo(TSectionLink::AgendaList); };
    context.editEvent = [&window](qint64 eventId, int gridRow) {
        return EditAgendaEvent(window, eventId, gridRow, nullptr);
    };
    context.addEventAt = [&window](const QDateTime& start, const QDateTime& end) {
        return EditAgendaEvent(window, -1, -1, [&](TEventForm& form) {
            form.SetStart(start);
            form.SetEnd(end);
        });
    };

    auto* page = new TAgendaPage(std::move(context), host);
    ReplacePlaceholder(*host, page);
    page->AttachSidePanel(window.PageWindow().findChild<QCheckBox*>(QStringLiteral("cbAgendaShowAll")),
                          window.PageWindow().findChild<QCheckBox*>(QStringLiteral("cbAgendaShowTask")));
    page->AttachOverview(window.PageWindow().findChild<QTableWidget*>(QStringLiteral("grdAgendaOverview")),
                         window.PageWindow().findChild<QLabel*>(QStringLiteral("lblAppuntamenti")));

    TPageHooks hooks;
    hooks.Load = [page](bool force) { page->LoadAgenda(force); };
    hooks.Add = [page] { page->btnAgendaAddClick(); };
    hooks.Edit = [page] { page->btnAgendaEditClick(); };
    hooks.Delete = [page] { page->btnAgendaDeleteClick(); };
    hooks.CheckedIds = [page] { return CheckedRowIds(page->Grid()); };
    hooks.Select = [page](qint64 id) { return page->List().selectId(id); };
    window.SetPageHooks(wpAgenda, std::move(hooks));
    InstallAgendaPlanners(window, *page);
    TAgendaAlarmsContext alarmContext;
    alarmContext.client = [&window] { return window.Session().DatabaseClient(); };
    alarmContext.userId = [&window] { return qint64(window.Session().UserData.ID); };
    alarmContext.runModal = [&window](QDialog& dialog) { return window.ExecModal(dialog); };
    alarmContext.playSound = [&window] { window.PlayAlarmSound(); };
    alarmContext.owner = &window.PageWindow();
    // The alarms object is parented to the page, so it goes away with it. Its clock and isFormOpen
    // are left unset, so their defaults apply.
    auto* alarms = new TAgendaAlarms(std::move(alarmContext), *page, page);
    // The alarm timer runs from the first load on.
    QObject::connect(page, &TAgendaPage::loaded, &window.PageWindow(), [&window] {
        if (window.AlarmTimer())
            window.AlarmTimer()->start();
    });
    TAgendaHooks agendaHooks;
    agendaHooks.OverviewTick = [page] { page->TimerAggiornaBachecaTimer(); };
    agendaHooks.AlarmTick = [alarms] { alarms->TimerAllarmeTimer(); };
    agendaHooks.ShowAlarmsMenu = [alarms] { alarms->ShowAlarms(false, false); };
    agendaHooks.ShowDueAlarms = [alarms] { alarms->ShowAlarms(true, true); };
    agendaHooks.DatabaseClosed = [page, alarms] {
        // The alarms learn of the close before Clear empties the store and emits storeChanged and
        // loaded.
        alarms->DatabaseClosed();
        page->Clear();
    };
    window.SetAgendaHooks(std::move(agendaHooks));
    // First among the pages: the home page's overview shows its events.
    if (window.Session().IsOpen())
        LoadWhenUsable(*page, [page] { page->LoadAgenda(true); }, true);
    return page;
}
