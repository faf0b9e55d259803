// Pgn.h - portable game notation (PGN): a game written out with its tags, and the first game of a file read back.
#pragma once

#include "ChessGame.h"
#include "Fen.h"
#include "GameRecord.h"

#include <string>
#include <utility>
#include <vector>

namespace velmora {

// The tags of the Seven Tag Roster. An empty value is written as PGN's "unknown" ("?",
// "????.??.??"); an empty Result is taken from the game (see GameResult).
struct PgnTags {
    std::string Event;
    std::string Site;
    std::string Date;  // "2026.12.16"
    std::string Round;
    std::string White;
    std::string Black;
    std::string Result;
    bool operator==(const PgnTags&) const = default;
};

// The result the model's rules give the game at the end of its history: "1-0" or "0-1" after a
// mate, "1/2-1/2" after a stalemate, a threefold repetition or when neither side can mate,
// otherwise "*" (the game goes on, or was ended some other way the model does not know).
std::string GameResult(const ChessGame& game);

// The whole game on the model (from its first moment to the end of its history, whatever moment
// it shows now) as PGN: the seven tags, [SetUp "1"] and [FEN] when it did not start from the
// usual initial position, then the moves in SAN with move numbers and the result, in lines of
// less than 80 characters. The model numbers the moves of every game from 1; a game set up from
// a record that numbered its first move otherwise (PgnGame::Start.FullMoveNumber) passes that
// number as firstMoveNumber, and the moves and the FEN tag carry it again (and the record's
// half-move clock, firstHalfMoveClock).
std::string WritePgn(const ChessGame& game, const PgnTags& tags, int firstMoveNumber = 1, int firstHalfMoveClock = 0);

// A game read from PGN text.
struct PgnGame {
    std::vector<std::pair<std::string, std::string>> Tags;  // in the file's order
    FenPosition Start;                                      // from the FEN tag, else the initial position
    std::vector<PlayedMove> Moves;                          // the main line
    std::vector<std::string> San;                           // each move as the file wrote it
    std::string Result;  // the result token that ended the moves, else the Result tag, else "*"
    // Why the moves stop before the end of the file's main line ("Lance 12 ilegal: Nf7"); empty
    // when every move was read. Moves holds the moves before the refused one, Result is "*".
    std::string Refused;

    // A tag's value, empty when the file has no such tag.
    std::string Tag(const std::string& name) const;
};

// Reads the main line of the first game in the text: tags, moves in SAN, and skips move
// numbers, comments ("{...}" and ";" to the end of the line), variations ("(...)", nested),
// numeric annotations ("$1"), "%" escape lines and the result token. Each move is checked on
// the model's rules from the game's start; a move that cannot be read or played ends the game
// there: the moves before it are kept and game.Refused names it ("Lance 12 ilegal: Nf7",
// "Lance 12... ilegal: Nf7" for black). A file that cannot be read as PGN (malformed tag,
// comment or variation left open, bad FEN tag) is refused: false, with a Portuguese reason in
// error naming the line; game then holds the tags and the moves before the fault.
bool ReadPgn(const std::string& text, PgnGame& game, std::string& error);

// Starts a new game on the model at the game's start position and plays its moves, with the
// model's events detached while it does so (the hooks stay: the owner repaints as usual).
// Returns how many moves the model accepted; it stops at the first it refuses.
int LoadPgnGame(ChessGame& game, const PgnGame& pgn);

}  // namespace velmora
