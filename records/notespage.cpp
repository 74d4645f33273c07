/*
 * Runs the notes page: a tree of folders and notes, and a rich-text editor that shows one loaded
 * note at a time. LoadNotes rebuilds the tree from the page query cache; adds and deletes change
 * it in place, and the selected row is tracked by ID so a reload keeps it. loadedId_ names the
 * note in the editor, and guard_ holds its read so SaveCurrentNote can refuse to overwrite a row
 * changed elsewhere. Leaving the editor, clicking another row and leaving the page all pass a
 * modified text through SaveCurrentNote. asking_ stops the focus changes caused by its own message
 * boxes from asking a second time.
 */
#include "records/notespage.h"

#include "records/folderpages.h"
#include "records/noteslogic.h"
#include "richedit/richedit.h"
#include "richedit/richeditorform.h"
#include "data/messages.h"
#include "frame/icons.h"
#include "frame/listpage.h"
#include "frame/pagecontext.h"
#include "frame/pagehost.h"
#include "frame/waitcursor.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"

#include "ui_notespage.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QTreeWidgetItemIterator>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");
constexpr int kWriteNotes = 91;

// The ID and kind-letter columns are hidden; the title column carries the tree.
enum { clmNoteID, clmNoteKind, clmNoteTitle };

// The ID is kept as UserRole data. A null item answers -2, distinct from the root's -1; LoadNotes
// maps -2 to -1 before selecting.
qint64 idOf(const QTreeWidgetItem* item) { return item ? item->data(clmNoteID, Qt::UserRole).toLongLong() : -2; }
// A row counts as a note only by its kind letter "E".
bool isNote(const QTreeWidgetItem* item) { return item && item->text(clmNoteKind) == QLatin1String("E"); }

QTreeWidgetItem* makeItem(const qvnotes::TNoteRow& row, const QList<QIcon>& images)
{
    auto* item = new QTreeWidgetItem;
    item->setData(clmNoteID, Qt::UserRole, row.id);
    item->setText(clmNoteID, QString::number(row.id));
    // A row of unknown kind gets no letter, so it is never a note and never found by the letter
    // search.
    if (!row.letter.isNull())
        item->setText(clmNoteKind, QString(row.letter));
    item->setText(clmNoteTitle, row.title);
    // An image index outside the icon list leaves the row without an icon.
    if (row.image >= 0 && row.image < images.size())
        item->setIcon(clmNoteTitle, images[row.image]);
    return item;
}

// True when w is the ancestor itself; a null w is never inside.
bool inside(const QWidget* ancestor, const QWidget* w) { return w && (w == ancestor || ancestor->isAncestorOf(w)); }

}  // namespace

TNotesPage::TNotesPage(TGridPageContext context, QWidget* parent)
    : TranslatedWindow<QWidget>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TNotesPage>())
{
    ui->setupUi(this);
    for (const QPixmap& p : qvicons::PasswordTreeImageList())
        icons_ << QIcon(p);
    QTreeWidget* grid = ui->grdNotes;
    grid->setTreePosition(clmNoteTitle);
    grid->hideColumn(clmNoteID);
    grid->hideColumn(clmNoteKind);
    grid->header()->setSectionsMovable(false);
    // Even rows cream, counting from 0; the rows take the grid's colours,
    // the empty area below them the viewport's, white as the vault's.
    QPalette colours = grid->palette();
    colours.setColor(QPalette::Base, kListEvenRowColour);
    colours.setColor(QPalette::AlternateBase, Qt::white);
    grid->setPalette(colours);
    grid->setAlternatingRowColors(true);
    QPalette empty = grid->viewport()->palette();
    empty.setColor(QPalette::Base, Qt::white);
    grid->viewport()->setPalette(empty);
    ui->splNotes->setStretchFactor(0, 1);
    ui->splNotes->setStretchFactor(1, 2);
    ui->splNotes->setSizes({240, 520});

    editor_ = new TRichEditorForm(ui->pnlNoteEditor);
    // The editor shows its dialogs through the page's runModal.
    editor_->runModal = context_.runModal;
    ui->pnlNoteEditor->layout()->addWidget(editor_);
    // The page starts with no note loaded: loadedId_ is -1 and the editor is read-only.
    ForgetNote();

    ui->btnNoteSearch->setIcon(qvicons::standardIcon(*this, QStyle::SP_FileDialogContentsView));
    ui->btnNoteSearchClear->setIcon(qvicons::standardIcon(*this, QStyle::SP_LineEditClearButton));
    qvfolderpages::MakeAddMenu(*this, QStringLiteral("Note"), [this] { mnuNoteAddNodeClick(); },
                               [this] { mnuNoteAddItemClick(); });
    connect(ui->btnNoteAdd, &QPushButton::clicked, this, &TNotesPage::btnNoteAddClick);
    connect(ui->btnNoteDelete, &QPushButton::clicked, this, &TNotesPage::btnNoteDeleteClick);
    connect(ui->btnNoteSearch, &QToolButton::clicked, this, &TNotesPage::btnNoteSearchClick);
    connect(ui->edtNoteSearch, &QLineEdit::returnPressed, this, &TNotesPage::btnNoteSearchClick);
    connect(ui->btnNoteSearchClear, &QToolButton::clicked, this, &TNotesPage::btnNoteSearchClearClick);
    connect(grid, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { grdNotesCellClick(item); });
    // Focus changes across the whole application are watched, so leaving the editor panel can
    // trigger a save.
    connect(qApp, &QApplication::focusChanged, this, &TNotesPage::FocusChanged);

    // A lone Root row stands in the tree until the first load replaces it.
    qvnotes::TNoteRow rootRow;
    rootRow.letter = QLatin1Char('N');
    rootRow.image = qvnotes::imgRoot;
    rootRow.title = QStringLiteral("Root");
    grid->addTopLevelItem(makeItem(rootRow, icons_));
    ApplyTranslation();
}

