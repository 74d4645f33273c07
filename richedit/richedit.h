#pragma once

// The editing area of the rich-text editor: a QTextEdit that follows links
// on Ctrl+click, does not stretch a link by typing after it, and draws the
// numbers of lists that do not start at one.
//
// Qt types with the format of the character before the caret, so text typed
// right after a link would join it. Here the caret at a link's end takes the
// format of the text the link stands in, however it got there, unless the
// user placed it inside the link and reached the end by typing or deleting
// (then the link goes on, as it does when typing inside it).
// A paste takes what the clipboard carries, never a file a picture names.
// Qt 6.4 counts every list from one when it draws a list's numbers; the RTF
// reader keeps a list's first number in the list's format, and this editor
// draws the numbers the document means over the ones Qt drew.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QTextEdit>

class QTextBlock;

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // A number drawn in place of Qt's: the paragraph, its label and the
    // rectangle (in document coordinates) it is drawn in.
    struct ListLabel {
        int block = -1;
        QString text;
        QFont font;  // that of the paragraph's text
        QRectF rect;
        QRectF qtRect;  // where Qt drew its own label
    };
    // The labels drawn for the paragraphs of numbered lists within `area`
    // (document coordinates; everything when empty): those of lists with
    // another first number, and those whose text is set in another font than
    // the paragraph's mark, from which Qt takes its own.
    QList<ListLabel> ListLabels(const QRectF& area = {}) const;

    // The document reads no file and no address: its pictures are its own
    // resources, and a name it does not hold draws nothing.
    QVariant loadResource(int type, const QUrl& name) override;

Q_SIGNALS:
    // A link was Ctrl+clicked; `target` is its href.
    void Jump(const QString& target);
    // A paste or drop was refused (a qvricheditor::PasteRefusal), or took
    // what it could and left out `leftOut` pictures named by an address.
    void PasteProblem(int refusal, int leftOut);

protected:
    // A paste or a drop takes only what the clipboard's data carries itself
    // (qvricheditor::ReadPaste).
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The caret moved, the selection or the caret's format changed.
    void FollowCaret();
    // At the end of a link the user did not enter, the caret takes the
    // format of the text around the link.
    void LeaveLinkEnd();

    QString pressedLink_;
    // The link the user placed the caret inside, while it stays there.
    QString enteredLink_;
    bool editing_ = false;
    bool following_ = false;
};
