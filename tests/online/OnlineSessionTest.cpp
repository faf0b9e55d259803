// OnlineSessionTest.cpp - online games by IP over loopback: two main windows against each other,
// and a main window against a raw socket that sends what a faulty or hostile peer might.
#include "OnlineFixture.h"

#include "MatchmakingClient.h"
#include "MatchmakingWindow.h"
#include "NewGameDialog.h"
#include "PlayByIpDialog.h"
#include "PortMapper.h"
#include "Random.h"
#include "Scoreboard.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "SideMenus.h"
#include "StandInHttpServer.h"
#include "StandInRouter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <sys/socket.h>

using namespace velmora;
using namespace velmora::test;

namespace {

const std::string kInitial = "rnbqkbnrpppppppp" + std::string(32, ' ') + "PPPPPPPPRNBQKBNR";

bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

// Calls `step` every few milliseconds until it says it is done; it never waits itself, so the
// windows' own handlers run between the calls.
void Poll(QObject* context, std::function<bool()> step) {
    auto* poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, context, [poll, step] {
        if (!step()) return;
        poll->stop();
        poll->deleteLater();
    });
    poll->start();
}

QStringList ListLines(MainWindow& w) {
    QStringList lines;
    for (int i = 0; i < w.moveList->count(); ++i) lines << w.moveList->item(i)->text();
    return lines;
}

// A random state whose first draw from 0..99 is 50 or more: the listening side takes black.
std::uint32_t StateDrawingBlack() {
    for (std::uint32_t s = 0;; ++s) {
        RandomSource probe;
        probe.SetState(s);
        if (probe.Next(100) >= 50) return s;
    }
}

}  // namespace

// ---- two windows ---------------------------------------------------------------------------------

TEST_F(OnlineTest, TwoWindowsShakeHandsChatAndSettleDrawsRefusedAndAccepted) {
    ConnectWindows();
    // The host drew white (the generator's first draw is 0); both sent the mark.
    EXPECT_EQ(host->State().OpponentNick, "Bia");
    EXPECT_EQ(guest->State().OpponentNick, "Ana");
    EXPECT_EQ(host->State().NetRole, "Servidor");
    EXPECT_EQ(guest->State().NetRole, "Cliente");
    EXPECT_TRUE(host->State().PeerSidesAgreed && guest->State().PeerSidesAgreed);
    EXPECT_FALSE(host->Board().WhiteOnTop());
    EXPECT_TRUE(guest->Board().WhiteOnTop());
    EXPECT_TRUE(host->Session().LocalTurn());
    EXPECT_FALSE(guest->Session().LocalTurn());
    EXPECT_FALSE(host->Window().chatPanel->frame->isHidden());
    EXPECT_FALSE(host->Window().sideMenus->onlinePanel->isHidden());
    EXPECT_FALSE(host->Online().Dialer().IsOpen());
    EXPECT_EQ(host->Online().State().connection, ConnectionState::OnPrimary);

    // Chat both ways; the peer's line flashes the log.
    host->Window().chatPanel->input->setText("olá, Bia");
    host->Session().SendChat();
    ASSERT_TRUE(WaitFor([&] { return guest->ChatLines().contains("Ana diz: olá, Bia"); }));
    EXPECT_TRUE(guest->Window().chatPanel->flashTimer->isActive());
    EXPECT_EQ(host->ChatLines(), QStringList{"Ana diz: olá, Bia"});
    EXPECT_TRUE(host->Window().chatPanel->input->text().isEmpty());
    guest->Window().chatPanel->input->setText("oi, Ana");
    guest->Session().SendChat();
    ASSERT_TRUE(WaitFor([&] { return host->ChatLines().contains("Bia diz: oi, Ana"); }));
    guest->Window().chatPanel->input->setText(" \t ");
    guest->Session().SendChat();  // blank: nothing goes

    // A refused draw gives the offering side back its turn.
    guest->answers = {false};
    host->Online().OfferDraw();
    EXPECT_FALSE(host->Session().LocalTurn());
    ASSERT_TRUE(WaitFor([&] { return host->boxes.contains("Bia não aceitou o empate"); }));
    ASSERT_TRUE(WaitFor([&] { return host->Session().LocalTurn(); }));
    EXPECT_EQ(guest->questions, QStringList{"Ana está sugerindo um empate.\rVocê aceita um empate?"});
    EXPECT_FALSE(guest->Session().LocalTurn());

    // One move each way, then an accepted draw starts a new game with the same colours.
    ASSERT_TRUE(Move(*host, E2, E4));
    ASSERT_TRUE(WaitFor([&] { return guest->Session().LocalTurn(); }));
    EXPECT_EQ(guest->Board().Position(), host->Board().Position());
    host->answers = {true};
    guest->Online().OfferDraw();
    ASSERT_TRUE(WaitFor([&] { return guest->boxes.contains("Ana aceitou o empate"); }));
    ASSERT_TRUE(WaitFor([&] { return host->Board().Position() == kInitial && host->Session().LocalTurn(); }));
    EXPECT_EQ(guest->Board().Position(), kInitial);
    EXPECT_FALSE(guest->Session().LocalTurn());
    EXPECT_FALSE(host->Board().WhiteOnTop());
    EXPECT_EQ(host->Window().statusLabel->text(), "Jogo Iniciado");
    EXPECT_EQ(host->State().LocalWins + host->State().OpponentWins, 0);
    EXPECT_TRUE(host->Session().LocalTurn());
}

