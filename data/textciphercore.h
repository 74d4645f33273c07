#pragma once

// The codec of the enciphered text fields: AES-256 in ECB mode under a key
// derived from a pass phrase, behind a 16-byte enciphered header that carries
// the plain length and a check value by which a wrong key is recognised.
// Free of Qt, so that it also builds alone (the fuzz target).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The pass phrase built into the program, from which the field key is derived.
inline constexpr std::string_view kTextCipherPassPhrase = "Wq7mZpeX3vLb9TnR2cKa8HsJ6uYe4FoG1xNi5DtM0wQk7VhB3jPz9Ls";

using AesKey256 = std::array<std::uint8_t, 32>;

// The four little-endian words in front of the ciphertext.
struct AesStreamHeader {
    std::uint32_t fullLength = 0;    // length before any packing; equals sourceLength here
    std::uint32_t sourceLength = 0;  // the number of plain bytes
    std::uint32_t random = 0;        // drawn anew for every encipherment, 0 to 2^31 - 2
    std::uint32_t check = 0;         // AesHeaderCheck of the key and the three words above
};

// SHA-256 of the pass phrase padded to 256 bytes with the byte of its length
// (of the pass phrase itself when it is 256 bytes or longer).
AesKey256 DeriveKeyFromPassPhrase(std::string_view passPhrase);

// The header's check value: Adler-32 of the key started at the key size in
// bits, mixed with AES round-table words picked by the other three words.
std::uint32_t AesHeaderCheck(const AesKey256& key, std::uint32_t fullLength, std::uint32_t sourceLength,
                             std::uint32_t random);

// The number of ciphertext bytes for `plainLength` plain bytes.
constexpr std::uint64_t AesCipherLength(std::uint64_t plainLength)
{
    return 16 + 16 * ((plainLength + 15) / 16);
}

// Enciphers (`encrypt`) or deciphers `input` into `output` with a key of
// `keyBits` bits (only 256 is built). `fullLength` 0 stands for the input
// length. Answers the ciphertext length when enciphering, the plain length
// when deciphering, or -1: a failed header check, an input that is not exactly
// one header plus the blocks its length needs, or an input too long for the
// header's 32-bit length. `output` is cleared on failure.
std::int64_t AesEncodeDecode(AesStreamHeader& header, const std::uint8_t* key, int keyBits, std::uint32_t fullLength,
                             const std::uint8_t* input, std::size_t inputLength, std::vector<std::uint8_t>& output,
                             bool encrypt);

// Enciphering with a chosen header random word instead of a drawn one.
std::int64_t AesEncipherWithRandom(AesStreamHeader& header, const AesKey256& key, std::uint32_t fullLength,
                                   const std::uint8_t* input, std::size_t inputLength, std::uint32_t random,
                                   std::vector<std::uint8_t>& output);
