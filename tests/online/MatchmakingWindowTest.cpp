// MatchmakingWindowTest.cpp - the matchmaking window against a stand-in service that answers
// from a script: greeting, notices, update offer, list answers and errors, connection attempts,
// the watchdog and cancelling. Pauses run at a hundredth of their length.
#include "MatchmakingHost.h"
#include "MatchmakingWindow.h"
#include "PeerLink.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "StandInHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

using namespace velmora;
using velmora::test::StandInHttpServer;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// The online session as the window sees it: two real sockets; the first connection claims the
// game, and the test decides whether the handshake then completes.
class TestHost : public MatchmakingHost {
public:
    TestHost() {
        QObject::connect(&listener, &PeerLink::ConnectionRequested, &listener, [this] {
            if (connection != ConnectionState::None) return;
            listener.Accept();
            Claim(ConnectionState::OnPrimary);
        });
        QObject::connect(&dialer, &PeerLink::Connected, &dialer, [this] {
            if (connection == ConnectionState::None) Claim(ConnectionState::OnDialer);
        });
        QObject::connect(&dialer, &PeerLink::MessageReceived, &dialer,
                         [this](const peer::Message& m) { relayedMessages << m.text; });
    }
    PeerLink& Listener() override { return listener; }
    PeerLink& Dialer() override { return dialer; }
    ConnectionState Connection() const override { return connection; }
    bool OnlineActive() const override { return active; }
    void ListenForOpponents() override { listener.Listen(0); }
    bool TakeRelayedConnection(QTcpSocket* socket, const QByteArray& firstBytes,
                               const matchmaking::RelaySeat& seat) override {
        const NetRole role = seat.accepting ? NetRole::Server : NetRole::Client;
        if (connection != ConnectionState::None) {
            socket->abort();
            socket->deleteLater();
            return false;
        }
        relayedRole = role;
        dialer.TakeConnected(socket, firstBytes);
        Claim(ConnectionState::OnDialer);
        return true;
    }
    void DropUnfinishedConnection() override {
        connection = ConnectionState::None;
        ++drops;
    }
    void SetOnlineRequested(bool r) override { requested = r; }

    void Claim(ConnectionState c) {
        connection = c;
        if (completeHandshake) QTimer::singleShot(0, &listener, [this] { active = true; });
    }

    PeerLink listener, dialer;
    ConnectionState connection = ConnectionState::None;
    bool active = false;
    bool requested = true;
    bool completeHandshake = true;
    int drops = 0;
    NetRole relayedRole = NetRole::None;
    QStringList relayedMessages;  // what came over a relayed connection
};

class MatchmakingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::test::ClearSettings();
        MatchmakingWindow::ForgetNoticeShown();
    }

    std::unique_ptr<MatchmakingWindow> MakeWindow() {
        MatchmakingWindow::Options o;
        o.baseAddress = service.BaseAddress();
        o.nick = "Ana";
        o.timeScale = timeScale;
        auto w = std::make_unique<MatchmakingWindow>(host, o, nullptr);
        w->inform = [this](const QString& t) { informed << t; };
        w->confirm = [this](const QString& t) {
            asked << t;
            return sayYes;
        };
        w->openUrl = [this](const QUrl& u) {
            opened << u;
            return true;
        };
        w->endProgram = [this](int code) { exitCode = code; };
        w->statusShown = [this](const QString& t) { statuses << t; };
        return w;
    }

    // Runs the window until it closes; step() runs every few milliseconds meanwhile (it may click
    // the button). A window still open after a long while is closed so that a fault cannot hang.
    bool Run(MatchmakingWindow& w, const std::function<void(MatchmakingWindow&)>& step = {}) {
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, &w, [&] {
            if (step) step(w);
        });
        ticker.start();
        QTimer::singleShot(60000, &w, [&] {
            failsafe = true;
            w.done(0);
        });
        const bool established = w.Run();
        EXPECT_FALSE(failsafe) << "the window did not close by itself";
        return established;
    }

    // The value of "Acao" in each list query, in order (greetings and other queries left out).
    QStringList ListActions() const {
        QStringList actions;
        for (const QString& t : service.Targets()) {
            const QUrlQuery q(t.mid(t.indexOf(u'?') + 1));
            const QString a = q.queryItemValue("Acao");
            if (a != "ValidarX" && a != "Deletar") actions << (a.isEmpty() ? "-" : a);
        }
        return actions;
    }
    int Count(const QString& action) const {
        int n = 0;
        for (const QString& t : service.Targets()) n += t.contains("Acao=" + action + (action.isEmpty() ? "&" : ""));
        return n;
    }
    static void ClickWhen(MatchmakingWindow& w, bool condition) {
        if (condition && w.cancelButton->isEnabled()) w.cancelButton->click();
    }

    StandInHttpServer service;
    TestHost host;
    QStringList informed, asked, statuses;
    QList<QUrl> opened;
    int exitCode = -1;
    bool sayYes = false;
    bool failsafe = false;
    double timeScale = 0.01;
};

