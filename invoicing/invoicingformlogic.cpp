/*
 * Loads the parts of one project's invoice through the REST client: its recipients, the users who
 * invoice, the invoice kinds, the project's cash flows, a user's defaults and a stored invoice.
 * TInvoiceBuilder keeps the loaded lists and the user's entries. Load fills them and LoadValues
 * refills the flow rows. Draw checks the rows, fills records_, lays them out on the chosen
 * template and keeps in drawn_ what a save must store. loadStored rebuilds records_ from a stored
 * invoice, BeginEdit turns it into a new drawing that will replace it through replaceId_, and Save
 * stores drawn_ only after a Draw whose DrawLines call answered true.
 */
#include "invoicing/invoicingformlogic.h"

#include "data/requestfailure.h"
#include "data/dates.h"
#include "data/messages.h"
#include "frame/itemcontrols.h"
#include "users/usersformlogic.h"
#include "frame/waitcursor.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "invoicing/invoicelistlogic.h"
#include "contacts/tagtables.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qvinvoices {

namespace {

// The caption of every message and failure report the builder shows.
const QString kCaption = QStringLiteral("Quorvel");
// The form the grid, the header and the drawing give every date in: two-digit day and month,
// four-digit year.
const QString kShortDate = QStringLiteral("dd/MM/yyyy");

// Only informs; any answer of the prompter is ignored, unlike the confirmation in Save.
void say(const QString& text, qvi18n::MessageKind kind)
{
    qvi18n::prompter().message(kCaption, text, kind);
}

// A stored date as the grid and the drawing show it; a text that is no date
// as it is stored, never another day or nothing.
QString shortDate(const QString& stored)
{
    const QDate d = StoredDate(stored);
    return d.isValid() ? d.toString(kShortDate) : stored;
}

// Column 0 must be an ID and column 1 a name. A failed query answers nullopt and a query with no
// rows an empty vector, so callers can tell a failure from an empty list.
std::optional<std::vector<TPersonItem>> people(orm::RestClient& client, const QString& sql, const QVariantList& values)
{
    const auto table = client.query(sql, values);
    if (!table)
        return std::nullopt;
    std::vector<TPersonItem> rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows.push_back({table->int64(r, 0), table->text(r, 1)});
    return rows;
}

// The number of the latest invoice, of one user or (0) of any.
std::optional<QString> lastNumber(orm::RestClient& client, qint64 userId)
{
    // A userId above 0 adds the user filter; 0 searches every user's invoices.
    QString sql = QStringLiteral(
        "SELECT ProjectsInvoices.Number FROM InvoicesUsers INNER JOIN ProjectsInvoices "
        "ON ProjectsInvoices.ID = InvoicesUsers.IDInvoice");
    QVariantList values;
    if (userId > 0) {
        sql += QStringLiteral(" WHERE InvoicesUsers.IDUser = ?");
        values << userId;
    }
    // Newest date first, and on a shared date the higher ID first, so LIMIT 1 keeps the latest
    // invoice.
    sql += QStringLiteral(" ORDER BY ProjectsInvoices.Date DESC, ProjectsInvoices.ID DESC LIMIT 1");
    const auto table = client.query(sql, values);
    if (!table)
        return std::nullopt;
    // An empty text when no invoice exists yet; nullopt only when the query failed.
    return table->rowCount() ? table->text(0, 0) : QString();
}

// An amount that cannot be billed shows the stop sign, as a 0 does.
int signOf(const QString& value)
{
    // A positive cent count gives 2, a negative one 1, zero 0.
    const qint64 cents = AmountCents(value);
    return cents > 0 ? 2 : cents < 0 ? 1 : 0;
}

}  // namespace

// The same list the users' default template is chosen from, so a user's default can be found here
// by name.
QStringList BuilderTemplates(const QString& programFolder) { return qvusers::InvoiceTemplates(programFolder); }

QString TemplatePath(const QString& programFolder, const QString& name)
{
    // A stored invoice names its template: only a plain name that the folder
    // lists is opened, never a path that leads elsewhere.
    if (name.isEmpty() || !BuilderTemplates(programFolder).contains(name))
        return QString();
    // Joins programFolder, "templates" and the name.
    return QDir(QDir(programFolder).filePath(QStringLiteral("templates"))).filePath(name);
}

