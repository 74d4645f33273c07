// The text cipher's decipher against inputs it must refuse. Built on its own
// with AddressSanitizer: every input lies in a heap block of exactly its
// size, so a read past it fails the test.

#include "data/textciphercore.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const AesKey256& fieldKey()
{
    static const AesKey256 key = DeriveKeyFromPassPhrase(kTextCipherPassPhrase);
    return key;
}

Bytes encipher(const std::string& plain, std::uint32_t random = 12345)
{
    AesStreamHeader header;
    Bytes out;
    AesEncipherWithRandom(header, fieldKey(), 0, reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(),
                          random, out);
    return out;
}

// A header block whose check holds, claiming any lengths.
Bytes forgedHeader(std::uint32_t fullLength, std::uint32_t sourceLength)
{
    const std::uint32_t random = 77;
    const std::uint32_t words[4] = {fullLength, sourceLength, random,
                                    AesHeaderCheck(fieldKey(), fullLength, sourceLength, random)};
    Bytes block(16);
    for (int i = 0; i < 16; ++i)
        block[size_t(i)] = std::uint8_t(words[i / 4] >> (8 * (i % 4)));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, fieldKey().data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, block.data(), &n, block.data(), 16);
    EVP_CIPHER_CTX_free(ctx);
    return block;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(std::min(n, b.size()))); }

std::int64_t decipher(const Bytes& input, Bytes& out)
{
    // An exact heap block, so that the sanitizer sees any read past the end.
    std::unique_ptr<std::uint8_t[]> exact(input.empty() ? nullptr : new std::uint8_t[input.size()]);
    if (!input.empty())
        std::memcpy(exact.get(), input.data(), input.size());
    AesStreamHeader header;
    return AesEncodeDecode(header, fieldKey().data(), 256, 0, exact.get(), input.size(), out, false);
}

}  // namespace

TEST(TextCipherDecipher, RefusesInputsThatDisagreeWithTheirHeader)
{
    const Bytes valid = encipher("diciassette byte!");  // 17 bytes: 48 of ciphertext
    ASSERT_EQ(valid.size(), 48u);
    Bytes flipped = valid;
    flipped[3] ^= 0x01;

    struct Case { const char* name; Bytes input; };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", cut(valid, 1)},
        {"15 bytes", cut(valid, 15)},
        {"the header alone", cut(valid, 16)},
        {"one block short", cut(valid, 32)},
        {"not whole blocks", cut(valid, 47)},
        {"one byte over", valid + Bytes{0}},
        {"one block over", valid + cut(valid, 16)},
        {"a damaged header", flipped},
        {"a header claiming 4 GiB", forgedHeader(0xFFFFFFFFu, 0xFFFFFFFFu) + Bytes(16, 0)},
        {"a header claiming 100 bytes", forgedHeader(100, 100) + Bytes(32, 0)},
        {"a header claiming 17 bytes, one block given", forgedHeader(17, 17) + Bytes(16, 0)},
        {"a header claiming none, a block given", forgedHeader(0, 0) + Bytes(16, 0)},
        {"plain text", Bytes(32, '7')},
    };
    for (const Case& c : cases) {
        Bytes out{1, 2, 3};
        EXPECT_EQ(decipher(c.input, out), -1) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST(TextCipherDecipher, AcceptsExactlyTheLengthTheHeaderGives)
{
    for (const std::string& plain : {std::string(), std::string("a"), std::string(15, 'b'), std::string(16, 'c'),
                                     std::string(17, 'd'), std::string(4096, 'e')}) {
        const Bytes cipher = encipher(plain);
        ASSERT_EQ(cipher.size(), AesCipherLength(plain.size()));
        Bytes out;
        ASSERT_EQ(decipher(cipher, out), std::int64_t(plain.size())) << plain.size();
        EXPECT_EQ(std::string(out.begin(), out.end()), plain);
    }
    // The lengths the header carries need not agree with each other: the
    // plain length is the second word.
    Bytes out;
    EXPECT_EQ(decipher(forgedHeader(5, 3) + Bytes(16, 0), out), 3);
    EXPECT_EQ(out.size(), 3u);

    // Only 256-bit keys are built.
    AesStreamHeader header;
    const std::uint8_t plain[3] = {1, 2, 3};
    EXPECT_EQ(AesEncodeDecode(header, fieldKey().data(), 128, 0, plain, 3, out, true), -1);
    EXPECT_TRUE(out.empty());
}
