// The users manager.
#include "users/usersform.h"

#include "data/requestfailure.h"
#include "data/countries.h"
#include "data/dates.h"
#include "data/messages.h"
#include "data/pictures.h"
#include "data/records.h"
#include "frame/documentpicture.h"
#include "frame/icons.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "frame/listpage.h"
#include "users/settingsformlogic.h"
#include "users/usersformlogic.h"
#include "frame/waitcursor.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"

#include "ui_usersform.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidgetItem>
#include <QTimer>

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using namespace qvusers;

namespace {

const QString kCaption = QStringLiteral("Quorvel");

QList<TListColumn> userColumns()
{
    using K = TListColumnKind;
    // These titles are the designed ones; ApplyTranslation passes them in this order to
    // TranslatedColumnTitles. Each shown row gives an id, a picture index and one text, the full
    // name.
    return {
        {QStringLiteral("clmUserID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clmUserNumber"), QStringLiteral("#"), K::Number, 30, false},
        {QStringLiteral("clmUserImage"), QString(), K::Picture, 22, false},
        {QStringLiteral("clmUserName"), QStringLiteral("Name"), K::Text, -1, false},
    };
}

}  // namespace

TUsersForm::TUsersForm(TUsersFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TUsersForm>())
{
    ui->setupUi(this);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    FormCreate();
    ApplyTranslation();
}

TUsersForm::~TUsersForm() = default;

