#pragma once

// The tag string generator: a person composes an invoice variable from the
// tags of the contact table (Mode other than 1) or of the user table (Mode 1).
//
// The caller creates it, sets Mode, puts the current text into the string
// box (SetString), runs it modally and on OK takes String().

#include "platform/i18n/translatedwindow.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class TListGridModel;
class TListPage;

namespace Ui {
class TTagStringGeneratorForm;
}

class TTagStringGeneratorForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TTagStringGeneratorForm(QWidget* parent = nullptr);
    ~TTagStringGeneratorForm() override;

    // 1 lists the user tags; any other value the contact tags.
    int Mode = 0;

    QString String() const;
    void SetString(const QString& text);
    TListPage& Tags() const { return *tagsList_; }
    QMenu& ToolsMenu() const { return *toolsMenu_; }

    void ApplyTranslation() override;

    // ---- handlers ----------------------------------------------------------
    // Fills the grid with the table of the mode, in table order.
    void FormShow();
    // Puts the selected row's tag at the caret, in place of the selection.
    void grdTagsDblClick();
    void btnToolsClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TTagStringGeneratorForm> ui;
    TListGridModel* tagsModel_ = nullptr;
    TListPage* tagsList_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
};

// Runs the generator modally through `runModal` (exec() when empty) with
// `text` in its box; the box's text when closed with OK, else nothing.
std::optional<QString> RunTagStringGenerator(int mode, const QString& text,
                                             const std::function<int(QDialog&)>& runModal = {},
                                             QWidget* parent = nullptr);
