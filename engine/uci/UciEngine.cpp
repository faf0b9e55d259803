// UciEngine.cpp - the UCI session: commands, position set-up through the game model, searches in
// their own thread with depth, time or no limit, perft, the position display and the benchmark.
#include "UciEngine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <vector>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MaxUciDepth = 60;
const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A whole decimal number, or false.
bool ReadNumber(std::istringstream& in, long long& value) {
    std::string token;
    if (!(in >> token)) return false;
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end;
}

long long ElapsedMs(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string ScoreText(int score) {
    const int mateBound = ChessEngine::MateScore - ChessEngine::MaxPly;
    if (score > mateBound) return "mate " + std::to_string((ChessEngine::MateScore - score + 1) / 2);
    if (score < -mateBound) return "mate -" + std::to_string((ChessEngine::MateScore + score) / 2);
    return "cp " + std::to_string(score);
}

int SquareFromText(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
    return ('8' - rank) * 8 + (file - 'a');
}

}  // namespace

UciEngine::UciEngine(std::ostream& out)
    : m_out(out), m_game(std::make_unique<ChessGame>()), m_engine(std::make_unique<ChessEngine>()) {}

UciEngine::~UciEngine() { StopSearch(); }

void UciEngine::Send(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_out << line << '\n' << std::flush;
}

bool UciEngine::Command(const std::string& rawLine) {
    std::string line = rawLine;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\t', ' ');
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) return true;
    if (cmd == "uci") {
        Send("id name Velmora");
        Send("id author Orbelin");
        Send("option name Depth type spin default 8 min 1 max " + std::to_string(MaxUciDepth));
        Send("uciok");
    } else if (cmd == "isready") {
        Send("readyok");
    } else if (cmd == "ucinewgame") {
        Finish();
        m_engine = std::make_unique<ChessEngine>();
        m_game = std::make_unique<ChessGame>();
    } else if (cmd == "position") {
        Finish();
        SetPosition(in);
    } else if (cmd == "go") {
        Finish();
        Go(in);
    } else if (cmd == "stop") {
        StopSearch();
    } else if (cmd == "quit") {
        StopSearch();
        return false;
    } else if (cmd == "d") {
        Display();
    } else if (cmd == "setoption") {
        SetOption(in);
    } else if (cmd == "bench") {
        Finish();
        long long depth = 7;
        if (!(in >> std::ws).eof() && !ReadNumber(in, depth)) {
            Send("info string bench takes a depth");
            return true;
        }
        std::lock_guard<std::mutex> lock(m_outMutex);
        RunBench(int(std::clamp(depth, 1LL, 20LL)), m_out);
    } else if (cmd == "perft") {
        Finish();
        long long depth = 1;
        if (!ReadNumber(in, depth)) {
            Send("info string perft needs a depth");
            return true;
        }
        Perft(int(std::clamp(depth, 1LL, 30LL)));
    } else {
        Send("info string unknown command: " + cmd);
    }
    return true;
}

void UciEngine::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_infinite) m_stop = true;
    }
    m_cv.notify_all();
    JoinSearch();
}

void UciEngine::StopSearch() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    JoinSearch();
}

void UciEngine::JoinSearch() {
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_infinite = false;
}

// ---------------------------------------------------------------------------------------------
// position

EnginePosition UciEngine::GamePosition() const {
    EnginePosition pos;
    const auto& board = m_game->Board();
    for (int sq = 0; sq < 64; ++sq) pos.Board[sq] = board[sq + 1];
    pos.WhiteToMove = m_game->WhiteToMove();
    pos.Castle = m_game->CastlingAllowed() & 15;
    pos.Ep = int(m_game->EnPassant()) - 1;
    return pos;
}

