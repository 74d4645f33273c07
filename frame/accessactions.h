#pragma once

#include <vector>

// Every action of the program's pages and windows that asks the permission
// gate a code (and the few that ask none: the login's own reads, the names
// every page shows, the confirmation of an alarm), with the tables it reads
// and writes. The server's area rules are worked out from this table alone
// (frame/accessareas.h): an account may read or write a table when some
// action that a code it holds allows does so. A table no action writes is
// written by administrators only.
//
// An action belongs to the code its opener asks: the project delete's
// cascade over the projects' hidden flows and invoices, the project editor's
// hidden flows and the invoice builder it opens are all the projects write
// code's, since that is the code the user was let in with.

enum class TStepKind {
    Read,        // the whole table
    ReadColumns, // only `columns` (names shown by pages of another area)
    Write,       // add, update and delete
    AddOwn,      // add rows whose `columns` (one column) is the account's own Users ID
};

struct TActionStep {
    const char* table;
    TStepKind kind;
    const char* columns = nullptr;  // separated by spaces
};

struct TAction {
    const char* name;  // what the user does, unique
    int code;          // the gate's code it asks; 0: none, every logged-in account
    std::vector<TActionStep> steps;
};

// The table, in the order of the program's areas.
const std::vector<TAction>& AccessActions();
