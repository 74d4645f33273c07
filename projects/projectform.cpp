// The project editor: the window, its loading and header, and OK and Cancel;
// each page of it lives in a file of its own.
#include "projects/projectform.h"

#include "data/requestfailure.h"
#include "data/messages.h"
#include "projects/projectformcells.h"
#include "data/records.h"
#include "frame/icons.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "frame/listpage.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "contacts/contactspagelogic.h"
#include "frame/waitcursor.h"
#include "data/files.h"

#include "ui_projectform.h"

#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using namespace qvprojects;
using namespace qvprojectform;

namespace {

// The in-place editors of the editor's grids. Text is written into the
// draft as it is typed, so that OK saves what is being typed; a choice of a
// person goes through the grid's accept rule.
class TProjectCellDelegate : public QStyledItemDelegate {
public:
    // The grid a delegate serves decides which columns get a person box, a date box or a text box,
    // and which of the form's edit methods a change goes to.
    enum Grid { Customers, Users, Tasks, Flows, FlowsB, Documents };
    // The form is the delegate's Qt parent, so the delegate lives as long as the window.
    TProjectCellDelegate(TProjectForm* form, Grid grid) : QStyledItemDelegate(form), form_(form), grid_(grid) {}

    // Picks the editor by grid and column: a person box, the customers' role box, a date box, the
    // documents' file box, else a line edit. Every editor but the person box writes into the draft
    // while it changes; setModelData only takes the person choice.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        if (!(index.flags() & Qt::ItemIsEditable))
            return nullptr;  // a billed or unreadable flow refuses before the edit starts
        // Each person is listed with their ID as the item's data, which setEditorData selects by
        // and setModelData reads back.
        if (isPersonColumn(column)) {
            auto* box = new QComboBox(parent);
            for (const TPerson& p : peopleOf(column))
                box->addItem(p.name, p.id);
            return box;
        }
        // The role box is editable, so free text counts as a role; every text change, a listed
        // role picked included, goes straight to grdCustomersEdit for the row captured when the
        // editor opened.
        if (grid_ == Customers && column == ccRole) {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->addItems(kCustomerRoles);
            QObject::connect(box, &QComboBox::currentTextChanged, form_,
                             [this, row](const QString& t) { form_->grdCustomersEdit(row, ccRole, t); });
            return box;
        }
        if (isDateColumn(column)) {
            auto* edit = new QDateEdit(parent);
            edit->setCalendarPopup(true);
            edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            qvitems::GuardTypedValue(edit, index.model()->headerData(column, Qt::Horizontal).toString());
            // The box says its date again on Enter, and sits on its lowest
            // date while it shows a stored date it cannot read: neither is a
            // change of the user's.
            QObject::connect(edit, &QDateEdit::dateChanged, form_, [this, row, column, edit](const QDate& day) {
                if (day == dateOf(row) || (qvitems::HoldsUnshownValue(edit) && day == edit->minimumDate()))
                    return;
                // Goes to the grid's own edit method with the QDate as the value.
                this->edit(row, column, day);
            });
            return edit;
        }
        if (grid_ == Documents && column == dcFilename) {
            // The name comes only from the chooser: no typing, no pasting.
            auto* box = new QWidget(parent);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* name = new QLineEdit(box);
            name->setReadOnly(true);
            auto* choose = new QToolButton(box);
            choose->setText(QStringLiteral("..."));
            layout->addWidget(name);
            layout->addWidget(choose);
            // The click is queued, so clmDocumentFilenameButtonClick runs from the event loop
            // after the click signal has returned.
            QObject::connect(choose, &QToolButton::clicked, form_, [form = form_] {
                QMetaObject::invokeMethod(form, [form] { form->clmDocumentFilenameButtonClick(); },
                                          Qt::QueuedConnection);
            });
            return box;
        }
        auto* edit = new QLineEdit(parent);
        if (grid_ == Tasks && column == tcHours) {
            // Every keystroke is kept, as typed: a box that drops the ones it
            // cannot hold ("-7.5" became 75) stores other hours than typed.
            // OK refuses hours a task cannot hold, naming the column.
            edit->setToolTip(MSG_HOURSHINT.arg(kMaxTaskHours));
        }
        // textEdited fires for the user's typing only, not for the setText in setEditorData, so
        // opening an editor writes nothing into the draft.
        QObject::connect(edit, &QLineEdit::textEdited, form_,
                         [this, row, column](const QString& t) { this->edit(row, column, t); });
        return edit;
    }

