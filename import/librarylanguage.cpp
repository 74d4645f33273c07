// The one part of the library's catalogue that needs the language manager,
// apart so that the readers and their fuzz targets link the texts with Qt
// Core alone.

#include "import/librarytexts.h"

#include "platform/i18n/languagemanager.h"

namespace qvintake {

void UpdateLibraryTexts(const qvi18n::LanguageManager& languages)
{
    for (const LibraryText& t : libraryTexts())
        *t.text = languages.lookup(QString::fromLatin1(t.name), *t.text);
}

}  // namespace qvintake
