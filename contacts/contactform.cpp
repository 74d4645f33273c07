/*
 * A dialog that edits one contact. FormCreate wires the items and the projects list once. The
 * first show either presets a new contact's invoice variables or loads a stored contact and its
 * projects. btnOKClick collects the values and saves them. A ContactID below zero marks a new
 * contact. Loading records what the record and each widget held (stored_, loaded_, loadedDates_),
 * so CollectItems writes back only edited items over a copy of the stored record. A key-release
 * filter keeps the full name suggested from the name items until the user types a full name of
 * their own.
 */
#include "contacts/contactform.h"

#include "data/requestfailure.h"
#include "data/codepage.h"
#include "data/messages.h"
#include "data/rowguard.h"
#include "data/pictures.h"
#include "data/records.h"
#include "frame/documentpicture.h"
#include "frame/itemcontrols.h"
#include "frame/typedvalues.h"
#include "frame/listpage.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "platform/os/atomicfile.h"
#include "contacts/contactformlogic.h"
#include "contacts/contactpictures.h"
#include "frame/waitcursor.h"

#include "ui_contactform.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

namespace {

// Caption of every message box this dialog shows.
const QString kCaption = QStringLiteral("Quorvel");
// Access right asked of context_.checkAccess before any save.
constexpr int kWriteContacts = 31;

// The project grid's columns in display order. Their titles are also the untranslated source that
// ApplyTranslation passes for translation.
QList<TListColumn> projectColumns()
{
    using K = TListColumnKind;
    return {
        {QStringLiteral("clmProjectID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clmProjectNumber"), QStringLiteral("#"), K::Number, 30, true},
        {QStringLiteral("clmProjectStatus"), QString(), K::Picture, 22, true},
        {QStringLiteral("clmProjectTitle"), QStringLiteral("Title"), K::Text, -1, true},
    };
}

}  // namespace

// setupUi must run first, because every later step reaches the generated widgets. ApplyTranslation
// comes last because it uses picture_ and projectsModel_, which FormCreate makes.
TContactForm::TContactForm(TContactFormContext context, QWidget* parent)
    : TranslatedWindow<QDialog>(parent), context_(std::move(context)), ui(std::make_unique<Ui::TContactForm>())
{
    ui->setupUi(this);
    qvitems::LiftLineLimits(this);
    qvitems::GuardTypedValues(this);
    FormCreate();
    ApplyTranslation();
}

TContactForm::~TContactForm() = default;