// Only contacts of Role 1 linked to the project, ordered by name. The order matters, because
// entries.recipients ticks them by their position in this list.
std::optional<std::vector<TPersonItem>> LoadRecipients(orm::RestClient& client, qint64 projectId)
{
    return people(client,
                  QStringLiteral("SELECT Contacts.ID, Contacts.FullName FROM Contacts INNER JOIN ProjectsCustomers "
                                 "ON ProjectsCustomers.IDCustomer = Contacts.ID WHERE ProjectsCustomers.IDProject = ? "
                                 "AND Contacts.Role = 1 ORDER BY Contacts.FullName"),
                  {projectId});
}

// Only users of the project with InvoiceUse 1, ordered by name. entries.user is a position in this
// list.
std::optional<std::vector<TPersonItem>> LoadInvoicingUsers(orm::RestClient& client, qint64 projectId)
{
    return people(client,
                  QStringLiteral("SELECT Users.ID, Users.FullName FROM Users INNER JOIN ProjectsUsers "
                                 "ON ProjectsUsers.IDUser = Users.ID WHERE ProjectsUsers.IDProject = ? "
                                 "AND Users.InvoiceUse = 1 ORDER BY Users.FullName"),
                  {projectId});
}

std::optional<QStringList> LoadInvoiceKinds(orm::RestClient& client)
{
    const auto table = client.query(QStringLiteral("SELECT Title FROM ListInvoicesTypes ORDER BY Title"));
    if (!table)
        return std::nullopt;
    QStringList kinds;
    for (int r = 0; r < table->rowCount(); ++r)
        kinds << table->text(r, 0);
    return kinds;
}

