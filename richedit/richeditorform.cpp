/*
 * Hosts the rich-text editor widget inside a main window used as a plain embedded widget, and
 * connects its toolbars and menus to the window-less conversions of richeditlogic and to the file,
 * picture, table and dialog helpers. Toolbar clicks turn into ConvertText or ConvertParagraph
 * calls on the editor's cursor, and every caret or format change flows back through
 * rtfEditorCurTextStyleChanged, which sets updatingToolbar_ so its own widget updates are not
 * taken as clicks. editable_ gates every command that would change the text. A counter of document
 * changes, the document's revision and its default font key the cached RTF that Rtf returns.
 * LoadRtf reads into a fresh document, adopts it and records that RTF as the baseline
 * DiffersFromLoaded compares against.
 */
#include "richedit/richeditorform.h"

#include "richedit/richedit.h"
#include "richedit/richeditdialogs.h"
#include "richedit/richeditfiles.h"
#include "richedit/richedittables.h"
#include "data/messages.h"
#include "data/richtextroutines.h"
#include "frame/icons.h"
#include "frame/waitcursor.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/richtext/richtext.h"

#include "ui_richeditorform.h"

#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using namespace qvricheditor;

namespace {

// The caption of the message boxes raised through the prompter's short form.
const QString kCaption = QStringLiteral("Quorvel");

// The picker's colours: the system palette of sixteen and a row of pale ones.
const QRgb kPalette[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                         0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
                         0xFFC0C0, 0xC0FFC0, 0xFFFFC0, 0xC0C0FF, 0xFFC0FF, 0xC0FFFF, 0xFFE0C0, 0xE0E0E0};

// A drop-down of colour swatches; "No colour" first when `none` is set.
QMenu* colourMenu(QWidget* parent, bool none, const std::function<void(const QColor&)>& chosen)
{
    // Parented to the button, so Qt deletes the menu together with it.
    auto* menu = new QMenu(parent);
    if (none) {
        // The lambda copies `chosen` and reports an invalid QColor, which the callers pass on as
        // "no colour".
        QAction* noColour = menu->addAction(
            qvi18n::languageManager().lookup(QStringLiteral("RichEditorFormTexts.NoColour"), QStringLiteral("No colour")),
            [chosen] { chosen(QColor()); });
        noColour->setObjectName(QStringLiteral("mnuNoColour"));
        noColour->setIcon(qvicons::colourSwatch(QColor()));
    }
    // One widget holds every swatch, so the whole grid is a single menu entry below the optional
    // "No colour" item.
    auto* grid = new QWidget(menu);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    int i = 0;
    for (QRgb rgb : kPalette) {
        auto* button = new QToolButton(grid);
        const QColor colour(rgb);
        button->setIcon(qvicons::colourSwatch(colour));
        button->setAutoRaise(true);
        button->setToolTip(colour.name().toUpper());
        // The menu is the connection's context, so the connection ends with the menu. A click on a
        // widget inside a menu does not close the menu, so the lambda closes it before reporting
        // the colour.
        QObject::connect(button, &QToolButton::clicked, menu, [menu, chosen, colour] {
            menu->close();
            chosen(colour);
        });
        // Eight swatches per row: the 24 entries fill three rows, and entry 10 lands in row 1,
        // column 2.
        layout->addWidget(button, i / 8, i % 8);
        ++i;
    }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    return menu;
}

// Leaving the size box applies the size typed there.
class FocusOutFilter : public QObject {
public:
    // Calls `left` on each focus-out of the watched object; the parent owns the filter and deletes
    // it.
    FocusOutFilter(QObject* parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            left_();
        // Only observes: the base result lets the focus-out still reach the line edit.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> left_;
};

}  // namespace

TRichEditorForm::TRichEditorForm(QWidget* parent)
    : TranslatedWindow<QMainWindow>(parent), ui(std::make_unique<Ui::TRichEditorForm>())
{
    // Must run first: everything below reads the widgets it creates.
    ui->setupUi(this);
    // Embedded: no frame of its own.
    setWindowFlags(Qt::Widget);
    // Kept as a member so the handlers reach the editor without going through `ui`.
    rtfEditor = ui->rtfEditor;
    // Tab inserts a tab character instead of moving the focus to the next widget.
    rtfEditor->setTabChangesFocus(false);
    setUpToolbars();
    setUpMenus();
    // Parented to the editor, so a later adoptDocument recognises this document as its own and
    // deletes it when it is replaced.
    auto* doc = new QTextDocument(rtfEditor);
    doc->setDefaultFont(DefaultEditorFont());
    adoptDocument(doc);
    // A caret move can change the format shown without changing the typing format and the other
    // way round, so both signals refresh the toolbar.
    connect(rtfEditor, &QTextEdit::currentCharFormatChanged, this, [this] { rtfEditorCurTextStyleChanged(); });
    connect(rtfEditor, &QTextEdit::cursorPositionChanged, this, [this] { rtfEditorCurTextStyleChanged(); });
    connect(rtfEditor, &TRichEdit::Jump, this, &TRichEditorForm::rtfEditorJump);
    connect(rtfEditor, &TRichEdit::PasteProblem, this, &TRichEditorForm::rtfEditorPasteProblem);
    ApplyTranslation();
    // The toolbar shows the caret's format from the start, not the widgets' initial values.
    rtfEditorCurTextStyleChanged();
    // Whatever the set-up did, a new form starts unmodified.
    Modified = false;
}

TRichEditorForm::~TRichEditorForm() = default;

// Looks the key up under "RichEditorFormTexts.", falling back to the English text:
// text("OpenText", "Open text") asks for "RichEditorFormTexts.OpenText".
QString TRichEditorForm::text(const char* key, const char* english) const
{
    return qvi18n::languageManager().lookup(QStringLiteral("RichEditorFormTexts.") + QLatin1String(key),
                                            QString::fromUtf8(english));
}

void TRichEditorForm::ApplyTranslation() { TranslatedWindow<QMainWindow>::ApplyTranslation(); }

// Builds the font boxes and colour buttons in code, gives the designed actions their pictures, and
// connects every toolbar control to its handler.
void TRichEditorForm::setUpToolbars()
{
    QToolBar* format = ui->tbFormat;
    cmbFont = new QComboBox(format);
    cmbFont->setObjectName(QStringLiteral("cmbFont"));
    cmbFont->setMinimumContentsLength(14);
    cmbFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Lists the families installed on this system; a text's font that is missing is added later by
    // rtfEditorCurTextStyleChanged.
    cmbFont->addItems(QFontDatabase::families());
    cmbFontSize = new QComboBox(format);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbFontSize->setEditable(true);
    // A typed size is applied but never added to the list.
    cmbFontSize->setInsertPolicy(QComboBox::NoInsert);
    cmbFontSize->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("14"),
                           QStringLiteral("16"), QStringLiteral("20")});
    cmbFontSize->setMinimumContentsLength(3);
    // Shown only until the first refresh replaces it with the caret's size.
    cmbFontSize->setEditText(QStringLiteral("12"));
    // The boxes go before the first designed action so they lead the toolbar; with no actions,
    // inserting before null appends them.
    QAction* first = format->actions().isEmpty() ? nullptr : format->actions().first();
    format->insertWidget(first, cmbFont);
    format->insertWidget(first, cmbFontSize);

    btnFontColor = new QToolButton(format);
    btnFontColor->setObjectName(QStringLiteral("btnFontColor"));
    btnFontColor->setToolTip(QStringLiteral("Font Color"));
    // The main part of the button reapplies the current colour; its arrow opens the swatch menu.
    btnFontColor->setPopupMode(QToolButton::MenuButtonPopup);
    btnFontColor->setMenu(colourMenu(btnFontColor, false, [this](const QColor& c) {
        btnFontColorSelectedColorChanged(c);
    }));
    // Reapplies fontColour_, the colour the button last showed or was given.
    connect(btnFontColor, &QToolButton::clicked, this, [this] { btnFontColorSelectedColorChanged(fontColour_); });
    btnFontBackColor = new QToolButton(format);
    btnFontBackColor->setObjectName(QStringLiteral("btnFontBackColor"));
    btnFontBackColor->setToolTip(QStringLiteral("Text Background"));
    btnFontBackColor->setPopupMode(QToolButton::MenuButtonPopup);
    btnFontBackColor->setMenu(colourMenu(btnFontBackColor, true, [this](const QColor& c) {
        btnFontBackColorSelectedColorChanged(c);
    }));
    // The background button's main part asks what to do instead of reapplying a colour.
    connect(btnFontBackColor, &QToolButton::clicked, this, &TRichEditorForm::btnFontBackColorClick);
    format->addWidget(btnFontColor);
    format->addWidget(btnFontBackColor);
    // Placeholder pictures until the first refresh shows the caret's colours.
    btnFontColor->setIcon(qvicons::colourButtonIcon(false, Qt::black));
    btnFontBackColor->setIcon(qvicons::colourButtonIcon(true, QColor()));

    connect(cmbFont, &QComboBox::activated, this, [this] { cmbFontClick(); });
    connect(cmbFontSize, &QComboBox::activated, this, [this] { cmbFontSizeClick(); });
    // Enter in the size box applies the size at once; activated alone would not fire for a size
    // that is not in the list.
    connect(cmbFontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] { cmbFontSizeKeyPress(); });
    // The filter is owned by the form; cmbFontSizeExit compares against shownSize_, so merely
    // leaving the box does not reapply the size.
    cmbFontSize->lineEdit()->installEventFilter(new FocusOutFilter(this, [this] { cmbFontSizeExit(); }));

    // Pictures on the buttons, the designed texts as their tips.
    using qvicons::EditorIcon;
    const QList<QPair<QAction*, EditorIcon>> pictures = {
        {ui->btnBold, EditorIcon::Bold},          {ui->btnItalic, EditorIcon::Italic},
        {ui->btnUnderline, EditorIcon::Underline}, {ui->btnStrike, EditorIcon::Strike},
        {ui->btnLeft, EditorIcon::AlignLeft},     {ui->btnCenter, EditorIcon::AlignCenter},
        {ui->btnRight, EditorIcon::AlignRight},   {ui->btnJustify, EditorIcon::AlignJustify},
        {ui->btnIdentDec, EditorIcon::IndentLess}, {ui->btnIdentInc, EditorIcon::IndentMore},
        {ui->SpTBXItem21, EditorIcon::Undo},      {ui->SpTBXItem20, EditorIcon::Redo},
    };
    // Each action gets its picture from the table above.
    for (const auto& [action, picture] : pictures)
        action->setIcon(qvicons::editorIcon(picture));
    // Both toolbars show icons only, at 16 pixels.
    for (QToolBar* bar : {ui->tbFormat, ui->tbParagraph}) {
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setIconSize(QSize(16, 16));
    }

    // Ctrl+B, Ctrl+I and Ctrl+U act on the text only while the text has the
    // focus: the editor sits inside the main window, so a shortcut of the
    // window would change the note while the user types in a search box or
    // walks the notes' tree.
    for (QAction* style : {ui->btnBold, ui->btnItalic, ui->btnUnderline, ui->btnStrike}) {
        style->setShortcutContext(Qt::WidgetShortcut);
        rtfEditor->addAction(style);
        // All four share one handler, which tells them apart by the action pointer.
        connect(style, &QAction::triggered, this, [this, style] { btnBoldClick(style); });
    }
    // Exclusive, so one alignment is checked at a time.
    auto* alignments = new QActionGroup(this);
    alignments->setExclusive(true);
    for (QAction* a : {ui->btnLeft, ui->btnCenter, ui->btnRight, ui->btnJustify}) {
        alignments->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { btnLeftClick(a); });
    }
    // Left is the checked alignment until the first refresh reads the caret's paragraph.
    ui->btnLeft->setChecked(true);
    connect(ui->btnIdentDec, &QAction::triggered, this, &TRichEditorForm::btnIdentDecClick);
    connect(ui->btnIdentInc, &QAction::triggered, this, &TRichEditorForm::btnIdentIncClick);
    // The toolbar's undo and redo share the Edit menu's handlers.
    connect(ui->SpTBXItem21, &QAction::triggered, this, &TRichEditorForm::mnuEditUndoClick);
    connect(ui->SpTBXItem20, &QAction::triggered, this, &TRichEditorForm::mnuEditRedoClick);
}