    // Persons, the role and dates are taken from the draft, not from the grid's item text; text
    // boxes start from the cell text as shown.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        if (auto* box = qobject_cast<QComboBox*>(editor); box && isPersonColumn(column)) {
            // findData gives -1 for an ID not among the listed people, which leaves the box with
            // no choice shown.
            box->setCurrentIndex(box->findData(personOf(row, column)));
            return;
        }
        // Any other combo box is the customers' role box, the only other combo the delegate
        // creates.
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentText(form_->Draft().customers.value(row).role);
            return;
        }
        if (auto* edit = qobject_cast<QDateEdit*>(editor)) {
            // Only the user's own change writes the cell: showing the stored
            // day must not (it would put a whole day in place of a stored
            // time, or today in place of a date it cannot read).
            const QSignalBlocker quiet(edit);
            const QDate day = dateOf(row);
            const QString stored = storedDateOf(row);
            // A readable stored day is shown as it is, an unreadable stored text is shown marked,
            // and an empty one shows today; the blocker keeps all three out of the draft.
            if (day.isValid())
                edit->setDate(day);
            else if (!stored.isEmpty())
                qvitems::ShowUnreadableDate(edit, stored);
            else
                edit->setDate(QDate::currentDate());
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(index.data().toString());
            return;
        }
        // The documents' file editor is a plain QWidget; its inner read-only line edit shows the
        // cell's text.
        if (auto* name = editor->findChild<QLineEdit*>())
            name->setText(index.data().toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        if (auto* box = qobject_cast<QComboBox*>(editor); box && isPersonColumn(column)) {
            // Customers and users go through their accept methods, which apply the grid's accept
            // rule; other grids' person cells go to their edit method with the chosen ID.
            const qint64 id = box->currentData().toLongLong();
            if (grid_ == Customers)
                form_->grdCustomersEditAccept(row, id);
            else if (grid_ == Users)
                form_->grdUsersEditAccept(row, id);
            else
                edit(row, column, id);
        }
        // The value went in while it was typed; the rows are shown again
        // once the editor has closed.
        QMetaObject::invokeMethod(form_, [form = form_, grid = grid_] {
            // Tasks, flows and documents edits rebuild the project's pick lists, which shows those
            // grids again; every grid then redraws customers and users through UpdateLocks.
            if (grid != Customers && grid != Users)
                form->BuildProjectPickLists();
            form->UpdateLocks();
        }, Qt::QueuedConnection);
    }