// The project's flows that are either on no invoice (IDInvoice 0) or on the invoice named in the
// filter.
std::optional<std::vector<TFlowItem>> LoadValueRows(orm::RestClient& client, qint64 projectId,
                                                    const TValuesFilter& filter)
{
    QString sql = QStringLiteral(
        "SELECT ProjectsFlows.ID, ProjectsFlows.SKU, ProjectsFlows.Title, ProjectsFlows.Date, ProjectsFlows.Value, "
        "Users.FullName, Contacts.FullName FROM ProjectsFlows "
        "LEFT JOIN Users ON Users.ID = ProjectsFlows.IDUser "
        "LEFT JOIN Contacts ON Contacts.ID = ProjectsFlows.IDCustomer "
        "WHERE ProjectsFlows.IDProject = ? AND ProjectsFlows.IDInvoice IN (0, ?)");
    // An invoiceId below 0 becomes 0, so the IN list (0, 0) matches only flows that are still
    // unbilled.
    QVariantList values{projectId, filter.invoiceId < 0 ? qint64(0) : filter.invoiceId};
    // A userId above 0 narrows the rows to that user's flows.
    if (filter.userId > 0) {
        sql += QStringLiteral(" AND ProjectsFlows.IDUser = ?");
        values << filter.userId;
    }
    sql += QStringLiteral(" ORDER BY ProjectsFlows.Date, ProjectsFlows.ID");
    const auto table = client.query(sql, values);
    if (!table)
        return std::nullopt;
    std::vector<TFlowItem> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QDate date = StoredDate(table->text(r, 3));
        // The date limit is applied here, after the query, to the parsed date; a row whose date
        // cannot be read is kept.
        if (filter.notAfter && date.isValid() && date > *filter.notAfter)
            continue;
        TFlowItem row;
        row.user = table->text(r, 5);
        row.customer = table->text(r, 6);
        // The LEFT JOINs leave the name empty when the flow's user or customer has no row; such a
        // flow is never offered.
        if (row.user.isEmpty() || row.customer.isEmpty())
            continue;
        row.id = table->int64(r, 0);
        row.sku = table->text(r, 1);
        row.description = table->text(r, 2);
        row.date = shortDate(table->text(r, 3));
        row.value = table->text(r, 4);
        // The value as loaded, so RefusedValue and Draw can tell a Value cell the user changed.
        row.stored = row.value;
        row.sign = signOf(row.value);
        row.problem = UnbilledReason(row.value);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The user's record first, then the latest invoice numbers of all users and of this user. Any
// failure answers nullopt, so defaults are never applied in part.
std::optional<TUserDefaults> LoadUserDefaults(orm::RestClient& client, qint64 userId)
{
    TSQLUsers user;
    if (!client.retrieve(userId, user))
        return std::nullopt;
    TUserDefaults d;
    const qint32 parameters[5] = {user.InvoiceParameter1, user.InvoiceParameter2, user.InvoiceParameter3,
                                  user.InvoiceParameter4, user.InvoiceParameter5};
    std::copy(std::begin(parameters), std::end(parameters), d.parameters);
    d.invoiceTemplate = user.InvoiceTemplate;
    const auto global = lastNumber(client, 0);
    const auto own = lastNumber(client, userId);
    if (!global || !own)
        return std::nullopt;
    d.lastGlobal = *global;
    d.lastUser = *own;
    return d;
}

// A 404 on the invoice answers a value with found false, while any other failure answers nullopt.
// This keeps a deleted invoice apart from a failed request.
std::optional<TStoredInvoice> LoadStoredInvoice(orm::RestClient& client, qint64 invoiceId)
{
    TStoredInvoice s;
    if (!client.retrieve(invoiceId, s.invoice)) {
        if (client.lastStatus() == 404)
            return s;
        return std::nullopt;
    }
    s.found = true;
    // Only the first InvoicesUsers row by ID is read.
    const auto user = client.query(
        QStringLiteral("SELECT IDUser, Variable1, Variable2, Variable3 FROM InvoicesUsers WHERE IDInvoice = ? "
                       "ORDER BY ID LIMIT 1"),
        {invoiceId});
    const auto customers = client.query(
        QStringLiteral("SELECT IDCustomer, Variable1, Variable2, Variable3 FROM InvoicesCustomers "
                       "WHERE IDInvoice = ? ORDER BY ID"),
        {invoiceId});
    const auto flows = client.query(
        QStringLiteral("SELECT ID, SKU, Title, Date, Value FROM ProjectsFlows WHERE IDInvoice = ? ORDER BY Date, ID"),
        {invoiceId});
    // All three queries must succeed, or nothing of the invoice is used.
    if (!user || !customers || !flows)
        return std::nullopt;
    if (user->rowCount()) {
        s.hasUser = true;
        s.userId = user->int64(0, 0);
        // Columns 1 to 3 hold Variable1 to Variable3.
        for (int i = 0; i < 3; ++i)
            s.userVariables[i] = user->text(0, i + 1);
    }
    for (int r = 0; r < customers->rowCount(); ++r) {
        TInvoiceSaveRecipient c;
        c.id = customers->int64(r, 0);
        for (int i = 0; i < 3; ++i)
            c.variables[i] = customers->text(r, i + 1);
        s.recipients.push_back(c);
    }
    for (int r = 0; r < flows->rowCount(); ++r)
        s.flows.push_back({flows->int64(r, 0), flows->text(r, 1), flows->text(r, 2), flows->text(r, 3),
                           flows->text(r, 4)});
    return s;
}

// Scans in row order and skips unchanged cells, even one that could not be read as loaded. It
// answers the first changed cell whose typed amount has a fault, with its position in rows.
std::optional<TRefusedValue> RefusedValue(const std::vector<TFlowItem>& rows)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        const TFlowItem& row = rows[r];
        if (row.value == row.stored)
            continue;
        const AmountFault fault = ReadTypedAmount(row.value).fault;
        if (fault != AmountFault::None)
            return TRefusedValue{int(r), row.value, fault};
    }
    return std::nullopt;
}

QString RefusedValueText(const std::vector<TFlowItem>& rows, const TRefusedValue& refused)
{
    // at() throws on a row out of range, so refused must come from RefusedValue on these same
    // rows.
    const TFlowItem& row = rows.at(size_t(refused.row));
    // Falls back to the SKU when there is no description, cut to 60 characters for the message.
    const QString title = row.description.isEmpty() ? row.sku : row.description;
    return qvitems::AmountRefusedText(MSG_INVOICEVALUEOF.arg(title.left(60), row.date),
                                      refused.typed, refused.fault);
}

