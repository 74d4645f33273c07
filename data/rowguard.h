#pragma once

// Keeps an editor from saving over another user's change of its item.
//
// An editor remembers the version of its item's main row (a digest of every
// value the stored row holds, its modification stamp among them, read from
// the server) as it loads it. Its save then begins with Check, inside the
// save's transaction: the server sets the row's modification stamp only
// while the row still has the remembered version, and refuses otherwise, so
// the comparison and the write happen in one step on the server with no
// other write in between, over HTTP as in-process. The stamp set by Check
// makes every save of an editor a change of its main row, also one that
// writes only child rows (a project's tasks), so other editors of the same
// item see it. The save ends with Seal (the version it leaves, read inside
// the same transaction) and, once committed, Committed: the editor's own
// earlier save (Apply, then OK) is never another user's change.
//
// A stored child row loaded with the item that another user deleted makes
// the save's write of it fail; the editor then finds the row gone and tells
// the guard (NoteRowGone), so the save counts as stopped by another user's
// change, never as a lost connection.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QDialog;

namespace orm {
class RestClient;
class TableInfo;
}  // namespace orm

// Why the guard stopped a save: the item changed or lost a child row, or
// its main row is gone.
enum class TGuardStop { None, Changed, Deleted };

class TRowGuard {
public:
    explicit TRowGuard(const orm::TableInfo& table) : table_(&table) {}

    const orm::TableInfo& Table() const { return *table_; }
    // The stored item's ID, also when its version could not be read; 0 for
    // a new item until its first save is committed.
    qint64 Id() const { return id_; }
    bool Holds() const { return !version_.isEmpty(); }

    // Reads the stored row's version; call it before the editor reads the row
    // itself, so that a change landing between the two reads shows as a
    // change at the save, never as none. When it cannot be read (a peer that
    // knows no versions, a failed read) the guard holds nothing and the save
    // checks nothing: the editor's own read tells whether the item is there.
    void Remember(orm::RestClient& client, qint64 id);
    // A new item: nothing stored to guard yet.
    void Forget();
    // Remember found no such row: another user deleted the item before the
    // editor could read it (the server answered 404, not a failed request).
    bool Gone() const { return gone_; }

    // The first step of a save, inside its transaction (see the file
    // comment). True when the guard holds nothing. False when the row was
    // changed or is gone (Stop() says which) or the request failed.
    bool Check(orm::RestClient& client);
    // The last step of a save, inside its transaction: reads the version the
    // save leaves on row `id` (the new ID of an item saved for the first time).
    // A peer that knows no versions answers the row without one: the save
    // stands, and the next one checks nothing. False when the read failed.
    bool Seal(orm::RestClient& client, qint64 id);
    // After the commit: the sealed version is the one remembered.
    void Committed();

    // After a failed save: a stored child row the editor loaded is gone, so
    // the item counts as changed by another user.
    void NoteRowGone() { stop_ = TGuardStop::Changed; }

    // Why the last save stopped; None when it was not the guard (a failed
    // write, a lost connection). Cleared by Check and Remember.
    TGuardStop Stop() const { return stop_; }

private:
    const orm::TableInfo* table_;
    qint64 id_ = 0;
    QByteArray version_;
    QByteArray sealed_;
    qint64 sealedId_ = 0;
    TGuardStop stop_ = TGuardStop::None;
    bool gone_ = false;
};

// What an editor's window does after its save failed: when the guard stopped
// it, asks "This item was changed by another user after you opened it." with
// Reload and Cancel, or says that the item was deleted by another user, and
// answers Changed / Deleted; None when the guard did not stop the save (the
// window reports the failure as before). `reload` is set when the user chose
// Reload: the window then loads the stored item again; otherwise it keeps
// what was typed.
//
// A window that is never translated (the hidden movements' editor) passes
// its own fixed texts; the others take the message catalogue's.
struct TGuardTexts {
    QString changed;  // MSG_ITEMCHANGED
    QString deleted;  // MSG_ITEMDELETED
    QString gone;     // MSG_ITEMNOLONGEREXISTS
};
TGuardStop AskAfterStoppedSave(const TRowGuard& guard, const QString& caption, bool* reload,
                               const TGuardTexts* texts = nullptr);

// What an editor does when its read of the item failed: when the guard's
// Remember found the item gone (another user deleted it), says "The selected
// item no longer exists: another user deleted it.", closes `editor` as
// cancelled once its window is up (nothing is written) and answers true; the
// page that opened it reloads when it closes. False, and nothing done, for
// any other failure.
// What an editor does after its save failed: the one rule of every editor
// that saves a stored item. The guard's Deleted is said as
// AskAfterStoppedSave says it (Kept). A save that found the item's own row
// gone all the same -- the guard held nothing (a peer that knows no
// versions, a failed Remember), the row went after the guard's check, or a
// loaded child row's loss was noted while the item itself is gone too --
// says "The selected item no longer exists: another user deleted it." and
// calls `close`, which closes the editor as cancelled (Closed): the save's
// transaction is already rolled back, nothing more is written, and the page
// that opened the editor reloads. Whether the item's row is gone is asked of
// the server (one read of its version) whenever the failure names a missing
// row or the guard counts the item as changed; a missing row that is not the
// item's own (a child row another user deleted) counts as a change: Reload
// or Kept, as AskAfterStoppedSave asks. Any other failure is left to the
// caller to report (Other), so a window with texts of its own keeps them.
enum class TFailedSave { Other, Reload, Kept, Closed };
TFailedSave AfterFailedSave(TRowGuard& guard, orm::RestClient* client, const QString& caption,
                            const std::function<void()>& close, const TGuardTexts* texts = nullptr);

// AfterFailedSave for an editor window: Closed rejects `editor`, Reload calls
// `reload` (the window loads the stored item again), and any other failure
// is reported as ReportFailure says it.
TFailedSave EndFailedSave(TRowGuard& guard, orm::RestClient* client, QDialog& editor, const QString& caption,
                          const std::function<void()>& reload);

bool CloseWhenItemGone(const TRowGuard& guard, QDialog& editor, const QString& caption,
                       const TGuardTexts* texts = nullptr);
