// libFuzzer target for the packed field text and the tag stripper of
// EssentialPIM files: any text is cut into entries that lie within it, and
// stripped without hanging; every value's length is the one its entry says.

#include "import/fieldsdata.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype total = 0;
    const QList<qvintake::TFieldsDataEntry> entries = qvintake::ParseFieldsData(text);
    for (const qvintake::TFieldsDataEntry& e : entries) {
        if (e.id.size() != 8 || e.length.size() != 4 || qsizetype(e.length.toUInt(nullptr, 16)) != e.value.size())
            std::abort();
        total += 12 + e.value.size();
    }
    if (total > text.size())
        std::abort();
    if (!entries.isEmpty())
        qvintake::FieldsDataValue(entries, entries.last().id);
    const QString stripped = qvintake::StripTags(text);
    if (stripped.size() > text.size())
        std::abort();
    return 0;
}
