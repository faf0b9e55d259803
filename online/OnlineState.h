// OnlineState.h - the state of online play: which socket carries the game, roles and colours.
#pragma once

#include <QString>

namespace velmora {

// Which connection carries the game; the first connection that comes up claims it.
enum class ConnectionState {
    None = 0,       // no connection claimed
    OnPrimary = 1,  // the game runs on the listening/primary socket
    OnDialer = 2,   // the game runs on the matchmaking dialer
};

// The socket that sending and reading use.
enum class ActiveSocket {
    Primary = 1,
    Dialer = 2,
};

// Who opened the connection: "Servidor" accepted it, "Cliente" connected.
enum class NetRole {
    None,
    Server,  // "Servidor"
    Client,  // "Cliente"
};

// The role's Portuguese name as the rest of the program shows and compares it.
inline const char* RoleName(NetRole role) {
    switch (role) {
    case NetRole::Server: return "Servidor";
    case NetRole::Client: return "Cliente";
    case NetRole::None: break;
    }
    return "";
}

// The role named as the shell's state holds it ("Servidor", "Cliente"; anything else: None).
inline NetRole RoleFromName(const QString& name) {
    if (name == QLatin1String("Servidor")) return NetRole::Server;
    if (name == QLatin1String("Cliente")) return NetRole::Client;
    return NetRole::None;
}

// Online-play state that only the online library uses. What the shell also reads (the role,
// the local side, the colour agreement, leaving by choice, matchmaking, the announce switch)
// lives in the shell's SessionState, reached through OnlineSession::Shell().
struct OnlineState {
    ConnectionState connection = ConnectionState::None;  // which socket, if any, carries the game
    ActiveSocket activeSocket = ActiveSocket::Primary;   // socket used for sending and reading
    bool boardEnabledBeforeDraw = false;                 // board enabled when a draw offer was made or received
    int peerMajorVersion = 0;                            // the peer's major version from the handshake, 0 if unknown
    QString peerCompatibility;                           // the compatibility level of the peer's reply (not used)
};

}  // namespace velmora
