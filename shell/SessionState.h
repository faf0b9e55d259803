// SessionState.h - what the game session knows: the current game, the players and online play,
// and the display settings kept between runs.
#pragma once

#include <QString>

#include <array>

namespace velmora {

// The program's version as peers and the about box see it: major, minor, release.
inline constexpr std::array<int, 3> ProgramVersion{5, 8, 6};

// The local player's colour in an online game. The numbers travel in the peer protocol.
enum class LocalSide { Unknown = 0, White = 1, Black = 2 };

// Who made the last move of an online game; whoever moved last gave the mate.
enum class LastMover { Nobody = 0, Local = 1, Peer = 2 };

struct SessionState {
    // --- the current game ----------------------------------------------------------------
    bool OnlineActive = false;     // an online game is established
    bool OnlineRequested = false;  // the new-game dialog chose an online mode
    QString LocalNick;             // the local player; in a two-player game the white player
    QString OpponentNick;          // the computer's label, the black player or the peer's nick
    qint32 LocalWins = 0;
    qint32 OpponentWins = 0;
    int Level = 1;              // difficulty of computer games, 1 to 6 (0: no level chosen)
    QString GameStartTime;      // time of day at which the current game started
    bool EngineAssist = false;  // hidden switch: the engine plays the local player's side
    bool MoveFromPeer = false;  // the next legal-move event is a move received from the peer
    velmora::LastMover LastMover = velmora::LastMover::Nobody;

    // --- names last typed in the new-game dialog ------------------------------------------
    QString IpNick, MatchmakingNick, WhitePlayerName, BlackPlayerName;

    // --- online play ---------------------------------------------------------------------
    QString NetRole;  // "Servidor" (accepted the connection) or "Cliente"
    velmora::LocalSide LocalSide = velmora::LocalSide::Unknown;
    bool PeerSidesAgreed = false;  // colours follow LocalSide; else the server has white
    bool ViaMatchmaking = false;
    bool LeavingByChoice = false;  // the local player is leaving through the online menu
    bool AnnounceLocalIp = false;  // hidden switch of the new-game dialog

    // --- bookkeeping -----------------------------------------------------------------------
    bool DragSeen = false;  // a piece was dropped, or the drag instructions were shown
};

// Display and sound: read at start-up, stored when the main window closes.
struct DisplaySettings {
    bool SoundOn = false;
    bool WhiteBelow = false;   // white at the bottom in computer games
    bool PlayWhite = false;    // the player takes white against the computer
    int AnimationSetting = 0;  // 0 (fast) to 4 (slow), handed to the board
    bool CoordsOn = false;
    bool LinesOn = false;
    // Aids for the player (see PlayerAids.h).
    bool LastMoveMarked = true;      // the from and to squares of the last move are marked
    bool LegalTargetsShown = false;  // dots and rings on the squares a held piece may go to
    bool ClickToMove = true;         // click a piece, then its target
    bool PromotionChoice = true;     // ask for the piece of a promotion in games on this computer
    bool SanMoveList = false;        // the move list in standard algebraic notation
};

}  // namespace velmora
