// fen.cpp - fuzz target: a FEN record as a player pastes it or a file carries it.
//
// Properties: a record that is read writes back to a record that reads as the same position;
// a position that is read is one the game can be set up from, and the game then stands on it.
#include "Fen.h"
#include "FuzzCheck.h"
#include "San.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return -1;
    const std::string text(fuzz::AsText(data, size));
    FenPosition pos;
    std::string error;
    if (!ReadFen(text, pos, error)) {
        FUZZ_REQUIRE(!error.empty(), "a refused record says why");
        FUZZ_REQUIRE(pos == FenPosition(), "a refused record leaves the position alone");
        return 0;
    }
    FUZZ_REQUIRE(CheckFenPosition(pos).empty(), "a position read can be played from: " + text);
    const std::string written = WriteFen(pos);
    FenPosition again;
    FUZZ_REQUIRE(ReadFen(written, again, error), "a written record reads: " + written + " (" + error + ")");
    FUZZ_REQUIRE(again == pos, "a written record reads as the same position: " + text + " -> " + written);
    FUZZ_REQUIRE(WriteFen(again) == written, "writing is stable: " + written);

    ChessGame game;
    SetUpFen(game, pos);
    const FenPosition current = CurrentFen(game);
    FUZZ_REQUIRE(current.Placement == pos.Placement && current.WhiteToMove == pos.WhiteToMove,
                 "the game stands on the position read: " + text);
    // Every move the game lists reads back from its own notation.
    for (Square from = 1; from <= 64; ++from)
        for (Square to = 1; to <= 64; ++to) {
            if (!game.IsLegalMove(from, to)) continue;
            const std::string san = MoveToSan(game, from, to);
            FUZZ_REQUIRE(!san.empty(), "a legal move has a notation");
            const SanReading read = SanToMove(game, san);
            FUZZ_REQUIRE(read.Status == SanStatus::Ok && read.Move.From == from && read.Move.To == to,
                         "a move reads back from its notation " + san + " in " + written);
        }
    return 0;
}
