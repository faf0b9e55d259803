// ChessGame.cpp - the model of one game: board state, move rules, game-state detection and history.
#include "ChessGame.h"

#include <cctype>
#include <cstdlib>

namespace velmora {

const char* const InitialPosition =
    "rnbqkbnr"
    "pppppppp"
    "        "
    "        "
    "        "
    "        "
    "PPPPPPPP"
    "RNBQKBNR";

namespace {

constexpr char Blank = ' ';
constexpr char Filler = ' ';  // Board()[0] belongs to no square

bool OnBoard(int sq) { return sq >= 1 && sq <= 64; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Material that can force mate: a side whose sum stays below 5 cannot mate on its own.
int MaterialCount(char c) {
    switch (Upper(c)) {
    case 'P':
    case 'R':
    case 'Q': return 5;
    case 'B': return 3;
    case 'N': return 2;
    default: return 0;
    }
}

const MoveInfo EmptySlot{};

}  // namespace

// --- square and piece helpers ---------------------------------------------------------------

int FileOf(Square sq) { return (int(sq) - 1) % 8 + 1; }
int RankOf(Square sq) { return 8 - (int(sq) - 1) / 8; }

Square SquareOf(int file, int rank) {
    if (file < 1 || file > 8 || rank < 1 || rank > 8) return None;
    return Square((8 - rank) * 8 + file);
}

int PieceColor(char c) {
    if (c >= 'B' && c <= 'R') return 1;
    if (c >= 'b' && c <= 'r') return 0;
    return -1;
}

std::string SquareName(Square sq) {
    if (!OnBoard(sq)) return {};
    return {char('A' + FileOf(sq) - 1), char('0' + RankOf(sq))};
}

namespace {

// Whether the king of one side stands attacked on a board; a missing black king counts as
// attacked, a missing white one not.
bool KingAttackedOn(const std::array<char, 66>& b, bool whiteKing) {
    const char king = whiteKing ? 'K' : 'k';
    Square ks = None;
    for (int i = 1; i <= 64; ++i)
        if (b[i] == king) {
            ks = Square(i);
            break;
        }
    if (ks == None) return !whiteKing;

    const char pawn = whiteKing ? 'p' : 'P';
    const char knight = whiteKing ? 'n' : 'N';
    const char bishop = whiteKing ? 'b' : 'B';
    const char rook = whiteKing ? 'r' : 'R';
    const char queen = whiteKing ? 'q' : 'Q';
    const char enemyKing = whiteKing ? 'k' : 'K';
    const int f = FileOf(ks), r = RankOf(ks);

    const int pawnRank = whiteKing ? r + 1 : r - 1;
    for (int df : {-1, 1}) {
        const Square s = SquareOf(f + df, pawnRank);
        if (s != None && b[s] == pawn) return true;
    }
    static const int jumps[8][2] = {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2}};
    for (const auto& j : jumps) {
        const Square s = SquareOf(f + j[0], r + j[1]);
        if (s != None && b[s] == knight) return true;
    }
    auto rayHits = [&](int df, int dr, char slider) {
        for (int d = 1; d <= 7; ++d) {
            const Square s = SquareOf(f + df * d, r + dr * d);
            if (s == None) return false;
            const char c = b[s];
            if (c == Blank) continue;
            return c == slider || c == queen || (c == enemyKing && d == 1);
        }
        return false;
    };
    static const int diagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& d : diagonals)
        if (rayHits(d[0], d[1], bishop)) return true;
    static const int straights[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : straights)
        if (rayHits(d[0], d[1], rook)) return true;
    return false;
}

// The square of the pawn a move takes en passant, or None when the move is no such capture.
Square EnPassantVictim(const std::array<char, 66>& b, Square from, Square to, Square enPassant) {
    if (to == None || to != enPassant || FileOf(from) == FileOf(to)) return None;
    const char pawn = b[from];
    Square taken = None;
    if (pawn == 'P' && RankOf(to) == 6 && RankOf(from) == 5) taken = SquareOf(FileOf(to), 5);
    if (pawn == 'p' && RankOf(to) == 3 && RankOf(from) == 4) taken = SquareOf(FileOf(to), 4);
    if (taken == None || b[taken] != (pawn == 'P' ? 'p' : 'P')) return None;
    return taken;
}

// The en-passant square as far as it tells positions apart: kept only when the side to move
// can really take there (a pawn beside the one that passed, its king safe afterwards).
Square TakeableEnPassant(const std::array<char, 66>& b, bool whiteToMove, Square enPassant) {
    if (enPassant == None) return None;
    const int fromRank = whiteToMove ? 5 : 4;
    for (int df : {-1, 1}) {
        const Square from = SquareOf(FileOf(enPassant) + df, fromRank);
        if (from == None || b[from] != (whiteToMove ? 'P' : 'p')) continue;
        const Square taken = EnPassantVictim(b, from, enPassant, enPassant);
        if (taken == None) continue;
        std::array<char, 66> after = b;
        after[taken] = Blank;
        after[enPassant] = after[from];
        after[from] = Blank;
        if (!KingAttackedOn(after, whiteToMove)) return enPassant;
    }
    return None;
}

std::array<char, 66> BoardOf(const std::string& position) {
    std::array<char, 66> b{};
    b.fill(Blank);
    b[65] = '\0';
    for (std::size_t i = 0; i < 64 && i < position.size(); ++i) b[i + 1] = position[i];
    return b;
}
}  // namespace

