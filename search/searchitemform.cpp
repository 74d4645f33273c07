/*
 * Builds one condition row. The field menu is made from the SearchSections catalogue, and each
 * choosing item's action passes its code to TSearchRowState::Choose. ShowState then copies the
 * state back into the ticks, the enabled entries, the button caption and the visible editors.
 * RestrictToSection and SetReadableSections change the state in the same way, and each is followed
 * by ShowState. BuildCondition and Query read the editors through Input and leave the SQL to the
 * search logic. The add and delete buttons only emit signals, and the window acts on them.
 */
#include "search/searchitemform.h"

#include "data/messages.h"

#include "ui_searchadvanceditemform.h"

#include <QMenu>
#include <QRegularExpressionValidator>
#include <QStyle>

using namespace qvsearch;

namespace {

// Section entries and item entries share this naming, so an object name carries a catalogue code:
// a section code such as 100 or a field code such as 110.
QString sectionEntryName(int code) { return QStringLiteral("mnuSearchWhere%1").arg(code); }

}  // namespace

TSearchAdvancedItemForm::TSearchAdvancedItemForm(QWidget* parent)
    : TranslatedWindow<QWidget>(parent), ui(std::make_unique<Ui::TSearchAdvancedItemForm>())
{
    // The validator accepts partial input such as "", "-" or ".". ReadNumber then rejects these,
    // so the row gives no condition rather than a wrong number.
    ui->setupUi(this);
    // A number as the C locale writes it, "." the decimal point.
    ui->edtSearchWhatNumber->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9]*\\.?[0-9]*")), ui->edtSearchWhatNumber));
    ui->btnSearchAdd->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    ui->btnSearchDelete->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    // The menu is built before ApplyTranslation below, because ShowState looks up the menus and
    // actions that BuildMenu creates.
    BuildMenu();
    connect(ui->btnSearchWhere, &QPushButton::clicked, this, &TSearchAdvancedItemForm::btnSearchWhereClick);
    connect(ui->btnSearchAdd, &QToolButton::clicked, this, &TSearchAdvancedItemForm::btnSearchAddClick);
    connect(ui->btnSearchDelete, &QToolButton::clicked, this, &TSearchAdvancedItemForm::btnSearchDeleteClick);
    // FormCreate: text as value kind, the date picker on today, no field.
    ui->edtSearchWhatDate->setDate(QDate::currentDate());
    ApplyTranslation();
}

TSearchAdvancedItemForm::~TSearchAdvancedItemForm() = default;

void TSearchAdvancedItemForm::BuildMenu()
{
    // The menu is a child of the row, so it is deleted with the row. The hashes only index its
    // menus and actions and own nothing.
    popSearchWhere = new QMenu(this);
    popSearchWhere->setObjectName(QStringLiteral("popSearchWhere"));
    for (const TSearchSection& section : SearchSections()) {
        auto* menu = popSearchWhere->addMenu(QString::fromLatin1(section.caption));
        menu->setObjectName(sectionEntryName(section.code));
        // The section entry is checkable so that ShowState can tick the section that holds the
        // chosen field.
        menu->menuAction()->setCheckable(true);
        sectionMenus_.insert(section.code, menu);
        for (const TSearchItem& item : section.items) {
            QAction* action = menu->addAction(QString::fromLatin1(item.caption));
            action->setObjectName(sectionEntryName(item.code));
            // Every item is indexed, including those that cannot be chosen, so that ItemEntry and
            // ShowState's tick loop cover the whole catalogue.
            items_.insert(item.code, action);
            // Items that do not choose are listed without an action.
            if (!item.chooses)
                continue;
            action->setCheckable(true);
            // The code is captured by value, so each action reports its own field to the row
            // state.
            connect(action, &QAction::triggered, this, [this, code = item.code] { mnuItemClick(code); });
        }
    }
    ShowState();
}

QAction* TSearchAdvancedItemForm::SectionEntry(int sectionCode) const
{
    QMenu* menu = sectionMenus_.value(sectionCode);
    return menu ? menu->menuAction() : nullptr;
}

QAction* TSearchAdvancedItemForm::ItemEntry(int fieldCode) const { return items_.value(fieldCode); }

