#pragma once
// The program's start: the main window, the splash with its tune (the MIDI output closed
// meanwhile), the player dialog, then the lesson list for the chosen player.
#include "mainwindow.h"

#include <memory>

namespace shell {

struct StartupOptions {
    // The splash waits for a key or a click; harnesses that measure start-up leave it out.
    bool showSplash = true;
    // The message hook's socket name; empty: named after the program and its data folder.
    QString hookName;
    // The sound seam of the window (not owned); nullptr: the window's own port.
    SoundSeam* sound = nullptr;
};

// Main: returns the shown main window; the program then lives in the event loop. nullptr when
// another running Tonvale holds the data folder, or the student did not take over a folder
// another computer's Tonvale marked: it says so and nothing there is touched. Where the folder
// cannot be marked at all (a full disk, a read-only folder) it says why and starts all the same.
std::unique_ptr<FrmTonvale> Main(const StartupOptions& options = StartupOptions());

// What a second start on a data folder in use says, and what a start says it does on a folder
// it cannot mark as in use.
QString folderInUseText(const QString& folder);
QString folderWithoutLockText();

} // namespace shell
