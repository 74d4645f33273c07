#pragma once

// The invoice builder without its window: what it loads (templates,
// parameter names, recipients, issuing users, the values grid, the user's
// defaults, the last numbers, a stored invoice), the drawing of the report
// from the entries, and the save.
//
// Every query binds its values; rows are found by ID. Questions and messages
// go through the prompter. The save sends what was last drawn, not the
// entries as they stand, in one request to the server's ServiceInvoiceSave:
// a replaced invoice is deleted, and the new one stored and its flows billed,
// in one transaction there, so a failure leaves the stored invoice as it was.

#include "data/numbers.h"
#include "data/records.h"
#include "invoicing/invoicereport.h"
#include "platform/report/report.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace orm {
class RestClient;
}

namespace qvinvoices {

// A person of a pick list: the row's ID and full name.
struct TPersonItem {
    qint64 id = 0;
    QString name;
};

// One row of the values grid as loaded, and as the user edits it.
struct TFlowItem {
    qint64 id = 0;
    bool ticked = false;
    int sign = 0;  // 2 above 0, 1 below 0, 0 for 0; not recomputed after an edit
    QString sku, description, user, customer;
    QString date;   // dd/MM/yyyy
    QString value;  // as shown: the stored text, or the text the user typed
    QString stored; // the value as loaded, which an unedited cell keeps
    // Why the row offers no line and cannot be ticked (UnbilledReason, with
    // the stop sign); empty for a row that bills.
    QString problem;
};

// The templates the builder offers: the plain names of the "*.frf" files in
// the folder "templates" of the program folder, sorted. Only these are ever
// loaded; `TemplatePath` answers the empty text for any other name.
QStringList BuilderTemplates(const QString& programFolder);
QString TemplatePath(const QString& programFolder, const QString& name);

// The project's contacts of the role Customers, by full name; nothing when
// the query fails.
std::optional<std::vector<TPersonItem>> LoadRecipients(orm::RestClient& client, qint64 projectId);
// The project's users that may issue invoices, by full name.
std::optional<std::vector<TPersonItem>> LoadInvoicingUsers(orm::RestClient& client, qint64 projectId);
// The titles of the invoice kinds, sorted.
std::optional<QStringList> LoadInvoiceKinds(orm::RestClient& client);

// Which flows the values grid offers.
struct TValuesFilter {
    qint64 invoiceId = -1;  // below 0: a new invoice (unbilled flows only)
    qint64 userId = 0;      // 0: every user's flows
    std::optional<QDate> notAfter;  // flows dated after this day are left out
};
// The project's unbilled flows (and those billed by the invoice) in date
// order, each with its user's and customer's full names; a flow without
// either name is left out.
std::optional<std::vector<TFlowItem>> LoadValueRows(orm::RestClient& client, qint64 projectId,
                                                    const TValuesFilter& filter);

// The defaults of an issuing user.
struct TUserDefaults {
    int parameters[5] = {};
    QString invoiceTemplate;  // the user's template; may be empty
    QString lastGlobal;       // the number of the latest invoice of any user
    QString lastUser;         // and of this user
};
std::optional<TUserDefaults> LoadUserDefaults(orm::RestClient& client, qint64 userId);

// A stored invoice with its issuing user, recipients and billed flows.
struct TStoredInvoice {
    bool found = false;
    TSQLProjectsInvoices invoice;
    bool hasUser = false;
    qint64 userId = 0;
    QString userVariables[3];
    std::vector<TInvoiceSaveRecipient> recipients;
    struct Flow {
        qint64 id = 0;
        QString sku, title, date, value;
    };
    std::vector<Flow> flows;
};
std::optional<TStoredInvoice> LoadStoredInvoice(orm::RestClient& client, qint64 invoiceId);

// What the inspector and the values page hold.
struct TInvoiceEntries {
    bool useProjectTitle = true;
    QString custom;  // the invoice title
    QString kind;
    QDate date;
    QString number;
    int user = -1;       // into TInvoiceBuilder::users
    int templ = -1;      // into TInvoiceBuilder::templates
    int parameters[5] = {};
    std::vector<bool> recipients;  // ticks, by position in TInvoiceBuilder::recipients
    std::vector<TFlowItem> rows;   // the values grid in its order
    bool onlyCustomer = true;      // "Only the amounts of the customer"
    bool justPrior = true;         // "Just prior to the invoice"
};

// A Value cell the user changed to a text an amount field does not take
// (ReadTypedAmount): its row in the grid's order, what it holds and why.
struct TRefusedValue {
    int row = -1;
    QString typed;
    AmountFault fault = AmountFault::None;
};
// The first such cell of the rows; a cell that still holds its stored text is
// never asked (a stored amount is billed as it reads).
std::optional<TRefusedValue> RefusedValue(const std::vector<TFlowItem>& rows);
// The refusal's message, naming the cell by its row.
QString RefusedValueText(const std::vector<TFlowItem>& rows, const TRefusedValue& refused);

// The builder's state: the window shows it and writes the entries back
// before every command. Not shared between threads.
class TInvoiceBuilder {
public:
    TInvoiceBuilder(orm::RestClient* client, QString programFolder, qint64 projectId, qint64 invoiceId);
    ~TInvoiceBuilder();

