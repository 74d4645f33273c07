#pragma once

#include <functional>

class QWidget;

// Puts a page of the work area in place of its designed placeholder: the
// placeholder's widgets stay, hidden, where the window's own code expects
// them, and the page fills the host's layout. The host must have a layout.
void ReplacePlaceholder(QWidget& host, QWidget* page);

// The program's entry, before it installs the pages into its window (which
// has opened its first database and shown itself): the pages it installs
// fill after the window is usable. Their first loads wait for the window's
// first paint (or the first event-loop turn when the window is hidden), then
// run one per turn in the order asked; a page shown before its turn loads
// as it shows, and a load whose page is gone is dropped. Once they have run,
// pages load at once again.
void FillPagesAfterPainting(QWidget& window);

// A page's first load when it is installed into a window whose database is
// open: after the window has painted when the entry asked for it (`first`
// ones ahead of the others), else at once.
void LoadWhenUsable(QWidget& page, std::function<void()> load, bool first = false);

// Work of the start that the window need not wait for, when the entry asked
// for it (FillPagesAfterPainting), in turn with the pages' first loads:
// `Build` ahead of them (building the pages, which then ask for their
// loads), `Later` behind them. At once otherwise, and once they have run.
enum class TStartWork { Build, Later };
void RunWhenUsable(QWidget& window, std::function<void()> work, TStartWork when);

// Runs `work` in the event loop's turn after `window` next paints, ahead of
// the pages' loads that the same paint lets go: a window that asks the user
// something as it shows (a modal notice) shows itself first, and the pages
// go on filling behind the question. Never, when the window goes first.
void RunAfterPainting(QWidget& window, std::function<void()> work);