// Connects the File, Edit, Insert and Table menus; table cell commands are recognised by their
// "tag" property, not by name.
void TRichEditorForm::setUpMenus()
{
    connect(ui->mnuFileNew, &QAction::triggered, this, &TRichEditorForm::mnuFileNewClick);
    connect(ui->mnuFileOpen, &QAction::triggered, this, &TRichEditorForm::mnuFileOpenClick);
    connect(ui->mnuFileSaveAs, &QAction::triggered, this, &TRichEditorForm::mnuFileSaveAsClick);
    connect(ui->mnuEditUndo, &QAction::triggered, this, &TRichEditorForm::mnuEditUndoClick);
    connect(ui->mnuEditRedo, &QAction::triggered, this, &TRichEditorForm::mnuEditRedoClick);
    connect(ui->mnuEditCut, &QAction::triggered, this, &TRichEditorForm::mnuEditCutClick);
    connect(ui->mnuEditCopy, &QAction::triggered, this, &TRichEditorForm::mnuEditCopyClick);
    connect(ui->mnuEditPaste, &QAction::triggered, this, &TRichEditorForm::mnuEditPasteClick);
    connect(ui->mnuEditDelete, &QAction::triggered, this, &TRichEditorForm::mnuEditDeleteClick);
    connect(ui->mnuEditSelectAll, &QAction::triggered, this, &TRichEditorForm::mnuEditSelectAllClick);
    connect(ui->mnuEditFind, &QAction::triggered, this, &TRichEditorForm::mnuEditFindClick);
    const QList<QAction*> dates = {ui->mnuInsertDateFormat1, ui->mnuInsertDateFormat2, ui->mnuInsertDateFormat3,
                                   ui->mnuInsertDateFormat4, ui->mnuInsertDateFormat5, ui->mnuInsertDateFormat6};
    // The date items pass 1 to 6, the numbering DateText expects.
    for (int i = 0; i < int(dates.size()); ++i)
        connect(dates[i], &QAction::triggered, this, [this, i] { mnuInsertDateFormatClick(i + 1); });
    connect(ui->mnuInsertBreakLine, &QAction::triggered, this, &TRichEditorForm::mnuInsertBreakLineClick);
    connect(ui->mnuInsertImage, &QAction::triggered, this, &TRichEditorForm::mnuInsertImageClick);
    connect(ui->mnuInsertLink, &QAction::triggered, this, &TRichEditorForm::mnuInsertLinkClick);
    connect(ui->mnuTableNew, &QAction::triggered, this, &TRichEditorForm::mnuTableNewClick);
    // Any action carrying a "tag" property is a cell operation, and the tag's integer is its
    // operation code; the tag is copied into each action's lambda.
    for (QAction* a : findChildren<QAction*>())
        if (const QVariant tag = a->property("tag"); tag.isValid())
            connect(a, &QAction::triggered, this, [this, tag] { CellsOperation(tag.toInt()); });
}

