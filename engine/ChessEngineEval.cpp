// ChessEngineEval.cpp - the static evaluation: the per-search piece-square table and the score.
#include "ChessEngine.h"
#include "ChessEngineTables.h"

#include <bit>
#include <cstring>

namespace velmora {

using namespace engine_tables;

// Material plus placement for each colour, piece and square, fixed for a whole search: the king's
// table and the pawns' shelter bonus are chosen from the root position's material.
void ChessEngine::PrepareEval() {
    std::memset(m_pieceSquare, 0, sizeof m_pieceSquare);
    for (int sq = 0; sq < 64; ++sq) {
        for (int c = Light; c <= Dark; ++c) {
            const int t = c == Light ? sq : sq ^ 56;
            m_pieceSquare[c][Pawn][sq] = PawnTable[t] + 100;
            m_pieceSquare[c][Knight][sq] = MinorTable[t] + 300;
            m_pieceSquare[c][Bishop][sq] = MinorTable[t] + 300;
            m_pieceSquare[c][Rook][sq] = 500;
            m_pieceSquare[c][Queen][sq] = 900;
        }
    }
    for (int c = Light; c <= Dark; ++c) {
        const int o = c ^ 1;
        int opponent = 0;
        for (int p = Knight; p <= Queen; ++p) opponent += PieceValue[p] * std::popcount(m_byPiece[o][p]);
        const std::uint64_t kings = m_byPiece[c][King];
        // The shelter follows the last king in square order; without a king there is none.
        const int kingCol = kings ? (63 - std::countl_zero(kings)) & 7 : 3;
        for (int sq = 0; sq < 64; ++sq) {
            const int t = c == Light ? sq : sq ^ 56;
            if (opponent > 1400) {
                m_pieceSquare[c][King][sq] = KingMiddleTable[t];
                if (kingCol >= 5) m_pieceSquare[c][Pawn][sq] += KingSideShield[t];
                else if (kingCol <= 2) m_pieceSquare[c][Pawn][sq] += QueenSideShield[t];
            } else {
                m_pieceSquare[c][King][sq] = KingEndTable[t];
            }
        }
    }
    RecountEval();
}

// Score for the side to move: the piece-square sums kept by every board change, plus the pawn
// structure (doubled, isolated, passed) and rooks on files without own or any pawns, all of which
// depend only on the per-file pawn and rook counts and the pawns' piece-square sums per file.
int ChessEngine::Evaluate() const {
    int score[2] = {m_material[0], m_material[1]};
    for (int c = Light; c <= Dark; ++c) {
        const std::int32_t* own = m_pawnCount[c];
        const std::int32_t* opp = m_pawnCount[c ^ 1];
        int s = 0;
        for (int f = 1; f <= 8; ++f) {
            const int n = own[f];
            if (n) {
                if (n > 1) s -= 5 * n;
                if (!own[f - 1] && !own[f + 1]) {
                    s -= 20 * n;
                    if (!opp[f]) s -= 10 * n;
                }
                if (!opp[f - 1] && !opp[f] && !opp[f + 1]) s += 2 * m_pawnValue[c][f];
            }
            const int r = m_rookCount[c][f];
            if (r && !n) {
                s += 10 * r;
                if (!opp[f]) s += 5 * r;
            }
        }
        score[c] += s;
    }
    return score[m_side] - score[m_xside];
}

}  // namespace velmora