void TContactForm::FormCreate()
{
    ui->pcContact->setCurrentWidget(ui->pagPersonal);
    // A new contact starts on this category entry; LoadItems replaces it for a stored one.
    ui->insItemCategory->setCurrentIndex(1);
    picture_ = std::make_unique<qvdocument::TDocumentPictureItem>(ui->imgDocument);
    // Unfixed, so key presses fill the full name from the name items until the user types one.
    fullNameFixed_ = false;

    qvitems::SetUpDateItem(ui->insItemPrivateBirthDate, ui->btnPrivateBirthDateNone, ui->btnPrivateBirthDateToday);
    qvitems::SetUpDateItem(ui->insItemDocumentExpiry, ui->btnDocumentExpiryNone, ui->btnDocumentExpiryToday);
    ui->insItemDocumentExpiry->setDate(qvcontacts::kDefaultDocumentExpiry);

    // The country names come as suggestions while typing; the drop-down lists
    // stay as the language file makes them.
    for (QComboBox* country : {ui->insItemPrivateBirthCountry, ui->insItemPrivateCountry}) {
        // The completer is parented to its combo box and so lives as long as it does.
        auto* completer = new QCompleter(qvcontacts::CountryNames(), country);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::InlineCompletion);
        country->setCompleter(completer);
    }
    // Text typed into these lists never becomes a new entry.
    for (QComboBox* country : {ui->insItemPrivateBirthCountry, ui->insItemPrivateCountry, ui->insItemWorkCountry})
        country->setInsertPolicy(QComboBox::NoInsert);

    projectsModel_ = new TListGridModel(projectColumns(), this);
    projectsModel_->setPictures(qvcontacts::ProjectStatusPictures());
    projectsList_ = new TListPage(projectsModel_, ui->grdProjects, this);
    projectsList_->applyColumnLayout();
    // An edit request on a project row goes to the same handler as a double-click.
    connect(projectsList_, &TListPage::editRequested, this, &TContactForm::grdProjectsDblClick);

    // Keys on the two pages of names suggest the full name; keys in the full
    // name fix it or free it.
    for (QWidget* page : {ui->pagPersonal, ui->pagWork})
        for (QWidget* w : page->findChildren<QWidget*>())
            w->installEventFilter(this);
    // The full name sits on another page, so it needs its own filter.
    ui->insItemFullName->installEventFilter(this);

    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TContactForm::btnCancelClick);
    connect(ui->insItemPersonalDataFiscalCodeButton, &QAbstractButton::clicked, this,
            &TContactForm::insItemPersonalDataFiscalCodeButtonClick);
    connect(ui->insItemInvoiceVariable1Button, &QAbstractButton::clicked, this,
            [this] { insItemInvoiceVariableButtonClick(1); });
    connect(ui->insItemInvoiceVariable2Button, &QAbstractButton::clicked, this,
            [this] { insItemInvoiceVariableButtonClick(2); });
    connect(ui->insItemInvoiceVariable3Button, &QAbstractButton::clicked, this,
            [this] { insItemInvoiceVariableButtonClick(3); });
    connect(ui->btnNoteLoad, &QPushButton::clicked, this, &TContactForm::btnNoteLoadClick);
    connect(ui->btnNoteRemove, &QPushButton::clicked, this, &TContactForm::btnNoteRemoveClick);
    connect(ui->btnNoteExport, &QPushButton::clicked, this, &TContactForm::btnNoteExportClick);
    connect(ui->btnDocumentLoad, &QPushButton::clicked, this, &TContactForm::btnDocumentLoadClick);
    connect(ui->btnDocumentRemove, &QPushButton::clicked, this, &TContactForm::btnDocumentRemoveClick);
    connect(ui->btnDocumentExport, &QPushButton::clicked, this, &TContactForm::btnDocumentExportClick);
    connect(ui->btnDocumentPrint, &QPushButton::clicked, this, &TContactForm::btnDocumentPrintClick);
}

void TContactForm::ApplyTranslation()
{
    // The base translation runs first; the picture and the date texts are then set again over what
    // it wrote.
    TranslatedWindow<QDialog>::ApplyTranslation();
    // The translation writes the caption of the empty picture over a picture
    // shown, and the date items say "none" as their None buttons do.
    picture_->Show();
    ui->insItemPrivateBirthDate->setSpecialValueText(ui->btnPrivateBirthDateNone->text());
    ui->insItemDocumentExpiry->setSpecialValueText(ui->btnDocumentExpiryNone->text());
    // The designed titles serve as the source, so translated titles line up with the columns.
    QStringList designed;
    for (const TListColumn& c : projectColumns())
        designed << c.title;
    projectsModel_->setTitles(
        TranslatedColumnTitles(objectName(), ui->grdProjects->objectName(), designed));
}

// ---------------------------------------------------------------------------
// Showing

