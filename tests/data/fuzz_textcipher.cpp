// libFuzzer target for the text cipher's decipher. Random bytes almost never
// pass the header check, so part of the inputs are real ciphertexts, cut or
// extended by the fuzzer's choice, which do pass it.
//
// First input byte: its low bit chooses the mode.
//   0: the rest is deciphered as it is.
//   1: the byte after it is a length change (-128 to +127 bytes); the rest is
//      enciphered, resized by that change (new bytes copy the change byte)
//      and deciphered: only the unchanged length may be accepted, and it must
//      give the plain text back.

#include "data/textciphercore.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const AesKey256& fieldKey()
{
    static const AesKey256 key = DeriveKeyFromPassPhrase(kTextCipherPassPhrase);
    return key;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Deciphers from a heap block of exactly `size` bytes, so that the sanitizer
// catches any read past it; checks what every accepted answer must satisfy.
std::int64_t decipherExact(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(exact.get(), data, size);
    AesStreamHeader header;
    const std::int64_t n = AesEncodeDecode(header, fieldKey().data(), 256, 0, exact.get(), size, out, false);
    if (n < 0) {
        require(out.empty());
    } else {
        require(std::uint64_t(n) == header.sourceLength);
        require(out.size() == std::size_t(n));
        require(AesCipherLength(header.sourceLength) == size);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> out;
    if ((data[0] & 1) == 0) {
        decipherExact(data + 1, size - 1, out);
        return 0;
    }
    if (size < 2)
        return 0;
    const int change = int(data[1]) - 128;
    const std::uint8_t* plain = data + 2;
    const std::size_t plainSize = size - 2;

    AesStreamHeader header;
    std::vector<std::uint8_t> cipher;
    require(AesEncipherWithRandom(header, fieldKey(), 0, plain, plainSize, std::uint32_t(size * 2654435761u) & 0x7FFFFFFE,
                                  cipher) == std::int64_t(AesCipherLength(plainSize)));
    const std::size_t resized = change < 0 && std::size_t(-change) > cipher.size() ? 0 : cipher.size() + change;
    cipher.resize(resized, data[1]);

    const std::int64_t n = decipherExact(cipher.data(), cipher.size(), out);
    if (change == 0) {
        require(n == std::int64_t(plainSize));
        require(plainSize == 0 || std::memcmp(out.data(), plain, plainSize) == 0);
    } else {
        require(n < 0);
    }
    return 0;
}
