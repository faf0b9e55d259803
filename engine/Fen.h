// Fen.h - Forsyth-Edwards notation (FEN): a position as one line of text, read, checked and written.
#pragma once

#include "ChessGame.h"

#include <string>

namespace velmora {

// A position as FEN carries it, with the placement as the model's 64-character string.
struct FenPosition {
    std::string Placement = InitialPosition;
    bool WhiteToMove = true;
    CastleSet Castling = AllCastling;
    Square EnPassant = None;
    int HalfMoveClock = 0;   // half-moves since the last capture or pawn move
    int FullMoveNumber = 1;  // starts at 1, grows after each black move
    bool operator==(const FenPosition&) const = default;
};

// The usual starting position.
FenPosition InitialFen();

// Reads a FEN record: placement, side to move, castling rights, en-passant square and the two
// counters (a record that stops after the en-passant field counts as "0 1"). The position must
// also be one the game can be played from (see CheckFenPosition). On refusal returns false,
// leaves out unchanged and puts the reason, in Portuguese, into error.
bool ReadFen(const std::string& text, FenPosition& out, std::string& error);

// Why a position cannot be set up, in Portuguese; empty when it can: each side has exactly one
// king, no pawn stands on the first or last rank, the side not to move is not in check, each
// castling right has its king and rook at home, and an en-passant square lies behind a pawn
// that has just made a double step.
std::string CheckFenPosition(const FenPosition& pos);

// The FEN record of a position.
std::string WriteFen(const FenPosition& pos);

// The game's current moment. The model keeps no half-move clock: it is counted over the moves
// of this game that led to the moment (so a game set up mid-way counts from its set-up).
// The move number is the model's, shifted so that the game's move 1 carries firstMoveNumber
// (for a game set up from a record that numbered its first move otherwise); the half-move clock
// likewise starts from the record's firstHalfMoveClock.
FenPosition CurrentFen(const ChessGame& game, int firstMoveNumber = 1, int firstHalfMoveClock = 0);

// Starts a new game on the model at the position: its history then begins there. The model
// keeps neither counter, so the game starts at its own move 1.
void SetUpFen(ChessGame& game, const FenPosition& pos);

}  // namespace velmora
