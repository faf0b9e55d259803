// san.cpp - fuzz target: moves in algebraic notation as a player types them or a file carries them.
// The first line chooses the position (a FEN record; the usual start when it is not one), each
// following line is a move read on the position the moves before it reached.
//
// Properties: a move read is one the game accepts; it writes to a notation that reads as the
// same move; a move that is refused leaves the game as it was.
#include "Fen.h"
#include "FuzzCheck.h"
#include "San.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) return -1;
    const std::vector<std::string> lines = fuzz::Lines(fuzz::AsText(data, size), 32);
    FenPosition start = InitialFen();
    std::string error;
    FenPosition read;
    if (ReadFen(lines[0], read, error)) start = read;
    ChessGame game;
    SetUpFen(game, start);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string before = WriteFen(CurrentFen(game));
        const SanReading reading = SanToMove(game, lines[i]);
        FUZZ_REQUIRE(WriteFen(CurrentFen(game)) == before, "reading a move changes nothing");
        if (reading.Status != SanStatus::Ok) continue;
        const std::string san = MoveToSan(game, reading.Move);
        FUZZ_REQUIRE(!san.empty(), "a move read has a notation: " + lines[i] + " in " + before);
        const SanReading again = SanToMove(game, san);
        FUZZ_REQUIRE(again.Status == SanStatus::Ok && again.Move == reading.Move,
                     "a move's notation reads as the move: " + lines[i] + " -> " + san + " in " + before);
        FUZZ_REQUIRE(PlayMove(game, reading.Move), "a move read is playable: " + lines[i] + " in " + before);
    }
    return 0;
}