private:
    // The Users grid has no case here: ShowUsers makes only its name cell editable, and that
    // choice goes through grdUsersEditAccept.
    void edit(int row, int column, const QVariant& value) const
    {
        switch (grid_) {
        case Customers:
            form_->grdCustomersEdit(row, column, value);
            break;
        case Tasks:
            form_->grdTasksEdit(row, column, value);
            break;
        case Flows:
            form_->grdCashFlowsEdit(row, column, value);
            break;
        case FlowsB:
            form_->grdFlussiBEdit(row, column, value);
            break;
        case Documents:
            form_->grdDocumentsEdit(row, column, value);
            break;
        case Users:
            break;
        }
    }
    // The columns that get a person box; peopleOf decides which people it lists.
    bool isPersonColumn(int column) const
    {
        switch (grid_) {
        case Customers:
            return column == ccName;
        case Users:
            return column == ucName;
        case Tasks:
            return column == tcUser;
        case Flows:
            return column == fcUser || column == fcCustomer;
        case FlowsB:
            return column == bcUser || column == bcCustomer;
        case Documents:
            return column == dcUser;
        }
        return false;
    }
    bool isDateColumn(int column) const
    {
        return (grid_ == Tasks && column == tcDate) || (grid_ == Flows && column == fcDate)
               || (grid_ == FlowsB && column == bcDate) || (grid_ == Documents && column == dcDate);
    }
    bool isCustomerColumn(int column) const
    {
        // Only the two flow grids have a customer column; every other person column picks a user.
        return (grid_ == Flows && column == fcCustomer) || (grid_ == FlowsB && column == bcCustomer);
    }
    // The Customers and Users grids offer every contact or user, the other grids only the
    // project's people, so a task, flow or document can be given only to someone on the project.
    TPeople peopleOf(int column) const
    {
        const TProjectDraft& d = form_->Draft();
        if (grid_ == Customers)
            return d.allCustomers;
        if (grid_ == Users)
            return d.allUsers;
        return isCustomerColumn(column) ? form_->ProjectCustomers() : form_->ProjectUsers();
    }
    // value(row) gives a default row for an index out of range, so such a row reads as person 0.
    qint64 personOf(int row, int column) const
    {
        const TProjectDraft& d = form_->Draft();
        switch (grid_) {
        case Customers:
            return d.customers.value(row).contactId;
        case Users:
            return d.users.value(row).userId;
        case Tasks:
            return d.tasks.value(row).userId;
        case Flows:
            return isCustomerColumn(column) ? d.flows.value(row).customerId : d.flows.value(row).userId;
        case FlowsB:
            return isCustomerColumn(column) ? d.flowsB.value(row).customerId : d.flowsB.value(row).userId;
        case Documents:
            return d.documents.value(row).userId;
        }
        return 0;
    }
    // Grids without a date column give an empty text, which dateOf reads as no date.
    QString storedDateOf(int row) const
    {
        const TProjectDraft& d = form_->Draft();
        switch (grid_) {
        case Tasks:
            return d.tasks.value(row).date;
        case Flows:
            return d.flows.value(row).date;
        case FlowsB:
            return d.flowsB.value(row).date;
        case Documents:
            return d.documents.value(row).date;
        default:
            return QString();
        }
    }
    QDate dateOf(int row) const
    {
        const QString stored = storedDateOf(row);
        // B flow dates are short date texts read by FlowBDate; the other grids' stored dates go
        // through DayOfStored.
        return grid_ == FlowsB ? FlowBDate(stored) : DayOfStored(stored);
    }

    TProjectForm* form_;
    Grid grid_;
};

}  // namespace

