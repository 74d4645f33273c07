/*
 * Keeps a group's rights as one bit array of four verb blocks and turns it to and from the
 * semicolon-separated text stored with a group. toText writes each verb's allowed tables as runs
 * of indexes, and fromText reads them back clipped to the table count. The built-in groups are
 * built by narrowing: supervisor starts from admin, user from supervisor, and guest from an empty
 * set. TableReach layers one account's narrowing on top: per-table read and write flags, readable
 * columns, one own row, and tables that accept only rows pointing at it.
 */
#include "platform/orm/accessrights.h"

#include "platform/orm/model.h"

#include <QStringList>

#include <algorithm>

namespace orm {

namespace {
// Indexed by Verb, so the order must match the enum's values; toText writes these keys and
// fromText matches them.
const char* const kVerbNames[] = {"read", "add", "update", "delete"};
}

// A negative count becomes 0, leaving an empty array where every index check fails; 29 tables give
// 116 bits.
AccessRights::AccessRights(int tableCount)
    : tableCount_(std::max(0, tableCount)), bits_(4 * tableCount_) {}

bool AccessRights::allows(Verb verb, int t) const
{
    // The verb selects a block of tableCount_ bits: with 29 tables, Update on table 3 is bit
    // 2*29+3 = 61. The range check keeps an index from reaching into the next verb's block.
    return t >= 0 && t < tableCount_ && bits_.testBit(verb * tableCount_ + t);
}

void AccessRights::set(Verb verb, int t, bool allowed)
{
    // An index out of range, such as -1, changes nothing.
    if (t >= 0 && t < tableCount_)
        bits_.setBit(verb * tableCount_ + t, allowed);
}

void AccessRights::setAll(Verb verb, bool allowed)
{
    // fill's end is exclusive, so exactly this verb's block is covered.
    if (tableCount_ > 0)
        bits_.fill(allowed, verb * tableCount_, (verb + 1) * tableCount_);
}

QString AccessRights::toText() const
{
    QStringList parts;
    parts << QStringLiteral("services=%1").arg(services ? 1 : 0);
    for (int v = 0; v < 4; ++v) {
        QStringList ranges;
        int t = 0;
        // Consecutive allowed tables collapse into runs: allowed 0, 1, 2 and 5 give "0-2,5", and a
        // verb with none writes an empty list such as "add=".
        while (t < tableCount_) {
            if (!allows(Verb(v), t)) {
                ++t;
                continue;
            }
            int end = t;
            while (end + 1 < tableCount_ && allows(Verb(v), end + 1))
                ++end;
            ranges << (end == t ? QString::number(t) : QStringLiteral("%1-%2").arg(t).arg(end));
            t = end + 1;
        }
        parts << QStringLiteral("%1=%2").arg(QLatin1String(kVerbNames[v]), ranges.join(','));
    }
    return parts.join(';');
}

AccessRights AccessRights::fromText(const QString& text, int tableCount)
{
    AccessRights r(tableCount);
    // Parts without '=' and unknown keys are skipped, and keys match whatever their case. A key
    // given twice adds to the first, since bits are only ever set here.
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("services")) {
            // Only exactly "1" turns services on.
            r.services = value == QLatin1String("1");
            continue;
        }
        int verb = -1;
        for (int v = 0; v < 4; ++v)
            if (key == QLatin1String(kVerbNames[v]))
                verb = v;
        if (verb < 0)
            continue;
        for (const QString& item : value.split(',', Qt::SkipEmptyParts)) {
            const int dash = item.indexOf('-');
            bool ok1 = false, ok2 = true;
            // An item without a dash is one index; "3-" or "-2" fails to parse one side and is
            // skipped.
            const int from = (dash < 0 ? item : item.left(dash)).toInt(&ok1);
            const int to = dash < 0 ? from : item.mid(dash + 1).toInt(&ok2);
            if (!ok1 || !ok2)
                continue;
            // Clipped to 0..tableCount-1: "5-100" with 29 tables sets 5 through 28, and "9-4" sets
            // nothing.
            for (int t = std::max(0, from); t <= std::min(to, tableCount - 1); ++t)
                r.set(Verb(verb), t, true);
        }
    }
    return r;
}

