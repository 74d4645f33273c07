// The import library's one export. Nothing may cross the C boundary but the
// answer: every exception ends the call with -1, after what it made is freed.

#include "import/importentry.h"
#include "platform/orm/moduleexports.h"

extern "C" __attribute__((visibility("default"))) int32_t DLLImport(const char* languageFolder,
                                                                    const char* languageCode, QvRequestEntry entry)
{
    try {
        return qvintake::RunImport(languageFolder, languageCode, entry);
    } catch (...) {
        return -1;
    }
}

// The signature both sides agree on.
static_assert(std::is_same_v<decltype(&DLLImport), QvDllImport>);
