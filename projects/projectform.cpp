#include "projects/projectform.h"

#include "data/messages.h"
#include "data/records.h"
#include "frame/listpage.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "projects/contactspagelogic.h"
#include "frame/waitcursor.h"

#include "ui_projectform.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using namespace qvprojects;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
constexpr int kWriteProjects = 11;
constexpr int kWriteContacts = 31;
constexpr int kWriteAgenda = 41;

// Columns of the three grids.
enum CustomerColumn { ccID, ccNumber, ccImage, ccName, ccRole, ccQuote, ccNewUser, ccCount };
enum UserColumn { ucID, ucNumber, ucImage, ucName, ucCount };
enum TaskColumn { tcID, tcNumber, tcCheck, tcImage, tcTitle, tcUser, tcDate, tcHours, tcQuote, tcEvent, tcCount };

const QStringList kCustomerColumns = {"ID", "#", "", "Name", "Role", "Quote", "NewUser"};
const QStringList kUserColumns = {"ID", "#", "", "Name"};
const QStringList kTaskColumns = {"ID", "#", "", "", "Title", "User", "Date", "Hours", "Quote", "IDEvento"};
const QStringList kCustomerRoles = {"Buyer", "Intermediary", "Owner", "Seller"};

// The lock of a row in use, and the mark of a task with an event.
QPixmap padlockPicture()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.4));
    painter.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    painter.setPen(QPen(QColor(0x6A, 0x4A, 0x00), 1));
    painter.setBrush(QColor(0xF0, 0xC0, 0x20));
    painter.drawRect(QRectF(3.5, 6.5, 9, 8));
    return p;
}

QPixmap eventPicture()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(0x80, 0x20, 0x20));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(1.5, 2.5, 12, 11));
    painter.fillRect(QRectF(2, 3, 11, 3), QColor(0xE0, 0x30, 0x30));
    return p;
}

QTableWidgetItem* cell(const QString& text, bool editable = false)
{
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        f |= Qt::ItemIsEditable;
    item->setFlags(f);
    return item;
}

QTableWidgetItem* pictureCell(bool on, const QPixmap& picture)
{
    auto* item = cell(QString());
    item->setData(Qt::UserRole, on ? 1 : 0);
    if (on)
        item->setData(Qt::DecorationRole, picture);
    return item;
}

// The in-place editors of the editor's grids. Text is written into the
// draft as it is typed, so that OK saves what is being typed; a choice of a
// person goes through the grid's accept rule.
class TProjectCellDelegate : public QStyledItemDelegate {
public:
    enum Grid { Customers, Users, Tasks };
    TProjectCellDelegate(TProjectForm* form, Grid grid) : QStyledItemDelegate(form), form_(form), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        TProjectDraft& d = form_->Draft();
        if (isPersonColumn(column)) {
            auto* box = new QComboBox(parent);
            const TPeople people = peopleOf(column);
            for (const TPerson& p : people)
                box->addItem(p.name, p.id);
            return box;
        }
        if (grid_ == Customers && column == ccRole) {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->addItems(kCustomerRoles);
            QObject::connect(box, &QComboBox::currentTextChanged, form_,
                             [this, row](const QString& t) { form_->grdCustomersEdit(row, ccRole, t); });
            return box;
        }
        if (grid_ == Tasks && column == tcDate) {
            auto* edit = new QDateEdit(parent);
            edit->setCalendarPopup(true);
            edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            QObject::connect(edit, &QDateEdit::dateChanged, form_,
                             [this, row](const QDate& day) { form_->grdTasksEdit(row, tcDate, day); });
            return edit;
        }
        auto* edit = new QLineEdit(parent);
        QObject::connect(edit, &QLineEdit::textEdited, form_, [this, row, column](const QString& t) {
            if (grid_ == Customers)
                form_->grdCustomersEdit(row, column, t);
            else
                form_->grdTasksEdit(row, column, t);
        });
        Q_UNUSED(d);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        const TProjectDraft& d = form_->Draft();
        if (auto* box = qobject_cast<QComboBox*>(editor); box && isPersonColumn(column)) {
            box->setCurrentIndex(box->findData(personOf(row)));
            return;
        }
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentText(d.customers.value(row).role);
            return;
        }
        if (auto* edit = qobject_cast<QDateEdit*>(editor)) {
            const QDate day = DayOfStored(d.tasks.value(row).date);
            edit->setDate(day.isValid() ? day : QDate::currentDate());
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(index.data().toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        if (auto* box = qobject_cast<QComboBox*>(editor); box && isPersonColumn(column)) {
            const qint64 id = box->currentData().toLongLong();
            if (grid_ == Customers)
                form_->grdCustomersEditAccept(row, id);
            else if (grid_ == Users)
                form_->grdUsersEditAccept(row, id);
            else
                form_->grdTasksEdit(row, tcUser, id);
            return;
        }
        // The value went in while it was typed; the rows are shown again
        // once the editor has closed.
        QMetaObject::invokeMethod(form_, [form = form_, grid = grid_] {
            if (grid == Tasks)
                form->BuildProjectPickLists();
            else
                form->UpdateLocks();
        }, Qt::QueuedConnection);
    }

private:
    bool isPersonColumn(int column) const
    {
        return (grid_ == Customers && column == ccName) || (grid_ == Users && column == ucName)
               || (grid_ == Tasks && column == tcUser);
    }
    TPeople peopleOf(int) const
    {
        const TProjectDraft& d = form_->Draft();
        return grid_ == Customers ? d.allCustomers : grid_ == Users ? d.allUsers : form_->ProjectUsers();
    }
    qint64 personOf(int row) const
    {
        const TProjectDraft& d = form_->Draft();
        return grid_ == Customers ? d.customers.value(row).contactId
               : grid_ == Users   ? d.users.value(row).userId
                                  : d.tasks.value(row).userId;
    }

    TProjectForm* form_;
    Grid grid_;
};

}  // namespace

