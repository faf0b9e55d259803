// WorkerTest.cpp - the engine worker's protocol: passes, stop and park, hand-off, shutdown; no Qt involved.
#include "ChessEngine.h"
#include "EngineWorker.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// A position string from a few pieces.
std::string Pieces(const std::map<Square, char>& pieces) {
    std::string s(64, ' ');
    for (auto [sq, c] : pieces) s[sq - 1] = c;
    return s;
}

// The first legal move of the side to move, scanning squares in order.
std::pair<Square, Square> FirstLegal(const ChessGame& g) {
    for (Square f = 1; f <= 64; ++f)
        for (Square t = 1; t <= 64; ++t)
            if (g.IsLegalMove(f, t)) return {f, t};
    return {None, None};
}

// The test's own thread plays the UI thread: it owns the game and runs the worker's calls
// whenever it pumps.
class WorkerTest : public testing::Test {
protected:
    ~WorkerTest() override {
        gate->Close();
        worker.reset();
    }

    void Make(EngineWorker::SearchFn search = {}) {
        EngineWorker::BoardLink link;
        link.PreparePass = [this](ChessGame& snapshot) {
            ++prepared;
            if (!game.ComputerToMove() || !game.HasLegalMove()) return false;
            snapshot = game;
            return true;
        };
        link.HandOff = [this](Square from, Square to, const ChessGame& snapshot) {
            EXPECT_FALSE(worker->Thinking()) << "the events of the move see the engine idle";
            ++handOffs;
            if (snapshot.Board() != game.Board() || snapshot.WhiteToMove() != game.WhiteToMove()) {
                ++stale;
                return true;
            }
            if (refuseNext > 0) {
                --refuseNext;
                return false;
            }
            bool ok = game.ApplyMove(from, to);
            if (ok) ++played;
            return ok;
        };
        link.PassDone = [this] {
            ++passes;
            EXPECT_FALSE(worker->Thinking());
        };
        worker =
            std::make_unique<EngineWorker>([this](const std::function<void()>& fn) { return gate->RunAndWait(fn); },
                                           std::move(link), std::move(search));
    }

    // Runs the worker's calls until pred holds; false if it never does (the test then fails
    // instead of hanging).
    bool PumpUntil(const std::function<bool()>& pred) {
        auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            gate->WaitAndRunPending(2ms);
        }
        return true;
    }
    // Runs the worker's calls for a number of rounds, whatever happens.
    void Pump(int rounds) {
        for (int i = 0; i < rounds; ++i) gate->WaitAndRunPending(2ms);
    }
    // What the board does to halt the engine: request the stop, keep serving the worker's calls
    // until it has parked.
    void Halt() {
        worker->RequestStop();
        ASSERT_TRUE(PumpUntil([&] { return worker->Parked(); }));
    }

    // A search that holds on until it is stopped or released, then offers the first legal move.
    EngineWorker::SearchFn HeldSearch() {
        return [this](const ChessGame& g, const std::atomic<bool>& stop) {
            ++searchesStarted;
            while (!stop && !release) std::this_thread::sleep_for(1ms);
            return FirstLegal(g);
        };
    }

    ChessGame game;
    std::unique_ptr<UiCallGate> gate = std::make_unique<UiCallGate>();
    std::unique_ptr<EngineWorker> worker;
    std::atomic<bool> release{false};
    std::atomic<int> searchesStarted{0};
    int prepared = 0, handOffs = 0, played = 0, stale = 0, passes = 0, refuseNext = 0;
};

TEST_F(WorkerTest, CreatedParkedAndIdleWhileTheHumanIsToMove) {
    Make(HeldSearch());
    EXPECT_TRUE(worker->Parked());
    Pump(5);
    EXPECT_EQ(prepared, 0) << "a parked worker asks nothing";

    game.SetComputerPlaysBlack(true);
    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return passes == 1 && worker->Parked(); }));
    EXPECT_EQ(searchesStarted, 0) << "white (the human) is to move";
    EXPECT_FALSE(worker->Thinking());

    // Asleep until it is given work: no wake-up and no pass however long nothing happens (a
    // periodic look would have come round several times by the end of these rounds).
    const std::uint64_t wakeups = worker->Wakeups();
    Pump(150);
    EXPECT_EQ(worker->Wakeups(), wakeups);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(prepared, 1);

    // The human's move, bracketed the way the board does it, wakes it to search for black.
    release = true;
    Halt();
    ASSERT_TRUE(game.ApplyMove(E2, E4));
    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return played == 1; }));
    EXPECT_EQ(searchesStarted, 1);
}

TEST_F(WorkerTest, ComputerAnswersTheHumansMoveWithTheBuiltInEngine) {
    Make();
    game.SetComputerPlaysBlack(true);
    worker->Start();
    Pump(5);
    // The human's move, bracketed the way the board does it.
    Halt();
    ASSERT_TRUE(game.ApplyMove(E2, E4));
    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return played == 1; }));
    EXPECT_TRUE(game.WhiteToMove());
    EXPECT_EQ(game.LastMove(), 2);
    EXPECT_EQ(stale, 0);
}

