/*
 * Small helpers shared by the project editor's grids: linear searches of a people list by ID, a
 * delete of project rows split into bounded statements, and a single add-or-update write of a
 * record. Each write answers only whether the client accepted it.
 */
#include "projects/projectrows.h"

#include "frame/boundids.h"
#include "platform/orm/restclient.h"

namespace qvprojects {

QString PersonName(const TPeople& people, qint64 id)
{
    for (const TPerson& p : people)
        if (p.id == id)
            return p.name;
    return QString();
}

bool HasPerson(const TPeople& people, qint64 id)
{
    // Unlike PersonName, an ID of 0 or less is never found, even if the list holds such an ID.
    if (id <= 0)
        return false;
    for (const TPerson& p : people)
        if (p.id == id)
            return true;
    return false;
}

qint64 PersonOrNobody(const TPeople& people, qint64 id) { return HasPerson(people, id) ? id : -1; }

bool DeleteProjectRows(orm::RestClient& client, const QString& table, const QString& projectColumn,
                       const QList<qint64>& ids, qint64 projectId)
{
    // Each statement binds at most kBoundIdChunk IDs. With a chunk of 100, 250 IDs run three
    // deletes of 100, 100 and 50. An empty list runs none and gives true.
    for (qsizetype from = 0; from < ids.size(); from += kBoundIdChunk) {
        const QList<qint64> chunk = ids.mid(from, kBoundIdChunk);
        QVariantList values = BoundIds(chunk);
        // The project ID is bound last, matching the final placeholder after the ID list.
        values << projectId;
        // Chunks already deleted stay deleted when a later one is refused.
        if (!client.recordsDelete(table,
                                  QStringLiteral("ID IN (") + SqlPlaceholders(chunk.size()) + QStringLiteral(") AND ")
                                      + projectColumn + QStringLiteral(" = ?"),
                                  values))
            return false;
    }
    return true;
}

qint64 WriteProjectRow(orm::RestClient& client, orm::Record& record, qint64 id)
{
    if (id > 0) {
        record.ID = id;
        return client.update(record) ? id : 0;
    }
    // The ID is reset so that a record holding an old ID is added as a new row.
    record.ID = 0;
    const qint64 added = client.add(record);
    return added > 0 ? added : 0;
}

}  // namespace qvprojects