TProjectForm::TProjectForm(TProjectFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TProjectForm>())
{
    ui->setupUi(this);
    SetUpGrid(*ui->grdCustomers, kCustomerColumns, {ccID, ccNewUser});
    SetUpGrid(*ui->grdUsers, kUserColumns, {ucID});
    SetUpGrid(*ui->grdTasks, kTaskColumns, {tcID, tcEvent});
    ui->grdCustomers->setItemDelegate(new TProjectCellDelegate(this, TProjectCellDelegate::Customers));
    ui->grdUsers->setItemDelegate(new TProjectCellDelegate(this, TProjectCellDelegate::Users));
    ui->grdTasks->setItemDelegate(new TProjectCellDelegate(this, TProjectCellDelegate::Tasks));
    ui->grdTasks->setColumnWidth(tcImage, 22);
    ui->grdTasks->setColumnWidth(tcTitle, 200);
    ui->grdCustomers->setColumnWidth(ccName, 220);
    ui->grdUsers->setColumnWidth(ucName, 220);

    // The tools of the tasks page.
    popTaskTools = new QMenu(this);
    popTaskTools->setObjectName(QStringLiteral("popTaskTools"));
    mnuCashFlow = popTaskTools->addMenu(QStringLiteral("Cash Flow"));
    mnuCashFlow->setObjectName(QStringLiteral("mnuCashFlow"));
    mnuCashFlowNew = mnuCashFlow->addAction(QStringLiteral("New Cash Flow"));
    mnuCashFlowNew->setObjectName(QStringLiteral("mnuCashFlowNew"));
    mnuEvent = popTaskTools->addMenu(QStringLiteral("Event"));
    mnuEvent->setObjectName(QStringLiteral("mnuEvent"));
    mnuEventNew = mnuEvent->addAction(QStringLiteral("New Event"));
    mnuEventNew->setObjectName(QStringLiteral("mnuEventNew"));
    mnuEventEdit = mnuEvent->addAction(QStringLiteral("Edit Event"));
    mnuEventEdit->setObjectName(QStringLiteral("mnuEventEdit"));
    mnuEventDelete = mnuEvent->addAction(QStringLiteral("Delete Event"));
    mnuEventDelete->setObjectName(QStringLiteral("mnuEventDelete"));
    connect(mnuCashFlowNew, &QAction::triggered, this, &TProjectForm::mnuCashFlowNewClick);
    connect(mnuEventNew, &QAction::triggered, this, &TProjectForm::mnuEventNewClick);
    connect(mnuEventEdit, &QAction::triggered, this, &TProjectForm::mnuEventEditClick);
    connect(mnuEventDelete, &QAction::triggered, this, &TProjectForm::mnuEventDeleteClick);

    // The grids' popups; the commands on a row only over a row.
    struct Popup {
        QTableWidget* grid;
        const char* name;
        QList<std::tuple<const char*, const char*, void (TProjectForm::*)(), bool>> items;
    };
    const Popup popups[] = {
        {ui->grdCustomers, "popCustomers",
         {{"mnuCustomerAdd", "Add", &TProjectForm::btnCustomerAddClick, false},
          {"mnuCustomerRemove", "Remove", &TProjectForm::btnCustomerRemoveClick, true},
          {"mnuCustomerNew", "New", &TProjectForm::btnCustomerNewClick, false},
          {"mnuCustomerEdit", "Edit", &TProjectForm::btnCustomerEditClick, true}}},
        {ui->grdUsers, "popUsers",
         {{"mnuUserAdd", "Add", &TProjectForm::btnUserAddClick, false},
          {"mnuUserDelete", "Delete", &TProjectForm::btnUserRemoveClick, true}}},
        {ui->grdTasks, "popTasks",
         {{"mnuTaskAdd", "Add", &TProjectForm::btnTaskAddClick, false},
          {"mnuTaskDelete", "Delete", &TProjectForm::btnTaskDeleteClick, true}}},
    };
    for (const Popup& p : popups) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(p.name));
        QList<QAction*> onRow;
        for (const auto& [name, text, handler, needsRow] : p.items) {
            QAction* a = menu->addAction(QString::fromLatin1(text));
            a->setObjectName(QString::fromLatin1(name));
            connect(a, &QAction::triggered, this, handler);
            if (needsRow)
                onRow << a;
        }
        QTableWidget* grid = p.grid;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [menu, grid, onRow](const QPoint& at) {
            const bool overRow = grid->indexAt(at).isValid();
            for (QAction* a : onRow)
                a->setEnabled(overRow);
            menu->popup(grid->viewport()->mapToGlobal(at));
        });
    }

    connect(ui->btnOK, &QPushButton::clicked, this, &TProjectForm::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TProjectForm::btnCancelClick);
    connect(ui->btnCustomerAdd, &QPushButton::clicked, this, &TProjectForm::btnCustomerAddClick);
    connect(ui->btnCustomerRemove, &QPushButton::clicked, this, &TProjectForm::btnCustomerRemoveClick);
    connect(ui->btnCustomerNew, &QPushButton::clicked, this, &TProjectForm::btnCustomerNewClick);
    connect(ui->btnCustomerEdit, &QPushButton::clicked, this, &TProjectForm::btnCustomerEditClick);
    connect(ui->btnUserAdd, &QPushButton::clicked, this, &TProjectForm::btnUserAddClick);
    connect(ui->btnUserRemove, &QPushButton::clicked, this, &TProjectForm::btnUserRemoveClick);
    connect(ui->btnTaskAdd, &QPushButton::clicked, this, &TProjectForm::btnTaskAddClick);
    connect(ui->btnTaskDelete, &QPushButton::clicked, this, &TProjectForm::btnTaskDeleteClick);
    connect(ui->btnTaskTools, &QPushButton::clicked, this, &TProjectForm::btnTaskToolsClick);
    connect(ui->pcProject, &QTabWidget::currentChanged, this, &TProjectForm::pcProjectChange);
    // Rows are moved by dragging them; the drop moves the draft's row.
    for (QTableWidget* grid : {ui->grdCustomers, ui->grdTasks}) {
        grid->setDragEnabled(true);
        grid->setDragDropMode(QAbstractItemView::InternalMove);
        grid->setDropIndicatorShown(true);
        grid->viewport()->installEventFilter(this);
    }
    connect(ui->grdTasks, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!rendering_ && item->column() == tcCheck)
            grdTasksEdit(item->row(), tcCheck, item->checkState() == Qt::Checked);
    });
    ApplyTranslation();
}

