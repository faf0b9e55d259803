// ChessEngineBoard.cpp - the engine's board: constant tables, loading a position, move generation,
// playing and taking back moves, attack detection, perft.
#include "ChessEngine.h"
#include "ChessEngineTables.h"

#include "ChessGame.h"

#include <bit>
#include <cstring>

namespace velmora {

using namespace engine_tables;

// Keeps the engine's board twice over: as per-square colour and piece bytes, and as bitboards by
// colour and by colour and piece. With their Eval flag set, Place, Remove and MovePiece also
// update the running piece-square sums in m_material. GenerateMoves appends pseudo-legal moves to
// the shared m_list, with each ply's slice running from m_firstMove[ply] to m_listEnd[ply]. DoMove
// saves state in m_undo[m_ply], advances the ply and uses UndoMove to reject a move that leaves
// the mover in check. UndoMove calls must mirror accepted DoMove calls in reverse order.
// LegalMoves and Perft walk a generated slice through this pair.
ChessEngine::ChessEngine() : m_structure(StructureEntries) { Clear(); }

void ChessEngine::ClearPv() {
    std::memset(m_pv, 0, sizeof m_pv);
    std::memset(m_pvLength, 0, sizeof m_pvLength);
}

void ChessEngine::SetLineLimits(int plies, int moves) {
    // Both limits are clamped into range: SetLineLimits(0, 5000) yields 2 plies and 4096
    // (MaxMoves) list entries.
    m_plyLimit = plies < 2 ? 2 : plies > MaxPly ? MaxPly : plies;
    m_moveLimit = moves < 1 ? 1 : moves > MaxMoves ? MaxMoves : moves;
}

// ---------------------------------------------------------------------------------------------
// Board state

void ChessEngine::Clear() {
    // memset fills bytes, which suits these one-byte arrays; every square then reads Empty (6) for
    // both colour and piece.
    std::memset(m_color, Empty, sizeof m_color);
    std::memset(m_piece, Empty, sizeof m_piece);
    std::memset(m_byColor, 0, sizeof m_byColor);
    std::memset(m_byPiece, 0, sizeof m_byPiece);
    m_occupied = 0;
    // With the board empty this leaves both piece-square sums at zero.
    RecountEval();
}

// Board changes keep the bitboards and (with Eval) the piece-square sums up to date.
template <bool Eval>
inline void ChessEngine::Place(int sq, int color, int piece) {
    // Place expects sq to be empty: the old piece's bits would otherwise stay set in its colour
    // and piece bitboards.
    const std::uint64_t bit = std::uint64_t(1) << sq;
    m_color[sq] = std::uint8_t(color);
    m_piece[sq] = std::uint8_t(piece);
    m_byColor[color] |= bit;
    m_byPiece[color][piece] |= bit;
    m_occupied |= bit;
    if (Eval) m_material[color] += m_pieceSquare[color][piece][sq];
}

template <bool Eval>
inline void ChessEngine::Remove(int sq) {
    const int color = m_color[sq];
    // Removing from an empty square changes nothing, so DoMove can clear the target of a quiet
    // move unconditionally.
    if (color == Empty) return;
    const int piece = m_piece[sq];
    const std::uint64_t bit = std::uint64_t(1) << sq;
    m_color[sq] = Empty;
    m_piece[sq] = Empty;
    m_byColor[color] &= ~bit;
    m_byPiece[color][piece] &= ~bit;
    m_occupied &= ~bit;
    if (Eval) m_material[color] -= m_pieceSquare[color][piece][sq];
}

// The piece on from goes to the empty square to.
template <bool Eval>
inline void ChessEngine::MovePiece(int from, int to) {
    const int color = m_color[from];
    const int piece = m_piece[from];
    // XOR flips the from bit off and the to bit on in one step; this only works while to is empty,
    // otherwise its existing bit would be cleared instead.
    const std::uint64_t bits = (std::uint64_t(1) << from) | (std::uint64_t(1) << to);
    m_color[to] = std::uint8_t(color);
    m_piece[to] = std::uint8_t(piece);
    m_color[from] = Empty;
    m_piece[from] = Empty;
    m_byColor[color] ^= bits;
    m_byPiece[color][piece] ^= bits;
    m_occupied ^= bits;
    // The sum changes by the table value at to minus the value at from, so it stays equal to what
    // RecountEval would compute.
    if (Eval) m_material[color] += m_pieceSquare[color][piece][to] - m_pieceSquare[color][piece][from];
}

// Rebuilds both sums over all 64 squares; it is needed whenever PrepareEval rewrites the table or
// Clear empties the board.
void ChessEngine::RecountEval() {
    m_material[0] = m_material[1] = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (m_color[sq] != Empty) m_material[m_color[sq]] += m_pieceSquare[m_color[sq]][m_piece[sq]][sq];
}

// The model's board: "B".."R" is white, "b".."r" black, the piece by the letter. A square whose
// letter names no piece is loaded empty, and so is a pawn standing on the rank it would promote
// on (a set-up the rules never produce); a castling right counts only while its king is at home.
void ChessEngine::LoadPosition(const EnginePosition& pos) {
    m_root = pos;
    Clear();
    for (int sq = 0; sq < 64; ++sq) {
        // A board string shorter than 64 characters leaves the missing squares empty.
        const char ch = sq < int(pos.Board.size()) ? pos.Board[sq] : ' ';
        int color = Empty;
        // This range also admits letters that name no piece, such as 'C'; the switch below leaves
        // those Empty and they are skipped.
        if (ch >= 'B' && ch <= 'R') color = Light;
        else if (ch >= 'b' && ch <= 'r') color = Dark;
        int piece = Empty;
        // Setting bit 0x20 folds ASCII capitals to lower case, so 'N' and 'n' both select Knight
        // while colour comes from the test above.
        switch (ch | 0x20) {
        case 'p': piece = Pawn; break;
        case 'n': piece = Knight; break;
        case 'b': piece = Bishop; break;
        case 'r': piece = Rook; break;
        case 'q': piece = Queen; break;
        case 'k': piece = King; break;
        default: break;
        }
        if (color == Empty || piece == Empty) continue;
        // A white pawn on 0..7 (rank 8) or a black pawn on 56..63 (rank 1) is not placed.
        if (piece == Pawn && ((color == Light && sq < 8) || (color == Dark && sq >= 56))) continue;
        Place<true>(sq, color, piece);
    }
    m_side = pos.WhiteToMove ? Light : Dark;
    m_xside = m_side ^ 1;
    m_castle = pos.Castle & 15;
    // Square 60 is e1 and 4 is e8: without that side's king there, both its rights (bits 1|2 or
    // 4|8) are cleared. The rooks' corners are not checked here.
    if (!(m_color[60] == Light && m_piece[60] == King)) m_castle &= ~3;
    if (!(m_color[4] == Dark && m_piece[4] == King)) m_castle &= ~12;
    // Only row 2 (rank 6) or row 5 (rank 3) is kept; for example 44 (e3) gives 44 >> 3 = 5. Any
    // other value becomes -1.
    const int epRow = pos.Ep >> 3;
    m_ep = (pos.Ep >= 0 && pos.Ep < 64 && (epRow == 2 || epRow == 5)) ? pos.Ep : -1;
    // The next generation then starts at the front of m_list, and the full-list flag starts clear.
    m_ply = 0;
    m_firstMove[0] = 0;
    m_listFull = false;
}

void ChessEngine::LoadPosition(const ChessGame& game) {
    EnginePosition pos;
    const auto& board = game.Board();
    // The model's board is read at index sq + 1 for engine square sq.
    for (int sq = 0; sq < 64; ++sq) pos.Board[sq] = board[sq + 1];
    pos.WhiteToMove = game.WhiteToMove();
    pos.Castle = game.CastlingAllowed() & 15;
    // Shifting down by one turns a model value of 0 into -1, the engine's value for none.
    pos.Ep = int(game.EnPassant()) - 1;
    LoadPosition(pos);
}

EnginePosition ChessEngine::Position() const {
    EnginePosition pos;
    static const char letters[2][7] = {{'P', 'N', 'B', 'R', 'Q', 'K', ' '}, {'p', 'n', 'b', 'r', 'q', 'k', ' '}};
    // This reflects the current board, including moves played since loading, not the stored
    // m_root.
    for (int sq = 0; sq < 64; ++sq) pos.Board[sq] = m_color[sq] == Empty ? ' ' : letters[m_color[sq]][m_piece[sq]];
    pos.WhiteToMove = m_side == Light;
    pos.Castle = m_castle;
    pos.Ep = m_ep;
    return pos;
}

// ---------------------------------------------------------------------------------------------
// Move generation

inline void ChessEngine::AddPromotions(int from, int to, int bits) {
    // Four entries are added in the order knight, bishop, rook, queen. The score 1000000 + 10 * p
    // puts the queen promotion (1000040) ahead of the others. If the list fills partway, the
    // remaining promotions are lost and m_listFull is set.
    for (int p = Knight; p <= Queen; ++p) {
        int& end = m_listEnd[m_ply];
        if (end >= m_moveLimit) [[unlikely]] {
            m_listFull = true;
            return;
        }
        Entry& e = m_list[end++];
        e.M = Move{std::uint8_t(from), std::uint8_t(to), std::uint8_t(p), std::uint8_t(bits | Promotion)};
        e.Score = 1000000 + 10 * p;
    }
}

inline void ChessEngine::AddMove(int from, int to, int bits) {
    // A pawn move landing on 0..7 for white or 56..63 for black becomes four promotion entries
    // instead of one.
    if ((bits & PawnMove) && (m_side == Light ? to <= 7 : to >= 56)) {
        AddPromotions(from, to, bits);
        return;
    }
    int& end = m_listEnd[m_ply];
    if (end >= m_moveLimit) [[unlikely]] {
        m_listFull = true;
        return;
    }
    Entry& e = m_list[end++];
    e.M = Move{std::uint8_t(from), std::uint8_t(to), 0, std::uint8_t(bits)};
    // Captures are ordered by victim, then by cheaper attacker: a pawn taking a queen scores
    // 1000000 + 40 - 0 = 1000040, a queen taking a pawn 1000000 + 0 - 4 = 999996. Quiet moves take
    // their history value.
    e.Score = (bits & Capture) ? 1000000 + 10 * m_piece[to] - m_piece[from] : m_history[from][to];
}

// A knight, bishop, rook, queen or king move: no promotion to consider.
inline void ChessEngine::AddPieceMove(int from, int to, bool capture) {
    int& end = m_listEnd[m_ply];
    if (end >= m_moveLimit) [[unlikely]] {
        m_listFull = true;
        return;
    }
    Entry& e = m_list[end++];
    e.M = Move{std::uint8_t(from), std::uint8_t(to), 0, std::uint8_t(capture ? Capture : 0)};
    e.Score = capture ? 1000000 + 10 * m_piece[to] - m_piece[from] : m_history[from][to];
}

// All pseudo-legal moves (or captures and promotions only) of the side to move, squares in
// order 0..63, each piece's directions in their fixed order, each ray outward.
template <bool CapturesOnly>
void ChessEngine::GenerateMoves() {
    const Tables_& t = Tables();
    // This ply's slice begins where the previous ply's ended, so the lists of the lines above stay
    // intact.
    m_listEnd[m_ply] = m_firstMove[m_ply];
    const int side = m_side;
    const int xside = m_xside;
    const std::uint64_t own = m_byColor[side];
    const std::uint64_t enemy = m_byColor[xside];
    // Knight and king moves may go to any square without an own piece, or in capture mode only to
    // enemy squares.
    const std::uint64_t stepTargets = CapturesOnly ? enemy : ~own;
    for (std::uint64_t pieces = own; pieces; pieces &= pieces - 1) {
        const int i = std::countr_zero(pieces);
        const int col = i & 7;
        switch (m_piece[i]) {
        case Pawn:
            if (side == Light) {
                // White pawns advance toward lower squares, so i - 9 and i - 7 are its diagonal
                // captures. The column tests stop a capture wrapping between files a and h.
                if (col != 0 && m_color[i - 9] == Dark) AddMove(i, i - 9, Capture | PawnMove);
                if (col != 7 && m_color[i - 7] == Dark) AddMove(i, i - 7, Capture | PawnMove);
                if (CapturesOnly) {
                    // Capture mode still adds a push from squares 8..15, since that push promotes.
                    if (i <= 15 && m_color[i - 8] == Empty) AddMove(i, i - 8, PawnMove);
                } else if (m_color[i - 8] == Empty) {
                    AddMove(i, i - 8, PawnMove);
                    // A double step needs the pawn on 48..55 and both squares ahead empty; the
                    // enclosing test has already checked the first of those squares.
                    if (i >= 48 && m_color[i - 16] == Empty) AddMove(i, i - 16, PawnMove | DoubleStep);
                }
            } else {
                if (col != 0 && m_color[i + 7] == Light) AddMove(i, i + 7, Capture | PawnMove);
                if (col != 7 && m_color[i + 9] == Light) AddMove(i, i + 9, Capture | PawnMove);
                if (CapturesOnly) {
                    if (i >= 48 && m_color[i + 8] == Empty) AddMove(i, i + 8, PawnMove);
                } else if (m_color[i + 8] == Empty) {
                    AddMove(i, i + 8, PawnMove);
                    if (i <= 15 && m_color[i + 16] == Empty) AddMove(i, i + 16, PawnMove | DoubleStep);
                }
            }
            break;
        case Knight:
        case King: {
            // Jump and step directions come in increasing square order, so the targets'
            // bit order is the directions' order.
            const std::uint64_t mask = m_piece[i] == Knight ? t.KnightMask[i] : t.KingMask[i];
            for (std::uint64_t b = mask & stepTargets; b; b &= b - 1) {
                const int to = std::countr_zero(b);
                AddPieceMove(i, to, (enemy >> to) & 1);
            }
            break;
        }
        default: {  // bishop, rook, queen
            if (CapturesOnly) {
                // No enemy on any of the piece's lines: nothing to take.
                const int p = m_piece[i];
                const std::uint64_t lines = p == Bishop ? t.DiagonalLines[i]
                                            : p == Rook ? t.StraightLines[i]
                                                        : t.DiagonalLines[i] | t.StraightLines[i];
                if (!(lines & enemy)) break;
            }
            const DirList& dirs = t.SliderDirs[m_piece[i]];
            for (int k = 0; k < dirs.Count; ++k) {
                const int d = dirs.Dir[k];
                if (CapturesOnly) {
                    // Only the first occupied square on each ray can be taken, so the ray is
                    // masked by occupancy and the nearest blocker is picked.
                    const std::uint64_t blockers = t.Ray[d][i] & m_occupied;
                    if (blockers) {
                        // For directions 0..3 the nearest blocker is the highest set bit, for the
                        // others the lowest, so the first four directions run toward lower
                        // squares.
                        const int to = d < 4 ? 63 - std::countl_zero(blockers) : std::countr_zero(blockers);
                        if (m_color[to] == xside) AddPieceMove(i, to, true);
                    }
                } else {
                    const std::int8_t* ray = t.RayList[d][i];
                    // Quiet generation walks the ray outward, adding empty squares and stopping at
                    // the first piece, which is added only when it belongs to the enemy.
                    for (int n = 0; n < t.RayLength[d][i]; ++n) {
                        const int to = ray[n];
                        const int c = m_color[to];
                        if (c == Empty) {
                            AddPieceMove(i, to, false);
                        } else {
                            if (c == xside) AddPieceMove(i, to, true);
                            break;
                        }
                    }
                }
            }
            break;
        }
        }
    }
    if (!CapturesOnly) {
        // Castling by the rights alone; DoMove tests the squares and attacks.
        if (side == Light) {
            // The targets are the king's destination squares: 62 (g1) and 58 (c1) for white, 6 and
            // 2 for black.
            if (m_castle & 1) AddMove(60, 62, Castling);
            if (m_castle & 2) AddMove(60, 58, Castling);
        } else {
            if (m_castle & 4) AddMove(4, 6, Castling);
            if (m_castle & 8) AddMove(4, 2, Castling);
        }
    }
    // En passant is added in both modes. For white with ep = 19 (d6), pawns are looked for on 26
    // (c5) and 28 (e5).
    if (m_ep != -1) {
        const int ep = m_ep;
        const int epCol = ep & 7;
        const int bits = Capture | EnPassantCapture | PawnMove;
        if (side == Light) {
            if (epCol != 0 && m_color[ep + 7] == Light && m_piece[ep + 7] == Pawn) AddMove(ep + 7, ep, bits);
            if (epCol != 7 && m_color[ep + 9] == Light && m_piece[ep + 9] == Pawn) AddMove(ep + 9, ep, bits);
        } else {
            if (epCol != 0 && m_color[ep - 9] == Dark && m_piece[ep - 9] == Pawn) AddMove(ep - 9, ep, bits);
            if (epCol != 7 && m_color[ep - 7] == Dark && m_piece[ep - 7] == Pawn) AddMove(ep - 7, ep, bits);
        }
    }
    // Marks where the next ply's slice begins; a deeper generation overwrites m_list from this
    // point on.
    m_firstMove[m_ply + 1] = m_listEnd[m_ply];
}

void ChessEngine::Generate() { GenerateMoves<false>(); }
void ChessEngine::GenerateCaptures() { GenerateMoves<true>(); }

std::vector<ChessEngine::Entry> ChessEngine::MoveList() const {
    // A copy of the current ply's slice; it is meaningful only after a generation at this ply.
    return std::vector<Entry>(m_list + m_firstMove[m_ply], m_list + m_listEnd[m_ply]);
}

// ---------------------------------------------------------------------------------------------
// Playing and taking back

bool ChessEngine::DoMove(Move m) {
    // The record sits at the current ply's slot. The sums are saved before the castling rook
    // moves, so an ordinary take-back restores them exactly.
    Undo& u = m_undo[m_ply];
    u.Material[0] = m_material[0];
    u.Material[1] = m_material[1];
    if (m.Bits & Castling) {
        // Castling is refused when in check, and below when any square between king and rook is
        // occupied or the king's crossing or landing square is attacked. On the queen side, 57 or
        // 1 must only be empty.
        if (InCheck(m_side)) return false;
        const int x = m_xside;
        int corner, rookTo;
        switch (m.To) {
        case 62:
            if (m_color[61] != Empty || m_color[62] != Empty || Attacked(61, x) || Attacked(62, x)) return false;
            corner = 63, rookTo = 61;
            break;
        case 58:
            if (m_color[57] != Empty || m_color[58] != Empty || m_color[59] != Empty || Attacked(58, x) ||
                Attacked(59, x))
                return false;
            corner = 56, rookTo = 59;
            break;
        case 6:
            if (m_color[5] != Empty || m_color[6] != Empty || Attacked(5, x) || Attacked(6, x)) return false;
            corner = 7, rookTo = 5;
            break;
        case 2:
            if (m_color[1] != Empty || m_color[2] != Empty || m_color[3] != Empty || Attacked(2, x) || Attacked(3, x))
                return false;
            corner = 0, rookTo = 3;
            break;
        default: return false;
        }
        // The rook's squares are rewritten whatever stood on the corner.
        Remove<true>(rookTo);
        Place<true>(rookTo, m_side, Rook);
        Remove<true>(corner);
    }
    u.M = m;
    // For castling and en passant the target square is empty, so Captured is Empty and UndoMove
    // puts nothing back there.
    u.Captured = m_piece[m.To];
    u.Castle = std::uint8_t(m_castle);
    u.Ep = std::int8_t(m_ep);
    ++m_ply;
    const Tables_& t = Tables();
    // Only the rights that both squares' mask entries keep survive the move.
    m_castle &= t.CastleMask[m.From] & t.CastleMask[m.To];
    // The en-passant square is the one the pawn passed over: white 52 -> 36 (e2-e4) gives 36 + 8 =
    // 44 (e3).
    m_ep = (m.Bits & DoubleStep) ? (m_side == Light ? m.To + 8 : m.To - 8) : -1;
    // Clearing the target first removes any captured piece and leaves the empty square that
    // MovePiece and Place expect.
    Remove<true>(m.To);
    if (m.Bits & Promotion) {
        Remove<true>(m.From);
        Place<true>(m.To, m_side, m.Promote);
    } else {
        MovePiece<true>(m.From, m.To);
    }
    // The pawn taken en passant stands one row behind the target from the mover's side: +8 for
    // white, -8 for black.
    if (m.Bits & EnPassantCapture) Remove<true>(m_side == Light ? m.To + 8 : m.To - 8);
    // After the swap the mover is m_xside, so the test below checks the mover's own king.
    std::swap(m_side, m_xside);
    if (InCheck(m_xside)) {
        // UndoMove expects the ply increment and side swap already done, so this returns the
        // board, rook included, to its state before the call.
        UndoMove();
        return false;
    }
    return true;
}

// An ordinary move (no castling, no en passant) takes back to exactly the board it was played on,
// so the piece-square sums saved with it are restored as they were. Castling and en passant put
// back a rook or a pawn whatever stood there before, so they count their changes piece by piece.
void ChessEngine::UndoMove() {
    // The steps run in mirror order: the side and ply are restored first, so m_side is the mover
    // again and m_undo[m_ply] is this move's record.
    std::swap(m_side, m_xside);
    --m_ply;
    const Undo& u = m_undo[m_ply];
    const Move m = u.M;
    m_castle = u.Castle;
    m_ep = u.Ep;
    if (!(m.Bits & (Castling | EnPassantCapture))) {
        if (m.Bits & Promotion) {
            Remove<false>(m.To);
            Place<false>(m.From, m_side, Pawn);
        } else {
            MovePiece<false>(m.To, m.From);
        }
        // After the swap the opponent is m_xside, so the captured piece returns in its colour.
        if (u.Captured != Empty) Place<false>(m.To, m_xside, u.Captured);
        m_material[0] = u.Material[0];
        m_material[1] = u.Material[1];
        return;
    }
    MovePiece<true>(m.To, m.From);
    if (u.Captured != Empty) Place<true>(m.To, m_xside, u.Captured);
    if (m.Bits & Castling) {
        int corner = 0, rookTo = 0;
        switch (m.To) {
        case 62: corner = 63, rookTo = 61; break;
        case 58: corner = 56, rookTo = 59; break;
        case 6: corner = 7, rookTo = 5; break;
        // Any other target is taken as 2 (c8), since DoMove accepts castling only to 62, 58, 6 or
        // 2.
        default: corner = 0, rookTo = 3; break;
        }
        Remove<true>(corner);
        Place<true>(corner, m_side, Rook);
        Remove<true>(rookTo);
    } else {
        // For a white capture on 19 (d6), the black pawn reappears on 27 (d5).
        const int sq = m_side == Light ? m.To + 8 : m.To - 8;
        Remove<true>(sq);
        Place<true>(sq, m_xside, Pawn);
    }
}

// ---------------------------------------------------------------------------------------------
// Attacks: looking outward from the target square.

bool ChessEngine::Attacked(int sq, int side) const {
    const Tables_& t = Tables();
    const std::uint64_t* bb = m_byPiece[side];
    // Pawns, knights and kings need no blocker test: a square set around sq is intersected with
    // that side's pieces of the kind.
    if (t.PawnAttackers[side][sq] & bb[Pawn]) return true;
    if (t.KnightMask[sq] & bb[Knight]) return true;
    if (t.KingMask[sq] & bb[King]) return true;
    const std::uint64_t diagonal = bb[Bishop] | bb[Queen];
    // Rays are scanned only when a bishop or queen lies somewhere on sq's diagonals. Each ray then
    // checks whether its first occupied square holds one.
    if (diagonal & t.DiagonalLines[sq]) {
        // Directions 0, 2, 5 and 7 serve as the diagonals here and 1, 3, 4 and 6 as the straight
        // lines below, matching the two line pre-tests.
        for (int d : {0, 2, 5, 7}) {
            const std::uint64_t blockers = t.Ray[d][sq] & m_occupied;
            if (!blockers) continue;
            const int b = d < 4 ? 63 - std::countl_zero(blockers) : std::countr_zero(blockers);
            if ((diagonal >> b) & 1) return true;
        }
    }
    const std::uint64_t straight = bb[Rook] | bb[Queen];
    if (straight & t.StraightLines[sq]) {
        for (int d : {1, 3, 4, 6}) {
            const std::uint64_t blockers = t.Ray[d][sq] & m_occupied;
            if (!blockers) continue;
            const int b = d < 4 ? 63 - std::countl_zero(blockers) : std::countr_zero(blockers);
            if ((straight >> b) & 1) return true;
        }
    }
    return false;
}

// The king of a colour is the first one in square order; a colour without a king is never in check.
bool ChessEngine::InCheck(int side) const {
    const std::uint64_t kings = m_byPiece[side][King];
    if (!kings) return false;
    return Attacked(std::countr_zero(kings), side ^ 1);
}

std::vector<ChessEngine::Move> ChessEngine::LegalMoves() {
    std::vector<Move> moves;
    Generate();
    // The bounds are read once. DoMove and UndoMove work at the next ply and do not touch this
    // slice.
    const int first = m_firstMove[m_ply], end = m_listEnd[m_ply];
    for (int i = first; i < end; ++i) {
        const Move m = m_list[i].M;
        if (DoMove(m)) {
            UndoMove();
            moves.push_back(m);
        }
    }
    return moves;
}

std::uint64_t ChessEngine::Perft(int depth, const std::atomic<bool>* stop) {
    if (depth <= 0) return 1;
    // A line at the ply limit, or one reached after a stop request, contributes zero leaves, so a
    // cut-short count comes out low.
    if (m_ply >= m_plyLimit - 1 || (stop && stop->load(std::memory_order_relaxed))) return 0;
    Generate();
    const int first = m_firstMove[m_ply], end = m_listEnd[m_ply];
    std::uint64_t leaves = 0;
    for (int i = first; i < end; ++i) {
        // A refused move was never played, so no UndoMove follows it.
        if (!DoMove(m_list[i].M)) continue;
        // At depth 1 each accepted move is a leaf and is counted without recursing.
        leaves += depth == 1 ? 1 : Perft(depth - 1, stop);
        UndoMove();
    }
    return leaves;
}

}  // namespace velmora
