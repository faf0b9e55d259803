// OnlineSession.h - online play behind the shell's OnlinePlay: the two peer endpoints, the
// connection handlers, the handshake and the messages of a running game.
#pragma once

#include "MatchmakingAnswers.h"
#include "OnlinePlay.h"
#include "OnlineState.h"
#include "PeerLink.h"
#include "PeerMessages.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QTcpSocket;
class QTimer;
class QWidget;

namespace velmora {

class GameSession;
class MatchmakingClient;
class PlayByIpDialog;
class PortMapper;
struct SessionState;

// The port of games by IP address, on both sides.
inline constexpr quint16 kPlayByIpPort = 2001;

// One object per main window; everything runs on the UI thread. Two endpoints: the primary one
// listens (a game by IP created here, or the matchmaking wait) and dials a game by IP; the
// dialer tries the opponents the matchmaking service lists. The first connection that comes up
// claims the game (State().connection); a later one on the other endpoint is dropped at once.
// Only the endpoint that carries the game is read and written.
//
// What the matchmaking window uses (kept stable):
//   Primary(), Dialer(), State(), Shell()   the endpoints, the online state, the shell's state
//   ListenForOpponents(port)                the primary endpoint listens (closing it first)
//   DialOpponent(host, port)                the dialer connects (closing it first)
//   TakeRelayedConnection(socket, ...)      the dialer carries a connection the relay joined
//   CloseLinks()                            both endpoints closed when open
//   ForgetConnection()                      no connection claimed (window shown, watchdog)
//   SetCancelPendingRequest(fn)             run when a connection is claimed: cancel the web query
//   SetGameEstablished(fn)                  run at the end of the handshake: report the game, etc.
//   SetMatchmakingWindow(fn)                shows the window modally; PlayViaMatchmaking calls it
//   Client()                                the matchmaking client shared with the play-by-IP window
//   Established()                           the handshake completed (the window closes on it)
// The handshake, the game's messages, the peer's close and leaving are handled here for games
// arranged either way.
class OnlineSession : public QObject, public OnlinePlay {
    Q_OBJECT
public:
    // window owns the connection windows and the message boxes.
    OnlineSession(GameSession& session, QWidget* window, QObject* parent = nullptr);
    ~OnlineSession() override;

    // --- OnlinePlay ------------------------------------------------------------------------
    bool PlayByIp(const PlayByIpRequest& request) override;
    bool PlayViaMatchmaking(const MatchmakingRequest& request) override;
    void SendMove(int fromSquare, int toSquare) override;
    void Resign() override;
    void OfferDraw() override;
    void Leave() override;
    void SendChat(const QString& text) override;
    void QueryPeerVersion() override;
    bool ConnectionLost() const override;
    void Disconnect() override;

    // --- what the connection windows use ----------------------------------------------------
    PeerLink& Primary() { return *m_primary; }
    PeerLink& Dialer() { return *m_dialer; }
    OnlineState& State() { return m_state; }
    const OnlineState& State() const { return m_state; }
    // The shell's state: nicks, role, colours, wins, OnlineActive.
    SessionState& Shell();
    GameSession& Session() { return m_session; }
    QWidget* Window() const { return m_window; }

    // Closes the primary endpoint when open and listens on port; false when it cannot be taken.
    bool ListenForOpponents(quint16 port);
    // Closes the dialer when open and connects it to host:port.
    void DialOpponent(const QString& host, quint16 port);
    // A connection the matchmaking relay joined for seat: unless a connection is claimed already,
    // the dialer carries it and claims the game in the seat's role ("Cliente" sends the opening
    // message at once, "Servidor" waits for it). Takes the socket either way; false when it was
    // closed unused. When that game's connection closes, the relay is asked whether the
    // opponent left or the game was dropped on the way.
    bool TakeRelayedConnection(QTcpSocket* socket, const QByteArray& firstBytes, const matchmaking::RelaySeat& seat);
    // Closes each endpoint that is open.
    void CloseLinks();
    // No connection is claimed any more (the endpoints are left as they are).
    void ForgetConnection() { m_state.connection = ConnectionState::None; }
    // The handshake completed and the game runs.
    bool Established() const;