QString ExportFileName(const QString& chosen, const QString& extension)
{
    // Compares only the file name, ignoring case. With ".pdf", "Invoice.PDF" is kept as it is and
    // "Invoice" becomes "Invoice.pdf".
    if (QFileInfo(chosen).fileName().toLower().endsWith(extension.toLower()))
        return chosen;
    return chosen + extension;
}

// ---------------------------------------------------------------------------

TInvoiceBuilder::TInvoiceBuilder(orm::RestClient* client, QString programFolder, qint64 projectId, qint64 invoiceId)
    : ProjectID(projectId), InvoiceID(invoiceId), client_(client), programFolder_(std::move(programFolder))
{
}

TInvoiceBuilder::~TInvoiceBuilder() = default;

// Fills everything in an order where each step needs the one before. A failed load is noted, but
// the remaining steps still run so the window fills as far as it can, and only one failure report
// follows at the end.
bool TInvoiceBuilder::Load(const QDate& today)
{
    // An invalid today keeps the earlier today_.
    if (today.isValid())
        today_ = today;
    // Only an unset date takes today, so a date already entered survives a reload.
    if (!entries.date.isValid())
        entries.date = today;
    templates = BuilderTemplates(programFolder_);
    // The first template, or -1 when the folder lists none; user defaults and a stored invoice may
    // change it below.
    entries.templ = templates.isEmpty() ? -1 : 0;
    bool ok = client_ != nullptr;
    if (ok) {
        parameterNames = InvoiceParameterNames(*client_);
        const auto r = LoadRecipients(*client_, ProjectID);
        const auto u = LoadInvoicingUsers(*client_, ProjectID);
        ok = r && u;
        recipients = r.value_or(std::vector<TPersonItem>());
        users = u.value_or(std::vector<TPersonItem>());
    }
    // Every recipient starts unticked, one flag per loaded recipient.
    entries.recipients.assign(recipients.size(), false);
    entries.user = users.empty() ? -1 : 0;
    // LoadValues is called before the && so a failure above cannot skip it. It runs after
    // entries.user is set, because the onlyCustomer filter reads it.
    ok = LoadValues() && ok;
    // The project's title replaces the custom title only while useProjectTitle is on.
    if (client_ && entries.useProjectTitle) {
        TSQLProjects project;
        if (client_->retrieve(ProjectID, project))
            projectTitle_ = project.Title;
        entries.custom = projectTitle_;
    }
    // Runs after the lists are loaded, so the user's default template can be found among them.
    ApplyUserDefaults(entries.user);
    if (client_) {
        const auto k = LoadInvoiceKinds(*client_);
        // The same order as above: the kinds load even when an earlier step failed.
        ok = k && ok;
        kinds = k.value_or(QStringList());
    }
    // The stored invoice is read last, so its template, number, date and parameters win over the
    // user's defaults.
    if (InvoiceID >= 0)
        ok = loadStored() && ok;
    // Set so that a Save before any Draw asks to draw first.
    NeedsUpdate = true;
    if (!ok)
        ReportFailure(client_, kCaption);
    return ok;
}

bool TInvoiceBuilder::LoadValues()
{
    // Cleared first, so a failed load leaves no stale rows.
    entries.rows.clear();
    if (!client_)
        return false;
    TValuesFilter filter;
    // InvoiceID while a stored invoice is shown. Otherwise replaceId_ while one is being edited,
    // so that its flows stay offered; otherwise -1, which means unbilled flows only.
    filter.invoiceId = InvoiceID > 0 ? InvoiceID : replaceId_ > 0 ? replaceId_ : -1;
    if (entries.onlyCustomer && entries.user >= 0 && entries.user < int(users.size()))
        filter.userId = users[size_t(entries.user)].id;
    // justPrior drops flows dated after the invoice date.
    if (entries.justPrior)
        filter.notAfter = entries.date;
    const auto rows = LoadValueRows(*client_, ProjectID, filter);
    if (!rows)
        return false;
    entries.rows = *rows;
    return true;
}

// An unknown name keeps the current template.
void TInvoiceBuilder::selectTemplate(const QString& name)
{
    const int at = int(templates.indexOf(name));
    if (at >= 0)
        entries.templ = at;
}

