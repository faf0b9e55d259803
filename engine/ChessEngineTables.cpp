// ChessEngineTables.cpp - builds the engine's constant tables and holds the placement tables.
#include "ChessEngineTables.h"

namespace velmora::engine_tables {

namespace {
// Entry d steps one row and one column, matching the header's numbering: d=0 is row-1, col-1, that
// is -9.
constexpr int RowStep[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int ColStep[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

constexpr bool OnBoard(int row, int col) { return row >= 0 && row < 8 && col >= 0 && col < 8; }
// The bit index equals the square number, so masks use the same a8=0 layout as the boards.
constexpr std::uint64_t Bit(int sq) { return std::uint64_t(1) << sq; }
}  // namespace

// Every array starts value-initialised to zero, which the |= accumulation below depends on.
constexpr Tables_::Tables_()
    : KnightMask{}, KingMask{}, PawnAttackers{}, Ray{}, RayList{}, RayLength{}, DiagonalLines{}, StraightLines{},
      SliderDirs{}, CastleMask{} {
    constexpr int knightRow[8] = {-2, -2, -1, -1, 1, 1, 2, 2};
    constexpr int knightCol[8] = {-1, 1, -2, 2, -2, 2, -1, 1};
    for (int sq = 0; sq < 64; ++sq) {
        const int row = sq >> 3, col = sq & 7;
        for (int k = 0; k < 8; ++k) {
            // Knight jumps and king steps that would leave the board are dropped, so a corner
            // square gets only two knight bits.
            if (OnBoard(row + knightRow[k], col + knightCol[k]))
                KnightMask[sq] |= Bit((row + knightRow[k]) * 8 + col + knightCol[k]);
            if (OnBoard(row + RowStep[k], col + ColStep[k]))
                KingMask[sq] |= Bit((row + RowStep[k]) * 8 + col + ColStep[k]);
        }
        for (int d = 0; d < 8; ++d) {
            // Each ray walks outward until it leaves the board, so n is at most 7, the size of
            // RayList's last dimension. For example, square 0 in direction 7 yields 9, 18, ..., 63
            // (n=7), and in direction 0 it yields none (n=0).
            int r = row + RowStep[d], c = col + ColStep[d], n = 0;
            while (OnBoard(r, c)) {
                Ray[d][sq] |= Bit(r * 8 + c);
                RayList[d][sq][n++] = std::int8_t(r * 8 + c);
                r += RowStep[d];
                c += ColStep[d];
            }
            RayLength[d][sq] = std::int8_t(n);
        }
        DiagonalLines[sq] = Ray[0][sq] | Ray[2][sq] | Ray[5][sq] | Ray[7][sq];
        StraightLines[sq] = Ray[1][sq] | Ray[3][sq] | Ray[4][sq] | Ray[6][sq];
        // A white pawn on sq attacks up-left and up-right, a black one down-left and down-right.
        if (row > 0 && col > 0) PawnAttackers[0][sq - 9] |= Bit(sq);
        // PawnAttackers[0][t] gets bit sq when a white pawn on sq attacks t. For example, a pawn
        // on e2 (52) sets bit 52 in entries 43 (d3) and 45 (f3).
        if (row > 0 && col < 7) PawnAttackers[0][sq - 7] |= Bit(sq);
        // A black pawn attacks sq+7 and sq+9, one row toward rank 1.
        if (row < 7 && col > 0) PawnAttackers[1][sq + 7] |= Bit(sq);
        if (row < 7 && col < 7) PawnAttackers[1][sq + 9] |= Bit(sq);
        // A value of 15 keeps all four castling bits; only the six home squares below clear any.
        CastleMask[sq] = 15;
    }
    // Only codes 2, 3 and 4 (bishop, rook, queen) get directions; the other codes keep Count 0.
    SliderDirs[2] = DirList{4, {0, 2, 5, 7}};
    SliderDirs[3] = DirList{4, {1, 3, 4, 6}};
    SliderDirs[4] = DirList{8, {0, 1, 2, 3, 4, 5, 6, 7}};
    // Each mask clears the rights its square takes part in, using ParseFen's bits. For example, a8
    // (0) gets 7, which clears q (8); e1 (60) gets 12, which clears K (1) and Q (2).
    CastleMask[0] = 7;
    CastleMask[4] = 3;
    CastleMask[7] = 11;
    CastleMask[56] = 13;
    CastleMask[60] = 12;
    CastleMask[63] = 14;
}

// constinit forces the constexpr constructor to build the table at compile time.
constinit const Tables_ TablesData{};

// The values are in piece-code order (pawn, knight, bishop, rook, queen, king), the same order
// SliderDirs uses for bishop 2, rook 3 and queen 4.
const std::int32_t PieceValue[6] = {100, 300, 300, 500, 900, 0};

// clang-format off
const std::int32_t PawnTable[64] = {
    0, 0,  0,  0,   0,   0,  0,  0,
    5, 10, 15, 20,  20,  15, 10, 5,
    4, 8,  12, 16,  16,  12, 8,  4,
    3, 6,  9,  12,  12,  9,  6,  3,
    2, 4,  6,  8,   8,   6,  4,  2,
    1, 2,  3,  4,   4,   3,  2,  1,
    0, 0,  0,  -20, -20, 0,  0,  0,
    0, 0,  0,  0,   0,   0,  0,  0};
// clang-format on

// clang-format off
const std::int32_t KingSideShield[64] = {
    0, 0, 0, 0, 0, 0,  0,  0,
    0, 0, 0, 0, 0, 0,  0,  0,
    0, 0, 0, 0, 0, 0,  0,  0,
    0, 0, 0, 0, 0, 0,  0,  0,
    0, 0, 0, 0, 0, 5,  5,  5,
    0, 0, 0, 0, 0, 10, 10, 10,
    0, 0, 0, 0, 0, 20, 20, 20,
    0, 0, 0, 0, 0, 0,  0,  0};
// clang-format on

// clang-format off
const std::int32_t QueenSideShield[64] = {
    0,  0,  0,  0, 0, 0, 0, 0,
    0,  0,  0,  0, 0, 0, 0, 0,
    0,  0,  0,  0, 0, 0, 0, 0,
    0,  0,  0,  0, 0, 0, 0, 0,
    5,  5,  5,  0, 0, 0, 0, 0,
    10, 10, 10, 0, 0, 0, 0, 0,
    20, 20, 20, 0, 0, 0, 0, 0,
    0,  0,  0,  0, 0, 0, 0, 0};
// clang-format on

// clang-format off
const std::int32_t MinorTable[64] = {
    -10, -10, -10, -10, -10, -10, -10, -10,
    -10, 0,   0,   0,   0,   0,   0,   -10,
    -10, 0,   5,   5,   5,   5,   0,   -10,
    -10, 0,   5,   10,  10,  5,   0,   -10,
    -10, 0,   5,   10,  10,  5,   0,   -10,
    -10, 0,   5,   5,   5,   5,   0,   -10,
    -10, 0,   0,   0,   0,   0,   0,   -10,
    -20, -20, -20, -20, -20, -20, -20, -20};
// clang-format on

// clang-format off
const std::int32_t KingMiddleTable[64] = {
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -10, 0,   10,  -20, 0,   -20, 10,  0};
// clang-format on

// clang-format off
const std::int32_t KingEndTable[64] = {
    -5, -5, -5, -5, -5, -5, -5, -5,
    -5, 0,  0,  0,  0,  0,  0,  -5,
    -5, 0,  5,  5,  5,  5,  0,  -5,
    -5, 0,  5,  10, 10, 5,  0,  -5,
    -5, 0,  5,  10, 10, 5,  0,  -5,
    -5, 0,  5,  5,  5,  5,  0,  -5,
    -5, 0,  0,  0,  0,  0,  0,  -5,
    -5, -5, -5, -5, -5, -5, -5, -5};
// clang-format on

}  // namespace velmora::engine_tables
