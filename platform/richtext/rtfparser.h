#pragma once

#include "platform/richtext/rtfmodel.h"

#include <QByteArrayView>

namespace richtext::rtf {

// Bounds that keep untrusted input from costing more than its size.
struct Limits {
    // Group states held at once. Nesting itself is not bounded: a group that
    // changes nothing shares its parent's state, and beyond this many states a
    // group keeps its text but not its changes.
    static constexpr int kMaxGroupStates = 20000;
    static constexpr int kMaxTableDepth = 8;
    static constexpr int kMaxCellsPerRow = 256;
    static constexpr int kMaxPictureBytes = 32 * 1024 * 1024;
    static constexpr int kMaxTabsPerParagraph = 64;
    static constexpr int kMaxTwips = 31680;  // 22 inches, the widest page RTF writers allow
    static constexpr int kMaxSheetEntries = 256;
};

// Reads RTF into `out`. `utf8Literal`: bytes of 0x80 and above outside
// control words are UTF-8 text (an RTF text held in a Unicode string), not
// bytes of the document's code page. Answers false when the input is not RTF;
// a damaged or cut-off file gives whatever could be read.
bool parse(QByteArrayView input, bool utf8Literal, Document& out);

}  // namespace richtext::rtf
