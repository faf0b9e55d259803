// OnlineFixture.h - main windows of the program playing online over loopback: two windows
// against each other, or one window against a raw socket posing as the peer.
#pragma once

#include "BoardWidget.h"
#include "ChatPanel.h"
#include "GameSession.h"
#include "MainWindow.h"
#include "OnlineSession.h"
#include "PlayByIpDialog.h"
#include "ProgramStart.h"
#include "SessionState.h"
#include "Sounds.h"

#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace velmora {
class MatchmakingWindow;
}

namespace velmora::test {

inline constexpr int kWaitMs = 20000;  // a generous bound for loopback traffic; never a measurement

// A loopback port nobody listens on at the moment of asking.
quint16 FreeLoopbackPort();

// A program that asks the given matchmaking service, with the matchmaking window's pauses
// scaled by timeScale and no router asked to forward a port.
ProgramOptions MatchmakingOptions(const QString& server, double timeScale);

// Sounds are not played in the tests.
class SilentPlayer : public SoundPlayer {
public:
    void Play(const QString&, SoundManner) override {}
};

// One main window with its online session, wired as the program wires it but without the
// matchmaking service and the router (no traffic leaves loopback).
struct Player {
    explicit Player(const ProgramOptions& options = {});
    ~Player();
    MainWindow& Window() { return *window; }
    GameSession& Session() { return window->Session(); }
    SessionState& State() { return window->Session().State(); }
    BoardWidget& Board() { return *window->board; }
    OnlineSession& Online() { return *online; }
    QStringList ChatLines() const;
    // Starts a game by IP from the new-game dialog's choice (blocks in the connection window
    // until it closes). Returns whether the game was established.
    bool StartByIp(bool create, const QString& nick);
    // Starts a game through "Jogar on-line" (blocks in the matchmaking window until it closes).
    bool StartViaMatchmaking(const QString& nick);
    // The matchmaking window while it is shown, else null.
    MatchmakingWindow* ShownMatchmakingWindow();

    std::unique_ptr<MainWindow> window;
    OnlineSession* online = nullptr;
    std::deque<bool> answers;       // what the Yes/No questions are answered, in order (empty: No)
    QStringList questions;          // the questions asked
    QStringList boxes;              // the message boxes shown (held ones once closed)
    bool realQuestions = false;     // questions come up in real boxes, answered like the others
    // Boxes whose text it accepts are left open (a player who has not read them yet).
    std::function<bool(const QString& text)> holdBox;
    QList<QPointer<QDialog>> heldBoxes;  // the boxes left open, in order
    std::function<void()> afterNewGameDialog;  // run once the dialog is closed (the next choice)
    int newGameDialogs = 0;         // how often the new-game dialog came up
    QStringList newGameLeaveTexts;  // its leave button's text each time
};

// Answers every message box (recording it with its window's player) and closes the new-game
// dialog, so that no modal box blocks a test.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer();
    std::vector<Player*> players;

private:
    void Tick();
    QTimer m_timer;
};

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Two windows: the host creates a game, the guest joins it on 127.0.0.1.
    void ConnectWindows();
    // Plays from-to on the player's board as a local move (as a drop does).
    static bool Move(Player& p, int from, int to);

    SilentPlayer sounds;
    BoxAnswerer answerer;
    std::unique_ptr<Player> host, guest;
};

}  // namespace velmora::test