TEST_F(OnlineTest, TwoResignationsThenAMateSwapTheColoursAndCountTheWins) {
    ConnectWindows();
    for (int n = 1; n <= 2; ++n) {
        host->Online().Resign();
        ASSERT_TRUE(WaitFor([&] { return host->State().OpponentWins == n && host->Session().LocalTurn(); }));
        EXPECT_EQ(guest->State().LocalWins, n);
    }
    EXPECT_EQ(guest->boxes, (QStringList{"Ana entregou o jogo.", "Ana entregou o jogo."}));
    EXPECT_EQ(guest->Window().statusLabel->text(), "Jogo iniciado");
    EXPECT_EQ(host->Window().scoreboard->upperWins->text(), "2");

    // The quickest mate: the guest, black, gives it; both count it and swap colours.
    // clang-format off
    const std::pair<Player*, std::pair<int, int>> moves[] = {
        {host.get(), {F2, F3}}, {guest.get(), {E7, E5}}, {host.get(), {G2, G4}}, {guest.get(), {D8, H4}}};
    // clang-format on
    for (const auto& [player, move] : moves) {
        ASSERT_TRUE(WaitFor([&] { return player->Session().LocalTurn(); }));
        ASSERT_TRUE(Move(*player, move.first, move.second));
    }
    ASSERT_TRUE(WaitFor([&] { return host->State().OpponentWins == 3 && guest->Board().Position() == kInitial; }));
    ASSERT_TRUE(WaitFor([&] { return host->Board().Position() == kInitial; }));
    EXPECT_EQ(guest->State().LocalWins, 3);
    EXPECT_EQ(host->State().LocalWins, 0);
    EXPECT_TRUE(host->Board().WhiteOnTop());
    EXPECT_FALSE(guest->Board().WhiteOnTop());
    EXPECT_TRUE(guest->Session().LocalTurn());
    EXPECT_FALSE(host->Session().LocalTurn());
    EXPECT_TRUE(host->boxes.isEmpty());
}

TEST_F(OnlineTest, LeavingByTheMenuEndsTheGameOnBothSides) {
    ConnectWindows();
    host->answers = {false};
    host->Session().OnlineMenuClicked(OnlineItem::Leave);
    EXPECT_EQ(host->questions, QStringList{"Deseja sair do jogo atual?"});
    EXPECT_TRUE(host->State().OnlineActive);

    host->answers = {true};
    host->Session().OnlineMenuClicked(OnlineItem::Leave);
    EXPECT_FALSE(host->State().OnlineActive);
    EXPECT_EQ(host->newGameLeaveTexts, QStringList{"Sair"});
    ASSERT_TRUE(WaitFor([&] { return guest->newGameDialogs == 1; }));
    EXPECT_EQ(guest->boxes, QStringList{"Ana saiu do jogo."});
    EXPECT_EQ(guest->newGameLeaveTexts, QStringList{"Cancelar"});
    EXPECT_FALSE(guest->State().OnlineActive);
    EXPECT_TRUE(host->boxes.isEmpty());
    EXPECT_TRUE(host->Window().chatPanel->frame->isHidden());
    EXPECT_EQ(guest->Online().State().connection, ConnectionState::None);
}

TEST_F(OnlineTest, ThePeerClosingItsProgramEndsTheGame) {
    ConnectWindows();
    answerer.players = {host.get()};
    guest.reset();
    ASSERT_TRUE(WaitFor([&] { return host->newGameDialogs == 1; }));
    EXPECT_EQ(host->boxes, QStringList{"Bia saiu do jogo."});
    EXPECT_FALSE(host->State().OnlineActive);
    EXPECT_FALSE(host->Online().Primary().IsOpen());
    // A new game can be created at once.
    EXPECT_TRUE(host->Online().ListenForOpponents(0));
}