// Builds the grids, their delegates, the task tools menu and the popups, and wires the buttons and
// row dragging; nothing is loaded here, the load waits for the first show in FormShow.
TProjectForm::TProjectForm(TProjectFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TProjectForm>())
{
    ui->setupUi(this);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    // The hidden columns carry row IDs and flags that are read back, not shown; SetUpGrid hides
    // them.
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
    SetUpGrid(*ui->grdCashFlows, kFlowColumns, {fcID, fcInvoice});
    SetUpGrid(*ui->grdFlussiB, kFlowBColumns, {bcID});
    SetUpGrid(*ui->grdDocuments, kDocumentColumns, {dcID, dcFileFlag, dcHelp});
    SetUpGrid(*ui->grdInvoices, kInvoiceColumns, {icID, icIDUser, icIDCustomer});
    SetUpGrid(*ui->grdStatistics, kStatisticsColumns, {scID});
    ui->grdCashFlows->setItemDelegate(new TProjectCellDelegate(this, TProjectCellDelegate::Flows));
    ui->grdFlussiB->setItemDelegate(new TProjectCellDelegate(this, TProjectCellDelegate::FlowsB));
    ui->grdDocuments->setItemDelegate(new TProjectCellDelegate(this, TProjectCellDelegate::Documents));
    ui->grdInvoices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->grdStatistics->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->grdInvoices->setColumnWidth(icNumber, 30);
    ui->grdInvoices->setColumnWidth(icTitle, 180);
    ui->grdInvoices->setColumnWidth(icCustomer, 160);
    ui->grdStatistics->setColumnWidth(scCustomer, 260);
    ui->grdCashFlows->setColumnWidth(fcTitle, 180);
    ui->grdFlussiB->setColumnWidth(bcTitle, 200);
    ui->grdDocuments->setColumnWidth(dcTitle, 180);
    ui->grdDocuments->setColumnWidth(dcFilename, 160);
    // Applied to every grid of the window, the B flows grid and the statistics grid included.
    for (QTableWidget* grid : findChildren<QTableWidget*>())
        KeepFigureColumnsFitted(grid, grid->horizontalHeader());
    // The B flows page starts hidden; FormShow shows it again only in the hidden mode.
    ui->pcProject->setTabVisible(ui->pcProject->indexOf(ui->tbsFlussiB), false);
    // Without a builder callback in the context, adding and showing invoices stay disabled.
    if (!context_.openInvoiceBuilder) {
        ui->btnInvoiceAdd->setEnabled(false);
        ui->btnInvoiceShow->setEnabled(false);
    }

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
    // Each item: the action's object name, its text, its handler, and whether it needs a row under
    // the cursor.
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
        {ui->grdCashFlows, "popCashFlows",
         {{"mnuCashFlowAdd", "Add", &TProjectForm::btnCashFlowAddClick, false},
          {"mnuCashFlowDelete", "Delete", &TProjectForm::btnCashFlowDeleteClick, false}}},
        {ui->grdFlussiB, "popFlussiB",
         {{"mnuFlussiBAggiungi", "Aggiungi", &TProjectForm::btnFlussiBAggiungiClick, false},
          {"mnuFlussiBElimina", "Elimina", &TProjectForm::btnFlussiBEliminaClick, false}}},
        {ui->grdDocuments, "popDocuments",
         {{"mnuDocumentAdd", "Add", &TProjectForm::btnDocumentAddClick, false},
          {"mnuDocumentDelete", "Delete", &TProjectForm::btnDocumentDeleteClick, true},
          {"mnuDocumentExport", "Export", &TProjectForm::btnDocumentExportClick, true}}},
        {ui->grdInvoices, "popInvoices",
         {{"mnuInvoiceDelete", "Delete", &TProjectForm::btnInvoiceDeleteClick, true},
          {"mnuInvoiceShow", "Show", &TProjectForm::btnInvoiceShowClick, true}}},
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
        // Row-bound actions are enabled only when the click lands on a row; the rest stay as they
        // are. The menu opens at the click point mapped from viewport to global coordinates.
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
    connect(ui->btnCashFlowAdd, &QPushButton::clicked, this, &TProjectForm::btnCashFlowAddClick);
    connect(ui->btnCashFlowDelete, &QPushButton::clicked, this, &TProjectForm::btnCashFlowDeleteClick);
    connect(ui->btnFlussiBAggiungi, &QPushButton::clicked, this, &TProjectForm::btnFlussiBAggiungiClick);
    connect(ui->btnFlussiBElimina, &QPushButton::clicked, this, &TProjectForm::btnFlussiBEliminaClick);
    connect(ui->btnDocumentAdd, &QPushButton::clicked, this, &TProjectForm::btnDocumentAddClick);
    connect(ui->btnDocumentDelete, &QPushButton::clicked, this, &TProjectForm::btnDocumentDeleteClick);
    connect(ui->btnDocumentExport, &QPushButton::clicked, this, &TProjectForm::btnDocumentExportClick);
    connect(ui->btnInvoiceAdd, &QPushButton::clicked, this, &TProjectForm::btnInvoiceAddClick);
    connect(ui->btnInvoiceShow, &QPushButton::clicked, this, &TProjectForm::btnInvoiceShowClick);
    connect(ui->btnInvoiceDelete, &QPushButton::clicked, this, &TProjectForm::btnInvoiceDeleteClick);
    // currentCellChanged passes the new row first, so the lambda takes only that argument.
    connect(ui->grdCashFlows, &QTableWidget::currentCellChanged, this,
            [this](int row) { grdCashFlowsSelectCell(row); });
    connect(ui->grdCashFlows, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { grdCashFlowsCellDblClick(row); });
    connect(ui->pcProject, &QTabWidget::currentChanged, this, &TProjectForm::pcProjectChanging);
    // Rows are moved by dragging them; the drop moves the draft's row.
    for (QTableWidget* grid : {ui->grdCustomers, ui->grdTasks}) {
        grid->setDragEnabled(true);
        grid->setDragDropMode(QAbstractItemView::InternalMove);
        grid->setDropIndicatorShown(true);
        // The filter on each viewport lets eventFilter take over the drops, so the move happens in
        // the draft, not among the grid's cells.
        grid->viewport()->installEventFilter(this);
    }
    connect(ui->grdTasks, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // rendering_ keeps the check states ShowTasks sets from counting as the user's ticks.
        if (!rendering_ && item->column() == tcCheck)
            grdTasksEdit(item->row(), tcCheck, item->checkState() == Qt::Checked);
    });
    ApplyTranslation();
}

TProjectForm::~TProjectForm() = default;

