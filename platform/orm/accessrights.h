#pragma once

#include <QBitArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace orm {

class Model;

// What a group may do: per table of the model (by table index) read, add,
// update and delete, and whether it may call services. Kept in
// AuthGroup.AccessRights as text of the form
//   "services=1;read=0-28;add=2-28;update=2-28;delete=2-28"
// where each list holds table indexes and ranges, comma-separated.
class AccessRights {
public:
    enum Verb { Read = 0, Add = 1, Update = 2, Delete = 3 };

    explicit AccessRights(int tableCount = 0);

    bool services = false;

    bool allows(Verb verb, int tableIndex) const;
    void set(Verb verb, int tableIndex, bool allowed);
    void setAll(Verb verb, bool allowed);

    QString toText() const;
    // Unknown keys are ignored; indexes beyond the table count are dropped.
    static AccessRights fromText(const QString& text, int tableCount);

    // The rights of the four built-in groups for a model with user tables.
    static AccessRights admin(const Model& m);
    static AccessRights supervisor(const Model& m);
    static AccessRights user(const Model& m);
    static AccessRights guest(const Model& m);

    bool operator==(const AccessRights& o) const { return services == o.services && bits_ == o.bits_; }

private:
    int tableCount_;
    // [verb * tableCount_ + table]; shared between copies until one
    // changes, since every request takes a copy of its session's rights.
    QBitArray bits_;
};

// What one account may reach of each table on top of its group's rights, for
// servers that narrow some accounts further (by table index): a table is read
// whole, or only some of its columns, or not at all; it is written or not.
// One row of one table may be the account's own: read whole, and updated but
// for some fixed columns when that is allowed. A table may also take new rows
// only when one column holds that own row's ID (the account's own records in
// a table of other users' records). The group's rights still apply.
class TableReach {
public:
    explicit TableReach(int tableCount = 0);

    void allowRead(int tableIndex);
    void allowColumn(int tableIndex, const QString& column);
    void allowWrite(int tableIndex);
    void setOwnRow(int tableIndex, qint64 id, bool writable, const QStringList& fixedColumns);
    // New rows of the table whose `column` is the own row's ID.
    void allowOwnAdd(int tableIndex, const QString& column);

    bool readsAll(int tableIndex) const;
    // A column of a table; the empty name asks whether the table may be
    // looked at at all (count(*) reads no column), which any readable
    // column allows.
    bool readsColumn(int tableIndex, const QString& column) const;
    bool writes(int tableIndex) const;
    // Whether the table takes some new rows: every row, or the account's own.
    bool addsSome(int tableIndex) const { return writes(tableIndex) || addsOwnOnly(tableIndex); }
    bool addsOwnOnly(int tableIndex) const;
    // Whether this new row (column name -> value) may be added.
    bool addsRow(int tableIndex, const QVariantMap& values) const;
    bool readsRow(int tableIndex, qint64 id) const { return readsAll(tableIndex) || isOwnRow(tableIndex, id); }
    bool isOwnRow(int tableIndex, qint64 id) const { return tableIndex == ownTable_ && id == ownRow_ && id > 0; }
    // Whether the own row may be updated with these columns: never one of
    // the fixed ones, even where the table is written.
    bool updatesOwnRow(int tableIndex, qint64 id, const QStringList& columns) const;

private:
    struct Table {
        bool readAll = false;
        bool write = false;
        QSet<QString> columns;  // lower-cased
        QString ownAddColumn;   // lower-cased; empty: no own rows
    };
    std::vector<Table> tables_;
    int ownTable_ = -1;
    qint64 ownRow_ = 0;
    bool ownRowWritable_ = false;
    QSet<QString> ownRowFixed_;  // lower-cased
};

}  // namespace orm
