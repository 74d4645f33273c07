/*
 * A search dialog whose condition rows, section choice and optional time range are turned by
 * TSearchQueryBuilder into statements that RunSearch sends through the session's RestClient; the
 * hits then fill a list grid. Everything the dialog needs from the main window comes through
 * TSearchFormContext callbacks: the client, a per-section read check and the opening of a found
 * record. showEvent refreshes which sections may be read, because the user or database can change
 * while the dialog lives. InstallSearchForm, at the end, builds that context from a TPageContext
 * and registers hooks that create the dialog and tell it when the database closes.
 */
#include "search/searchform.h"

#include "search/searchitemform.h"
#include "data/dates.h"
#include "data/messages.h"
#include "data/requestfailure.h"
#include "frame/icons.h"
#include "frame/listpage.h"
#include "frame/pagecontext.h"
#include "frame/waitcursor.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"

#include "ui_searchform.h"

#include <QStandardItemModel>

using namespace qvsearch;
using qvi18n::MessageKind;

namespace {

const QString kCaption = QStringLiteral("Quorvel");

// Seven columns; the constructor hides the ID and type columns and gives each column with a
// positive width that width.
QList<TListColumn> searchColumns()
{
    return {
        {QStringLiteral("clmSearchID"), QString(), TListColumnKind::Id},
        {QStringLiteral("clmSearchType"), QString(), TListColumnKind::Text},
        {QStringLiteral("clmSearchNumber"), QStringLiteral("#"), TListColumnKind::Number, 40},
        {QStringLiteral("clmSearchImage"), QString(), TListColumnKind::Picture, 28},
        {QStringLiteral("clmSearchTitle"), QStringLiteral("Title"), TListColumnKind::Text, 400},
        {QStringLiteral("clmSearchCreated"), QStringLiteral("Created"), TListColumnKind::Text, 130},
        {QStringLiteral("clmSearchModified"), QStringLiteral("Modified"), TListColumnKind::Text, 130},
    };
}

}  // namespace

TSearchForm::TSearchForm(TSearchFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TSearchForm>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The model must exist before ApplyTranslation below, which reads its column titles.
    model_ = new TListGridModel(searchColumns(), this);
    model_->setPictures(SearchImageList());
    ui->grdSearchResult->setModel(model_);
    for (int c = 0; c < model_->columnCount(); ++c)
        if (const int w = model_->columns()[c].width; w > 0)
            ui->grdSearchResult->setColumnWidth(c, w);
    ui->grdSearchResult->setColumnHidden(clmSearchID, true);
    ui->grdSearchResult->setColumnHidden(clmSearchType, true);
    KeepFigureColumnsFitted(ui->grdSearchResult, ui->grdSearchResult->horizontalHeader());

    connect(ui->cmbSearchSection, &QComboBox::currentIndexChanged, this, &TSearchForm::cmbSearchSectionChange);
    connect(ui->cbTimeCondition, &QCheckBox::toggled, this, &TSearchForm::cbTimeConditionChange);
    connect(ui->btnSearch, &QPushButton::clicked, this, &TSearchForm::btnSearchClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TSearchForm::btnClearClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TSearchForm::btnCloseClick);
    connect(ui->grdSearchResult, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { grdSearchResultCellDblClick(index.row()); });

    // FormCreate.
    ApplyTranslation();
    ui->cmbTimeFrom->setDate(QDate::currentDate());
    ui->cmbTimeTo->setDate(QDate::currentDate());
    // The dialog starts with one condition row, and RemoveItem never takes away the last one.
    AddItem();
    // Search is on only when a client getter is set and currently returns a client.
    ui->btnSearch->setEnabled(context_.client && context_.client());
}

TSearchForm::~TSearchForm() = default;

// Six pictures, one per section in order 1 to 6, so ShowHits can use section − 1 as the index;
// value() gives an empty pixmap when an icon list is shorter than expected.
QList<QPixmap> TSearchForm::SearchImageList()
{
    const QSize size(16, 16);
    const QList<QPixmap> mime = qvicons::MimeImageList();
    const QList<QPixmap> vault = qvicons::PasswordTreeImageList();
    return {
        qvicons::sectionIcon(1).pixmap(size),                                         // projects
        qvicons::sectionIcon(2).pixmap(size),                                         // contacts
        qvicons::sectionIcon(3).pixmap(size),                                         // agenda
        mime.value(4).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation),  // documents
        vault.value(2).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation),  // passwords
        mime.value(3).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation),  // notes
    };
}

void TSearchForm::ApplyTranslation()
{
    // The base translation runs first; the grid titles are then translated from the untranslated
    // titles that searchColumns defines.
    TranslatedWindow<QDialog>::ApplyTranslation();
    QStringList designed;
    for (const TListColumn& c : model_->columns())
        designed << c.title;
    model_->setTitles(TranslatedColumnTitles(objectName(), ui->grdSearchResult->objectName(), designed));
}