// Headers are translated from the designed titles; the B flows grid is not in the list and keeps
// the labels SetUpGrid gave it.
void TProjectForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
    const struct {
        QTableWidget* grid;
        const QStringList& designed;
    } grids[] = {{ui->grdCustomers, kCustomerColumns}, {ui->grdUsers, kUserColumns}, {ui->grdTasks, kTaskColumns},
                 {ui->grdCashFlows, kFlowColumns},     {ui->grdDocuments, kDocumentColumns},
                 {ui->grdInvoices, kInvoiceColumns},   {ui->grdStatistics, kStatisticsColumns}};
    for (const auto& g : grids)
        g.grid->setHorizontalHeaderLabels(TranslatedColumnTitles(objectName(), g.grid->objectName(), g.designed));
}

QTableWidget& TProjectForm::CustomersGrid() const { return *ui->grdCustomers; }
QTableWidget& TProjectForm::UsersGrid() const { return *ui->grdUsers; }
QTableWidget& TProjectForm::TasksGrid() const { return *ui->grdTasks; }
QMenu& TProjectForm::TaskTools() const { return *popTaskTools; }
QTableWidget& TProjectForm::CashFlowsGrid() const { return *ui->grdCashFlows; }
QTableWidget& TProjectForm::FlowsBGrid() const { return *ui->grdFlussiB; }
QTableWidget& TProjectForm::DocumentsGrid() const { return *ui->grdDocuments; }
QTableWidget& TProjectForm::InvoicesGrid() const { return *ui->grdInvoices; }
QTableWidget& TProjectForm::StatisticsGrid() const { return *ui->grdStatistics; }

// With no hiddenMode callback in the context the window is never in the hidden mode.
bool TProjectForm::HiddenMode() const { return context_.hiddenMode && context_.hiddenMode(); }

// With no access callback every code is granted.
bool TProjectForm::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

// A runModal hook in the context runs the dialog in place of exec.
int TProjectForm::RunModal(QDialog& dialog) { return context_.runModal ? context_.runModal(dialog) : dialog.exec(); }

// A today hook in the context replaces the system date for every default date of the window.
QDate TProjectForm::Today() const { return context_.today ? context_.today() : QDate::currentDate(); }

void TProjectForm::SetUpGrid(QTableWidget& grid, const QStringList& columns, const QList<int>& hidden)
{
    grid.setColumnCount(int(columns.size()));
    grid.setHorizontalHeaderLabels(columns);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts on a double click, on a click into an already selected cell, or on the
    // platform's edit key.
    grid.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                         | QAbstractItemView::EditKeyPressed);
    grid.verticalHeader()->hide();
    grid.horizontalHeader()->setStretchLastSection(true);
    // Columns 1 and 2 are narrowed in every grid; the constructor's later setColumnWidth calls
    // override some of them.
    grid.setColumnWidth(1, 30);
    grid.setColumnWidth(2, 22);
    for (int c : hidden)
        grid.hideColumn(c);
}

// Gives -1 when no row is selected, when the selection lies at or past `rows`, or when the user
// does not answer Yes; else the row to delete.
int TProjectForm::ConfirmedRow(const QTableWidget& grid, qsizetype rows) const
{
    const int row = SelectedRow(grid);
    if (row < 0 || row >= rows)
        return -1;
    if (qvi18n::prompter().message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return -1;
    return row;
}

int TProjectForm::SelectedRow(const QTableWidget& grid) const { return ShownRow(grid); }

void TProjectForm::SelectRow(QTableWidget& grid, int row)
{
    // A row out of range, such as -1, is ignored, so a redraw of a shorter list leaves no
    // selection.
    if (row >= 0 && row < grid.rowCount())
        grid.selectRow(row);
}

bool TProjectForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only drag enter, move and drop on the customers or tasks viewport are handled here; every
    // other event goes to the base class.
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
        // Enter and move are accepted so the drop indicator shows; the grid's own move never runs.
        if (type != QEvent::Drop) {
            drag->acceptProposedAction();
            return true;
        }
        // The dragged row is the selected one: the grids allow only one selected row.
        const int from = SelectedRow(*grid);
        // rowAt gives -1 below the last row; the move methods then take the last row.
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

// With 4 customers, dropping row 0 below the last row gives to = -1, which becomes 3, so that
// customer ends last; the grid is redrawn through UpdateLocks.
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
    // QList::move shifts the rows between from and to by one, so every row number shown after the
    // redraw follows the new order.
    draft_.tasks.move(from, to);
    ShowTasks();
    SelectRow(*ui->grdTasks, to);
}

