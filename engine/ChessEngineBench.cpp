// ChessEngineBench.cpp - the engine's benchmark: a fixed set of positions searched to a fixed depth.
#include "ChessEngine.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>

namespace velmora {

// Holds twelve fixed FEN positions (three openings, five middlegames, four endgames) and times a
// search of each. RunBench parses each position and loads it into a newly built engine. Because
// the engine is new, no principal variation from the previous position carries over. It runs Think
// to the given depth with a stop flag that is never set, so every search runs to its full depth.
// It prints one line per position with nodes, milliseconds and best move. It then prints the
// totals and nodes per second, and returns the summed node count, which repeats from run to run
// because the search is deterministic.
const std::vector<std::string>& BenchPositions() {
    // clang-format off
    static const std::vector<std::string> positions = {
        // openings
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3",
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        // middlegames
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        // endgames
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/5pk1/6p1/8/3R4/6P1/5PK1/r7 w - - 0 1",
        "8/8/1p3k2/p1p5/P1P5/1P3K2/8/8 w - - 0 1",
        "8/3k4/2n5/4p3/4P3/2N2K2/8/8 w - - 0 1",
    };
    // clang-format on
    return positions;
}

std::uint64_t RunBench(int depth, std::ostream& out) {
    using Clock = std::chrono::steady_clock;
    // The search only reads this flag; it stays false, so only the depth ends a search.
    const std::atomic<bool> never{false};
    std::uint64_t totalNodes = 0;
    double totalMs = 0;
    const auto& positions = BenchPositions();
    // Room for one formatted result line; snprintf cuts anything longer at the buffer's end.
    char line[160];
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EnginePosition pos;
        ParseFen(positions[i], pos);
        auto engine = std::make_unique<ChessEngine>();  // fresh: no earlier principal variation
        engine->LoadPosition(pos);
        const auto start = Clock::now();
        engine->Think(depth, never);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        totalNodes += engine->Nodes();
        totalMs += ms;
        std::snprintf(line, sizeof line, "Position %2zu/%zu: nodes %12llu  time %9.1f ms  bestmove %s", i + 1,
                      positions.size(), static_cast<unsigned long long>(engine->Nodes()), ms,
                      MoveText(engine->BestMove()).c_str());
        out << line << '\n' << std::flush;
    }
    // When no time was measured the rate is reported as 0 instead of dividing by zero.
    const double nps = totalMs > 0 ? double(totalNodes) * 1000.0 / totalMs : 0.0;
    out << "===========================\n";
    out << "Depth            : " << depth << '\n';
    out << "Total nodes      : " << totalNodes << '\n';
    std::snprintf(line, sizeof line, "Total time (ms)  : %.0f", totalMs);
    out << line << '\n';
    std::snprintf(line, sizeof line, "Nodes/second     : %.0f", nps);
    out << line << '\n' << std::flush;
    return totalNodes;
}

}  // namespace velmora
