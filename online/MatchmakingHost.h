// MatchmakingHost.h - what the matchmaking window needs from the online session: the two peer
// sockets, the connection state they drive, and the few changes the window makes to that state.
#pragma once

#include "MatchmakingAnswers.h"
#include "OnlineState.h"

#include <QByteArray>

class QTcpSocket;

namespace velmora {

class PeerLink;

class MatchmakingHost {
public:
    virtual ~MatchmakingHost() = default;

    // The listening socket (an opponent connects to it) and the dialer (it connects out).
    virtual PeerLink& Listener() = 0;
    virtual PeerLink& Dialer() = 0;
    // Which socket a connection claimed; None while none came up.
    virtual ConnectionState Connection() const = 0;
    // The handshake completed and the game is established.
    virtual bool OnlineActive() const = 0;
    // Closes the listening socket if open and listens again on the local port.
    virtual void ListenForOpponents() = 0;
    // The relay joined us with an opponent: the dialer carries that connection (firstBytes were
    // read from it already) and claims the game in the role the seat gave, unless a connection
    // was claimed meanwhile. Takes the socket in either case; false when it was closed unused.
    virtual bool TakeRelayedConnection(QTcpSocket* socket, const QByteArray& firstBytes,
                                       const matchmaking::RelaySeat& seat) = 0;
    // A claimed connection did not finish its handshake: forget it (no socket claimed, no game),
    // and empty the name below the main window's board.
    virtual void DropUnfinishedConnection() = 0;
    // Whether the new-game dialog's online request still stands when the window closes.
    virtual void SetOnlineRequested(bool requested) = 0;
};

}  // namespace velmora
