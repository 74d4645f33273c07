#pragma once

// IDs that travel to the record services as bound values: "?" placeholders
// in the condition and the IDs beside them, a chunk at a time, so that the
// condition and the request's address stay well below what SQLite and the
// HTTP server take.

#include <QList>
#include <QString>
#include <QVariantList>

inline constexpr int kBoundIdChunk = 200;

// "?,?,?" for three values.
inline QString SqlPlaceholders(qsizetype count)
{
    QString p;
    p.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        p += i ? QStringLiteral(",?") : QStringLiteral("?");
    return p;
}

inline QVariantList BoundIds(const QList<qint64>& ids)
{
    QVariantList values;
    values.reserve(ids.size());
    for (qint64 id : ids)
        values << id;
    return values;
}

