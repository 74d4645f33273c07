/*
 * Turns the Notes table into tree rows and writes folders and notes. BuildNoteRows lets
 * qvtree::TTree arrange the rows from the ID and Parent columns, and gives a fixed Root row to the
 * one node with no source record. Adds go through qvwrites::AddUnderFolder, and saves and deletes
 * through client calls. SaveNote and ReadNote share a TRowGuard with the caller, so a save can
 * notice a row changed since it was read.
 */
#include "records/noteslogic.h"

#include "frame/tablewrites.h"
#include "records/treebuilder.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"

namespace qvnotes {

namespace {

qint64 addRow(orm::RestClient& client, qint64 parent, int kind, const QString& title)
{
    TSQLNotes row;
    // The record stores the parent as a 32-bit value; -1 stands for the top level, as in the
    // header.
    row.Parent = qint32(parent);
    row.Kind = kind;
    row.Title = title;
    return qvwrites::AddUnderFolder(client, row, parent);
}

}  // namespace

QString NotesSql()
{
    return QStringLiteral("SELECT Notes.ID, Notes.Parent, Notes.Kind, Notes.Title FROM Notes");
}

QList<TNoteRow> BuildNoteRows(const orm::ResultTable& table)
{
    // Columns are read by position, in NotesSql's select order.
    enum { cID, cParent, cKind, cTitle, cCount };
    QList<TNoteRow> rows;
    TNoteRow root;
    root.letter = QLatin1Char('N');
    root.image = imgRoot;
    root.title = QStringLiteral("Root");
    // With too few columns, only the root row is answered, so the grid still has its top item.
    if (table.columnCount() < cCount) {
        rows << root;
        return rows;
    }
    const qvtree::TTree tree = qvtree::TTree::FromColumns(table, cID, cParent);
    rows.reserve(tree.size());
    for (const qvtree::TTreeNode& node : tree.nodes()) {
        // A node with no source row is the tree's root, and it takes the fixed Root row.
        if (node.source < 0) {
            rows << root;
            continue;
        }
        const int r = node.source;
        TNoteRow row;
        row.id = node.id;
        row.parent = tree.nodes()[node.parent].id;
        switch (table.column(cKind).int64(r)) {
        case kFolder:
            row.letter = QLatin1Char('N');
            row.image = imgFolder;
            row.title = table.column(cTitle).text(r);
            break;
        case kNote:
            row.letter = QLatin1Char('E');
            row.image = imgNote;
            row.title = table.column(cTitle).text(r);
            break;
        default:
            break;  // a row of another kind shows its ID only
        }
        rows << row;
    }
    return rows;
}

qint64 AddFolder(orm::RestClient& client, qint64 parent, const QString& title)
{
    return addRow(client, parent, kFolder, title);
}

qint64 AddNote(orm::RestClient& client, qint64 parent) { return addRow(client, parent, kNote, QStringLiteral("NEW")); }

bool SaveNote(orm::RestClient& client, qint64 id, const QString& rtf, const QString& text, TRowGuard* guard)
{
    const orm::TableInfo& table = TSQLNotes::info();
    TSQLNotes note;
    note.ID = id;
    note.Note = rtf;
    note.Text = text;
    // A non-positive ID answers false before any transaction begins.
    if (id <= 0 || !client.transactionBegin(table))
        return false;
    // An update of a row that is gone fails: the text is never written
    // into a new row.
    const bool ok = (!guard || guard->Check(client))
                 && client.update(note, {QStringLiteral("Note"), QStringLiteral("Text")})
                 && (!guard || guard->Seal(client, id));
    // FinishTransaction gets ok and answers whether the whole write took. The guard is told
    // Committed only after that.
    if (!qvwrites::FinishTransaction(client, table, ok))
        return false;
    if (guard)
        guard->Committed();
    return true;
}

std::optional<QString> ReadNote(orm::RestClient& client, qint64 id, TRowGuard* guard)
{
    TSQLNotes note;
    // Remember runs before the retrieve, and it still runs even when the retrieve then fails.
    if (guard)
        guard->Remember(client, id);
    if (!client.retrieve(id, note))
        return std::nullopt;
    return note.Note;
}

bool DeleteFolder(orm::RestClient& client, qint64 id)
{
    return qvwrites::DeleteSubtree(client, TSQLNotes::info(), id);
}

bool DeleteNote(orm::RestClient& client, qint64 id) { return client.remove(TSQLNotes::info(), id); }

}  // namespace qvnotes
