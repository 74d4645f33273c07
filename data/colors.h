#pragma once

#include <QColor>
#include <QString>

// Colours are stored as "#" and six upper-case hexadecimal digits: red,
// green, blue.
QString ColorToHtml(const QColor& color);

// Reads a stored colour, digits in either case. The pairs are read as far as
// they go ("#FF" is pure red); a text without the leading "#", or one that
// is not hexadecimal, gives white.
QColor HtmlToColor(const QString& text);