TProjectForm::~TProjectForm() = default;

void TProjectForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
    const struct {
        QTableWidget* grid;
        const QStringList& designed;
    } grids[] = {{ui->grdCustomers, kCustomerColumns}, {ui->grdUsers, kUserColumns}, {ui->grdTasks, kTaskColumns}};
    for (const auto& g : grids)
        g.grid->setHorizontalHeaderLabels(TranslatedColumnTitles(objectName(), g.grid->objectName(), g.designed));
}

QTableWidget& TProjectForm::CustomersGrid() const { return *ui->grdCustomers; }
QTableWidget& TProjectForm::UsersGrid() const { return *ui->grdUsers; }
QTableWidget& TProjectForm::TasksGrid() const { return *ui->grdTasks; }
QMenu& TProjectForm::TaskTools() const { return *popTaskTools; }

bool TProjectForm::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

int TProjectForm::RunModal(QDialog& dialog) { return context_.runModal ? context_.runModal(dialog) : dialog.exec(); }

QDate TProjectForm::Today() const { return context_.today ? context_.today() : QDate::currentDate(); }

void TProjectForm::SetUpGrid(QTableWidget& grid, const QStringList& columns, const QList<int>& hidden)
{
    grid.setColumnCount(int(columns.size()));
    grid.setHorizontalHeaderLabels(columns);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                         | QAbstractItemView::EditKeyPressed);
    grid.verticalHeader()->hide();
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.setColumnWidth(1, 30);
    grid.setColumnWidth(2, 22);
    for (int c : hidden)
        grid.hideColumn(c);
}

