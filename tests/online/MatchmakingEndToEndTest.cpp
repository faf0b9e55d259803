// MatchmakingEndToEndTest.cpp - two main windows find each other through "Jogar on-line" and a
// real velmora-matchmaker on a free loopback port, finish the handshake and play a move.
#include "OnlineFixture.h"

#include "MatchmakerProcess.h"
#include "MatchmakingWindow.h"
#include "NewGameDialog.h"
#include "SettingKeys.h"
#include "Settings.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

class MatchmakingEndToEnd : public OnlineTest {};

// The player's window waits on the list (its registration was answered).
bool WaitingOnTheList(Player& p) {
    const MatchmakingWindow* window = p.ShownMatchmakingWindow();
    return window && window->statusLabel->text().startsWith("Os usuários que estão on-line já estão jogando");
}

TEST_F(MatchmakingEndToEnd, TwoWindowsPairThroughTheServiceAndPlayAMove) {
    MatchmakerProcess service;
    ASSERT_TRUE(service.Ready(kWaitMs)) << VELMORA_MATCHMAKER_PATH << "\n" << service.Output().toStdString();
    // Both windows share one settings store, as two copies of the program run by one user do:
    // the first listens on this port, the second finds it taken and listens on another one.
    WriteSetting(keys::LocalPortKey, QString::number(FreeLoopbackPort()));

    const ProgramOptions options = MatchmakingOptions(service.Address(), 0.05);
    host = std::make_unique<Player>(options);
    guest = std::make_unique<Player>(options);
    answerer.players = {host.get(), guest.get()};

    // Both windows run in this one thread: the guest's search runs inside one of the host's
    // waits, which stays suspended until the guest's window closes. So the guest starts only
    // once the host is registered on the service's list (its list query was answered); the
    // guest then finds it there and connects to its listening port.
    bool guestStarted = false, guestPlaying = false;
    QTimer starter;
    starter.setInterval(5);
    QObject::connect(&starter, &QTimer::timeout, [&] {
        if (guestStarted || !WaitingOnTheList(*host)) return;
        guestStarted = true;
        guestPlaying = guest->StartViaMatchmaking("Bia");
    });
    // A pairing that does not come about cancels both searches, so the test fails instead of
    // waiting for ever.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        for (Player* p : {guest.get(), host.get()})
            if (MatchmakingWindow* window = p->ShownMatchmakingWindow()) window->cancelButton->click();
    });
    deadline.start(kWaitMs);
    starter.start();
    const bool hostPlaying = host->StartViaMatchmaking("Ana");
    starter.stop();
    deadline.stop();
    ASSERT_TRUE(guestStarted);
    ASSERT_TRUE(guestPlaying);
    ASSERT_TRUE(hostPlaying);
    EXPECT_EQ(host->State().OpponentNick, "Bia");
    EXPECT_EQ(guest->State().OpponentNick, "Ana");
    EXPECT_TRUE(host->State().ViaMatchmaking);

    // Whoever plays white moves; the other board shows it.
    Player& white = host->Session().LocalTurn() ? *host : *guest;
    Player& black = &white == host.get() ? *guest : *host;
    ASSERT_TRUE(Move(white, E2, E4));
    ASSERT_TRUE(WaitFor([&] { return black.Session().LocalTurn(); }));
    EXPECT_EQ(black.Board().Position(), white.Board().Position());
}

}  // namespace
