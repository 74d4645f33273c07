// libFuzzer target for the iCalendar reader: any bytes are read without
// crashing or hanging, and every event read has 19-character times (or
// none) with its end not before its start.

#include "import/icalendar.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qvintake::TiCalendar calendar;
    QString error;
    const bool ok = calendar.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (!ok && error.isEmpty())
        std::abort();
    for (int i = 0; ok && i < calendar.Count(); ++i) {
        const qvintake::TiCalendarItem* e = calendar.Item(i);
        if (!e->Start.isEmpty() && (e->Start.size() != 19 || e->End.size() != 19 || e->End < e->Start))
            std::abort();
    }
    return 0;
}
