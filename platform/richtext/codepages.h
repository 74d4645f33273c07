#pragma once

#include <QString>

#include <map>
#include <memory>

class QStringDecoder;

namespace richtext {

// The code page that an RTF \fcharset value stands for: ANSI (0) is
// Windows-1252; 0 when the charset defers to the document's code page
// (default, 1, and charsets not known).
int codePageOfCharset(int charset);

// The Windows-1252 byte of a character, or -1 when it has none.
int windows1252Byte(char16_t c);

// Turns the bytes of one Windows code page into text. Windows-1252, the code
// page of nearly every file, is decoded from a table of our own; the others go
// through Qt's converters, kept open for the life of the decoder. A code page
// that Qt cannot convert is read as Windows-1252 (a Mac one as Mac Roman), so
// no byte is ever lost.
class CodePageDecoder {
public:
    CodePageDecoder();
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    void decode(int codePage, const char* bytes, qsizetype size, QString& out);

private:
    QStringDecoder* converterFor(int codePage);
    std::map<int, std::unique_ptr<QStringDecoder>> converters_;
};

}  // namespace richtext
