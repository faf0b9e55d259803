// OnlinePlay.h - what the game session asks of online play. The online library implements it;
// the shell never sees a socket.
#pragma once

#include <QString>

namespace velmora {

// How the player asked to meet an opponent in the new-game dialog.
struct PlayByIpRequest {
    bool createGame = true;  // "Criar jogo": listen for the opponent; else join by address
};
struct MatchmakingRequest {
    QString port;  // the port the player typed, empty when the field is hidden or empty
};

// Everything here runs on the UI thread. The game session calls these; the implementation
// reports back through GameSession's public methods (BeginOnlineGame, ApplyPeerMove,
// ShowChatLine, ShowStatus, RestartOnlineGame, EndOnlineGame, ...), which may also be called
// from inside the calls below, since those run modal windows and message boxes.
class OnlinePlay {
public:
    virtual ~OnlinePlay() = default;

    // Show the play-by-IP window, or the matchmaking window, modally until the player cancels
    // or a game is established (the handshake completed and GameSession::BeginOnlineGame ran).
    // The session's nicknames and role are set before the call. Returns whether a game is
    // established.
    virtual bool PlayByIp(const PlayByIpRequest& request) = 0;
    virtual bool PlayViaMatchmaking(const MatchmakingRequest& request) = 0;

    // A local move of the online game, to be sent to the peer.
    virtual void SendMove(int fromSquare, int toSquare) = 0;

    // The three items of the online menu. Resign and offer a draw come only on the local
    // player's turn; leave asks the player first and then ends the game on both sides.
    virtual void Resign() = 0;
    virtual void OfferDraw() = 0;
    virtual void Leave() = 0;

    // The player sent a chat line ("Enviar" or Enter); the text is the input as typed.
    virtual void SendChat(const QString& text) = 0;

    // The hidden version query (armed, then fired, while an online game runs).
    virtual void QueryPeerVersion() = 0;

    // The connection of the running game has ended and the player is yet to be told (that
    // happens once the handlers now running have returned): no next game starts on it.
    virtual bool ConnectionLost() const = 0;

    // The main window is closing during an online game: drop the connection at once.
    virtual void Disconnect() = 0;
};

}  // namespace velmora
