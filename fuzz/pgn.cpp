// pgn.cpp - fuzz target: a PGN file as the player opens it.
//
// Properties: every move of a game read plays on the game; the game written back out reads as
// the same start, the same moves, the players' names and the game's result.
#include "FuzzCheck.h"
#include "Pgn.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return -1;
    const std::string text(fuzz::AsText(data, size));
    PgnGame pgn;
    std::string error;
    const bool ok = ReadPgn(text, pgn, error);
    FUZZ_REQUIRE(ok || !error.empty(), "a refused file says why");
    FUZZ_REQUIRE(pgn.San.size() == pgn.Moves.size(), "each move kept with its notation");
    ChessGame game;
    FUZZ_REQUIRE(LoadPgnGame(game, pgn) == int(pgn.Moves.size()), "every move read plays: " + error);
    if (!ok) return 0;

    PgnTags tags;
    tags.White = pgn.Tag("White");
    tags.Black = pgn.Tag("Black");
    const std::string written = WritePgn(game, tags, pgn.Start.FullMoveNumber);
    PgnGame again;
    FUZZ_REQUIRE(ReadPgn(written, again, error), "a written game reads: " + error + "\n" + written);
    FUZZ_REQUIRE(again.Moves == pgn.Moves, "a written game has the same moves:\n" + written);
    FUZZ_REQUIRE(again.Start.Placement == pgn.Start.Placement && again.Start.WhiteToMove == pgn.Start.WhiteToMove,
                 "a written game has the same start:\n" + written);
    FUZZ_REQUIRE(again.Result == GameResult(game), "a written game carries the game's result:\n" + written);
    FUZZ_REQUIRE(again.Tag("White") == (tags.White.empty() ? "?" : tags.White) &&
                     again.Tag("Black") == (tags.Black.empty() ? "?" : tags.Black),
                 "a written game keeps the players' names:\n" + written);
    return 0;
}
