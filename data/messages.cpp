/*
 * Defines every catalogue text as a global QString that starts in English, together with a table
 * naming each one, and keeps these texts in the active language. At load it also hands the layers
 * below a lookup from English text to current text, along with the errno wording.
 */
#include "data/messages.h"

#include "platform/i18n/languagemanager.h"
#include "platform/os/showntexts.h"

#include <QHash>

#include <cerrno>
#include <cstring>

#define QV_DEFINE_MESSAGE(name, text) QString name = QStringLiteral(text);
QV_MESSAGES(QV_DEFINE_MESSAGE)
#undef QV_DEFINE_MESSAGE

namespace {

#define QV_MESSAGE_ENTRY(name, text) {#name, &name, text},
// Each entry pairs the name as a string with the variable's address and its English literal.
const MessageText kCatalogue[] = {QV_MESSAGES(QV_MESSAGE_ENTRY)};
#undef QV_MESSAGE_ENTRY

// The catalogue text whose English text is `english`, in the active
// language; empty when the catalogue has none.
QString catalogueText(const QString& english)
{
    // The table is built on the first call. Where two names share one English text, insert keeps
    // the later one in the table.
    static const QHash<QString, const QString*> byEnglish = [] {
        QHash<QString, const QString*> texts;
        for (const MessageText& m : kCatalogue)
            texts.insert(QString::fromUtf8(m.englishText), m.text);
        return texts;
    }();
    const QString* text = byEnglish.value(english);
    return text ? *text : QString();
}

// Wherever the catalogue is linked in, the layers below it word what reaches
// a window with it, from before the first window on.
[[maybe_unused]] const bool kLowerLayersWordedByTheCatalogue =
    (qvos::SetShownTexts(catalogueText, [](int error) { return SystemReasonText(error); }), true);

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

QString SystemReasonText(int error)
{
    // EACCES and EPERM share one text, as do EMFILE and ENFILE. Any value not listed falls through
    // to strerror in the local encoding.
    switch (error) {
    case ENOENT: return MSG_REASONNOENTRY;
    case EACCES:
    case EPERM: return MSG_REASONPERMISSION;
    case ENOSPC: return MSG_REASONNOSPACE;
    case EROFS: return MSG_REASONREADONLY;
    case EEXIST: return MSG_REASONEXISTS;
    case EMFILE:
    case ENFILE: return MSG_REASONTOOMANYFILES;
    case EIO: return MSG_REASONIOERROR;
    case ENOTDIR: return MSG_REASONNOTFOLDER;
    case EISDIR: return MSG_REASONISFOLDER;
    case ENAMETOOLONG: return MSG_REASONNAMETOOLONG;
    case EDQUOT: return MSG_REASONQUOTA;
    case EBUSY: return MSG_REASONBUSY;
    case EADDRINUSE: return MSG_REASONADDRESSINUSE;
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}
