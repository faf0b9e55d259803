// ProgramStart.h - the program's start: splash, the windows in their order, the message loop.
#pragma once

#include "ServerOption.h"

#include <QString>

#include <memory>

namespace velmora {

class MainWindow;

// How the program is started: the command line's choices, and knobs the tests turn.
struct ProgramOptions {
    QString matchmakingServer = kDefaultMatchmakingServer;  // the matchmaking service's base address
    double matchmakingTimeScale = 1.0;                      // multiplies the matchmaking window's pauses
    bool mapPorts = true;                                   // ask the home router to forward the listening port
};

// Creates the main window and then the program's other windows, in the program's order; each
// reads the session's state as it is created. The dialogs are hidden.
std::unique_ptr<MainWindow> CreateProgramWindows();
std::unique_ptr<MainWindow> CreateProgramWindows(const ProgramOptions& options);

// How long the text cursors blink after the last key, click or change of focus.
inline constexpr int kCursorRestMs = 5000;

// Shows the splash for splashMs milliseconds (while events run), creates the windows, shows the
// main window and runs the message loop. Returns the program's exit code.
int RunProgram(int splashMs, const ProgramOptions& options = {});

}  // namespace velmora
