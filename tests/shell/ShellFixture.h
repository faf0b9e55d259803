// ShellFixture.h - the program's windows created as at start-up, with recorded sounds, a fixed
// clock, a recorded program end and modal boxes answered automatically.
#pragma once

#include "BoardWidget.h"
#include "ChatPanel.h"
#include "GameSession.h"
#include "MainWindow.h"
#include "OnlinePlay.h"
#include "ProgramStart.h"
#include "Scoreboard.h"
#include "SideMenus.h"
#include "Sounds.h"
#include "TestSupport.h"

#include <QStringList>
#include <QTime>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace velmora::test {

// One sound the shell asked for, with what the window showed at that moment.
struct SoundRequest {
    QString file;  // file name only
    SoundManner manner;
    QString status;    // the status line
    QStringList list;  // the move list
};

class RecordingPlayer : public SoundPlayer {
public:
    void Play(const QString& path, SoundManner manner) override;
    QStringList Files() const;
    std::vector<SoundRequest> requests;
    MainWindow* form = nullptr;
};

// A message box shown by the shell, and the window's state while it was open.
struct BoxSeen {
    QString text;
    QString status;
    QStringList list;
    Qt::TextFormat format = Qt::AutoText;
};

// Closes every message box that comes up (recording it); any other modal dialog is left to the
// test, but nothing stays open longer than a safety limit, so no test can hang.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(MainWindow** form);
    std::vector<BoxSeen> boxes;
    std::function<void(QWidget*)> onDialog;  // called for a modal that is not a message box

private:
    void Tick();
    MainWindow** m_form;
    QTimer m_timer;
    QWidget* m_current = nullptr;
    int m_ticks = 0;
};

// Online play as the shell sees it: the connection windows and the sent moves are handed to
// functions a test sets; a connection counts as established when the session is online.
class FakeOnlinePlay : public OnlinePlay {
public:
    bool PlayByIp(const PlayByIpRequest&) override { return Connect(onPlayByIp); }
    bool PlayViaMatchmaking(const MatchmakingRequest&) override { return Connect(onMatchmaking); }
    void SendMove(int from, int to) override {
        if (onSendMove) onSendMove(from, to);
    }
    void Resign() override { calls << "Resign"; }
    void OfferDraw() override { calls << "OfferDraw"; }
    void Leave() override { calls << "Leave"; }
    void SendChat(const QString& text) override { calls << "SendChat " + text; }
    void QueryPeerVersion() override { calls << "QueryPeerVersion"; }
    bool ConnectionLost() const override { return false; }
    void Disconnect() override { calls << "Disconnect"; }

    std::function<void()> onPlayByIp, onMatchmaking;
    std::function<void(int from, int to)> onSendMove;
    QStringList calls;
    GameSession* session = nullptr;

private:
    bool Connect(const std::function<void()>& window) {
        if (window) window();
        return session && session->State().OnlineActive;
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the windows as the program does, after the settings the test stored.
    void Start();
    // Puts a position on the board (squares from a8, rank by rank) with the computer's sides,
    // without letting the engine start on it.
    void SetUpPosition(const std::string& position, bool whiteToMove, bool computerWhite, bool computerBlack);
    // Watches the settings the shell writes from now on.
    void WatchWrites();
    QStringList ListLines() const;

    std::unique_ptr<MainWindow> form;
    RecordingPlayer player;
    FakeOnlinePlay online;
    ModalAnswerer answerer{&formPtr};
    MainWindow* formPtr = nullptr;
    std::vector<int> exitCodes;
    QTime clock{10, 5, 30};
    std::vector<std::pair<QString, QString>> writes;
    std::vector<QUrl> opened;
};

// Rank strings from rank 8 down to rank 1, 8 characters each.
std::string Board(std::initializer_list<const char*> ranks);

}  // namespace velmora::test
