#pragma once

// The notes page of the tools notebook: the tree of folders and notes under
// the fixed root on the left, the program's one rich-text editor on the
// right. A click on a note loads it into the editor; the page remembers
// which note the editor holds, and the text is only ever saved into that
// note, whatever row is selected by then. Before anything clears a changed
// editor (focus leaving it for another part of the main window, a click in
// the tree, the database's close, the program's end) the page asks once
// whether to save. InstallNotesPage puts it in the main window in place of
// the designed placeholder.

#include "frame/gridpage.h"
#include "data/records.h"
#include "data/rowguard.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>

class QTreeWidgetItem;
class TRichEditorForm;

namespace Ui {
class TNotesPage;
}

class TNotesPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    explicit TNotesPage(TGridPageContext context, QWidget* parent = nullptr);
    ~TNotesPage() override;

    // The embedded editor (FNoteEditor).
    TRichEditorForm* NoteEditor() const { return editor_; }

    // Rebuilds the tree from slot 10 when its rows changed or when forced;
    // the selected row is found again by its ID. The editor is not touched.
    void LoadNotes(bool force);
    // A click on a row: asks to save a changed editor first; then the editor
    // shows the clicked note, or nothing for the root or a folder. A save
    // that failed keeps the editor as it was and loads nothing.
    void grdNotesCellClick(QTreeWidgetItem* item);
    // The focus left the editor's panel: a changed text is offered for saving.
    void pnlNoteEditorExit();

    enum class SaveResult { Nothing, Saved, Declined, Refused, Failed };
    // Asks whether to save the changed text into the loaded note and does so
    // on Yes. Refused by the gate: the text stays changed. A failed write
    // shows its message and keeps the text changed. No: the change is let go.
    // A text typed and taken back again is no change: nothing is asked and
    // the note stays as stored.
    SaveResult SaveCurrentNote();
    // Before the database closes or the program ends: asks for a changed
    // text, then empties the editor and forgets the note.
    void Leave();

    void btnNoteAddClick();
    void mnuNoteAddNodeClick();
    void mnuNoteAddItemClick();
    void btnNoteDeleteClick();
    void btnNoteSearchClick();
    void btnNoteSearchClearClick();

    // The note the editor holds (-1: none).
    qint64 LoadedNoteId() const { return loadedId_; }
    // The rows in shown order, the root first; the row of an ID (null: none).
    QList<QTreeWidgetItem*> Rows() const;
    QTreeWidgetItem* RowOfId(qint64 id) const;
    // Selects a row without loading it.
    void SelectId(qint64 id);
    // The ID of the selected row; nothing selected counts as none (-2).
    qint64 SelectedId() const;

    void ApplyTranslation() override;

private:
    QTreeWidgetItem* Selected() const;
    QTreeWidgetItem* TargetFolder() const;
    void UpdateButtons();
    // An add that wrote nothing: the message, then the tree as stored.
    void AddFailed();
    // Empties the editor, forgets the note and makes the editor read-only.
    void ForgetNote();
    void FocusChanged(QWidget* old, QWidget* now);
    orm::RestClient* Client() const;
    bool Granted(int code) const;

    TGridPageContext context_;
    std::unique_ptr<Ui::TNotesPage> ui;
    TRichEditorForm* editor_ = nullptr;
    QList<QIcon> icons_;
    qint64 loadedId_ = -1;
    TRowGuard guard_{TSQLNotes::info()};  // the loaded note's row as read
    bool asking_ = false;
};

TNotesPage* InstallNotesPage(TPageContext& window);