void UciEngine::SetPosition(std::istringstream& in) {
    std::string token;
    if (!(in >> token)) {
        Send("info string position needs startpos or fen");
        return;
    }
    std::string fen;
    bool moves = false;
    if (token == "startpos") {
        fen = StartFen;
        if (in >> token) {
            if (token != "moves") {
                Send("info string unexpected text after startpos: " + token);
                return;
            }
            moves = true;
        }
    } else if (token == "fen") {
        while (in >> token) {
            if (token == "moves") {
                moves = true;
                break;
            }
            fen += (fen.empty() ? "" : " ") + token;
        }
    } else {
        Send("info string position needs startpos or fen");
        return;
    }
    EnginePosition pos;
    std::string error;
    if (!ParseFen(fen, pos, &error)) {
        Send("info string invalid FEN (" + error + "), position unchanged");
        return;
    }
    auto game = std::make_unique<ChessGame>();
    game->SetPosition(pos.Board);
    game->SetWhiteToMove(pos.WhiteToMove);
    game->SetCastlingAllowed(CastleSet(pos.Castle));
    if (pos.Ep >= 0) game->SetEnPassant(Square(pos.Ep + 1));
    m_game = std::move(game);
    if (!moves) return;

    // Every move goes through the model's own rules, exactly as a move on the board would.
    while (in >> token) {
        const int from = token.size() >= 4 ? SquareFromText(token[0], token[1]) : -1;
        const int to = token.size() >= 4 ? SquareFromText(token[2], token[3]) : -1;
        char promote = 0;
        if (token.size() == 5) promote = char(std::tolower(static_cast<unsigned char>(token[4])));
        bool ok = from >= 0 && to >= 0 && token.size() <= 5 &&
                  (promote == 0 || promote == 'n' || promote == 'b' || promote == 'r' || promote == 'q');
        if (ok) {
            const char piece = m_game->Board()[from + 1];
            const bool promotion = (piece == 'P' && to < 8) || (piece == 'p' && to >= 56);
            if (promote && !promotion) ok = false;
        }
        if (ok) {
            m_game->SetPromotionPiece(promote ? promote : 'q');
            ok = m_game->ApplyMove(Square(from + 1), Square(to + 1));
            m_game->SetPromotionPiece('q');
        }
        if (!ok) {
            Send("info string illegal or malformed move " + token + ", the moves after it are ignored");
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// go

void UciEngine::Go(std::istringstream& in) {
    long long depth = -1, movetime = -1, wtime = -1, btime = -1, winc = 0, binc = 0, movestogo = 0;
    bool infinite = false;
    std::string token;
    while (in >> token) {
        long long value = 0;
        long long* target = nullptr;
        if (token == "depth") target = &depth;
        else if (token == "movetime") target = &movetime;
        else if (token == "wtime") target = &wtime;
        else if (token == "btime") target = &btime;
        else if (token == "winc") target = &winc;
        else if (token == "binc") target = &binc;
        else if (token == "movestogo") target = &movestogo;
        else if (token == "infinite") infinite = true;
        else if (token == "perft") {
            if (!ReadNumber(in, value)) {
                Send("info string perft needs a depth");
                return;
            }
            Perft(int(std::clamp(value, 1LL, 30LL)));
            return;
        }
        if (target) {
            if (!ReadNumber(in, value)) {
                Send("info string bad number after " + token + ", no search");
                return;
            }
            *target = value;
        }
    }
    // Time: a fixed time per move, or a share of the clock.
    long long limitMs = -1;
    const bool white = m_game->WhiteToMove();
    const long long clock = white ? wtime : btime;
    const long long inc = std::max(0LL, white ? winc : binc);
    if (movetime >= 0) {
        limitMs = movetime;
    } else if (clock >= 0) {
        const long long togo = movestogo > 0 ? std::min(movestogo, 50LL) : 30;
        limitMs = clock / togo + inc * 3 / 4;
        limitMs = std::min(limitMs, std::max(clock - 50, clock / 2));
        limitMs = std::max(limitMs, 1LL);
    }
    int searchDepth;
    if (depth > 0) searchDepth = int(std::min<long long>(depth, MaxUciDepth));
    else if (infinite || limitMs >= 0) searchDepth = MaxUciDepth;
    else searchDepth = m_defaultDepth;
    if (depth > 0 && infinite) infinite = false;

    m_engine->LoadPosition(GamePosition());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_infinite = infinite;
    }
    m_thread = std::thread(&UciEngine::SearchThread, this, searchDepth, infinite, limitMs);
}

void UciEngine::SearchThread(int depth, bool infinite, long long limitMs) {
    const auto start = Clock::now();
    const std::vector<ChessEngine::Move> legal = m_engine->LegalMoves();
    const bool inCheck = m_engine->InCheck(m_engine->Side());

    // The clock: a helper that raises the stop request when the time is up.
    std::mutex timerMutex;
    std::condition_variable timerCv;
    bool searchDone = false;
    std::thread timer;
    if (limitMs >= 0) {
        timer = std::thread([&] {
            std::unique_lock<std::mutex> lock(timerMutex);
            if (!timerCv.wait_until(lock, start + std::chrono::milliseconds(limitMs), [&] { return searchDone; }))
                m_stop = true;
        });
    }

    ChessEngine::Move best{};
    bool haveBest = false;
    if (legal.empty()) {
        Send(std::string("info depth 0 score ") + (inCheck ? "mate 0" : "cp 0"));
    } else {
        m_engine->Think(depth, m_stop, [&](const ChessEngine::Iteration& it) {
            if (!it.Completed) return;  // a cut-short iteration's result is not used
            best = it.Pv.empty() ? m_engine->BestMove() : it.Pv.front();
            haveBest = true;
            const long long ms = ElapsedMs(start);
            std::string info = "info depth " + std::to_string(it.Depth) + " score " + ScoreText(it.Score) +
                               " nodes " + std::to_string(it.Nodes) +
                               " nps " + std::to_string(it.Nodes * 1000 / std::uint64_t(std::max(ms, 1LL))) +
                               " time " + std::to_string(ms) + " pv";
            for (const auto& m : it.Pv) {
                info += ' ';
                info += MoveText(m);
            }
            Send(info);
        });
        if (!haveBest) {
            // Stopped before the first iteration ended: any legal move is better than none.
            best = legal.front();
            for (const auto& m : legal)
                if (m == m_engine->BestMove()) best = m;
        }
    }
    if (timer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(timerMutex);
            searchDone = true;
        }
        timerCv.notify_all();
        timer.join();
    }
    if (infinite) {
        // "go infinite" answers only after "stop" (or the end of input).
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_stop.load(); });
    }
    Send("bestmove " + (legal.empty() ? std::string("0000") : MoveText(best)));
}

