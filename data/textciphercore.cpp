#include "data/textciphercore.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace {

std::uint8_t xtime(std::uint8_t a) { return std::uint8_t((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

std::uint8_t gmul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

std::uint8_t rotl8(std::uint8_t x, int n) { return std::uint8_t((x << n) | (x >> (8 - n))); }
std::uint32_t rotl32(std::uint32_t x, int n) { return n == 0 ? x : (x << n) | (x >> (32 - n)); }
std::uint32_t word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    return std::uint32_t(b0) | std::uint32_t(b1) << 8 | std::uint32_t(b2) << 16 | std::uint32_t(b3) << 24;
}

// The run of 2048 round-table words Td0, Td1, Td2, Td3, Te0, Te1, Te2, Te3,
// each word read little-endian; Te0 and Te1 are its fifth and sixth quarter.
struct RoundTables {
    std::uint32_t t[2048];
    RoundTables()
    {
        std::uint8_t sbox[256], inverse[256];
        // The S-box from the field's generator 3: p runs over the nonzero
        // elements and q over their inverses.
        std::uint8_t p = 1, q = 1;
        do {
            p = std::uint8_t(p ^ xtime(p));
            q ^= std::uint8_t(q << 1);
            q ^= std::uint8_t(q << 2);
            q ^= std::uint8_t(q << 4);
            if (q & 0x80)
                q ^= 0x09;
            sbox[p] = std::uint8_t(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
        } while (p != 1);
        sbox[0] = 0x63;
        for (int x = 0; x < 256; ++x)
            inverse[sbox[x]] = std::uint8_t(x);
        for (int x = 0; x < 256; ++x) {
            const std::uint8_t s = sbox[x], si = inverse[x];
            const std::uint32_t te0 = word(gmul(s, 2), s, s, gmul(s, 3));
            const std::uint32_t td0 = word(gmul(si, 14), gmul(si, 9), gmul(si, 13), gmul(si, 11));
            for (int n = 0; n < 4; ++n) {
                t[n * 256 + x] = rotl32(td0, 8 * n);
                t[1024 + n * 256 + x] = rotl32(te0, 8 * n);
            }
        }
    }
};

const RoundTables& roundTables()
{
    static const RoundTables tables;
    return tables;
}

void storeWords(const AesStreamHeader& h, std::uint8_t* out)
{
    const std::uint32_t w[4] = {h.fullLength, h.sourceLength, h.random, h.check};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = std::uint8_t(w[i] >> (8 * b));
}

AesStreamHeader loadWords(const std::uint8_t* in)
{
    std::uint32_t w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = word(in[i * 4], in[i * 4 + 1], in[i * 4 + 2], in[i * 4 + 3]);
    return {w[0], w[1], w[2], w[3]};
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Every block by itself under the same key: ECB without padding, in place.
bool ecb(const AesKey256& key, bool encrypt, std::uint8_t* data, std::size_t length)
{
    // Fetched once: an implicit fetch on every init takes the provider
    // store's locks, which costs more than deciphering a short field.
    static EVP_CIPHER* const aes = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !aes || EVP_CipherInit_ex(ctx.get(), aes, nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // EVP takes int lengths: go in slices.
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    for (std::size_t done = 0; done < length;) {
        const std::size_t n = std::min(kSlice, length - done);
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), data + done, &written, data + done, int(n)) != 1 || std::size_t(written) != n)
            return false;
        done += n;
    }
    return true;
}

std::uint32_t drawRandom()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<std::uint32_t>(0, 2147483646u)(generator);
}

}  // namespace

AesKey256 DeriveKeyFromPassPhrase(std::string_view passPhrase)
{
    AesKey256 key{};
    if (passPhrase.size() < 256) {
        std::uint8_t buffer[256];
        std::memset(buffer, int(passPhrase.size()), sizeof buffer);
        std::memcpy(buffer, passPhrase.data(), passPhrase.size());
        SHA256(buffer, sizeof buffer, key.data());
    } else {
        SHA256(reinterpret_cast<const unsigned char*>(passPhrase.data()), passPhrase.size(), key.data());
    }
    return key;
}

std::uint32_t AesHeaderCheck(const AesKey256& key, std::uint32_t fullLength, std::uint32_t sourceLength,
                             std::uint32_t random)
{
    const std::uint32_t* t = roundTables().t;
    const auto adler = std::uint32_t(::adler32(256, key.data(), uInt(key.size())));
    return adler ^ t[1024 + (fullLength & 0xFF)] ^ t[1280 + (sourceLength & 0xFF)] ^ t[random & 0x7FF];
}

std::int64_t AesEncipherWithRandom(AesStreamHeader& header, const AesKey256& key, std::uint32_t fullLength,
                                   const std::uint8_t* input, std::size_t inputLength, std::uint32_t random,
                                   std::vector<std::uint8_t>& output)
{
    output.clear();
    if (inputLength > std::numeric_limits<std::uint32_t>::max())
        return -1;
    const auto length = std::uint32_t(inputLength);
    header.fullLength = fullLength == 0 ? length : fullLength;
    header.sourceLength = length;
    header.random = random;
    header.check = AesHeaderCheck(key, header.fullLength, header.sourceLength, header.random);
    // Header, whole blocks, then the last partial block filled up with zeros.
    output.assign(std::size_t(AesCipherLength(length)), 0);
    storeWords(header, output.data());
    if (inputLength > 0)
        std::memcpy(output.data() + 16, input, inputLength);
    if (!ecb(key, true, output.data(), output.size())) {
        output.clear();
        return -1;
    }
    return std::int64_t(output.size());
}

std::int64_t AesEncodeDecode(AesStreamHeader& header, const std::uint8_t* key, int keyBits, std::uint32_t fullLength,
                             const std::uint8_t* input, std::size_t inputLength, std::vector<std::uint8_t>& output,
                             bool encrypt)
{
    output.clear();
    if (keyBits != 256 || !key || (!input && inputLength > 0))
        return -1;
    AesKey256 k;
    std::memcpy(k.data(), key, k.size());
    if (encrypt)
        return AesEncipherWithRandom(header, k, fullLength, input, inputLength, drawRandom(), output);

    if (inputLength < 16 || inputLength % 16 != 0)
        return -1;
    // Every block is enciphered by itself: all of them in one pass, the
    // header checked before any plain byte is handed out.
    output.assign(input, input + inputLength);
    if (!ecb(k, false, output.data(), output.size())) {
        output.clear();
        return -1;
    }
    const AesStreamHeader h = loadWords(output.data());
    // Exactly the blocks the length needs: never more plain bytes than the
    // header gives, never a read past the input.
    if (AesHeaderCheck(k, h.fullLength, h.sourceLength, h.random) != h.check
        || AesCipherLength(h.sourceLength) != inputLength) {
        output.clear();
        return -1;
    }
    header = h;
    output.erase(output.begin(), output.begin() + 16);
    output.resize(h.sourceLength);
    return h.sourceLength;
}