void TProjectForm::showEvent(QShowEvent* event)
{
    // The size is fixed and the window centred only on the first show; FormShow also runs only
    // once, after the base class has shown the window.
    if (!shown_) {
        // A window of fixed size, centred on the screen it opens on.
        setFixedSize(size());
        if (const QScreen* where = screen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(where->availableGeometry().center());
            move(frame.topLeft());
        }
    }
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
    // Also the body of ReloadProject, which calls it again after resetting the draft.
    WaitCursor wait;
    ui->pcProject->setTabVisible(ui->pcProject->indexOf(ui->tbsFlussiB), false);
    // The dates start on today; ShowHeader replaces them only with a readable stored date or the
    // marked text of an unreadable one.
    ui->cbbFrom->setDate(Today());
    ui->cbbTo->setDate(Today());
    ui->cbbStatus->setCurrentIndex(0);
    draft_.ProjectID = ProjectID;
    // The B flows are shown, loaded and saved only when the window opens in
    // the hidden mode.
    const bool hidden = HiddenMode();
    draft_.hiddenMode = hidden;
    // Without a client nothing is loaded and the grids show an empty draft.
    if (context_.client) {
        draft_.LoadKindAndFileLists(*context_.client);
        draft_.LoadCustomerAndUserLists(*context_.client);
        ui->cbbType->clear();
        ui->cbbType->addItems(draft_.kinds);
        // The lists are filled first and their text cleared, so a new project starts with an empty
        // kind and number.
        ui->cbbType->setCurrentText(QString());
        ui->cbbNumber->clear();
        ui->cbbNumber->addItems(draft_.files);
        ui->cbbNumber->setCurrentText(QString());
        // A failed read leaves the rest of the load undone; what was read stays.
        orm::RestClient& client = *context_.client;
        // A negative ProjectID is a project not stored yet, which loads nothing beyond the lists.
        if (ProjectID >= 0 && draft_.LoadProject(client)) {
            ShowHeader();
            // The shown header values are recorded only after ShowHeader, so CollectHeader counts
            // the loaded values as unedited.
            headerShown_.take({ui->edtTitle, ui->cbbType, ui->cbbNumber, ui->cbbFrom, ui->cbbTo, ui->cbbStatus,
                               ui->memDescription});
            draft_.LoadProjectCashFlows(client);
            // B flows are loaded only in the hidden mode; OK saves them only in that mode too.
            if (hidden)
                draft_.LoadProjectCashFlowsB(client);
            draft_.LoadProjectDocuments(client);
            LoadProjectInvoices();
            ComputeProjectStatistics();
            draft_.MarkLoaded();
        } else if (ProjectID >= 0 && CloseWhenItemGone(draft_.guard, *this, kCaption)) {
            return;
        }
    }
    if (hidden)
        ui->pcProject->setTabVisible(ui->pcProject->indexOf(ui->tbsFlussiB), true);
    // Setting a new page fires currentChanged, which runs pcProjectChanging and from it
    // pcProjectChange; already on page 0 no signal fires, so the rebuild is called directly.
    if (ui->pcProject->currentIndex() != 0)
        ui->pcProject->setCurrentIndex(0);  // the page change rebuilds the lists
    else
        pcProjectChange();
}

void TProjectForm::ReloadProject()
{
    // What this window typed is dropped: the stored project as it stands now.
    draft_ = TProjectDraft();
    FormShow();
}

void TProjectForm::ShowHeader()
{
    const TSQLProjects& h = draft_.header;
    ui->edtTitle->setText(h.Title);
    ui->cbbType->setCurrentText(h.Kind);
    ui->cbbNumber->setCurrentText(h.Files);
    // A stored date it cannot read is shown as stored, marked, and kept
    // while the user leaves it; an empty one shows the day the editor opened on.
    if (const QDate from = DayOfStored(h.DateFrom); from.isValid())
        ui->cbbFrom->setDate(from);
    else if (!h.DateFrom.isEmpty())
        qvitems::ShowUnreadableDate(ui->cbbFrom, h.DateFrom);
    // An empty stored date leaves the box on the default set in FormShow.
    if (const QDate to = DayOfStored(h.DateTo); to.isValid())
        ui->cbbTo->setDate(to);
    else if (!h.DateTo.isEmpty())
        qvitems::ShowUnreadableDate(ui->cbbTo, h.DateTo);
    // SetListIndex receives the stored Status as it is; CollectHeader writes it back only when the
    // box was edited.
    qvitems::SetListIndex(ui->cbbStatus, h.Status);
    ui->memDescription->setPlainText(h.Note);
}