TNotesPage::~TNotesPage() = default;

void TNotesPage::ApplyTranslation()
{
    TranslatedWindow<QWidget>::ApplyTranslation();
    const QStringList designed = {QStringLiteral("ID"), QStringLiteral("Kind"), QStringLiteral("Title")};
    ui->grdNotes->setHeaderLabels(TranslatedColumnTitles(objectName(), QStringLiteral("grdNotes"), designed));
}

orm::RestClient* TNotesPage::Client() const { return context_.client ? context_.client() : nullptr; }
// Without an access check, every code is granted.
bool TNotesPage::Granted(int code) const { return !context_.checkAccess || context_.checkAccess(code); }

void TNotesPage::LoadNotes(bool force)
{
    orm::RestClient* client = Client();
    if (!client || !context_.cache)
        return;
    const auto loaded = context_.cache->Load(TPageQueryCache::Notes, *client, qvnotes::NotesSql(), {}, force);
    // Nothing is rebuilt when the load failed or the cache needs no rebuild; the tree stays as
    // shown.
    if (!loaded.ok || !loaded.rebuild)
        return;
    const orm::ResultTable* table = context_.cache->Table(TPageQueryCache::Notes);
    if (!table)
        return;
    // The selection is read before clear, so it can be restored afterwards.
    const qint64 remembered = SelectedId();
    QTreeWidget* grid = ui->grdNotes;
    grid->setUpdatesEnabled(false);
    grid->clear();
    QHash<qint64, QTreeWidgetItem*> items;
    QTreeWidgetItem* root = nullptr;
    // The first row becomes the root. Each later row goes under the item of its parent ID, or
    // under the root when no item with that ID was made before it.
    for (const qvnotes::TNoteRow& row : qvnotes::BuildNoteRows(*table)) {
        QTreeWidgetItem* item = makeItem(row, icons_);
        if (!root)
            root = item;
        else
            items.value(row.parent, root)->addChild(item);
        items.insert(row.id, item);
    }
    if (root)
        grid->addTopLevelItem(root);
    grid->expandAll();
    grid->setUpdatesEnabled(true);
    // The row is found again by its ID: a reload may have moved it.
    SelectId(remembered >= -1 ? remembered : -1);
    UpdateButtons();
}

QList<QTreeWidgetItem*> TNotesPage::Rows() const
{
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItemIterator it(ui->grdNotes); *it; ++it)
        rows << *it;
    return rows;
}

QTreeWidgetItem* TNotesPage::RowOfId(qint64 id) const
{
    // Linear search through every item of the tree, at any depth.
    for (QTreeWidgetItemIterator it(ui->grdNotes); *it; ++it)
        if (idOf(*it) == id)
            return *it;
    return nullptr;
}