void TContactForm::showEvent(QShowEvent* event)
{
    TranslatedWindow<QDialog>::showEvent(event);
    // shown_ limits FormShow to the first show; showing the dialog again does not reload the
    // items.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TContactForm::FormShow()
{
    WaitCursor wait;
    // A drop-down list long enough starts on its designed entry.
    for (QComboBox* country : {ui->insItemPrivateBirthCountry, ui->insItemPrivateCountry, ui->insItemWorkCountry})
        if (country->count() > qvcontacts::kCountryPresetIndex)
            country->setCurrentIndex(qvcontacts::kCountryPresetIndex);

    // A new contact has no record to read, so only the three invoice variables are filled: from
    // readVariable with the default as fallback, or from the default alone when there is no
    // reader.
    if (ContactID < 0) {
        QLineEdit* variables[] = {ui->insItemInvoiceVariable1, ui->insItemInvoiceVariable2,
                                  ui->insItemInvoiceVariable3};
        for (int n = 1; n <= 3; ++n) {
            const QString key = qvcontacts::ContactVariableKey(n);
            const QString fallback = qvcontacts::DefaultContactVariable(n);
            variables[n - 1]->setText(context_.readVariable ? context_.readVariable(key, fallback) : fallback);
        }
        return;
    }
    // Without a client nothing is loaded and the items stay as FormCreate left them.
    if (!context_.client)
        return;
    TSQLContacts contact;
    // The guard remembers the row before loading, so the save and a failed save can check it
    // later.
    guard_.Remember(*context_.client, ContactID);
    if (!qvcontacts::LoadContact(*context_.client, ContactID, &contact)) {
        CloseWhenItemGone(guard_, *this, kCaption);
        return;  // the items stay empty
    }
    LoadItems(contact);
    LoadProjects();
}

void TContactForm::LoadItems(const TSQLContacts& c)
{
    ui->insItemFullName->setText(c.FullName);
    // A stored full name that is not empty counts as the user's own, so suggestions leave it
    // alone.
    fullNameFixed_ = !c.FullName.isEmpty();
    // Kept for saving, when the category list has no selection.
    loadedRole_ = c.Role;
    // Copy of the record as read, the base CollectItems starts from, so fields no item shows
    // survive a save.
    stored_ = std::make_shared<TSQLContacts>(c);
    qvitems::SetListIndex(ui->insItemCategory, c.Role);
    const orm::TableInfo& table = TSQLContacts::info();
    for (const qvcontacts::TContactItem& item : qvcontacts::ContactItems()) {
        const QString control = QString::fromLatin1(item.control);
        const QString value = c.value(table.fieldIndex(QString::fromLatin1(item.column))).toString();
        if (item.kind == qvcontacts::TContactItemKind::Date) {
            // The date's stored text is kept for StoredItemDate, which gets it back together with
            // the date shown when saving.
            loadedDates_.insert(control, value);
            qvitems::SetItemStoredDate(this, control, value);
        } else {
            SetItemText(control, value);
        }
    }
    ui->memNote->setPlainText(c.Note);
    picture_->Load(c.Document);
    // The reference for edited() is taken only after every item is filled, so the loading itself
    // does not count as an edit.
    loaded_.clear();
    loaded_.take({ui->insItemFullName, ui->insItemCategory, ui->memNote});
    for (const qvcontacts::TContactItem& item : qvcontacts::ContactItems())
        loaded_.take({findChild<QWidget*>(QString::fromLatin1(item.control))});
}

void TContactForm::LoadProjects()
{
    const auto rows = qvcontacts::LoadContactProjects(*context_.client, ContactID);
    TListRows list(1);
    if (rows) {
        list.reserve(rows->rowCount());
        // Per row, column 0 is the project id, column 2 the status picture index and column 1 the
        // title. A null result still sets an empty list.
        for (int r = 0; r < rows->rowCount(); ++r)
            *list.append(rows->int64(r, 0), int(rows->int64(r, 2))) = rows->text(r, 1);
    }
    projectsList_->setRows(std::move(list));
}

// ---------------------------------------------------------------------------
// Items

QString TContactForm::ItemText(const QString& control) const { return qvitems::ItemText(this, control); }

void TContactForm::SetItemText(const QString& control, const QString& text)
{
    qvitems::SetItemText(this, control, text);
}

QDate TContactForm::ItemDate(const QString& control) const { return qvitems::ItemDate(this, control); }

void TContactForm::SetItemDate(const QString& control, const QDate& date)
{
    qvitems::SetItemDate(this, control, date);
}

void TContactForm::CollectItems(TSQLContacts& c) const
{
    // Only what the user changed; values the items cannot show stay as read.
    if (stored_)
        c = *stored_;
    if (loaded_.edited(ui->insItemFullName))
        c.FullName = ui->insItemFullName->text();
    if (loaded_.edited(ui->insItemCategory))
        c.Role = ui->insItemCategory->currentIndex() >= 0 ? ui->insItemCategory->currentIndex() : loadedRole_;
    const orm::TableInfo& table = TSQLContacts::info();
    for (const qvcontacts::TContactItem& item : qvcontacts::ContactItems()) {
        const QString control = QString::fromLatin1(item.control);
        if (!loaded_.edited(findChild<QWidget*>(control)))
            continue;
        QString value;
        if (item.kind == qvcontacts::TContactItemKind::Date) {
            value = qvitems::StoredItemDate(ItemDate(control), loadedDates_.value(control));
        } else {
            value = ItemText(control);
        }
        // The item's column name is resolved to its field index in the table info.
        c.setValue(table.fieldIndex(QString::fromLatin1(item.column)), value);
    }
    if (loaded_.edited(ui->memNote))
        c.Note = ui->memNote->toPlainText();
    // The document bytes are always written, whether or not the picture was edited.
    c.Document = picture_->Bytes();
}

// ---------------------------------------------------------------------------
// Keys and the full name

bool TContactForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key releases in the full name fix or free it, while those elsewhere refresh the suggestion.
    // The event always goes on to the base filter, so no key is swallowed here.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == ui->insItemFullName)
            insSettingsKeyUp();
        else
            insGeneralKeyUp();
    }
    return TranslatedWindow<QDialog>::eventFilter(watched, event);
}

