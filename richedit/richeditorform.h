#pragma once

// The rich-text editor window: menus (File, Edit, Insert, Table), two
// formatting toolbars and the editing area `rtfEditor`. The program has one,
// embedded in the notes page; `Modified` tells the page that the document
// changed since it was last loaded or saved. The window only shows and
// collects: the conversions, links, tables and files are in richeditlogic.h,
// richedittables.h and richeditfiles.h.

#include "richedit/richeditlogic.h"
#include "platform/i18n/translatedwindow.h"

#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDialog;
class QTextDocument;
class QToolButton;
class TFindDialog;
class TRichEdit;

namespace Ui {
class TRichEditorForm;
}

class TRichEditorForm : public qvi18n::TranslatedWindow<QMainWindow> {
    Q_OBJECT
public:
    explicit TRichEditorForm(QWidget* parent = nullptr);
    ~TRichEditorForm() override;

    TRichEdit* rtfEditor = nullptr;
    // Set by every change of the document; cleared at creation and by the
    // notes page.
    bool Modified = false;

    // Runs the editor's dialogs (hyperlink, table) and answers their result;
    // exec() when not set.
    std::function<int(QDialog&)> runModal;

    // The document as RTF text, and shown from RTF text (an empty or broken
    // text leaves the editor empty); loading clears Modified.
    QString Rtf() const;
    void LoadRtf(const QString& rtf);
    // The document's plain text, by paragraphs.
    QString PlainText() const;
    // Whether the document differs from the one last loaded: a change typed
    // and taken back again leaves it as loaded (Modified stays set).
    bool DiffersFromLoaded() const;
    // Empties the editor and clears Modified.
    void Clear();
    // Whether the document may be changed: without a note to write into the
    // editor is read-only and its changing commands are off.
    void SetEditable(bool editable);
    bool Editable() const { return editable_; }

    // ---- File ----
    void mnuFileNewClick();
    void mnuFileOpenClick();
    void mnuFileSaveAsClick();
    // ---- Edit ----
    void mnuEditUndoClick();
    void mnuEditRedoClick();
    void mnuEditCutClick();
    void mnuEditCopyClick();
    void mnuEditPasteClick();
    void mnuEditDeleteClick();
    void mnuEditSelectAllClick();
    void mnuEditFindClick();
    // One search from the caret; false (after the message) when nothing is found.
    bool fdFindTextFind(const QString& text, bool backward, bool matchCase, bool wholeWord);
    // ---- Insert ----
    void mnuInsertDateFormatClick(int item);
    void mnuInsertBreakLineClick();
    void mnuInsertImageClick();
    void mnuInsertLinkClick();
    // ---- Table ----
    void mnuTableNewClick();
    void CellsOperation(int tag);
    // ---- toolbars ----
    void cmbFontClick();
    void cmbFontSizeClick();
    void cmbFontSizeExit();
    void cmbFontSizeKeyPress();
    void btnFontColorSelectedColorChanged(const QColor& colour);
    void btnFontBackColorSelectedColorChanged(const QColor& colour);
    void btnFontBackColorClick();
    // Bold, italic, underline and strike-through follow their button's state.
    void btnBoldClick(QAction* button);
    // The clicked alignment button applies its alignment.
    void btnLeftClick(QAction* button);
    void btnIdentDecClick();
    void btnIdentIncClick();
    // ---- editor events ----
    void rtfEditorJump(const QString& target);
    // A paste refused, or one that left out pictures named by an address: says why.
    void rtfEditorPasteProblem(int refusal, int leftOut);

    // The colours the pickers hold now (invalid: none).
    QColor FontColor() const { return fontColour_; }
    QColor FontBackColor() const { return backColour_; }

    void ApplyTranslation() override;

private:
    void rtfEditorChange();
    void rtfEditorCurTextStyleChanged();
    // Shows `doc` (owned by the editor from now on) in place of the document shown.
    void adoptDocument(QTextDocument* doc);
    void convertText(int code, const qvricheditor::TTextValue& value);
    void convertParagraph(int code, Qt::Alignment alignment = Qt::AlignLeft);
    void giveFocusBack();
    void setUpToolbars();
    void setUpMenus();
    QString text(const char* key, const char* english) const;

    std::unique_ptr<Ui::TRichEditorForm> ui;
    QComboBox* cmbFont = nullptr;
    QComboBox* cmbFontSize = nullptr;
    QToolButton* btnFontColor = nullptr;
    QToolButton* btnFontBackColor = nullptr;
    QPointer<TFindDialog> fdFindText;
    QColor fontColour_;
    QColor backColour_;
    QString shownSize_;
    bool updatingToolbar_ = false;
    bool loading_ = false;
    bool editable_ = true;
    // The document as loaded, in the form Rtf() writes it.
    QString loadedRtf_;
    // The RTF last written and the state of the document it was written
    // from: a note's writer runs once per state, not again for the save that
    // follows the load's comparison copy. Every change of the document's
    // contents counts in changes_.
    struct WrittenRtf {
        const QTextDocument* doc = nullptr;
        quint64 changes = 0;
        int revision = -1;
        QFont font;
        QString rtf;
    };
    mutable WrittenRtf written_;
    quint64 changes_ = 0;
};