// An index out of range, no client or a failed load changes nothing.
void TInvoiceBuilder::ApplyUserDefaults(int index)
{
    if (!client_ || index < 0 || index >= int(users.size()))
        return;
    const auto d = LoadUserDefaults(*client_, users[size_t(index)].id);
    if (!d)
        return;
    std::copy(std::begin(d->parameters), std::end(d->parameters), entries.parameters);
    // An empty default keeps the current template; a default the folder no longer lists falls back
    // to the first.
    if (!d->invoiceTemplate.isEmpty()) {
        if (templates.contains(d->invoiceTemplate))
            selectTemplate(d->invoiceTemplate);
        else
            entries.templ = templates.isEmpty() ? -1 : 0;
    }
    // Kept for the form to offer the next number from.
    lastGlobal = d->lastGlobal;
    lastUser = d->lastUser;
}

bool TInvoiceBuilder::loadStored()
{
    // records_ is emptied and showingStored set before the load, so they hold even when the load
    // fails.
    records_.clear();
    showingStored = true;
    const auto stored = LoadStoredInvoice(*client_, InvoiceID);
    if (!stored)
        return false;
    // A missing invoice is only warned about and answers true, so Load does not report a failure
    // as well.
    if (!stored->found) {
        say(MSG_INVOICEERRNOTFOUND, qvi18n::MessageKind::Warning);
        return true;
    }
    const TSQLProjectsInvoices& inv = stored->invoice;
    const QString templateName = inv.Template;
    // A template the folder no longer lists falls back to the first one and raises the warning
    // panel.
    if (templates.contains(templateName)) {
        selectTemplate(templateName);
    } else {
        entries.templ = templates.isEmpty() ? -1 : 0;
        say(QStringLiteral("%1 \"%2\".").arg(MSG_INVOICEERRTEMPLATE, templateName), qvi18n::MessageKind::Warning);
        warningPanel = true;
    }
    entries.number = inv.Number;
    entries.date = StoredDate(inv.Date);
    entries.kind = inv.Kind;
    entries.custom = inv.Title;
    // Turned off so the stored title is not replaced by the project's title later.
    entries.useProjectTitle = false;
    const qint32 parameters[5] = {inv.Parameter1, inv.Parameter2, inv.Parameter3, inv.Parameter4, inv.Parameter5};
    std::copy(std::begin(parameters), std::end(parameters), entries.parameters);

    TInvoice& h = records_.invoice;
    // The amounts are stored signed and the header shows their size: cents of -15000 give
    // CentsText(15000).
    const auto absolute = [](const QString& text) {
        const qint64 cents = AmountCents(text);
        return CentsText(cents < 0 ? -cents : cents);
    };
    h.TotalDeposits = absolute(inv.TotalDeposits);
    h.TotalWithdrawals = absolute(inv.TotalWithdrawals);
    h.Number = inv.Number;
    h.Date = shortDate(inv.Date);
    h.Kind = inv.Kind;
    h.Title = inv.Title;
    QString* headerParameters[5] = {&h.Parameter1, &h.Parameter2, &h.Parameter3, &h.Parameter4, &h.Parameter5};
    for (int i = 0; i < 5; ++i)
        *headerParameters[i] = QString::number(parameters[i]);

    int userAt = -1;
    // Finds the stored user among the present invoicing users by ID; a user no longer among them
    // leaves the selection empty and warns.
    for (size_t i = 0; stored->hasUser && i < users.size(); ++i)
        if (users[i].id == stored->userId)
            userAt = int(i);
    if (userAt >= 0) {
        entries.user = userAt;
        records_.user.ID = stored->userId;
        records_.user.Variable1 = stored->userVariables[0];
        records_.user.Variable2 = stored->userVariables[1];
        records_.user.Variable3 = stored->userVariables[2];
    } else {
        entries.user = -1;
        say(MSG_INVOICEERRNOTUSER, qvi18n::MessageKind::Warning);
        warningPanel = true;
    }
    // Ticks each stored recipient that is still listed. Every stored recipient still goes into
    // records_.customers, so the drawing shows all of them.
    for (const TInvoiceSaveRecipient& r : stored->recipients) {
        for (size_t i = 0; i < recipients.size(); ++i)
            if (recipients[i].id == r.id)
                entries.recipients[i] = true;
        TCustomer c;
        c.ID = r.id;
        c.Variable1 = r.variables[0];
        c.Variable2 = r.variables[1];
        c.Variable3 = r.variables[2];
        records_.customers.push_back(c);
    }
    for (const TStoredInvoice::Flow& f : stored->flows) {
        TEntrataUscita line;
        line.flowId = f.id;
        line.SKU = f.sku;
        line.Description = f.title;
        line.Date = shortDate(f.date);
        // As the drawing gives it (DrawLines), so the reopened line reads the same.
        const std::optional<int> year = LineYear(line.Date, today_);
        line.Year = year ? QString::number(*year) : line.Date;
        const qint64 cents = AmountCents(f.value);
        line.Amount = CentsText(cents < 0 ? -cents : cents);
        // By the drawing's rule, so the lines stand where they were printed
        // (a flow of 0 among the withdrawals).
        (BilledLineIsDeposit(cents) ? records_.deposits : records_.withdrawals).push_back(line);
        // Ticks the rows of the stored flows. This relies on Load having called LoadValues before,
        // with InvoiceID in the filter.
        for (TFlowItem& row : entries.rows)
            if (row.id == f.id)
                row.ticked = true;
    }
    // The stored template is drawn again; when it is gone, the first one
    // (the warning above said so), so that the invoice is still shown.
    const QString drawnWith = templates.contains(templateName) ? templateName : templates.value(entries.templ);
    // With no template at all nothing is laid out, and canOutput keeps its value.
    if (!drawnWith.isEmpty())
        canOutput = layout(drawnWith);
    return true;
}