    qint64 ProjectID = 0;
    // The stored invoice shown (-1: a new one); 0 once saved.
    qint64 InvoiceID = -1;
    // The shown invoice no longer matches the entries.
    bool NeedsUpdate = false;
    // Printed or exported since the last save.
    bool PrintedUnsaved = false;

    TInvoiceEntries entries;
    QStringList templates;
    std::vector<TPersonItem> users;
    std::vector<TPersonItem> recipients;
    QStringList parameterNames;  // five; empty for a parameter that is hidden
    QStringList kinds;
    QString lastGlobal, lastUser;
    // The warnings of a stored invoice that could not be shown as it was.
    bool warningPanel = false;
    // Whether Print, Export and Save may run: the last drawing succeeded with
    // a balance of at least 0.
    bool canOutput = false;
    // Whether the loaded invoice was a stored one (shown in the preview alone).
    bool showingStored = false;

    // The loading as the window shows: templates, parameter names, recipients
    // and users, the values grid, the title, the first user's defaults, the
    // kinds and, for a stored invoice, the invoice itself. A failed query
    // says MSG_DBNOTCONNECTION and answers false, with what was loaded.
    bool Load(const QDate& today);
    // The values grid again, after a filter or the date changed.
    bool LoadValues();
    // The defaults of the user at `index` of `users`: parameters, template and
    // last numbers; nothing for an index out of range.
    void ApplyUserDefaults(int index);

    // "Edit" on a stored invoice: from now on the entries draw it, and a save
    // replaces the stored invoice.
    void BeginEdit();

    // Draws the invoice from the entries. A Value cell the user changed to a
    // text that is no amount (RefusedValue), a missing template or user, a
    // ticked row that would give no line (named, LeftOutRows), or a template
    // that cannot be read or drawn says so and answers false with nothing
    // drawn. Ticked rows whose date cannot be read are named in a warning;
    // the invoice is drawn.
    bool Draw();
    // The drawn invoice; null before the first drawing or after a failed one.
    const qvreport::ReportDocument* Document() const { return document_.get(); }
    const TInvoiceRecords& Records() const { return records_; }

    enum class TSaveOutcome { NotStored, Drawn, Saved, BilledElsewhere, Failed };
    // The save: a changed Value cell that is no amount is refused first
    // (NotStored, nothing asked or written); then asks to update when the
    // entries changed (Yes draws and stores nothing), then stores what was
    // last drawn; a stored invoice
    // being edited is replaced. Saved clears PrintedUnsaved and sets
    // InvoiceID to 0. A flow billed meanwhile elsewhere says `billedMessage`
    // and reloads the values grid; another failure says MSG_DBNOTCONNECTION.
    TSaveOutcome Save(const QString& billedMessage);

    // The last drawn invoice as the save would send it.
    const TInvoiceSave& DrawnInvoice() const { return drawn_; }

private:
    // Whether every Value cell the user changed holds an amount; the first
    // that does not is named in a message.
    bool valuesTaken() const;
    void dropDrawing();
    bool loadStored();
    bool layout(const QString& templateName);
    void selectTemplate(const QString& name);

    orm::RestClient* client_;
    QString programFolder_;
    QString projectTitle_;
    QDate today_ = QDate::currentDate();
    qint64 replaceId_ = 0;  // the stored invoice an edit replaces
    TInvoiceRecords records_;
    std::unique_ptr<qvreport::ReportTemplate> template_;
    std::unique_ptr<qvreport::ReportDocument> document_;
    TInvoiceSave drawn_;
    bool hasDrawn_ = false;
};

// The title the report takes, and the print job's name.
inline constexpr char kInvoiceReportTitle[] = "Quorvel - Fattura";

// A file name chosen for an export with `extension` (".pdf", ".rtf")
// appended unless it already ends so, in any case.
QString ExportFileName(const QString& chosen, const QString& extension);

}  // namespace qvinvoices