void TContactForm::insGeneralKeyUp()
{
    const QString current = ui->insItemFullName->text();
    const QString suggested =
        qvcontacts::SuggestFullName(current, fullNameFixed_, ContactID, ui->insItemPrivateLastName->text(),
                                    ui->insItemPrivateFirstName->text(), ui->insItemWorkCompany->text());
    // The text is set only when it changes, so a key that leaves the suggestion as it was does not
    // disturb the line edit.
    if (suggested != current)
        ui->insItemFullName->setText(suggested);
}

// Clearing the full name frees it, so the next key on the name pages suggests one again.
void TContactForm::insSettingsKeyUp() { fullNameFixed_ = !ui->insItemFullName->text().isEmpty(); }

// ---------------------------------------------------------------------------
// Saving

bool TContactForm::btnOKClick()
{
    if (context_.checkAccess && !context_.checkAccess(kWriteContacts))
        return false;
    const QString fullName = ui->insItemFullName->text();
    // An empty full name stops the save: the settings page comes up with the full name focused and
    // a warning.
    if (fullName.isEmpty()) {
        ui->pcContact->setCurrentWidget(ui->pagSettings);
        ui->insItemFullName->setFocus();
        qvi18n::prompter().message(kCaption, ui->lblFullNameRequired->text(), MessageKind::Warning);
        return false;
    }
    qint64 id = 0;
    QByteArray document;
    {
        WaitCursor wait;
        TSQLContacts contact;
        CollectItems(contact);
        // Kept so that, after a successful save, the picture can treat these bytes as its saved
        // state.
        document = contact.Document;
        // Without a client, id stays 0 and the save takes the failure path below.
        if (context_.client)
            id = qvcontacts::SaveContact(*context_.client, contact, ContactID, &guard_);
    }
    // A returned id of zero or below is a failure. EndFailedSave gets the guard and FormShow, so
    // it can reload the items.
    if (id <= 0) {
        EndFailedSave(guard_, context_.client, *this, kCaption, [this] { FormShow(); });
        return false;
    }
    // A new contact now carries the id the save returned. SavedFullName is left for the caller to
    // read.
    ContactID = id;
    SavedFullName = fullName;
    // What is saved now is what was read.
    picture_->Saved(document);
    // The contact list is reloaded only when the dialog was not opened from a project.
    if (!FromProject && context_.reloadContacts)
        context_.reloadContacts(true);
    accept();
    return true;
}

void TContactForm::btnCancelClick() { reject(); }

// ---------------------------------------------------------------------------
// Helpers of the items

void TContactForm::insItemPersonalDataFiscalCodeButtonClick()
{
    if (!context_.fiscalCode)
        return;
    TFiscalCodeRequest request;
    request.firstName = ui->insItemPrivateFirstName->text();
    request.lastName = ui->insItemPrivateLastName->text();
    request.sex = qvcontacts::FiscalCodeSexPreset(request.firstName);
    request.birthCountry = ui->insItemPrivateBirthCountry->currentText();
    request.birthCity = ui->insItemPrivateBirthCity->text();
    request.birthDate = ItemDate(QStringLiteral("insItemPrivateBirthDate"));
    // An empty result from the fiscal code request leaves the field as it was.
    if (const auto code = context_.fiscalCode(request))
        ui->insItemPersonalDataFiscalCode->setText(*code);
}