// replaceId_ remembers the shown invoice, so LoadValues keeps offering its flows and Save replaces
// it. Clearing canOutput and hasDrawn_ means nothing can be stored until the next Draw.
void TInvoiceBuilder::BeginEdit()
{
    if (InvoiceID > 0)
        replaceId_ = InvoiceID;
    showingStored = false;
    canOutput = false;
    hasDrawn_ = false;
    NeedsUpdate = true;
}

// drawn_ and hasDrawn_ are left as they are; with canOutput false, Save still stores nothing.
void TInvoiceBuilder::dropDrawing()
{
    canOutput = false;
    document_.reset();
    template_.reset();
}

// Warns of the first refused cell only and answers whether there was none.
bool TInvoiceBuilder::valuesTaken() const
{
    const std::optional<TRefusedValue> refused = RefusedValue(entries.rows);
    if (refused)
        say(RefusedValueText(entries.rows, *refused), qvi18n::MessageKind::Warning);
    return !refused;
}

bool TInvoiceBuilder::Draw()
{
    if (!valuesTaken()) {
        // Nothing is drawn rather than an invoice of other amounts than shown.
        dropDrawing();
        return false;
    }
    // The value, template and user checks come before anything changes, so when they fail the
    // previous drawing stays as it was.
    const QString templateName =
        entries.templ >= 0 && entries.templ < templates.size() ? templates[entries.templ] : QString();
    if (templateName.isEmpty()) {
        say(MSG_INVOICESELECTTEMPLATE, qvi18n::MessageKind::Error);
        return false;
    }
    if (entries.user < 0 || entries.user >= int(users.size())) {
        say(MSG_INVOICESELECTUSER, qvi18n::MessageKind::Error);
        return false;
    }
    std::vector<TValueRow> rows;
    for (const TFlowItem& f : entries.rows)
        rows.push_back({f.id, f.ticked, f.sign, f.sku, f.description, f.date, f.value});
    // Rows that LeftOutRows names block the drawing, and their texts are listed in one message.
    if (const QStringList left = LeftOutRows(rows); !left.isEmpty()) {
        // Nothing is drawn rather than an invoice without them.
        dropDrawing();
        say(MSG_INVOICEROWSREFUSED.arg(left.join(QLatin1Char('\n'))),
            qvi18n::MessageKind::Error);
        return false;
    }
    // From here on the old records are gone, and any failure below leaves canOutput false.
    NeedsUpdate = false;
    records_.clear();
    canOutput = false;
    if (!client_)
        return false;
    WaitCursor wait;

    // Recipients and user, with their tags filled from their rows now.
    TInvoiceSave save;
    // Bounded by both sizes, in case the tick list and the recipient list differ in length.
    for (size_t i = 0; i < recipients.size() && i < entries.recipients.size(); ++i) {
        if (!entries.recipients[i])
            continue;
        TSQLContacts contact;
        // A recipient that fails to load is left out without a message.
        if (!client_->retrieve(recipients[i].id, contact))
            continue;
        TCustomer c;
        c.ID = contact.ID;
        c.Variable1 = qvtags::SubstituteTags(contact, contact.Variable1);
        c.Variable2 = qvtags::SubstituteTags(contact, contact.Variable2);
        c.Variable3 = qvtags::SubstituteTags(contact, contact.Variable3);
        records_.customers.push_back(c);
        save.recipients.push_back({c.ID, {c.Variable1, c.Variable2, c.Variable3}});
    }
    TSQLUsers user;
    if (!client_->retrieve(users[size_t(entries.user)].id, user)) {
        ReportFailure(client_, kCaption);
        return false;
    }
    records_.user.ID = user.ID;
    records_.user.Variable1 = qvtags::SubstituteTags(user, user.Variable1);
    records_.user.Variable2 = qvtags::SubstituteTags(user, user.Variable2);
    records_.user.Variable3 = qvtags::SubstituteTags(user, user.Variable3);

    // Fills records_'s lines from the rows. Its answer decides below whether this drawing may be
    // printed and stored.
    const bool balanced = DrawLines(rows, &records_, today_);

    TInvoice& h = records_.invoice;
    h.Number = entries.number;
    h.Date = entries.date.toString(kShortDate);
    h.Kind = entries.kind;
    h.Title = entries.custom;
    QString* headerParameters[5] = {&h.Parameter1, &h.Parameter2, &h.Parameter3, &h.Parameter4, &h.Parameter5};
    for (int i = 0; i < 5; ++i)
        *headerParameters[i] = QString::number(entries.parameters[i]);

    // A failed layout leaves canOutput false and hasDrawn_ unchanged.
    if (!layout(templateName))
        return false;
    // When DrawLines answered false the drawing is shown, but canOutput stays false.
    canOutput = balanced;
    if (const QStringList undated = UndatedRows(rows, today_); !undated.isEmpty())
        say(MSG_INVOICEROWSUNDATED.arg(undated.join(QLatin1Char('\n'))),
            qvi18n::MessageKind::Warning);

    // What a save stores is this drawing, whatever changes after it.
    save.projectId = ProjectID;
    save.kind = entries.kind;
    save.userId = user.ID;
    save.userVariables[0] = records_.user.Variable1;
    save.userVariables[1] = records_.user.Variable2;
    save.userVariables[2] = records_.user.Variable3;
    // The flow IDs in drawing order: deposits first, then withdrawals.
    for (const auto* lines : {&records_.deposits, &records_.withdrawals})
        for (const TEntrataUscita& line : *lines)
            save.flows.push_back(line.flowId);
    // A Value cell the user changed bills its flow at the amount printed: the
    // flow is stored with it, so the invoice opened again draws that line.
    for (const TFlowItem& f : entries.rows)
        if (f.ticked && f.value != f.stored && std::find(save.flows.begin(), save.flows.end(), f.id) != save.flows.end())
            save.amounts.push_back({f.id, ReadTypedAmount(f.value).stored});
    const auto named = [this](const QString& name) {
        // Values the layout computed under these names; a name the template lacks gives "0".
        const auto it = document_->named.constFind(name);
        return it == document_->named.constEnd() ? QStringLiteral("0") : it.value();
    };
    QVariantMap& inv = save.invoice;
    inv.insert(QStringLiteral("Title"), entries.custom);
    inv.insert(QStringLiteral("Kind"), entries.kind);
    inv.insert(QStringLiteral("Date"), StoredDateText(entries.date));
    inv.insert(QStringLiteral("Template"), templateName);
    inv.insert(QStringLiteral("Number"), entries.number);
    inv.insert(QStringLiteral("TotalWithdrawals"), h.TotalWithdrawals);
    inv.insert(QStringLiteral("TotalDeposits"), h.TotalDeposits);
    inv.insert(QStringLiteral("Fee"), named(QStringLiteral("EditFee")));
    inv.insert(QStringLiteral("VATAssessment"), named(QStringLiteral("EditVATAssessment")));
    for (int i = 1; i <= 5; ++i) {
        inv.insert(QStringLiteral("Parameter%1").arg(i), entries.parameters[i - 1]);
        inv.insert(QStringLiteral("ParameterValue%1").arg(i), named(QStringLiteral("EditParameter%1").arg(i)));
    }
    // Replaces the previous snapshot only after a full, successful Draw.
    drawn_ = std::move(save);
    hasDrawn_ = true;
    return true;
}

