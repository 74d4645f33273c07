#pragma once

// One condition row of the advanced search: the field button with its menu
// of searchable fields by section, an operator list and a value editor that
// suit the chosen field, and the buttons that add a row and delete this one.
// The row keeps its choice (TSearchRowState) and turns its operator and
// value into a bound SQL piece; the search window combines the pieces.

#include "search/searchlogic.h"
#include "platform/i18n/translatedwindow.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
namespace Ui {
class TSearchAdvancedItemForm;
}

class TSearchAdvancedItemForm : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    explicit TSearchAdvancedItemForm(QWidget* parent = nullptr);
    ~TSearchAdvancedItemForm() override;

    const qvsearch::TSearchRowState& State() const { return state_; }
    int FieldCode() const { return state_.FieldCode; }
    int SectionCode() const { return state_.SectionCode; }
    int AllowedSection() const { return state_.AllowedSection; }
    QString WhereTemplate() const { return state_.WhereTemplate; }

    // The action of a menu item that chooses (a ticked one clears the row).
    void mnuItemClick(int fieldCode);
    // Opens the field menu below the field button.
    void btnSearchWhereClick();
    void btnSearchAddClick();
    void btnSearchDeleteClick();

    // Enables only the section entries of a section (all for -1).
    void RestrictToSection(int section);
    // Disables the sections the user may not read.
    void SetReadableSections(const QSet<int>& sectionCodes);

    // The row's condition as a bound SQL piece; empty when it gives none.
    qvsearch::TSqlPiece BuildCondition() const;
    // The row as a search reads it.
    qvsearch::TSearchRowQuery Query() const;

    // The field menu and its entries, for the window and the tests.
    QMenu* FieldMenu() const { return popSearchWhere; }
    QAction* SectionEntry(int sectionCode) const;
    QAction* ItemEntry(int fieldCode) const;

    void ApplyTranslation() override;

Q_SIGNALS:
    // "Add condition": the window adds a row.
    void addRequested();
    // "Delete condition": the window removes this row unless it is the last.
    void deleteRequested(TSearchAdvancedItemForm* row);

private:
    void BuildMenu();
    qvsearch::TConditionInput Input() const;
    // Shows the state: ticks, enabled entries, the field button's caption,
    // and the operator list and editor of the value kind.
    void ShowState();

    std::unique_ptr<Ui::TSearchAdvancedItemForm> ui;
    qvsearch::TSearchRowState state_;
    QMenu* popSearchWhere = nullptr;
    QHash<int, QMenu*> sectionMenus_;
    QHash<int, QAction*> items_;
};