void TSearchAdvancedItemForm::mnuItemClick(int fieldCode)
{
    // Choose toggles: choosing the ticked field again clears the row, while another field replaces
    // the current choice. ShowState then redraws everything from the state.
    state_.Choose(fieldCode);
    ShowState();
}

void TSearchAdvancedItemForm::btnSearchWhereClick()
{
    // The point is the button's bottom-left corner in screen coordinates, so the menu opens just
    // under the button.
    popSearchWhere->popup(ui->btnSearchWhere->mapToGlobal(QPoint(0, ui->btnSearchWhere->height())));
}

void TSearchAdvancedItemForm::btnSearchAddClick() { Q_EMIT addRequested(); }

void TSearchAdvancedItemForm::btnSearchDeleteClick() { Q_EMIT deleteRequested(this); }

void TSearchAdvancedItemForm::RestrictToSection(int section)
{
    state_.RestrictToSection(section);
    ShowState();
}

void TSearchAdvancedItemForm::SetReadableSections(const QSet<int>& sectionCodes)
{
    state_.SetReadableSections(sectionCodes);
    ShowState();
}

void TSearchAdvancedItemForm::ShowState()
{
    // An entry is enabled only when the row's allowed section and the user's readable sections
    // both permit it. This is checked for every section on each call, so a change of either
    // restriction shows at once.
    for (auto it = sectionMenus_.cbegin(); it != sectionMenus_.cend(); ++it) {
        QAction* entry = it.value()->menuAction();
        entry->setEnabled(state_.IsSectionEnabled(it.key()));
        entry->setChecked(state_.IsSectionTicked(it.key()));
    }
    for (auto it = items_.cbegin(); it != items_.cend(); ++it)
        it.value()->setChecked(state_.IsItemTicked(it.key()));
    // When a field is chosen, its section and item come from the catalogue through Choose, so both
    // lookups find an entry.
    if (state_.HasField()) {
        QMenu* section = sectionMenus_.value(state_.SectionCode);
        QAction* item = items_.value(state_.FieldCode);
        // The captions as the menu shows them, "&" access keys left out.
        QString caption = section->title() + QLatin1Char('|') + item->text();
        ui->btnSearchWhere->setText(caption.remove(QLatin1Char('&')));
    } else {
        ui->btnSearchWhere->setText(MSG_SEARCHBUTTON);
    }
    // Text uses its own operator list, which includes LIKE. Dates and numbers share the six value
    // operators, and exactly one value editor is visible for each kind.
    const bool text = state_.ValueKind == vkText;
    ui->cmbSearchHowConditions->setVisible(text);
    ui->edtSearchWhatText->setVisible(text);
    ui->cmbSearchHowOperations->setVisible(!text);
    ui->edtSearchWhatDate->setVisible(state_.ValueKind == vkDate);
    ui->edtSearchWhatNumber->setVisible(state_.ValueKind == vkNumber);
}

TConditionInput TSearchAdvancedItemForm::Input() const
{
    // Every editor is read whatever the kind. TConditionBuilder uses only the fields of the kind,
    // and an index of -1 is clamped to the first operator there.
    TConditionInput in;
    in.kind = state_.ValueKind;
    in.textOperator = ui->cmbSearchHowConditions->currentIndex();
    in.text = ui->edtSearchWhatText->text();
    in.valueOperator = ui->cmbSearchHowOperations->currentIndex();
    in.date = ui->edtSearchWhatDate->date();
    in.number = ui->edtSearchWhatNumber->text();
    return in;
}

TSqlPiece TSearchAdvancedItemForm::BuildCondition() const
{
    // The state's value kind overrides whatever kind Input set; here Input already takes it from
    // the state.
    return TConditionBuilder::Build(state_.WhereTemplate, Input());
}

// RowQuery adds the row's section code to the condition, so the window can group rows by section.
TSearchRowQuery TSearchAdvancedItemForm::Query() const { return RowQuery(state_, Input()); }

void TSearchAdvancedItemForm::ApplyTranslation()
{
    TranslatedWindow<QWidget>::ApplyTranslation();
    // ShowState sets the field button's caption, so it must run again after a retranslation. The
    // guard covers a call made before BuildMenu has created the menu.
    if (popSearchWhere)
        ShowState();
}