// --- greeting ------------------------------------------------------------------------------------

TEST_F(MatchmakingWindowTest, GreetingMissingDataShowsError23AndCancelLaterSendsNothing) {
    service.Script("Faltam dadosXX");
    auto w = MakeWindow();
    EXPECT_FALSE(Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, w.cancelButton->text() == "Sair"); }));
    EXPECT_EQ(informed, QStringList{"Erro n 23 : Não foi possível manter a conexão"});
    EXPECT_EQ(service.Targets().size(), 1);  // no leave query after the search gave up
    EXPECT_FALSE(host.requested);
}

TEST_F(MatchmakingWindowTest, GreetingIsTriedTwentyOneTimesThenGivesUp) {
    for (int i = 0; i < 21; ++i) service.Script(i % 2 ? QByteArray("Someone else**") : QByteArray());
    service.Script("Ana**");  // never asked for
    auto w = MakeWindow();
    EXPECT_FALSE(Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, w.cancelButton->text() == "Sair"); }));
    EXPECT_EQ(service.Targets().size(), 21);
    EXPECT_TRUE(statuses.contains("Tentativa 20 de 20"));
    EXPECT_TRUE(statuses.contains("Não foi possível estabelecer uma conexão."));
    EXPECT_FALSE(host.listener.IsOpen());
}

TEST_F(MatchmakingWindowTest, UnreachableServiceIsToldAndRetried) {
    service.Script(StandInHttpServer::Answer{500, "oops", false});
    service.Script("Ana**");
    service.Script(StandInHttpServer::Answer{503, "busy", false});
    service.Script("me**!!127.0.0.1:1");  // hold on: the test cancels once the attempt shows
    auto w = MakeWindow();
    Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, statuses.join('|').contains("Conectar a: ???.?.?.?:1")); });
    EXPECT_TRUE(statuses.contains("Sem resposta do servidor de partidas.\nTentativa 1 de 20"));
    EXPECT_TRUE(statuses.contains("Não foi possível falar com o servidor de partidas; tentando de novo..."));
    // The failed registration is repeated as a registration.
    EXPECT_EQ(ListActions().mid(0, 2), (QStringList{"Adicionar", "Adicionar"}));
    EXPECT_EQ(Count("Deletar"), 1);
    EXPECT_TRUE(informed.isEmpty());
}

// --- notices, suggested port and the update offer -------------------------------------------------

