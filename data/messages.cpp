#include "data/messages.h"

#include "platform/i18n/languagemanager.h"

#define QV_DEFINE_MESSAGE(name, text) QString name = QStringLiteral(text);
QV_MESSAGES(QV_DEFINE_MESSAGE)
#undef QV_DEFINE_MESSAGE

namespace {

#define QV_MESSAGE_ENTRY(name, text) {#name, &name, text},
const MessageText kCatalogue[] = {QV_MESSAGES(QV_MESSAGE_ENTRY)};
#undef QV_MESSAGE_ENTRY

}  // namespace

std::span<const MessageText> messageCatalogue()
{
    return kCatalogue;
}

void UpdateLanguageConstants(const qvi18n::LanguageManager& languages)
{
    for (const MessageText& m : kCatalogue)
        *m.text = languages.lookup(QString::fromLatin1(m.name), *m.text);
}

void UpdateLanguageConstants()
{
    UpdateLanguageConstants(qvi18n::languageManager());
}