// ---------------------------------------------------------------------------------------------
// perft, display, options

// Counted in the search thread, so that "stop" and "isready" are answered meanwhile.
void UciEngine::Perft(int depth) {
    m_engine->LoadPosition(GamePosition());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_infinite = false;
    }
    m_thread = std::thread([this, depth] {
        std::uint64_t total = 0;
        for (const auto& m : m_engine->LegalMoves()) {
            m_engine->DoMove(m);
            const std::uint64_t n = depth > 1 ? m_engine->Perft(depth - 1, &m_stop) : 1;
            m_engine->UndoMove();
            if (m_stop) break;
            total += n;
            Send(MoveText(m) + ": " + std::to_string(n));
        }
        if (m_stop) Send("info string perft stopped");
        Send("");
        Send("Nodes searched: " + std::to_string(total));
    });
}

void UciEngine::Display() {
    const EnginePosition pos = GamePosition();
    std::string text = "\n +---+---+---+---+---+---+---+---+\n";
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            text += " | ";
            text += pos.Board[row * 8 + col];
        }
        text += " | " + std::to_string(8 - row) + "\n +---+---+---+---+---+---+---+---+\n";
    }
    text += "   a   b   c   d   e   f   g   h\n\n";
    text += "Fen: " + ToFen(pos) + "\n";
    text += "Position: \"" + m_game->Position() + "\"\n";
    text += std::string("Side to move: ") + (pos.WhiteToMove ? "white" : "black") + "\n";
    std::string castle;
    if (pos.Castle & 1) castle += 'K';
    if (pos.Castle & 2) castle += 'Q';
    if (pos.Castle & 4) castle += 'k';
    if (pos.Castle & 8) castle += 'q';
    text += "Castling: " + (castle.empty() ? std::string("-") : castle) + "\n";
    text += "En passant: " + SquareText(pos.Ep) + "\n";
    text += "Legal moves:";
    for (int from = 1; from <= 64; ++from)
        for (int to = 1; to <= 64; ++to)
            if (m_game->IsLegalMove(Square(from), Square(to))) {
                text += ' ';
                text += SquareText(from - 1);
                text += SquareText(to - 1);
            }
    Send(text);
}

void UciEngine::SetOption(std::istringstream& in) {
    std::string token, name, value;
    in >> token;
    if (token != "name") {
        Send("info string setoption needs a name");
        return;
    }
    while (in >> token && token != "value") name += (name.empty() ? "" : " ") + token;
    std::getline(in >> std::ws, value);
    if (name == "Depth") {
        std::istringstream v(value);
        long long depth = 0;
        if (ReadNumber(v, depth) && depth >= 1 && depth <= MaxUciDepth) m_defaultDepth = int(depth);
        else Send("info string Depth must be a number from 1 to " + std::to_string(MaxUciDepth));
    } else {
        Send("info string no such option: " + name);
    }
}

}  // namespace velmora
