/*
 * Turns declared columns into a TableInfo that builds its name lookups, JSON keys and SQL
 * statements once, in its constructor. Blob columns appear in CREATE TABLE and get their own
 * per-column SELECT and UPDATE, while every other column is listed in the shared "simple"
 * statements. Model indexes a set of such tables by lower-cased name.
 */
#include "platform/orm/model.h"

namespace orm {

const char* columnDeclaration(FieldKind kind)
{
    switch (kind) {
    case FieldKind::RawUTF8: return "TEXT COLLATE SYSTEMNOCASE";
    case FieldKind::String: return "TEXT COLLATE NOCASE";
    case FieldKind::Integer:
    case FieldKind::Boolean:
    case FieldKind::CreateTime:
    case FieldKind::ModTime:
    case FieldKind::Reference: return "INTEGER";
    case FieldKind::DateTime: return "TEXT COLLATE ISO8601";
    case FieldKind::Blob: return "BLOB";
    }
    // Reached only for a value outside the listed kinds.
    return "TEXT";
}

TableInfo::TableInfo(QString name, std::vector<FieldInfo> fields)
    : name_(std::move(name)), fields_(std::move(fields))
{
    QStringList decl, simple, marks, sets;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldInfo& f = fields_[size_t(i)];
        // With two names equal but for case, the later column's index wins in both hashes.
        byLowerName_.insert(f.name.toLower(), i);
        byName_.insert(f.name, i);
        jsonKeys_.push_back(",\"" + f.name.toUtf8() + "\":");
        // Non-blob columns keep an empty string, so both vectors stay indexed by column number.
        selectBlobSql_.push_back(f.kind == FieldKind::Blob ? QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(f.name, name_) : QString());
        updateBlobSql_.push_back(f.kind == FieldKind::Blob ? QStringLiteral("UPDATE %1 SET %2=? WHERE ID=?").arg(name_, f.name) : QString());
        decl << f.name + QLatin1Char(' ') + QLatin1String(columnDeclaration(f.kind))
                    + (f.unique ? QStringLiteral(" UNIQUE") : QString());
        // A blob is declared in CREATE TABLE but skips the simple lists, the '?' marks and the
        // mask.
        if (f.kind == FieldKind::Blob) {
            ++blobCount_;
            continue;
        }
        simpleFields_.push_back(i);
        simpleMask_.resize(size_t(fieldCount()), false);
        simpleMask_[size_t(i)] = true;
        simple << f.name;
        marks << QStringLiteral("?");
        sets << f.name + QStringLiteral("=?");
    }
    // Sizes the mask even when no simple column set it inside the loop.
    simpleMask_.resize(size_t(fieldCount()), false);
    // For table T with A (String) and B (Blob), this gives "CREATE TABLE T(ID INTEGER PRIMARY KEY
    // AUTOINCREMENT, A TEXT COLLATE NOCASE, B BLOB);" and then "SELECT ID,A FROM T" and "INSERT
    // INTO T(A) VALUES(?)".
    createSql_ = QStringLiteral("CREATE TABLE %1(ID INTEGER PRIMARY KEY AUTOINCREMENT%2%3);")
                     .arg(name_, decl.isEmpty() ? QString() : QStringLiteral(", "), decl.join(QStringLiteral(", ")));
    selectSimpleSql_ = QStringLiteral("SELECT ID%1%2 FROM %3")
                           .arg(simple.isEmpty() ? QString() : QStringLiteral(","), simple.join(','), name_);
    selectByIdSql_ = selectSimpleSql_ + QStringLiteral(" WHERE ID=?");
    deleteByIdSql_ = QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(name_);
    // Without simple columns an insert uses DEFAULT VALUES, and the update text stays empty
    // because there is nothing to set.
    if (simple.isEmpty()) {
        insertSimpleSql_ = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(name_);
        insertSimpleWithIdSql_ = QStringLiteral("INSERT INTO %1(ID) VALUES(?)").arg(name_);
        updateSimpleSql_.clear();
    } else {
        insertSimpleSql_ = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(name_, simple.join(','), marks.join(','));
        insertSimpleWithIdSql_ = QStringLiteral("INSERT INTO %1(ID,%2) VALUES(?,%3)").arg(name_, simple.join(','), marks.join(','));
        updateSimpleSql_ = QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(name_, sets.join(','));
    }
}

int TableInfo::fieldIndex(const QString& name) const
{
    // Names mostly come spelled as declared (the wire's own JSON): found
    // without making a lower-case copy.
    if (auto it = byName_.constFind(name); it != byName_.constEnd())
        return it.value();
    // The fallback matches any spelling through the lower-cased key.
    return byLowerName_.value(name.toLower(), -1);
}

Model::Model(QString root, std::vector<const TableInfo*> tables)
    : root_(std::move(root)), tables_(std::move(tables))
{
    // Tables whose names differ only in case collide, and the later index wins.
    for (int i = 0; i < tableCount(); ++i)
        byLowerName_.insert(tables_[size_t(i)]->name().toLower(), i);
}

int Model::tableIndex(const QString& name) const
{
    return byLowerName_.value(name.toLower(), -1);
}

const TableInfo* Model::findTable(const QString& name) const
{
    const int i = tableIndex(name);
    return i < 0 ? nullptr : tables_[size_t(i)];
}

bool Model::hasAuthentication() const
{
    // Needs both tables; one alone counts as no authentication.
    return tableIndex(QStringLiteral("AuthUser")) >= 0 && tableIndex(QStringLiteral("AuthGroup")) >= 0;
}

}  // namespace orm