void TNotesPage::SelectId(qint64 id)
{
    QTreeWidgetItem* item = RowOfId(id);
    // An ID that is not found falls back to the first top-level item, the Root.
    if (!item)
        item = ui->grdNotes->topLevelItem(0);
    ui->grdNotes->setCurrentItem(item);
    if (item)
        ui->grdNotes->scrollToItem(item);
}

QTreeWidgetItem* TNotesPage::Selected() const
{
    const QModelIndex shown = ShownIndex(*ui->grdNotes);
    return shown.isValid() ? ui->grdNotes->itemFromIndex(shown) : nullptr;
}

qint64 TNotesPage::SelectedId() const { return idOf(Selected()); }

QTreeWidgetItem* TNotesPage::TargetFolder() const
{
    QTreeWidgetItem* item = Selected();
    // Adds go into the selected folder, or into the folder of a selected note. The result is null
    // when nothing is selected.
    return isNote(item) ? item->parent() : item;
}

void TNotesPage::UpdateButtons()
{
    const QTreeWidgetItem* item = Selected();
    // The first argument is false for the Root and when nothing is selected.
    ui->btnNoteDelete->setEnabled(ListCommands(item && item->parent(), false).remove);
}

void TNotesPage::ForgetNote()
{
    loadedId_ = -1;
    editor_->Clear();
    editor_->SetEditable(false);
}

// ---- the editor ------------------------------------------------------------------

TNotesPage::SaveResult TNotesPage::SaveCurrentNote()
{
    // asking_ blocks re-entry while one of this function's question boxes is open.
    if (asking_ || !editor_->Modified)
        return SaveResult::Nothing;
    // Typed and taken back: the note stays as stored, byte for byte (the
    // editor would write its RTF and plain text its own way).
    if (!editor_->DiffersFromLoaded()) {
        editor_->Modified = false;
        return SaveResult::Nothing;
    }
    // Refused keeps Modified set, so the text stays in the editor unsaved.
    if (!Granted(kWriteNotes))
        return SaveResult::Refused;
    orm::RestClient* client = Client();
    // With no loaded note or no client there is nothing to save, and Modified stays set.
    if (loadedId_ <= 0 || !client)
        return SaveResult::Nothing;
    asking_ = true;
    const MessageButton answer = qvi18n::prompter().message(kCaption, MSG_TEXTCHANGED, MessageKind::Confirmation,
                                                            MessageButton::Yes | MessageButton::No);
    asking_ = false;
    // No only drops the change flag. The typed text stays shown until the editor is cleared or
    // reloaded.
    if (answer != MessageButton::Yes) {
        editor_->Modified = false;
        return SaveResult::Declined;
    }
    bool saved = false;
    {
        WaitCursor wait;
        // The guard was filled by ReadNote when the note loaded, so a note changed elsewhere since
        // then is not overwritten.
        saved = qvnotes::SaveNote(*client, loadedId_, editor_->Rtf(), editor_->PlainText(), &guard_);
    }
    if (!saved) {
        // asking_ stays set across AfterFailedSave and the report, so the boxes they show do not
        // start another save through FocusChanged.
        asking_ = true;
        // A note found gone leaves the editor empty and the tree, which
        // reloads once the change of row that may have called this is over.
        const TFailedSave after = AfterFailedSave(guard_, client, kCaption, [this] {
            ForgetNote();
            QTimer::singleShot(0, this, [this] { LoadNotes(false); });
        });
        // Only TFailedSave::Other gets the general write-failure report here.
        if (after == TFailedSave::Other)
            qvfolderpages::ReportWriteFailed(Client());
        asking_ = false;
        // On Reload the note is read again, which also renews the guard, and its stored text
        // replaces the typed text.
        if (after == TFailedSave::Reload) {
            if (const std::optional<QString> rtf = qvnotes::ReadNote(*client, loadedId_, &guard_)) {
                editor_->LoadRtf(*rtf);
                editor_->Modified = false;
            }
        }
        // Failed makes a row click put the selection back on the loaded note.
        return SaveResult::Failed;
    }
    editor_->Modified = false;
    return SaveResult::Saved;
}

void TNotesPage::pnlNoteEditorExit()
{
    if (editor_->Modified)
        SaveCurrentNote();
}

