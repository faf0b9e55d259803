// UciEngine.h - the UCI protocol around the built-in engine: one session reads commands line by
// line, keeps the game model, and searches in a thread of its own.
#pragma once

#include "ChessEngine.h"
#include "ChessGame.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

namespace velmora {

class UciEngine {
public:
    explicit UciEngine(std::ostream& out);
    ~UciEngine();

    // Handles one line of input; false after "quit".
    bool Command(const std::string& line);
    // Lets a search with a limit finish and stops an infinite one. Used at the end of input and
    // before a command that starts or changes the game, so commands sent during a search keep
    // their order.
    void Finish();

private:
    void Send(const std::string& line);
    void SetPosition(std::istringstream& in);
    void Go(std::istringstream& in);
    void Perft(int depth);
    void Display();
    void SetOption(std::istringstream& in);
    void StopSearch();
    void JoinSearch();
    void SearchThread(int depth, bool infinite, long long limitMs);
    EnginePosition GamePosition() const;

    std::ostream& m_out;
    std::mutex m_outMutex;
    std::unique_ptr<ChessGame> m_game;
    std::unique_ptr<ChessEngine> m_engine;
    int m_defaultDepth = 8;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;              // guards setting m_stop and m_infinite
    std::condition_variable m_cv;
    bool m_infinite = false;         // the running search waits for "stop" before answering
};

}  // namespace velmora
