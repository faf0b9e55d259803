// ProgramStart.cpp - the program's start: splash, the windows in their order, the message loop.
// This is the one place that wires the shell, the saved games and online play together.
#include "ProgramStart.h"

#include "CursorBlinkRest.h"
#include "GameSession.h"
#include "HiddenWindowRelease.h"
#include "MainWindow.h"
#include "NewGameDialog.h"
#include "OnlineWiring.h"
#include "OpenGameDialog.h"
#include "SaveGameDialog.h"
#include "SplashWindow.h"
#include "Waiting.h"

#include <QApplication>

namespace velmora {

std::unique_ptr<MainWindow> CreateProgramWindows() { return CreateProgramWindows(ProgramOptions{}); }

std::unique_ptr<MainWindow> CreateProgramWindows(const ProgramOptions& options) {
    auto window = std::make_unique<MainWindow>();
    MainWindow* main = window.get();
    GameSession& session = main->Session();
    main->makeSaveDialog = [main] { return new SaveGameDialog(main->Session(), main); };
    main->makeOpenDialog = [main] { return new OpenGameDialog(main->Session(), main); };
    main->newGameDialog = new NewGameDialog(session, main);
    InstallOnlinePlay(*main, options);
    return window;
}

int RunProgram(int splashMs, const ProgramOptions& options) {
    auto* splash = new SplashWindow();
    splash->show();
    WaitMs(splashMs);
    splash->ShowVersion();  // also where the splash was never drawn
    QApplication::setApplicationName("Velmora");

    std::unique_ptr<MainWindow> window = CreateProgramWindows(options);
    window->splash = splash;
    // An edit nobody types in stops blinking after a while, so the idle program sleeps.
    CursorBlinkRest cursorRest(kCursorRestMs);
    HiddenWindowRelease windowRelease;
    window->show();
    const int code = QApplication::exec();
    delete window->splash;
    return code;
}

}  // namespace velmora