void TSearchForm::showEvent(QShowEvent* event)
{
    // The user or the database may have changed since the window was last shown.
    const QSet<int> readable = ReadableSections();
    for (TSearchAdvancedItemForm* row : items_)
        row->SetReadableSections(readable);
    // Combo entry 0 means no single section; entries 1 to 6 are enabled when section code k * 100
    // is readable.
    if (auto* sections = qobject_cast<QStandardItemModel*>(ui->cmbSearchSection->model()))
        for (int k = 1; k <= 6; ++k)
            if (QStandardItem* item = sections->item(k))
                item->setEnabled(readable.contains(k * 100));
    // Falling back to entry 0 fires currentIndexChanged, so cmbSearchSectionChange releases the
    // rows' restriction.
    if (Section() > 0 && !readable.contains(Section() * 100))
        ui->cmbSearchSection->setCurrentIndex(0);
    ui->btnSearch->setEnabled(context_.client && context_.client());
    TranslatedWindow<QDialog>::showEvent(event);
}

QSet<int> TSearchForm::ReadableSections() const
{
    // Without a mayRead check all six codes are readable; if it allows only section 2, the set is
    // {200}.
    QSet<int> readable;
    for (int k = 1; k <= 6; ++k)
        if (!context_.mayRead || context_.mayRead(k))
            readable.insert(k * 100);
    return readable;
}

// An empty combo reports index −1, which is read as 0 (no single section).
int TSearchForm::Section() const { return std::max(0, ui->cmbSearchSection->currentIndex()); }

TSearchAdvancedItemForm* TSearchForm::AddItem()
{
    // Each new row takes the current readable sections and section restriction, so it matches the
    // rows that already exist.
    auto* row = new TSearchAdvancedItemForm(ui->scbAdvancedSearchContents);
    row->SetReadableSections(ReadableSections());
    if (Section() > 0)
        row->RestrictToSection(Section() * 100);
    connect(row, &TSearchAdvancedItemForm::addRequested, this, [this] { AddItem(); });
    connect(row, &TSearchAdvancedItemForm::deleteRequested, this, &TSearchForm::RemoveItem);
    // Above the stretch that keeps the rows at the top.
    ui->layConditions->insertWidget(int(items_.size()), row);
    items_ << row;
    row->show();
    return row;
}

QList<TSearchAdvancedItemForm*> TSearchForm::Items() const { return items_; }

void TSearchForm::RemoveItem(TSearchAdvancedItemForm* row)
{
    // Both the last remaining row and a row this dialog does not hold are ignored.
    if (items_.size() <= 1 || !items_.contains(row))
        return;
    items_.removeOne(row);
    row->hide();
    // The row's own click is still being handled.
    row->deleteLater();
}

void TSearchForm::cmbSearchSectionChange()
{
    const int section = Section();
    // With a section chosen, every row is limited to that section's code, for example section 3
    // gives 300.
    if (section > 0) {
        ui->rdSearchAll->setEnabled(true);
        for (TSearchAdvancedItemForm* row : items_)
            row->RestrictToSection(section * 100);
    } else {
        // Without a section, "search all" has no meaning: the one-row option is forced on and rows
        // are unrestricted (−1).
        ui->rdSearchOne->setChecked(true);
        ui->rdSearchAll->setEnabled(false);
        for (TSearchAdvancedItemForm* row : items_)
            row->RestrictToSection(-1);
    }
}

void TSearchForm::cbTimeConditionChange()
{
    const bool on = ui->cbTimeCondition->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui->cmbTimeType), static_cast<QWidget*>(ui->cmbTimeFrom),
                       static_cast<QWidget*>(ui->cmbTimeTo), static_cast<QWidget*>(ui->lblTimeFrom),
                       static_cast<QWidget*>(ui->lblTimeTo)})
        w->setEnabled(on);
}

void TSearchForm::btnSearchClick()
{
    // Old results go first, so a search with no client still leaves the grid empty.
    model_->clear();
    orm::RestClient* client = context_.client ? context_.client() : nullptr;
    if (!client) {
        ui->btnSearch->setEnabled(false);
        return;
    }
    QList<TSearchRowQuery> rows;
    for (const TSearchAdvancedItemForm* row : items_)
        rows << row->Query();
    TTimeRange range;
    range.on = ui->cbTimeCondition->isChecked();
    // Time-type entry 1 searches modification dates; any other entry searches creation dates.
    range.modified = ui->cmbTimeType->currentIndex() == 1;
    range.from = ui->cmbTimeFrom->date();
    range.to = ui->cmbTimeTo->date();
    const auto statements =
        TSearchQueryBuilder::Build(Section(), ui->rdSearchAll->isChecked(), rows, range, context_.mayRead);
    QList<TSearchHit> hits;
    TSearchOutcome outcome;
    {
        // The wait cursor ends with this block, before any message box appears.
        const WaitCursor wait;
        outcome = RunSearch(*client, statements, hits);
        ShowHits(hits);
    }
    if (!outcome.ok) {
        // A request that failed on its way (no server, no right, too large) is
        // told as everywhere; a statement the server ran and refused keeps the
        // server's words, which are SQLite's, behind the search's own.
        const TFailureMessage failure = FailureMessage(client);
        // A connection-type failure with a nonzero HTTP status means the server answered and
        // refused the statement.
        const bool refusedByServer = failure.cause == TFailureCause::Connection && client->lastFailedStatus() != 0;
        qvi18n::prompter().message(kCaption, refusedByServer ? MSG_SEARCHFAILED.arg(outcome.error) : failure.text,
                                   failure.kind);
    } else if (hits.isEmpty())
        qvi18n::prompter().message(kCaption, MSG_SEARCHNOT, MessageKind::Warning);
}