// ---- the document ------------------------------------------------------------------

QString TRichEditorForm::Rtf() const
{
    // Cache key: the document, the change counter, the revision and the default font. Any one of
    // them can differ while the others match, and then RichViewToRtf runs again; written_ is
    // assigned inside a const method, so it must be mutable.
    const QTextDocument* doc = rtfEditor->document();
    if (written_.doc != doc || written_.changes != changes_ || written_.revision != doc->revision()
        || written_.font != doc->defaultFont())
        written_ = {doc, changes_, doc->revision(), doc->defaultFont(), RichViewToRtf(rtfEditor)};
    return written_.rtf;
}

void TRichEditorForm::LoadRtf(const QString& rtf)
{
    // Read apart from the editor, whose layout would otherwise follow every
    // paragraph as the reader adds it, then shown whole (a fresh document
    // also starts a fresh undo history).
    auto* doc = new QTextDocument(rtfEditor);
    // Set before reading, so text the reader gives no font of its own takes the editor's default.
    doc->setDefaultFont(DefaultEditorFont());
    // An empty string or one the reader refuses leaves an empty document.
    if (rtf.isEmpty() || !richtext::readRtfText(rtf, doc))
        doc->clear();
    // Set again after reading, so the document ends with the editor's default whatever the reader
    // left.
    doc->setDefaultFont(DefaultEditorFont());
    adoptDocument(doc);
    rtfEditor->moveCursor(QTextCursor::Start);
    // The baseline is the writer's own output for the loaded document, not the incoming string, so
    // DiffersFromLoaded compares like with like.
    loadedRtf_ = Rtf();
    // Cleared after adopting and writing, which would otherwise count as edits.
    Modified = false;
    rtfEditorCurTextStyleChanged();
}