TEST_F(MatchmakingWindowTest, NonBlockingNoticeComesOncePerRunBlockingOneEveryTimeAndCloses) {
    // First search: a notice that does not block, then an error to end it; the second search
    // gets the same notice (not shown again) and the third a blocking one.
    service.Script("Ana**Notificame:**Linha 1;Linha 2**True**Porta:2100**x**v5.8.6");
    service.Script("Faltam dados");
    service.Script("Ana**Notificame:**Linha 1;Linha 2**True**Porta:2100");
    service.Script("Faltam dados");
    service.Script("Ana**Notificame:**Fechado;hoje**False**Porta:2100");
    service.Script("Ana**Notificame:**Fechado;hoje**False");
    for (int run = 0; run < 4; ++run) {
        auto w = MakeWindow();
        Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, w.cancelButton->text() == "Sair"); });
    }
    EXPECT_EQ(informed,
              (QStringList{"Linha 1\nLinha 2", "Erro n 23b : Não foi possível manter a conexão",
                           "Erro n 23b : Não foi possível manter a conexão", "Fechado\nhoje", "Fechado\nhoje"}));
    EXPECT_TRUE(asked.isEmpty());                                       // 5.8.6 is not newer
    EXPECT_EQ(ListActions(), (QStringList{"Adicionar", "Adicionar"}));  // none after a blocking notice
    // The last greeting suggested no port: the default is stored.
    EXPECT_EQ(S(ReadSetting(keys::SuggestedPortKey, "")), "2001");
}

TEST_F(MatchmakingWindowTest, SuggestedPortIsStoredEvenWhenTheGreetingIsNotAccepted) {
    service.Script("Outro**x**x**x**Porta:2345");
    service.Script("Faltam dadosXX");
    auto w = MakeWindow();
    Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, w.cancelButton->text() == "Sair"); });
    EXPECT_EQ(S(ReadSetting(keys::SuggestedPortKey, "")), "2345");
}

TEST_F(MatchmakingWindowTest, NewerVersionIsOfferedAndAcceptingOpensThePageAndEndsTheProgram) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        sayYes = yes;
        asked.clear();
        service.Script("Ana****x**x**Porta:2100**x**v5.9.0");
        service.Script("Faltam dados");
        auto w = MakeWindow();
        Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, w.cancelButton->text() == "Sair"); });
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains("download da versão 5.9.0 agora?"));
    }
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(S(opened[0].toString()), S(service.BaseAddress() + "/arquivos/jogos/velmora.exe"));
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(ListActions(), QStringList{"Adicionar"});  // only the search that said No went on
    EXPECT_FALSE(host.listener.IsOpen());
}

// --- the list cycle --------------------------------------------------------------------------------

TEST_F(MatchmakingWindowTest, ListErrorsEndTheSearch) {
    struct Case {
        const char* body;
        const char* message;  // shown to the player, or empty
        bool closesItself;    // error 22 cancels (and leaves the list); the others wait for "Sair"
    };
    // clang-format off
    const Case cases[] = {
        {"Faltam dados", "Erro n 23b : Não foi possível manter a conexão", false},
        {"<html>erro</html>", "A mensagem recebida pelo servidor foi a seguinte: <html>erro</html>", true},
        {"", "", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        informed.clear();
        const qsizetype before = service.Targets().size();
        service.Script("Ana**");
        service.Script(QByteArray(c.body));
        auto w = MakeWindow();
        bool stopped = false;
        Run(*w, [&](MatchmakingWindow& w) {
            // The empty answer ends the search silently: the test cancels once the second query is in.
            stopped = stopped || service.Targets().size() >= before + 2;
            ClickWhen(w, c.closesItself ? false : (w.cancelButton->text() == "Sair" || (!*c.body && stopped)));
        });
        if (*c.message) {
            ASSERT_EQ(informed.size(), 1);
            EXPECT_TRUE(informed[0].contains(QString::fromUtf8(c.message))) << S(informed[0]);
        } else {
            EXPECT_TRUE(informed.isEmpty());
        }
        const QStringList sent = service.Targets().mid(before);
        const int leaves =
            int(std::count_if(sent.begin(), sent.end(), [](const QString& t) { return t.contains("Acao=Deletar"); }));
        EXPECT_EQ(leaves, c.closesItself || !*c.body ? 1 : 0);
    }
}

TEST_F(MatchmakingWindowTest, EveryFourthPauseRenewsTheRegistrationAcrossBothKindsOfPause) {
    // Try again; an empty list (k=1, 2); one candidate that refuses (k=3); empty list (k=4):
    // the next query renews; then one more refresh before the test cancels.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray refusing = "127.0.0.1:" + QByteArray::number(closed.serverPort());
    closed.close();
    service.Script("Ana**");
    service.Script("Tentar Novamente");
    service.Script("me**!!me");
    service.Script("me**!!Ana");
    service.Script("me**!!" + refusing + "****!!" + refusing);
    service.Script("me**!!me");
    service.Script("me**!!me");
    service.Script("me**!!me");
    auto w = MakeWindow();
    Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, ListActions().size() >= 7); });
    EXPECT_EQ(ListActions().mid(0, 6), (QStringList{"Adicionar", "-", "-", "-", "-", "Atualizar"}));
    // The repeated neighbour is tried once; addresses are masked.
    const QString port = QString(refusing.mid(10));
    EXPECT_EQ(statuses.count("Conectar a: ???.?.?.?:" + port), 1);
    EXPECT_EQ(statuses.count("Não foi possivel conectar a ???.?.?.?:" + QString(port.size(), u'?')), 1);
    EXPECT_TRUE(statuses.contains("Os usuários que estão on-line já estão jogando.\n\nPor favor aguarde..."));
    EXPECT_EQ(Count("Deletar"), 1);
}