void TProjectForm::CollectHeader()
{
    // Only what the user changed; the header keeps its stored values else.
    TSQLProjects& h = draft_.header;
    if (headerShown_.edited(ui->edtTitle))
        h.Title = ui->edtTitle->text();
    if (headerShown_.edited(ui->cbbType))
        h.Kind = ui->cbbType->currentText();
    if (headerShown_.edited(ui->cbbNumber))
        h.Files = ui->cbbNumber->currentText();
    // A date left as loaded keeps its stored time of day.
    if (headerShown_.edited(ui->cbbFrom) && DayOfStored(h.DateFrom) != ui->cbbFrom->date())
        h.DateFrom = StoredDay(ui->cbbFrom->date());
    if (headerShown_.edited(ui->cbbTo) && DayOfStored(h.DateTo) != ui->cbbTo->date())
        h.DateTo = StoredDay(ui->cbbTo->date());
    if (headerShown_.edited(ui->cbbStatus))
        h.Status = qint32(std::max<qint64>(0, qvitems::ListIndex(ui->cbbStatus)));
    if (headerShown_.edited(ui->memDescription))
        h.Note = ui->memDescription->toPlainText();
}

void TProjectForm::ShowCustomers()
{
    // The selected row number is taken before the redraw and selected again after it; rendering_
    // is raised for the whole rebuild.
    const int selected = SelectedRow(*ui->grdCustomers);
    rendering_ = true;
    QTableWidget& g = *ui->grdCustomers;
    g.setRowCount(int(draft_.customers.size()));
    for (int r = 0; r < g.rowCount(); ++r) {
        const TCustomerRow& c = draft_.customers[r];
        // A row added here has no stored ID and shows a blank ID cell.
        g.setItem(r, ccID, cell(c.rowId > 0 ? QString::number(c.rowId) : QString()));
        g.setItem(r, ccNumber, cell(QString::number(r + 1)));
        // The padlock shows on a customer the draft reports as locked.
        g.setItem(r, ccImage, pictureCell(draft_.CustomerLocked(r), padlockPicture()));
        g.setItem(r, ccName, cell(PersonName(draft_.allCustomers, c.contactId), true));
        g.setItem(r, ccRole, cell(c.role, true));
        g.setItem(r, ccQuote, cell(c.quote, true));
        // "1" marks a contact created in this window; Cancel deletes those contacts from the
        // server.
        g.setItem(r, ccNewUser, cell(c.createdHere ? QStringLiteral("1") : QString()));
        // Only even rows (0-based) get the list colour; the loop condition skips odd rows
        // altogether.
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
        // The done flag is a checkable cell; clicks on it come back through the itemChanged
        // handler wired in the constructor.
        auto* check = cell(QString());
        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        check->setCheckState(t.done ? Qt::Checked : Qt::Unchecked);
        g.setItem(r, tcCheck, check);
        g.setItem(r, tcImage, pictureCell(t.hasEvent(), eventPicture()));
        g.setItem(r, tcTitle, cell(t.title, true));
        // Task users are named among projectUsers_, so BuildProjectPickLists must set that list
        // before ShowTasks runs.
        g.setItem(r, tcUser, cell(PersonName(projectUsers_, t.userId), true));
        g.setItem(r, tcDate, dateCell(t.date, true));
        g.setItem(r, tcHours, cell(t.hours, true));
        g.setItem(r, tcQuote, cell(t.quote, true));
        g.setItem(r, tcEvent, cell(t.hasEvent() ? QString::number(t.eventId) : QString()));
        for (int col = 0; col < tcCount && r % 2 == 0; ++col)
            g.item(r, col)->setBackground(kListEvenRowColour);
    }
    SelectRow(g, selected);
    rendering_ = false;
}

void TProjectForm::pcProjectChanging(int index)
{
    // Statistics are recomputed only when the statistics page is chosen, before the common
    // rebuild.
    if (index == ui->pcProject->indexOf(ui->pagStatistics))
        ComputeProjectStatistics();
    pcProjectChange();
}