// A game by IP tried and cancelled leaves the game against the computer as it was.
TEST_F(OnlineTest, CancellingTheConnectionWindowKeepsTheRunningGame) {
    host = std::make_unique<Player>();
    answerer.players = {host.get()};
    NewGameChoice computer;
    computer.level = 1;
    host->Session().StartGame(computer, [] {});
    ASSERT_TRUE(Move(*host, E2, E4));
    ASSERT_TRUE(WaitFor([&] { return host->Board().WhiteToMove() && !host->Board().Thinking(); }));
    host->State().LocalWins = 2;
    const QStringList list = ListLines(host->Window());
    const std::string position = host->Board().Position();

    PlayByIpDialog* window = host->Online().PlayByIpWindow();
    Poll(window, [this, window] {
        if (!window->isVisible() || !host->Online().Primary().ListeningPort()) return false;
        window->cancelButton->click();
        return true;
    });
    EXPECT_FALSE(host->StartByIp(true, "Ana"));
    EXPECT_FALSE(host->Online().Primary().IsOpen());
    EXPECT_TRUE(host->Board().ComputerPlaysBlack());
    EXPECT_FALSE(host->Board().ComputerPlaysWhite());
    EXPECT_EQ(ListLines(host->Window()), list);
    EXPECT_EQ(host->Board().Position(), position);
    EXPECT_EQ(host->State().LocalWins, 2);
    EXPECT_EQ(host->State().OpponentNick.left(3), "CPU");
    EXPECT_EQ(ReadSetting(keys::GameModeKey, ""), "1");
    // The computer still answers.
    ASSERT_TRUE(Move(*host, D2, D4));
    EXPECT_TRUE(WaitFor([&] { return host->Board().WhiteToMove(); }));
}

// Taking the computer off a game it is thinking in waits for the engine and lets events run
// meanwhile; by then the online game's name and role are already the player's.
TEST_F(OnlineTest, EventsRunWhileTheComputerStopsSeeTheOnlineNameAndRole) {
    host = std::make_unique<Player>();
    answerer.players = {host.get()};
    NewGameChoice computer;
    computer.level = 6;
    computer.playWhite = false;  // the computer opens, so it is thinking from the start
    host->Session().StartGame(computer, [] {});
    ASSERT_TRUE(WaitFor([&] { return host->Board().Thinking(); }));

    QString nick = "(not run)", role = "(not run)";
    QTimer::singleShot(0, host->window.get(), [&] {
        nick = host->State().LocalNick;
        role = host->State().NetRole;
    });
    PlayByIpDialog* window = host->Online().PlayByIpWindow();
    Poll(window, [window] {
        if (!window->isVisible()) return false;
        window->cancelButton->click();
        return true;
    });
    EXPECT_FALSE(host->StartByIp(false, "Bia"));
    EXPECT_EQ(nick.toStdString(), "Bia");
    EXPECT_EQ(role.toStdString(), "Cliente");
}

// The host's list: the public address from the service, then the machine's own addresses.
TEST_F(OnlineTest, TheHostListsItsPublicAndLocalAddressesAndListens) {
    StandInHttpServer service;
    service.Script(QByteArray("I_P##203.0.113.7"));
    host = std::make_unique<Player>();
    answerer.players = {host.get()};
    MatchmakingClient client(service.BaseAddress());
    host->Online().SetClient(&client);
    PlayByIpDialog* window = host->Online().PlayByIpWindow();
    QStringList lines;
    bool listening = false;
    QString spinner;
    Poll(window, [&] {
        if (!window->isVisible()) return false;
        if (!listening) {
            listening = host->Online().Primary().ListeningPort() != 0;
            if (listening)
                for (int i = 0; i < window->addressList->count(); ++i) lines << window->addressList->item(i)->text();
            return false;
        }
        if (window->spinner->text() == "|") return false;  // the spinner turns while waiting
        spinner = window->spinner->text();
        QTest::keyClick(window, Qt::Key_Escape);
        return true;
    });
    EXPECT_FALSE(host->StartByIp(true, "Ana"));
    EXPECT_TRUE(listening);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "203.0.113.7 (Internet)");
    for (int i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].endsWith(" (Local)")) << lines[i].toStdString();
    EXPECT_NE(spinner, "|");
    EXPECT_FALSE(host->Online().Primary().IsOpen());
    EXPECT_EQ(window->size(), QSize(398, 173));  // 396 x 143 under the title strip, in a 1-pixel frame
}

