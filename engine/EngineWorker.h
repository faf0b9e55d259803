// EngineWorker.h - the engine's worker thread: passes, parking, stop requests and the hand-off to the UI thread.
//
// No Qt here. One worker per board. The worker never touches the live game: at the start of a
// pass it asks the UI thread (through a synchronous call) whether the computer is to move and,
// if so, for a private copy of the game, which it searches; the move found is handed back to
// the UI thread, again synchronously. Every shared flag is an atomic or lives under the mutex,
// so the protocol is visible to ThreadSanitizer.
#pragma once

#include "ChessGame.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora {

class ChessEngine;

// How much of the machine a board's engine thread may take, from idle time only to ahead of everything.
enum class EnginePriority : std::uint8_t { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// Runs functions handed over by a worker thread on the UI thread and lets the worker wait for
// them. The UI side either runs RunPending() when woken (the wake function posts an event to
// its loop) or pumps WaitAndRunPending(). Once closed, waiting calls return at once (not run).
class UiCallGate {
public:
    explicit UiCallGate(std::function<void()> wakeUi = {});
    UiCallGate(const UiCallGate&) = delete;
    UiCallGate& operator=(const UiCallGate&) = delete;

    // Worker side: run fn on the UI thread and wait for it. False when the gate is closed.
    bool RunAndWait(const std::function<void()>& fn);
    // UI side: run the waiting call, if any. True when one ran.
    bool RunPending();
    // UI side: wait up to timeout for a call to arrive, then run it. True when one ran.
    bool WaitAndRunPending(std::chrono::milliseconds timeout);
    // No further calls run; a worker waiting for a call that has not started yet is released.
    void Close();
    bool Closed() const;

private:
    std::function<void()> m_wakeUi;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    const std::function<void()>* m_call = nullptr;
    bool m_running = false;
    bool m_done = false;
    bool m_closed = false;
};

// The worker thread of one board. Created parked; Start() lets it run passes until a stop is
// requested. One pass: ask the board (on the UI thread) whether the computer is to move; if so,
// mark the board as thinking, search a copy of the game, and unless a stop was requested
// meanwhile, clear the mark and hand the move to the board (on the UI thread); then end the pass
// with PassDone (on the UI thread, which clears the mark in every case). With a stop pending the worker parks after
// the pass and stays parked until the next Start(). A pass that found nothing to search leaves
// the worker asleep until the next Start() too: every change that can give it work (a move, a
// computer flag, a new game) starts it.
class EngineWorker {
public:
    // What the worker asks of its board; every call runs on the UI thread, the worker blocked.
    struct BoardLink {
        // Is the computer to move? If so, copy the game into snapshot (the worker searches it).
        std::function<bool(ChessGame& snapshot)> PreparePass;
        // Play the move found for snapshot (squares 1..64). True when the move was played.
        std::function<bool(Square from, Square to, const ChessGame& snapshot)> HandOff;
        // End of a pass (after Thinking has been cleared); may be empty.
        std::function<void()> PassDone;
    };
    // Runs a function on the UI thread and waits for it; false when it was not run (shutting down).
    using RunOnUi = std::function<bool(const std::function<void()>&)>;

    // A worker that searches with the built-in engine.
    EngineWorker(RunOnUi runOnUi, BoardLink board);
    // A worker with its own search (tests): search(snapshot, stop) returns the move, squares 1..64.
    using SearchFn = std::function<std::pair<Square, Square>(const ChessGame&, const std::atomic<bool>&)>;
    EngineWorker(RunOnUi runOnUi, BoardLink board, SearchFn search);
    ~EngineWorker();  // Shutdown()
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    // UI side. Clear the stop request and unpark.
    void Start();
    // UI side. Ask the running pass to end (a search stops at its next node) and park afterwards.
    void RequestStop();
    bool StopRequested() const { return m_stop.load(); }
    // Parked: the worker holds no position and runs nothing until Start().
    bool Parked() const;
    // Wait up to timeout for the worker to park. True when parked.
    bool WaitParked(std::chrono::milliseconds timeout) const;
    // True from the start of a search until the hand-off begins, or (after a stop) until PassDone.
    bool Thinking() const { return m_thinking.load(); }
    // Priority of the worker thread; applied at once (best effort) and at every search.
    void SetPriority(EnginePriority p);
    EnginePriority Priority() const { return m_priority.load(); }
    // Ends the thread for good: a running search is abandoned, the thread joined. Close the
    // gate behind RunOnUi first if the UI thread is the one calling this.
    void Shutdown();
    // Number of searches started (diagnostics and tests).
    std::uint64_t Searches() const { return m_searches.load(); }
    // Number of times the worker thread woke from its sleep between passes (diagnostics and tests).
    std::uint64_t Wakeups() const { return m_wakeups.load(); }

private:
    void Run();
    void RunPass(bool& searched, bool& refused);
    // Sleeps (m_mutex held by lock) until ready() holds or, with a timeout, until it has passed.
    template <class Ready>
    void Sleep(std::unique_lock<std::mutex>& lock, Ready ready, std::chrono::milliseconds timeout = {});
    void ApplyPriority();

    RunOnUi m_runOnUi;
    BoardLink m_board;
    SearchFn m_search;
    std::unique_ptr<ChessEngine> m_engine;
    ChessGame m_snapshot;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_parked = true;       // under m_mutex
    bool m_terminate = false;   // under m_mutex
    std::uint64_t m_kicks = 0;  // under m_mutex: Start() calls
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_thinking{false};
    std::atomic<EnginePriority> m_priority{EnginePriority::Normal};
    std::atomic<std::uint64_t> m_threadId{0};                   // the system's name of the worker thread
    EnginePriority m_appliedPriority = EnginePriority::Normal;  // worker thread only
    std::atomic<std::uint64_t> m_searches{0};
    std::atomic<std::uint64_t> m_wakeups{0};
    std::thread m_thread;
};

}  // namespace velmora
