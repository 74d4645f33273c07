/*
 * Text fields go to code-page bytes and through the core AES codec under a key derived from the
 * built-in pass phrase; deciphering checks the stored value's type, then the codec's header,
 * before any text is made. The free functions derive the key on each call, while
 * TextFieldDecipherer derives it once for many fields and wipes it when destroyed.
 */
#include "data/textcipher.h"

#include "data/codepage.h"
#include "data/textciphercore.h"

#include <algorithm>

namespace {

bool cryptWithKey(const AesKey256& key, QByteArray& text, bool encrypt)
{
    // An empty text is stored empty rather than as a header-only block of 16 bytes.
    if (text.isEmpty())
        return true;
    AesStreamHeader header;
    std::vector<std::uint8_t> out;
    const std::int64_t n = AesEncodeDecode(header, key.data(), 256, 0,
                                           reinterpret_cast<const std::uint8_t*>(text.constData()),
                                           std::size_t(text.size()), out, encrypt);
    // On -1 the text is left as it was, since the codec writes to a separate buffer.
    if (n < 0)
        return false;
    text = QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(n));
    return true;
}

bool decipherWithKey(const AesKey256& key, const QVariant& stored, QString* text)
{
    text->clear();
    if (stored.isNull())
        return true;
    // Only bytes can hold a ciphertext; a text means another program wrote it.
    if (stored.typeId() != QMetaType::QByteArray)
        return false;
    QByteArray bytes = stored.toByteArray();
    if (!cryptWithKey(key, bytes, false))
        return false;
    *text = fromCodePageBytes(bytes);
    return true;
}

}  // namespace

bool CryptText(QByteArray& text, bool encrypt)
{
    if (text.isEmpty())
        return true;
    // Derived again on every call, never kept.
    AesKey256 key = DeriveKeyFromPassPhrase(kTextCipherPassPhrase);
    const bool ok = cryptWithKey(key, text, encrypt);
    // Wiped on success and failure alike.
    key.fill(0);
    return ok;
}

QByteArray EncipherTextField(const QString& text)
{
    QByteArray bytes = toCodePageBytes(text);
    CryptText(bytes, true);
    return bytes;
}

bool DecipherTextField(const QVariant& stored, QString* text)
{
    TextFieldDecipherer once;
    return once.decipher(stored, text);
}

TextFieldDecipherer::TextFieldDecipherer()
{
    const AesKey256 key = DeriveKeyFromPassPhrase(kTextCipherPassPhrase);
    std::copy(key.begin(), key.end(), key_.begin());
}

TextFieldDecipherer::~TextFieldDecipherer() { key_.fill(0); }

bool TextFieldDecipherer::decipher(const QVariant& stored, QString* text) const
{
    return decipherWithKey(key_, stored, text);
}
