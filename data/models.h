#pragma once

#include "platform/orm/model.h"

#include <memory>

using TSQLModel = orm::Model;

// The main model: the user and group tables and the program's 27 tables, in
// the order that is the table index of the access-rights texts; root "root".
std::unique_ptr<TSQLModel> CreateDatabaseModel();
// The reference model of "archive.db": Comuni, Paesi_Esteri; root "root".
std::unique_ptr<TSQLModel> CreateArchiveModel();
