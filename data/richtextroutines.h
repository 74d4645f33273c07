#pragma once

#include <QString>

class QTextEdit;

// A rich-text editor's whole document as RTF text: the form in which notes
// are stored.
QString RichViewToRtf(const QTextEdit* editor);

// Shows RTF text in the editor: the editor is cleared, the text loaded, and
// the caret put at the start. An empty text, or one that is not RTF, leaves
// the editor cleared.
void RtfToRichView(const QString& rtf, QTextEdit* editor);
