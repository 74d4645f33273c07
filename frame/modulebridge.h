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
//
// Nothing a module throws gets past the bridge: every call runs inside a
// catch-all that logs the failure and shows MSG_DLLNOTLOAD-style text naming
// the module ("Quorvel", an error box); a silent update check shows nothing
// and reports the failure to its caller instead.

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
        // Appends a line to the session log; may be empty.
        std::function<void(const QString&)> log;
    };

    // What an update check found: Unavailable when the module is missing,
    // does not load or lacks the export; Failed when it failed inside its call.
    enum class UpdateCheck { NoUpdate, UpdateAvailable, Unavailable, Failed };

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
    // Asks the update checker whether a newer version exists. A silent
    // check shows no message of its own.
    UpdateCheck CheckUpdate(bool silent, const QString& version);
    // Starts a program of the folder (without the Windows suffix); the
    // result is not looked at.
    void StartProgram(const QString& program);

private:
    // Loads the library and resolves the export; null after the message
    // (none when silent) when either fails.
    void* Resolve(const QString& module, const char* exportName, bool withEntry, bool silent);
    // Runs `call`; anything it throws is logged and, unless silent, shown.
    // Answers whether the call returned normally.
    bool Guarded(const QString& module, bool silent, const std::function<void()>& call);

    Context context_;
};