void TRichEditorForm::adoptDocument(QTextDocument* doc)
{
    // A QPointer becomes null if the old document is destroyed during setDocument, so the delete
    // below cannot reach a freed object.
    const QPointer<QTextDocument> old = rtfEditor->document();
    // Done before the change signals are connected, so restyling the links is neither counted nor
    // marked as an edit.
    ShowLinksAsLinks(doc);
    // rtfEditorChange ignores changes while this is set.
    loading_ = true;
    rtfEditor->setDocument(doc);
    loading_ = false;
    // Refreshes the cached RTF even if the new document happens to reuse a deleted one's address
    // and revision.
    ++changes_;
    // A content change both invalidates the cached RTF and marks the text modified.
    connect(doc, &QTextDocument::contentsChange, this, [this] {
        ++changes_;
        rtfEditorChange();
    });
    connect(doc, &QTextDocument::contentsChanged, this, [this] { ++changes_; });
    // The editor's first document belongs to the editor's own machinery;
    // the ones given here belong to the editor widget.
    if (old && old != doc && old->parent() == rtfEditor)
        delete old.data();
}

QString TRichEditorForm::PlainText() const { return richtext::plainText(rtfEditor->document()); }

// Compares the writer's output, not the Modified flag: typing a letter and undoing it leaves
// Modified true but this false.
bool TRichEditorForm::DiffersFromLoaded() const { return Rtf() != loadedRtf_; }

// Loads an empty string, which gives a fresh empty document with a fresh undo history.
void TRichEditorForm::Clear() { LoadRtf(QString()); }

void TRichEditorForm::SetEditable(bool editable)
{
    editable_ = editable;
    // The editor stays selectable and copyable; only changes are refused.
    rtfEditor->setReadOnly(!editable);
    // Reading commands stay: copy, select all, find, save as.
    for (QAction* a : {ui->mnuFileNew, ui->mnuFileOpen, ui->mnuEditUndo, ui->mnuEditRedo, ui->mnuEditCut,
                       ui->mnuEditPaste, ui->mnuEditDelete, ui->SpTBXItem21, ui->SpTBXItem20})
        a->setEnabled(editable);
    // The whole Insert and Table menus and both toolbars go with the edit state.
    ui->mnuInsert->setEnabled(editable);
    ui->mnuTable->setEnabled(editable);
    ui->tbFormat->setEnabled(editable);
    ui->tbParagraph->setEnabled(editable);
}

// Modified only ever turns true here; the constructor and LoadRtf clear it.
void TRichEditorForm::rtfEditorChange()
{
    if (!loading_)
        Modified = true;
}

// After a toolbar box is used, typing continues in the text; a hidden form does not take the
// focus.
void TRichEditorForm::giveFocusBack()
{
    if (isVisible())
        rtfEditor->setFocus();
}

// ---- toolbars ------------------------------------------------------------------------

