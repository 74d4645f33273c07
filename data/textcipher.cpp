#include "data/textcipher.h"

#include "data/textciphercore.h"

bool CryptText(QByteArray& text, bool encrypt)
{
    if (text.isEmpty())
        return true;
    // Derived again on every call, never kept.
    AesKey256 key = DeriveKeyFromPassPhrase(kTextCipherPassPhrase);
    AesStreamHeader header;
    std::vector<std::uint8_t> out;
    const std::int64_t n = AesEncodeDecode(header, key.data(), 256, 0,
                                           reinterpret_cast<const std::uint8_t*>(text.constData()),
                                           std::size_t(text.size()), out, encrypt);
    key.fill(0);
    if (n < 0)
        return false;
    text = QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(n));
    return true;
}