int TProjectForm::SelectedRow(const QTableWidget& grid) const
{
    const QList<QTableWidgetItem*> items = grid.selectedItems();
    if (!items.isEmpty())
        return items.first()->row();
    const QModelIndexList rows = grid.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TProjectForm::SelectRow(QTableWidget& grid, int row)
{
    if (row >= 0 && row < grid.rowCount())
        grid.selectRow(row);
}

bool TProjectForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return TranslatedWindow<QDialog>::eventFilter(watched, event);
    for (QTableWidget* grid : {ui->grdCustomers, ui->grdTasks}) {
        if (watched != grid->viewport())
            continue;
        auto* drag = static_cast<QDropEvent*>(event);
        // Only rows of a grid, dragged inside it, move.
        if (!drag->mimeData() || !drag->mimeData()->hasFormat(grid->model()->mimeTypes().value(0)))
            return false;
        if (type != QEvent::Drop) {
            drag->acceptProposedAction();
            return true;
        }
        const int from = SelectedRow(*grid);
        const int to = grid->rowAt(drag->position().toPoint().y());
        drag->setDropAction(Qt::IgnoreAction);  // the grid keeps its cells; the draft moves
        drag->accept();
        if (grid == ui->grdCustomers)
            MoveCustomerRow(from, to);
        else
            MoveTaskRow(from, to);
        return true;
    }
    return TranslatedWindow<QDialog>::eventFilter(watched, event);
}

void TProjectForm::MoveCustomerRow(int from, int to)
{
    if (from < 0 || from >= draft_.customers.size())
        return;
    if (to < 0 || to >= draft_.customers.size())
        to = int(draft_.customers.size()) - 1;
    draft_.customers.move(from, to);
    UpdateLocks();
    SelectRow(*ui->grdCustomers, to);
}

void TProjectForm::MoveTaskRow(int from, int to)
{
    if (from < 0 || from >= draft_.tasks.size())
        return;
    if (to < 0 || to >= draft_.tasks.size())
        to = int(draft_.tasks.size()) - 1;
    draft_.tasks.move(from, to);
    ShowTasks();
    SelectRow(*ui->grdTasks, to);
}

void TProjectForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// ---------------------------------------------------------------------------
// Loading and showing

void TProjectForm::FormShow()
{
    WaitCursor wait;
    ui->pcProject->setTabVisible(ui->pcProject->indexOf(ui->pagCashFlowsB), false);
    ui->cbbFrom->setDate(Today());
    ui->cbbTo->setDate(Today());
    ui->cbbStatus->setCurrentIndex(0);
    draft_.ProjectID = ProjectID;
    if (context_.client) {
        draft_.LoadKindAndFileLists(*context_.client);
        draft_.LoadCustomerAndUserLists(*context_.client);
        ui->cbbType->clear();
        ui->cbbType->addItems(draft_.kinds);
        ui->cbbType->setCurrentText(QString());
        ui->cbbNumber->clear();
        ui->cbbNumber->addItems(draft_.files);
        ui->cbbNumber->setCurrentText(QString());
        // A failed read leaves the rest of the load undone; what was read stays.
        if (ProjectID >= 0 && draft_.LoadProject(*context_.client))
            ShowHeader();
    }
    if (context_.hiddenMode)
        ui->pcProject->setTabVisible(ui->pcProject->indexOf(ui->pagCashFlowsB), true);
    if (ui->pcProject->currentIndex() != 0)
        ui->pcProject->setCurrentIndex(0);  // the page change rebuilds the lists
    else
        pcProjectChange();
}