void TRichEditorForm::convertText(int code, const TTextValue& value)
{
    // updatingToolbar_ marks the refresh from the caret, whose widget changes must not convert
    // anything; a read-only editor converts nothing.
    if (updatingToolbar_ || !editable_)
        return;
    // ConvertText gets a copy of the editor's cursor, yet the conversion acts on the shared
    // document.
    ConvertText(rtfEditor->textCursor(), code, value);
    // Without a selection the caret's format changed; the editor types with it.
    if (!rtfEditor->textCursor().hasSelection()) {
        QTextCharFormat f = rtfEditor->currentCharFormat();
        f.merge(TextConversion(code, value));
        rtfEditor->setCurrentCharFormat(f);
    }
}

void TRichEditorForm::convertParagraph(int code, Qt::Alignment alignment)
{
    if (!editable_)
        return;
    ConvertParagraph(rtfEditor->textCursor(), code, alignment);
    // Refreshes the toolbar so the alignment buttons follow the paragraph as converted.
    rtfEditorCurTextStyleChanged();
}

void TRichEditorForm::rtfEditorCurTextStyleChanged()
{
    // The document's default font fills in whatever the caret's format leaves unset.
    const TToolbarState s = ToolbarStateAt(rtfEditor->textCursor(), rtfEditor->document()->defaultFont());
    updatingToolbar_ = true;
    // A text may name a font this system lacks (a note written elsewhere, or
    // the toolkit's generic default): the box still names it rather than
    // showing nothing.
    int fontIndex = cmbFont->findText(s.fontName, Qt::MatchFixedString);
    if (fontIndex < 0 && !s.fontName.isEmpty()) {
        cmbFont->addItem(s.fontName);
        fontIndex = cmbFont->count() - 1;
    }
    // An empty font name with no match gives index -1, which leaves the box blank.
    cmbFont->setCurrentIndex(fontIndex);
    // The C locale always writes a dot: 10.5 shows as "10.5" and 10 as "10". shownSize_ lets
    // cmbFontSizeExit tell a typed size from the shown one.
    shownSize_ = QLocale::c().toString(s.fontSize);
    cmbFontSize->setEditText(shownSize_);
    ui->btnBold->setChecked(s.bold);
    ui->btnItalic->setChecked(s.italic);
    ui->btnUnderline->setChecked(s.underline);
    ui->btnStrike->setChecked(s.strikeOut);
    // An invalid colour means the default colour, shown and reapplied as black.
    fontColour_ = s.textColour.isValid() ? s.textColour : QColor(Qt::black);
    backColour_ = s.backColour;
    btnFontColor->setIcon(qvicons::colourButtonIcon(false, fontColour_));
    btnFontBackColor->setIcon(qvicons::colourButtonIcon(true, backColour_));
    // Only these exact values select a button; any other alignment, combined flags included, shows
    // as left.
    switch (int(s.alignment)) {
    case Qt::AlignHCenter: ui->btnCenter->setChecked(true); break;
    case Qt::AlignRight: ui->btnRight->setChecked(true); break;
    case Qt::AlignJustify: ui->btnJustify->setChecked(true); break;
    default: ui->btnLeft->setChecked(true); break;
    }
    updatingToolbar_ = false;
}

void TRichEditorForm::btnBoldClick(QAction* button)
{
    TTextValue v;
    // The action has already toggled, so isChecked is the state to apply.
    v.on = button->isChecked();
    // Any other action is taken as strike-through.
    const int code = button == ui->btnBold      ? tcBold
                     : button == ui->btnItalic  ? tcItalic
                     : button == ui->btnUnderline ? tcUnderline
                                                  : tcStrikeOut;
    convertText(code, v);
}

void TRichEditorForm::btnLeftClick(QAction* button)
{
    button->setChecked(true);
    // Any action but centre, right or justify aligns left.
    const Qt::Alignment a = button == ui->btnCenter  ? Qt::AlignHCenter
                            : button == ui->btnRight ? Qt::AlignRight
                            : button == ui->btnJustify ? Qt::AlignJustify
                                                       : Qt::AlignLeft;
    convertParagraph(pcAlignment, a);
}

void TRichEditorForm::btnIdentDecClick() { convertParagraph(pcIndentDec); }
void TRichEditorForm::btnIdentIncClick() { convertParagraph(pcIndentInc); }

void TRichEditorForm::cmbFontClick()
{
    // An empty font name is never applied.
    if (updatingToolbar_ || cmbFont->currentText().isEmpty())
        return;
    TTextValue v;
    v.fontName = cmbFont->currentText();
    convertText(tcFontName, v);
    giveFocusBack();
}

void TRichEditorForm::cmbFontSizeClick()
{
    if (updatingToolbar_ || cmbFontSize->currentText().isEmpty())
        return;
    TTextValue v;
    v.sizeText = cmbFontSize->currentText();
    convertText(tcFontSize, v);
    // Shows the size actually applied: "abc", and "2000" outside the range 1 to 1638, both show as
    // "10".
    shownSize_ = QLocale::c().toString(FontSizeOfText(v.sizeText));
    cmbFontSize->setEditText(shownSize_);
    giveFocusBack();
}

