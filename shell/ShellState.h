// ShellState.h - the state of the game shell and of online play, kept by the main window and
// read and written by every window of the program.
#pragma once

#include <QString>

#include <array>
#include <functional>

namespace velmora {

struct ShellState {
    // --- the current game --------------------------------------------------------------
    bool OnlineActive = false;     // an online game is established
    bool OnlineRequested = false;  // the new-game dialog chose an online mode
    QString LocalNick;             // the local player; in a two-player game the white player
    QString OpponentNick;          // the computer's label, the black player or the peer's nick
    qint32 LocalWins = 0;
    qint32 OpponentWins = 0;
    int Level = 1;                 // difficulty of computer games, 1 to 6 (0: no level chosen)
    QString GameStartTime;         // time of day at which the current game started
    bool EngineAssist = false;     // hidden switch: the engine plays the local player's side
    bool MoveFromPeer = false;     // the next legal-move event is a move received from the peer
    int LastMover = 0;             // online: 1 the local player moved last, 2 the opponent

    // --- display and sound (stored when the main window closes) ---------------------------
    bool SoundOn = false;
    bool WhiteBelow = false;       // white at the bottom in computer games
    bool PlayWhite = false;        // the player takes white against the computer
    int AnimationSetting = 0;      // 0 (fast) to 4 (slow), handed to the board
    bool CoordsOn = false;
    bool LinesOn = false;

    // --- names last typed in the new-game dialog ----------------------------------------
    QString NickIP, NickNet, Jog1, Jog2;

    // --- window bookkeeping -------------------------------------------------------------
    bool DragSeen = false;         // a piece was dropped, or the drag instructions were shown
    bool FirstActivationDone = false;
    int MenuHover = 0;             // image-menu item showing its hover picture; 100 asks a reset
    int ProgressStep = 0;          // step of the thinking indicator
    int SavedTopMain = 0, SavedTopNewGame = 0, SavedTopConnect = 0;
    std::array<int, 3> ProgramVersion{0, 0, 0};

    // --- online play ---------------------------------------------------------------------
    int ConnectionState = 0;       // 0 none, 1 the game runs on WS, 2 on WS2
    int ActiveSocket = 0;          // 2 selects WS2, anything else WS
    QString NetRole;               // "Servidor" or "Cliente"
    int LocalSide = 0;             // 1 the local player has white, 2 black
    bool PeerSidesAgreed = false;
    bool ViaMatchmaking = false;
    bool InfoArmed = false;
    bool LeavingByChoice = false;
    bool AnnounceLocalIp = false;
    bool BoardEnabledBeforeDraw = false;
};

// What the online windows plug into the shell. An empty hook means that part of online play
// is not there.
struct OnlineHooks {
    std::function<void()> ShowPlayByIp;        // the play-by-IP window, modal
    std::function<void()> ShowMatchmaking;     // the matchmaking window, modal
    std::function<void(const QString&)> EnviaMensagem;  // send one message to the peer
    std::function<void(int item)> OnlineMenuClick;      // resign (1), offer a draw (2), leave (3)
    std::function<void()> SendChat;            // "Enviar" or Enter in the chat entry
    std::function<void()> InfoRequest;         // the hidden information request
};

}  // namespace velmora