TEST_F(MatchmakingWindowTest, CandidateWithoutPortIsDialledOnTheSuggestedPortAndTheGameStarts) {
    QTcpServer opponent;
    ASSERT_TRUE(opponent.listen(QHostAddress::LocalHost));
    service.Script("Ana**x**x**x**Porta:" + QByteArray::number(opponent.serverPort()));
    service.Script("me**!!127.0.0.1:1****!!127.0.0.1");
    service.Script("me**!!me");
    auto w = MakeWindow();
    EXPECT_TRUE(Run(*w));
    EXPECT_TRUE(statuses.contains("Conectado.\n\nRecebendo parametros para iniciar o jogo"));
    EXPECT_EQ(host.connection, ConnectionState::OnDialer);
    EXPECT_FALSE(host.listener.IsOpen());  // the other socket is closed
    EXPECT_TRUE(host.requested);
    EXPECT_EQ(Count("Deletar"), 0);
}

TEST_F(MatchmakingWindowTest, OpponentConnectingToUsDuringAPauseStartsTheGame) {
    service.Script("Ana**");
    service.Script("me**!!me");
    service.Script("me**!!me");
    auto w = MakeWindow();
    QTcpSocket opponent;
    bool dialled = false;
    EXPECT_TRUE(Run(*w, [&](MatchmakingWindow&) {
        if (!dialled && statuses.contains("Os usuários que estão on-line já estão jogando.\n\nPor favor aguarde...")) {
            dialled = true;
            opponent.connectToHost(QHostAddress::LocalHost, host.listener.ListeningPort());
        }
    }));
    EXPECT_TRUE(statuses.contains("Conectado.\n\nEstabelecendo parametros para iniciar o jogo"));
    EXPECT_EQ(host.connection, ConnectionState::OnPrimary);
}

// A stand-in relay: reads each connection's token line, then answers as the test says.
struct StandInRelay {
    StandInRelay() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                if (!s->canReadLine()) return;
                lines << s->readLine();
                if (silent) return;  // the other player has not come yet
                if (answer.isEmpty()) {
                    s->close();
                    return;
                }
                // A little apart, as the other player's bytes follow the relay's answer.
                s->write(answer);
                s->flush();
            });
        });
    }
    QByteArray Field(const char* role, const QByteArray& token) const {
        return "**@@Ponte:" + QByteArray(role) + ":" + token + ":" + QByteArray::number(server.serverPort()) +
               ":127.0.0.1";
    }
    QTcpServer server;
    QByteArray answer;  // empty: the seat is refused, the connection closed
    bool silent = false;  // answers nothing: the other player never comes
    QList<QByteArray> lines;
};

