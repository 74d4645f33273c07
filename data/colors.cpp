#include "data/colors.h"

QString ColorToHtml(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor HtmlToColor(const QString& text)
{
    const QColor white(255, 255, 255);
    if (!text.startsWith(QLatin1Char('#')))
        return white;
    // Blue, green and red pieces joined into one number with red in the low
    // byte: a short text makes the pieces short, and so the number small.
    const QString digits = text.mid(5, 2) + text.mid(3, 2) + text.mid(1, 2);
    if (digits.isEmpty())
        return white;
    unsigned value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        unsigned d = 0;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            return white;
        value = value * 16 + d;
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