// The router's own public address is listed when the service could not tell one, and never
// beside the one the service told.
TEST_F(OnlineTest, TheHostListsTheRoutersPublicAddressWhenTheServiceGivesNone) {
    StandInNatPmp gateway(false, 0);
    if (gateway.Address().isNull()) GTEST_SKIP() << "no loopback address free for the NAT-PMP port";
    struct Case {
        QByteArray serviceAnswer;
        QStringList internetLines;
    } cases[] = {
        {"erro", {QString(StandInNatPmp::kExternalAddress) + " (Internet)"}},
        {"I_P##203.0.113.7", {"203.0.113.7 (Internet)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serviceAnswer.toStdString());
        StandInHttpServer service;
        service.Script(c.serviceAnswer);
        host = std::make_unique<Player>();
        answerer.players = {host.get()};
        MatchmakingClient client(service.BaseAddress());
        host->Online().SetClient(&client);
        PortMapper::Options options;
        options.useUpnp = false;
        options.natPmpGateway = gateway.Address();
        PortMapper mapper(options);
        host->Online().SetPortMapper(&mapper);
        {
            QTcpServer probe;  // a free port to listen on and map
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
            host->Online().playByIpPort = probe.serverPort();
        }
        PlayByIpDialog* window = host->Online().PlayByIpWindow();
        QStringList lines;
        Poll(window, [&] {
            if (!window->isVisible() || mapper.CurrentState() != PortMapper::State::Mapped) return false;
            lines.clear();
            for (int i = 0; i < window->addressList->count(); ++i) lines << window->addressList->item(i)->text();
            QTest::keyClick(window, Qt::Key_Escape);
            return true;
        });
        EXPECT_FALSE(host->StartByIp(true, "Ana"));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.filter(" (Internet)"), c.internetLines);
        EXPECT_TRUE(lines.first().endsWith(" (Internet)"));
        EXPECT_TRUE(lines.last().endsWith(" (Local)"));
        host->Online().SetPortMapper(nullptr);
        host->Online().SetClient(nullptr);
        host.reset();
    }
}

// "Jogar on-line": an opponent whose connection stops halfway through the handshake is dropped
// when the watchdog runs out; the name below the board, written meanwhile, is emptied and the
// search goes back to the list.
TEST_F(OnlineTest, MatchmakingDropsAHandshakeThatStallsAndEmptiesTheLowerName) {
    QTcpServer stalling;
    ASSERT_TRUE(stalling.listen(QHostAddress::LocalHost));
    StandInHttpServer service;
    service.Script(QByteArray("Ana**"));
    service.Script("me**!!127.0.0.1:" + QByteArray::number(stalling.serverPort()));
    for (int i = 0; i < 20; ++i) service.Script(QByteArray("me**!!me"));
    {
        QTcpServer probe;  // a free port to listen on
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        WriteSetting(keys::LocalPortKey, QString::number(probe.serverPort()));
    }
    const ProgramOptions options = MatchmakingOptions(service.BaseAddress(), 0.05);
    host = std::make_unique<Player>(options);
    answerer.players = {host.get()};
    QLabel* lowerName = host->Window().scoreboard->lowerName;

    // The stalling peer answers the opening with its own and then says nothing more.
    QPointer<QTcpSocket> peer;
    QString nameWhileStalled, nameAfterDrop;
    bool dropped = false;
    QObject::connect(&stalling, &QTcpServer::newConnection, &stalling, [&] {
        if (peer) return;
        peer = stalling.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] {
            const QByteArray got = peer->readAll();
            if (got.startsWith("Nick:")) peer->write("Comeca:Zeca");
            if (got.contains("Iniciar")) nameWhileStalled = lowerName->text();
        });
        QObject::connect(peer, &QTcpSocket::disconnected, peer, [&] {
            dropped = true;
            nameAfterDrop = lowerName->text();
        });
    });
    Poll(&host->Window(), [&] {
        if (!dropped || service.Targets().size() < 3) return false;  // back to the list
        for (QDialog* d : host->Window().findChildren<QDialog*>())
            if (auto* w = dynamic_cast<MatchmakingWindow*>(d); w && w->isVisible()) w->cancelButton->click();
        return true;
    });
    NewGameChoice choice;
    choice.mode = GameMode::Matchmaking;
    choice.matchmakingNick = "Ana";
    host->Session().StartGame(choice, [] {});
    EXPECT_FALSE(host->State().OnlineActive);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(nameWhileStalled.toStdString(), "Ana");
    EXPECT_TRUE(nameAfterDrop.isEmpty()) << nameAfterDrop.toStdString();
    EXPECT_FALSE(host->Online().Primary().IsOpen());
    EXPECT_FALSE(host->Online().Dialer().IsOpen());
}

// ---- a raw socket as the peer ----------------------------------------------------------------------

namespace {

// A peer that speaks the protocol by hand.
struct RawPeer {
    QTcpServer server;  // when the window joins
    QPointer<QTcpSocket> socket;
    QTcpSocket own;  // when the window hosts (declared last: goes first)
    QByteArray received;
    QList<QByteArray> arrivals;  // each read as it came
    bool gone = false;

