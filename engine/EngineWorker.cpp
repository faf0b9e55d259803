// EngineWorker.cpp - the engine's worker thread and the gate through which it calls the UI thread.
#include "EngineWorker.h"

#include "ChessEngine.h"
#include "ThreadPriority.h"

#include <utility>

namespace velmora {

// ---- UiCallGate ------------------------------------------------------------------------------

UiCallGate::UiCallGate(std::function<void()> wakeUi) : m_wakeUi(std::move(wakeUi)) {}

// Posts a pointer to the caller's function, wakes the UI, then blocks until the UI thread has run
// it or the gate has closed with nothing running. It returns true only when the function actually
// ran. There is one slot, so one waiting call at a time.
bool UiCallGate::RunAndWait(const std::function<void()>& fn) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) return false;
        m_call = &fn;
        m_done = false;
    }
    m_cv.notify_all();
    // The wake callback is called outside the lock, so a callback that calls RunPending straight
    // away can take the mutex without deadlocking.
    if (m_wakeUi) m_wakeUi();
    std::unique_lock lock(m_mutex);
    // A call that has started always runs to its end: it uses the caller's stack.
    m_cv.wait(lock, [&] { return m_done || (m_closed && !m_running); });
    // The slot is cleared here, not in RunPending, so the call cannot run a second time before its
    // caller has seen the result; ran stays false when Close came first.
    bool ran = m_done;
    m_call = nullptr;
    m_done = false;
    return ran;
}

bool UiCallGate::RunPending() {
    const std::function<void()>* fn = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // This refuses when no call is waiting, when one is already running, when one has run but
        // its caller has not collected it, or when the gate is closed.
        if (!m_call || m_running || m_done || m_closed) return false;
        fn = m_call;
        m_running = true;
    }
    (*fn)();
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_done = true;
    }
    m_cv.notify_all();
    return true;
}

bool UiCallGate::WaitAndRunPending(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(m_mutex);
        // The timeout lets the UI loop get on with other work; RunPending re-checks under its own
        // lock, so after a timeout it simply returns false.
        m_cv.wait_for(lock, timeout, [&] { return m_closed || (m_call && !m_running && !m_done); });
    }
    return RunPending();
}

void UiCallGate::Close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_cv.notify_all();
}

bool UiCallGate::Closed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

// ---- EngineWorker ----------------------------------------------------------------------------

namespace {

// After the board refused the engine's move the position is searched again, but not at once.
constexpr auto RefusedLook = std::chrono::milliseconds(1000);

// The final return covers values outside the enumeration.
platform::ThreadPriority SystemPriority(EnginePriority p) {
    switch (p) {
    case EnginePriority::Idle: return platform::ThreadPriority::Idle;
    case EnginePriority::Lowest: return platform::ThreadPriority::Lowest;
    case EnginePriority::Lower: return platform::ThreadPriority::Lower;
    case EnginePriority::Normal: return platform::ThreadPriority::Normal;
    case EnginePriority::Higher: return platform::ThreadPriority::Higher;
    case EnginePriority::Highest: return platform::ThreadPriority::Highest;
    case EnginePriority::TimeCritical: return platform::ThreadPriority::TimeCritical;
    }
    return platform::ThreadPriority::Normal;
}

}  // namespace

EngineWorker::EngineWorker(RunOnUi runOnUi, BoardLink board)
    : EngineWorker(std::move(runOnUi), std::move(board), SearchFn{}) {}

EngineWorker::EngineWorker(RunOnUi runOnUi, BoardLink board, SearchFn search)
    : m_runOnUi(std::move(runOnUi)), m_board(std::move(board)), m_search(std::move(search)) {
    if (!m_search) {
        // The built-in engine, made by the worker's thread for its first search: a game between
        // two people never holds its tables and move lists in memory.
        m_search = [this](const ChessGame& game, const std::atomic<bool>& stop) {
            if (!m_engine) m_engine = std::make_unique<ChessEngine>();
            m_engine->Think(game, stop);
            ChessEngine::Move m = m_engine->BestMove();
            // The engine numbers squares one lower than Square, so engine square 0 becomes A8 = 1.
            return std::make_pair(Square(m.From + 1), Square(m.To + 1));
        };
    }
    // The thread starts last, once every member Run reads has been set.
    m_thread = std::thread([this] { Run(); });
}

EngineWorker::~EngineWorker() { Shutdown(); }

void EngineWorker::Start() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        // The counter lets Run's first sleep notice a start even when m_stop was already false.
        ++m_kicks;
    }
    m_cv.notify_all();
}

