// The project editor's customers, users and tasks pages.
#include "projects/projectform.h"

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

// ---------------------------------------------------------------------------
// Customers and users

void TProjectForm::btnCustomerAddClick()
{
    // A new row has rowId 0, so the save inserts it, and it takes the first contact of
    // allCustomers, or 0 (nobody chosen) when that list is empty; it is then selected as the last
    // row.
    draft_.customers.append(TCustomerRow{0, draft_.allCustomers.isEmpty() ? 0 : draft_.allCustomers.first().id});
    UpdateLocks();
    SelectRow(*ui->grdCustomers, int(draft_.customers.size()) - 1);
}

void TProjectForm::btnUserAddClick()
{
    // Like a new customer row: rowId 0 and the first of allUsers, or 0 when there are no users;
    // the selection is left where it was.
    draft_.users.append(TUserRow{0, draft_.allUsers.isEmpty() ? 0 : draft_.allUsers.first().id});
    UpdateLocks();
}

void TProjectForm::DeleteContactsMadeHere(const QList<qint64>& ids)
{
    // Nothing is sent without a database client or with an empty list, so callers may pass what
    // they collected without checking.
    if (context_.client && !ids.isEmpty())
        qvcontacts::DeleteContacts(*context_.client, ids);  // a contact something names stays
}

void TProjectForm::btnCustomerRemoveClick()
{
    const int row = SelectedRow(*ui->grdCustomers);
    // Also covers an empty grid, where SelectedRow gives a negative row.
    if (row < 0 || row >= draft_.customers.size())
        return;
    qvi18n::Prompter& prompter = qvi18n::prompter();
    // A locked row is refused with a warning before any confirmation is asked.
    if (draft_.CustomerLocked(row)) {
        prompter.message(kCaption, MSG_BLOCKEDITEMSDEL, MessageKind::Warning);
        return;
    }
    if (prompter.message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    // A copy, because RemoveCustomer shifts the list and a reference would then point at another
    // row.
    const TCustomerRow c = draft_.customers[row];
    // Only a contact made with New in this window is deleted, and at once rather than at save;
    // contactId 0 (nobody chosen) is skipped.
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
    // Refuses a contact that another row already holds; this includes 0, so with one row set to
    // nobody a second row cannot be set to nobody. Example: rows hold 5 and 7; choosing 7 in row 0
    // returns false.
    for (int r = 0; r < draft_.customers.size(); ++r)
        if (r != row && draft_.customers[r].contactId == contactId)
            return false;  // a person stands in one row only
    // Choosing the row's own contact again is accepted without the lock check, since nothing
    // changes.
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
    // The same rule as for customers: each user stands in one row, and re-choosing the same user
    // is accepted unchanged.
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
    // Only Role and Quote are stored here; the contact column goes through grdCustomersEditAccept.
    // Quote is kept as typed and checked by RefusedAmount at OK.
    if (column == ccRole)
        draft_.customers[row].role = value.toString();
    else if (column == ccQuote)
        draft_.customers[row].quote = value.toString();
}

bool TProjectForm::OpenContactEditor(qint64 contactId, qint64* savedId)
{
    // The editor context is copied and then given this form's client and access check.
    TContactFormContext editor = context_.contactEditor;
    editor.client = context_.client;
    editor.checkAccess = context_.checkAccess;
    TContactForm form(std::move(editor), this);
    form.ContactID = contactId;
    form.GridRow = -1;
    form.FromProject = true;
    // A negative ID opens the editor on a new contact, whose category widget is disabled when it
    // is found.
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
    // An ID of 0 or below means the editor saved no contact.
    if (!OpenContactEditor(-1, &id) || id <= 0)
        return;
    // The lists are read again so that the new contact appears if it is a customer.
    if (context_.client)
        draft_.LoadCustomerAndUserLists(*context_.client);
    // The new contact by its ID (full names repeat); a contact that is not a
    // customer shows nothing, but is still the one Cancel takes back.
    const int selected = SelectedRow(*ui->grdCustomers);
    int row = -1;
    // A selected row is reused only when its contact is not in allCustomers, that is when it shows
    // nothing. Example: the selected row holds contact 9, which is listed, so a new row is
    // appended instead.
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
    // A row with no contact has nothing to edit; the ID the editor returns is not used, since the
    // row keeps its own.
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
    // The task's user is the first of the project's users, or 0 when the project has none; hours
    // start at "0" and eventId at -1 (no event).
    t.userId = projectUsers_.isEmpty() ? 0 : projectUsers_.first().id;
    t.date = StoredDay(Today());
    t.quote = QuoteText(QString());
    draft_.tasks.append(t);
    ShowTasks();
}

void TProjectForm::btnTaskDeleteClick()
{
    const int row = ConfirmedRow(*ui->grdTasks, draft_.tasks.size());
    // A negative row leaves everything as it is.
    if (row < 0)
        return;
    // Copied before RemoveTask, which shifts the list.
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
        // An invalid date is ignored, so the cell keeps its previous stored day.
        if (const QDate day = value.toDate(); day.isValid())
            t.date = StoredDay(day);
        break;
    case tcHours:
        // Kept as typed; OK refuses hours a task cannot hold (AmountsTaken).
        t.hours = value.toString();
        break;
    case tcQuote:
        t.quote = value.toString();
        break;
    default:
        break;
    }
}

void TProjectForm::btnTaskToolsClick()
{
    const int row = SelectedRow(*ui->grdTasks);
    // With no valid selection, Cash Flow and Event are disabled as whole menus; their items keep
    // their last states, which cannot be reached.
    const bool any = row >= 0 && row < draft_.tasks.size();
    mnuCashFlow->menuAction()->setEnabled(any);
    mnuEvent->menuAction()->setEnabled(any);
    if (any) {
        const bool hasEvent = draft_.tasks[row].hasEvent();
        // A task has at most one event: New is offered only without one, Edit and Delete only with
        // one.
        mnuEventNew->setEnabled(!hasEvent);
        mnuEventEdit->setEnabled(hasEvent);
        mnuEventDelete->setEnabled(hasEvent);
    }
    // The point (0, height) is the button's bottom-left corner, so the menu opens just below it.
    popTaskTools->popup(ui->btnTaskTools->mapToGlobal(QPoint(0, ui->btnTaskTools->height())));
}

void TProjectForm::mnuCashFlowNewClick()
{
    const int row = SelectedRow(*ui->grdTasks);
    if (row < 0 || row >= draft_.tasks.size())
        return;
    const TTaskRow& t = draft_.tasks[row];
    TFlowRow flow;
    flow.title = t.title;
    flow.userId = t.userId;
    // The flow takes the task's title, user and quote as its value, and the first customer of the
    // project, or 0 when there is none.
    flow.customerId = projectCustomers_.isEmpty() ? 0 : projectCustomers_.first().id;
    flow.date = StoredDay(Today());
    flow.value = t.quote;
    flow.picture = FlowPicture(flow.value);
    draft_.flows.append(flow);
    ShowCashFlows();
    // The Cash Flows page is shown so that the new row is seen.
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
    // Without an editEvent callback the id is 0, and as with a cancelled editor below 1, the task
    // is left unchanged.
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
    // Only the ID is set; the other fields keep their defaults because an existing event is
    // opened, not created.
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
    // The link is cleared even without a client, in which case no delete was sent.
    t.eventId = -1;
    ShowTasks();
}