// --- construction and properties ------------------------------------------------------------

ChessGame::ChessGame() {
    m_board[0] = Filler;
    for (int i = 1; i <= 64; ++i) m_board[i] = InitialPosition[i - 1];
    m_board[65] = '\0';
    m_history.resize(256);
    RecordStartIfUnplayed();
}

std::string ChessGame::Position() const {
    std::string s;
    s.reserve(64);
    for (int i = 1; i <= 64 && m_board[i] != '\0'; ++i) s.push_back(m_board[i]);
    return s;
}

void ChessGame::SetPosition(const std::string& value) {
    StopThinking();
    for (int i = 1; i <= 64; ++i) m_board[i] = Blank;
    const std::size_t n = value.size() < 64 ? value.size() : 64;
    static const std::string accepted = " PNBRQKpnbrqk";
    for (std::size_t i = 0; i < n; ++i) {
        const char c = value[i];
        if (c == '\0') break;
        if (accepted.find(c) != std::string::npos) m_board[i + 1] = c;
    }
    std::string lower;
    for (char c : value) lower.push_back(Lower(c));
    if (lower == "init" || lower == "newgame")
        for (int i = 1; i <= 64; ++i) m_board[i] = InitialPosition[i - 1];
    RecordStartIfUnplayed();
    if (m_hooks) m_hooks->Repaint();
}

void ChessGame::SetWhiteToMove(bool value) {
    StopThinking();
    m_whiteToMove = value;
    RecordStartIfUnplayed();
}

void ChessGame::SetEnPassant(Square value) {
    if (!((value >= A6 && value <= H6) || (value >= A3 && value <= H3))) return;
    StopThinking();
    m_enPassant = value;
    RecordStartIfUnplayed();
}

void ChessGame::SetCastlingAllowed(CastleSet value) {
    m_castling = value;
    RecordStartIfUnplayed();
}

void ChessGame::SetSearchDepth(int value) { m_searchDepth = value < 1 ? 1 : value > 8 ? 8 : value; }

void ChessGame::SetComputerPlaysWhite(bool value) {
    StopThinking();
    m_computerPlaysWhite = value;
    StartThinking();
}

void ChessGame::SetComputerPlaysBlack(bool value) {
    StopThinking();
    m_computerPlaysBlack = value;
    StartThinking();
}

bool ChessGame::ComputerToMove() const { return m_whiteToMove ? m_computerPlaysWhite : m_computerPlaysBlack; }

// --- lifecycle --------------------------------------------------------------------------------

void ChessGame::StopThinking() {
    if (m_hooks) m_hooks->HaltEngine();
    m_engineHalted = true;
}

void ChessGame::StartThinking() {
    if (m_hooks) m_hooks->StartThinking();
}

void ChessGame::ResetGame() {
    StopThinking();
    ++m_gameSerial;
    for (int i = 1; i <= 64; ++i) m_board[i] = InitialPosition[i - 1];
    m_board[65] = '\0';
    m_whiteToMove = true;
    m_currentMove = 1;
    m_lastMove = 1;
    m_lastWhite = true;
    m_enPassant = None;
    m_castling = AllCastling;
    m_startMove = 1;
    m_startWhite = true;
    RecordStartIfUnplayed();
}

void ChessGame::NewGame() {
    ResetGame();
    if (m_hooks) m_hooks->Repaint();
}