void TSearchForm::ShowHits(const QList<TSearchHit>& hits)
{
    // Four texts per row: the section number (read back later as the row's type), the title and
    // the two dates.
    TListRows rows(4);
    rows.reserve(int(hits.size()));
    for (const TSearchHit& hit : hits) {
        // The hit's id becomes the row id, and section − 1 picks its picture, so section 1 uses
        // the first picture.
        QString* texts = rows.append(hit.id, hit.section - 1);
        texts[0] = QString::number(hit.section);
        texts[1] = hit.title;
        texts[2] = GridDateTimeText(hit.created);
        texts[3] = GridDateTimeText(hit.modified);
    }
    model_->setRows(std::move(rows));
}

void TSearchForm::btnClearClick() { model_->clear(); }

void TSearchForm::btnCloseClick() { close(); }

void TSearchForm::grdSearchResultCellDblClick(int row)
{
    // Clicks on the header or outside the rows come in out of range.
    if (row < 0 || row >= model_->rowCount())
        return;
    const int section = model_->text(row, clmSearchType).toInt();
    const qint64 id = model_->rowId(row);
    if (section <= 0 || !context_.openRecord)
        return;
    // The dialog closes only when the record was actually opened.
    if (context_.openRecord(section, id))
        close();
}

void TSearchForm::DatabaseClosed()
{
    // showEvent enables Search again if a client is available by the time the dialog is next
    // shown.
    model_->clear();
    ui->btnSearch->setEnabled(false);
}

// ---------------------------------------------------------------------------
// In the main window

bool SearchSectionReadable(int connectionMode, const TUserData& user, int section)
{
    // Outside client mode every section is readable; in client mode the user must be logged in,
    // the section's read code must map to a right, and the user must hold that right.
    if (connectionMode != cmClient)
        return true;
    TUserRight right;
    return user.LoggedIn && AccessCodeRight(ReadCodeOf(section), &right) && user.Right(right);
}

void InstallSearchForm(TPageContext& window)
{
    TSearchFormContext context;
    // Every callback captures the window by reference, so the window must outlive both the hooks
    // and any dialog they create.
    context.client = [&window] { return window.Session().DatabaseClient(); };
    context.mayRead = [&window](int section) {
        return SearchSectionReadable(window.Session().ConnectionMode(), window.Session().UserData, section);
    };
    TOpenRecordContext open;
    open.checkAccess = [&window](int code) { return window.Session().CheckAccess(code); };
    open.selectRecord = [&window](int section, qint64 id) {
        // Indexed by section − 1, so this expects sections 1 to 6 in the order of SearchImageList.
        static const TWorkPage kPages[] = {wpProjects, wpContacts, wpAgenda, wpDocuments, wpPasswords, wpNotes};
        const auto& select = window.PageHooks(kPages[section - 1]).Select;
        return select && select(id);
    };
    open.showPage = [&window](int section) {
        // Sections 1 and 2 show their own section; agenda shows section 3 with its list;
        // documents, passwords and every other value share section 6 with their link, so section 5
        // shows section 6 and then Passwords.
        switch (section) {
        case 1:
        case 2:
            window.ShowSection(section);
            break;
        case 3:
            window.ShowSection(3);
            window.ShowLink(TSectionLink::AgendaList);
            break;
        case 4:
            window.ShowSection(6);
            window.ShowLink(TSectionLink::Documents);
            break;
        case 5:
            window.ShowSection(6);
            window.ShowLink(TSectionLink::Passwords);
            break;
        default:
            window.ShowSection(6);
            window.ShowLink(TSectionLink::Notes);
            break;
        }
    };
    context.openRecord = [open](int section, qint64 id) { return OpenFoundRecord(open, section, id); };
    TSearchHooks hooks;
    // Each call builds a new dialog with its own copy of the context.
    hooks.Create = [context](QWidget* owner) -> QDialog* { return new TSearchForm(context, owner); };
    hooks.DatabaseClosed = [](QDialog& form) {
        // Dialogs that are not search forms are left alone.
        if (auto* search = qobject_cast<TSearchForm*>(&form))
            search->DatabaseClosed();
    };
    window.SetSearchHooks(std::move(hooks));
}
