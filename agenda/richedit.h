#pragma once

// The editing area of the rich-text editor: a QTextEdit that follows links
// on Ctrl+click and draws the numbers of lists that do not start at one.
// Qt 6.4 counts every list from one when it draws a list's numbers; the RTF
// reader keeps a list's first number in the list's format, and this editor
// draws the numbers the document means over the ones Qt drew.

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
        QRectF rect;
        QRectF qtRect;  // where Qt drew its own label
    };
    // The labels drawn for the paragraphs of lists with another first number
    // within `area` (document coordinates; everything when empty).
    QList<ListLabel> ListLabels(const QRectF& area = {}) const;

Q_SIGNALS:
    // A link was Ctrl+clicked; `target` is its href.
    void Jump(const QString& target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString pressedLink_;
};
