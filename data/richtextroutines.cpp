/*
 * Converts between a text editor's document and RTF through the platform's rich-text writer and
 * reader; a null editor gives an empty text or does nothing.
 */
#include "data/richtextroutines.h"

#include "platform/richtext/richtext.h"

#include <QTextDocument>
#include <QTextEdit>

QString RichViewToRtf(const QTextEdit* editor)
{
    if (!editor)
        return {};
    // The writer gives 7-bit ASCII, so Latin-1 is exact.
    return QString::fromLatin1(richtext::writeRtf(editor->document()));
}

void RtfToRichView(const QString& rtf, QTextEdit* editor)
{
    if (!editor)
        return;
    QTextDocument* doc = editor->document();
    // A text the reader rejects is not shown in part: the document is cleared.
    if (rtf.isEmpty() || !richtext::readRtfText(rtf, doc))
        doc->clear();
    editor->moveCursor(QTextCursor::Start);
}
