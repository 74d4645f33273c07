#include "frame/databaseserver.h"

#include "frame/accessareas.h"
#include "data/invoicesave.h"
#include "data/newdatabase.h"
#include "data/passworddigest.h"
#include "platform/orm/database.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/sqlguard.h"
#include "platform/orm/statement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace {

// A list parameter in the form the call names: with f=json a JSON array
// (what our client sends), else the plain form of texts separated by "|",
// where an empty piece is an empty value. The form is never guessed from
// the text: a plain value may well look like JSON.
QVariantList listParameter(const QString& text, bool json, bool* ok)
{
    *ok = true;
    QVariantList out;
    if (json) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
        *ok = err.error == QJsonParseError::NoError && doc.isArray();
        for (const QJsonValue& v : doc.array())
            out.append(orm::jsonToVariant(v));
        return out;
    }
    for (const QString& piece : text.split('|'))
        out.append(piece);
    return out;
}

// Whether the lists travel as JSON (f=json); any other form is refused.
bool jsonLists(const orm::ServiceCall& call, bool* ok)
{
    const QString form = call.params.value(QStringLiteral("f"));
    *ok = form.isEmpty() || form == QLatin1String("json");
    return form == QLatin1String("json");
}

QVariantList conditionValues(const orm::ServiceCall& call, bool* ok)
{
    *ok = true;
    const QString text = call.params.value(QStringLiteral("e"));
    if (text.isEmpty())
        return {};
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) {
        *ok = false;
        return {};
    }
    QVariantList out;
    for (const QJsonValue& v : doc.array())
        out.append(orm::jsonToVariant(v));
    return out;
}

// Compiles one statement limited to `table` and runs it with its values bound.
// Over HTTP the condition sees the password digests as NULL, as a list query
// does: whether a row changed must not tell what a digest holds. A statement
// that touches what the session may not sets `*status` to 403, so that the
// caller tells a refusal from a statement that failed.
bool runGuarded(orm::Database& db, const QString& table, const QString& sql, const QVariantList& values,
                const orm::ServiceCall& call, int* status)
{
    std::lock_guard<std::recursive_mutex> l(db.lock());
    orm::SqlGuard::Rules rules;
    rules.model = &db.model();
    rules.rights = &call.session.rights;
    rules.reach = call.session.reach.get();
    rules.onlyTable = table;
    rules.allowWrites = true;
    // The condition may look at other tables (an in-use test, say); only this
    // table is written.
    rules.readOtherTables = true;
    rules.hidePasswordDigests = call.origin == orm::Origin::Http;
    int changed = 0;
    {
        orm::GuardedStatement st(db.handle(), std::move(rules), sql);
        if (st.denied()) {
            *status = 403;
            return false;
        }
        if (!st->ok() || st->hasTail() || !st->bindAll(values) || st->step() != SQLITE_DONE)
            return false;
        changed = sqlite3_changes(db.handle());
    }
    if (changed > 0)
        db.noteWrite();
    return true;
}

}  // namespace

TSQLRestServerDBWithService::TSQLRestServerDBWithService(orm::Database& db, LogFunction log)
    : orm::RestServer(db, Options{5000, &TSQLRestServerDBWithService::isLocalOnlyAccount}), log_(std::move(log))
{
    registerService(QStringLiteral("ServiceRecordsUpdate"), [this](const orm::ServiceCall& c) { return ServiceRecordsUpdate(c); });
    registerService(QStringLiteral("ServiceRecordsDelete"), [this](const orm::ServiceCall& c) { return ServiceRecordsDelete(c); });
    registerService(QStringLiteral("ServiceInvoiceSave"), [this](const orm::ServiceCall& c) { return ServiceInvoiceSave(c); });
    options().reachOf = [this](const orm::Session& s) { return AreaReach(s); };
}