AccessRights AccessRights::admin(const Model& m)
{
    AccessRights r(m.tableCount());
    r.services = true;
    for (int v = 0; v < 4; ++v)
        r.setAll(Verb(v), true);
    return r;
}

AccessRights AccessRights::supervisor(const Model& m)
{
    AccessRights r = admin(m);
    // Takes away writing the user and group tables; set ignores an index outside the table range.
    for (const char* name : {"AuthUser", "AuthGroup"}) {
        const int t = m.tableIndex(QLatin1String(name));
        r.set(Add, t, false);
        r.set(Update, t, false);
        r.set(Delete, t, false);
    }
    return r;
}

AccessRights AccessRights::user(const Model& m)
{
    AccessRights r = supervisor(m);
    // Also hides those two tables from reading.
    for (const char* name : {"AuthUser", "AuthGroup"})
        r.set(Read, m.tableIndex(QLatin1String(name)), false);
    return r;
}

AccessRights AccessRights::guest(const Model& m)
{
    // No services and no writing; every table may be read except the two below.
    AccessRights r(m.tableCount());
    r.setAll(Read, true);
    for (const char* name : {"AuthUser", "AuthGroup"})
        r.set(Read, m.tableIndex(QLatin1String(name)), false);
    return r;
}

TableReach::TableReach(int tableCount) : tables_(size_t(std::max(0, tableCount))) {}

void TableReach::allowRead(int t)
{
    if (t >= 0 && t < int(tables_.size()))
        tables_[size_t(t)].readAll = true;
}

void TableReach::allowColumn(int t, const QString& column)
{
    if (t >= 0 && t < int(tables_.size()))
        tables_[size_t(t)].columns.insert(column.toLower());
}

void TableReach::allowWrite(int t)
{
    if (t >= 0 && t < int(tables_.size()))
        tables_[size_t(t)].write = true;
}

void TableReach::setOwnRow(int t, qint64 id, bool writable, const QStringList& fixedColumns)
{
    // Only one own row is held: each call replaces the table, ID, writability and fixed columns.
    ownTable_ = t;
    ownRow_ = id;
    ownRowWritable_ = writable;
    ownRowFixed_.clear();
    for (const QString& c : fixedColumns)
        ownRowFixed_.insert(c.toLower());
}

void TableReach::allowOwnAdd(int t, const QString& column)
{
    if (t >= 0 && t < int(tables_.size()))
        tables_[size_t(t)].ownAddColumn = column.toLower();
}

bool TableReach::addsOwnOnly(int t) const
{
    // Needs a table not written whole, an own-add column, and an own row with a positive ID.
    return t >= 0 && t < int(tables_.size()) && !tables_[size_t(t)].write && !tables_[size_t(t)].ownAddColumn.isEmpty()
           && ownRow_ > 0;
}

bool TableReach::addsRow(int t, const QVariantMap& values) const
{
    if (writes(t))
        return true;
    if (!addsOwnOnly(t))
        return false;
    const QString& column = tables_[size_t(t)].ownAddColumn;
    // The first key matching the column case-insensitively decides. With own row 42, a value of 42
    // passes and 7 fails. A row without that column is refused.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().toLower() == column) {
            bool ok = false;
            const qint64 v = it.value().toLongLong(&ok);
            return ok && v == ownRow_;
        }
    return false;
}

bool TableReach::readsAll(int t) const { return t >= 0 && t < int(tables_.size()) && tables_[size_t(t)].readAll; }

bool TableReach::readsColumn(int t, const QString& column) const
{
    if (t < 0 || t >= int(tables_.size()))
        return false;
    const Table& table = tables_[size_t(t)];
    if (table.readAll)
        return true;
    // An empty name is true once any column was allowed.
    return column.isEmpty() ? !table.columns.isEmpty() : table.columns.contains(column.toLower());
}

bool TableReach::writes(int t) const { return t >= 0 && t < int(tables_.size()) && tables_[size_t(t)].write; }

bool TableReach::updatesOwnRow(int t, qint64 id, const QStringList& columns) const
{
    // Fixed columns are checked before write access, so writing the whole table does not lift
    // them.
    if (!isOwnRow(t, id))
        return false;
    for (const QString& c : columns)
        if (ownRowFixed_.contains(c.toLower()))
            return false;
    return ownRowWritable_ || writes(t);
}

}  // namespace orm
