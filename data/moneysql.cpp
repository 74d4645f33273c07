#include "data/moneysql.h"

#include "data/numbers.h"
#include "platform/orm/collations.h"

#include <sqlite3.h>

namespace {

void qvMoney(sqlite3_context* context, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_double(context, 0);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_double(context, sqlite3_value_double(v));
        return;
    default: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        sqlite3_result_double(context, bytes ? DecimalBytesToFloat(bytes, std::size_t(size)) : 0);
    }
    }
}

}  // namespace

bool registerMoneyFunction(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "QvMoney", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, &qvMoney, nullptr, nullptr, nullptr)
           == SQLITE_OK;
}

void InstallMoneyFunction() { orm::addConnectionSetup(&registerMoneyFunction); }
