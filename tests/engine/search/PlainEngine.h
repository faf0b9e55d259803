// PlainEngine.h - a deliberately plain mailbox engine (board scans, no incremental state) that
// the tests use as the oracle for the fast engine: same moves, same order, same nodes, same scores.
#pragma once

#include "ChessEngine.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace velmora::test {

// Shares the Move, Entry and Iteration types with ChessEngine. Its board is two 64-square arrays
// with a8 as 0 and h1 as 63, so white moves toward lower indices.
class PlainEngine {
public:
    using Move = ChessEngine::Move;
    using Entry = ChessEngine::Entry;
    using Iteration = ChessEngine::Iteration;
    // Light and Pawn share the value 0. Empty (6) marks an empty square in both the color and the
    // piece arrays.
    enum { Light = 0, Dark = 1, Empty = 6, Pawn = 0, Knight, Bishop, Rook, Queen, King };

    // Builds the 10x12 mailbox: board square sq maps to cell 21 + 10*row + column, so a8 is cell
    // 21 and h1 is cell 98. Every cell outside that block holds -1.
    PlainEngine() {
        // With two border rows and one border column on each side, any knight or king step from a
        // board cell stays inside 0..119 and lands on -1 when it leaves the board.
        for (int i = 0; i < 120; ++i) mailbox[i] = -1;
        for (int sq = 0; sq < 64; ++sq) {
            mailbox64[sq] = 21 + 10 * (sq / 8) + (sq % 8);
            mailbox[mailbox64[sq]] = sq;
            castleMask[sq] = 15;
        }
        // Each move ANDs the castling rights with the masks of both its squares. Bit 1 is white
        // king side, 2 white queen side, 4 black king side and 8 black queen side. A move touching
        // e1 (60) keeps 12, dropping both white rights; a capture landing on h8 (7) keeps 11,
        // dropping bit 4.
        castleMask[0] = 7, castleMask[4] = 3, castleMask[7] = 11;
        castleMask[56] = 13, castleMask[60] = 12, castleMask[63] = 14;
    }

    // Same reading as the engine's, including its treatment of impossible set-ups.
    void Load(const EnginePosition& pos) {
        // Loading goes through a ChessEngine so the square contents match it exactly. Side,
        // castling and en passant are taken from the engine's Position() rather than from pos.
        ChessEngine e;
        e.LoadPosition(pos);
        for (int sq = 0; sq < 64; ++sq) color[sq] = e.ColorAt(sq), piece[sq] = e.PieceAt(sq);
        EnginePosition p = e.Position();
        side = p.WhiteToMove ? Light : Dark;
        xside = side ^ 1;
        castle = p.Castle;
        ep = p.Ep;
        // Search starts at ply 0 with the move list beginning at index 0. Gen needs firstMove[ply]
        // set before it runs.
        ply = 0;
        firstMove[0] = 0;
    }

    void Generate() { Gen(false); }
    void GenerateCaptures() { Gen(true); }
    std::vector<Entry> MoveList() const { return {list + firstMove[ply], list + listEnd[ply]}; }

