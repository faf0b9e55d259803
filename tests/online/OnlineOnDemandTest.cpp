// OnlineOnDemandTest.cpp - the game's own start, as the program is built: online play is a module
// loaded when the player first asks for an online game. This test program is linked as the game
// is (without the online code), so the module is loaded from the build's bin folder for real.
#include "GameSession.h"
#include "MainWindow.h"
#include "NewGameDialog.h"
#include "ProgramStart.h"

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Whether a shared library whose file name contains the text is loaded into this process.
bool Loaded(const char* name) {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// The shown play-by-IP window, found by its class name: this program has no online code to name it.
QDialog* ShownPlayByIpWindow(QWidget& main) {
    for (QDialog* dialog : main.findChildren<QDialog*>())
        if (dialog->isVisible() && QByteArray(dialog->metaObject()->className()) == "velmora::PlayByIpDialog")
            return dialog;
    return nullptr;
}

// Asks for a game by IP through the session, as "JOGAR" does, and cancels the play-by-IP window
// once it is up; whether the window came up.
bool AskForGameByIpAndCancel(MainWindow& main) {
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog* window = ShownPlayByIpWindow(main);
        if (!window) return;
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "Cancelar") {
                shown = true;
                poll.stop();
                button->click();
                return;
            }
    });
    poll.start();
    NewGameChoice choice;
    choice.mode = GameMode::ByIp;
    choice.ipNick = "Ana";
    choice.createGame = true;
    main.Session().StartGame(choice, [] {});
    return shown;
}

TEST(OnlineOnDemandTest, OnlinePlayIsLoadedWhenThePlayerFirstAsksForAnOnlineGame) {
    ProgramOptions options;
    options.mapPorts = false;
    std::unique_ptr<MainWindow> main = CreateProgramWindows(options);
    // Until then neither the module nor the network library is loaded.
    EXPECT_FALSE(Loaded("libvelmora-online"));
    EXPECT_FALSE(Loaded("libQt6Network"));

    EXPECT_TRUE(AskForGameByIpAndCancel(*main));
    EXPECT_TRUE(Loaded("libvelmora-online"));
    EXPECT_TRUE(Loaded("libQt6Network"));
    EXPECT_FALSE(main->Session().State().OnlineActive);

    // The next request goes to the loaded module, and the offline game goes on after a cancel.
    EXPECT_TRUE(AskForGameByIpAndCancel(*main));
    EXPECT_FALSE(main->Session().State().OnlineActive);
}

}  // namespace
}  // namespace velmora::test
