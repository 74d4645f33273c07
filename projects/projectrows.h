#pragma once

// What every grid of the project editor shares: the people its person
// columns choose from, and the two writes of the save (delete the stored
// rows removed in the window, add or update one row). The writes run inside
// the editor's one transaction and only say whether they were refused.

#include <QList>
#include <QString>

namespace orm {
class Record;
class RestClient;
}  // namespace orm

namespace qvprojects {

struct TPerson {
    QString name;
    qint64 id = 0;
};
using TPeople = QList<TPerson>;

// The person's full name; empty when the ID is not in the list.
QString PersonName(const TPeople& people, qint64 id);
bool HasPerson(const TPeople& people, qint64 id);
// The ID when the person is in the list, else -1 ("nobody").
qint64 PersonOrNobody(const TPeople& people, qint64 id);

// Deletes stored rows of the project by ID; projectColumn names the table's
// column of the project ID. False when the delete was refused.
bool DeleteProjectRows(orm::RestClient& client, const QString& table, const QString& projectColumn,
                       const QList<qint64>& ids, qint64 projectId);
// Adds the record (id 0 or less) or updates the row with that ID; answers
// the row's ID, 0 when refused.
qint64 WriteProjectRow(orm::RestClient& client, orm::Record& record, qint64 id);

}  // namespace qvprojects
