#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>

// Enciphers (`encrypt`) or deciphers a text field of the hidden accounting in
// place, with the key derived from the program's pass phrase. The text is the
// field's code-page bytes when enciphering and the stored blob when
// deciphering. An empty text stays empty and answers true. Deciphering
// answers false and leaves the text as it was when the header check fails or
// the length does not match the header (a plain text, another key, damage).
bool CryptText(QByteArray& text, bool encrypt);

// A text field of the hidden accounting as it is stored: the text's
// code-page bytes, enciphered.
QByteArray EncipherTextField(const QString& text);
// The text of a stored field. A field never written (NULL) or empty is the
// empty text. False, with the text left empty, when the field is not bytes
// or does not decipher, so that ciphertext is never shown as text.
bool DecipherTextField(const QVariant& stored, QString* text);

// Deciphers the fields of one load with one key derivation, where thousands
// of fields are read at once. The key lives only as long as the object and
// is wiped when it goes. Main thread only, like CryptText.
class TextFieldDecipherer {
public:
    TextFieldDecipherer();
    ~TextFieldDecipherer();
    TextFieldDecipherer(const TextFieldDecipherer&) = delete;
    TextFieldDecipherer& operator=(const TextFieldDecipherer&) = delete;
    // As DecipherTextField.
    bool decipher(const QVariant& stored, QString* text) const;

private:
    std::array<std::uint8_t, 32> key_{};
};