    void Attach(QTcpSocket* s, const std::function<void()>& onData) {
        socket = s;
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, onData] {
            arrivals << s->readAll();
            received += arrivals.last();
            onData();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this] { gone = true; });
    }
    void Write(const QByteArray& bytes) {
        socket->write(bytes);
        socket->flush();
    }
    // A move as the peer's copy sends it.
    void WriteMove(Square from, Square to) { Write(QString("Jogada:>:>:%1(/)%2").arg(from).arg(to).toLatin1()); }
    // Leaves as a program that ends does (an orderly close), or as one that crashes or loses its
    // network does: the connection is reset (no lingering, so the close sends RST).
    void Leave(bool reset) {
        if (!socket) return;
        if (reset) {
            const linger hard{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            socket->abort();
        } else {
            socket->disconnectFromHost();
        }
    }
};

}  // namespace

class RawPeerTest : public OnlineTest {
protected:
    // The window hosts; the raw peer connects and opens with `opening`.
    void HostAgainstRaw(const QByteArray& opening) {
        host = std::make_unique<Player>();
        answerer.players = {host.get()};
        ASSERT_TRUE(HostAgain(*raw, opening));
    }

    // The window, made already, creates a game by IP; `peer` joins it and opens with `opening`.
    bool HostAgain(RawPeer& peer, const QByteArray& opening) {
        QTimer dialer;
        dialer.setInterval(5);
        QObject::connect(&dialer, &QTimer::timeout, [&] {
            const quint16 port = host->Online().Primary().ListeningPort();
            if (!port || peer.socket) return;
            peer.Attach(&peer.own, [&peer] {
                if (peer.received.startsWith("Config:") && !peer.received.contains("|sent|")) {
                    peer.received += "|sent|";
                    peer.Write("Conectado");
                }
            });
            QObject::connect(&peer.own, &QTcpSocket::connected, &peer.own, [&peer, opening] { peer.Write(opening); });
            peer.own.connectToHost("127.0.0.1", port);
        });
        dialer.start();
        return host->StartByIp(true, "Ana");
    }

    // The window joins the raw peer, which replies with `reply`.
    void JoinRaw(const QByteArray& reply) {
        host = std::make_unique<Player>();
        answerer.players = {host.get()};
        ASSERT_TRUE(raw->server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&raw->server, &QTcpServer::newConnection, [this, reply] {
            raw->Attach(raw->server.nextPendingConnection(), [this, reply] {
                if (raw->received.startsWith("Nick:") && !raw->received.contains("|sent|")) {
                    raw->received += "|sent|";
                    raw->Write(reply);
                }
            });
        });
        host->Online().playByIpPort = raw->server.serverPort();
        PlayByIpDialog* window = host->Online().PlayByIpWindow();
        QTimer::singleShot(0, window, [window] {
            window->addressEdit->setText("127.0.0.1");
            window->connectButton->click();
        });
        ASSERT_TRUE(host->StartByIp(false, "Bia"));
    }

    std::unique_ptr<RawPeer> raw = std::make_unique<RawPeer>();
};

TEST_F(RawPeerTest, HandshakeWithAndWithoutTheMarkOnBothRoles) {
    struct Case {
        bool windowHosts;
        const char* peerMessage;
        bool whiteOnTop;  // the window's board afterwards
        QString opponent;
        const char* peerReceives;  // what the raw peer got first
    };
    const QString longNick = "Caio" + QString(36, 'z');
    // clang-format off
    const Case cases[] = {
        // The host drew black: with the mark colours follow the draw, without it the host has white.
        {true, "Nick:Caio|||5|||A", true, "Caio", "Config:Ana(#!)2(#!)2(#!)5(#!)A"},
        {true, "Nick:Caio|||5", false, "Caio", "Config:Ana(#!)2(#!)2(#!)5(#!)A"},
        {true, "Nick:Caio|||cinco|||A", true, "Caio", "Config:"},  // field 2 not a number: ignored
        {true, "Nick:Caio", false, "Caio", "Config:"},
        {true, "Nick:Ca\x01io\x1bzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz|||5|||A", true, longNick, "Config:"},
        {false, "Config:Caio(#!)2(#!)2(#!)5(#!)A", false, "Caio", "Nick:Bia|||5|||A"},
        {false, "Config:Caio(#!)1(#!)2(#!)5(#!)A", true, "Caio", "Nick:Bia|||5|||A"},
        {false, "Config:Caio(#!)2(#!)2(#!)quatro", true, "Caio", "Nick:Bia|||5|||A"},  // no mark: the joiner is black
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peerMessage);
        ProgramRandom().SetState(StateDrawingBlack());
        raw = std::make_unique<RawPeer>();
        if (c.windowHosts) {
            HostAgainstRaw(c.peerMessage);
        } else {
            JoinRaw(c.peerMessage);
        }
        ASSERT_TRUE(host->State().OnlineActive);
        EXPECT_EQ(host->Board().WhiteOnTop(), c.whiteOnTop);
        EXPECT_EQ(host->State().OpponentNick, c.opponent);
        EXPECT_EQ(host->Session().LocalTurn(), !c.whiteOnTop);
        EXPECT_TRUE(raw->received.startsWith(c.peerReceives)) << raw->received.left(80).toStdString();
        if (!c.windowHosts) {
            EXPECT_TRUE(WaitFor([&] { return raw->received.endsWith("Conectado"); }));
        }
        host.reset();
    }
}

