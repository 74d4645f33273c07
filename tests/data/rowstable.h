#pragma once

// A one-table model whose rows show when they are read half written: B is
// always -A and Body, long enough to span overflow pages, is made from A.
// Shared by the concurrency and crash tests of the database file.

#include "data/pagecipher.h"
#include "platform/orm/database.h"
#include "platform/orm/model.h"

#include <QString>

namespace qvtest {

inline const orm::TableInfo& rowsTable()
{
    static const orm::TableInfo t(QStringLiteral("Rows"), {{QStringLiteral("A"), orm::FieldKind::Integer},
                                                           {QStringLiteral("B"), orm::FieldKind::Integer},
                                                           {QStringLiteral("Body"), orm::FieldKind::RawUTF8}});
    return t;
}

inline const orm::Model& rowsModel()
{
    static const orm::Model m(QStringLiteral("root"), {&rowsTable()});
    return m;
}

// 1500 bytes that only `a` gives.
inline QString rowBody(qint64 a) { return QString::number(a).append('|').repeated(300).left(1500); }

// An empty password opens a plain file.
inline orm::Database::Options rowsOptions(const QString& password)
{
    return password.isEmpty() ? orm::Database::Options() : DatabaseOptionsForPassword(password);
}

}  // namespace qvtest