std::shared_ptr<const orm::TableReach> TSQLRestServerDBWithService::AreaReach(const orm::Session& session)
{
    if (!session.remote)
        return nullptr;
    const quint64 state = database().changeCounter();
    std::shared_ptr<const orm::TableReach> known;
    {
        std::lock_guard<std::mutex> l(reachMutex_);
        auto it = reaches_.find(session.userId);
        if (it != reaches_.end()) {
            // Inside the session's own transaction nobody else has committed
            // since it began (it holds the file's write lock, and its begin
            // worked the reach out again), so the committed row is as known;
            // a read of it would wait for this very transaction to end once
            // its changes went into the file ahead of the commit.
            if (it->second.state == state || holdsTransaction(session.id))
                return it->second.reach;
            known = it->second.reach;
        }
    }
    // The committed row, as the account's own login read it: the first
    // Users row of the account.
    const QString sql =
        QStringLiteral("SELECT %1 FROM Users WHERE AuthUserID=? ORDER BY ID LIMIT 1").arg(kRightsColumns.join(','));
    std::optional<orm::ResultTable> rows;
    {
        orm::Database::Reader reader = database().reader(orm::Database::ReadFor::Remote);
        if (reader)
            rows = reader->query(sql, {session.userId});
    }
    // Every read connection busy: one row by the writer rather than a
    // refusal the account did not earn.
    if (!rows)
        rows = database().query(sql, {session.userId});
    if (!rows) {
        // Not read this time: what was known, else nothing at all.
        if (known)
            return known;
        return std::make_shared<orm::TableReach>(database().model().tableCount());
    }
    QVariantMap row;
    qint64 usersId = 0;
    if (rows->rowCount() > 0) {
        for (int c = 0; c < rows->columnCount(); ++c)
            row.insert(rows->columns()[c], rows->value(0, c));
        usersId = rows->int64(0, 0);
    }
    const TUserFlags flags = UserFlagsOf(row);
    std::shared_ptr<const orm::TableReach> reach;
    if (!(flags.administrator && session.groupId == 1))
        reach = std::make_shared<orm::TableReach>(ReachOf(database().model(), flags.codes, usersId));
    std::lock_guard<std::mutex> l(reachMutex_);
    reaches_[session.userId] = {state, reach};
    return reach;
}

bool TSQLRestServerDBWithService::isDefaultPasswordDigest(const QString& digest)
{
    static const QStringList defaults = {
        PasswordDigest(QString::fromLatin1(kBuiltInPassword)),
        PasswordDigest(QString::fromLatin1(orm::BuiltInAccounts::kDefaultPassword)),
        PasswordDigest(QString::fromLatin1(kAdministratorPassword)),
    };
    return defaults.contains(digest.toLower());
}

bool TSQLRestServerDBWithService::isLocalOnlyAccount(const orm::AuthAccount& account)
{
    return isDefaultPasswordDigest(account.passwordDigest);
}

bool TSQLRestServerDBWithService::AdministratorHasDefaultPassword(orm::Database& db)
{
    static const QStringList builtIn = {QStringLiteral("Admin"), QStringLiteral("Supervisor"), QStringLiteral("User")};
    const auto rows = db.query(
        QStringLiteral("SELECT ID, LogonName, PasswordHashHexa FROM AuthUser WHERE GroupRights=?"), {1});
    for (int i = 0; rows && i < rows->rowCount(); ++i) {
        const bool isBuiltIn = rows->int64(i, 0) <= 3 && builtIn.contains(rows->text(i, 1), Qt::CaseInsensitive);
        if (!isBuiltIn && isDefaultPasswordDigest(rows->text(i, 2)))
            return true;
    }
    return false;
}

void TSQLRestServerDBWithService::log(const QString& line)
{
    if (LogServiceCalls && log_)
        log_(line);
}