// What the peer sends that the game can read: one arrival holding two messages, a move cut in
// two, keywords in the wrong case, a chat line in capitals, control characters and a long line.
TEST_F(RawPeerTest, ArrivalsAreSplitJoinedAndShownAsPlainBoundedText) {
    HostAgainstRaw("Nick:Caio|||5|||A");  // the host drew white
    ASSERT_TRUE(Move(*host, E2, E4));
    ASSERT_TRUE(WaitFor([&] { return raw->received.endsWith("Jogada:>:>:53(/)37"); }));

    raw->Write("Jogada:>:>:13(/)29mensagem:oi");
    ASSERT_TRUE(WaitFor([&] { return host->Session().LocalTurn(); }));
    ASSERT_TRUE(WaitFor([&] { return host->ChatLines().contains("Caio diz: oi"); }));
    ASSERT_TRUE(Move(*host, G2, G3));  // g2-g3

    raw->Write("Jogada:>:>:1");
    QTest::qWait(50);      // lets the first part arrive on its own
    raw->Write("2(/)28");  // d7-d5
    ASSERT_TRUE(WaitFor([&] { return host->Session().LocalTurn(); }));
    EXPECT_EQ(host->Board().Position()[27], 'p');

    raw->Write("desisto");
    QTest::qWait(50);
    raw->Write("empate:sim");
    QTest::qWait(50);
    raw->Write("MENSAGEM:oi de novo");
    ASSERT_TRUE(WaitFor([&] { return host->ChatLines().contains("Caio diz: oi de novo"); }));
    raw->Write(
        "mensagem:a\x01"
        "b\x07"
        "c" +
        QByteArray(600, 'x'));
    ASSERT_TRUE(WaitFor([&] { return host->ChatLines().size() == 3; }));
    EXPECT_EQ(host->ChatLines().last(), "Caio diz: abc" + QString(497, 'x'));
    EXPECT_TRUE(host->boxes.isEmpty());
    EXPECT_EQ(host->State().LocalWins, 0);
    EXPECT_TRUE(host->State().OnlineActive);

    // Two questions in one arrival: the two answers leave as two arrivals, as a copy that reads
    // one arrival as one message needs.
    const qsizetype before = raw->arrivals.size();
    raw->Write("Na espera?Informacao");
    ASSERT_TRUE(WaitFor([&] { return raw->received.endsWith(" ::: "); }));
    EXPECT_EQ(raw->arrivals.mid(before), (QList<QByteArray>{"To na espera", "mensagem:5.8.6 ::: "}));
}

// What would let the two boards drift apart, or floods the game, ends it as a peer leaving does.
TEST_F(RawPeerTest, BadMovesAndFloodsEndTheGameWithAMessage) {
    // clang-format off
    const std::pair<const char*, QByteArray> cases[] = {
        {"square 0", "Jogada:>:>:0(/)29"},
        {"square 65", "Jogada:>:>:13(/)65"},
        {"not numbers", "Jogada:>:>:e7(/)e5"},
        {"illegal move", "Jogada:>:>:13(/)37"},
        {"100 KB arrival", "Jogada:>:>:" + QByteArray(100 * 1024, '1')},
    };
    // clang-format on
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        ProgramRandom().SetState(0);
        raw = std::make_unique<RawPeer>();
        HostAgainstRaw("Nick:Caio|||5|||A");
        ASSERT_TRUE(Move(*host, E2, E4));
        ASSERT_TRUE(WaitFor([&] { return raw->received.endsWith("Jogada:>:>:53(/)37"); }));
        raw->Write(bytes);
        ASSERT_TRUE(WaitFor([&] { return host->newGameDialogs == 1; }));
        ASSERT_EQ(host->boxes.size(), 1);
        EXPECT_TRUE(host->boxes[0].startsWith("Caio ")) << host->boxes[0].toStdString();
        EXPECT_FALSE(host->boxes[0].contains("saiu do jogo"));
        EXPECT_EQ(host->newGameLeaveTexts, QStringList{"Cancelar"});
        EXPECT_FALSE(host->State().OnlineActive);
        EXPECT_TRUE(WaitFor([&] { return raw->gone; }));
        EXPECT_EQ(host->Board().Position()[36], 'P');  // the refused move was not played
        host.reset();
    }
}

