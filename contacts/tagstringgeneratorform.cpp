/*
 * Shows a grid of tags and a string box, and lets the user build the string from the tags. Each
 * time the dialog is shown, the grid is refilled from the contact table or the user table,
 * depending on Mode. A double-click puts the selected tag into the box at the caret. The Tools
 * button opens a menu whose examples and Clear replace the whole box. RunTagStringGenerator sets
 * Mode and the text after construction and before running, then reads the box back only on accept.
 */
#include "contacts/tagstringgeneratorform.h"

#include "frame/listpage.h"
#include "contacts/tagtables.h"
#include "ui_tagstringgeneratorform.h"

#include <QMenu>

namespace {

// ApplyTranslation takes its designed titles from this list too, so the column order here is the
// order the translated titles follow.
QList<TListColumn> tagColumns()
{
    using K = TListColumnKind;
    return {
        {QStringLiteral("clmTagID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clmTag"), QStringLiteral("Tag"), K::Text, 180, true},
        {QStringLiteral("clmString"), QStringLiteral("String"), K::Text, 260, true},
    };
}

// The examples of the Tools menu; the contact ones indent their second line
// with eight blanks.
const QString kPrivateExample = QStringLiteral(
    "[PrivateFirstName] [PrivateLastName] - C.F. [PrivateFiscalCode][/n]        "
    "[PrivateAddress] - [PrivatePostalCode] [PrivateCity] ([PrivateProvince])");
const QString kCompanyExample = QStringLiteral(
    "[CompanyName] - C.F. [PrivateFiscalCode] - P.IVA [WorkVATID][/n]        "
    "[WorkAddress] - [WorkPostalCode] [WorkCity] ([WorkProvince])");
const QString kUserExample = QStringLiteral(
    "[FirstName] [LastName][/n][Address] - [PostalCode] [City] ([Province])[/n]C.F. [FiscalCode][/n]P.IVA [VATID]");

// One row per table pair. Ids count up from 1 in table order, and each row has two texts: the tag,
// then its description.
template <std::size_t N>
TListRows tagRows(const std::array<qvtags::TTagPair, N>& table)
{
    TListRows rows(2);
    rows.reserve(int(N));
    qint64 id = 0;
    for (const qvtags::TTagPair& pair : table) {
        // append returns the new row's text cells, filled in place.
        QString* texts = rows.append(++id);
        texts[0] = QString::fromLatin1(pair.tag);
        texts[1] = QString::fromLatin1(pair.description);
    }
    return rows;
}

}  // namespace

TTagStringGeneratorForm::TTagStringGeneratorForm(QWidget* parent)
    : TranslatedWindow<QDialog>(parent), ui(std::make_unique<Ui::TTagStringGeneratorForm>())
{
    ui->setupUi(this);
    tagsModel_ = new TListGridModel(tagColumns(), this);
    tagsList_ = new TListPage(tagsModel_, ui->grdTags, this);
    tagsList_->applyColumnLayout();
    connect(tagsList_, &TListPage::editRequested, this, &TTagStringGeneratorForm::grdTagsDblClick);

    toolsMenu_ = new QMenu(this);
    toolsMenu_->setObjectName(QStringLiteral("mnuTools"));
    auto* contact = new QMenu(toolsMenu_);
    contact->setObjectName(QStringLiteral("mnuContactExampleMenu"));
    // The designed action only lends its text to the submenu and is never added to a menu itself.
    contact->menuAction()->setText(ui->mnuContactExample->text());
    contact->addAction(ui->mnuContactExamplePrivate);
    contact->addAction(ui->mnuContactExampleCompany);
    toolsMenu_->addMenu(contact);
    toolsMenu_->addAction(ui->mnuUserExample);
    toolsMenu_->addSeparator();
    toolsMenu_->addAction(ui->mnuClear);
    // The submenu's title follows the designed action, which the language file translates.
    connect(ui->mnuContactExample, &QAction::changed, contact,
            [this, contact] { contact->menuAction()->setText(ui->mnuContactExample->text()); });

    connect(ui->mnuContactExamplePrivate, &QAction::triggered, this, [this] { SetString(kPrivateExample); });
    connect(ui->mnuContactExampleCompany, &QAction::triggered, this, [this] { SetString(kCompanyExample); });
    connect(ui->mnuUserExample, &QAction::triggered, this, [this] { SetString(kUserExample); });
    connect(ui->mnuClear, &QAction::triggered, this, [this] { SetString(QString()); });
    connect(ui->btnTools, &QPushButton::clicked, this, &TTagStringGeneratorForm::btnToolsClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // This runs last because it sets titles on tagsModel_, which must already exist.
    ApplyTranslation();
}

TTagStringGeneratorForm::~TTagStringGeneratorForm() = default;

void TTagStringGeneratorForm::ApplyTranslation()
{
    // The base translation runs first, then the grid titles are looked up under this form's and
    // the grid's object names.
    TranslatedWindow<QDialog>::ApplyTranslation();
    QStringList designed;
    for (const TListColumn& c : tagColumns())
        designed << c.title;
    tagsModel_->setTitles(TranslatedColumnTitles(objectName(), ui->grdTags->objectName(), designed));
}

QString TTagStringGeneratorForm::String() const { return ui->edtString->text(); }

void TTagStringGeneratorForm::SetString(const QString& text) { ui->edtString->setText(text); }

void TTagStringGeneratorForm::showEvent(QShowEvent* event)
{
    // The grid is filled here rather than in the constructor, so Mode only has to be set before
    // the dialog is shown, and a changed Mode takes effect on the next show.
    FormShow();
    TranslatedWindow<QDialog>::showEvent(event);
}

void TTagStringGeneratorForm::FormShow()
{
    if (Mode == 1)
        tagsList_->setRows(tagRows(qvtags::UserTagTable));
    else
        tagsList_->setRows(tagRows(qvtags::ContactTagTable));
}

void TTagStringGeneratorForm::grdTagsDblClick()
{
    // A negative row means nothing is selected, and the box is left untouched.
    const int row = tagsList_->selectedRow();
    if (row < 0)
        return;
    // With "AB|CD" (caret at 2) and the tag "[City]", the box becomes "AB[City]CD" with the caret
    // at 8, just after the tag.
    const QString tag = tagsModel_->text(row, 1);
    QLineEdit* box = ui->edtString;
    // The caret counts the characters before it once the selection is gone.
    if (box->hasSelectedText())
        box->del();
    const int caret = box->cursorPosition();
    const QString text = box->text();
    box->setText(text.left(caret) + tag + text.mid(caret));
    box->setCursorPosition(caret + int(tag.size()));
    box->setFocus();
}

void TTagStringGeneratorForm::btnToolsClick()
{
    // The menu pops up under the button, at its bottom-left corner, in screen coordinates.
    toolsMenu_->popup(ui->btnTools->mapToGlobal(ui->btnTools->rect().bottomLeft()));
}

std::optional<QString> RunTagStringGenerator(int mode, const QString& text,
                                             const std::function<int(QDialog&)>& runModal, QWidget* parent)
{
    TTagStringGeneratorForm form(parent);
    form.Mode = mode;
    form.SetString(text);
    // Any result other than QDialog::Accepted, whether from exec() or from the caller's runner,
    // counts as cancel.
    const int result = runModal ? runModal(form) : form.exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    // The box is read while the form still exists, before it goes out of scope.
    return form.String();
}
