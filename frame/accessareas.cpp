#include "frame/accessareas.h"

#include "platform/orm/model.h"

#include <QVariantMap>

namespace {

// The gate's codes (frame/databasesession.h names them AccessCode::...).
constexpr int kAny = 0, kNobody = -1;
constexpr int kProjects = 10, kProjectsW = 11, kContacts = 30, kContactsW = 31, kAgenda = 40, kAgendaW = 41,
              kSettings = 50, kSettingsW = 51, kAccounting = 60, kAccountingW = 61, kDocuments = 70,
              kDocumentsW = 71, kPasswords = 80, kPasswordsW = 81, kNotes = 90, kNotesW = 91, kInvoicing = 100,
              kReports = 110;

// The Users flag of each code.
struct TFlagCode {
    const char* column;
    int code;
};
constexpr TFlagCode kFlagCodes[] = {
    {"AccessReadProject", kProjects},     {"AccessWriteProject", kProjectsW},
    {"AccessReadContacts", kContacts},    {"AccessWriteContacts", kContactsW},
    {"AccessReadAgenda", kAgenda},        {"AccessWriteAgenda", kAgendaW},
    {"AccessReadSettings", kSettings},    {"AccessWriteSettings", kSettingsW},
    {"AccessReadAccouting", kAccounting}, {"AccessWriteAccouting", kAccountingW},
    {"AccessReadDocuments", kDocuments},  {"AccessWriteDocuments", kDocumentsW},
    {"AccessReadPassword", kPasswords},   {"AccessWritePassword", kPasswordsW},
    {"AccessReadNotes", kNotes},          {"AccessWriteNotes", kNotesW},
    {"InvoiceUse", kInvoicing},           {"AccessReadReports", kReports},
    {"AccessWriteReports", 111},
};

}  // namespace

// The one table of areas. The project editor lists a project's invoices, so
// the invoice tables are read with the projects' code as well as with
// invoicing; the reports read the money of every area with their own code;
// the invoice builder draws the recipients' and the issuer's whole rows.
const TTableArea kTableAreas[] = {
    {"AuthUser", kNobody, {kNobody}},
    {"AuthGroup", kNobody, {kNobody}},
    {"Contacts", kContactsW, {kContacts, kInvoicing}},
    {"Projects", kProjectsW, {kProjects, kReports}},
    {"ProjectsCustomers", kProjectsW, {kProjects}},
    {"ProjectsUsers", kProjectsW, {kProjects}},
    {"ProjectsTasks", kProjectsW, {kProjects}},
    {"ProjectsFlows", kProjectsW, {kProjects, kReports, kInvoicing}},
    {"ProjectsDocuments", kProjectsW, {kProjects}},
    {"ProjectsInvoices", kInvoicing, {kInvoicing, kProjects, kReports}},
    {"InvoicesCustomers", kInvoicing, {kInvoicing, kProjects}},
    {"InvoicesUsers", kInvoicing, {kInvoicing, kProjects, kReports}},
    {"ProjectsFlowsB", kAccountingW, {kAccounting, kReports}},
    {"CommonCashFlows", kAccountingW, {kAccounting, kReports}},
    {"Movements", kAccountingW, {kAccounting, kReports}},
    {"MovementsB", kAccountingW, {kAccounting, kReports}},
    {"Agenda", kAgendaW, {kAgenda}},
    {"AgendaUsers", kAgendaW, {kAgenda}},
    {"AgendaAllarms", kAgendaW, {kAgenda}},
    {"ListProjectsFiles", kProjectsW, {kProjects}},
    {"ListProjectsTypes", kProjectsW, {kProjects}},
    {"ListAgendaPlaces", kAgendaW, {kAgenda}},
    {"Documents", kDocumentsW, {kDocuments}},
    {"Password", kPasswordsW, {kPasswords}},
    // Every login reads the database's own settings (the login policy, the
    // invoice parameters' names).
    {"Version", kSettingsW, {kAny}},
    {"Users", kNobody, {kSettings, kInvoicing}},
    {"Notes", kNotesW, {kNotes}},
    {"ListCommonCashFlows", kAccountingW, {kAccounting}},
    {"ListInvoicesTypes", kInvoicing, {kInvoicing}},
};
const std::size_t kTableAreaCount = std::size(kTableAreas);

// What pages read from a table of another area to show it; never more than
// IDs, names and titles.
const TSharedColumns kSharedColumns[] = {
    // Names of people, on every page that shows who did what; an account's
    // own row is found by its account's ID.
    {"Users", "ID FullName AuthUserID", {kAny}},
    {"Contacts", "ID FullName", {kAny}},
    // The project editor's list of customers to choose from.
    {"Contacts", "Role", {kProjects}},
    // The contacts page marks the contacts in use; the contact editor lists a contact's projects.
    {"ProjectsCustomers", "IDCustomer IDProject", {kContacts}},
    {"InvoicesCustomers", "IDCustomer", {kContacts}},
    {"ProjectsFlows", "IDCustomer", {kContacts}},
    {"Projects", "ID Title Status", {kContacts}},
    // The agenda tells the events of project tasks.
    {"ProjectsTasks", "IDEvent", {kAgenda}},
    // The project editor learns who the hidden flows name (not what they hold).
    {"ProjectsFlowsB", "aaa bbb ccc", {kProjects}},
    // The reports' user lists and totals per person.
    {"Users", "ID FullName", {kReports}},
};
const std::size_t kSharedColumnCount = std::size(kSharedColumns);

const QStringList kRightsColumns = [] {
    QStringList out{QStringLiteral("ID"), QStringLiteral("AuthUserID"), QStringLiteral("AsAdministrator")};
    for (const TFlagCode& f : kFlagCodes)
        out << QString::fromLatin1(f.column);
    return out;
}();

TUserFlags UserFlagsOf(const QVariantMap& row)
{
    TUserFlags flags;
    flags.administrator = row.value(QStringLiteral("AsAdministrator")).toLongLong() == 1;
    for (const TFlagCode& f : kFlagCodes)
        if (row.value(QString::fromLatin1(f.column)).toLongLong() != 0)
            flags.codes.insert(f.code);
    return flags;
}

namespace {

bool holds(const QSet<int>& codes, const int* read, std::size_t n)
{
    if (read[0] == kAny)
        return true;
    for (std::size_t i = 0; i < n; ++i)
        if (read[i] > 0 && codes.contains(read[i]))
            return true;
    return false;
}

}  // namespace

orm::TableReach ReachOf(const orm::Model& model, const QSet<int>& codes, qint64 ownUsersRow)
{
    orm::TableReach reach(model.tableCount());
    for (const TTableArea& a : kTableAreas) {
        const int t = model.tableIndex(QLatin1String(a.table));
        if (holds(codes, a.read, std::size(a.read)))
            reach.allowRead(t);
        if (a.write > 0 && codes.contains(a.write))
            reach.allowWrite(t);
    }
    for (const TSharedColumns& s : kSharedColumns) {
        if (!holds(codes, s.read, std::size(s.read)))
            continue;
        const int t = model.tableIndex(QLatin1String(s.table));
        for (const QString& c : QString::fromLatin1(s.columns).split(' ', Qt::SkipEmptyParts))
            reach.allowColumn(t, c);
    }
    if (ownUsersRow > 0)
        reach.setOwnRow(model.tableIndex(QStringLiteral("Users")), ownUsersRow, codes.contains(kSettingsW),
                        kRightsColumns);
    return reach;
}
