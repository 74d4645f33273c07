#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace qvi18n {
class LanguageManager;
class Prompter;
}  // namespace qvi18n
namespace qvos {
class SingleInstance;
}

// The steps of the program's entry that come before the main window; the
// program and its tests run the same ones.
namespace qventry {

// The name of the single-instance lock.
inline constexpr const char* kInstanceName = "Quorvel";

// Takes the single-instance lock. When another instance holds it, shows the
// message that says so and answers false: the program then ends.
bool TakeSingleInstance(qvos::SingleInstance& instance, qvi18n::Prompter& prompter);

// The language files "qvmain.<code>.lng" in "languages" beside the program,
// in the language of the user's locale when there is a file for it, else
// English.
void SetUpLanguages(qvi18n::LanguageManager& languages, const QString& programFolder);

// The program's look that no window sets by itself: password boxes mask
// each character with "*", as every window of the program shows them.
void SetUpStyle();

// Loads the picture readers on a thread of their own while the window is
// being built: the style draws some frames from pictures, and the first
// picture read loads every reader, which would hold up the window's first
// paint. The program waits for the thread before it ends.
std::unique_ptr<QThread> LoadPictureReadersAside();

// Runs `handler` on the main thread when the process is asked to end
// (SIGTERM, as at the end of the desktop session), for as long as `context`
// lives.
void WatchTermination(QObject* context, std::function<void()> handler);

}  // namespace qventry