    // Flag bits, as AddMove builds them: 1 capture, 2 castle, 4 en passant, 8 double pawn push, 16
    // pawn move, 32 promotion. Moves arrive pseudo-legal, so the return value says whether the
    // move was legal; on false the board is as it was before.
    bool DoMove(Move m) {
        // Castling is checked before anything moves: the king must not be in check, the squares
        // between king and rook must be empty, and the squares the king crosses must not be
        // attacked. The rook moves here; the king moves below like any other piece, and its target
        // square is tested by the InCheck check afterwards.
        if (m.Bits & 2) {
            if (InCheck(side)) return false;
            int from, to;
            switch (m.To) {
            case 62:
                if (color[61] != Empty || color[62] != Empty || Attacked(61, xside) || Attacked(62, xside))
                    return false;
                from = 63, to = 61;
                break;
            case 58:
                if (color[57] != Empty || color[58] != Empty || color[59] != Empty || Attacked(58, xside) ||
                    Attacked(59, xside))
                    return false;
                from = 56, to = 59;
                break;
            case 6:
                if (color[5] != Empty || color[6] != Empty || Attacked(5, xside) || Attacked(6, xside)) return false;
                from = 7, to = 5;
                break;
            default:
                if (color[1] != Empty || color[2] != Empty || color[3] != Empty || Attacked(2, xside) ||
                    Attacked(3, xside))
                    return false;
                from = 0, to = 3;
                break;
            }
            color[to] = side, piece[to] = Rook;
            color[from] = Empty, piece[from] = Empty;
        }
        // Saved before the target is overwritten. For en passant the target is empty, so captured
        // is Empty and the taken pawn is rebuilt separately in UndoMove.
        undo[ply] = {m, piece[m.To], castle, ep};
        ++ply;
        castle &= castleMask[m.From] & castleMask[m.To];
        // The en-passant square is the one the pawn skipped: e2 (52) to e4 (36) gives 44, which is
        // e3; black's e7 (12) to e5 (28) gives 20, which is e6.
        ep = (m.Bits & 8) ? (side == Light ? m.To + 8 : m.To - 8) : -1;
        color[m.To] = side;
        // A promoting move puts its Promote piece (1 to 4, Knight to Queen) on the target instead
        // of the pawn.
        piece[m.To] = (m.Bits & 32) ? m.Promote : piece[m.From];
        color[m.From] = Empty, piece[m.From] = Empty;
        // The pawn taken en passant stands one row behind the target as seen from the mover: m.To
        // + 8 for white, m.To - 8 for black.
        if (m.Bits & 4) {
            const int sq = side == Light ? m.To + 8 : m.To - 8;
            color[sq] = Empty, piece[sq] = Empty;
        }
        std::swap(side, xside);
        // After the swap, xside is the side that just moved. Leaving its own king attacked makes
        // the move illegal, and UndoMove restores everything, including the rook of a castle.
        if (InCheck(xside)) {
            UndoMove();
            return false;
        }
        return true;
    }

    void UndoMove() {
        // Swapping first makes side the mover again, which every restore below depends on.
        std::swap(side, xside);
        --ply;
        const UndoEntry u = undo[ply];
        const Move m = u.m;
        castle = u.castle, ep = u.ep;
        color[m.From] = side;
        // A promotion is undone by putting a pawn back, since piece[m.To] holds the promoted
        // piece.
        piece[m.From] = (m.Bits & 32) ? int(Pawn) : piece[m.To];
        if (u.captured == Empty) color[m.To] = Empty, piece[m.To] = Empty;
        else color[m.To] = xside, piece[m.To] = u.captured;
        if (m.Bits & 2) {
            int from, to;
            switch (m.To) {
            case 62: from = 61, to = 63; break;
            case 58: from = 59, to = 56; break;
            case 6: from = 5, to = 7; break;
            default: from = 3, to = 0; break;
            }
            color[to] = side, piece[to] = Rook;
            color[from] = Empty, piece[from] = Empty;
        }
        if (m.Bits & 4) {
            const int sq = side == Light ? m.To + 8 : m.To - 8;
            color[sq] = xside, piece[sq] = Pawn;
        }
    }

    // Tells whether side s attacks sq by scanning every piece of s. Pawns are tested by their two
    // diagonal targets, with file guards against wrapping. Other pieces walk their offsets, and a
    // ray stops after the first occupied square, so an attack on an occupied square such as a king
    // still counts.
    bool Attacked(int sq, int s) const {
        for (int i = 0; i < 64; ++i) {
            if (color[i] != s) continue;
            if (piece[i] == Pawn) {
                if (s == Light) {
                    if ((i & 7) != 0 && i - 9 == sq) return true;
                    if ((i & 7) != 7 && i - 7 == sq) return true;
                } else {
                    if ((i & 7) != 0 && i + 7 == sq) return true;
                    if ((i & 7) != 7 && i + 9 == sq) return true;
                }
                continue;
            }
            const int p = piece[i];
            for (int j = 0; j < offsets[p]; ++j) {
                for (int n = i;;) {
                    n = mailbox[mailbox64[n] + offset[p][j]];
                    if (n == -1) break;
                    if (n == sq) return true;
                    if (color[n] != Empty) break;
                    if (!slide[p]) break;
                }
            }
        }
        return false;
    }

    // Uses the first king of s found; with no king it reports no check.
    bool InCheck(int s) const {
        for (int i = 0; i < 64; ++i)
            if (color[i] == s && piece[i] == King) return Attacked(i, s ^ 1);
        return false;
    }

