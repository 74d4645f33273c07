#pragma once

// The small windows of the rich-text editor: the hyperlink window, the
// table window and the find window. The hyperlink window works with the
// link kinds of richeditlogic.h: it shows a stored target split into its
// kind and text, and gives back the target to store.

#include "richedit/richeditlogic.h"
#include "platform/i18n/translatedwindow.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace Ui {
class THyperlinkForm;
class TTableForm;
}  // namespace Ui

class THyperlinkForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit THyperlinkForm(QWidget* parent = nullptr);
    ~THyperlinkForm() override;

    // Shows a stored target and the text of the range.
    void SetLink(const QString& shownText, const QString& target);
    // The target to store for what is shown now (empty for an empty box).
    QString Target() const;
    QString ShownText() const;
    qvricheditor::LinkKind Kind() const;

    void rbTypeFileChange();
    void rbTypeUrlChange();
    void rbTypeMailChange();
    // Files: the file dialog; Url and Mail: opens the typed address.
    void beLinkButtonClick();

private:
    void followKind();
    std::unique_ptr<Ui::THyperlinkForm> ui;
};

class TTableForm : public qvi18n::TranslatedWindow<QDialog> {
    Q_OBJECT
public:
    explicit TTableForm(QWidget* parent = nullptr);
    ~TTableForm() override;

    int Columns() const;
    int Rows() const;
    void SetSize(int columns, int rows);

    void btnAnnullaClick();

private:
    std::unique_ptr<Ui::TTableForm> ui;
};

// The find window: it stays open beside the editor and asks for the next
// hit each time its button is pressed.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString Text() const;
    bool Backward() const;
    bool MatchCase() const;
    bool WholeWord() const;
    void SetText(const QString& text);

Q_SIGNALS:
    void FindNext();

private:
    QLineEdit* text_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QRadioButton* up_ = nullptr;
};
