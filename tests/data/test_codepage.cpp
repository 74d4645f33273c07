/*
 * Checks the rule that turns text into bytes: Windows-1252 when every character fits, UTF-8
 * otherwise, and that reading the bytes gives back the same text.
 */
#include "data/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, Windows1252WhenEveryCharacterFitsElseUtf8)
{
    struct Case { QString text; QByteArray bytes; };
    const Case cases[] = {
        {QStringLiteral("plain"), QByteArray("plain")},
        {QStringLiteral("città €"), QByteArray("citt\xe0 \x80")},
        {QStringLiteral("Œuvre – “x”"), QByteArray("\x8cuvre \x96 \x93x\x94")},
        {QStringLiteral("città 東京"), QStringLiteral("città 東京").toUtf8()},
        {QString(), QByteArray()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toCodePageBytes(c.text), c.bytes) << c.text.toStdString();
        // The reverse direction must restore the text, so each case also tests decoding.
        EXPECT_EQ(fromCodePageBytes(c.bytes), c.text) << c.text.toStdString();
    }
    // Bytes that are valid UTF-8 with non-ASCII read as UTF-8.
    EXPECT_EQ(fromCodePageBytes(QByteArray("caf\xc3\xa9")), QStringLiteral("café"));
}
