#pragma once

#include <QByteArray>

// Enciphers (`encrypt`) or deciphers a text field of the hidden accounting in
// place, with the key derived from the program's pass phrase. The text is the
// field's code-page bytes when enciphering and the stored blob when
// deciphering. An empty text stays empty and answers true. Deciphering
// answers false and leaves the text as it was when the header check fails or
// the length does not match the header (a plain text, another key, damage).
bool CryptText(QByteArray& text, bool encrypt);
