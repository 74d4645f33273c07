// The named styles of a document, kept in its root frame's format: the
// frame format goes with the content (a clone copies it, clear() and
// setPlainText() reset it), which is what a style sheet read with a text
// should do.

#include "platform/richtext/richtext.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>

namespace richtext {

namespace {

constexpr int kStyleSheetProperty = QTextFormat::UserProperty + 0x5153;

}  // namespace

QList<NamedStyle> styleSheet(const QTextDocument* doc)
{
    if (!doc)
        return {};
    return doc->rootFrame()->frameFormat().property(kStyleSheetProperty).value<QList<NamedStyle>>();
}

void setStyleSheet(QTextDocument* doc, const QList<NamedStyle>& styles)
{
    QTextFrameFormat format = doc->rootFrame()->frameFormat();
    if (styles.isEmpty())
        format.clearProperty(kStyleSheetProperty);
    else
        format.setProperty(kStyleSheetProperty, QVariant::fromValue(styles));
    doc->rootFrame()->setFrameFormat(format);
}

}  // namespace richtext