// The peer acts and leaves, by closing or by resetting the connection, while what it started is
// still pending: a box its message opened and the player has not read, a version query either way,
// a chat line still flashing. A box closes with the connection, the player is told once, and a
// second online game, started from the new-game dialog that follows, gets nothing meant for the
// first one.
TEST_F(RawPeerTest, APeerThatLeavesClosesItsBoxAndItsAnswerNeverReachesTheNextGame) {
    struct Case {
        const char* name;
        bool reset;                     // the peer resets the connection rather than closing it
        std::function<void()> act;      // what the peer does (with the host's help)
        QString heldBox;                // the box the host has not read when the peer leaves (none:
                                        // the peer leaves 20 ms after acting)
        const char* notForTheNextPeer;  // what the first game had pending
    };
    const auto resign = [this] { raw->Write("Desisto"); };
    const auto offer = [this] { raw->Write("PedirEmpate"); };
    const auto accept = [this] {
        raw->WriteMove(E7, E5);
        ASSERT_TRUE(WaitFor([&] { return host->Session().LocalTurn(); }));
        host->Online().OfferDraw();
        raw->Write("Empate:sim");
    };
    const QString resigned = "Caio entregou o jogo.";
    const QString question = "Caio está sugerindo um empate.\nVocê aceita um empate?";
    const QString accepted = "Caio aceitou o empate";
    const Case cases[] = {
        {"resign, close", false, resign, resigned, "Desiste:OK"},
        {"resign, reset", true, resign, resigned, "Desiste:OK"},
        {"draw offer, close", false, offer, question, "Empate:"},
        {"draw offer, reset", true, offer, question, "Empate:"},
        {"draw accepted, close", false, accept, accepted, "Empate:Terminate"},
        {"draw accepted, reset", true, accept, accepted, "Empate:Terminate"},
        // The window asked the peer's version; the peer leaves without answering.
        {"version asked, reset", true, [this] { host->Online().QueryPeerVersion(); }, {}, "Informacao"},
        // The peer asked twice at once: the second answer waits its turn to leave.
        {"version answer waiting, reset", true, [this] { raw->Write("Na espera?Informacao"); }, {}, "mensagem:"},
        {"chat flashing, close", false, [this] { raw->Write("mensagem:oi"); }, {}, "mensagem:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRandom().SetState(0);
        raw = std::make_unique<RawPeer>();
        HostAgainstRaw("Nick:Caio|||5|||A");
        host->realQuestions = true;
        ASSERT_TRUE(Move(*host, E2, E4));
        ASSERT_TRUE(WaitFor([&] { return raw->received.endsWith("Jogada:>:>:53(/)37"); }));

        const bool withBox = !c.heldBox.isEmpty();
        host->holdBox = [&c](const QString& text) { return text == c.heldBox; };
        // From the new-game dialog that follows, the player creates a second game at once.
        auto next = std::make_unique<RawPeer>();
        bool secondGame = false;
        host->afterNewGameDialog = [&] {
            ProgramRandom().SetState(0);  // the host draws white again
            secondGame = HostAgain(*next, "Nick:Duda|||5|||A");
        };
        // The peer leaves 300 ms after the box came up; whatever is still held then gives in
        // after 3 s, so that a box left behind shows as an answer in the second game.
        bool heldBoxOpenWhenTold = false;
        if (withBox) {
            Poll(host->window.get(), [&] {
                if (host->heldBoxes.isEmpty()) return false;
                QTimer::singleShot(300, raw->socket, [&] { raw->Leave(c.reset); });
                return true;
            });
        }
        Poll(host->window.get(), [&] {
            if (!host->boxes.contains("Caio saiu do jogo.")) return false;
            heldBoxOpenWhenTold = host->heldBoxes.size() == 1 && host->heldBoxes[0] && host->heldBoxes[0]->isVisible();
            return true;
        });
        QTimer::singleShot(3000, host->window.get(), [&] { host->holdBox = {}; });
        c.act();
        if (!withBox) QTimer::singleShot(20, raw->socket, [&] { raw->Leave(c.reset); });

        ASSERT_TRUE(WaitFor([&] { return secondGame; }));
        ASSERT_TRUE(WaitFor([&] { return next->received.endsWith("|sent|"); }));
        QTest::qWait(3500);  // past the moment a held box gives in
        EXPECT_FALSE(heldBoxOpenWhenTold);
        EXPECT_EQ(host->boxes, QStringList{"Caio saiu do jogo."});
        if (withBox) {
            ASSERT_EQ(host->heldBoxes.size(), 1);
            EXPECT_TRUE(!host->heldBoxes[0] || !host->heldBoxes[0]->isVisible());
        }
        EXPECT_FALSE(next->received.contains(c.notForTheNextPeer)) << next->received.toStdString();
        EXPECT_FALSE(host->Window().chatPanel->flashTimer->isActive());
        EXPECT_FALSE(host->Window().chatPanel->logFrame->styleSheet().contains("rgb(128, 0, 0)"));
        EXPECT_EQ(host->State().OpponentNick, "Duda");
        EXPECT_EQ(host->State().LocalWins + host->State().OpponentWins, 0);
        EXPECT_TRUE(host->State().OnlineActive);
        EXPECT_EQ(host->Board().Position(), kInitial);
        EXPECT_TRUE(host->Session().LocalTurn());
        // The second game plays on.
        ASSERT_TRUE(Move(*host, D2, D4));
        ASSERT_TRUE(WaitFor([&] { return next->received.endsWith("Jogada:>:>:52(/)36"); }));
        host.reset();
    }
}

// A mate pauses both sides for 4 s before the next game on the same connection; the peer leaves
// during that pause. No game starts on the ended connection: the player is told once, when the
// pause is over, and the next online game, started from the new-game dialog, is a clean one.
TEST_F(RawPeerTest, APeerThatLeavesDuringThePauseAfterAMateLeavesNothingBehind) {
    struct Case {
        const char* name;
        bool peerMates;  // the peer gives the mate (else the window does)
        bool reset;      // the peer's connection is reset rather than closed
    };
    const Case cases[] = {
        {"mated, close", true, false},
        {"mated, reset", true, true},
        {"mate given, close", false, false},
        {"mate given, reset", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRandom().SetState(0);
        raw = std::make_unique<RawPeer>();
        HostAgainstRaw("Nick:Caio|||5|||A");  // the host drew white
        auto next = std::make_unique<RawPeer>();
        bool secondGame = false;
        bool oldGameRunningAtDialog = false;  // inside the pause or the mating move's handlers
        std::string positionAtDialog;
        host->afterNewGameDialog = [&] {
            ProgramRandom().SetState(0);  // the host draws white again
            secondGame = HostAgain(*next, "Nick:Duda|||5|||A");
        };
        // The peer leaves 300 ms into the pause; the new-game dialog must not come up inside it.
        Poll(host->window.get(), [&] {
            if (host->Window().statusLabel->text() != "Xeque Mate!") return false;
            QTimer::singleShot(300, raw->socket, [&] { raw->Leave(c.reset); });
            return true;
        });
        Poll(host->window.get(), [&] {
            if (host->newGameDialogs == 0) return false;
            oldGameRunningAtDialog = host->Session().Pausing() || host->Board().Game().MoveInProgress();
            positionAtDialog = host->Board().Position();
            return true;
        });
        auto peerMoves = [&](Square from, Square to) {
            raw->WriteMove(from, to);
            ASSERT_TRUE(WaitFor([&] { return host->Session().LocalTurn(); }));
        };
        if (c.peerMates) {  // the fool's mate
            ASSERT_TRUE(Move(*host, F2, F3));
            peerMoves(E7, E5);
            ASSERT_TRUE(Move(*host, G2, G4));
            raw->WriteMove(D8, H4);
        } else {  // the scholar's mate
            ASSERT_TRUE(Move(*host, E2, E4));
            peerMoves(E7, E5);
            ASSERT_TRUE(Move(*host, F1, C4));
            peerMoves(B8, C6);
            ASSERT_TRUE(Move(*host, D1, H5));
            peerMoves(G8, F6);
            ASSERT_TRUE(Move(*host, H5, F7));
        }
        ASSERT_TRUE(WaitFor([&] { return secondGame; }));
        ASSERT_TRUE(WaitFor([&] { return next->received.endsWith("|sent|"); }));
        QTest::qWait(300);  // anything the old game still had to do would happen now
        EXPECT_FALSE(oldGameRunningAtDialog);
        EXPECT_NE(positionAtDialog, kInitial);  // the player is told over the mated position
        EXPECT_EQ(host->boxes, QStringList{"Caio saiu do jogo."});
        EXPECT_EQ(host->newGameDialogs, 1);
        EXPECT_EQ(host->State().OpponentNick, "Duda");
        EXPECT_EQ(host->State().LocalWins + host->State().OpponentWins, 0);
        EXPECT_TRUE(host->State().OnlineActive);
        EXPECT_TRUE(host->Window().isEnabled());
        EXPECT_EQ(host->Board().Position(), kInitial);
        EXPECT_FALSE(host->Board().WhiteOnTop());
        EXPECT_TRUE(host->Session().LocalTurn());
        EXPECT_FALSE(next->received.contains("Jogada")) << next->received.toStdString();
        // The second game plays on.
        ASSERT_TRUE(Move(*host, D2, D4));
        ASSERT_TRUE(WaitFor([&] { return next->received.endsWith("Jogada:>:>:52(/)36"); }));
        host.reset();
    }
}