bool TInvoiceBuilder::layout(const QString& templateName)
{
    // Both are dropped first, so after any failure the builder has neither a template nor a
    // document.
    document_.reset();
    template_.reset();
    qvreport::ReportError error;
    const QString path = TemplatePath(programFolder_, templateName);
    auto tmpl = path.isEmpty() ? std::nullopt : qvreport::LoadTemplate(path, &error);
    if (path.isEmpty())
        error = {templateName, 0, MSG_REPORTNOSUCHTEMPLATE};
    if (!tmpl) {
        say(error.text(), qvi18n::MessageKind::Error);
        return false;
    }
    template_ = std::make_unique<qvreport::ReportTemplate>(std::move(*tmpl));
    // Lays out the current records_, so records_ must be filled before this is called.
    const TInvoiceReportData data(records_);
    auto doc = qvreport::LayoutReport(*template_, data, &error);
    if (!doc) {
        template_.reset();
        say(error.text(), qvi18n::MessageKind::Error);
        return false;
    }
    doc->title = QString::fromLatin1(kInvoiceReportTitle);
    document_ = std::make_unique<qvreport::ReportDocument>(std::move(*doc));
    return true;
}

// Checks run in this order: refused values first, then an offer to draw again, then the stored
// drawing's state.
TInvoiceBuilder::TSaveOutcome TInvoiceBuilder::Save(const QString& billedMessage)
{
    if (!valuesTaken())
        return TSaveOutcome::NotStored;
    if (NeedsUpdate) {
        const auto answer = qvi18n::prompter().message(kCaption, MSG_INVOICENOUPDATE, qvi18n::MessageKind::Confirmation,
                                                       qvi18n::MessageButton::Yes | qvi18n::MessageButton::No);
        // Agreeing draws and returns Drawn without storing, so the user must save once more.
        // Declining goes on to store the earlier drawing, if there is one.
        if (answer == qvi18n::MessageButton::Yes) {
            Draw();
            return TSaveOutcome::Drawn;
        }
    }
    if (!hasDrawn_ || !canOutput || !client_)
        return TSaveOutcome::NotStored;
    TInvoiceSave save = drawn_;
    // replaceId_ is set on a copy, so drawn_ stays as it was drawn.
    save.replaceId = replaceId_;
    qint64 id = 0;
    TInvoiceSaveResult result;
    {
        WaitCursor wait;
        result = SaveInvoice(*client_, save, &id);
    }
    switch (result) {
    case TInvoiceSaveResult::Saved:
        PrintedUnsaved = false;
        // Zeroing both makes a further save store a new invoice instead of replacing one.
        InvoiceID = 0;
        replaceId_ = 0;
        return TSaveOutcome::Saved;
    // Another invoice took some of the drawn flows: the rows are reloaded and a new Draw is
    // needed.
    case TInvoiceSaveResult::BilledElsewhere:
        say(billedMessage, qvi18n::MessageKind::Warning);
        LoadValues();
        NeedsUpdate = true;
        return TSaveOutcome::BilledElsewhere;
    case TInvoiceSaveResult::OtherProject:
    case TInvoiceSaveResult::Invalid:
    case TInvoiceSaveResult::Failed:
        break;
    }
    // Every other result is reported as a failure of the client.
    ReportFailure(client_, kCaption);
    return TSaveOutcome::Failed;
}

}  // namespace qvinvoices
