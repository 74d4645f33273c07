/*
 * Calls into shared libraries of the program folder and starts its programs. Resolve checks that
 * the file exists, optionally registers the open database's server, loads the library with an
 * unload-preventing hint and resolves the named export. Each entry point then converts its strings
 * to UTF-8 arrays and runs the export through Guarded, which turns any exception into a log line
 * and, unless silent, an error box.
 */
#include "frame/modulebridge.h"

#include "data/messages.h"
#include "platform/i18n/prompter.h"
#include "platform/orm/moduleexports.h"

#include <QFileInfo>
#include <QLibrary>

#include <cxxabi.h>
#include <exception>

namespace {

void showError(const QString& message, const QString& fileName)
{
    qvi18n::prompter().message(QStringLiteral("Quorvel"), message + QStringLiteral(" - ") + fileName,
                               qvi18n::MessageKind::Error);
}

}  // namespace

bool TModuleBridge::Guarded(const QString& module, bool silent, const std::function<void()>& call)
{
    QString reason;
    try {
        call();
        return true;
    } catch (abi::__forced_unwind&) {
        throw;  // a cancelled thread must finish unwinding
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("unknown exception");
    }
    // The file name is built only on failure, for both the log line and the box.
    const QString fileName = LibraryFileName(module);
    if (context_.log)
        context_.log(QStringLiteral("Module %1 failed: %2").arg(fileName, reason));
    if (!silent)
        showError(MSG_MODULEFAILED, fileName);  // the module's own words go to the log
    return false;
}

QString TModuleBridge::LibraryFileName(const QString& module)
{
    return QStringLiteral("lib") + module + QStringLiteral(".so");
}

void* TModuleBridge::Resolve(const QString& module, const char* exportName, bool withEntry, bool silent)
{
    const QString fileName = LibraryFileName(module);
    // programFolder already ends with a separator, so plain concatenation gives the full path.
    const QString path = context_.programFolder + fileName;
    if (!QFileInfo(path).isFile()) {
        if (!silent)
            showError(MSG_DLLNOTFOUND, fileName);
        return nullptr;
    }
    // Only calls that hand the module the in-process entry register the server first; CheckUpdate
    // passes false and never triggers it.
    if (withEntry && context_.registerServer)
        context_.registerServer();
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        if (!silent)
            showError(MSG_DLLNOTLOAD, fileName);
        return nullptr;
    }
    // A library without the export yields null here and shows the same message as a load failure.
    void* function = reinterpret_cast<void*>(library.resolve(exportName));
    if (!function && !silent)
        showError(MSG_DLLNOTLOAD, fileName);
    // The library stays mapped (see the load hint); unload() only drops
    // this use of it.
    library.unload();
    return function;
}

int TModuleBridge::Import()
{
    auto call = reinterpret_cast<QvDllImport>(Resolve(QStringLiteral("qvintake"), "DLLImport", true, false));
    if (!call)
        return -1;
    // The byte arrays live until the end of the function, so the constData pointers stay valid for
    // the whole guarded call.
    const QByteArray folder = context_.languageFolder.toUtf8();
    const QByteArray code = context_.languageCode.toUtf8();
    // Stays -1 when Guarded catches an exception, so a failed module reads as a cancelled wizard.
    int answer = -1;
    Guarded(QStringLiteral("qvintake"), false,
            [&] { answer = call(folder.constData(), code.constData(), &QvInProcessRequest); });
    return answer;
}

void TModuleBridge::Export(const QString& projectIds, const QString& contactIds, const QString& eventIds)
{
    auto call = reinterpret_cast<QvDllExport>(Resolve(QStringLiteral("qvoutput"), "DLLExport", true, false));
    if (!call)
        return;
    const QByteArray folder = context_.languageFolder.toUtf8();
    const QByteArray code = context_.languageCode.toUtf8();
    const QByteArray projects = projectIds.toUtf8();
    const QByteArray contacts = contactIds.toUtf8();
    const QByteArray events = eventIds.toUtf8();
    Guarded(QStringLiteral("qvoutput"), false, [&] {
        call(folder.constData(), code.constData(), &QvInProcessRequest, projects.constData(), contacts.constData(),
             events.constData(), 0, 0);
    });
}

void TModuleBridge::Print()
{
    auto call = reinterpret_cast<QvDllPrint>(Resolve(QStringLiteral("qvpress"), "DLLPrint", true, false));
    if (!call)
        return;
    const QByteArray folder = context_.languageFolder.toUtf8();
    const QByteArray code = context_.languageCode.toUtf8();
    Guarded(QStringLiteral("qvpress"), false,
            [&] { call(folder.constData(), code.constData(), &QvInProcessRequest, 0, 0, 0, 0, 0); });
}

TModuleBridge::UpdateCheck TModuleBridge::CheckUpdate(bool silent, const QString& version)
{
    auto call = reinterpret_cast<QvDllCheckUpdate>(Resolve(QStringLiteral("qvrenew"), "DLLCheckUpdate", false, silent));
    if (!call)
        return UpdateCheck::Unavailable;
    const QByteArray folder = context_.languageFolder.toUtf8();
    const QByteArray code = context_.languageCode.toUtf8();
    const QByteArray versionText = version.toUtf8();
    int32_t available = 0;
    // Failed comes only from an exception; silent also suppresses the error box, leaving the
    // caller to report it.
    if (!Guarded(QStringLiteral("qvrenew"), silent, [&] {
            call(folder.constData(), code.constData(), silent ? 1 : 0, versionText.constData(), &available);
        }))
        return UpdateCheck::Failed;
    // Any nonzero value the module writes (for example 1) counts as an update; untouched,
    // `available` stays 0 and gives NoUpdate.
    return available != 0 ? UpdateCheck::UpdateAvailable : UpdateCheck::NoUpdate;
}

void TModuleBridge::StartProgram(const QString& program)
{
    // The program runs with no arguments and with the program folder as its working directory.
    qvi18n::prompter().startProgram(context_.programFolder + program, {}, context_.programFolder);
}