TEST_F(WorkerTest, StopDuringSearchParksWithoutPlayingAndStartSearchesTheNewPosition) {
    Make(HeldSearch());
    game.SetComputerPlaysWhite(true);
    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return worker->Thinking(); }));
    Halt();
    EXPECT_FALSE(worker->Thinking()) << "cleared by the end of the pass";
    EXPECT_EQ(handOffs, 0);

    // Parked: the game may change freely, and nothing arrives even once the search could end.
    game.SetPosition(Pieces({{E1, 'K'}, {A2, 'P'}, {E8, 'k'}}));
    release = true;
    Pump(20);
    EXPECT_EQ(handOffs, 0);
    EXPECT_EQ(searchesStarted, 1);

    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return played == 1; }));
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(game.Board()[A2], ' ') << "the first legal move of the new position (a2 first)";
}

TEST_F(WorkerTest, BothSidesPlayEachOtherToTheEndOfTheGame) {
    Make();
    game.SetPosition(Pieces({{H1, 'K'}, {A1, 'R'}, {B2, 'R'}, {E5, 'k'}}));
    game.SetCastlingAllowed(0);
    game.SetSearchDepth(3);
    bool ended = false;
    game.OnMate = [&](Square, Square) { ended = true; };
    game.OnDraw = [&] { ended = true; };
    game.SetComputerPlaysWhite(true);
    game.SetComputerPlaysBlack(true);
    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_GE(played, 2);
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(handOffs, played) << "every move the engine offered was legal";
    // The game is over: the worker goes to sleep and nothing is searched any more.
    int searches = int(worker->Searches());
    ASSERT_TRUE(PumpUntil([&] { return worker->Parked(); }));
    const std::uint64_t wakeups = worker->Wakeups();
    Pump(50);
    EXPECT_EQ(int(worker->Searches()), searches);
    EXPECT_EQ(worker->Wakeups(), wakeups);
}

TEST_F(WorkerTest, RefusedMoveIsSearchedAgain) {
    Make(HeldSearch());
    release = true;
    refuseNext = 1;
    game.SetComputerPlaysWhite(true);
    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return played == 1; }));
    EXPECT_EQ(handOffs, 2);
    EXPECT_EQ(searchesStarted, 2);
}

// Ending the worker never waits for a search to finish or for the UI thread to serve a call.
TEST_F(WorkerTest, ShutdownEndsTheThreadInEveryState) {
    enum class State { Parked, Idle, HeldSearch, EngineSearch, WaitingForUi };
    for (State state : {State::Parked, State::Idle, State::HeldSearch, State::EngineSearch, State::WaitingForUi}) {
        SCOPED_TRACE(int(state));
        gate->Close();
        worker.reset();
        game = ChessGame();
        handOffs = 0;
        release = false;
        gate = std::make_unique<UiCallGate>();
        Make(state == State::EngineSearch ? EngineWorker::SearchFn{} : HeldSearch());
        switch (state) {
        case State::Parked: break;
        case State::Idle:
            worker->Start();
            ASSERT_TRUE(PumpUntil([&] { return passes > 0; }));
            break;
        case State::HeldSearch:
        case State::EngineSearch:
            game.SetSearchDepth(8);
            game.SetComputerPlaysWhite(true);
            worker->Start();
            ASSERT_TRUE(PumpUntil([&] { return worker->Thinking(); }));
            break;
        case State::WaitingForUi:
            game.SetComputerPlaysWhite(true);
            worker->Start();  // its first call waits for this thread, which does not serve it
            break;
        }
        gate->Close();
        worker->Shutdown();
        EXPECT_TRUE(worker->Parked());
        EXPECT_EQ(handOffs, 0);
    }
}

TEST_F(WorkerTest, SearchRunsAtThePrioritySetForTheWorker) {
    // Priorities are lowered only (raising may need privileges): the search sees its thread at the
    // level set before the pass, and a change while parked is applied to the sleeping thread.
    std::atomic<platform::ThreadPriority> seen{platform::ThreadPriority::Normal};
    Make([&](const ChessGame& g, const std::atomic<bool>&) {
        seen = platform::CurrentThreadPriority();
        return FirstLegal(g);
    });
    game.SetComputerPlaysWhite(true);
    worker->SetPriority(EnginePriority::Lower);
    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return played == 1; }));
    EXPECT_EQ(seen, platform::ThreadPriority::Lower);
    EXPECT_EQ(platform::CurrentThreadPriority(), platform::ThreadPriority::Normal) << "the UI thread is untouched";

    Halt();
    worker->SetPriority(EnginePriority::Idle);
    game.SetComputerPlaysBlack(true);
    worker->Start();
    ASSERT_TRUE(PumpUntil([&] { return played == 2; }));
    EXPECT_EQ(seen, platform::ThreadPriority::Idle);
}

TEST(UiCallGateTest, CallRunsOnTheServingThreadAndClosedGateRefuses) {
    UiCallGate gate;
    std::thread::id ranOn;
    bool result = false;
    std::thread caller([&] { result = gate.RunAndWait([&] { ranOn = std::this_thread::get_id(); }); });
    while (!gate.WaitAndRunPending(2ms)) {}
    caller.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    gate.Close();
    bool ran = false;
    EXPECT_FALSE(gate.RunAndWait([&] { ran = true; }));
    EXPECT_FALSE(gate.RunPending());
    EXPECT_FALSE(ran);
}

}  // namespace
