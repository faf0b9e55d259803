// MatchmakingRelayTest.cpp - "Jogar on-line" for players who cannot accept connections: the
// waiting window answers the service's reachability probe without taking it for an opponent, and
// two windows that nobody can reach meet through the relay of a real velmora-matchmaker and play.
#include "OnlineFixture.h"

#include "MatchmakerProcess.h"
#include "MatchmakingClient.h"
#include "MatchmakingWindow.h"
#include "NewGameDialog.h"
#include "SideMenus.h"
#include "StandInHttpServer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

// Runs step every few milliseconds, also inside the windows' own waits.
class Stepper {
public:
    explicit Stepper(std::function<void()> step) {
        QObject::connect(&timer_, &QTimer::timeout, step);
        timer_.start(5);
    }

private:
    QTimer timer_;
};

class MatchmakingRelay : public OnlineTest {
protected:
    void StartRelayedGame(const QStringList& options = {});

    std::unique_ptr<MatchmakerProcess> service;
    quint16 relayPort = 0;
    QStringList hostStatuses, guestStatuses;
};

TEST_F(MatchmakingRelay, TheServicesProbeIsAnsweredAndNeverTakenForAnOpponent) {
    StandInHttpServer service;
    service.Script("Ana**");
    for (int i = 0; i < 200; ++i) service.Script("me**!!me");
    const ProgramOptions options = MatchmakingOptions(service.BaseAddress(), 0.01);
    host = std::make_unique<Player>(options);
    answerer.players = {host.get()};

    // Once the window waits on the list, a socket asks what the service asks, and closes as the
    // service does; then the search must still go on (another list query) before the test cancels.
    QTcpSocket probe;
    QByteArray answer;
    QStringList statuses;
    QObject::connect(&probe, &QTcpSocket::connected, [&] { probe.write("Na espera?"); });
    QObject::connect(&probe, &QTcpSocket::readyRead, [&] { answer += probe.readAll(); });
    enum { Waiting, Probing, Answered, Done } stage = Waiting;
    quint16 port = 0;
    ConnectionState claimed = ConnectionState::None;
    qsizetype queriesAfterAnswer = 0;
    Stepper step([&] {
        MatchmakingWindow* w = host->ShownMatchmakingWindow();
        if (!w) return;
        if (!w->statusShown) w->statusShown = [&](const QString& t) { statuses << t; };
        switch (stage) {
        case Waiting:
            port = host->Online().Primary().ListeningPort();
            if (!port || !w->statusLabel->text().startsWith("Os usuários que estão on-line")) return;
            probe.connectToHost(QHostAddress::LocalHost, port);
            stage = Probing;
            return;
        case Probing:
            if (answer.size() < 12) return;
            claimed = host->Online().State().connection;
            probe.close();
            queriesAfterAnswer = service.Targets().size();
            stage = Answered;
            return;
        case Answered:
            if (service.Targets().size() < queriesAfterAnswer + 2) return;
            stage = Done;
            w->cancelButton->click();
            return;
        case Done: return;
        }
    });
    EXPECT_FALSE(host->StartViaMatchmaking("Ana"));
    ASSERT_EQ(stage, Done);
    EXPECT_EQ(answer, "To na espera");
    EXPECT_EQ(claimed, ConnectionState::None);
    for (const QString& s : statuses) EXPECT_FALSE(s.startsWith("Conectado")) << s.toStdString();
    EXPECT_TRUE(host->boxes.isEmpty());
    EXPECT_FALSE(host->State().OnlineActive);
}

