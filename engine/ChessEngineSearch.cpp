// ChessEngineSearch.cpp - iterative-deepening alpha-beta search with quiescence and move ordering.
#include "ChessEngine.h"

#include "ChessGame.h"

#include <cstring>
#include <utility>

namespace velmora {

namespace {
// Ordering scores and history counters wrap around like the 32-bit integers they are.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}
}  // namespace

void ChessEngine::Think(const ChessGame& game, const std::atomic<bool>& stopRequested) {
    LoadPosition(game);
    Think(game.SearchDepth(), stopRequested);
}

void ChessEngine::Think(int depth, const std::atomic<bool>& stopRequested, const IterationCallback& onIteration) {
    LoadPosition(m_root);
    m_stop = &stopRequested;
    m_nodes = 0;
    m_guardHits = 0;
    PrepareEval();
    std::memset(m_history, 0, sizeof m_history);
    m_followPv = true;
    for (int d = 1; d <= depth; ++d) {
        if (Halted()) break;
        m_followPv = true;
        const int score = Search(-MateScore, MateScore, d);
        if (onIteration) {
            Iteration it;
            it.Depth = d;
            it.Score = score;
            it.Nodes = m_nodes;
            it.Completed = !Halted();
            it.Pv.assign(m_pv[0], m_pv[0] + m_pvLength[0]);
            onIteration(it);
        }
    }
    m_stop = nullptr;
}

void ChessEngine::SetNodeLimit(std::uint64_t nodes) { m_nodeLimit = nodes ? nodes : ~std::uint64_t(0); }

void ChessEngine::SetRootMoves(std::vector<Move> moves) { m_rootMoves = std::move(moves); }

// The stop request, or the node limit passed: every node returns at once (and the move loops of
// the full-width search end at a stop), so the search unwinds in a few steps; its result is not
// used.
inline bool ChessEngine::Halted() const { return m_stop->load(std::memory_order_relaxed) || m_nodes > m_nodeLimit; }

// Only the chosen root moves stay in the root's list, in their order.
void ChessEngine::KeepRootMoves() {
    int end = m_firstMove[0];
    for (int i = m_firstMove[0]; i < m_listEnd[0]; ++i) {
        for (const Move& m : m_rootMoves) {
            if (m == m_list[i].M) {
                m_list[end++] = m_list[i];
                break;
            }
        }
    }
    m_listEnd[0] = end;
    m_firstMove[1] = end;
}

// A line that reached the end of the per-ply arrays or of the move list answers with the
// static evaluation.
int ChessEngine::GuardEval() {
    ++m_guardHits;
    m_listFull = false;
    m_listEnd[m_ply] = m_firstMove[m_ply];
    return Evaluate();
}

inline void ChessEngine::UpdatePv(Move m) {
    const int ply = m_ply;
    m_pv[ply][ply] = m;
    const int len = m_pvLength[ply + 1];
    for (int j = ply + 1; j < len; ++j) m_pv[ply][j] = m_pv[ply + 1][j];
    m_pvLength[ply] = len;
}

// The first entry of this ply's list with the from and to squares of the principal variation's
// move at this ply (whatever an earlier line left there) goes first.
void ChessEngine::SortPV() {
    m_followPv = false;
    const Move pv = m_pv[0][m_ply];
    const int end = m_listEnd[m_ply];
    for (int i = m_firstMove[m_ply]; i < end; ++i) {
        if (m_list[i].M.From == pv.From && m_list[i].M.To == pv.To) {
            m_followPv = true;
            m_list[i].Score = WrapAdd(m_list[i].Score, 10000000);
            return;
        }
    }
}

// One step of a lazy selection sort: the first entry with the highest score swaps with entry i.
inline void ChessEngine::PickMove(int i) {
    const int end = m_listEnd[m_ply];
    int best = i;
    std::int32_t bestScore = m_list[i].Score;
    for (int j = i + 1; j < end; ++j) {
        if (m_list[j].Score > bestScore) {
            best = j;
            bestScore = m_list[j].Score;
        }
    }
    std::swap(m_list[i], m_list[best]);
}

int ChessEngine::Search(int alpha, int beta, int depth) {
    ++m_nodes;
    if (Halted()) return 0;
    if (depth == 0) return Quiesce(alpha, beta);
    const int ply = m_ply;
    m_pvLength[ply] = ply;
    if (ply >= m_plyLimit - 1) return GuardEval();
    const bool inCheck = InCheck(m_side);
    if (inCheck) ++depth;
    Generate();
    if (m_listFull) return GuardEval();
    if (ply == 0 && !m_rootMoves.empty()) KeepRootMoves();
    if (m_followPv) SortPV();
    bool found = false;
    for (int i = m_firstMove[ply]; i < m_listEnd[ply]; ++i) {
        if (m_stop->load(std::memory_order_relaxed)) break;
        PickMove(i);
        const Move m = m_list[i].M;
        if (!DoMove(m)) continue;
        found = true;
        const int x = -Search(-beta, -alpha, depth - 1);
        UndoMove();
        if (x > alpha) {
            m_history[m.From][m.To] = WrapAdd(m_history[m.From][m.To], depth);
            if (x >= beta) return beta;
            alpha = x;
            UpdatePv(m);
        }
    }
    if (!found) return inCheck ? ply - MateScore : 0;
    return alpha;
}

// The stop request is looked at here too: in check every move is searched, without a bound on
// the line's length other than the per-ply arrays, which can take millions of nodes. Once it is
// set, every further node returns at once, so the loop below ends quickly without a look of its own.
int ChessEngine::Quiesce(int alpha, int beta) {
    ++m_nodes;
    if (Halted()) return 0;
    const int ply = m_ply;
    m_pvLength[ply] = ply;
    if (ply >= m_plyLimit - 1) return GuardEval();
    const bool inCheck = InCheck(m_side);
    if (inCheck) {
        Generate();
    } else {
        const int x = Evaluate();
        if (x >= beta) return beta;
        if (x > alpha) alpha = x;
        GenerateCaptures();
    }
    if (m_listFull) return GuardEval();
    if (m_followPv) SortPV();
    bool found = false;
    for (int i = m_firstMove[ply]; i < m_listEnd[ply]; ++i) {
        PickMove(i);
        const Move m = m_list[i].M;
        if (!DoMove(m)) continue;
        found = true;
        const int x = -Quiesce(-beta, -alpha);
        UndoMove();
        if (x > alpha) {
            if (x >= beta) return beta;
            alpha = x;
            UpdatePv(m);
        }
    }
    if (!found && inCheck) return ply - MateScore;
    return alpha;
}

}  // namespace velmora
