/*
 * Implements the editing area. The three caret signals run FollowCaret, which records in
 * enteredLink_ the link the caret was placed inside and then calls LeaveLinkEnd, which gives the
 * caret the surrounding text's format at the end of any other link. keyPressEvent and
 * inputMethodEvent set editing_ only while Qt handles an edit, so FollowCaret can tell caret moves
 * made by edits from placements. paintEvent lets Qt paint, then asks ListLabels for the visible
 * labels, covers Qt's number and draws the computed one. A Ctrl+left press records an anchor, and
 * the release emits Jump; pastes go through qvricheditor::ReadPaste and report through
 * PasteProblem.
 */
#include "richedit/richedit.h"

#include "richedit/richeditfiles.h"
#include "richedit/richeditlogic.h"

#include "platform/richtext/lists.h"
#include "platform/richtext/richtext.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

namespace {

// True only for the five ordered styles; bullets and any other style give false, so ListLabels
// draws nothing for them.
bool numbered(QTextListFormat::Style s)
{
    switch (s) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman: return true;
    default: return false;
    }
}

// The background under a paragraph: its own, its table cell's, else none.
QBrush backgroundOf(const QTextBlock& block)
{
    // A paragraph's own background wins over its cell's.
    if (block.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
        return block.blockFormat().background();
    QTextCursor c(block);
    if (QTextTable* table = c.currentTable()) {
        const QTextCharFormat cell = table->cellAt(c).format();
        if (cell.hasProperty(QTextFormat::BackgroundBrush))
            return cell.background();
    }
    // An empty brush has style Qt::NoBrush, for which paintEvent falls back to the palette's Base.
    return {};
}

// The font a paragraph's number is drawn in: that of the paragraph's text
// (its first character), since a paragraph saved and read back may carry a
// plainer mark than its text, and Qt draws the number in the mark's font.
QFont labelFont(const QTextBlock& block)
{
    // An empty paragraph has no fragments, so its mark's format stands in for the text's.
    const QTextBlock::iterator first = block.begin();
    return first.atEnd() ? block.charFormat().font() : first.fragment().charFormat().font();
}

}  // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent)
{
    // All three signals lead to FollowCaret, so a caret moved by click, key or code is handled the
    // same way.
    connect(this, &QTextEdit::cursorPositionChanged, this, &TRichEdit::FollowCaret);
    connect(this, &QTextEdit::selectionChanged, this, &TRichEdit::FollowCaret);
    connect(this, &QTextEdit::currentCharFormatChanged, this, &TRichEdit::FollowCaret);
}

void TRichEdit::FollowCaret()
{
    // following_ is set only while LeaveLinkEnd changes the format, so a signal that change raises
    // returns here at once.
    if (following_)
        return;
    const QTextCursor caret = textCursor();
    if (caret.hasSelection()) {
        enteredLink_.clear();
        return;
    }
    const QTextDocument* doc = document();
    const int pos = caret.position();
    const QString before = qvricheditor::LinkBefore(doc, pos);
    // A placed caret counts as inside a link when LinkBefore gives a non-empty value and LinkAfter
    // gives the same one. During an edit, the entered link is kept only while LinkBefore still
    // gives it, so typing on from inside a link to its end keeps extending it.
    if (!editing_)
        enteredLink_ = !before.isEmpty() && qvricheditor::LinkAfter(doc, pos) == before ? before : QString();
    else if (before != enteredLink_)
        enteredLink_.clear();
    LeaveLinkEnd();
}

void TRichEdit::LeaveLinkEnd()
{
    const QTextCursor caret = textCursor();
    if (caret.hasSelection())
        return;
    const QTextDocument* doc = document();
    const int pos = caret.position();
    const QString ending = qvricheditor::LinkEndingAt(doc, pos);
    // Acts only at a link's end that was not entered, and only while the caret would type in an
    // anchor format.
    if (ending.isEmpty() || ending == enteredLink_ || !caret.charFormat().isAnchor())
        return;
    following_ = true;
    setCurrentCharFormat(qvricheditor::SurroundingFormat(doc, pos));
    following_ = false;
}

void TRichEdit::keyPressEvent(QKeyEvent* event)
{
    // Typing and deleting move the caret as edits; every other key places it.
    const bool edit = !event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    // What a key types over a selection at a link's end takes the link's
    // format from Qt; without one, the caret's format is settled first.
    if (edit)
        LeaveLinkEnd();
    // Set only around Qt's handling and reset after it, so the signals raised afterwards count as
    // placements.
    editing_ = edit;
    QTextEdit::keyPressEvent(event);
    editing_ = false;
}

void TRichEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Input-method composition always counts as an edit.
    editing_ = true;
    QTextEdit::inputMethodEvent(event);
    editing_ = false;
}

