#pragma once

// The style sheet of the notes the import writes: the named styles of the
// hidden view the notes are made in ("Normal text" in Arial and the others),
// written with every note, and kept when a note is read back.

#include "platform/richtext/richtext.h"

namespace qvintake {

inline QList<richtext::NamedStyle> NoteStyleSheet()
{
    const auto text = [](const char* name, bool bold, bool italic, bool underline, QColor colour) {
        richtext::NamedStyle s;
        s.name = QString::fromLatin1(name);
        s.family = QStringLiteral("Arial");
        s.bold = bold;
        s.italic = italic;
        s.underline = underline;
        s.colour = colour;
        return s;
    };
    const auto paragraph = [](const char* name, Qt::Alignment alignment) {
        richtext::NamedStyle s;
        s.name = QString::fromLatin1(name);
        s.character = false;
        s.alignment = alignment;
        return s;
    };
    const QColor green(0x00, 0x80, 0x00);
    return {text("Normal text", false, false, false, QColor()),
            text("Heading", true, false, false, QColor(0x00, 0x00, 0xFF)),
            text("Subheading", true, false, false, QColor(0x00, 0x00, 0x80)),
            text("Keywords", false, true, false, QColor(0x80, 0x00, 0x00)),
            text("Jump 1", false, false, true, green),
            text("Jump 2", false, false, true, green),
            paragraph("Paragraph Style", Qt::AlignLeft),
            paragraph("Centered", Qt::AlignHCenter)};
}

}  // namespace qvintake
