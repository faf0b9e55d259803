// UciEngine.h - the UCI protocol around the built-in engine: one session reads commands line by
// line, keeps the position the GUI set up (by the rules of chess, on the engine's own board), and
// searches in a thread of its own.
#pragma once

#include "ChessEngine.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

// The time limits of one "go" command that bear on how long the engine may think: a fixed time
// per move, or the clock of the side to move with its increment and the moves left until the
// next time control (0 when the GUI sends none). Values are as the GUI sent them, in ms.
struct GoTimeLimits {
    std::optional<long long> moveTimeMs;
    std::optional<long long> clockMs;
    long long incrementMs = 0;
    long long movesToGo = 0;
};

// How long the search may run before it must stop, in ms, or -1 for no time limit. A fixed time
// per move is taken as given; a clock is shared out over the moves to go, but only after a
// reserve is put aside that grows with the clock (a tenth of it, and at least a few hundred ms
// when the clock holds that much), so that a machine that stalls for a moment never costs the
// game on time, also on the last move before the time control. A clock at or below zero means
// move at once.
long long PlanSearchTimeMs(const GoTimeLimits& limits);

class UciEngine {
public:
    explicit UciEngine(std::ostream& out);
    ~UciEngine();

    // Handles one line of input; false after "quit".
    bool Command(const std::string& line);
    // Lets a search with a limit or a perft finish and stops an infinite search. Used at the end
    // of input and before a command that starts or changes the game, so commands sent during a
    // search keep their order.
    void Finish();

private:
    enum class Task { None, Search, Perft };

    void Send(const std::string& line);
    void SetPosition(std::istringstream& in);
    void Go(std::istringstream& in);
    void StartPerft(long long depth);
    void Display();
    void SetOption(std::istringstream& in);
    void StopSearch();
    void JoinSearch();
    void SearchThread(int depth, bool infinite, long long limitMs, std::vector<ChessEngine::Move> candidates);
    // "mate N" when the principal variation really ends in a mate that far away, else "cp N".
    std::string ScoreText(int score, const std::vector<ChessEngine::Move>& pv);
    // The legal move of the position on m_board written as text ("e7e8q"); false when none.
    bool FindMove(const std::string& text, ChessEngine::Move& move);

    std::ostream& m_out;
    std::mutex m_outMutex;
    EnginePosition m_position;                 // the position searched next; changed only between searches
    std::unique_ptr<ChessEngine> m_engine;     // searches and counts perft, in the search thread
    std::unique_ptr<ChessEngine> m_board;      // this thread's board: replays moves, lists them
    std::unique_ptr<ChessEngine> m_lineBoard;  // the search thread's board: plays out principal variations
    int m_defaultDepth = 8;

    std::thread m_thread;
    Task m_task = Task::None;  // what m_thread does; this thread only
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;  // guards setting m_stop and m_infinite
    std::condition_variable m_cv;
    bool m_infinite = false;  // the running search waits for "stop" before answering
};

}  // namespace velmora
