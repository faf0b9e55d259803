// EngineParts.cpp - timings of the engine's parts on the benchmark positions: move generation,
// playing and taking back every move, evaluation, perft and a shallow search.
#include "ChessEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using velmora::ChessEngine;

// Each benchmark position gets its own engine, parsed from its FEN, loaded and prepared for
// evaluation here. This keeps all setup out of the timed loops.
std::vector<std::unique_ptr<ChessEngine>> LoadedEngines() {
    std::vector<std::unique_ptr<ChessEngine>> engines;
    for (const std::string& fen : velmora::BenchPositions()) {
        velmora::EnginePosition pos;
        velmora::ParseFen(fen, pos);
        auto e = std::make_unique<ChessEngine>();
        e->LoadPosition(pos);
        e->PrepareEval();
        engines.push_back(std::move(e));
    }
    return engines;
}

void Generate(benchmark::State& state) {
    auto engines = LoadedEngines();
    for (auto _ : state)
        for (auto& e : engines) {
            e->Generate();
            // Forces the generated moves to count as used, so the compiler cannot drop the
            // generation.
            benchmark::ClobberMemory();
        }
    // One item per position per iteration, so the reported rate is positions per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t(engines.size()));
}

void GenerateCaptures(benchmark::State& state) {
    auto engines = LoadedEngines();
    for (auto _ : state)
        for (auto& e : engines) {
            e->GenerateCaptures();
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * std::int64_t(engines.size()));
}

void DoUndoEveryMove(benchmark::State& state) {
    auto engines = LoadedEngines();
    // The move lists are gathered once, before timing, so the timed loop only plays and takes back
    // moves.
    std::vector<std::vector<ChessEngine::Move>> moves;
    for (auto& e : engines) {
        e->Generate();
        moves.emplace_back();
        for (const auto& entry : e->MoveList()) moves.back().push_back(entry.M);
    }
    std::int64_t played = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < engines.size(); ++i)
            for (const auto& m : moves[i]) {
                // UndoMove runs only when DoMove returns true, but every attempt counts as played.
                if (engines[i]->DoMove(m)) engines[i]->UndoMove();
                ++played;
            }
    state.SetItemsProcessed(played);
}

void Evaluate(benchmark::State& state) {
    auto engines = LoadedEngines();
    for (auto _ : state)
        for (auto& e : engines) benchmark::DoNotOptimize(e->Evaluate());
    state.SetItemsProcessed(state.iterations() * std::int64_t(engines.size()));
}

void Perft3(benchmark::State& state) {
    auto engines = LoadedEngines();
    std::int64_t leaves = 0;
    for (auto _ : state)
        for (auto& e : engines) leaves += std::int64_t(e->Perft(3));
    state.SetItemsProcessed(leaves);
}

void SearchDepth4(benchmark::State& state) {
    auto engines = LoadedEngines();
    // The stop flag is never set, so each Think runs to the full depth of 4.
    const std::atomic<bool> never{false};
    std::int64_t nodes = 0;
    for (auto _ : state)
        for (auto& e : engines) {
            // ClearPv runs before every search, so each repetition starts the same way, and each
            // search's Nodes() is added to the node total.
            e->ClearPv();
            e->Think(4, never);
            nodes += std::int64_t(e->Nodes());
        }
    state.SetItemsProcessed(nodes);
}

BENCHMARK(Generate);
BENCHMARK(GenerateCaptures);
BENCHMARK(DoUndoEveryMove);
BENCHMARK(Evaluate);
// The last two benchmarks report in milliseconds because one of their iterations takes far longer
// than a generation.
BENCHMARK(Perft3)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchDepth4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
