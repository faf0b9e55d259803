// OnlineWiring.cpp - online play joined to the main window's game session.
#include "OnlineWiring.h"

#include "GameSession.h"
#include "MainWindow.h"
#include "MatchmakingClient.h"
#include "MatchmakingPlay.h"
#include "NewGameDialog.h"
#include "OnlineSession.h"
#include "PortMapper.h"
#include "ProgramStart.h"

namespace velmora {

OnlinePlay* WireOnlinePlay(MainWindow& main, const ProgramOptions& options) {
    GameSession& session = main.Session();
    auto* online = new OnlineSession(session, &main, &main);
    auto* client = new MatchmakingClient(options.matchmakingServer, online);
    PortMapper* mapper = options.mapPorts ? new PortMapper(online) : nullptr;
    online->SetPortMapper(mapper);
    session.SetOnlinePlay(online);
    // "Jogar on-line" opens the matchmaking window; a game it arranged is reported to the service.
    MatchmakingPlayOptions matchmaking;
    matchmaking.serverAddress = options.matchmakingServer;
    matchmaking.timeScale = options.matchmakingTimeScale;
    matchmaking.portMapper = mapper;
    matchmaking.newGameDialog = main.newGameDialog;
    InstallMatchmaking(*online, *client, matchmaking);
    return online;
}

}  // namespace velmora