// Paced by the service's hint, the search asks again in the middle of a pass over players who do
// not answer, takes a seat that came meanwhile, and keeps asking while it waits at the relay, which
// it leaves when the seat is gone. Without the hint it finishes the pass first.
TEST_F(MatchmakingWindowTest, APacedSearchLearnsOfASeatWithinAPassAndWhileWaitingAtTheRelay) {
    // Three players whose ports refuse (on three loopback addresses, so they differ).
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray port = QByteArray::number(closed.serverPort());
    closed.close();
    const QByteArray token = "0123456789abcdef0123456789abcdef";
    const QByteArray list = "me**!!me**!!127.0.0.1:" + port + "**!!127.0.0.2:" + port + "**!!127.0.0.3:" + port;
    timeScale = 0.001;  // the hint's second passes while the first player is tried
    for (const bool paced : {true, false}) {
        SCOPED_TRACE(paced ? "paced" : "unpaced");
        StandInRelay relay;
        relay.answer = "OK\n";
        host.relayedRole = NetRole::None;
        host.connection = ConnectionState::None;
        host.active = false;
        statuses.clear();
        const QByteArray pause = paced ? "**@@Pausa:1" : "";
        service.Script("Ana**");
        service.Script(list + pause);
        service.Script(list + pause + relay.Field("Cliente", token));
        auto w = MakeWindow();
        EXPECT_TRUE(Run(*w));
        EXPECT_EQ(host.relayedRole, NetRole::Client);
        // "Conectar a: ???.?.?.?:" and the masked port of each player tried
        int dialled = 0;
        for (const QString& st : statuses) dialled += st.startsWith("Conectar a: ") ? 1 : 0;
        EXPECT_EQ(dialled, paced ? 1 : 3);
    }

    // Waiting at the relay, the seat disappears from the answer: the other player gave up.
    StandInRelay relay;
    relay.silent = true;
    host.connection = ConnectionState::None;
    host.active = false;
    statuses.clear();
    service.Script("Ana**");
    service.Script("me**!!me**@@Pausa:1" + relay.Field("Servidor", token.right(16) + token.left(16)));
    for (int i = 0; i < 50; ++i) service.Script("me**!!me**@@Pausa:1");
    const QString gaveUp = "O outro jogador desistiu antes de a partida começar.\n\nProcurando outro adversário...";
    auto w = MakeWindow();
    EXPECT_FALSE(Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, statuses.contains(gaveUp)); }));
    EXPECT_EQ(relay.lines.size(), 1);
    EXPECT_TRUE(statuses.contains(gaveUp));
}

TEST_F(MatchmakingWindowTest, ARelaySeatJoinsTheGameInItsRoleOrIsLeftWhenTheRelayRefusesIt) {
    static const char* const kSeatLost =
        "Não foi possível jogar pela ponte do servidor: o outro jogador não chegou ou a ponte recusou a vaga.\n\n"
        "Procurando outro adversário...";
    const QByteArray token = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* role;
        QByteArray relayAnswer;
        NetRole joinedAs;  // None: the relay refused the seat
        const char* status;
        QStringList messages;  // what the other player sent through the relay
    };
    // clang-format off
    const Case cases[] = {
        {"Servidor", "OK\nNick:Bia|||5|||A", NetRole::Server, "Conectado.\n\nEstabelecendo parametros para iniciar o jogo",
         {"Nick:Bia|||5|||A"}},
        {"Cliente", "OK\n", NetRole::Client, "Conectado.\n\nRecebendo parametros para iniciar o jogo", {}},
        {"Cliente", "", NetRole::None, kSeatLost, {}},
        {"Servidor", "NO\n", NetRole::None, kSeatLost, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role + std::string(" ") + c.relayAnswer.toStdString());
        StandInRelay relay;
        relay.answer = c.relayAnswer;
        host.connection = ConnectionState::None;
        host.active = false;
        host.relayedRole = NetRole::None;
        host.relayedMessages.clear();
        statuses.clear();
        const bool joins = c.joinedAs != NetRole::None;
        const qsizetype before = ListActions().size();
        service.Script("Ana**");
        // The service repeats a seat until it expires: it is taken once.
        for (int i = 0; i < (joins ? 1 : 3); ++i) service.Script("me**!!me" + relay.Field(c.role, token));
        auto w = MakeWindow();
        EXPECT_EQ(Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, !joins && ListActions().size() >= before + 3); }),
                  joins);
        EXPECT_EQ(relay.lines, QList<QByteArray>{token + "\n"});
        EXPECT_TRUE(
            statuses.contains("Conectar à ponte do servidor: ???.?.?.?:" + QString::number(relay.server.serverPort())));
        EXPECT_TRUE(statuses.contains(QString::fromUtf8(c.status)));
        EXPECT_EQ(host.relayedRole, c.joinedAs);
        if (joins) {
            EXPECT_EQ(host.connection, ConnectionState::OnDialer);
            EXPECT_FALSE(host.listener.IsOpen());
            EXPECT_TRUE(QTest::qWaitFor([&] { return host.relayedMessages.size() >= c.messages.size(); }, 10000));
            EXPECT_EQ(host.relayedMessages, c.messages);
        } else {
            EXPECT_EQ(host.connection, ConnectionState::None);
            EXPECT_TRUE(statuses.contains("Os usuários que estão on-line já estão jogando.\n\nPor favor aguarde..."));
        }
    }
}