    // Run when a connection claims the game (the matchmaking window cancels its web query).
    void SetCancelPendingRequest(std::function<void()> cancel) { m_cancelPendingRequest = std::move(cancel); }
    // Run at the end of the handshake, after the layout and the scores (the matchmaking window
    // cancels its query when shown and reports the game to the service).
    void SetGameEstablished(std::function<void()> established) { m_gameEstablished = std::move(established); }
    // Shows the matchmaking window modally and returns whether a game was established. Until
    // one is plugged in, "Jogar on-line" says it is not available.
    void SetMatchmakingWindow(std::function<bool(const MatchmakingRequest&)> show) {
        m_matchmakingWindow = std::move(show);
    }

    // The matchmaking client (own address query); none: the play-by-IP list shows only the
    // local addresses.
    void SetClient(MatchmakingClient* client) { m_client = client; }
    MatchmakingClient* Client() const { return m_client; }
    // The router port mapping used while a game by IP is awaited; none: no mapping.
    void SetPortMapper(PortMapper* mapper) { m_portMapper = mapper; }
    PortMapper* Mapper() const { return m_portMapper; }

    // The play-by-IP window (created with the session).
    PlayByIpDialog* PlayByIpWindow() const { return m_playByIp; }
    // The port games by IP listen on and connect to (kPlayByIpPort; a test takes a free one).
    quint16 playByIpPort = kPlayByIpPort;
    // The port the matchmaking wait listens on; 0: the player's setting (two windows in one test
    // each take their own).
    quint16 matchmakingPort = 0;

    // Asks a Yes/No question in a plain-text box; a test puts in its own answers.
    std::function<bool(const QString& question)> Ask;
    // What Ask does unless replaced: a question box that is closed (answered No) when the
    // connection ends while it is open.
    bool AskInBox(const QString& question);
    // Grows with every connection that claims the game and with every end of one: a box or an
    // answer belongs to the connection of the generation current when it was raised.
    quint64 ConnectionGeneration() const { return m_generation; }
    // The text after the version in the answer to the version query.
    QString ownerText;

signals:
    // The handshake completed (the play-by-IP window closes on it).
    void GameEstablished();

private:
    PeerLink& Carrier();
    void Send(const QString& message);
    void OnConnectionRequested(PeerLink& link, ConnectionState claim);
    void OnConnected(PeerLink& link, ConnectionState claim);
    void OnMessage(PeerLink& link, const peer::Message& message);
    void OnPeerClosed(PeerLink& link);
    void OnInputRejected(PeerLink& link);
    void Dispatch(const peer::Message& message);
    void ReceiveOpening(const QString& payload);
    void ReceiveReply(const QString& payload);
    void Establish(bool sendConfirmation);
    void ReceiveMove(const peer::Message& message);
    void ReceiveChat(const QString& text);
    void ReceiveResign();
    void ReceiveResignAck();
    void ReceiveDrawOffer();
    void ReceiveDrawAnswer(bool accepted);
    void EndWithFault(const QString& why);
    void ClaimConnection(ConnectionState claim);
    void EndConnection(const QString& reason);
    void CloseBoxes();
    bool RunBox(bool question, const QString& text);
    bool EndMustWait() const;
    void ShowPendingEnd();
    QString OpeningMessage() const;
    void EndRelayedGame(bool partnerLeft);

    GameSession& m_session;
    QPointer<QWidget> m_window;
    PeerLink* m_primary = nullptr;
    PeerLink* m_dialer = nullptr;
    OnlineState m_state;
    PlayByIpDialog* m_playByIp = nullptr;
    MatchmakingClient* m_client = nullptr;
    PortMapper* m_portMapper = nullptr;
    std::function<void()> m_cancelPendingRequest;
    std::function<void()> m_gameEstablished;
    std::function<bool(const MatchmakingRequest&)> m_matchmakingWindow;
    quint64 m_generation = 0;
    QList<QPointer<QDialog>> m_boxes;  // the boxes the peer's messages opened, still open
    int m_boxDepth = 0;                // how many of those are still on the stack
    bool m_endPending = false;         // the connection ended; the player is told once it is safe
    QString m_endReason;
    QTimer* m_endTimer = nullptr;
    std::optional<matchmaking::RelaySeat> m_relaySeat;  // the seat of a connection through the relay
};

}  // namespace velmora
