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

namespace {
// The files (bit 0 = file a) that hold any of the squares.
inline unsigned FilesOf(std::uint64_t squares) {
    squares |= squares >> 32;
    squares |= squares >> 16;
    squares |= squares >> 8;
    return unsigned(squares & 0xFF);
}

// The files holding two or more of the squares.
inline unsigned FilesWithTwo(std::uint64_t squares) {
    std::uint64_t above = squares >> 8;  // every square above one of them, on its file
    above |= above >> 8;
    above |= above >> 16;
    above |= above >> 32;
    return FilesOf(squares & above);
}
}  // namespace

// Score for the side to move: the piece-square sums kept by every board change, plus the pawn
// structure (doubled, isolated, passed) and rooks on files without own or any pawns. Those terms
// depend only on which files hold pawns and rooks, the per-file counts and the pawns'
// piece-square sums per file, so only the few files that score anything are visited.
int ChessEngine::Evaluate() const {
    int score[2] = {m_material[0], m_material[1]};
    const unsigned files[2] = {FilesOf(m_byPiece[0][Pawn]), FilesOf(m_byPiece[1][Pawn])};
    for (int c = Light; c <= Dark; ++c) {
        const unsigned own = files[c], opp = files[c ^ 1];
        const std::int32_t* count = m_pawnCount[c];
        int s = 0;
        const unsigned isolated = own & ~((own << 1) | (own >> 1));
        const unsigned doubled = FilesWithTwo(m_byPiece[c][Pawn]);
        for (unsigned b = isolated | doubled; b; b &= b - 1) {
            const int bit = std::countr_zero(b);
            const int n = count[bit + 1];
            if ((doubled >> bit) & 1) s -= 5 * n;
            if ((isolated >> bit) & 1) {
                s -= 20 * n;
                if (!((opp >> bit) & 1)) s -= 10 * n;
            }
        }
        for (unsigned b = own & ~(opp | (opp << 1) | (opp >> 1)) & 0xFF; b; b &= b - 1)
            s += 2 * m_pawnValue[c][std::countr_zero(b) + 1];
        for (unsigned b = FilesOf(m_byPiece[c][Rook]) & ~own; b; b &= b - 1) {
            const int bit = std::countr_zero(b);
            const int r = m_rookCount[c][bit + 1];
            s += 10 * r;
            if (!((opp >> bit) & 1)) s += 5 * r;
        }
        score[c] += s;
    }
    return score[m_side] - score[m_xside];
}

}  // namespace velmora
