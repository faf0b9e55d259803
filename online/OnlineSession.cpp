// OnlineSession.cpp - online play: who claims a connection, the handshake, and the messages of a
// running game, on the endpoint that carries it.
#include "OnlineSession.h"

#include "BoardWidget.h"
#include "GameSession.h"
#include "MessageBox.h"
#include "PlayByIpDialog.h"
#include "PortMapper.h"
#include "Random.h"
#include "RelaySeatLink.h"
#include "SessionState.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTcpSocket>
#include <QTimer>

namespace velmora {

namespace {

// Blanks and control characters at both ends do not make a chat line.
bool IsBlankLine(const QString& text) {
    for (QChar c : text)
        if (!c.isSpace() && c.category() != QChar::Other_Control) return false;
    return true;
}

}  // namespace

OnlineSession::OnlineSession(GameSession& session, QWidget* window, QObject* parent)
    : QObject(parent), m_session(session), m_window(window) {
    m_primary = new PeerLink(this);
    m_dialer = new PeerLink(this);
    // The matchmaking service asks a waiting player whether it can be reached; the question
    // never becomes a game.
    m_primary->SetAnswersWaitingProbe(true);
    for (auto [link, claim] :
         {std::pair{m_primary, ConnectionState::OnPrimary}, std::pair{m_dialer, ConnectionState::OnDialer}}) {
        PeerLink* l = link;
        const ConnectionState c = claim;
        connect(l, &PeerLink::ConnectionRequested, this, [this, l, c] { OnConnectionRequested(*l, c); });
        connect(l, &PeerLink::Connected, this, [this, l, c] { OnConnected(*l, c); });
        connect(l, &PeerLink::MessageReceived, this, [this, l](const peer::Message& m) { OnMessage(*l, m); });
        connect(l, &PeerLink::PeerClosed, this, [this, l] { OnPeerClosed(*l); });
        connect(l, &PeerLink::InputRejected, this, [this, l] { OnInputRejected(*l); });
    }
    Ask = [this](const QString& question) { return AskInBox(question); };
    m_endTimer = new QTimer(this);
    m_endTimer->setSingleShot(true);
    m_endTimer->setInterval(20);
    connect(m_endTimer, &QTimer::timeout, this, &OnlineSession::ShowPendingEnd);
    m_playByIp = new PlayByIpDialog(*this, window);
}

OnlineSession::~OnlineSession() = default;

SessionState& OnlineSession::Shell() { return m_session.State(); }

bool OnlineSession::Established() const { return m_session.State().OnlineActive; }

PeerLink& OnlineSession::Carrier() { return m_state.activeSocket == ActiveSocket::Dialer ? *m_dialer : *m_primary; }

// One message, one write: the peer reads each arrival as whole messages.
void OnlineSession::Send(const QString& message) { Carrier().Send(message); }

QString OnlineSession::OpeningMessage() const {
    return peer::FormatOpening(m_session.State().LocalNick, ProgramVersion[0]);
}

// ---- boxes and the end of a connection -------------------------------------------------------------

bool OnlineSession::AskInBox(const QString& question) { return RunBox(true, question); }

// A box of the running connection: closed by the connection's end, which is told only after it.
bool OnlineSession::RunBox(bool question, const QString& text) {
    MessageBox box(question ? MessageBox::Form::Question : MessageBox::Form::Information, QStringLiteral("Velmora"),
                   QString(text).replace('\r', '\n'), m_window);
    m_boxes.append(&box);
    ++m_boxDepth;
    const bool yes = box.exec() == QDialog::Accepted;
    --m_boxDepth;
    m_boxes.removeAll(&box);
    if (m_endPending && !m_endTimer->isActive()) m_endTimer->start();
    return yes;
}

void OnlineSession::CloseBoxes() {
    for (const QPointer<QDialog>& box : std::exchange(m_boxes, {}))
        if (box) box->done(QDialog::Rejected);
}

// A new connection claims the game: whatever the last one left (a box, an answer) is not its.
void OnlineSession::ClaimConnection(ConnectionState claim) {
    m_state.connection = claim;
    ++m_generation;
    m_relaySeat.reset();
}

// The connection of the running game has ended (the peer left, it broke, or it sent what cannot be
// played). Its boxes close unanswered; the player is told, and offered a new game, once every
// wait that was running (a box, the pause after a result) has returned, so that the next game
// never starts inside the old one's handlers.
void OnlineSession::EndConnection(const QString& reason) {
    ++m_generation;
    m_state.connection = ConnectionState::None;
    CloseLinks();
    CloseBoxes();
    m_endPending = true;
    m_endReason = reason;
    if (EndMustWait()) m_endTimer->start();
    else ShowPendingEnd();
}

bool OnlineSession::EndMustWait() const {
    if (m_boxDepth > 0 || m_session.Pausing()) return true;
    // The handlers of a move (the pause after a mate, say) finish before the next game can start.
    if (m_session.Board().Game().MoveInProgress()) return true;
    // Another box of this window (the player's own, say) is answered first.
    if (m_window)
        for (QDialog* dialog : m_window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            if (dialog->isVisible() && dialog->isModal()) return true;
    return false;
}

void OnlineSession::ShowPendingEnd() {
    if (!m_endPending) return;
    if (EndMustWait()) {
        m_endTimer->start();
        return;
    }
    m_endPending = false;
    if (!Established()) return;
    m_session.EndOnlineGame(std::exchange(m_endReason, {}));
}

// ---- connections --------------------------------------------------------------------------------

bool OnlineSession::ListenForOpponents(quint16 port) {
    if (m_primary->IsOpen()) m_primary->Close();
    return m_primary->Listen(port);
}

void OnlineSession::DialOpponent(const QString& host, quint16 port) {
    if (m_dialer->IsOpen()) m_dialer->Close();
    m_dialer->ConnectTo(host, port);
}

bool OnlineSession::TakeRelayedConnection(QTcpSocket* socket, const QByteArray& firstBytes,
                                          const matchmaking::RelaySeat& seat) {
    const NetRole role = seat.accepting ? NetRole::Server : NetRole::Client;
    if (m_state.connection != ConnectionState::None) {
        socket->abort();
        socket->deleteLater();
        return false;
    }
    ClaimConnection(ConnectionState::OnDialer);
    m_relaySeat = seat;
    m_state.activeSocket = ActiveSocket::Dialer;
    m_session.State().NetRole = RoleName(role);
    if (m_cancelPendingRequest) m_cancelPendingRequest();
    if (m_primary->IsOpen()) m_primary->Close();
    m_dialer->TakeConnected(socket, firstBytes);
    // The side whose connection "came up" opens the handshake; the other side answers it.
    if (role == NetRole::Client) m_dialer->Send(OpeningMessage());
    return true;
}

void OnlineSession::CloseLinks() {
    if (m_primary->IsOpen()) m_primary->Close();
    if (m_dialer->IsOpen()) m_dialer->Close();
}

// A peer connects to the listening endpoint. The first connection claims the game; one that
// comes while the other endpoint holds it is not accepted (the link drops it at once).
void OnlineSession::OnConnectionRequested(PeerLink& link, ConnectionState claim) {
    if (m_state.connection != ConnectionState::None && m_state.connection != claim) return;
    if (m_state.connection == claim && link.IsConnected()) return;
    m_state.activeSocket = claim == ConnectionState::OnDialer ? ActiveSocket::Dialer : ActiveSocket::Primary;
    m_session.State().NetRole = RoleName(NetRole::Server);
    ClaimConnection(claim);
    if (m_cancelPendingRequest) m_cancelPendingRequest();
    PeerLink& other = &link == m_primary ? *m_dialer : *m_primary;
    if (other.IsOpen()) other.Close();
    link.Accept();
    // The peer now sends its opening message.
}

// Our outgoing connection is up: claim the game unless the other endpoint already holds it.
void OnlineSession::OnConnected(PeerLink& link, ConnectionState claim) {
    if (m_state.connection != ConnectionState::None && m_state.connection != claim) {
        link.Close();
        return;
    }
    ClaimConnection(claim);
    if (m_cancelPendingRequest) m_cancelPendingRequest();
    m_session.State().NetRole = RoleName(NetRole::Client);
    m_state.activeSocket = claim == ConnectionState::OnDialer ? ActiveSocket::Dialer : ActiveSocket::Primary;
    link.Send(OpeningMessage());
    PeerLink& other = &link == m_primary ? *m_dialer : *m_primary;
    if (other.IsOpen()) other.Close();
}

void OnlineSession::OnMessage(PeerLink& link, const peer::Message& message) {
    // Only the endpoint that carries the game is read.
    if (&link != &Carrier() || !link.IsConnected()) return;
    if (m_state.connection == ConnectionState::None) return;
    Dispatch(message);
}

void OnlineSession::OnPeerClosed(PeerLink& link) {
    if (&link != &Carrier() || m_state.connection == ConnectionState::None) return;
    m_state.connection = ConnectionState::None;
    if (!Established() || m_endPending) return;
    m_session.State().LeavingByChoice = false;
    if (!m_relaySeat) {
        EndConnection({});
        return;
    }
    // Through the relay, a closed connection does not tell whether the opponent left or the relay
    // (or the whole service) dropped the game: the relay knows. Until it answers, the board
    // takes no move.
    const quint64 generation = ++m_generation;
    m_session.SetLocalTurn(false);
    m_session.ShowStatus(QStringLiteral("Jogo encerrado"));
    AskWhetherPartnerLeft(*m_relaySeat, this, [this, generation](bool partnerLeft) {
        // The player left or started over meanwhile.
        if (generation != m_generation || !Established() || m_endPending) return;
        EndRelayedGame(partnerLeft);
    });
}

// The opponent really left: as on a direct connection. Otherwise no one left and no one wins:
// the player is told the connection through the service was lost.
void OnlineSession::EndRelayedGame(bool partnerLeft) {
    if (partnerLeft) {
        EndConnection({});
        return;
    }
    EndConnection(QStringLiteral("A conexão com ") + m_session.State().OpponentNick +
                  QStringLiteral(" pela ponte do servidor foi perdida. O jogo foi encerrado sem vencedor.\r\r"
                                 "Escolha \"Jogar on-line\" para procurar um novo jogo."));
}

void OnlineSession::OnInputRejected(PeerLink& link) {
    if (&link != &Carrier() || m_state.connection == ConnectionState::None) return;
    m_state.connection = ConnectionState::None;
    if (!Established() || m_endPending) return;
    EndWithFault(m_session.State().OpponentNick +
                 " enviou mais dados do que o jogo aceita de uma vez. A conexão foi encerrada.");
}

// The boards must never drift apart: what cannot be played here ends the game on both sides.
void OnlineSession::EndWithFault(const QString& why) {
    m_session.State().LeavingByChoice = false;
    EndConnection(why);
}

// ---- received messages ----------------------------------------------------------------------------

void OnlineSession::Dispatch(const peer::Message& message) {
    using peer::Kind;
    const bool inGame = Established();
    switch (message.kind) {
    case Kind::WaitingProbe: Send(peer::kWaitingAnswer); break;
    case Kind::WaitingAnswer: Send(OpeningMessage()); break;
    case Kind::Opening:
        if (!inGame) ReceiveOpening(message.payload);
        break;
    case Kind::HandshakeReply:
        if (!inGame) ReceiveReply(message.payload);
        break;
    case Kind::SecondOpening:
        Send(peer::kStart);
        m_session.UpdateScoreboard();
        break;
    case Kind::Start: Establish(true); break;
    case Kind::Connected: Establish(false); break;
    case Kind::Chat:
        if (inGame) ReceiveChat(message.payload);
        break;
    case Kind::Move:
    case Kind::BadMove:
        if (inGame) ReceiveMove(message);
        break;
    case Kind::Resign:
        if (inGame) ReceiveResign();
        break;
    case Kind::ResignAck:
        if (inGame) ReceiveResignAck();
        break;
    case Kind::DrawOffer:
        if (inGame) ReceiveDrawOffer();
        break;
    case Kind::DrawAccepted:
        if (inGame) ReceiveDrawAnswer(true);
        break;
    case Kind::DrawDeclined:
        if (inGame) ReceiveDrawAnswer(false);
        break;
    case Kind::DrawClosedAccepted:
        if (inGame) {
            m_session.KeepFinishedOnlineGame(std::nullopt);
            m_session.RestartOnlineGame("Jogo Iniciado", true);
        }
        break;
    case Kind::DrawClosedDeclined:
        if (inGame) m_session.SetLocalTurn(m_state.boardEnabledBeforeDraw);
        break;
    case Kind::VersionQuery:
        Send(peer::FormatVersionAnswer(ProgramVersion[0], ProgramVersion[1], ProgramVersion[2], ownerText));
        break;
    case Kind::Unknown: break;
    }
}

// The listening side: the peer's name and colour agreement; our colour is drawn here.
void OnlineSession::ReceiveOpening(const QString& payload) {
    SessionState& s = m_session.State();
    const peer::Opening opening = peer::ParseOpening(payload);
    s.OpponentNick = peer::DisplayNick(opening.nick);
    s.PeerSidesAgreed = opening.sidesAgreed;
    m_state.peerMajorVersion = opening.majorVersion.value_or(0);
    s.LocalSide = ProgramRandom().Next(100) >= 50 ? LocalSide::Black : LocalSide::White;
    Send(peer::FormatHandshakeReply(s.LocalNick, int(s.LocalSide), ProgramVersion[0]));
}

// The connecting side: the peer drew its colour, ours is the other one.
void OnlineSession::ReceiveReply(const QString& payload) {
    SessionState& s = m_session.State();
    const peer::HandshakeReply reply = peer::ParseHandshakeReply(payload);
    s.PeerSidesAgreed = reply.sidesAgreed;
    s.OpponentNick = peer::DisplayNick(reply.nick);
    s.LocalSide = reply.LocalSide() == 2 ? LocalSide::Black : LocalSide::White;
    m_state.peerCompatibility = reply.compatibility;
    m_state.peerMajorVersion = reply.majorVersion.value_or(0);
    Establish(true);
}

void OnlineSession::Establish(bool sendConfirmation) {
    if (Established()) return;
    if (sendConfirmation) m_session.BeginOnlineGame([this] { Send(peer::kConnected); });
    else m_session.BeginOnlineGame();
    if (m_gameEstablished) m_gameEstablished();
    emit GameEstablished();
}

void OnlineSession::ReceiveMove(const peer::Message& message) {
    const QString& nick = m_session.State().OpponentNick;
    if (message.kind == peer::Kind::BadMove) {
        EndWithFault(nick + " enviou uma jogada que não existe. O jogo foi encerrado.");
        return;
    }
    // The peer's colour is the one at the top of the board; a move on our turn is refused too.
    BoardWidget& board = m_session.Board();
    const bool peerToMove = board.WhiteToMove() == board.WhiteOnTop();
    if (!peerToMove || !m_session.ApplyPeerMove(message.from, message.to))
        EndWithFault(nick + " enviou uma jogada que este tabuleiro não aceita. O jogo foi encerrado.");
}

void OnlineSession::ReceiveChat(const QString& text) {
    m_session.ShowChatLine(m_session.State().OpponentNick + " diz: " + peer::DisplayChat(text), true);
}

void OnlineSession::ReceiveResign() {
    SessionState& s = m_session.State();
    const quint64 generation = m_generation;
    RunBox(false, s.OpponentNick + " entregou o jogo.");
    // The box let events run: the peer may have gone meanwhile.
    if (generation != m_generation) return;
    ++s.LocalWins;
    Send(peer::kResignAck);
    m_session.KeepFinishedOnlineGame(true);
    m_session.UpdateScoreboard();
    m_session.RestartOnlineGame("Jogo iniciado");
}

void OnlineSession::ReceiveResignAck() {
    ++m_session.State().OpponentWins;
    m_session.KeepFinishedOnlineGame(false);
    m_session.UpdateScoreboard();
    m_session.RestartOnlineGame("Jogo Iniciado", true);
}

void OnlineSession::ReceiveDrawOffer() {
    const quint64 generation = m_generation;
    const bool accept = Ask(m_session.State().OpponentNick + " está sugerindo um empate.\rVocê aceita um empate?");
    if (generation != m_generation) return;
    Send(accept ? peer::kDrawYes : peer::kDrawNo);
    m_state.boardEnabledBeforeDraw = m_session.LocalTurn();
    m_session.SetLocalTurn(false);
}

void OnlineSession::ReceiveDrawAnswer(bool accepted) {
    const QString& nick = m_session.State().OpponentNick;
    const quint64 generation = m_generation;
    RunBox(false, accepted ? nick + " aceitou o empate" : nick + " não aceitou o empate");
    if (generation != m_generation) return;
    if (accepted) {
        Send(peer::kDrawClosedYes);
        m_session.KeepFinishedOnlineGame(std::nullopt);
        m_session.RestartOnlineGame("Jogo Iniciado");
    } else {
        Send(peer::kDrawClosedNo);
        // The offering side gets back exactly the turn it had.
        m_session.SetLocalTurn(m_state.boardEnabledBeforeDraw);
    }
}

// ---- the local player's actions ------------------------------------------------------------------

bool OnlineSession::PlayByIp(const PlayByIpRequest&) {
    const bool established = m_playByIp->Run();
    if (!established) {
        CloseLinks();
        m_state.connection = ConnectionState::None;
    }
    return established;
}

bool OnlineSession::PlayViaMatchmaking(const MatchmakingRequest& request) {
    if (m_matchmakingWindow) return m_matchmakingWindow(request);
    m_session.ShowMessage(
        "O jogo on-line pelo servidor ainda não está disponível nesta versão.\r\r"
        "Escolha \"Rede local\" para jogar pelo endereço IP.");
    return false;
}

void OnlineSession::SendMove(int fromSquare, int toSquare) { Send(peer::FormatMove(fromSquare, toSquare)); }

void OnlineSession::Resign() {
    if (!m_session.LocalTurn()) return;
    m_session.PlaySound("Click.wav");
    Send(peer::kResign);
    m_session.SetLocalTurn(false);
}

void OnlineSession::OfferDraw() {
    if (!m_session.LocalTurn()) return;
    Send(peer::kDrawOffer);
    m_state.boardEnabledBeforeDraw = m_session.LocalTurn();
    m_session.SetLocalTurn(false);
}

void OnlineSession::Leave() {
    m_session.PlaySound("Click.wav");
    const quint64 generation = m_generation;
    if (!Ask("Deseja sair do jogo atual?") || generation != m_generation) return;
    m_session.State().LeavingByChoice = true;
    ++m_generation;
    CloseLinks();
    m_state.connection = ConnectionState::None;
    m_session.EndOnlineGame();
}

void OnlineSession::SendChat(const QString& text) {
    if (!Established() || IsBlankLine(text)) return;
    Send(peer::FormatChat(text));
    m_session.ShowChatLine(m_session.State().LocalNick + " diz: " + text, false);
    m_session.ClearChatInput();
}

bool OnlineSession::ConnectionLost() const { return m_endPending; }

void OnlineSession::QueryPeerVersion() {
    if (Established()) Send(peer::kVersionQuery);
}

void OnlineSession::Disconnect() {
    ++m_generation;
    CloseLinks();
    m_state.connection = ConnectionState::None;
    CloseBoxes();
    m_endPending = false;
}

}  // namespace velmora
