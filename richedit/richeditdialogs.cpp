/*
 * Implements the hyperlink, table and find windows. In the hyperlink window each type radio runs
 * followKind when switched on, and followKind sets the box's button caption and whether the box
 * accepts typing. SetLink splits a stored target with qvricheditor::SplitTarget to pick the radio
 * and fill the box, and Target joins the kind and box text back with JoinTarget. The table window
 * passes its two spin boxes through. The find window is built in code with texts from editorText,
 * and it emits FindNext for its owner to read Text, Backward, MatchCase and WholeWord.
 */
#include "richedit/richeditdialogs.h"

#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"

#include "ui_hyperlinkform.h"
#include "ui_tableform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

using qvricheditor::LinkKind;

// ---- THyperlinkForm -----------------------------------------------------------

THyperlinkForm::THyperlinkForm(QWidget* parent)
    : TranslatedWindow<QDialog>(parent), ui(std::make_unique<Ui::THyperlinkForm>())
{
    // The widgets under ui exist only after setupUi, so the connections must follow it.
    ui->setupUi(this);
    // toggled fires for the radio switched off as well, so each handler runs only when its own
    // radio turns on.
    connect(ui->rbTypeFile, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbTypeFileChange();
    });
    connect(ui->rbTypeUrl, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbTypeUrlChange();
    });
    connect(ui->rbTypeMail, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbTypeMailChange();
    });
    connect(ui->beLinkButton, &QToolButton::clicked, this, &THyperlinkForm::beLinkButtonClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Brings the button and box in line with whichever radio the form starts checked.
    followKind();
    ApplyTranslation();
}

THyperlinkForm::~THyperlinkForm() = default;

LinkKind THyperlinkForm::Kind() const
{
    if (ui->rbTypeMail->isChecked())
        return LinkKind::Mail;
    if (ui->rbTypeUrl->isChecked())
        return LinkKind::Url;
    // Files is the fallback whenever neither Mail nor Url is checked, including when no radio is
    // checked.
    return LinkKind::Files;
}

void THyperlinkForm::SetLink(const QString& shownText, const QString& target)
{
    ui->edtText->setText(shownText);
    const qvricheditor::TLinkShown shown = qvricheditor::SplitTarget(target);
    switch (shown.kind) {
    case LinkKind::Mail: ui->rbTypeMail->setChecked(true); break;
    case LinkKind::Url: ui->rbTypeUrl->setChecked(true); break;
    case LinkKind::Files: ui->rbTypeFile->setChecked(true); break;
    }
    ui->beLink->setText(shown.text);
    // Called explicitly because setChecked on an already-checked radio emits no toggled, and the
    // handlers would then not run.
    followKind();
}

QString THyperlinkForm::Target() const { return qvricheditor::JoinTarget(Kind(), ui->beLink->text()); }
QString THyperlinkForm::ShownText() const { return ui->edtText->text(); }

void THyperlinkForm::followKind()
{
    // A file comes from the file dialog only: the box takes no typing.
    const bool files = Kind() == LinkKind::Files;
    ui->beLinkButton->setText(files ? QStringLiteral("...") : QStringLiteral("Test"));
    ui->beLink->setReadOnly(files);
}

namespace {

// A text these windows show from code, in the language of the editor's own
// texts (the section RichEditorFormTexts of the language files).
QString editorText(const char* key, const char* english)
{
    // The key is prefixed with the section name, and the English text goes to lookup with it.
    return qvi18n::languageManager().lookup(QStringLiteral("RichEditorFormTexts.") + QLatin1String(key),
                                            QString::fromUtf8(english));
}

}  // namespace

void THyperlinkForm::rbTypeFileChange() { followKind(); }
void THyperlinkForm::rbTypeUrlChange() { followKind(); }
void THyperlinkForm::rbTypeMailChange() { followKind(); }

void THyperlinkForm::beLinkButtonClick()
{
    // The file dialog starts at the box's current text; an empty answer such as a cancel leaves
    // the box unchanged.
    if (Kind() == LinkKind::Files) {
        qvi18n::FileRequest request;
        request.caption = editorText("SelectFile", "Select file");
        request.path = ui->beLink->text();
        request.parent = this;
        const QString file = qvi18n::prompter().openFileName(request);
        if (!file.isEmpty())
            ui->beLink->setText(file);
        return;
    }
    const QString target = Target();
    // Url and Mail open the joined target, and an empty target opens nothing.
    if (!target.isEmpty())
        qvi18n::prompter().openUrl(QUrl(target));
}

// ---- TTableForm -----------------------------------------------------------------

TTableForm::TTableForm(QWidget* parent) : TranslatedWindow<QDialog>(parent), ui(std::make_unique<Ui::TTableForm>())
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel rejects the window, the same as closing it.
    connect(ui->btnAnnulla, &QPushButton::clicked, this, &TTableForm::btnAnnullaClick);
    ApplyTranslation();
}

TTableForm::~TTableForm() = default;

int TTableForm::Columns() const { return ui->seColumns->value(); }
int TTableForm::Rows() const { return ui->seRows->value(); }
void TTableForm::SetSize(int columns, int rows)
{
    // QSpinBox clamps each value to its range, so out-of-range sizes arrive clamped.
    ui->seColumns->setValue(columns);
    ui->seRows->setValue(rows);
}
void TTableForm::btnAnnullaClick() { reject(); }

// ---- TFindDialog ----------------------------------------------------------------

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fdFindText"));
    setWindowTitle(editorText("FindCaption", "Find"));
    // Not modal, so the window stays usable beside the editor; Cancel only hides it, so its
    // settings remain for the next showing.
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(editorText("FindWhat", "Find what:"), this), 0, 0);
    text_ = new QLineEdit(this);
    grid->addWidget(text_, 0, 1, 1, 2);
    auto* next = new QPushButton(editorText("FindNext", "Find Next"), this);
    next->setDefault(true);
    grid->addWidget(next, 0, 3);
    wholeWord_ = new QCheckBox(editorText("FindWholeWord", "Match whole word only"), this);
    matchCase_ = new QCheckBox(editorText("FindMatchCase", "Match case"), this);
    grid->addWidget(wholeWord_, 1, 0, 1, 2);
    grid->addWidget(matchCase_, 2, 0, 1, 2);
    auto* direction = new QGroupBox(editorText("FindDirection", "Direction"), this);
    auto* row = new QHBoxLayout(direction);
    up_ = new QRadioButton(editorText("FindUp", "Up"), direction);
    auto* down = new QRadioButton(editorText("FindDown", "Down"), direction);
    // Down starts checked, so Backward is false until Up is chosen.
    down->setChecked(true);
    row->addWidget(up_);
    row->addWidget(down);
    // The direction box spans rows 1 and 2 in column 2, beside both check boxes.
    grid->addWidget(direction, 1, 2, 2, 1);
    auto* close = new QPushButton(editorText("FindCancel", "Cancel"), this);
    grid->addWidget(close, 1, 3);
    connect(next, &QPushButton::clicked, this, &TFindDialog::FindNext);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

QString TFindDialog::Text() const { return text_->text(); }
bool TFindDialog::Backward() const { return up_->isChecked(); }
bool TFindDialog::MatchCase() const { return matchCase_->isChecked(); }
bool TFindDialog::WholeWord() const { return wholeWord_->isChecked(); }
void TFindDialog::SetText(const QString& text) { text_->setText(text); }