TEST_F(MatchmakingWindowTest, ConnectionThatNeverFinishesItsHandshakeIsDroppedAndTheSearchGoesOn) {
    QTcpServer opponent;
    ASSERT_TRUE(opponent.listen(QHostAddress::LocalHost));
    host.completeHandshake = false;
    service.Script("Ana**");
    service.Script("me**!!127.0.0.1:" + QByteArray::number(opponent.serverPort()));
    service.Script("me**!!me");
    auto w = MakeWindow();
    EXPECT_FALSE(Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, ListActions().size() >= 2); }));
    EXPECT_EQ(host.drops, 1);
    EXPECT_EQ(ListActions(), (QStringList{"Adicionar", "Adicionar"}));  // registers again
    EXPECT_EQ(Count("Deletar"), 1);
    EXPECT_FALSE(host.listener.IsOpen());
    EXPECT_FALSE(host.dialer.IsOpen());
}

TEST_F(MatchmakingWindowTest, CancelDuringTheSearchLeavesTheListOnceAndKeepsItsStatus) {
    service.Script("Ana**");
    service.Script("me**!!me");
    auto w = MakeWindow();
    EXPECT_FALSE(Run(*w, [&](MatchmakingWindow& w) { ClickWhen(w, host.listener.IsOpen()); }));
    EXPECT_EQ(Count("Deletar"), 1) << service.Targets().join("\n").toStdString();
    EXPECT_EQ(S(w->statusLabel->text()), "Cancelando");
    EXPECT_FALSE(host.listener.IsOpen());
    EXPECT_FALSE(host.requested);
}

TEST_F(MatchmakingWindowTest, ASecondCancelClickWhileTheFirstRunsLeavesTheListOnce) {
    service.Script("Ana**");
    service.Script("me**!!me");
    auto w = MakeWindow();
    bool clicked = false;
    EXPECT_FALSE(Run(*w, [&](MatchmakingWindow& w) {
        if (clicked || !host.listener.IsOpen()) return;
        clicked = true;
        // The second click comes in while the first one lets the window repaint.
        QTimer::singleShot(0, &w, [&w] { w.cancelButton->click(); });
        w.cancelButton->click();
    }));
    EXPECT_EQ(Count("Deletar"), 1) << service.Targets().join("\n").toStdString();
    EXPECT_EQ(S(w->statusLabel->text()), "Cancelando");
}

TEST_F(MatchmakingWindowTest, WaitingInTheTrayWithoutANotificationAreaKeepsTheWindow) {
    service.Script("Ana**");
    service.Script("me**!!me");
    auto w = MakeWindow();
    bool clicked = false;
    Run(*w, [&](MatchmakingWindow& w) {
        if (!clicked && host.listener.IsOpen()) {
            clicked = true;
            emit w.trayLink->linkActivated("#");
        }
        ClickWhen(w, clicked);
    });
    ASSERT_EQ(informed.size(), 1);
    EXPECT_TRUE(informed[0].startsWith("A área de notificação do sistema não está disponível."));
    EXPECT_TRUE(ReadSetting(keys::TrayNoticeShownKey, "").isEmpty());
}

}  // namespace