// Two windows that nobody can reach, "Ana" first and "Bia", search on a real service with its
// relay on and meet through it; options are the service's further options.
void MatchmakingRelay::StartRelayedGame(const QStringList& options) {
    // The service with the reachability check for clients that announce it and the relay on.
    relayPort = FreeLoopbackPort();
    service = std::make_unique<MatchmakerProcess>(
        QStringList{"--rate-limit", "0", "--relay-port", QString::number(relayPort), "--probe", "announced", "--log", ""} +
        options);
    ASSERT_TRUE(service->Ready(kWaitMs)) << service->Output().toStdString();
    ASSERT_TRUE(service->Output().contains("relay on port " + QString::number(relayPort)))
        << service->Output().toStdString();

    // Pauses at a tenth: the handshake through the relay still has a few seconds before the
    // window's watchdog gives up on it, also under a sanitizer on a loaded machine.
    const ProgramOptions program = MatchmakingOptions(service->Address(), 0.1);
    host = std::make_unique<Player>(program);
    guest = std::make_unique<Player>(program);
    answerer.players = {host.get(), guest.get()};
    // Each window listens on its own port but only on 127.0.0.2, where nobody connects: the
    // service's probe of 127.0.0.1 and the other player's attempts are refused, as a home router
    // would drop them.
    const quint16 hostPort = FreeLoopbackPort();
    quint16 guestPort = FreeLoopbackPort();
    while (guestPort == hostPort) guestPort = FreeLoopbackPort();
    host->Online().matchmakingPort = hostPort;
    guest->Online().matchmakingPort = guestPort;
    for (Player* p : {host.get(), guest.get()}) p->Online().Primary().SetListenAddress(QHostAddress("127.0.0.2"));

    // One process runs one search at a time: the guest's window runs inside the host's wait. So the
    // guest has been waiting on the list already (its registration, as the window sends it), and
    // its window opens once the host holds a seat on the relay; the window renews that
    // registration and finds its own seat.
    MatchmakingClient registrar(service->Address());
    ASSERT_TRUE(registrar.FetchList("Bia", "Adicionar", "", guestPort).ok());

    bool guestStarted = false, guestPlaying = false;
    // Two timers: a timer does not fire again while its own handler runs, and the starter's runs
    // the guest's whole search.
    Stepper recorder([&] {
        if (MatchmakingWindow* w = host->ShownMatchmakingWindow(); w && !w->statusShown)
            w->statusShown = [&](const QString& t) { hostStatuses << t; };
        if (MatchmakingWindow* w = guest->ShownMatchmakingWindow(); w && !w->statusShown)
            w->statusShown = [&](const QString& t) { guestStatuses << t; };
    });
    Stepper starter([&] {
        if (guestStarted || !hostStatuses.join('|').contains("Aguardando o outro jogador")) return;
        guestStarted = true;
        guestPlaying = guest->StartViaMatchmaking("Bia");
    });
    ASSERT_TRUE(host->StartViaMatchmaking("Ana"));
    ASSERT_TRUE(WaitFor([&] { return guestPlaying || guest->State().OnlineActive; }));

    const QString seatStatus = "Conectar à ponte do servidor: ???.?.?.?:" + QString::number(relayPort);
    EXPECT_TRUE(hostStatuses.contains(seatStatus));
    EXPECT_TRUE(guestStatuses.contains(seatStatus));
    EXPECT_TRUE(hostStatuses.contains("Conectado.\n\nEstabelecendo parametros para iniciar o jogo"));
    EXPECT_TRUE(guestStatuses.contains("Conectado.\n\nRecebendo parametros para iniciar o jogo"));
    EXPECT_EQ(host->State().NetRole, "Servidor");
    EXPECT_EQ(guest->State().NetRole, "Cliente");
    // Both play over the connection each opened to the relay.
    EXPECT_EQ(host->Online().State().connection, ConnectionState::OnDialer);
    EXPECT_EQ(guest->Online().State().connection, ConnectionState::OnDialer);
    EXPECT_EQ(host->State().OpponentNick, "Bia");
    EXPECT_EQ(guest->State().OpponentNick, "Ana");
}

TEST_F(MatchmakingRelay, TwoWindowsNobodyCanReachPlayThroughTheRelay) {
    StartRelayedGame();
    if (HasFatalFailure()) return;
    Player& white = host->Session().LocalTurn() ? *host : *guest;
    Player& black = &white == host.get() ? *guest : *host;
    ASSERT_TRUE(Move(white, E2, E4));
    ASSERT_TRUE(WaitFor([&] { return black.Session().LocalTurn(); }));
    EXPECT_EQ(black.Board().Position(), white.Board().Position());
    ASSERT_TRUE(Move(black, E7, E5));
    ASSERT_TRUE(WaitFor([&] { return white.Session().LocalTurn(); }));
    EXPECT_EQ(black.Board().Position(), white.Board().Position());

    guest->Window().chatPanel->input->setText("olá pela ponte");
    guest->Session().SendChat();
    ASSERT_TRUE(WaitFor([&] { return host->ChatLines().contains("Bia diz: olá pela ponte"); }));
    EXPECT_TRUE(host->boxes.isEmpty());
    EXPECT_TRUE(guest->boxes.isEmpty());
}

// How a relayed game ends: only when the opponent really closed its connection is the player told
// that it left; when the relay or the whole service drops the game, both are told the connection
// through the service was lost.
TEST_F(MatchmakingRelay, ARelayedGameEndsWithWhatReallyHappened) {
    const QString lostByHost = "A conexão com Bia pela ponte do servidor foi perdida. O jogo foi encerrado sem "
                               "vencedor.\n\nEscolha \"Jogar on-line\" para procurar um novo jogo.";
    const QString lostByGuest = QString(lostByHost).replace("com Bia", "com Ana");
    struct Case {
        const char* what;
        QStringList options;  // of the service
        std::function<void()> end;
        QStringList hostBoxes, guestBoxes;
    };
    const Case cases[] = {
        {"the guest leaves by the menu", {},
         [this] {
             guest->answers = {true};
             guest->Session().OnlineMenuClicked(OnlineItem::Leave);
         },
         {"Bia saiu do jogo."}, {}},
        {"the guest closes its program", {}, [this] {
             answerer.players = {host.get()};
             guest.reset();
         },
         {"Bia saiu do jogo."}, {}},
        {"the service is killed", {}, [this] { service->Kill(); }, {lostByHost}, {lostByGuest}},
        {"the relay ends a silent game", {"--relay-idle", "5"}, [] {}, {lostByHost}, {lostByGuest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartRelayedGame(c.options);
        if (HasFatalFailure()) return;
        c.end();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->newGameDialogs == 1; }, 3 * kWaitMs));
        if (guest) {
            EXPECT_TRUE(WaitFor([&] { return guest->newGameDialogs == 1; }));
            EXPECT_EQ(guest->boxes, c.guestBoxes);
            EXPECT_FALSE(guest->State().OnlineActive);
        }
        EXPECT_EQ(host->boxes, c.hostBoxes);
        EXPECT_FALSE(host->State().OnlineActive);
        answerer.players.clear();
        host.reset();
        guest.reset();
        service.reset();
        hostStatuses.clear();
        guestStatuses.clear();
    }
}

}  // namespace