void TContactForm::insItemInvoiceVariableButtonClick(int n)
{
    QLineEdit* items[] = {ui->insItemInvoiceVariable1, ui->insItemInvoiceVariable2, ui->insItemInvoiceVariable3};
    // Any n outside 1 to 3 returns before the array is indexed.
    if (n < 1 || n > 3 || !context_.tagString)
        return;
    if (const auto text = context_.tagString(items[n - 1]->text()))
        items[n - 1]->setText(*text);
}

void TContactForm::grdProjectsDblClick()
{
    const int row = projectsList_->selectedRow();
    if (row < 0)
        return;
    if (qvi18n::prompter().message(kCaption, MSG_OPENITEM, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    // The dialog closes without saving edits only when the project could be shown; otherwise a
    // warning says it was not found.
    if (context_.showProject && context_.showProject(projectsModel_->rowId(row))) {
        reject();  // closes without saving
        return;
    }
    qvi18n::prompter().message(kCaption, MSG_ITEMNOTFOUND, MessageKind::Warning);
}

// ---------------------------------------------------------------------------
// Note

void TContactForm::btnNoteLoadClick()
{
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Carica testo");
    request.filter = QStringLiteral("File di testo TXT (*.txt)");
    request.parent = this;
    const QString path = qvi18n::prompter().openFileName(request);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = fromCodePageBytes(file.readAll());
    // A byte-order mark at the start is not part of the note.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);  // a file's byte-order mark is no part of the note
    // "a\r\nb\r\n" becomes "a\nb\n" and then "a\nb": only one trailing break is dropped, matching
    // the one export adds.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    ui->memNote->setPlainText(text);
}

void TContactForm::btnNoteRemoveClick() { ui->memNote->clear(); }

void TContactForm::btnNoteExportClick()
{
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Salva testo");
    request.filter = QStringLiteral("File di testo TXT (*.txt)");
    request.parent = this;
    const QString path = qvi18n::prompter().saveFileName(request);
    if (path.isEmpty())
        return;
    QString text = ui->memNote->toPlainText();
    // An empty note writes an empty file, with no lone line break.
    if (!text.isEmpty())
        text += QLatin1Char('\n');  // every line ends with its break
    QString error;
    // The file is written atomically with mode 0644; on failure only a general save error is
    // shown.
    if (!qvos::writeFileAtomically(path, text.toUtf8(), 0644, &error))
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOSAVE, MessageKind::Error);
}

// ---------------------------------------------------------------------------
// Document

void TContactForm::SetDocumentPicture(const QImage& picture) { picture_->Set(picture); }

QImage TContactForm::DocumentPicture() const { return picture_->Picture(); }

void TContactForm::resizeEvent(QResizeEvent* event)
{
    TranslatedWindow<QDialog>::resizeEvent(event);
    // The picture is redrawn to the new size only when one is set.
    if (!picture_->Picture().isNull())
        picture_->Show();
}

void TContactForm::btnDocumentLoadClick()
{
    if (const auto picture = qvdocument::LoadDocumentPicture(this))
        SetDocumentPicture(*picture);
}

void TContactForm::btnDocumentRemoveClick() { SetDocumentPicture(QImage()); }

void TContactForm::btnDocumentExportClick()
{
    // The document expiry date goes along with the picture to the export.
    qvdocument::ExportDocumentPicture(picture_->Picture(), ItemDate(QStringLiteral("insItemDocumentExpiry")), this);
}

void TContactForm::btnDocumentPrintClick() { qvdocument::PrintDocumentPicture(picture_->Picture(), context_.askPrinter, this); }

TListGridModel& TContactForm::ProjectsGrid() const { return *projectsModel_; }
TListPage& TContactForm::ProjectsList() const { return *projectsList_; }
