#pragma once

// The database's own reading of money: QvMoney(value) answers the amount a
// stored text stands for, by the rules of DecimalTextToFloat (a comma for the
// point, anything that is not one number as 0), so that sums and comparisons
// with 0 inside SQL read amounts as the program does and not by SQLite's
// text rules (which take ".5" > 0 as false and sum "12,50" as 12).

struct sqlite3;

// QvMoneySum(value) is the aggregate of the same reading, exact: each value
// read as a TExactAmount (data/exactamount.h; NULL and unreadable texts as
// 0), the sum answered as its exact text ("0" over no rows), or NULL when it
// is too large to hold. SQLite's SUM and TOTAL go through doubles, which
// drop cents beyond 15 significant digits.

// Registers QvMoney and QvMoneySum (one argument, deterministic) on a
// connection.
bool registerMoneyFunction(sqlite3* db);

// Has every connection opened from now on register QvMoney; the program
// calls it once before opening a database.
void InstallMoneyFunction();
