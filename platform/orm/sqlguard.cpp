/*
 * Limits what a caller's SQL may do by registering SqlGuard as the SQLite authorizer of a
 * connection for as long as it lives. While a statement is prepared, SQLite asks it about each
 * table, column, function and statement kind, and check answers from the Rules: queries, plus
 * reads of model tables that the rights and reach allow, plus writes only when allowWrites is set;
 * every other kind is refused. The text of the first refusal is kept in reason_. digestColumns
 * inspects a prepared statement's result columns, and isSingleExpression vets a condition text.
 */
#include "platform/orm/sqlguard.h"

#include "platform/orm/accessrights.h"
#include "platform/orm/model.h"

#include <sqlite3.h>

namespace orm {

SqlGuard::SqlGuard(sqlite3* db, Rules rules) : db_(db), rules_(std::move(rules))
{
    // The authorizer stays set until the destructor clears it; `this` travels as the callback's
    // user data.
    sqlite3_set_authorizer(db_, &SqlGuard::authorize, this);
}

SqlGuard::~SqlGuard() { sqlite3_set_authorizer(db_, nullptr, nullptr); }

// Static trampoline with SQLite's callback signature; the database name and the trigger or view
// name are unused.
int SqlGuard::authorize(void* self, int action, const char* a, const char* b, const char*, const char*)
{
    return static_cast<SqlGuard*>(self)->check(action, a, b);
}

int SqlGuard::check(int action, const char* a, const char* b)
{
    // One statement can be refused several times while it is prepared; only the first reason is
    // kept.
    auto deny = [&](const QString& why) {
        if (reason_.isEmpty())
            reason_ = why;
        return SQLITE_DENY;
    };
    const QString table = QString::fromUtf8(a ? a : "");
    // Without a model every table gets -1, so every read and write is refused.
    auto tableIndex = [&] { return rules_.model ? rules_.model->tableIndex(table) : -1; };
    auto tableAllowed = [&](AccessRights::Verb verb) -> bool {
        const int t = tableIndex();
        if (t < 0)
            return false;
        // onlyTable limits the guard to one table, compared without case; reads of other tables
        // pass only with readOtherTables. With onlyTable "Orders", an UPDATE of Customers is
        // refused here.
        if (!rules_.onlyTable.isEmpty() && table.compare(rules_.onlyTable, Qt::CaseInsensitive) != 0
            && !(verb == AccessRights::Read && rules_.readOtherTables))
            return false;
        if (rules_.rights && !rules_.rights->allows(verb, t))
            return false;
        if (!rules_.reach)
            return true;
        // The column is SQLite's own name for what is read; the empty name
        // when a statement looks at a table without reading a column.
        return verb == AccessRights::Read ? rules_.reach->readsColumn(t, QString::fromUtf8(b ? b : ""))
                                          : rules_.reach->writes(t);
    };

    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION: {
        // Functions that reach outside the database are not for callers.
        const QString f = QString::fromUtf8(b ? b : "").toLower();
        if (f == QLatin1String("load_extension") || f == QLatin1String("readfile") || f == QLatin1String("writefile")
            || f == QLatin1String("edit") || f == QLatin1String("fts3_tokenizer"))
            return deny(QStringLiteral("function %1 is not allowed").arg(f));
        return SQLITE_OK;
    }
    case SQLITE_READ:
        // Names starting with sqlite_ are SQLite's own schema and statistics tables.
        if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return deny(QStringLiteral("table %1 is not readable").arg(table));
        if (!tableAllowed(AccessRights::Read))
            return deny(QStringLiteral("no read access to %1").arg(table));
        // SQLITE_IGNORE makes the column read as NULL, so a query that selects the digest still
        // runs but returns no digest.
        if (rules_.hidePasswordDigests && table.compare(QLatin1String("AuthUser"), Qt::CaseInsensitive) == 0
            && QString::fromUtf8(b ? b : "").compare(QLatin1String("PasswordHashHexa"), Qt::CaseInsensitive) == 0)
            return SQLITE_IGNORE;
        return SQLITE_OK;
    case SQLITE_UPDATE:
        // Writes are judged by table: the reach is asked whether the table may be written, never
        // about the column.
        if (rules_.allowWrites && tableAllowed(AccessRights::Update))
            return SQLITE_OK;
        return deny(QStringLiteral("no update access to %1").arg(table));
    case SQLITE_DELETE:
        if (rules_.allowWrites && tableAllowed(AccessRights::Delete))
            return SQLITE_OK;
        return deny(QStringLiteral("no delete access to %1").arg(table));
    case SQLITE_INSERT:
        if (rules_.allowWrites && tableAllowed(AccessRights::Add))
            return SQLITE_OK;
        return deny(QStringLiteral("no add access to %1").arg(table));
    default:
        // Schema changes, pragmas, attaching files, transactions: never from a caller.
        return deny(QStringLiteral("statement kind %1 is not allowed").arg(action));
    }
}

GuardedStatement::GuardedStatement(sqlite3* db, SqlGuard::Rules rules, const QString& sql)
    : guard_(db, std::move(rules)), statement_(db, sql)
{
}

std::vector<int> GuardedStatement::digestColumns() const
{
    // The metadata needs SQLITE_ENABLE_COLUMN_METADATA; without it this would
    // not link, so the check cannot silently fall away.
    std::vector<int> out;
    sqlite3_stmt* st = statement_.get();
    // With no prepared statement, no columns are reported.
    if (!st)
        return out;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        // Both names are NULL for a result column that is an expression, so only columns read
        // straight from AuthUser.PasswordHashHexa, compared without case, are listed.
        const char* table = sqlite3_column_table_name(st, c);
        const char* column = sqlite3_column_origin_name(st, c);
        if (table && column && sqlite3_stricmp(table, "AuthUser") == 0
            && sqlite3_stricmp(column, "PasswordHashHexa") == 0)
            out.push_back(c);
    }
    return out;
}

bool isSingleExpression(const QString& condition)
{
    int depth = 0;
    QChar quote;
    const int n = condition.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = condition[i];
        if (!quote.isNull()) {
            // In 'it''s' the doubled quote keeps the text quoted instead of closing it.
            if (c == quote) {
                // A doubled quote is an escaped quote, not the end.
                if (i + 1 < n && condition[i + 1] == quote)
                    ++i;
                else
                    quote = QChar();
            }
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
        } else if (c == '[') {
            // A '[' identifier runs to the next ']', tracked like a quote.
            quote = QChar(']');
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A ')' before its '(' fails at once: "x=1) OR (1=1" drops below zero at its first
            // ')'.
            if (--depth < 0)
                return false;
        } else if (c == ';') {
            return false;
        } else if ((c == '-' && i + 1 < n && condition[i + 1] == '-')
                   || (c == '/' && i + 1 < n && condition[i + 1] == '*')) {
            return false;
        }
    }
    return depth == 0 && quote.isNull() && !condition.trimmed().isEmpty();
}

}  // namespace orm