    // Builds pieceSquare for the current board. Think calls it once at the root, so every node of
    // a search is scored with tables fitted to the root position. The tables are written from
    // Light's side, and Dark reads them at s ^ 56, the square mirrored across the middle.
    void PrepareEval() {
        // clang-format off
        static const int pawnTable[64] = {0, 0, 0, 0, 0, 0, 0, 0, 5, 10, 15, 20, 20, 15, 10, 5, 4, 8, 12, 16, 16, 12, 8, 4,
                                          3, 6, 9, 12, 12, 9, 6, 3, 2, 4, 6, 8, 8, 6, 4, 2, 1, 2, 3, 4, 4, 3, 2, 1,
                                          0, 0, 0, -20, -20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // clang-format on
        // clang-format off
        static const int minorTable[64] = {-10, -10, -10, -10, -10, -10, -10, -10, -10, 0, 0, 0, 0, 0, 0, -10,
                                           -10, 0, 5, 5, 5, 5, 0, -10, -10, 0, 5, 10, 10, 5, 0, -10,
                                           -10, 0, 5, 10, 10, 5, 0, -10, -10, 0, 5, 5, 5, 5, 0, -10,
                                           -10, 0, 0, 0, 0, 0, 0, -10, -20, -20, -20, -20, -20, -20, -20, -20};
        // clang-format on
        // clang-format off
        static const int kingEnd[64] = {-5, -5, -5, -5, -5, -5, -5, -5, -5, 0, 0, 0, 0, 0, 0, -5,
                                        -5, 0, 5, 5, 5, 5, 0, -5, -5, 0, 5, 10, 10, 5, 0, -5,
                                        -5, 0, 5, 10, 10, 5, 0, -5, -5, 0, 5, 5, 5, 5, 0, -5,
                                        -5, 0, 0, 0, 0, 0, 0, -5, -5, -5, -5, -5, -5, -5, -5, -5};
        // clang-format on
        auto kingMiddle = [](int t) {
            static const int rank1[8] = {-10, 0, 10, -20, 0, -20, 10, 0};
            // Seen from the own side, t < 48 is anywhere above the second rank (-40), 48..55 is
            // the second rank (-20), and the back rank takes its value per file.
            return t < 48 ? -40 : t < 56 ? -20 : rank1[t - 56];
        };
        auto shield = [](int t, bool kingSide) {
            const int row = t / 8, col = t % 8;
            // Pawns earn the shield bonus only on the king's wing (files f-h or a-c), and more the
            // nearer they stand: 20 on the second rank, 10 on the third, 5 on the fourth.
            if (kingSide ? col < 5 : col > 2) return 0;
            return row == 4 ? 5 : row == 5 ? 10 : row == 6 ? 20 : 0;
        };
        // Used only to total the opponent's pieces other than pawns and king. Above 1400 the king
        // gets the middle-game table: queen and two rooks (1900) is above, while queen and rook
        // (1400) is not, so the endgame table applies.
        static const int value[6] = {100, 300, 300, 500, 900, 0};
        std::memset(pieceSquare, 0, sizeof pieceSquare);
        for (int s = 0; s < 64; ++s) {
            for (int c = 0; c < 2; ++c) {
                const int t = c == Light ? s : s ^ 56;
                pieceSquare[c][Pawn][s] = pawnTable[t] + 100;
                pieceSquare[c][Knight][s] = pieceSquare[c][Bishop][s] = minorTable[t] + 300;
                pieceSquare[c][Rook][s] = 500;
                pieceSquare[c][Queen][s] = 900;
            }
        }
        for (int c = 0; c < 2; ++c) {
            int sum = 0, kingSq = -1;
            for (int s = 0; s < 64; ++s) {
                if (color[s] == (c ^ 1) && piece[s] >= Knight && piece[s] <= Queen) sum += value[piece[s]];
                if (color[s] == c && piece[s] == King) kingSq = s;
            }
            // Without a king, column 3 is used; it lies on neither wing, so no shield bonus is
            // added.
            const int kingCol = kingSq < 0 ? 3 : kingSq % 8;
            for (int s = 0; s < 64; ++s) {
                const int t = c == Light ? s : s ^ 56;
                if (sum > 1400) {
                    pieceSquare[c][King][s] = kingMiddle(t);
                    if (kingCol >= 5) pieceSquare[c][Pawn][s] += shield(t, true);
                    else if (kingCol <= 2) pieceSquare[c][Pawn][s] += shield(t, false);
                } else {
                    pieceSquare[c][King][s] = kingEnd[t];
                }
            }
        }
    }

    int Evaluate() {
        int score[2] = {0, 0};
        // pawnCount is indexed by file + 1, leaving columns 0 and 9 at zero so the neighbour
        // checks on the a and h files need no bounds test.
        std::memset(pawnCount, 0, sizeof pawnCount);
        for (int s = 0; s < 64; ++s) {
            if (color[s] == Empty) continue;
            if (piece[s] == Pawn) ++pawnCount[color[s]][s % 8 + 1];
            score[color[s]] += pieceSquare[color[s]][piece[s]][s];
        }
        for (int s = 0; s < 64; ++s) {
            if (color[s] == Empty) continue;
            const int c = color[s], o = c ^ 1, f = s % 8 + 1;
            if (piece[s] == Pawn) {
                // Each pawn on a file holding more than one own pawn pays 5, so a doubled pair
                // costs 10. An isolated pawn pays 20, or 30 if no enemy pawn shares its file.
                if (pawnCount[c][f] > 1) score[c] -= 5;
                if (pawnCount[c][f - 1] == 0 && pawnCount[c][f + 1] == 0) {
                    score[c] -= 20;
                    if (pawnCount[o][f] == 0) score[c] -= 10;
                }
                // A pawn with no enemy pawn on its own or the neighbouring files gains twice its
                // whole pieceSquare value, which already includes its 100 of material.
                if (pawnCount[o][f - 1] == 0 && pawnCount[o][f] == 0 && pawnCount[o][f + 1] == 0)
                    score[c] += 2 * pieceSquare[c][Pawn][s];
            } else if (piece[s] == Rook && pawnCount[c][f] == 0) {
                // A rook on a file without own pawns gains 10, and 5 more when the file has no
                // enemy pawns either.
                score[c] += 10;
                if (pawnCount[o][f] == 0) score[c] += 5;
            }
        }
        return score[side] - score[xside];
    }

    // Iterative deepening from depth 1 up to depth, reporting each iteration. nodes and history
    // are reset only here, so Iteration.Nodes is a running total and move ordering carries over
    // from one depth to the next.
    void Think(int depth, const std::atomic<bool>& stop, const std::function<void(const Iteration&)>& onIteration) {
        stopFlag = &stop;
        nodes = 0;
        PrepareEval();
        std::memset(history, 0, sizeof history);
        for (int d = 1; d <= depth; ++d) {
            if (stop) break;
            // Each iteration first walks the previous iteration's principal variation. SortPv
            // turns this off at the first ply where that line has no matching move.
            followPv = true;
            Iteration it;
            it.Depth = d;
            it.Score = Search(-10000, 10000, d);
            it.Nodes = nodes;
            it.Pv.assign(pv[0], pv[0] + pvLength[0]);
            onIteration(it);
        }
    }

    // Counts the leaf positions of the legal move tree. Moves that DoMove refuses are skipped
    // without being counted.
    std::uint64_t Perft(int depth) {
        if (depth == 0) return 1;
        Generate();
        std::uint64_t n = 0;
        for (int i = firstMove[ply]; i < listEnd[ply]; ++i) {
            if (!DoMove(list[i].M)) continue;
            n += Perft(depth - 1);
            UndoMove();
        }
        return n;
    }

    std::uint64_t nodes = 0;
    std::uint64_t guardHits = 0;
    // These limits cap the search depth and the shared move list. The per-ply arrays have 64
    // entries and list has 4096, so the limits must stay within those sizes.
    int plyLimit = 64;
    int moveLimit = 4096;

private:
    struct UndoEntry {
        Move m;
        int captured, castle, ep;
    };

    // Pseudo-legal generation into the shared list, starting at firstMove[ply]. In captures-only
    // mode it still adds pawn pushes onto the last rank, and en passant, so quiescence sees
    // promotions.
    void Gen(bool capturesOnly) {
        listEnd[ply] = firstMove[ply];
        for (int i = 0; i < 64; ++i) {
            if (color[i] != side) continue;
            if (piece[i] == Pawn) {
                if (side == Light) {
                    if ((i & 7) != 0 && color[i - 9] == Dark) AddMove(i, i - 9, 17);
                    if ((i & 7) != 7 && color[i - 7] == Dark) AddMove(i, i - 7, 17);
                    if (!capturesOnly && color[i - 8] == Empty) {
                        AddMove(i, i - 8, 16);
                        // A double push is made only from the starting rank (index 48 and up for
                        // white, 15 and below for black) and only when both squares ahead are
                        // empty.
                        if (i >= 48 && color[i - 16] == Empty) AddMove(i, i - 16, 24);
                    }
                    if (capturesOnly && i <= 15 && color[i - 8] == Empty) AddMove(i, i - 8, 16);
                } else {
                    if ((i & 7) != 0 && color[i + 7] == Light) AddMove(i, i + 7, 17);
                    if ((i & 7) != 7 && color[i + 9] == Light) AddMove(i, i + 9, 17);
                    if (!capturesOnly && color[i + 8] == Empty) {
                        AddMove(i, i + 8, 16);
                        if (i <= 15 && color[i + 16] == Empty) AddMove(i, i + 16, 24);
                    }
                    if (capturesOnly && i >= 48 && color[i + 8] == Empty) AddMove(i, i + 8, 16);
                }
                continue;
            }
            const int p = piece[i];
            for (int j = 0; j < offsets[p]; ++j) {
                for (int n = i;;) {
                    n = mailbox[mailbox64[n] + offset[p][j]];
                    if (n == -1) break;
                    if (color[n] != Empty) {
                        if (color[n] == xside) AddMove(i, n, 1);
                        break;
                    }
                    if (!capturesOnly) AddMove(i, n, 0);
                    if (!slide[p]) break;
                }
            }
        }
        // Castling is offered on the rights alone; DoMove checks the empty and attacked squares.
        if (!capturesOnly) {
            if (side == Light) {
                if (castle & 1) AddMove(60, 62, 2);
                if (castle & 2) AddMove(60, 58, 2);
            } else {
                if (castle & 4) AddMove(4, 6, 2);
                if (castle & 8) AddMove(4, 2, 2);
            }
        }
        if (ep != -1) {
            if (side == Light) {
                // An en-passant capturer stands beside the pawn that moved, one row behind ep as
                // seen from the mover. The file test keeps the diagonal from wrapping to the other
                // edge.
                if ((ep & 7) != 0 && color[ep + 7] == Light && piece[ep + 7] == Pawn) AddMove(ep + 7, ep, 21);
                if ((ep & 7) != 7 && color[ep + 9] == Light && piece[ep + 9] == Pawn) AddMove(ep + 9, ep, 21);
            } else {
                if ((ep & 7) != 0 && color[ep - 9] == Dark && piece[ep - 9] == Pawn) AddMove(ep - 9, ep, 21);
                if ((ep & 7) != 7 && color[ep - 7] == Dark && piece[ep - 7] == Pawn) AddMove(ep - 7, ep, 21);
            }
        }
        // The next ply's list starts where this one ends, so a child's generation never overwrites
        // the parent's moves.
        firstMove[ply + 1] = listEnd[ply];
    }

    // A pawn move reaching the far rank becomes four moves, Knight to Queen, scored 1000010 to
    // 1000040 so the queen comes first. Captures score 1000000 + 10*victim - attacker: a pawn
    // taking a queen gives 1000040, a queen taking a pawn 999996. Quiet moves take their history
    // count.
    void AddMove(int from, int to, int bits) {
        if ((bits & 16) && (side == Light ? to <= 7 : to >= 56)) {
            for (int p = 1; p <= 4; ++p)
                Push({Move{uint8_t(from), uint8_t(to), uint8_t(p), uint8_t(bits | 32)}, 1000000 + 10 * p});
            return;
        }
        Push({Move{uint8_t(from), uint8_t(to), 0, uint8_t(bits)},
              (bits & 1) ? 1000000 + 10 * piece[to] - piece[from] : history[from][to]});
    }
    // When the shared list is full, the entry is dropped and full is set. Search and Quiesce then
    // answer with Guard instead of searching an incomplete list.
    void Push(Entry e) {
        if (listEnd[ply] >= moveLimit) {
            full = true;
            return;
        }
        list[listEnd[ply]++] = e;
    }

    // Clears full so the next generation can try again.
    int Guard() {
        ++guardHits;
        full = false;
        return Evaluate();
    }

    // Fail-hard negamax alpha-beta: a cutoff returns beta itself. Being in check adds one ply of
    // depth. With no legal move it returns 0 for stalemate, or ply - 10000 when in check: mate at
    // ply 1 gives -9999 and mate at ply 3 gives -9997, so the shorter mate is preferred.
    int Search(int alpha, int beta, int depth) {
        ++nodes;
        if (*stopFlag) return 0;
        if (depth == 0) return Quiesce(alpha, beta);
        // Resets this ply's principal variation to empty before any early return, so NewPv at the
        // parent copies nothing stale.
        pvLength[ply] = ply;
        if (ply >= plyLimit - 1) return Guard();
        const bool inCheck = InCheck(side);
        if (inCheck) ++depth;
        Generate();
        if (full) return Guard();
        if (followPv) SortPv();
        bool found = false;
        for (int i = firstMove[ply]; i < listEnd[ply]; ++i) {
            if (*stopFlag) break;
            Pick(i);
            const Move m = list[i].M;
            if (!DoMove(m)) continue;
            found = true;
            const int x = -Search(-beta, -alpha, depth - 1);
            UndoMove();
            if (x > alpha) {
                // History grows by the remaining depth for every move that raises alpha, cutoffs
                // included, and it orders quiet moves in later generations.
                history[m.From][m.To] += depth;
                if (x >= beta) return beta;
                alpha = x;
                NewPv(m);
            }
        }
        if (!found) return inCheck ? ply - 10000 : 0;
        return alpha;
    }

    // Out of check, the static score stands in as a lower bound and only captures and promotions
    // are tried. In check, every move is generated and no such bound is taken, so mate is still
    // found.
    int Quiesce(int alpha, int beta) {
        ++nodes;
        pvLength[ply] = ply;
        if (ply >= plyLimit - 1) return Guard();
        const bool inCheck = InCheck(side);
        if (inCheck) {
            Generate();
        } else {
            const int x = Evaluate();
            if (x >= beta) return beta;
            if (x > alpha) alpha = x;
            GenerateCaptures();
        }
        if (full) return Guard();
        if (followPv) SortPv();
        bool found = false;
        for (int i = firstMove[ply]; i < listEnd[ply]; ++i) {
            Pick(i);
            const Move m = list[i].M;
            if (!DoMove(m)) continue;
            found = true;
            const int x = -Quiesce(-beta, -alpha);
            UndoMove();
            if (x > alpha) {
                if (x >= beta) return beta;
                alpha = x;
                NewPv(m);
            }
        }
        if (!found && inCheck) return ply - 10000;
        return alpha;
    }

    // The principal variation is kept as a triangle: row ply gets this move followed by the
    // child's line from row ply + 1.
    void NewPv(Move m) {
        pv[ply][ply] = m;
        for (int j = ply + 1; j < pvLength[ply + 1]; ++j) pv[ply][j] = pv[ply + 1][j];
        pvLength[ply] = pvLength[ply + 1];
    }
    // Looks for the move the previous iteration played at this ply, matched by From and To. The
    // bonus of 10000000 lifts it above every other score, and finding none ends PV following.
    void SortPv() {
        followPv = false;
        for (int i = firstMove[ply]; i < listEnd[ply]; ++i) {
            if (list[i].M.From == pv[0][ply].From && list[i].M.To == pv[0][ply].To) {
                followPv = true;
                list[i].Score += 10000000;
                return;
            }
        }
    }
    // One selection-sort step: the highest-scoring remaining move is swapped into position i. On
    // ties the earlier move stays, since the comparison is strict.
    void Pick(int i) {
        int best = i;
        for (int j = i + 1; j < listEnd[ply]; ++j)
            if (list[j].Score > list[best].Score) best = j;
        std::swap(list[i], list[best]);
    }

    // Per piece: the number of directions, whether it slides, and the mailbox steps. Pawns have
    // none here since they are handled apart; -10 is one row toward rank 8 and -1 one column
    // toward the a file.
    static constexpr int offsets[6] = {0, 8, 4, 4, 8, 8};
    static constexpr bool slide[6] = {false, false, true, true, true, false};
    // clang-format off
    static constexpr int offset[6][8] = {{0}, {-21, -19, -12, -8, 8, 12, 19, 21}, {-11, -9, 9, 11},
                                         {-10, -1, 1, 10}, {-11, -10, -9, -1, 1, 9, 10, 11}, {-11, -10, -9, -1, 1, 9, 10, 11}};
    // clang-format on
    int mailbox[120];
    int mailbox64[64];
    int castleMask[64];
    // color holds Light, Dark or Empty for each square, and piece holds a piece type or Empty.
    int color[64], piece[64];
    int side = Light, xside = Dark, castle = 0, ep = -1, ply = 0;
    // One list shared by all plies, sliced per ply by firstMove and listEnd.
    Entry list[4096];
    int firstMove[64] = {}, listEnd[64] = {};
    bool full = false;
    UndoEntry undo[64];
    int history[64][64] = {};
    Move pv[64][64] = {};
    int pvLength[64] = {};
    bool followPv = false;
    int pieceSquare[2][6][64] = {};
    int pawnCount[2][10] = {};
    // Points to Think's stop argument and is read by Search; it is set only once Think runs.
    const std::atomic<bool>* stopFlag = nullptr;
};

}  // namespace velmora::test
