// GameRecord.h - a game's moves read back from a model's history, and scratch models that hold one moment.
//
// The notation code (SAN, PGN, FEN) works on copies: it never changes, repaints or halts the
// model it reads from.
#pragma once

#include "ChessGame.h"

#include <vector>

namespace velmora {

// A half-move: from and to as the model takes them, and the piece a promoted pawn becomes
// (upper case "Q", "R", "B", "N"; '\0' for any other move).
struct PlayedMove {
    Square From = None;
    Square To = None;
    char Promotion = '\0';
    bool operator==(const PlayedMove&) const = default;
};

// A moment of a game: the move number and the side to move.
struct Moment {
    int MoveNo = 1;
    bool WhiteToMove = true;
    bool operator==(const Moment&) const = default;
};

// Everything a game played on a model holds: its first moment and that moment's state, and
// every half-move up to the end of its history (whatever moment the model shows now).
struct GameRecord {
    Moment First;
    MoveInfo FirstState;  // position, castling rights and en-passant square
    std::vector<PlayedMove> Moves;
};

// The first moment of the game on a model: the moment no step back gets past.
Moment FirstMoment(const ChessGame& game);

// The game on a model, from its first moment to the end of its history.
GameRecord RecordOf(const ChessGame& game);

// A fresh model without hooks, events or history that stands at the given state: for trying
// moves, listing legal moves and asking about check without touching the game it came from.
ChessGame ScratchGame(const std::string& position, bool whiteToMove, CastleSet castling, Square enPassant);
ChessGame ScratchGame(const ChessGame& game);  // at the game's current moment

// Plays a move on a model with the promotion piece it names (the model's own promotion piece
// is restored afterwards); false when the model refuses the move.
bool PlayMove(ChessGame& game, const PlayedMove& move);

// Whether the model accepts the move and it brings a pawn to its last rank (so a piece must be chosen).
bool IsPromotionMove(const ChessGame& game, Square from, Square to);

// Whether the side to move is in check, and whether it is mated, by the model's own rules.
bool SideToMoveInCheck(const ChessGame& game);
bool SideToMoveMated(const ChessGame& game);

}  // namespace velmora