void TProjectForm::pcProjectChange()
{
    // Duplicates are dropped first, so the pick lists built next come from the cleaned draft; the
    // locks are shown last.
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
    // The project's users and customers are taken from the draft's current rows, so people added
    // on the first page show up in the other grids' boxes.
    projectUsers_ = draft_.ProjectUsers();
    projectCustomers_ = draft_.ProjectCustomers();
    ShowTasks();
    ShowCashFlows();
    ShowFlowsB();
    ShowDocuments();
}

// Redraws customers and users; the padlock pictures are worked out inside those redraws.
void TProjectForm::UpdateLocks()
{
    ShowCustomers();
    ShowUsers();
}

// ---------------------------------------------------------------------------
// OK and Cancel

bool TProjectForm::btnOKClick()
{
    // Without write access, or with no user on the project, OK does nothing and shows no message;
    // false keeps the window open.
    if (!Granted(kWriteProjects))
        return false;
    if (draft_.users.isEmpty())
        return false;
    // The header is collected and every amount checked before anything is written, so a refused
    // amount sends nothing to the server.
    CollectHeader();
    if (!AmountsTaken())
        return false;
    bool saved = false;
    {
        WaitCursor wait;
        draft_.ProjectID = ProjectID;
        // B flows are saved only in the hidden mode with their page visible, the same case in
        // which FormShow loaded them.
        draft_.saveFlowsB = HiddenMode() && ui->pcProject->isTabVisible(ui->pcProject->indexOf(ui->tbsFlussiB));
        // The wait cursor's scope ends before any message is shown.
        saved = context_.client && draft_.Save(*context_.client);
    }
    // Two failure paths: a named file the save could not read, shown when the guard reports no
    // stop, and every other failure, which EndFailedSave handles and which may reload the project.
    if (!saved) {
        // A chosen file that could not be read is named; nothing was written.
        if (!draft_.failedFile.isEmpty() && draft_.guard.Stop() == TGuardStop::None)
            qvi18n::prompter().message(kCaption,
                                       (draft_.failedFileCheck == TFileCheck::TooLarge ? MSG_DOCUMENTTOOLARGE
                                                                                         : MSG_TEXTEDITORNOOPEN)
                                           + QLatin1Char('\n') + QDir::toNativeSeparators(draft_.failedFile),
                                       MessageKind::Error);
        else
            EndFailedSave(draft_.guard, context_.client, *this, kCaption, [this] { ReloadProject(); });
        return false;
    }
    // A new project gets its ID from the save, so the caller can read it after accept.
    ProjectID = draft_.ProjectID;
    if (context_.reloadPages)
        context_.reloadPages();
    accept();
    return true;
}

bool TProjectForm::AmountsTaken()
{
    // Only the first refused amount is reported; the user fixes it and presses OK again.
    const std::optional<TRefusedAmount> refused = draft_.RefusedAmount();
    if (!refused)
        return true;
    // Indexed by refused->grid, so the order here must follow TRefusedAmount's order, with task
    // hours last.
    const std::pair<QTableWidget*, int> cells[] = {{ui->grdCustomers, ccQuote},
                                                   {ui->grdTasks, tcQuote},
                                                   {ui->grdCashFlows, fcValue},
                                                   {ui->grdFlussiB, bcValue},
                                                   {ui->grdTasks, tcHours}};
    const auto [grid, column] = cells[refused->grid];
    // Walks up the parents of the grid until it meets the tab widget's page, then shows that page.
    for (QWidget* page = grid; page; page = page->parentWidget())
        if (ui->pcProject->indexOf(page) >= 0) {
            ui->pcProject->setCurrentWidget(page);
            break;
        }
    grid->setCurrentCell(refused->row, column);
    grid->setFocus();
    const QTableWidgetItem* header = grid->horizontalHeaderItem(column);
    // The column title names the field in the warning; a column with no header item gives an empty
    // name.
    const QString field = header ? header->text() : QString();
    qvi18n::prompter().message(kCaption,
                               refused->grid == TRefusedAmount::TaskHours
                                   ? HoursRefusedText(field, refused->typed)
                                   : qvitems::AmountRefusedText(field, refused->typed, refused->fault),
                               MessageKind::Warning);
    return false;
}

void TProjectForm::btnCancelClick()
{
    // Cancel removes what the editing already put on the server: contacts created here and the
    // events of tasks never stored (no row ID). Events of stored tasks stay.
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
