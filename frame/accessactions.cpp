#include "frame/accessactions.h"

namespace {

// The gate's codes (frame/databasesession.h names them AccessCode::...).
constexpr int kEvery = 0;
constexpr int kProjects = 10, kProjectsW = 11, kCommonCashFlowsW = 21, kContacts = 30, kContactsW = 31,
              kAgenda = 40, kAgendaW = 41, kSettings = 50, kAccountingW = 61,
              kDocuments = 70, kDocumentsW = 71, kPasswords = 80, kPasswordsW = 81, kNotes = 90, kNotesW = 91,
              kReports = 110;

using Steps = std::vector<TActionStep>;
constexpr TStepKind R = TStepKind::Read, C = TStepKind::ReadColumns, W = TStepKind::Write;

Steps reads(std::initializer_list<const char*> tables)
{
    Steps out;
    for (const char* t : tables)
        out.push_back({t, R});
    return out;
}

Steps writes(std::initializer_list<const char*> tables)
{
    Steps out;
    for (const char* t : tables)
        out.push_back({t, W});
    return out;
}

Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the projects page and the project editor read: the project tables,
// the invoices the editor lists, whom the hidden flows name and the roles of
// the customers to choose from.
Steps projectReads()
{
    return reads({"Projects", "ProjectsCustomers", "ProjectsUsers", "ProjectsTasks", "ProjectsFlows",
                  "ProjectsDocuments", "ProjectsInvoices", "InvoicesCustomers", "InvoicesUsers", "ListProjectsFiles",
                  "ListProjectsTypes"})
         + Steps{{"ProjectsFlowsB", C, "aaa bbb ccc"}, {"Contacts", C, "Role"}};
}

// The invoice builder: the project, its customers' and its issuer's whole
// rows (their tags go into the invoice), the kinds, the flows to bill; its
// save stores the invoice and bills the flows in one request.
Steps invoiceBuilder()
{
    return reads({"Projects", "ProjectsCustomers", "ProjectsUsers", "Contacts", "Users", "ProjectsFlows",
                  "ProjectsInvoices", "InvoicesCustomers", "InvoicesUsers", "ListInvoicesTypes"})
         + writes({"ProjectsInvoices", "InvoicesCustomers", "InvoicesUsers", "ListInvoicesTypes", "ProjectsFlows"});
}

Steps contactReads()
{
    return reads({"Contacts"}) + Steps{{"ProjectsCustomers", C, "IDCustomer IDProject"},
                                       {"InvoicesCustomers", C, "IDCustomer"},
                                       {"ProjectsFlows", C, "IDCustomer"},
                                       {"Projects", C, "ID Title Status"}};
}

Steps agendaReads()
{
    return reads({"Agenda", "AgendaUsers", "AgendaAllarms", "ListAgendaPlaces"})
         + Steps{{"ProjectsTasks", C, "IDEvent"}};
}

// The accounting pages: common cash flows, movements and, in hidden mode,
// the B movements.
Steps accountingReads() { return reads({"CommonCashFlows", "Movements", "MovementsB"}); }

}  // namespace

const std::vector<TAction>& AccessActions()
{
    static const std::vector<TAction> actions = {
        // Every logged-in account: its login reads the database's own
        // settings and finds its Users row by its account; every page shows
        // who did what and for whom.
        {"log in", kEvery, reads({"Version"}) + Steps{{"Users", C, "ID FullName AuthUserID"}}},
        {"see names on every page", kEvery, {{"Contacts", C, "ID FullName"}}},
        // The alarm window's OK records that this user saw the alarms, and
        // only that: rows of other users stay theirs to write.
        {"confirm an alarm", kEvery, {{"AgendaAllarms", TStepKind::AddOwn, "IDUser"}}},

        {"show the projects page", kProjects, projectReads()},
        {"open a project the reports list", kProjects, reads({"Projects"})},
        {"save a project", kProjectsW,
         projectReads()
             + writes({"Projects", "ProjectsCustomers", "ProjectsUsers", "ProjectsTasks", "ProjectsFlows",
                       "ProjectsDocuments", "ListProjectsFiles", "ListProjectsTypes"})},
        {"save a project's hidden flows", kProjectsW, reads({"ProjectsFlowsB"}) + writes({"ProjectsFlowsB"})},
        {"delete projects", kProjectsW,
         reads({"Projects", "ProjectsInvoices"})
             + writes({"Projects", "ProjectsCustomers", "ProjectsUsers", "ProjectsDocuments", "ProjectsTasks",
                       "ProjectsFlows", "ProjectsFlowsB", "InvoicesUsers", "InvoicesCustomers", "ProjectsInvoices"})},
        {"delete the selected project", kProjectsW, reads({"Projects"}) + writes({"Projects"})},
        {"issue or show a project's invoice", kProjectsW, invoiceBuilder()},
        {"make an invoice", kSettings, invoiceBuilder()},

        {"show the contacts page", kContacts, contactReads()},
        {"add, edit or delete contacts", kContactsW, contactReads() + writes({"Contacts"})},

        {"show the agenda and its alarms", kAgenda, agendaReads()},
        {"add, edit, move or delete events", kAgendaW,
         agendaReads() + writes({"Agenda", "AgendaUsers", "AgendaAllarms", "ListAgendaPlaces"})},

        // The accounting section opens under the settings read code; its
        // commands ask the accounting write code, or the common cash flows'
        // code, which no account holds over the network. (The users manager
        // and the database properties are on the administrators' menus.)
        {"show the accounting pages", kSettings, accountingReads()},
        {"add, edit or delete movements", kAccountingW,
         reads({"Movements", "MovementsB"}) + writes({"Movements", "MovementsB"})},
        {"add, edit or delete common cash flows", kCommonCashFlowsW,
         reads({"CommonCashFlows", "ListCommonCashFlows"}) + writes({"CommonCashFlows", "ListCommonCashFlows"})},

        {"show the documents page", kDocuments, reads({"Documents"})},
        {"add, edit or delete documents", kDocumentsW, reads({"Documents"}) + writes({"Documents"})},
        {"show the passwords page", kPasswords, reads({"Password"})},
        {"add, edit or delete passwords", kPasswordsW, reads({"Password"}) + writes({"Password"})},
        {"show the notes page", kNotes, reads({"Notes"})},
        {"add, save or delete notes", kNotesW, reads({"Notes"}) + writes({"Notes"})},

        {"show the reports", kReports,
         reads({"Projects", "ProjectsFlows", "ProjectsInvoices", "InvoicesUsers", "ProjectsFlowsB",
                "CommonCashFlows", "Movements", "MovementsB"})
             + Steps{{"Users", C, "ID FullName"}}},
        {"open the invoice list from the reports", kReports,
         reads({"ProjectsInvoices", "InvoicesUsers", "InvoicesCustomers", "Projects", "Version"})},
    };
    return actions;
}
