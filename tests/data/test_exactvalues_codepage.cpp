// Texts in the code page read back exactly as written: every pair of
// Windows-1252 characters and random mixed texts, the forms older rows were
// written in, and the key bytes of passwords, which must not move.

#include "data/codepage.h"
#include "data/passworddigest.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The character each byte stands for in Windows-1252 (the five bytes it
// leaves undefined stand for the control of the same value).
QString windows1252Characters()
{
    QString all;
    for (int b = 0; b < 256; ++b)
        all += fromCodePageBytes(QByteArray("\xFF") + char(b)).mid(1);  // never UTF-8 after FF
    return all;
}

TEST(ExactValues, EveryWindows1252PairReadsBackAsWritten)
{
    const QString chars = windows1252Characters();
    ASSERT_EQ(chars.size(), 256);
    int written1252 = 0;
    for (QChar a : chars) {
        for (QChar b : chars) {
            const QString text = QString(a) + b;
            const QByteArray bytes = toCodePageBytes(text);
            ASSERT_EQ(fromCodePageBytes(bytes), text) << "U+" << std::hex << int(a.unicode()) << " U+" << int(b.unicode());
            written1252 += bytes.size() == 2;
        }
    }
    // Most pairs still go as the single bytes of the code page.
    EXPECT_GT(written1252, 60000);
}

TEST(ExactValues, RandomMixedTextsReadBackAsWritten)
{
    const QString chars = windows1252Characters();
    // Windows-1252, other scripts, a character outside the first plane, the
    // byte-order mark and C1 controls, mixed at random.
    const std::vector<char32_t> others = {0x0100, 0x0416, 0x05D0, 0x4E1C, 0xFEFF, 0x0081, 0x1F600, 0x00C8, 0x2013};
    std::mt19937 random(51);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = int(random() % 12);
        for (int k = 0; k < length; ++k) {
            if (random() % 5 == 0) {
                const char32_t c = others[random() % others.size()];
                text += QString::fromUcs4(&c, 1);
            } else {
                text += chars[qsizetype(random() % chars.size())];
            }
        }
        ASSERT_EQ(fromCodePageBytes(toCodePageBytes(text)), text) << text.toStdString();
    }
}

TEST(ExactValues, CodePageRuleCasesAndOlderRows)
{
    struct Case {
        const char* name;
        QString text;
        QByteArray written;
    };
    const Case cases[] = {
        // Windows-1252 bytes that are not UTF-8 keep their older form.
        {"fits, not UTF-8", QStringLiteral("citt\u00E0 \u20AC"), QByteArray("citt\xe0 \x80")},
        // C3 A9 and C8 96 would read as UTF-8: written as UTF-8 instead.
        {"1252 bytes that read as UTF-8", QStringLiteral("\u00C3\u00A9"), QByteArray("\xc3\x83\xc2\xa9")},
        {"B description", QStringLiteral("CAFF\u00C8\u2013BAR"), QStringLiteral("CAFF\u00C8\u2013BAR").toUtf8()},
        {"outside the code page", QStringLiteral("\u6771\u4EAC"), QStringLiteral("\u6771\u4EAC").toUtf8()},
        {"leading byte-order mark", QStringLiteral("\uFEFFx"), QByteArray("\xef\xbb\xbfx")},
        {"ASCII", QStringLiteral("plain"), QByteArray("plain")},
        {"empty", QString(), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toCodePageBytes(c.text), c.written);
        EXPECT_EQ(fromCodePageBytes(c.written), c.text);
    }
    // Rows written before read as they always did.
    EXPECT_EQ(fromCodePageBytes(QByteArray("\x8cuvre \x96")), QStringLiteral("\u0152uvre \u2013"));
    EXPECT_EQ(fromCodePageBytes(QByteArray("caf\xc3\xa9")), QStringLiteral("caf\u00E9"));

    // Digests and the page cipher's key keep the bytes they were made of, so
    // a password set before still logs in and opens its file.
    EXPECT_EQ(codePageKeyBytes(QStringLiteral("\u00C3\u00A9")), QByteArray("\xc3\xa9"));
    EXPECT_EQ(PasswordDigest(QStringLiteral("\u00C3\u00A9")), Sha256Hex(QByteArray("vusk\xc3\xa9")));
}

}  // namespace
