#pragma once

// The modules the program calls but does not contain: the import library
// (libqvintake.so) and the optional sibling modules libqvrenew.so (update
// check), libqvoutput.so (export) and libqvpress.so (print), and the
// programs qvdesign, qvauth and qvdbfix. All are looked up in the program
// folder only and called on the main thread; the exports' signatures are
// those of platform/orm/moduleexports.h.
//
// A library is loaded for one call and released after it. Libraries stay
// mapped once loaded (Qt's widget libraries keep references into them), so a
// module must not rely on its statics starting afresh. A missing library or
// one that does not load shows MSG_DLLNOTFOUND or MSG_DLLNOTLOAD, " - " and
// the file name in an error box captioned "Quorvel"; a library without the
// export shows MSG_DLLNOTLOAD too and is not called.

#include <QString>

#include <functional>

class TModuleBridge {
public:
    struct Context {
        // The program folder, with its trailing separator.
        QString programFolder;
        // The language manager's folder and the active language's code.
        QString languageFolder;
        QString languageCode;
        // Registers the open database's server as the target of the
        // in-process entry; empty when none is open.
        std::function<void()> registerServer;
    };

    explicit TModuleBridge(Context context) : context_(std::move(context)) {}

    // The file name of a module ("qvintake" gives "libqvintake.so").
    static QString LibraryFileName(const QString& module);

    // Runs the import wizard. Answers its destination (0 to 4), or -1 when it
    // was cancelled or the library could not be called.
    int Import();
    // Calls the export module with the three ID lists.
    void Export(const QString& projectIds, const QString& contactIds, const QString& eventIds);
    // Calls the print module.
    void Print();
    // Asks the update checker; answers whether a newer version exists. A
    // silent check shows no message of its own.
    bool CheckUpdate(bool silent, const QString& version);
    // Starts a program of the folder (without the Windows suffix); the
    // result is not looked at.
    void StartProgram(const QString& program);

private:
    // Loads the library and resolves the export; null after the message
    // (none when silent) when either fails.
    void* Resolve(const QString& module, const char* exportName, bool withEntry, bool silent);

    Context context_;
};
