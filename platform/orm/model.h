#pragma once

#include "platform/orm/fieldkind.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace orm {

struct FieldInfo {
    QString name;
    FieldKind kind;
    bool unique = false;  // a UNIQUE constraint under the column's own collation
};

// One table: its name and its columns in declaration order (the ID column,
// which every table has first, is not listed).
class TableInfo {
public:
    TableInfo(QString name, std::vector<FieldInfo> fields);

    const QString& name() const { return name_; }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    int fieldCount() const { return int(fields_.size()); }
    const FieldInfo& field(int i) const { return fields_[size_t(i)]; }
    // Index of a column, without regard to case; -1 when the table has none.
    // "ID" answers -1 too: it is not one of the declared columns.
    int fieldIndex(const QString& name) const;
    bool hasBlobs() const { return blobCount_ > 0; }

    // Generated SQL, made once.
    const QString& createSql() const { return createSql_; }
    // Columns that travel with the row (every kind but blobs), in order.
    const std::vector<int>& simpleFields() const { return simpleFields_; }
    // The same as a mask over every column.
    const std::vector<bool>& simpleMask() const { return simpleMask_; }
    // "SELECT ID,<simple columns> FROM <table>"
    const QString& selectSimpleSql() const { return selectSimpleSql_; }
    // "INSERT INTO <table>(<simple columns>) VALUES(?,...)"
    const QString& insertSimpleSql() const { return insertSimpleSql_; }
    // "INSERT INTO <table>(ID,<simple columns>) VALUES(?,...)"
    const QString& insertSimpleWithIdSql() const { return insertSimpleWithIdSql_; }
    // "UPDATE <table> SET <simple columns>=? WHERE ID=?"
    const QString& updateSimpleSql() const { return updateSimpleSql_; }
    // "<selectSimpleSql> WHERE ID=?" and "DELETE FROM <table> WHERE ID=?"
    const QString& selectByIdSql() const { return selectByIdSql_; }
    const QString& deleteByIdSql() const { return deleteByIdSql_; }
    // For a blob column i: "SELECT <column> FROM <table> WHERE ID=?" and
    // "UPDATE <table> SET <column>=? WHERE ID=?"; empty for other columns.
    const QString& selectBlobSql(int i) const { return selectBlobSql_[size_t(i)]; }
    const QString& updateBlobSql(int i) const { return updateBlobSql_[size_t(i)]; }
    // For a column i: `,"<column>":`, the way it opens in the row's JSON object.
    const QByteArray& jsonKey(int i) const { return jsonKeys_[size_t(i)]; }

private:
    QString name_;
    std::vector<FieldInfo> fields_;
    QHash<QString, int> byLowerName_;
    QHash<QString, int> byName_;  // as declared
    int blobCount_ = 0;
    std::vector<int> simpleFields_;
    std::vector<bool> simpleMask_;
    QString createSql_, selectSimpleSql_, insertSimpleSql_, insertSimpleWithIdSql_, updateSimpleSql_;
    QString selectByIdSql_, deleteByIdSql_;
    std::vector<QString> selectBlobSql_, updateBlobSql_;
    std::vector<QByteArray> jsonKeys_;
};

// A set of tables under one URI root. The order of the tables is the model's
// table index, on which the access-rights texts depend.
class Model {
public:
    Model(QString root, std::vector<const TableInfo*> tables);

    const QString& root() const { return root_; }
    int tableCount() const { return int(tables_.size()); }
    const TableInfo& table(int index) const { return *tables_[size_t(index)]; }
    // Index of a table by name, without regard to case; -1 when unknown.
    int tableIndex(const QString& name) const;
    const TableInfo* findTable(const QString& name) const;

    // Whether the model carries the user and group tables; a database opened
    // with such a model gets the built-in groups and accounts when it creates them.
    bool hasAuthentication() const;

    // The digest the user table keeps for a password; the database uses it for
    // the built-in accounts it creates and for logins by password.
    using DigestFunction = std::function<QString(const QString& password)>;
    void setPasswordDigest(DigestFunction f) { digest_ = std::move(f); }
    QString passwordDigest(const QString& password) const { return digest_ ? digest_(password) : password; }

private:
    DigestFunction digest_;
    QString root_;
    std::vector<const TableInfo*> tables_;
    QHash<QString, int> byLowerName_;
};

}  // namespace orm
