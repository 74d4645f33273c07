#include "data/textcipher.h"

#include "data/codepage.h"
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

QByteArray EncipherTextField(const QString& text)
{
    QByteArray bytes = toCodePageBytes(text);
    CryptText(bytes, true);
    return bytes;
}

bool DecipherTextField(const QVariant& stored, QString* text)
{
    text->clear();
    if (stored.isNull())
        return true;
    // Only bytes can hold a ciphertext; a text means another program wrote it.
    if (stored.typeId() != QMetaType::QByteArray)
        return false;
    QByteArray bytes = stored.toByteArray();
    if (!CryptText(bytes, false))
        return false;
    *text = fromCodePageBytes(bytes);
    return true;
}