void TProjectForm::ShowHeader()
{
    const TSQLProjects& h = draft_.header;
    ui->edtTitle->setText(h.Title);
    ui->cbbType->setCurrentText(h.Kind);
    ui->cbbNumber->setCurrentText(h.Files);
    if (const QDate from = DayOfStored(h.DateFrom); from.isValid())
        ui->cbbFrom->setDate(from);
    if (const QDate to = DayOfStored(h.DateTo); to.isValid())
        ui->cbbTo->setDate(to);
    ui->cbbStatus->setCurrentIndex(h.Status >= 0 && h.Status < ui->cbbStatus->count() ? h.Status : -1);
    ui->memDescription->setPlainText(h.Note);
}

void TProjectForm::CollectHeader()
{
    TSQLProjects& h = draft_.header;
    h.Title = ui->edtTitle->text();
    h.Kind = ui->cbbType->currentText();
    h.Files = ui->cbbNumber->currentText();
    // A date left as loaded keeps its stored time of day.
    if (DayOfStored(h.DateFrom) != ui->cbbFrom->date())
        h.DateFrom = StoredDay(ui->cbbFrom->date());
    if (DayOfStored(h.DateTo) != ui->cbbTo->date())
        h.DateTo = StoredDay(ui->cbbTo->date());
    h.Status = qint32(std::max(0, ui->cbbStatus->currentIndex()));
    h.Note = ui->memDescription->toPlainText();
}

