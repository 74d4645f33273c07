/*
 * Gives SQLite connections two money functions. QvMoney is a scalar that reads one value as a
 * double. QvMoneySum is an aggregate: its step adds each row's exact amount to a sum kept in the
 * group's aggregate memory, and its final call answers that sum as text. registerMoneyFunction
 * installs both on one connection, and InstallMoneyFunction hands it to the ORM's connection
 * setup.
 */
#include "data/moneysql.h"

#include "data/exactamount.h"
#include "data/numbers.h"
#include "platform/orm/collations.h"

#include <sqlite3.h>

#include <cstring>

namespace {

void qvMoney(sqlite3_context* context, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    // NULL answers 0.0 rather than NULL, so comparisons with 0 treat a blank amount as 0.
    case SQLITE_NULL:
        sqlite3_result_double(context, 0);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_double(context, sqlite3_value_double(v));
        return;
    default: {
        // sqlite3_value_text is called before sqlite3_value_bytes so that the count is that of the
        // text form; a null pointer answers 0.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        sqlite3_result_double(context, bytes ? DecimalBytesToFloat(bytes, std::size_t(size)) : 0);
    }
    }
}

TExactAmount exactValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return TExactAmount();
    case SQLITE_INTEGER:
        // Integers are passed as 64-bit integers rather than through a double, so that every digit
        // is kept.
        return TExactAmount::FromInteger(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return TExactAmount::FromDouble(sqlite3_value_double(v));
    default: {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        // A text that TExactAmount cannot read counts as 0, as in QvMoney.
        return bytes ? TExactAmount::ReadBytes(bytes, std::size_t(size)).value_or(TExactAmount()) : TExactAmount();
    }
    }
}

// The running sum lives in the memory SQLite zeroes for the group, which is
// the amount 0. That memory is aligned for 8 bytes only, and the amount's
// 128-bit count wants 16: it is copied in and out, never used in place.
void qvMoneySumStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    // The first call for a group allocates and zeroes the block, and later calls return the same
    // block.
    void* state = sqlite3_aggregate_context(context, int(sizeof(TExactAmount)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    TExactAmount sum;
    std::memcpy(static_cast<void*>(&sum), state, sizeof sum);
    sum += exactValue(argv[0]);
    std::memcpy(state, static_cast<const void*>(&sum), sizeof sum);
}

void qvMoneySumFinal(sqlite3_context* context)
{
    // A group without rows was never stepped: its sum is 0.
    TExactAmount sum;
    // Asking with size 0 allocates nothing and answers null when no step ran.
    if (const void* state = sqlite3_aggregate_context(context, 0))
        std::memcpy(static_cast<void*>(&sum), state, sizeof sum);
    // An overflowed sum answers NULL, never a wrong number.
    if (sum.tooLarge()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text = sum.exactText().toLatin1();
    // SQLITE_TRANSIENT makes SQLite copy the text, because `text` is freed when this function
    // returns.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool registerMoneyFunction(sqlite3* db)
{
    // The second registration runs only if the first succeeded, and a failure of either answers
    // false.
    return sqlite3_create_function_v2(db, "QvMoney", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, &qvMoney, nullptr, nullptr, nullptr)
               == SQLITE_OK
           && sqlite3_create_function_v2(db, "QvMoneySum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                         nullptr, nullptr, &qvMoneySumStep, &qvMoneySumFinal, nullptr)
                  == SQLITE_OK;
}

void InstallMoneyFunction() { orm::addConnectionSetup(&registerMoneyFunction); }
