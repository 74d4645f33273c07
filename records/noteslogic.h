#pragma once

// The notes tree without its windows: the list query of slot 10, the rows of
// the tree grid, and the writes of folders and notes. A note's text is
// written only into the note it was loaded from, by ID, and only its two
// text columns: never its title, its folder or another row.

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace orm {
class ResultTable;
class RestClient;
}  // namespace orm

class TRowGuard;

namespace qvnotes {

// Kind of a Notes row.
enum : int { kFolder = 0, kNote = 1 };
// PasswordTreeImageList: 0 root, 1 folder, 2 note.
enum : int { imgRoot = 0, imgFolder = 1, imgNote = 2 };

// The list query of slot 10; the notes' texts stay in the database.
QString NotesSql();

// One row of the notes grid.
struct TNoteRow {
    qint64 id = -1;
    qint64 parent = -1;  // the parent row's ID; -1 under the root (and for the root)
    QChar letter;        // "N" root and folders, "E" notes, none for a row of another kind
    int image = -1;
    QString title;
};
// The root "Root" first, then every row whose folders lead to it, each
// under its folder, siblings by ID.
QList<TNoteRow> BuildNoteRows(const orm::ResultTable& table);

// A new folder (kind kFolder) or note (kNote, titled "NEW", empty texts)
// under parent (-1: the top), in a transaction that first checks that the
// folder is still there; its ID, 0 when the folder is gone or the add
// failed, and nothing was kept.
qint64 AddFolder(orm::RestClient& client, qint64 parent, const QString& title);
qint64 AddNote(orm::RestClient& client, qint64 parent);

// The RTF and plain text of note `id`, in a transaction; false when the
// write failed or the note is gone (nothing written). With a guard, a note
// another user changed or deleted since it was read is not written.
bool SaveNote(orm::RestClient& client, qint64 id, const QString& rtf, const QString& text, TRowGuard* guard = nullptr);

// The stored RTF of a note; nothing when it cannot be read. A guard
// remembers the row as read.
std::optional<QString> ReadNote(orm::RestClient& client, qint64 id, TRowGuard* guard = nullptr);

// A folder with everything below it at any depth, in one transaction; a
// cycle below it ends the walk. False when a step failed (nothing deleted).
bool DeleteFolder(orm::RestClient& client, qint64 id);
bool DeleteNote(orm::RestClient& client, qint64 id);

}  // namespace qvnotes