void ChessGame::PromotePawn(Square sq) {
    if (!OnBoard(sq)) return;
    const int rank = RankOf(sq);
    if (rank == 8 || rank == 1) {
        char c = rank == 8 ? Upper(m_promotionPiece) : static_cast<char>(Upper(m_promotionPiece) + 32);
        // A NUL would end the position string early; it is no piece, so a queen is put there.
        if (c == '\0') c = rank == 8 ? 'Q' : 'q';
        m_board[sq] = c;
    }
    if (m_hooks) {
        m_hooks->DrawSquare(sq);
        m_hooks->DrawPiece(sq, m_board[sq]);
        m_hooks->DrawGridLines();
    }
}

// --- history bookkeeping --------------------------------------------------------------------

// Writes the position, castling rights and en-passant square of the current moment into its
// slot (the history grows as needed) and returns the slot for the half-move played from it.
MoveInfo& ChessGame::RecordCurrentMoment() {
    if (m_currentMove > int(m_history.size())) m_history.resize(std::size_t(m_currentMove) + 64);
    MoveInfo& slot = m_history[std::size_t(m_currentMove - 1)][m_whiteToMove ? 0 : 1];
    slot.PositionText = Position();
    slot.Castling = m_castling;
    slot.EnPassant = m_enPassant;
    return slot;
}

const MoveInfo& ChessGame::HistorySlot(int moveNo, bool whiteToMove) const {
    if (moveNo < 1 || moveNo > int(m_history.size())) return EmptySlot;
    return m_history[std::size_t(moveNo - 1)][whiteToMove ? 0 : 1];
}

bool ChessGame::NoMovePlayed() const { return m_lastMove == m_startMove && m_lastWhite == m_startWhite; }

// While the game has no move yet, the current moment is where it starts: setting up the side
// to move or the position moves the start there, so that the list, stepping back and the
// repetition count see only what happened in this game.
void ChessGame::RecordStartIfUnplayed() {
    if (!NoMovePlayed()) return;
    m_startMove = m_currentMove;
    m_startWhite = m_whiteToMove;
    m_lastMove = m_currentMove;
    m_lastWhite = m_whiteToMove;
    MoveInfo& slot = RecordCurrentMoment();
    slot.FromSq = None;
    slot.ToSq = None;
}

// --- attack test ------------------------------------------------------------------------------

// Relocates the moving piece on a copy of the board and asks whether that side's king is then
// attacked. A castling rook and a promotion are ignored; a pawn taken en passant leaves the
// board first, except under the peer rules, where it still shields its king.
bool ChessGame::KingAttackedAfter(Square from, Square to, bool whiteKing) const {
    std::array<char, 66> b = m_board;
    const char moving = b[from];
    if (!m_peerRules) {
        const Square taken = EnPassantVictim(b, from, to, m_enPassant);
        if (taken != None) b[taken] = Blank;
    }
    b[from] = Blank;
    b[to] = moving;
    return KingAttackedOn(b, whiteKing);
}

bool ChessGame::WhiteInCheckAfter(Square from, Square to) const {
    if (!OnBoard(from) || !OnBoard(to)) return false;
    return KingAttackedAfter(from, to, true);
}

bool ChessGame::BlackInCheckAfter(Square from, Square to) const {
    if (!OnBoard(from) || !OnBoard(to)) return false;
    return KingAttackedAfter(from, to, false);
}

// --- legality ---------------------------------------------------------------------------------

bool ChessGame::CanCastle(Square from, Square to) const {
    struct Castling {
        Square from, to;
        CanStillCastle right;
        Square rookSq;
        char rook;
        Square empty[3];
        Square safe[3];
    };
    // clang-format off
    static const Castling table[4] = {
        {E1, G1, WhiteKingSide, H1, 'R', {F1, G1, None}, {E1, F1, G1}},
        {E1, C1, WhiteQueenSide, A1, 'R', {B1, C1, D1}, {E1, D1, C1}},
        {E8, G8, BlackKingSide, H8, 'r', {F8, G8, None}, {E8, F8, G8}},
        {E8, C8, BlackQueenSide, A8, 'r', {B8, C8, D8}, {E8, D8, C8}},
    };
    // clang-format on
    for (const Castling& c : table) {
        if (c.from != from || c.to != to) continue;
        if (!(m_castling & CastleBit(c.right))) return false;
        if (m_board[c.rookSq] != c.rook) return false;
        for (Square s : c.empty)
            if (s != None && PieceColor(m_board[s]) != -1) return false;
        const bool white = c.rook == 'R';
        for (Square s : c.safe)
            if (white ? WhiteInCheckAfter(E1, s) : BlackInCheckAfter(E8, s)) return false;
        return true;
    }
    return false;
}

