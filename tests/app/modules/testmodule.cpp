// A stand-in for the modules of the program folder: it exports the four
// calls, writes each call and its arguments as a line to the file named by
// QV_MODULE_LOG, and answers as the environment says: QV_MODULE_ANSWER for
// the import, QV_MODULE_UPDATE for the update check; with QV_MODULE_WRITE
// the import first adds the contact "Person Imported" through the entry.
// QV_MODULE_THROW makes every export throw after recording its call: "std"
// a std::runtime_error, anything else a bare int.

#include "data/models.h"
#include "data/passworddigest.h"
#include "data/records.h"
#include "import/entrytransport.h"
#include "platform/orm/moduleexports.h"

#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <stdexcept>

namespace {

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QStringLiteral("(null)");
}

void record(const QStringList& fields)
{
    QFile log(qEnvironmentVariable("QV_MODULE_LOG"));
    if (log.open(QIODevice::Append))
        log.write(fields.join(QLatin1Char('|')).toUtf8() + '\n');
    if (qEnvironmentVariableIsSet("QV_MODULE_THROW")) {
        if (qEnvironmentVariable("QV_MODULE_THROW") == QLatin1String("std"))
            throw std::runtime_error("the module broke");
        throw 42;
    }
}

}  // namespace

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT int32_t DLLImport(const char* languageFolder, const char* languageCode, QvRequestEntry entry)
{
    record({QStringLiteral("DLLImport"), text(languageFolder), text(languageCode),
            entry ? QStringLiteral("entry") : QStringLiteral("no entry")});
    if (qEnvironmentVariableIsSet("QV_MODULE_WRITE")) {
        const auto model = CreateDatabaseModel();
        orm::RestClient client(*model, std::make_unique<qvintake::TEntryTransport>(entry));
        if (client.login(QStringLiteral("Admin"), QString::fromLatin1(kBuiltInPassword))) {
            TSQLContacts contact;
            contact.PrivateFirstName = QStringLiteral("Imported");
            contact.PrivateLastName = QStringLiteral("Person");
            contact.FullName = QStringLiteral("Person Imported");
            client.add(contact);
        }
    }
    return qEnvironmentVariableIntValue("QV_MODULE_ANSWER");
}

QV_EXPORT int32_t DLLCheckUpdate(const char* languageFolder, const char* languageCode, int32_t silent,
                                 const char* version, int32_t* updateAvailable)
{
    record({QStringLiteral("DLLCheckUpdate"), text(languageFolder), text(languageCode), QString::number(silent),
            text(version)});
    *updateAvailable = qEnvironmentVariableIsSet("QV_MODULE_UPDATE") ? 1 : 0;
    return 0;
}

QV_EXPORT int32_t DLLExport(const char* languageFolder, const char* languageCode, QvRequestEntry entry,
                            const char* projectIds, const char* contactIds, const char* eventIds, int32_t reserved1,
                            int32_t reserved2)
{
    record({QStringLiteral("DLLExport"), text(languageFolder), text(languageCode),
            entry ? QStringLiteral("entry") : QStringLiteral("no entry"), text(projectIds), text(contactIds),
            text(eventIds), QString::number(reserved1), QString::number(reserved2)});
    return 0;
}

QV_EXPORT int32_t DLLPrint(const char* languageFolder, const char* languageCode, QvRequestEntry entry,
                           int32_t reserved1, int32_t reserved2, int32_t reserved3, int32_t reserved4,
                           int32_t reserved5)
{
    record({QStringLiteral("DLLPrint"), text(languageFolder), text(languageCode),
            entry ? QStringLiteral("entry") : QStringLiteral("no entry"),
            QString::number(reserved1 + reserved2 + reserved3 + reserved4 + reserved5)});
    return 0;
}

static_assert(std::is_same_v<decltype(&DLLImport), QvDllImport>);
static_assert(std::is_same_v<decltype(&DLLCheckUpdate), QvDllCheckUpdate>);
static_assert(std::is_same_v<decltype(&DLLExport), QvDllExport>);
static_assert(std::is_same_v<decltype(&DLLPrint), QvDllPrint>);