void EngineWorker::RequestStop() {
    {
        std::lock_guard lock(m_mutex);
        // A running search sees this through the atomic reference that RunPass passes to m_search.
        m_stop = true;
    }
    m_cv.notify_all();
}

bool EngineWorker::Parked() const {
    std::lock_guard lock(m_mutex);
    return m_parked;
}

bool EngineWorker::WaitParked(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [&] { return m_parked; });
}

void EngineWorker::SetPriority(EnginePriority p) {
    // The value is stored even before Run has published the thread id (0 until then);
    // ApplyPriority applies it at the start of Run.
    m_priority = p;
    // Best effort: raising a thread's priority above normal may need privileges.
    if (std::uint64_t id = m_threadId.load()) platform::SetThreadPriority(id, SystemPriority(p));
}

void EngineWorker::ApplyPriority() {
    const EnginePriority p = m_priority.load();
    // The system call happens only when the requested priority differs from the one last applied.
    if (p != m_appliedPriority) {
        platform::SetThreadPriority(m_threadId.load(), SystemPriority(p));
        m_appliedPriority = p;
    }
}

void EngineWorker::Shutdown() {
    {
        std::lock_guard lock(m_mutex);
        m_terminate = true;
        // Setting m_stop also ends a search in progress, so join does not wait for a full search.
        m_stop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

template <class Ready>
void EngineWorker::Sleep(std::unique_lock<std::mutex>& lock, Ready ready, std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so wakeups that do not meet ready do not lengthen the wait; a
    // zero timeout waits without limit.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (timeout.count() > 0) {
            if (m_cv.wait_until(lock, deadline) == std::cv_status::timeout) {
                ++m_wakeups;
                return;
            }
        } else {
            m_cv.wait(lock);
        }
        ++m_wakeups;
    }
}

void EngineWorker::Run() {
    m_threadId = platform::CurrentThreadId();
    ApplyPriority();
    bool searched = true;  // the first pass after a start looks at once
    bool refused = false;
    std::unique_lock lock(m_mutex);
    std::uint64_t kicks = m_kicks;
    for (;;) {
        // Parking is announced on every round, so WaitParked and StopThinking's wait return
        // between passes.
        m_parked = true;
        m_cv.notify_all();
        if (!searched) {
            // Nothing was searched: sleep until a start (a move was made, a flag changed), a stop
            // or the end; a move the board refused is searched again after a while.
            Sleep(
                lock, [&] { return m_terminate || m_stop || m_kicks != kicks; },
                refused ? RefusedLook : std::chrono::milliseconds{});
        }
        Sleep(lock, [&] { return m_terminate || !m_stop; });
        if (m_terminate) break;
        m_parked = false;
        // Starts that arrive during the pass differ from this snapshot and wake the next idle
        // sleep at once.
        kicks = m_kicks;
        // The lock is dropped for the pass, so Start, RequestStop and Parked do not block behind a
        // search.
        lock.unlock();
        RunPass(searched, refused);
        lock.lock();
    }
    m_parked = true;
    m_cv.notify_all();
}

void EngineWorker::RunPass(bool& searched, bool& refused) {
    searched = false;
    refused = false;
    bool toMove = false;
    // PreparePass fills m_snapshot on the UI thread; a closed gate ends the pass with searched
    // false.
    if (!m_runOnUi([&] { toMove = !m_stop && m_board.PreparePass && m_board.PreparePass(m_snapshot); })) return;
    if (toMove && !m_stop) {
        ApplyPriority();
        m_thinking = true;
        ++m_searches;
        // The search reads the snapshot, never the live game, and polls m_stop.
        std::pair<Square, Square> move = m_search(m_snapshot, m_stop);
        searched = true;
        // A stopped search's move is dropped; searched stays true, so Run skips the idle sleep and
        // waits for the next start.
        if (!m_stop) {
            m_thinking = false;
            bool played = false;
            if (!m_runOnUi([&] { played = m_board.HandOff && m_board.HandOff(move.first, move.second, m_snapshot); }))
                return;
            // A refused move makes Run sleep up to RefusedLook, 1000 ms, and then search again
            // unless stopped.
            if (!played) {
                searched = false;
                refused = true;
            }
        }
    }
    // PassDone runs on every pass that got past PreparePass, including stopped ones, and
    // m_thinking is cleared on the UI thread.
    m_runOnUi([&] {
        m_thinking = false;
        if (m_board.PassDone) m_board.PassDone();
    });
}

}  // namespace velmora