bool ChessGame::PieceRuleAccepts(Square from, Square to) const {
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    const int df = std::abs(tf - ff), dr = std::abs(tr - fr);
    auto empty = [&](int sq) { return PieceColor(m_board[sq]) == -1; };

    auto slides = [&](const int(*dirs)[2], int count) {
        for (int k = 0; k < count; ++k) {
            for (int d = 1; d <= 7; ++d) {
                const Square s = SquareOf(ff + dirs[k][0] * d, fr + dirs[k][1] * d);
                if (s == None) break;
                if (s == to) return true;
                if (!empty(s)) break;
            }
        }
        return false;
    };
    static const int diagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static const int straights[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

    const char piece = m_board[from];
    switch (Upper(piece)) {
    case 'P': {
        const bool white = PieceColor(piece) == 1;
        const int forward = white ? 1 : -1;
        if (tr == fr + forward) {
            if (df == 0) return empty(to);
            if (df == 1) return PieceColor(m_board[to]) == (white ? 0 : 1) || to == m_enPassant;
            return false;
        }
        const int homeRank = white ? 2 : 7;
        return df == 0 && fr == homeRank && tr == homeRank + 2 * forward && empty(to) && empty((from + to) / 2);
    }
    case 'N': return (df == 2 && dr == 1) || (df == 1 && dr == 2);
    case 'B': return slides(diagonals, 4);
    case 'R': return slides(straights, 4);
    case 'Q': return slides(diagonals, 4) || slides(straights, 4);
    case 'K':
        if (df <= 1 && dr <= 1) return true;
        return CanCastle(from, to);
    default: return true;  // a character in the piece ranges without a rule goes anywhere
    }
}

bool ChessGame::IsChessMove(Square from, Square to) const {
    if (!OnBoard(from) || !OnBoard(to)) return false;
    const int mover = PieceColor(m_board[from]);
    if (mover != (m_whiteToMove ? 1 : 0)) return false;
    if (mover == PieceColor(m_board[to])) return false;
    if (!PieceRuleAccepts(from, to)) return false;
    return mover == 1 ? !WhiteInCheckAfter(from, to) : !BlackInCheckAfter(from, to);
}

bool ChessGame::IsLegalMove(Square from, Square to) const {
    // All tests are pure, so the cheap ones run first; the answer is their conjunction.
    return IsChessMove(from, to) && !IsRepetition();
}

bool ChessGame::HasChessMove() const {
    const int side = m_whiteToMove ? 1 : 0;
    for (int from = 1; from <= 64; ++from) {
        if (PieceColor(m_board[from]) != side) continue;
        for (int to = 1; to <= 64; ++to)
            if (IsChessMove(Square(from), Square(to))) return true;
    }
    return false;
}

bool ChessGame::HasLegalMove() const { return !IsRepetition() && HasChessMove(); }

// Whether the current position was seen twice before in this game. The full position counts:
// placement, side to move, castling rights and an en-passant capture that could be made. Under
// the peer rules the placement alone counts, whoever was to move.
bool ChessGame::IsRepetition() const {
    auto index = [](int moveNo, bool white) { return 2 * (moveNo - 1) + (white ? 0 : 1); };
    const int start = index(m_startMove, m_startWhite);
    const int now = index(m_currentMove, m_whiteToMove);
    const std::string current = Position();
    int count = 0;
    if (m_peerRules) {
        for (int k = now - 1; k >= start; --k)
            if (HistorySlot(k / 2 + 1, k % 2 == 0).PositionText == current && ++count >= 2) return true;
        return false;
    }
    const Square enPassant = TakeableEnPassant(m_board, m_whiteToMove, m_enPassant);
    for (int k = now - 2; k >= start; k -= 2) {
        const MoveInfo& slot = HistorySlot(k / 2 + 1, k % 2 == 0);
        if (slot.PositionText != current || slot.Castling != m_castling) continue;
        if (TakeableEnPassant(BoardOf(slot.PositionText), m_whiteToMove, slot.EnPassant) != enPassant) continue;
        if (++count >= 2) return true;
    }
    return false;
}

// --- playing a move ---------------------------------------------------------------------------

bool ChessGame::MakeMove(Square from, Square to) {
    StopThinking();
    const bool result = ApplyMove(from, to);
    m_engineHalted = false;
    StartThinking();
    return result;
}

// Plays a legal move and reports what it did, in this order: the move itself, a capture, a
// promotion, an en-passant capture, castling, check or mate or stalemate, too little material,
// a repeated position, a draw, and finally a repaint.
bool ChessGame::ApplyMove(Square from, Square to) {
    m_gameOver = false;
    if (!IsLegalMove(from, to)) return false;
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) {}
        ~Depth() { --depth; }
    } inMove(m_moveDepth);

    MovePiece(from, to);
    PromoteIfLastRank(from, to);
    TakeEnPassantPawn(from, to);
    UpdateEnPassantSquare(from, to);
    MoveRookIfCastling(from, to);
    DropCastlingRights(from);
    DropCastlingRights(to);

    bool drawPending = ReportCheckOrBlockedSide(from, to);
    if (NoMatingMaterial()) {
        if (OnNoMatingMaterial) OnNoMatingMaterial();
        drawPending = true;
    }

    RecordCurrentMoment();
    m_lastMove = m_currentMove;
    m_lastWhite = m_whiteToMove;

    if (IsRepetition()) {
        if (OnThreefoldPosition) OnThreefoldPosition();
        drawPending = true;
    }

    if (drawPending && OnDraw) {
        m_gameOver = true;
        OnDraw();
    }

    if (OnPaint) OnPaint();
    return true;
}

