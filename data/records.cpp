#include "data/records.h"

namespace {
// The framework's name columns are unique under their own collation, so
// "Admin" and "ADMIN" cannot both be logon names.
void makeUnique(std::vector<orm::FieldInfo>& f, const char* name)
{
    for (orm::FieldInfo& fi : f)
        if (fi.name == QLatin1String(name))
            fi.unique = true;
}
}  // namespace

#define QV_DEFINE_PLAIN(Table) QV_DEFINE_RECORD(Table)

QV_DEFINE_RECORD(AuthUser, makeUnique(f, "LogonName");)
QV_DEFINE_RECORD(AuthGroup, makeUnique(f, "Ident");)
#define QV_DEFINE_PROGRAM_TABLES(T) \
    T(Contacts) T(Projects) T(ProjectsCustomers) T(ProjectsUsers) T(ProjectsTasks) T(ProjectsFlows) \
    T(ProjectsDocuments) T(ProjectsInvoices) T(InvoicesCustomers) T(InvoicesUsers) T(ProjectsFlowsB) \
    T(CommonCashFlows) T(Movements) T(MovementsB) T(Agenda) T(AgendaUsers) T(AgendaAllarms) \
    T(ListProjectsFiles) T(ListProjectsTypes) T(ListAgendaPlaces) T(Documents) T(Password) T(Version) \
    T(Users) T(Notes) T(ListCommonCashFlows) T(ListInvoicesTypes) T(Comuni) T(Paesi_Esteri)
QV_DEFINE_PROGRAM_TABLES(QV_DEFINE_PLAIN)
