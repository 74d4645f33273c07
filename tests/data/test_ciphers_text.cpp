/*
 * Checks the text cipher against golden values and its own round trips: a 256-bit key derived from
 * a pass phrase, AesEncipherWithRandom with a fixed random word for repeatable output, and
 * CryptText, which enciphers or deciphers a QByteArray in place and answers whether it could. The
 * tests fix the ciphertext layout of a 16-byte header followed by whole 16-byte blocks. They also
 * fix that anything CryptText refuses is left untouched. The password digest is pinned to fixed
 * hex values.
 */
#include "data/codepage.h"
#include "data/passworddigest.h"
#include "data/textcipher.h"
#include "data/textciphercore.h"

#include <gtest/gtest.h>

namespace {

// Copies the bytes unchanged, so vectors and keys can be compared as hex text.
QByteArray bytesOf(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

// Golden values from an independent script: its own S-box and round tables,
// its own Adler-32, a third-party AES.
TEST(TextCipher, MatchesTheFormulaWithAFixedRandomWord)
{
    const AesKey256 key = DeriveKeyFromPassPhrase(kTextCipherPassPhrase);
    EXPECT_EQ(bytesOf({key.begin(), key.end()}).toHex(),
              QByteArray("7644cc2eb8ecffe9c004d9fc019e62b9396e98b2451efd19f6d70963636a30e4"));
    // Pins the header check for an all-zero header, apart from any plain text.
    EXPECT_EQ(AesHeaderCheck(key, 0, 0, 0), 0xde414325u);

    struct Case {
        QByteArray plain;
        std::uint32_t random;
        const char* cipher;
    };
    const Case cases[] = {
        {"123.45", 0x2A5F1C3B, "2a040f6f0a85ea123e86900ecd749b19b6c5249f5969a6915f73a2cc7b33e184"},
        {"0123456789abcdef", 7, "53331492a0430ca2a578b03b2d26cfab48cadd13f10e0f3c3aebb5ff1ee9f86c"},
        {toCodePageBytes(QStringLiteral("Spesa caffè € 17x")), 2147483646,
         "99c120a32e4bd6c14e082f557a2f266098600534f2e4d303d49ca57dd575bd7e"
         "7532996d474c34ac91834699f6893670"},
    };
    for (const Case& c : cases) {
        AesStreamHeader header;
        std::vector<std::uint8_t> out;
        // The random word is passed in rather than drawn, so the whole output, header included, is
        // the same on every run.
        const auto n = AesEncipherWithRandom(header, key, 0, reinterpret_cast<const std::uint8_t*>(c.plain.constData()),
                                             size_t(c.plain.size()), c.random, out);
        EXPECT_EQ(bytesOf(out).toHex(), QByteArray(c.cipher)) << c.plain.toStdString();
        EXPECT_EQ(n, qint64(out.size()));
        // Both header lengths carry the plain size, before any rounding to blocks.
        EXPECT_EQ(header.fullLength, std::uint32_t(c.plain.size()));
        EXPECT_EQ(header.sourceLength, std::uint32_t(c.plain.size()));

        // CryptText must turn the golden bytes back into the plain text, so its in-place decipher
        // agrees with this key and layout.
        QByteArray text = QByteArray::fromHex(c.cipher);
        EXPECT_TRUE(CryptText(text, false)) << c.plain.toStdString();
        EXPECT_EQ(text, c.plain);
    }
}

TEST(TextCipher, DerivesTheKeyFromThePaddedPassPhrase)
{
    struct Case { std::string phrase; const char* key; };
    const Case cases[] = {
        {"", "5341e6b2646979a70e57653007a1f310169421ec9bdd9f1a5648f75ade005af1"},
        {"k", "b62761f4f5a215d054d27956fadbb16b747cfb21d657319a04ecdec8c83f1259"},
        {std::string(255, 'q'), "7da1187e3538f015886b8196172eb30f4850f56ab4eca02b52921168490aa05c"},
        {std::string(256, 'q'), "5f2945a942eb094b5e7709180bd75ae078e13d5b4f4a93b7e6c5a4d40ce24479"},
    };
    // The 255 and 256 cases give different keys, so even the 256th byte of the phrase changes the
    // key.
    for (const Case& c : cases) {
        const AesKey256 key = DeriveKeyFromPassPhrase(c.phrase);
        EXPECT_EQ(bytesOf({key.begin(), key.end()}).toHex(), QByteArray(c.key)) << c.phrase.size();
    }
}

TEST(TextCipher, RoundTripsEveryLengthExactly)
{
    struct Case { QByteArray plain; int cipherLength; };
    // Expected length is 16 header bytes plus the plain rounded up to whole blocks, and 0 for
    // empty: 17 bytes take 2 blocks, 16 + 32 = 48; 1000 bytes take 63 blocks, 16 + 1008 = 1024.
    const Case cases[] = {
        {"", 0}, {"12345", 32}, {QByteArray(16, 'a'), 32}, {QByteArray(17, 'b'), 48},
        {QByteArray("zero\0bytes\0inside", 17), 48}, {QByteArray(1000, '\xe8'), 1024},
    };
    for (const Case& c : cases) {
        QByteArray text = c.plain;
        ASSERT_TRUE(CryptText(text, true));
        EXPECT_EQ(text.size(), c.cipherLength) << c.plain.size();
        // The first five plain bytes must not survive in clear anywhere in the ciphertext.
        if (!c.plain.isEmpty())
            EXPECT_FALSE(text.contains(c.plain.left(5)));
        ASSERT_TRUE(CryptText(text, false));
        EXPECT_EQ(text, c.plain);
    }
}

TEST(TextCipher, TwoEnciphermentsDifferOnlyInTheHeader)
{
    const QByteArray plain = toCodePageBytes(QStringLiteral("Pagamento fornitore, città di Cuneo"));
    QByteArray a = plain, b = plain;
    ASSERT_TRUE(CryptText(a, true));
    ASSERT_TRUE(CryptText(b, true));
    ASSERT_EQ(a.size(), b.size());
    // The random word drawn for each call lands in the header block, so the headers differ.
    EXPECT_NE(a.left(16), b.left(16));
    // Past the header the blocks depend only on key and plain text.
    EXPECT_EQ(a.mid(16), b.mid(16));
}

TEST(TextCipher, LeavesWhatItCannotDecipherAsItWas)
{
    // A ciphertext made under another pass phrase's key.
    const AesKey256 other = DeriveKeyFromPassPhrase("another pass phrase");
    AesStreamHeader header;
    std::vector<std::uint8_t> out;
    const QByteArray amount("123.45");
    AesEncipherWithRandom(header, other, 0, reinterpret_cast<const std::uint8_t*>(amount.constData()), 6, 9, out);
    ASSERT_EQ(bytesOf(out).toHex(), QByteArray("6642d7695283667feccc2483fbae05a05c1f507f61fd31ee84d83a7cb73bb89f"));

    QByteArray damaged("Spesa di prova");
    ASSERT_TRUE(CryptText(damaged, true));
    // One flipped bit in the header makes its check fail on decipher.
    damaged[5] = char(damaged[5] ^ 0x40);

    const QByteArray inputs[] = {
        QByteArray("123.45"),                       // an amount written in clear
        QByteArray("0123456789abcdef0123456789abcdef"),  // plain, of a cipher's length
        bytesOf(out),
        damaged,
    };
    // Each input must be refused, and the text left exactly as it came in.
    for (const QByteArray& input : inputs) {
        QByteArray text = input;
        EXPECT_FALSE(CryptText(text, false)) << input.toHex().toStdString();
        EXPECT_EQ(text, input);
    }
    QByteArray empty;
    // Empty is the ciphertext of empty plain text, so it deciphers successfully to empty.
    EXPECT_TRUE(CryptText(empty, false));
    EXPECT_TRUE(empty.isEmpty());
}

TEST(PasswordDigest, MatchesIndependentDigests)
{
    // Hex of a 32-byte digest, 64 characters, compared against values computed independently.
    EXPECT_EQ(PasswordDigest(QStringLiteral("pirofen")),
              QStringLiteral("658cf1fd01737812218c57dbefb31e931ef1ce158ddd221915b8e8c56fbdcefb"));
    // More than one 64-byte block, and a code-page byte.
    EXPECT_EQ(PasswordDigest(QString(100, 'x')),
              QStringLiteral("1867196bd22f718223e1505cd7130edf9f38f1541850b14a93e420c9dc8f8ba1"));
    EXPECT_EQ(PasswordDigest(QStringLiteral("Parola è")),
              QStringLiteral("074c11654a424c8198c414a959b8e53bf65728549050fab980690abbd36f80b4"));
}
