/*
 * Builds the two ORM models the program opens, each call returning a fresh model that the caller
 * owns. The main model lists the program's tables and carries the password digest function. The
 * archive model holds only the two reference tables and has no digest.
 */
#include "data/models.h"

#include "data/passworddigest.h"
#include "data/records.h"

std::unique_ptr<TSQLModel> CreateDatabaseModel()
{
    // A table's place in this list is its index in the access-rights texts, so inserting a table
    // between others shifts the index of every table after it.
    auto m = std::make_unique<TSQLModel>(QStringLiteral("root"), std::vector<const orm::TableInfo*>{
        &TSQLAuthUser::info(), &TSQLAuthGroup::info(), &TSQLContacts::info(), &TSQLProjects::info(),
        &TSQLProjectsCustomers::info(), &TSQLProjectsUsers::info(), &TSQLProjectsTasks::info(),
        &TSQLProjectsFlows::info(), &TSQLProjectsDocuments::info(), &TSQLProjectsInvoices::info(),
        &TSQLInvoicesCustomers::info(), &TSQLInvoicesUsers::info(), &TSQLProjectsFlowsB::info(),
        &TSQLCommonCashFlows::info(), &TSQLMovements::info(), &TSQLMovementsB::info(), &TSQLAgenda::info(),
        &TSQLAgendaUsers::info(), &TSQLAgendaAllarms::info(), &TSQLListProjectsFiles::info(),
        &TSQLListProjectsTypes::info(), &TSQLListAgendaPlaces::info(), &TSQLDocuments::info(),
        &TSQLPassword::info(), &TSQLVersion::info(), &TSQLUsers::info(), &TSQLNotes::info(),
        &TSQLListCommonCashFlows::info(), &TSQLListInvoicesTypes::info(),
    });
    m->setPasswordDigest(&PasswordDigest);
    return m;
}

std::unique_ptr<TSQLModel> CreateArchiveModel()
{
    return std::make_unique<TSQLModel>(QStringLiteral("root"), std::vector<const orm::TableInfo*>{
        &TSQLComuni::info(), &TSQLPaesi_Esteri::info()});
}