void TRichEditorForm::cmbFontSizeExit()
{
    // Leaving the box without typing changes nothing.
    if (cmbFontSize->currentText() != shownSize_)
        cmbFontSizeClick();
}

// Enter applies the typed size like choosing it from the list.
void TRichEditorForm::cmbFontSizeKeyPress() { cmbFontSizeClick(); }

void TRichEditorForm::btnFontColorSelectedColorChanged(const QColor& colour)
{
    // Remembered so a click on the button's main part reapplies it; the button's picture changes
    // even when the editor is read-only and convertText refuses.
    fontColour_ = colour;
    btnFontColor->setIcon(qvicons::colourButtonIcon(false, colour));
    TTextValue v;
    v.colour = colour;
    convertText(tcTextColor, v);
}

void TRichEditorForm::btnFontBackColorSelectedColorChanged(const QColor& colour)
{
    // An invalid colour from "No colour" is passed on unchanged and means no background.
    backColour_ = colour;
    btnFontBackColor->setIcon(qvicons::colourButtonIcon(true, colour));
    TTextValue v;
    v.colour = colour;
    convertText(tcBackColor, v);
}

void TRichEditorForm::btnFontBackColorClick()
{
    if (!editable_)
        return;
    // Yes clears the background, No reapplies the colour the button shows, and Cancel or closing
    // the box changes nothing.
    qvi18n::MessageRequest request;
    request.caption = text("BackgroundCaption", "Text Background");
    request.text = text("BackgroundQuestion",
                        "Make the selected text background transparent?\n(YES - make transparent; NO - choose color)");
    request.kind = MessageKind::Confirmation;
    request.buttons = MessageButton::Yes | MessageButton::No | MessageButton::Cancel;
    request.parent = this;
    switch (qvi18n::prompter().message(request)) {
    case MessageButton::Yes: {
        // Transparent: the background goes.
        QTextCursor cursor = rtfEditor->textCursor();
        QTextCharFormat f = cursor.charFormat();
        if (cursor.hasSelection()) {
            // One undo step for the whole selection.
            cursor.beginEditBlock();
            // Character by character, because a merge cannot remove a property and one format set
            // over the selection would flatten fonts and styles that differ within it; each
            // character keeps its own format except the background.
            for (int pos = cursor.selectionStart(); pos < cursor.selectionEnd(); ++pos) {
                QTextCursor c(rtfEditor->document());
                c.setPosition(pos);
                c.setPosition(pos + 1, QTextCursor::KeepAnchor);
                QTextCharFormat g = c.charFormat();
                g.clearBackground();
                c.setCharFormat(g);
            }
            cursor.endEditBlock();
        } else {
            // Without a selection only the typing format loses its background.
            f = rtfEditor->currentCharFormat();
            f.clearBackground();
            rtfEditor->setCurrentCharFormat(f);
        }
        // The button shows "no colour" afterwards.
        backColour_ = QColor();
        btnFontBackColor->setIcon(qvicons::colourButtonIcon(true, backColour_));
        break;
    }
    case MessageButton::No: btnFontBackColorSelectedColorChanged(backColour_); break;
    default: break;
    }
}

// ---- File ------------------------------------------------------------------------------

void TRichEditorForm::mnuFileNewClick()
{
    if (!editable_)
        return;
    // Only a Yes clears the text.
    if (qvi18n::prompter().message(kCaption, MSG_TEXTEDITORCLEAR, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    rtfEditor->clear();
    // New text typed after clearing uses the editor's default font.
    rtfEditor->document()->setDefaultFont(DefaultEditorFont());
}

void TRichEditorForm::mnuFileOpenClick()
{
    if (!editable_)
        return;
    const QStringList filters = {QStringLiteral("RTF Files (*.rtf)"), QStringLiteral("Text Files - autodetect (*.txt)"),
                                 QStringLiteral("ANSI Text Files (*.txt)"),
                                 QStringLiteral("Unicode Text Files (*.txt)")};
    // Preset to the RTF filter; the dialog writes back the filter the user chose.
    QString chosen = filters.first();
    qvi18n::FileRequest request;
    request.caption = text("OpenText", "Open text");
    request.filter = filters.join(QStringLiteral(";;"));
    request.parent = this;
    request.selectedFilter = &chosen;
    const QString file = qvi18n::prompter().openFileName(request);
    if (file.isEmpty())
        return;
    // Filter position plus one is the open kind: "ANSI Text Files (*.txt)" is index 2, so
    // OpenKind(3); an unknown filter counts as index 0.
    const int index = std::max(0, int(filters.indexOf(chosen)));
    bool ok = false;
    {
        // The wait cursor lasts only for the reading, not for the error box.
        WaitCursor wait;
        // Passed so the file is read with the caret's current format.
        const QTextCharFormat textFormat = rtfEditor->currentCharFormat();
        ok = OpenFile(rtfEditor->document(), file, OpenKind(index + 1), textFormat);
        rtfEditor->document()->setDefaultFont(DefaultEditorFont());
        rtfEditor->moveCursor(QTextCursor::Start);
    }
    if (!ok)
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOOPEN, MessageKind::Error);
}

void TRichEditorForm::mnuFileSaveAsClick()
{
    const QStringList filters = {QStringLiteral("RTF Files (*.rtf)"), QStringLiteral("Text (*.txt)"),
                                 QStringLiteral("Unicode Text (*.txt)"),
                                 QStringLiteral("HTML - with CSS (*.htm;*.html)"),
                                 QStringLiteral("HTML - Simplified (*.htm;*.html)")};
    QString chosen = filters.first();
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Salva Testo");
    request.filter = filters.join(QStringLiteral(";;"));
    request.parent = this;
    request.selectedFilter = &chosen;
    QString file = qvi18n::prompter().saveFileName(request);
    if (file.isEmpty())
        return;
    // Same numbering as opening: "HTML - Simplified" is index 4, so SaveKind(5).
    const int index = std::max(0, int(filters.indexOf(chosen)));
    // A name typed without an extension gets the default one, whatever the
    // kind chosen.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".rtf");
    bool ok = false;
    {
        WaitCursor wait;
        // Any failure shows one message, whatever the kind chosen.
        ok = SaveFile(rtfEditor->document(), file, SaveKind(index + 1));
    }
    if (!ok)
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOSAVE, MessageKind::Error);
}

