// ChessEngineEval.cpp - the static evaluation: the per-search piece-square table and the score.
#include "ChessEngine.h"
#include "ChessEngineTables.h"

#include <algorithm>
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
    std::fill(m_structure.begin(), m_structure.end(), StructureEntry{});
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

// Every square of the files in the mask.
inline std::uint64_t SquaresOf(unsigned files) { return (files & 0xFF) * 0x0101010101010101ull; }
}  // namespace

// The pawn structure (doubled, isolated, passed) and rooks on files without own or any pawns,
// for one colour. Only the pawns and rooks on files that score are visited.
int ChessEngine::Structure(int c) const {
    const std::uint64_t pawns = m_byPiece[c][Pawn];
    const unsigned own = FilesOf(pawns), opp = FilesOf(m_byPiece[c ^ 1][Pawn]);
    int s = 0;
    for (std::uint64_t b = pawns & SquaresOf(FilesWithTwo(pawns)); b; b &= b - 1) s -= 5;
    const unsigned isolated = own & ~((own << 1) | (own >> 1));
    for (std::uint64_t b = pawns & SquaresOf(isolated); b; b &= b - 1) s -= 20;
    for (std::uint64_t b = pawns & SquaresOf(isolated & ~opp); b; b &= b - 1) s -= 10;
    const std::int32_t* pawnSquare = m_pieceSquare[c][Pawn];
    for (std::uint64_t b = pawns & SquaresOf(~(opp | (opp << 1) | (opp >> 1))); b; b &= b - 1)
        s += 2 * pawnSquare[std::countr_zero(b)];
    const std::uint64_t rooks = m_byPiece[c][Rook];
    for (std::uint64_t b = rooks & SquaresOf(~own); b; b &= b - 1) s += 10;
    for (std::uint64_t b = rooks & SquaresOf(~(own | opp)); b; b &= b - 1) s += 5;
    return s;
}

// Score for the side to move: the piece-square sums kept by every board change plus the
// structure terms, looked up by the placement of pawns and rooks.
int ChessEngine::Evaluate() const {
    const std::uint64_t pw = m_byPiece[Light][Pawn], pb = m_byPiece[Dark][Pawn];
    const std::uint64_t rw = m_byPiece[Light][Rook], rb = m_byPiece[Dark][Rook];
    const std::uint64_t hash = pw * 0x9E3779B97F4A7C15ull ^ pb * 0xC2B2AE3D27D4EB4Full ^ rw * 0x165667B19E3779F9ull ^
                               rb * 0xD6E8FEB86659FD93ull;
    StructureEntry& e = m_structure[hash >> 51];
    if (e.Pawns[0] != pw || e.Pawns[1] != pb || e.Rooks[0] != rw || e.Rooks[1] != rb) {
        e.Pawns[0] = pw, e.Pawns[1] = pb, e.Rooks[0] = rw, e.Rooks[1] = rb;
        e.Score = Structure(Light) - Structure(Dark);
    }
    const int white = m_material[Light] - m_material[Dark] + e.Score;
    return m_side == Light ? white : -white;
}

}  // namespace velmora