void TNotesPage::FocusChanged(QWidget* old, QWidget* now)
{
    // Acts only when focus leaves the editor panel for a widget outside it, and never while a
    // question is open.
    if (asking_ || !now || !inside(ui->pnlNoteEditor, old) || inside(ui->pnlNoteEditor, now))
        return;
    // Only a move to another part of this window: the editor's own dialogs
    // and menus are windows of their own.
    if (now->window() != window())
        return;
    // A press on a row asks in the click itself, before the row loads.
    const bool pressed = QGuiApplication::mouseButtons() & Qt::LeftButton;
    if (inside(ui->grdNotes, now) && pressed)
        return;
    // The target is held weakly because it can be destroyed while the question is open. The cursor
    // point is taken now, in the target's own coordinates.
    const QPointer<QWidget> target(now);
    const QPoint at = now->mapFromGlobal(QCursor::pos());
    pnlNoteEditorExit();
    // The press that moved the focus reaches its control after the question,
    // whose box took the release meanwhile: the control gets a release of its
    // own, so the click (another page's link, a button) is carried out.
    if (pressed && target && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // If the cursor is no longer over the target, the release goes to the target's centre so
        // it still lands inside.
        const QPoint local = target->rect().contains(at) ? at : target->rect().center();
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local,
                                                            target->mapToGlobal(local), Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
    }
}

void TNotesPage::grdNotesCellClick(QTreeWidgetItem* item)
{
    // Only a failed save keeps the old row; Saved, Refused, Declined and Nothing all go on to the
    // clicked row.
    if (editor_->Modified && SaveCurrentNote() == SaveResult::Failed) {
        // The text stays where it is; the row of its note is selected again.
        if (QTreeWidgetItem* loaded = RowOfId(loadedId_))
            ui->grdNotes->setCurrentItem(loaded);
        return;
    }
    if (!item) {
        UpdateButtons();
        return;
    }
    // The editor is emptied before the read, so a failed read leaves it blank and read-only.
    ForgetNote();
    UpdateButtons();
    // The Root, folders and rows of unknown kind load nothing.
    if (!item->parent() || !isNote(item))
        return;
    orm::RestClient* client = Client();
    if (!client)
        return;
    const qint64 id = idOf(item);
    // ReadNote renews guard_ for this note before the text is shown.
    const std::optional<QString> rtf = qvnotes::ReadNote(*client, id, &guard_);
    if (!rtf) {
        // A note another user deleted is said to be gone and leaves the tree;
        // the reload waits until this change of row is over.
        if (guard_.Gone()) {
            qvi18n::prompter().message(kCaption, MSG_ITEMNOLONGEREXISTS, MessageKind::Warning);
            QTimer::singleShot(0, this, [this] { LoadNotes(false); });
        }
        return;
    }
    editor_->LoadRtf(*rtf);
    // loadedId_ is set only after the text is in the editor.
    loadedId_ = id;
    editor_->SetEditable(true);
}

void TNotesPage::Leave()
{
    // Leaving the page saves first, then empties the editor, so a return starts with no note
    // loaded.
    if (editor_->Modified)
        SaveCurrentNote();
    ForgetNote();
}

// ---- commands ----------------------------------------------------------------------

void TNotesPage::btnNoteAddClick()
{
    // Without write access, the add menu does not open.
    if (!Granted(kWriteNotes))
        return;
    qvfolderpages::PopupAddMenu(*this, QStringLiteral("Note"), *ui->btnNoteAdd);
}

void TNotesPage::mnuNoteAddNodeClick()
{
    QTreeWidgetItem* folder = TargetFolder();
    orm::RestClient* client = Client();
    if (!folder || !client)
        return;
    const std::optional<QString> title = qvfolderpages::AskFolderTitle(this);
    // A declined or empty title adds nothing.
    if (!title || title->isEmpty())
        return;
    // The new folder goes under the target using the ID the database answered; the tree is not
    // reloaded.
    const qint64 id = qvnotes::AddFolder(*client, idOf(folder), *title);
    if (id <= 0) {
        AddFailed();
        return;
    }
    qvnotes::TNoteRow row;
    row.id = id;
    row.letter = QLatin1Char('N');
    row.image = qvnotes::imgFolder;
    row.title = *title;
    folder->addChild(makeItem(row, icons_));
    folder->setExpanded(true);
}

