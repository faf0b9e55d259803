// ChessEngineTables.h - the engine's constant tables: step masks, rays, castling masks and the
// evaluation's placement tables (internal to the engine).
#pragma once

#include <cstdint>

namespace velmora::engine_tables {

// Directions, in square steps: 0 = -9 (up-left), 1 = -8, 2 = -7, 3 = -1, 4 = +1, 5 = +7, 6 = +8,
// 7 = +9 (down-right). Up is toward rank 8 (square 0 is a8). Directions 0..3 decrease the square.
struct DirList {
    int Count = 0;
    int Dir[8] = {};
};

struct Tables_ {
    std::uint64_t KnightMask[64];
    std::uint64_t KingMask[64];
    std::uint64_t PawnAttackers[2][64];  // squares from which a pawn of that colour attacks the square
    std::uint64_t Ray[8][64];            // every square of a ray, the start excluded
    std::int8_t RayList[8][64][7];       // the same squares, outward
    std::int8_t RayLength[8][64];
    std::uint64_t DiagonalLines[64];
    std::uint64_t StraightLines[64];
    DirList SliderDirs[6];  // by piece code: bishop, rook and queen directions
    int CastleMask[64];
    constexpr Tables_();
};

// Built by the compiler: a constant, so reading it costs no start-up guard.
extern const Tables_ TablesData;
inline const Tables_& Tables() { return TablesData; }

// Placement tables of the evaluation, rank 8 first, from white's side.
extern const std::int32_t PawnTable[64];
extern const std::int32_t KingSideShield[64];
extern const std::int32_t QueenSideShield[64];
extern const std::int32_t MinorTable[64];
extern const std::int32_t KingMiddleTable[64];
extern const std::int32_t KingEndTable[64];
extern const std::int32_t PieceValue[6];

}  // namespace velmora::engine_tables
