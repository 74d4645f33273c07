/*
 * Builds list item labels such as "iv." from a list's stored first number, the item's position,
 * and the list's style, prefix and suffix.
 */
#include "platform/richtext/lists.h"
#include "platform/richtext/richtext.h"

#include <QTextBlock>
#include <QTextList>

namespace richtext {

namespace lists {

namespace {

QString roman(int n, bool upper)
{
    static const struct {
        int value;
        const char* digits;
    } kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
                  {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString out;
    for (const auto& part : kParts)
        while (n >= part.value && out.size() < 64) {
            out += QLatin1String(part.digits);
            n -= part.value;
        }
    return upper ? out.toUpper() : out;
}

// a..z, then aa..zz, aaa..: the letters repeat, as word processors count.
QString letters(int n, bool upper)
{
    // For 27 the letter is index 26 % 26 = a, repeated 26 / 26 + 1 = 2 times, giving aa. The
    // repeat count wraps at 64.
    const QChar letter(char16_t((upper ? u'A' : u'a') + (n - 1) % 26));
    return QString((n - 1) / 26 % 64 + 1, letter);
}

}  // namespace

QString number(int n, QTextListFormat::Style style)
{
    // Decimal is the only style that accepts 0.
    if (style == QTextListFormat::ListDecimal)
        return n >= 0 ? QString::number(n) : QString();
    if (n < 1)
        return {};
    switch (style) {
    case QTextListFormat::ListLowerAlpha: return letters(n, false);
    case QTextListFormat::ListUpperAlpha: return letters(n, true);
    case QTextListFormat::ListLowerRoman: return roman(n, false);
    case QTextListFormat::ListUpperRoman: return roman(n, true);
    default: return {};
    }
}

int start(const QTextListFormat& f)
{
    return f.hasProperty(kStartProperty) ? f.intProperty(kStartProperty) : 1;
}

}  // namespace lists

QString listItemLabel(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return {};
    const QTextListFormat f = list->format();
    // itemNumber counts from 0, so a list starting at 3 labels its second item 4. In lower Roman
    // with no prefix and the default suffix, that label is "iv.".
    const QString n = lists::number(lists::start(f) + list->itemNumber(block), f.style());
    if (n.isEmpty())
        return {};
    // The period is used only when no suffix property is set; a suffix explicitly set to empty
    // stays empty.
    const QString suffix = f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral(".");
    return f.numberPrefix() + n + suffix;
}

}  // namespace richtext