void ChessGame::MovePiece(Square from, Square to) {
    {
        MoveInfo& before = RecordCurrentMoment();
        before.FromSq = from;
        before.ToSq = to;
    }

    if (m_hooks) {
        m_hooks->DrawSquare(from);
        m_hooks->DrawGridLines();
        m_hooks->AnimateMove(from, to);
    }

    const char captured = m_board[to];
    const char piece = m_board[from];
    m_board[to] = piece;
    m_board[from] = Blank;
    if (m_hooks) {
        m_hooks->DrawSquare(to);
        m_hooks->DrawPiece(to, piece);
        m_hooks->DrawGridLines();
    }

    if (!m_whiteToMove) ++m_currentMove;
    m_whiteToMove = !m_whiteToMove;
    m_lastMove = m_currentMove;
    m_lastWhite = m_whiteToMove;

    if (OnLegalMove) OnLegalMove(from, to);
    if (captured != Blank && OnCapture) OnCapture(from, to, captured);
}

void ChessGame::PromoteIfLastRank(Square from, Square to) {
    if ((m_board[to] == 'P' || m_board[to] == 'p') && (RankOf(to) == 8 || RankOf(to) == 1)) {
        if (OnPromotion) OnPromotion(from, to, m_promotionPiece);
        PromotePawn(to);
    }
}

// A pawn that moved onto the en-passant square takes the pawn that passed it.
void ChessGame::TakeEnPassantPawn(Square from, Square to) {
    if (to != m_enPassant) return;
    Square taken = None;
    if (RankOf(to) == 6 && m_board[to] == 'P') taken = SquareOf(FileOf(to), 5);
    else if (RankOf(to) == 3 && m_board[to] == 'p') taken = SquareOf(FileOf(to), 4);
    if (taken == None) return;
    const char pawn = m_board[taken];
    if (pawn != Blank && OnCapture) OnCapture(from, to, pawn);
    m_board[taken] = Blank;
    if (m_hooks) {
        m_hooks->DrawSquare(taken);
        m_hooks->DrawGridLines();
    }
}

void ChessGame::UpdateEnPassantSquare(Square from, Square to) {
    if ((m_board[to] == 'P' && RankOf(from) == 2 && RankOf(to) == 4) ||
        (m_board[to] == 'p' && RankOf(from) == 7 && RankOf(to) == 5))
        m_enPassant = Square((from + to) / 2);
    else m_enPassant = None;
}