orm::Response TSQLRestServerDBWithService::ServiceRecordsUpdate(const orm::ServiceCall& call)
{
    const auto& p = call.params;
    for (const char* name : {"a", "b", "c", "d"})
        if (!p.contains(QLatin1String(name)) || p.value(QLatin1String(name)).isEmpty())
            return orm::Response::result(404);
    const QString table = p.value(QStringLiteral("a"));
    const QString condition = p.value(QStringLiteral("b"));
    bool ok0 = false, ok1 = false, ok2 = false, ok3 = false;
    const bool json = jsonLists(call, &ok0);
    const QVariantList columns = listParameter(p.value(QStringLiteral("c")), json, &ok1);
    QVariantList values = listParameter(p.value(QStringLiteral("d")), json, &ok2);
    const QVariantList whereValues = conditionValues(call, &ok3);
    if (!ok0 || !ok1 || !ok2 || !ok3 || columns.isEmpty() || values.size() < columns.size())
        return orm::Response::result(404);
    values = values.mid(0, columns.size());

    const orm::TableInfo* t = database().model().findTable(table);
    if (!t || !orm::isSingleExpression(condition))
        return orm::Response::result(404);
    QStringList assignments;
    for (const QVariant& c : columns) {
        const int i = t->fieldIndex(c.toString());
        if (i < 0)
            return orm::Response::result(404);
        assignments << t->field(i).name + QStringLiteral("=?");
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE (%3)").arg(t->name(), assignments.join(','), condition);
    int status = 200;
    const bool ok = runWrite(call.session.id, [&] {
        return runGuarded(database(), t->name(), sql, values + whereValues, call, &status);
    }, &status);
    if (status == 503)
        return stoppedAnswer();
    return orm::Response::result(ok ? 200 : status == 403 ? 403 : 404);
}

orm::Response TSQLRestServerDBWithService::ServiceRecordsDelete(const orm::ServiceCall& call)
{
    const auto& p = call.params;
    log(QStringLiteral("Call ServiceRecordsDelete function."));
    if (!p.contains(QStringLiteral("a")) || !p.contains(QStringLiteral("b"))) {
        log(QStringLiteral("Exit from ServiceRecordsDelete function: error 404."));
        return orm::Response::result(404);
    }
    const QString table = p.value(QStringLiteral("a"));
    const QString condition = p.value(QStringLiteral("b"));
    if (table.isEmpty() || condition.isEmpty()) {
        log(QStringLiteral("Finish ServiceRecordsDelete function: code 404 (parameters null)."));
        return orm::Response::result(404);
    }
    bool ok = false;
    const QVariantList whereValues = conditionValues(call, &ok);
    const orm::TableInfo* t = database().model().findTable(table);
    int status = 200;
    if (ok && t && orm::isSingleExpression(condition)) {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE (%2)").arg(t->name(), condition);
        ok = runWrite(call.session.id, [&] {
            return runGuarded(database(), t->name(), sql, whereValues, call, &status);
        }, &status);
    } else {
        ok = false;
    }
    if (ok) {
        log(QStringLiteral("Finish ServiceRecordsDelete function: code 200."));
        return orm::Response::result(200);
    }
    if (status == 503)
        return stoppedAnswer();
    if (status == 403) {
        log(QStringLiteral("Finish ServiceRecordsDelete function: code 403 (not allowed to the user)."));
        return orm::Response::result(403);
    }
    log(QStringLiteral("Finish ServiceRecordsDelete function: code 404 (parameters Table: \"%1\", Codition: \"%2\").")
            .arg(table, condition));
    return orm::Response::result(404);
}

orm::Response TSQLRestServerDBWithService::ServiceInvoiceSave(const orm::ServiceCall& call)
{
    TInvoiceSave save;
    if (call.body.isEmpty() || !InvoiceSaveFromJson(call.body, &save))
        return orm::Response::result(400);
    // Every table the save writes needs the session's right for what it does.
    const orm::Model& m = database().model();
    using V = orm::AccessRights;
    std::vector<std::pair<V::Verb, const char*>> needs = {
        {V::Add, "ProjectsInvoices"}, {V::Add, "InvoicesUsers"}, {V::Add, "InvoicesCustomers"},
        {V::Add, "ListInvoicesTypes"}, {V::Update, "ProjectsFlows"}};
    if (save.replaceId > 0)
        for (const char* t : {"ProjectsInvoices", "InvoicesUsers", "InvoicesCustomers"})
            needs.push_back({V::Delete, t});
    for (const auto& [verb, table] : needs)
        if (!call.session.rights.allows(verb, m.tableIndex(QString::fromLatin1(table))))
            return orm::Response::result(403);
    // An account narrowed to its areas needs an action that issues
    // invoices (frame/accessactions.h); billing the flows is part of storing
    // the invoice.
    if (call.session.reach)
        for (const auto& [verb, table] : needs)
            if (!call.session.reach->writes(m.tableIndex(QString::fromLatin1(table))))
                return orm::Response::result(403);

    TInvoiceSaveResult result = TInvoiceSaveResult::Failed;
    qint64 id = 0;
    int status = 200;
    const bool ok = runWrite(call.session.id, [&] {
        result = WriteInvoice(database(), save, &id);
        return result == TInvoiceSaveResult::Saved;
    }, &status);
    if (ok && result == TInvoiceSaveResult::Saved) {
        log(QStringLiteral("ServiceInvoiceSave: invoice %1 stored.").arg(id));
        return orm::Response::json(200, QStringLiteral("{\"result\":200,\"ID\":%1}").arg(id).toUtf8());
    }
    if (result == TInvoiceSaveResult::BilledElsewhere || result == TInvoiceSaveResult::OtherProject)
        return orm::Response::result(409);
    if (result == TInvoiceSaveResult::Invalid)
        return orm::Response::result(400);
    return orm::Response::result(status != 200 ? status : 500);
}