void TNotesPage::mnuNoteAddItemClick()
{
    QTreeWidgetItem* folder = TargetFolder();
    orm::RestClient* client = Client();
    if (!folder || !client)
        return;
    qint64 id = 0;
    {
        WaitCursor wait;
        // The note is created titled "NEW" with empty texts, and shown at once under the target
        // folder.
        id = qvnotes::AddNote(*client, idOf(folder));
    }
    if (id <= 0) {
        AddFailed();
        return;
    }
    qvnotes::TNoteRow row;
    row.id = id;
    row.letter = QLatin1Char('E');
    row.image = qvnotes::imgNote;
    row.title = QStringLiteral("NEW");
    folder->addChild(makeItem(row, icons_));
    folder->setExpanded(true);
}

void TNotesPage::AddFailed()
{
    // Most likely the folder went meanwhile: the tree is shown as stored.
    qvfolderpages::ReportWriteFailed(Client());
    // A forced reload, so the tree matches the database even if the cache thinks nothing changed.
    LoadNotes(true);
}

void TNotesPage::btnNoteDeleteClick()
{
    if (!Granted(kWriteNotes))
        return;
    QTreeWidgetItem* item = Selected();
    orm::RestClient* client = Client();
    // The Root has no parent, so it can never be deleted.
    if (!item || !item->parent() || !client)
        return;
    const bool note = isNote(item);
    if (!qvfolderpages::ConfirmDelete(!note))
        return;
    const qint64 id = idOf(item);
    // Whether the loaded note goes with the rows.
    bool loadedGoes = loadedId_ == id;
    // Walks up from the loaded note's row. If the deleted row is among its ancestors, the loaded
    // note goes with that folder.
    for (QTreeWidgetItem* p = RowOfId(loadedId_); p && !loadedGoes; p = p->parent())
        loadedGoes = p == item;
    const bool ok = note ? qvnotes::DeleteNote(*client, id) : qvnotes::DeleteFolder(*client, id);
    if (!ok) {
        // Only a row found gone reloads the tree; other failures leave the tree as shown.
        if (qvfolderpages::ReportWriteFailed(Client()))
            LoadNotes(true);
        return;
    }
    delete item;  // its rows below go with it
    if (loadedGoes)
        ForgetNote();
    UpdateButtons();
}

void TNotesPage::btnNoteSearchClick()
{
    // Visible rows only: those whose folders are all open.
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* item : Rows()) {
        bool shown = true;
        for (QTreeWidgetItem* p = item->parent(); p && shown; p = p->parent())
            shown = p->isExpanded();
        if (shown)
            rows << item;
    }
    // Only the hidden kind letter is searched: "N" finds the next folder, "E" the next note.
    const TListSearchResult found =
        ListSearch(int(rows.size()), int(rows.indexOf(Selected())), ui->edtNoteSearch->text(), {clmNoteKind},
                   [&rows](int row, int column) { return rows[row]->text(column); });
    if (!found.found) {
        qvi18n::prompter().beep();
        return;
    }
    ui->grdNotes->setCurrentItem(rows[found.row]);
    ui->grdNotes->scrollToItem(rows[found.row]);
    UpdateButtons();
}

void TNotesPage::btnNoteSearchClearClick() { ui->edtNoteSearch->clear(); }

TNotesPage* InstallNotesPage(TPageContext& window)
{
    // Without the pagNotes host or its layout, the page is not installed and null is answered.
    auto* host = window.PageWindow().findChild<QWidget*>(QStringLiteral("pagNotes"));
    if (!host || !host->layout())
        return nullptr;
    auto* page = new TNotesPage(MainWindowPageContext(window, wpNotes), host);
    ReplacePlaceholder(*host, page);
    TPageHooks hooks;
    // The main window drives the page through these hooks. Leave saves a modified note and then
    // empties the editor.
    hooks.Load = [page](bool force) { page->LoadNotes(force); };
    hooks.Add = [page] { page->btnNoteAddClick(); };
    hooks.Delete = [page] { page->btnNoteDeleteClick(); };
    hooks.Leave = [page] { page->Leave(); };
    // The advanced search selects a note's row without loading it.
    hooks.Select = [page](qint64 id) {
        // False when the ID is not in the tree as last loaded.
        if (!page->RowOfId(id))
            return false;
        page->SelectId(id);
        return true;
    };
    window.SetPageHooks(wpNotes, std::move(hooks));
    // The page loads right away only when a session is already open, and that first load is
    // forced.
    if (window.Session().IsOpen())
        LoadWhenUsable(*page, [page] { page->LoadNotes(true); });
    return page;
}