// A king that moved two squares from its start square brings its rook along.
void ChessGame::MoveRookIfCastling(Square from, Square to) {
    Square rookFrom = None, rookTo = None;
    char rook = Blank;
    if (m_board[to] == 'K' && from == E1) {
        rook = 'R';
        if (to == G1) {
            rookFrom = H1;
            rookTo = F1;
        }
        if (to == C1) {
            rookFrom = A1;
            rookTo = D1;
        }
    } else if (m_board[to] == 'k' && from == E8) {
        rook = 'r';
        if (to == G8) {
            rookFrom = H8;
            rookTo = F8;
        }
        if (to == C8) {
            rookFrom = A8;
            rookTo = D8;
        }
    }
    if (rookFrom == None) return;
    m_board[rookTo] = rook;
    m_board[rookFrom] = Blank;
    if (m_hooks) {
        m_hooks->DrawSquare(rookFrom);
        m_hooks->DrawSquare(rookTo);
        m_hooks->DrawPiece(rookTo, rook);
        m_hooks->DrawGridLines();
    }
    if (OnCastle) OnCastle(from, to);
}

// A move from or onto a king's or rook's start square ends the castling it took part in.
void ChessGame::DropCastlingRights(Square s) {
    switch (s) {
    case A8: m_castling &= CastleSet(~CastleBit(BlackQueenSide)); break;
    case E8: m_castling &= CastleSet(~(CastleBit(BlackQueenSide) | CastleBit(BlackKingSide))); break;
    case H8: m_castling &= CastleSet(~CastleBit(BlackKingSide)); break;
    case A1: m_castling &= CastleSet(~CastleBit(WhiteQueenSide)); break;
    case E1: m_castling &= CastleSet(~(CastleBit(WhiteQueenSide) | CastleBit(WhiteKingSide))); break;
    case H1: m_castling &= CastleSet(~CastleBit(WhiteKingSide)); break;
    default: break;
    }
}

// Reports check, mate or stalemate after the move; returns whether the game is drawn by it.
bool ChessGame::ReportCheckOrBlockedSide(Square from, Square to) {
    const bool checkGiven = WhiteInCheckAfter(to, to) || BlackInCheckAfter(to, to);
    // Mobility counts chess moves only: whether the new position repeats is decided later.
    const bool mobility = HasChessMove();
    if (checkGiven) {
        if (OnCheck) OnCheck(from, to);
        if (!mobility && OnMate) {
            m_gameOver = true;
            OnMate(from, to);
        }
        return false;
    }
    if (mobility) return false;
    if (OnStaleMate) OnStaleMate(from, to);
    return true;
}

bool ChessGame::NoMatingMaterial() const {
    int white = 0, black = 0;
    for (int i = 1; i <= 64; ++i) {
        const int color = PieceColor(m_board[i]);
        if (color == 1) white += MaterialCount(m_board[i]);
        else if (color == 0) black += MaterialCount(m_board[i]);
    }
    return white < 5 && black < 5;
}

// --- history navigation -----------------------------------------------------------------------

bool ChessGame::GotoMove(int moveNo, bool whiteToMove) {
    StopThinking();
    if (moveNo > m_lastMove || (moveNo == m_lastMove && m_lastWhite && !whiteToMove) || moveNo < 1) return false;
    if (moveNo < m_startMove || (moveNo == m_startMove && !m_startWhite && whiteToMove)) return false;

    m_currentMove = moveNo;
    m_whiteToMove = whiteToMove;
    const std::string old = Position();
    const MoveInfo& slot = HistorySlot(moveNo, whiteToMove);
    for (int i = 1; i <= 64; ++i) {
        const std::size_t k = std::size_t(i - 1);
        m_board[i] = k < slot.PositionText.size() ? slot.PositionText[k] : Blank;
    }
    m_enPassant = slot.EnPassant;
    m_castling = slot.Castling;
    if (m_hooks) m_hooks->RedrawChanged(old);
    return true;
}

bool ChessGame::StepBack() {
    return m_whiteToMove ? GotoMove(m_currentMove - 1, false) : GotoMove(m_currentMove, true);
}

bool ChessGame::StepForward() {
    return m_whiteToMove ? GotoMove(m_currentMove, false) : GotoMove(m_currentMove + 1, true);
}

void ChessGame::GetMoveList(std::vector<std::string>& lines) const {
    for (int m = m_startMove; m <= m_lastMove; ++m) {
        for (bool white : {true, false}) {
            if (m == m_startMove && white && !m_startWhite) continue;
            if (m == m_lastMove && white == m_lastWhite) return;
            const MoveInfo& slot = HistorySlot(m, white);
            const std::string move = SquareName(slot.FromSq) + "-" + SquareName(slot.ToSq);
            lines.push_back(white ? std::to_string(m) + ". " + move : std::string(14, ' ') + move);
        }
    }
}

}  // namespace velmora