// ---- Edit ---------------------------------------------------------------------------------

void TRichEditorForm::mnuEditUndoClick() { rtfEditor->undo(); }
void TRichEditorForm::mnuEditRedoClick() { rtfEditor->redo(); }
void TRichEditorForm::mnuEditCutClick() { rtfEditor->cut(); }
void TRichEditorForm::mnuEditCopyClick() { rtfEditor->copy(); }
void TRichEditorForm::mnuEditPasteClick() { rtfEditor->paste(); }
// Removes the selection only in an editable editor; with nothing selected nothing happens.
void TRichEditorForm::mnuEditDeleteClick()
{
    if (editable_)
        rtfEditor->textCursor().removeSelectedText();
}
void TRichEditorForm::mnuEditSelectAllClick()
{
    rtfEditor->selectAll();
    rtfEditor->setFocus();
    // Repaints so the new selection shows at once.
    rtfEditor->viewport()->update();
}

void TRichEditorForm::mnuEditFindClick()
{
    // Created on first use and reused afterwards, so it keeps its search settings; the form owns
    // it.
    if (!fdFindText) {
        fdFindText = new TFindDialog(this);
        // Each FindNext reads the dialog's current settings.
        connect(fdFindText, &TFindDialog::FindNext, this, [this] {
            fdFindTextFind(fdFindText->Text(), fdFindText->Backward(), fdFindText->MatchCase(),
                           fdFindText->WholeWord());
        });
    }
    // A selection becomes the text to look for.
    if (rtfEditor->textCursor().hasSelection())
        fdFindText->SetText(rtfEditor->textCursor().selectedText());
    fdFindText->show();
    fdFindText->raise();
}

bool TRichEditorForm::fdFindTextFind(const QString& what, bool backward, bool matchCase, bool wholeWord)
{
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    // The search starts from the editor's cursor, so repeated FindNext steps from one match to the
    // next; an empty text is reported as not found without searching.
    const QTextCursor found = what.isEmpty() ? QTextCursor() : rtfEditor->document()->find(what, rtfEditor->textCursor(), flags);
    if (found.isNull()) {
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOFOUND, MessageKind::Warning);
        return false;
    }
    // The match becomes the selection and the starting point of the next search.
    rtfEditor->setTextCursor(found);
    return true;
}

// ---- Insert -------------------------------------------------------------------------------

void TRichEditorForm::mnuInsertDateFormatClick(int item)
{
    if (!editable_)
        return;
    // Uses the current time and the system locale's day and month names.
    rtfEditor->textCursor().insertText(DateText(item, QDateTime::currentDateTime(), QLocale::system()));
}

void TRichEditorForm::mnuInsertBreakLineClick()
{
    if (!editable_)
        return;
    QTextCursor cursor = rtfEditor->textCursor();
    // Gets the cursor back so the caret lands where the inserted line leaves it.
    InsertBreakLine(cursor);
    rtfEditor->setTextCursor(cursor);
}

void TRichEditorForm::mnuInsertImageClick()
{
    if (!editable_)
        return;
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Inserting Image");
    request.filter = QStringLiteral("Graphics(*.bmp *.wmf *.emf *.ico *.jpg);;All files (*)");
    request.parent = this;
    const QString file = qvi18n::prompter().openFileName(request);
    if (file.isEmpty())
        return;
    PictureError error = PictureError::None;
    // On failure LoadPicture sets `error`, which chooses between the size message and the general
    // one.
    const std::optional<QTextImageFormat> image = LoadPicture(rtfEditor->document(), file, &error);
    if (!image) {
        qvi18n::prompter().message(
            kCaption, error == PictureError::TooLarge ? MSG_TEXTEDITORIMAGETOOLARGE : MSG_TEXTEDITORNOIMAGE,
            MessageKind::Error);
        return;
    }
    rtfEditor->textCursor().insertImage(*image);
}

