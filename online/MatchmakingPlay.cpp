// MatchmakingPlay.cpp - "Jogar on-line" plugged into the online session.
#include "MatchmakingPlay.h"

#include "GameSession.h"
#include "MatchmakingClient.h"
#include "MatchmakingHost.h"
#include "MatchmakingWindow.h"
#include "OnlineSession.h"
#include "SessionState.h"
#include "Settings.h"

#include <QPointer>

namespace velmora {

namespace {

// The session's sockets and state as the matchmaking window uses them.
class SessionHost : public MatchmakingHost {
public:
    explicit SessionHost(OnlineSession& session) : session_(session) {}
    PeerLink& Listener() override { return session_.Primary(); }
    PeerLink& Dialer() override { return session_.Dialer(); }
    ConnectionState Connection() const override { return session_.State().connection; }
    bool OnlineActive() const override { return session_.Established(); }
    // The local port is taken when another copy of the program on this machine already waits
    // on it: then any free port is taken instead. The list query tells the service the port
    // actually listened on, so opponents still find this player.
    void ListenForOpponents() override {
        const quint16 port = session_.matchmakingPort ? session_.matchmakingPort : quint16(ReadLocalPort());
        if (!session_.ListenForOpponents(port)) session_.ListenForOpponents(0);
    }
    bool TakeRelayedConnection(QTcpSocket* socket, const QByteArray& firstBytes,
                               const matchmaking::RelaySeat& seat) override {
        return session_.TakeRelayedConnection(socket, firstBytes, seat);
    }
    void DropUnfinishedConnection() override {
        session_.Session().ClearLowerName();
        session_.ForgetConnection();
        session_.Shell().OnlineActive = false;
    }
    void SetOnlineRequested(bool requested) override { session_.Shell().OnlineRequested = requested; }

private:
    OnlineSession& session_;
};

}  // namespace

void InstallMatchmaking(OnlineSession& session, MatchmakingClient& client, const MatchmakingPlayOptions& options) {
    client.SetBaseAddress(options.serverAddress);
    session.SetClient(&client);
    session.SetMatchmakingWindow([&session, options](const MatchmakingRequest&) {
        SessionHost host(session);
        SessionState& shell = session.Shell();
        // A fresh search: no connection claimed, no game yet.
        session.ForgetConnection();
        shell.OnlineActive = false;
        MatchmakingWindow::Options o;
        o.baseAddress = options.serverAddress;
        o.nick = shell.LocalNick;
        o.announceLocalIp = shell.AnnounceLocalIp;
        o.timeScale = options.timeScale;
        o.portMapper = options.portMapper;
        o.mainWindow = session.Window();
        o.newGameDialog = options.newGameDialog;
        MatchmakingWindow window(host, o, session.Window());
        // A connection that claims the game ends the web query being waited for at once.
        QPointer<MatchmakingWindow> shown(&window);
        session.SetCancelPendingRequest([shown] {
            if (shown) shown->CancelPendingRequest();
        });
        const bool established = window.Run();
        session.SetCancelPendingRequest({});
        return established;
    });
    // Both players tell the service that their pairing became a game.
    session.SetGameEstablished([&session, &client] {
        const SessionState& shell = session.Shell();
        if (!shell.ViaMatchmaking) return;
        client.ReportGameStarted(shell.LocalNick, shell.OpponentNick, RoleFromName(shell.NetRole));
    });
}

}  // namespace velmora