QList<TRichEdit::ListLabel> TRichEdit::ListLabels(const QRectF& area) const
{
    QList<ListLabel> out;
    const QTextDocument* doc = document();
    const QAbstractTextDocumentLayout* layout = doc->documentLayout();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        if (!list || !numbered(list->format().style()))
            continue;
        const QFont ours = labelFont(block);
        const QFont qts = block.charFormat().font();
        // A list counted from one in the text's own font is drawn correctly by Qt and is skipped.
        if (richtext::lists::start(list->format()) == 1 && ours == qts)
            continue;
        // Asking for the bounds lays the paragraph out.
        const QRectF bounds = layout->blockBoundingRect(block);
        if (!area.isEmpty() && !area.intersects(bounds))
            continue;
        const QTextLayout* text = block.layout();
        // Without a laid-out first line there is no position to draw at.
        if (!text || text->lineCount() == 0)
            continue;
        const QPointF pos = bounds.topLeft() + text->lineAt(0).position();
        const QFontMetricsF metrics(ours);
        const QFontMetricsF qtMetrics(qts);
        const QString ourText = richtext::listItemLabel(block);
        const QString qtText = list->itemText(block);
        ListLabel label;
        // The block number is stored, and paintEvent looks the paragraph up again with it.
        label.block = block.blockNumber();
        label.text = ourText;
        label.font = ours;
        const qreal ourWidth = metrics.horizontalAdvance(ourText);
        const qreal qtWidth = qtMetrics.horizontalAdvance(qtText);
        // The label ends one space's width before the first line. Example: line at x 40, space 4,
        // label width 12 gives a rect from 24 to 36. qtRect repeats this with Qt's text and font
        // so that Qt's number can be covered.
        label.rect = QRectF(pos.x() - metrics.horizontalAdvance(u' ') - ourWidth, pos.y(), ourWidth, metrics.height());
        label.qtRect = QRectF(pos.x() - qtMetrics.horizontalAdvance(u' ') - qtWidth, pos.y(), qtWidth,
                              qtMetrics.height());
        out << label;
    }
    return out;
}

void TRichEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // The scroll offset turns the viewport into document coordinates, matching ListLabels; the
    // painter is translated back by the same offset.
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF visible = QRectF(viewport()->rect()).translated(scroll);
    const QList<ListLabel> labels = ListLabels(visible);
    if (labels.isEmpty())
        return;
    QPainter painter(viewport());
    painter.translate(-scroll);
    for (const ListLabel& label : labels) {
        const QTextBlock block = document()->findBlockByNumber(label.block);
        const QBrush own = backgroundOf(block);
        // Qt's label is covered one pixel wider on each side, with the paragraph's or cell's
        // background, else Base.
        painter.fillRect(label.qtRect.adjusted(-1, 0, 1, 0),
                         own.style() != Qt::NoBrush ? own : palette().brush(QPalette::Base));
        const QTextCharFormat f = block.charFormat();
        QTextLayout text(label.text, label.font);
        text.setTextOption(QTextOption(Qt::AlignLeft | Qt::AlignAbsolute));
        text.beginLayout();
        QTextLine line = text.createLine();
        // Includes the leading in the line's height.
        if (line.isValid())
            line.setLeadingIncluded(true);
        text.endLayout();
        // The colour comes from the paragraph mark's format when it sets one, else the palette's
        // text colour.
        painter.setPen(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color()
                                                                    : palette().color(QPalette::Text));
        text.draw(&painter, label.rect.topLeft());
    }
}

void TRichEdit::mousePressEvent(QMouseEvent* event)
{
    // Cleared on every press, so an earlier press cannot trigger a Jump.
    pressedLink_.clear();
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier))
        pressedLink_ = anchorAt(event->position().toPoint());
    QTextEdit::mousePressEvent(event);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    const QString link = pressedLink_;
    pressedLink_.clear();
    // Jump fires only when the release is also Ctrl+left and lands on the same anchor as the
    // press.
    if (!link.isEmpty() && event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)
        && anchorAt(event->position().toPoint()) == link)
        Q_EMIT Jump(link);
}

void TRichEdit::mouseMoveEvent(QMouseEvent* event)
{
    QTextEdit::mouseMoveEvent(event);
    // The cursor is updated only on mouse moves, so pressing Ctrl alone does not change it.
    const bool onLink = (event->modifiers() & Qt::ControlModifier) && !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source && !isReadOnly() && qvricheditor::CanPaste(*source);
}

void TRichEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    const qvricheditor::TPaste paste = qvricheditor::ReadPaste(*source, document());
    // On refusal nothing is inserted and leftOut is reported as 0.
    if (paste.refusal != qvricheditor::PasteRefusal::None) {
        Q_EMIT PasteProblem(int(paste.refusal), 0);
        return;
    }
    if (!paste.fragment.isEmpty()) {
        QTextCursor cursor = textCursor();
        cursor.insertFragment(paste.fragment);
        // Sets the cursor back so the visible caret ends after the inserted fragment.
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    // Reported after inserting, with refusal None, so a single paste can both insert content and
    // report left-out pictures.
    if (paste.leftOut > 0)
        Q_EMIT PasteProblem(int(qvricheditor::PasteRefusal::None), paste.leftOut);
}

QVariant TRichEdit::loadResource(int, const QUrl& name)
{
    // The pictures of the document are added under this scheme; the document
    // looks nothing up for it. Anything else answers empty, which keeps the
    // document from reading the file or address itself.
    if (name.scheme() == QLatin1String("rtfpicture"))
        return QVariant();
    return QByteArray();
}
