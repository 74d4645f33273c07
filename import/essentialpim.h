#pragma once

// The EssentialPIM source: its files are Firebird databases, read through
// the embedded engine (import/firebird.h) from a private copy, so the
// user's file is never written. Contacts and password entries keep their
// fields packed in one text column, FIELDSDATA; events and notes come from
// plain columns, read by the pure functions of import/fieldsdata.h.

#include "import/fieldsdata.h"
#include "import/importjob.h"

#include "data/records.h"

namespace qvintake {

// The records of the source's rows; texts are decoded as the program reads
// code-page bytes (UTF-8 when valid, else Windows-1252).
TSQLContacts ContactFromFieldsData(const QString& fieldsData);
TSQLPassword PasswordFromFieldsData(const QString& fieldsData);

class TFirebirdDatabase;

// Checks the columns the destination reads in the result of its statement,
// each with its type, before any row is read: the message naming the first
// missing or mistyped one, or the empty text when all are right.
QString CheckEssentialPimColumns(const TFirebirdDatabase& db, int destination);

// The writer: the destination's statement on the chosen file with the
// page's user name and password, every row into one batch (no transaction:
// the batch is all or nothing). Any failure ends the import before
// anything is sent; the finish page says why.
TStepAnswer ImportFromEssentialPim(TImportJob& job);

}  // namespace qvintake