void TProjectForm::ShowCustomers()
{
    const int selected = SelectedRow(*ui->grdCustomers);
    rendering_ = true;
    QTableWidget& g = *ui->grdCustomers;
    g.setRowCount(int(draft_.customers.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TCustomerRow& c = draft_.customers[r];
        g.setItem(r, ccID, cell(c.rowId > 0 ? QString::number(c.rowId) : QString()));
        g.setItem(r, ccNumber, cell(QString::number(r + 1)));
        g.setItem(r, ccImage, pictureCell(draft_.CustomerLocked(r), padlockPicture()));
        g.setItem(r, ccName, cell(PersonName(draft_.allCustomers, c.contactId), true));
        g.setItem(r, ccRole, cell(c.role, true));
        g.setItem(r, ccQuote, cell(c.quote, true));
        g.setItem(r, ccNewUser, cell(c.createdHere ? QStringLiteral("1") : QString()));
        for (int col = 0; col < ccCount && r % 2 == 0; ++col)
            g.item(r, col)->setBackground(kListEvenRowColour);
    }
    SelectRow(g, selected);
    rendering_ = false;
}

void TProjectForm::ShowUsers()
{
    const int selected = SelectedRow(*ui->grdUsers);
    rendering_ = true;
    QTableWidget& g = *ui->grdUsers;
    g.setRowCount(int(draft_.users.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TUserRow& u = draft_.users[r];
        g.setItem(r, ucID, cell(u.rowId > 0 ? QString::number(u.rowId) : QString()));
        g.setItem(r, ucNumber, cell(QString::number(r + 1)));
        g.setItem(r, ucImage, pictureCell(draft_.UserLocked(r), padlockPicture()));
        g.setItem(r, ucName, cell(PersonName(draft_.allUsers, u.userId), true));
        for (int col = 0; col < ucCount && r % 2 == 0; ++col)
            g.item(r, col)->setBackground(kListEvenRowColour);
    }
    SelectRow(g, selected);
    rendering_ = false;
}

void TProjectForm::ShowTasks()
{
    const int selected = SelectedRow(*ui->grdTasks);
    rendering_ = true;
    QTableWidget& g = *ui->grdTasks;
    g.setRowCount(int(draft_.tasks.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TTaskRow& t = draft_.tasks[r];
        g.setItem(r, tcID, cell(t.rowId > 0 ? QString::number(t.rowId) : QString()));
        g.setItem(r, tcNumber, cell(QString::number(r + 1)));
        auto* check = cell(QString());
        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        check->setCheckState(t.done ? Qt::Checked : Qt::Unchecked);
        g.setItem(r, tcCheck, check);
        g.setItem(r, tcImage, pictureCell(t.hasEvent(), eventPicture()));
        g.setItem(r, tcTitle, cell(t.title, true));
        g.setItem(r, tcUser, cell(PersonName(projectUsers_, t.userId), true));
        const QDate day = DayOfStored(t.date);
        g.setItem(r, tcDate, cell(day.isValid() ? day.toString(QStringLiteral("dd/MM/yyyy")) : QString(), true));
        g.setItem(r, tcHours, cell(QLocale::c().toString(t.hours), true));
        g.setItem(r, tcQuote, cell(t.quote, true));
        g.setItem(r, tcEvent, cell(t.hasEvent() ? QString::number(t.eventId) : QString()));
        for (int col = 0; col < tcCount && r % 2 == 0; ++col)
            g.item(r, col)->setBackground(kListEvenRowColour);
    }
    SelectRow(g, selected);
    rendering_ = false;
}

void TProjectForm::pcProjectChange()
{
    RemoveDuplicateRows();
    BuildProjectPickLists();
    UpdateLocks();
}

void TProjectForm::RemoveDuplicateRows()
{
    draft_.RemoveDuplicateRows();
    ShowCustomers();
    ShowUsers();
}

void TProjectForm::BuildProjectPickLists()
{
    projectUsers_ = draft_.ProjectUsers();
    ShowTasks();
}

void TProjectForm::UpdateLocks()
{
    ShowCustomers();
    ShowUsers();
}

// ---------------------------------------------------------------------------
// Customers and users

void TProjectForm::btnCustomerAddClick()
{
    draft_.customers.append(TCustomerRow{0, draft_.allCustomers.isEmpty() ? 0 : draft_.allCustomers.first().id});
    UpdateLocks();
    SelectRow(*ui->grdCustomers, int(draft_.customers.size()) - 1);
}

void TProjectForm::btnUserAddClick()
{
    draft_.users.append(TUserRow{0, draft_.allUsers.isEmpty() ? 0 : draft_.allUsers.first().id});
    UpdateLocks();
}

void TProjectForm::DeleteContactsMadeHere(const QList<qint64>& ids)
{
    if (context_.client && !ids.isEmpty())
        qvcontacts::DeleteContacts(*context_.client, ids);  // a contact something names stays
}

void TProjectForm::btnCustomerRemoveClick()
{
    const int row = SelectedRow(*ui->grdCustomers);
    if (row < 0 || row >= draft_.customers.size())
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    if (draft_.CustomerLocked(row)) {
        prompter.message(kCaption, MSG_BLOCKEDITEMSDEL, MessageKind::Warning);
        return;
    }
    if (prompter.message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    const TCustomerRow c = draft_.customers[row];
    if (c.createdHere && c.contactId > 0)
        DeleteContactsMadeHere({c.contactId});
    draft_.RemoveCustomer(row);
    UpdateLocks();
}

void TProjectForm::btnUserRemoveClick()
{
    const int row = SelectedRow(*ui->grdUsers);
    if (row < 0 || row >= draft_.users.size())
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    if (draft_.UserLocked(row)) {
        prompter.message(kCaption, MSG_BLOCKEDITEMSDEL, MessageKind::Warning);
        return;
    }
    if (prompter.message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    draft_.RemoveUser(row);
    UpdateLocks();
}

bool TProjectForm::grdCustomersEditAccept(int row, qint64 contactId)
{
    if (row < 0 || row >= draft_.customers.size())
        return false;
    for (int r = 0; r < draft_.customers.size(); ++r)
        if (r != row && draft_.customers[r].contactId == contactId)
            return false;  // a person stands in one row only
    if (draft_.customers[row].contactId == contactId)
        return true;
    if (draft_.CustomerLocked(row)) {
        qvi18n::prompter().message(kCaption, MSG_BLOCKEDITEMSCHANGE, MessageKind::Warning);
        return false;
    }
    draft_.customers[row].contactId = contactId;
    UpdateLocks();
    return true;
}

bool TProjectForm::grdUsersEditAccept(int row, qint64 userId)
{
    if (row < 0 || row >= draft_.users.size())
        return false;
    for (int r = 0; r < draft_.users.size(); ++r)
        if (r != row && draft_.users[r].userId == userId)
            return false;
    if (draft_.users[row].userId == userId)
        return true;
    if (draft_.UserLocked(row)) {
        qvi18n::prompter().message(kCaption, MSG_BLOCKEDITEMSCHANGE, MessageKind::Warning);
        return false;
    }
    draft_.users[row].userId = userId;
    UpdateLocks();
    return true;
}

void TProjectForm::grdCustomersEdit(int row, int column, const QVariant& value)
{
    if (row < 0 || row >= draft_.customers.size())
        return;
    if (column == ccRole)
        draft_.customers[row].role = value.toString();
    else if (column == ccQuote)
        draft_.customers[row].quote = QuoteText(value.toString());
}

bool TProjectForm::OpenContactEditor(qint64 contactId, qint64* savedId)
{
    TContactFormContext editor = context_.contactEditor;
    editor.client = context_.client;
    editor.checkAccess = context_.checkAccess;
    TContactForm form(std::move(editor), this);
    form.ContactID = contactId;
    form.GridRow = -1;
    form.FromProject = true;
    if (contactId < 0)
        if (QWidget* category = form.findChild<QWidget*>(QStringLiteral("insItemCategory")))
            category->setEnabled(false);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    *savedId = form.ContactID;
    return true;
}

void TProjectForm::btnCustomerNewClick()
{
    if (!Granted(kWriteContacts))
        return;
    qint64 id = 0;
    if (!OpenContactEditor(-1, &id) || id <= 0)
        return;
    if (context_.client)
        draft_.LoadCustomerAndUserLists(*context_.client);
    // The new contact by its ID (full names repeat); a contact that is not a
    // customer shows nothing, but is still the one Cancel takes back.
    const int selected = SelectedRow(*ui->grdCustomers);
    int row = -1;
    if (selected >= 0 && selected < draft_.customers.size()
        && !HasPerson(draft_.allCustomers, draft_.customers[selected].contactId))
        row = selected;
    if (row < 0) {
        draft_.customers.append(TCustomerRow{});
        row = int(draft_.customers.size()) - 1;
    }
    draft_.customers[row].contactId = id;
    draft_.customers[row].createdHere = true;
    UpdateLocks();
}

void TProjectForm::btnCustomerEditClick()
{
    const int row = SelectedRow(*ui->grdCustomers);
    if (row < 0 || row >= draft_.customers.size())
        return;
    if (!Granted(kWriteContacts))
        return;
    const qint64 contact = draft_.customers[row].contactId;
    qint64 saved = 0;
    if (contact <= 0 || !OpenContactEditor(contact, &saved))
        return;
    if (context_.client)
        draft_.LoadCustomerAndUserLists(*context_.client);
    // The row keeps its contact; an edited contact is no longer one to take back.
    draft_.customers[row].createdHere = false;
    UpdateLocks();
}

// ---------------------------------------------------------------------------
// Tasks

void TProjectForm::btnTaskAddClick()
{
    TTaskRow t;
    t.userId = projectUsers_.isEmpty() ? 0 : projectUsers_.first().id;
    t.date = StoredDay(Today());
    t.quote = QuoteText(QString());
    draft_.tasks.append(t);
    ShowTasks();
}

void TProjectForm::btnTaskDeleteClick()
{
    const int row = SelectedRow(*ui->grdTasks);
    if (row < 0 || row >= draft_.tasks.size())
        return;
    if (qvi18n::prompter().message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    const TTaskRow t = draft_.tasks[row];
    // The event of a task never saved goes with it; a stored task's stays.
    if (t.rowId <= 0 && t.hasEvent() && context_.client)
        DeleteTaskEvent(*context_.client, t.eventId);
    draft_.RemoveTask(row);
    BuildProjectPickLists();
    UpdateLocks();
}

void TProjectForm::grdTasksEdit(int row, int column, const QVariant& value)
{
    if (row < 0 || row >= draft_.tasks.size())
        return;
    TTaskRow& t = draft_.tasks[row];
    switch (column) {
    case tcCheck:
        t.done = value.toBool();
        break;
    case tcTitle:
        t.title = value.toString();
        break;
    case tcUser:
        t.userId = value.toLongLong();
        break;
    case tcDate:
        if (const QDate day = value.toDate(); day.isValid())
            t.date = StoredDay(day);
        break;
    case tcHours:
        t.hours = HoursFromText(value.toString());
        break;
    case tcQuote:
        t.quote = QuoteText(value.toString());
        break;
    default:
        break;
    }
}

void TProjectForm::btnTaskToolsClick()
{
    const int row = SelectedRow(*ui->grdTasks);
    const bool any = row >= 0 && row < draft_.tasks.size();
    mnuCashFlow->menuAction()->setEnabled(any);
    mnuEvent->menuAction()->setEnabled(any);
    if (any) {
        const bool hasEvent = draft_.tasks[row].hasEvent();
        mnuEventNew->setEnabled(!hasEvent);
        mnuEventEdit->setEnabled(hasEvent);
        mnuEventDelete->setEnabled(hasEvent);
    }
    popTaskTools->popup(ui->btnTaskTools->mapToGlobal(QPoint(0, ui->btnTaskTools->height())));
}

void TProjectForm::mnuCashFlowNewClick()
{
    const int row = SelectedRow(*ui->grdTasks);
    if (row < 0 || row >= draft_.tasks.size())
        return;
    const TTaskRow& t = draft_.tasks[row];
    draft_.newFlows.append({t.title, t.userId, StoredDay(Today()), t.quote});
    ui->pcProject->setCurrentWidget(ui->pagCashFlows);
}

void TProjectForm::mnuEventNewClick()
{
    const int row = SelectedRow(*ui->grdTasks);
    if (row < 0 || row >= draft_.tasks.size())
        return;
    if (!Granted(kWriteAgenda))
        return;
    const TTaskRow& t = draft_.tasks[row];
    // The title as typed now, even before the project is saved.
    const TTaskEventRequest request = NewTaskEventRequest(ui->edtTitle->text(), t, HasPerson(projectUsers_, t.userId));
    const qint64 id = context_.editEvent ? context_.editEvent(request) : 0;
    if (id < 1)
        return;
    draft_.tasks[row].eventId = id;
    ShowTasks();
}

void TProjectForm::mnuEventEditClick()
{
    const int row = SelectedRow(*ui->grdTasks);
    if (row < 0 || row >= draft_.tasks.size() || !draft_.tasks[row].hasEvent())
        return;
    if (!Granted(kWriteAgenda))
        return;
    TTaskEventRequest request;
    request.eventId = draft_.tasks[row].eventId;
    if (context_.editEvent)
        context_.editEvent(request);  // nothing is read back
}

void TProjectForm::mnuEventDeleteClick()
{
    const int row = SelectedRow(*ui->grdTasks);
    if (row < 0 || row >= draft_.tasks.size())
        return;
    if (qvi18n::prompter().message(kCaption, MSG_TASKEVENTDEL, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    TTaskRow& t = draft_.tasks[row];
    // A stored task keeps its event: the link is the stored row's.
    if (t.rowId > 0 || !t.hasEvent())
        return;
    if (context_.client)
        DeleteTaskEvent(*context_.client, t.eventId);
    t.eventId = -1;
    ShowTasks();
}

// ---------------------------------------------------------------------------
// OK and Cancel

bool TProjectForm::btnOKClick()
{
    if (!Granted(kWriteProjects))
        return false;
    if (draft_.users.isEmpty())
        return false;
    CollectHeader();
    bool saved = false;
    {
        WaitCursor wait;
        draft_.ProjectID = ProjectID;
        saved = context_.client && draft_.Save(*context_.client);
    }
    if (!saved) {
        qvi18n::prompter().message(kCaption, MSG_DBNOTCONNECTION, MessageKind::Error);
        return false;
    }
    ProjectID = draft_.ProjectID;
    if (context_.reloadPages)
        context_.reloadPages();
    accept();
    return true;
}

void TProjectForm::btnCancelClick()
{
    QList<qint64> contacts;
    for (const TCustomerRow& c : draft_.customers)
        if (c.createdHere && c.contactId > 0)
            contacts << c.contactId;
    DeleteContactsMadeHere(contacts);
    if (context_.client)
        for (const TTaskRow& t : draft_.tasks)
            if (t.rowId <= 0 && t.hasEvent())
                DeleteTaskEvent(*context_.client, t.eventId);
    reject();
}