void TRichEditorForm::rtfEditorPasteProblem(int refusal, int leftOut)
{
    // The editor reports a refusal as an int; a refusal shows its message and stops, and only a
    // paste with no refusal goes on to count what was left out.
    switch (PasteRefusal(refusal)) {
    case PasteRefusal::PictureTooLarge:
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORIMAGETOOLARGE, MessageKind::Error);
        return;
    case PasteRefusal::NotAPicture:
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORNOIMAGE, MessageKind::Error);
        return;
    case PasteRefusal::Nothing:
        return;
    case PasteRefusal::None:
        break;
    }
    // Any left-out item gives one warning.
    if (leftOut > 0)
        qvi18n::prompter().message(kCaption, MSG_TEXTEDITORPASTEADDRESS, MessageKind::Warning);
}

void TRichEditorForm::mnuInsertLinkClick()
{
    if (!editable_)
        return;
    // A link cut by the selection is edited whole, and a caret inside a link edits that link.
    QTextCursor range = WidenToLinks(rtfEditor->textCursor());
    // The dialog opens with the range's text and its current target.
    const QString current = TargetOf(range);
    THyperlinkForm form(this);
    form.SetLink(range.selectedText(), current);
    // runModal, when set, runs the dialog in place of exec.
    if ((runModal ? runModal(form) : form.exec()) != QDialog::Accepted)
        return;
    // False only for an empty target with nothing selected, which gets a beep and nothing else.
    if (!ApplyLink(range, form.ShownText(), form.Target())) {
        qvi18n::prompter().beep();
        return;
    }
    // The inserted text stays selected in the editor.
    rtfEditor->setTextCursor(range);
}

void TRichEditorForm::rtfEditorJump(const QString& target)
{
    if (target.isEmpty())
        return;
    // Web and mail addresses open at once; any other target needs a Yes first.
    if (!OpensWithoutAsking(target)) {
        const QString question =
            text("LinkQuestion", "This link is not a web or mail address:\\n%1\\nOpen it?").arg(target);
        if (qvi18n::prompter().message(kCaption, question, MessageKind::Confirmation,
                                       MessageButton::Yes | MessageButton::No)
            != MessageButton::Yes)
            return;
    }
    // fromUserInput turns a local path into a file URL and a bare host name into an http one.
    const QUrl url = QUrl::fromUserInput(target);
    qvi18n::prompter().openUrl(url);
}

// ---- Table ----------------------------------------------------------------------------------

void TRichEditorForm::mnuTableNewClick()
{
    if (!editable_)
        return;
    TTableForm form(this);
    // A cancelled dialog inserts nothing.
    if ((runModal ? runModal(form) : form.exec()) != QDialog::Accepted)
        return;
    QTextCursor cursor = rtfEditor->textCursor();
    // A table judged too large is not inserted, and the caret stays where it was.
    if (qvtables::InsertTable(cursor, form.Rows(), form.Columns()) == qvtables::Result::TooLarge) {
        qvi18n::prompter().message(kCaption, text("TableTooLarge", "The table would be too large."),
                                   MessageKind::Error);
        return;
    }
    rtfEditor->setTextCursor(cursor);
}

void TRichEditorForm::CellsOperation(int tag)
{
    // Cell operations need an editable editor with the caret inside a table.
    if (!editable_ || !rtfEditor->textCursor().currentTable())
        return;
    // Stays 0 for operations that split nothing.
    int count = 0;
    if (tag == qvtables::opSplitVertically || tag == qvtables::opSplitHorizontally) {
        qvi18n::InputRequest request;
        const bool vertical = tag == qvtables::opSplitVertically;
        request.caption = vertical ? text("SplitVerticallyCaption", "Split Vertically")
                                   : text("SplitHorizontallyCaption", "Split Horizontally");
        request.prompt = vertical ? text("SplitVerticallyPrompt", "Columns (in each selected cell):")
                                  : text("SplitHorizontallyPrompt", "Rows (in each selected cell):");
        // The prompt offers 2 as the number of parts.
        request.text = QStringLiteral("2");
        request.parent = this;
        const std::optional<QString> typed = qvi18n::prompter().input(request);
        // Cancelling the prompt skips the operation.
        if (!typed)
            return;
        // The typed text is turned into a count by the table module, not here.
        count = qvtables::SplitCountOfText(*typed);
    }
    QTextCursor cursor = rtfEditor->textCursor();
    // Only a too-large result is reported; the table module handles the rest.
    if (qvtables::CellsOperation(cursor, tag, count) == qvtables::Result::TooLarge)
        qvi18n::prompter().message(kCaption, text("TableTooLarge", "The table would be too large."),
                                   MessageKind::Error);
}