void TUsersForm::FormCreate()
{
    // Made first because ApplyTranslation, run at the end of the constructor, calls
    // picture_->Show().
    picture_ = std::make_unique<qvdocument::TDocumentPictureItem>(ui->imgDocument);
    usersModel_ = new TListGridModel(userColumns(), this);
    usersModel_->setPictures(qvicons::UsersImageList());
    usersList_ = new TListPage(usersModel_, ui->grdUsers, this);
    usersList_->applyColumnLayout();
    ui->grdUsers->horizontalHeader()->setStretchLastSection(true);
    // Every shown-row change reaches grdUsersSelect, which ignores it while ShowRows is refilling
    // the grid.
    connect(usersList_, &TListPage::shownRowChanged, this, [this] { grdUsersSelect(); });

    qvitems::SetUpDateItem(ui->insItemBirthDate, ui->btnBirthDateNone, ui->btnBirthDateToday);
    qvitems::SetUpDateItem(ui->insItemDocumentExpiry, ui->btnDocumentExpiryNone, ui->btnDocumentExpiryToday);
    for (QComboBox* country : {ui->insItemBirthCountry, ui->insItemCountry}) {
        country->addItems(CountryNames());
        // NoInsert keeps typed text out of the list; index -1 starts with no country chosen, and
        // the completer matches names regardless of case.
        country->setInsertPolicy(QComboBox::NoInsert);
        country->setCurrentIndex(-1);
        country->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    }

    // The rights grid: nine fixed rows, a read and a write tick each.
    const auto rights = UserRightRows();
    // One row per entry of UserRightRows: column 0 is a caption that cannot be edited, and columns
    // 1 and 2 are the read and write ticks that Right and SetRight find by row.
    ui->grdActions->setRowCount(int(rights.size()));
    for (int row = 0; row < int(rights.size()); ++row) {
        auto* caption = new QTableWidgetItem(QString::fromUtf8(rights[row].caption));
        caption->setFlags(Qt::ItemIsEnabled);
        ui->grdActions->setItem(row, 0, caption);
        for (int column : {1, 2}) {
            auto* tick = new QTableWidgetItem();
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(Qt::Unchecked);
            ui->grdActions->setItem(row, column, tick);
        }
    }
    ui->grdActions->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    connect(ui->btnAdd, &QPushButton::clicked, this, &TUsersForm::btnAddClick);
    connect(ui->btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(ui->btnDelete, &QPushButton::clicked, this, &TUsersForm::btnDeleteClick);
    connect(ui->btnAdministrator, &QPushButton::clicked, this, &TUsersForm::btnAdministratorClick);
    connect(ui->insItemFiscalCodeButton, &QAbstractButton::clicked, this,
            &TUsersForm::insItemFiscalCodeButtonClick);
    QAbstractButton* variables[] = {ui->insItemVariable1Button, ui->insItemVariable2Button,
                                    ui->insItemVariable3Button};
    for (int n = 1; n <= 3; ++n)
        connect(variables[n - 1], &QAbstractButton::clicked, this, [this, n] { insItemVariableButtonClick(n); });
    connect(ui->btnDocumentLoad, &QPushButton::clicked, this, &TUsersForm::btnDocumentLoadClick);
    connect(ui->btnDocumentRemove, &QPushButton::clicked, this, &TUsersForm::btnDocumentRemoveClick);
    connect(ui->btnDocumentExport, &QPushButton::clicked, this, &TUsersForm::btnDocumentExportClick);
    connect(ui->btnDocumentPrint, &QPushButton::clicked, this, &TUsersForm::btnDocumentPrintClick);
    // Until a user is shown, the pages are hidden and Delete, Save and Administrator are disabled.
    ShowPages(false);
}

void TUsersForm::ApplyTranslation()
{
    TranslatedWindow<QDialog>::ApplyTranslation();
    picture_->Show();
    // An empty date then shows the same word as its none button.
    ui->insItemBirthDate->setSpecialValueText(ui->btnBirthDateNone->text());
    ui->insItemDocumentExpiry->setSpecialValueText(ui->btnDocumentExpiryNone->text());
    QStringList designed;
    for (const TListColumn& c : userColumns())
        designed << c.title;
    // Designed titles go in and translated ones come out, keyed by this window's and the grid's
    // object names.
    usersModel_->setTitles(TranslatedColumnTitles(objectName(), ui->grdUsers->objectName(), designed));
    // The database's names of the invoice parameters win over the language's.
    ApplyParameterNames();
}

// ---------------------------------------------------------------------------
// Showing

void TUsersForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TUsersForm::FormShow()
{
    // The wait cursor lasts for the whole of FormShow, the user list read included.
    WaitCursor wait;
    if (context_.client) {
        TSQLVersion version;
        // Record 1 of the version table carries the database's names of the five invoice
        // parameters; when it cannot be read, parameterNames_ stays as it was and the labels keep
        // their texts.
        if (context_.client->retrieve(1, version))
            parameterNames_ = {version.InvoiceParameter1, version.InvoiceParameter2, version.InvoiceParameter3,
                               version.InvoiceParameter4, version.InvoiceParameter5};
    }
    ApplyParameterNames();
    ui->insItemInvoiceTemplate->clear();
    ui->insItemInvoiceTemplate->addItems(InvoiceTemplates(context_.programFolder));
    // The first template is chosen when the folder has any, else none.
    ui->insItemInvoiceTemplate->setCurrentIndex(ui->insItemInvoiceTemplate->count() ? 0 : -1);
    // -1 selects the first row, and its user is loaded.
    LoadUsers(-1);
}

void TUsersForm::ApplyParameterNames()
{
    QLabel* labels[] = {ui->lblInvoiceParameter1, ui->lblInvoiceParameter2, ui->lblInvoiceParameter3,
                        ui->lblInvoiceParameter4, ui->lblInvoiceParameter5};
    // Empty names leave the label's translated text; only the first five names are used.
    for (int i = 0; i < 5 && i < parameterNames_.size(); ++i)
        if (!parameterNames_[i].isEmpty())
            labels[i]->setText(parameterNames_[i]);
}

// Reads the list again; selects the row of selectId, or the first row when
// it is not there (-1: the first row).
void TUsersForm::LoadUsers(qint64 selectId)
{
    // Cleared first, so a failed read or a missing client shows an empty grid and hidden pages.
    rows_.clear();
    if (context_.client)
        if (auto rows = qvusers::LoadUserList(*context_.client))
            rows_ = *rows;
    ShowRows(selectId);
}

void TUsersForm::ShowRows(qint64 selectId)
{
    TListRows list(1);
    list.reserve(int(rows_.size()));
    for (const TUserListRow& r : rows_)
        *list.append(r.id, r.image) = r.fullName;
    // filling_ makes grdUsersSelect ignore the selection signals that setRows and selectRow send,
    // so the user is loaded at most once, below.
    filling_ = true;
    usersList_->setRows(std::move(list));
    // An id the grid no longer has, or -1, falls back to the first row; with no rows, row stays
    // -1.
    int row = selectId > 0 ? usersModel_->rowOfId(selectId) : -1;
    if (row < 0 && !rows_.isEmpty())
        row = 0;
    if (row >= 0)
        usersList_->selectRow(row);
    else
        usersList_->clearSelection();
    filling_ = false;
    if (row < 0) {
        ClearPages();
        ShowPages(false);
        return;
    }
    ShowPages(true);
    // The user is read again only when the row differs from the one shown or no id was asked for.
    // Example: after Save, ShowRows(5) with shownId_ 5 keeps the pages as they are; btnAddClick
    // sets shownId_ to 0 first.
    if (usersModel_->rowId(row) != shownId_ || selectId <= 0)
        LoadUser(usersModel_->rowId(row));
}

void TUsersForm::ShowPages(bool visible)
{
    ui->pcUser->setVisible(visible);
    for (QWidget* b : {static_cast<QWidget*>(ui->btnDelete), static_cast<QWidget*>(ui->btnSave),
                       static_cast<QWidget*>(ui->btnAdministrator)})
        b->setEnabled(visible);
}

// The commands act on the user the pages show, which is the one whose data
// they would write; -1 when the pages show none.
int TUsersForm::SelectedRow() const { return shownId_ > 0 ? usersModel_->rowOfId(shownId_) : -1; }

void TUsersForm::grdUsersSelect()
{
    if (filling_)
        return;
    // With no selected row the pages are only hidden; their contents and shownId_ stay.
    const int row = usersList_->selectedRow();
    if (row < 0) {
        ShowPages(false);
        return;
    }
    ShowPages(true);
    LoadUser(usersModel_->rowId(row));
}

// ---------------------------------------------------------------------------
// Items

QDate TUsersForm::ItemDate(const QString& control) const { return qvitems::ItemDate(this, control); }

void TUsersForm::SetItemDate(const QString& control, const QDate& date)
{
    qvitems::SetItemDate(this, control, date);
}

bool TUsersForm::Right(const char* column) const
{
    const auto rights = UserRightRows();
    for (int row = 0; row < int(rights.size()); ++row) {
        // The first row naming the column answers, read tick in column 1 and write tick in column
        // 2; a column that no row names reads as false.
        if (qstrcmp(rights[row].readColumn, column) == 0)
            return ui->grdActions->item(row, 1)->checkState() == Qt::Checked;
        if (qstrcmp(rights[row].writeColumn, column) == 0)
            return ui->grdActions->item(row, 2)->checkState() == Qt::Checked;
    }
    return false;
}

void TUsersForm::SetRight(const char* column, bool on)
{
    const auto rights = UserRightRows();
    for (int row = 0; row < int(rights.size()); ++row) {
        // No early return: every row and side naming the column is set.
        if (qstrcmp(rights[row].readColumn, column) == 0)
            ui->grdActions->item(row, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        if (qstrcmp(rights[row].writeColumn, column) == 0)
            ui->grdActions->item(row, 2)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void TUsersForm::ClearPages()
{
    // With shownId_ 0, SelectedRow gives -1, and with stored_ empty, CollectItems starts from a
    // new record.
    shownId_ = 0;
    stored_.reset();
    loaded_.clear();
    accountId_ = 0;
    for (const TUserItem& item : UserItems()) {
        const QString control = QString::fromLatin1(item.control);
        if (item.kind == TUserItemKind::Date)
            SetItemDate(control, QDate());
        else
            qvitems::SetItemText(this, control, QString());
    }
    loadedDates_.clear();
    // Index 0 is the choice LoadUser makes for a record with InvoiceUse false.
    ui->insItemInvoiceUse->setCurrentIndex(0);
    ui->insItemInvoiceTemplate->setCurrentIndex(-1);
    for (QSpinBox* p : {ui->insItemInvoiceParameter1, ui->insItemInvoiceParameter2, ui->insItemInvoiceParameter3,
                        ui->insItemInvoiceParameter4, ui->insItemInvoiceParameter5})
        p->setValue(0);
    ui->edtUsername->clear();
    ui->edtPassword->clear();
    for (const TUserRightRow& r : UserRightRows()) {
        SetRight(r.readColumn, false);
        SetRight(r.writeColumn, false);
    }
    picture_->Load(QByteArray());
}

void TUsersForm::LoadUser(qint64 id)
{
    // Ids of zero or below name no record.
    if (id <= 0 || !context_.client)
        return;
    WaitCursor wait;
    TSQLUsers u;
    TUserAccount account;
    // guard_ learns the record the pages now show; when it already reports that record gone, the
    // read is skipped and the user is told.
    guard_.Remember(*context_.client, id);
    if (guard_.Gone()) {
        UserGone();
        return;
    }
    const bool read = qvusers::LoadUser(*context_.client, id, &u, &account);
    ClearPages();
    // shownId_ is set even when the read fails, so the commands still act on this row though its
    // items stay empty and stored_ stays null.
    shownId_ = id;
    if (!read)
        return;  // the items stay empty
    const orm::TableInfo& table = TSQLUsers::info();
    for (const TUserItem& item : UserItems()) {
        const QString control = QString::fromLatin1(item.control);
        const QString value = u.value(table.fieldIndex(QString::fromLatin1(item.column))).toString();
        if (item.kind == TUserItemKind::Date) {
            // The stored text is kept beside the shown date so CollectItems can hand both to
            // StoredItemDate when the date was edited.
            loadedDates_.insert(control, value);
            qvitems::SetItemStoredDate(this, control, value);
        } else {
            qvitems::SetItemText(this, control, value);
        }
    }
    // true maps to index 1 and false to 0; CollectItems maps them back the same way.
    ui->insItemInvoiceUse->setCurrentIndex(u.InvoiceUse ? 1 : 0);
    const QString templ = u.InvoiceTemplate;
    // A template is selected only when its file exists in the templates folder under the program
    // folder and the list holds its name; otherwise no entry is chosen.
    const bool fileThere = !templ.isEmpty()
        && QFileInfo(QDir(context_.programFolder).filePath(QStringLiteral("templates/") + templ)).isFile();
    ui->insItemInvoiceTemplate->setCurrentIndex(fileThere ? ui->insItemInvoiceTemplate->findText(templ) : -1);
    const qint32 parameters[] = {u.InvoiceParameter1, u.InvoiceParameter2, u.InvoiceParameter3, u.InvoiceParameter4,
                                 u.InvoiceParameter5};
    QSpinBox* spins[] = {ui->insItemInvoiceParameter1, ui->insItemInvoiceParameter2, ui->insItemInvoiceParameter3,
                         ui->insItemInvoiceParameter4, ui->insItemInvoiceParameter5};
    for (int i = 0; i < 5; ++i)
        qvitems::SetSpinValue(spins[i], parameters[i]);
    // This copy is the base CollectItems starts from, so columns the window never shows are saved
    // as read.
    stored_ = std::make_shared<TSQLUsers>(u);
    accountId_ = account.id;
    ui->edtUsername->setText(account.logonName);
    for (const TUserRightRow& r : UserRightRows()) {
        // Any nonzero column value ticks the right.
        SetRight(r.readColumn, u.value(table.fieldIndex(QString::fromLatin1(r.readColumn))).toInt() != 0);
        SetRight(r.writeColumn, u.value(table.fieldIndex(QString::fromLatin1(r.writeColumn))).toInt() != 0);
    }
    picture_->Load(u.Document);
    // A template the list lacks (its file gone) stays the user's until another is chosen.
    if (!templ.isEmpty() && ui->insItemInvoiceTemplate->currentIndex() < 0)
        ui->insItemInvoiceTemplate->setToolTip(qvitems::UnshownValueTip(templ));
    // Called only once every control holds the record's values; CollectItems then asks
    // loaded_.edited which of them to write.
    for (const TUserItem& item : UserItems())
        loaded_.take({findChild<QWidget*>(QString::fromLatin1(item.control))});
    loaded_.take({ui->insItemInvoiceUse, ui->insItemInvoiceTemplate});
    loaded_.take({ui->insItemInvoiceParameter1, ui->insItemInvoiceParameter2, ui->insItemInvoiceParameter3,
                  ui->insItemInvoiceParameter4, ui->insItemInvoiceParameter5});
}

void TUsersForm::CollectItems(TSQLUsers& u) const
{
    // Only what the user changed; the columns the window does not show and
    // the values its items cannot show stay as read.
    if (stored_)
        u = *stored_;
    const orm::TableInfo& table = TSQLUsers::info();
    for (const TUserItem& item : UserItems()) {
        const QString control = QString::fromLatin1(item.control);
        if (!loaded_.edited(findChild<QWidget*>(control)))
            continue;
        QString value;
        if (item.kind == TUserItemKind::Date) {
            value = qvitems::StoredItemDate(ItemDate(control), loadedDates_.value(control));
        } else {
            value = qvitems::ItemText(this, control);
        }
        u.setValue(table.fieldIndex(QString::fromLatin1(item.column)), value);
    }
    if (loaded_.edited(ui->insItemInvoiceUse))
        u.InvoiceUse = ui->insItemInvoiceUse->currentIndex() == 1;
    // An edited template list with no entry chosen stores the empty text.
    if (loaded_.edited(ui->insItemInvoiceTemplate))
        u.InvoiceTemplate = ui->insItemInvoiceTemplate->currentIndex() >= 0
                                ? ui->insItemInvoiceTemplate->currentText()
                                : QString();
    qint32* parameters[] = {&u.InvoiceParameter1, &u.InvoiceParameter2, &u.InvoiceParameter3,
                            &u.InvoiceParameter4, &u.InvoiceParameter5};
    const QSpinBox* spins[] = {ui->insItemInvoiceParameter1, ui->insItemInvoiceParameter2,
                               ui->insItemInvoiceParameter3, ui->insItemInvoiceParameter4,
                               ui->insItemInvoiceParameter5};
    for (int i = 0; i < 5; ++i)
        if (loaded_.edited(spins[i]))
            *parameters[i] = qint32(qvitems::SpinValue(spins[i]));
    // Rights and the document are written from the pages every time, edited or not.
    for (const TUserRightRow& r : UserRightRows()) {
        u.setValue(table.fieldIndex(QString::fromLatin1(r.readColumn)), Right(r.readColumn) ? 1 : 0);
        u.setValue(table.fieldIndex(QString::fromLatin1(r.writeColumn)), Right(r.writeColumn) ? 1 : 0);
    }
    u.Document = picture_->Bytes();
}

// ---------------------------------------------------------------------------
// Commands

void TUsersForm::btnAddClick()
{
    if (!context_.client)
        return;
    qint64 id = 0;
    {
        WaitCursor wait;
        QStringList variables;
        for (int n = 1; n <= 3; ++n) {
            const QString key = UserVariableKey(n);
            // Each of the three variables comes from readVariable, or is the settings window's
            // default for the key when that function is not set.
            const QString fallback = qvsettings::DefaultSetting("Variables", key.toLatin1().constData());
            variables << (context_.readVariable ? context_.readVariable(key, fallback) : fallback);
        }
        // An id of zero or below means the add failed.
        id = qvusers::AddUser(*context_.client, variables);
    }
    if (id <= 0) {
        ReportFailure(context_.client, kCaption);
        return;
    }
    // The new row is added locally instead of reading the list again, under a fixed name and with
    // the uiUser image.
    rows_.append({id, QStringLiteral("New User"), uiUser});
    // With shownId_ 0, ShowRows reads the new user from the database.
    shownId_ = 0;
    ShowRows(id);
    ui->pcUser->setCurrentWidget(ui->pagGeneral);
}

bool TUsersForm::btnSaveClick()
{
    // The row of the user the pages show, not the grid's selection, names the record written.
    const int row = SelectedRow();
    if (row < 0 || !context_.client)
        return false;
    TSQLUsers user;
    TUserSave save;
    TUserSaveResult result;
    {
        WaitCursor wait;
        CollectItems(user);
        user.ID = usersModel_->rowId(row);
        save.user = &user;
        // The administrator flag comes from the row's picture, not from the record.
        save.administrator = IsAdministratorImage(usersModel_->picture(row));
        save.logonName = ui->edtUsername->text();
        save.password = ui->edtPassword->text();
        save.accountId = accountId_;
        save.guard = &guard_;
        result = qvusers::SaveUser(*context_.client, save);
    }
    switch (result) {
    case TUserSaveResult::LogonNameInUse:
        ui->pcUser->setCurrentWidget(ui->pagAccess);
        qvi18n::prompter().message(kCaption, MSG_USERNAMEINUSE, MessageKind::Warning);
        return false;
    case TUserSaveResult::LogonNameEmpty:
        ui->pcUser->setCurrentWidget(ui->pagAccess);
        qvi18n::prompter().message(kCaption, MSG_USERNAMEEMPTY, MessageKind::Warning);
        return false;
    case TUserSaveResult::Failed:
        ReportFailedWrite(user.ID);
        return false;
    case TUserSaveResult::Saved:
        break;
    }
    // The account id as SaveUser left it, so the next save passes it in.
    accountId_ = save.accountId;
    ui->edtPassword->clear();
    picture_->Saved(user.Document);
    // The grid shows "Last First"; the stored full name is the Full Name item's.
    for (TUserListRow& r : rows_)
        if (r.id == user.ID)
            r.fullName = ui->insItemLastName->text() + QLatin1Char(' ') + ui->insItemFirstName->text();
    // shownId_ already equals user.ID, so the grid is refilled with the new name without reading
    // the user again.
    ShowRows(user.ID);
    qvi18n::prompter().message(kCaption, MSG_ITEMSAVED, MessageKind::Information);
    return true;
}

void TUsersForm::ReportFailedWrite(qint64 id)
{
    // Treated as gone when the guard's stop is Deleted, or when nothing stopped it and the
    // client's last failure has the cause Gone.
    if (guard_.Stop() == TGuardStop::Deleted
        || (guard_.Stop() == TGuardStop::None && FailureMessage(context_.client).cause == TFailureCause::Gone)) {
        UserGone();
        return;
    }
    bool reload = false;
    // When the guard stopped the save, the user is asked; reload tells whether to read the record
    // again.
    if (AskAfterStoppedSave(guard_, kCaption, &reload) == TGuardStop::None)
        ReportFailure(context_.client, kCaption);
    else if (reload)
        LoadUser(id);
}

void TUsersForm::btnDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0 || !context_.client)
        return;
    const int image = usersModel_->picture(row);
    // Both refusals come from the row's picture as the grid last showed it; DeleteUser checks
    // again below.
    if (IsAdministratorImage(image)) {
        qvi18n::prompter().message(kCaption, MSG_ADMINDEL, MessageKind::Warning);
        return;
    }
    if (IsInUseImage(image)) {
        qvi18n::prompter().message(kCaption, MSG_BLOCKEDITEMSDEL, MessageKind::Warning);
        return;
    }
    // Anything but Yes cancels.
    if (qvi18n::prompter().message(kCaption, MSG_DELETEITEMS, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    const qint64 id = usersModel_->rowId(row);
    TUserDeleteResult result;
    {
        WaitCursor wait;
        result = qvusers::DeleteUser(*context_.client, id);
    }
    switch (result) {
    case TUserDeleteResult::Deleted:
        // Removed locally; ShowRows(-1) then selects the first row and reads its user.
        rows_.removeIf([id](const TUserListRow& r) { return r.id == id; });
        ClearPages();
        ShowRows(-1);
        return;
    case TUserDeleteResult::InUse:
    case TUserDeleteResult::Administrator:
        // Named or promoted elsewhere since the grid was filled: show it as it is now.
        qvi18n::prompter().message(
            kCaption, result == TUserDeleteResult::InUse ? MSG_BLOCKEDITEMSDEL : MSG_ADMINDEL, MessageKind::Warning);
        // Reading the list again refreshes the pictures and keeps this user selected when it is
        // still there.
        LoadUsers(id);
        return;
    case TUserDeleteResult::Gone:
        UserGone();
        return;
    case TUserDeleteResult::Failed:
        ReportFailure(context_.client, kCaption);
        return;
    }
}

void TUsersForm::UserGone()
{
    qvi18n::prompter().message(kCaption, MSG_ITEMNOLONGEREXISTS, MessageKind::Warning);
    // ClearPages sets shownId_ to 0, so until the list is read again the commands find no row.
    ClearPages();
    // Called from the grid's own selection signal too: the grid is refilled
    // once that signal has returned.
    QTimer::singleShot(0, this, [this] { LoadUsers(-1); });
}

void TUsersForm::btnAdministratorClick()
{
    const int row = SelectedRow();
    if (row < 0 || !context_.client)
        return;
    const qint64 id = usersModel_->rowId(row);
    TAdministratorResult result;
    {
        WaitCursor wait;
        // guard_ goes along so that a stopped write can be reported through ReportFailedWrite.
        result = qvusers::SelectAdministrator(*context_.client, id, &guard_);
    }
    if (result == TAdministratorResult::NoAccount) {
        ui->pcUser->setCurrentWidget(ui->pagAccess);
        qvi18n::prompter().message(kCaption, MSG_ADMINNOACCOUNT, MessageKind::Warning);
        return;
    }
    if (result == TAdministratorResult::Gone) {
        UserGone();
        return;
    }
    if (result == TAdministratorResult::Failed) {
        ReportFailedWrite(id);
        return;
    }
    // Pictures are recomputed locally: only the chosen id gets the administrator image, and each
    // row keeps its in-use mark.
    for (TUserListRow& r : rows_)
        r.image = UserImage(r.id == id, IsInUseImage(r.image));
    // ShowRows keeps the shown pages, since id is the shown user; every right is then ticked and
    // invoicing is set on the pages.
    ShowRows(id);
    for (const TUserRightRow& r : UserRightRows()) {
        SetRight(r.readColumn, true);
        SetRight(r.writeColumn, true);
    }
    ui->insItemInvoiceUse->setCurrentIndex(1);
    qvi18n::prompter().message(kCaption, MSG_ADMINNEW, MessageKind::Information);
}

// ---------------------------------------------------------------------------
// Helpers of the items

void TUsersForm::insItemFiscalCodeButtonClick()
{
    if (!context_.fiscalCode)
        return;
    TFiscalCodeRequest request;
    request.firstName = ui->insItemFirstName->text();
    request.lastName = ui->insItemLastName->text();
    // The sex is preset from the first name; a generator that returns nothing leaves the code
    // unchanged.
    request.sex = FiscalCodeSexPreset(request.firstName);
    request.birthCountry = ui->insItemBirthCountry->currentText();
    request.birthCity = ui->insItemBirthCity->text();
    request.birthDate = ItemDate(QStringLiteral("insItemBirthDate"));
    if (const auto code = context_.fiscalCode(request))
        ui->insItemFiscalCode->setText(*code);
}

void TUsersForm::insItemVariableButtonClick(int n)
{
    QLineEdit* items[] = {ui->insItemVariable1, ui->insItemVariable2, ui->insItemVariable3};
    if (n < 1 || n > 3 || !context_.tagString)
        return;
    // An empty result leaves the item unchanged.
    if (const auto text = context_.tagString(items[n - 1]->text()))
        items[n - 1]->setText(*text);
}

// ---------------------------------------------------------------------------
// Document

void TUsersForm::SetDocumentPicture(const QImage& picture) { picture_->Set(picture); }

QImage TUsersForm::DocumentPicture() const { return picture_->Picture(); }

void TUsersForm::resizeEvent(QResizeEvent* event)
{
    TranslatedWindow<QDialog>::resizeEvent(event);
    // Redrawn only when there is a picture to fit to the new size.
    if (!picture_->Picture().isNull())
        picture_->Show();
}

void TUsersForm::btnDocumentLoadClick()
{
    // An empty optional leaves the shown picture as it is.
    if (const auto picture = qvdocument::LoadDocumentPicture(this))
        SetDocumentPicture(*picture);
}

// A null image empties the document; the change is saved with the next Save, since CollectItems
// always takes the picture's bytes.
void TUsersForm::btnDocumentRemoveClick() { SetDocumentPicture(QImage()); }

void TUsersForm::btnDocumentExportClick()
{
    // The document expiry date goes along with the picture.
    qvdocument::ExportDocumentPicture(picture_->Picture(), ItemDate(QStringLiteral("insItemDocumentExpiry")), this);
}

void TUsersForm::btnDocumentPrintClick() { qvdocument::PrintDocumentPicture(picture_->Picture(), context_.askPrinter, this); }

// References to the grid model and page, which live as long as the window that parents them.
TListGridModel& TUsersForm::UsersGrid() const { return *usersModel_; }
TListPage& TUsersForm::UsersList() const { return *usersList_; }
