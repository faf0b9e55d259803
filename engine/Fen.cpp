// Fen.cpp - Forsyth-Edwards notation (FEN): a position as one line of text, read, checked and written.
#include "Fen.h"

#include "GameRecord.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace velmora {

namespace {

constexpr char Blank = ' ';

// Builds a square's name from its file and rank, with file 1 as 'a'; file 5 on rank 4 gives "e4".
std::string Name(Square sq) { return {char('a' + FileOf(sq) - 1), char('0' + RankOf(sq))}; }

// The placement string holds square sq at index sq - 1, so squares run 1..64 and the string must
// have 64 characters.
char At(const std::string& placement, Square sq) { return placement[std::size_t(sq) - 1]; }

// A counter field: digits only, at most 6 of them.
bool ReadCounter(const std::string& field, int& value) {
    // The six-digit cap keeps the value at or below 999999, so std::stoi cannot overflow an int.
    // Accepting digits only rules out signs, blanks and an empty field.
    if (field.empty() || field.size() > 6) return false;
    for (char c : field)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::stoi(field);
    return true;
}

// Characters are appended in the order FEN lists the squares: rank 8 first, each rank from file a
// to file h. A digit adds that many Blank characters.
bool ReadPlacement(const std::string& field, std::string& placement, std::string& error) {
    static const std::string pieces = "PNBRQKpnbrqk";
    placement.clear();
    // rank counts down from 8 at each '/', and width counts the squares filled on the current
    // rank.
    int rank = 8, width = 0;
    for (char c : field) {
        if (c == '/') {
            // A '/' before the rank is full leaves the loop, so the width check below reports that
            // rank; "rnbqkbnr/ppp/..." stops on rank 7 with width 3.
            if (width != 8) break;
            // A '/' after the eighth rank would make a ninth one, taking rank below 1.
            if (--rank < 1) {
                error = "a posição tem mais de 8 fileiras.";
                return false;
            }
            width = 0;
        } else if (c >= '1' && c <= '8') {
            width += c - '0';
            // Going past eight squares also leaves the loop into the width error; on a rank
            // written "4P4" the width reaches 9 on the last digit.
            if (width > 8) break;
            placement.append(std::size_t(c - '0'), Blank);
        } else if (pieces.find(c) != std::string::npos) {
            if (++width > 8) break;
            placement.push_back(c);
        } else {
            error = std::string("caractere '") + c + "' desconhecido na posição.";
            return false;
        }
    }
    // The last rank is checked here because no '/' follows it; this also catches every break
    // above.
    if (width != 8) {
        error = "a fileira " + std::to_string(rank) + " não tem 8 casas.";
        return false;
    }
    // Too few ranks reach this point with rank above 1; "8/8/8" ends on rank 6 with a full width.
    if (rank != 1) {
        error = "a posição deve ter 8 fileiras.";
        return false;
    }
    return true;
}

// Each letter's index in "KQkq" is cast to a CanStillCastle value. An unknown or repeated letter
// refuses the whole field, while the letters may come in any order, so "qK" is accepted.
bool ReadCastling(const std::string& field, CastleSet& castling, std::string& error) {
    castling = 0;
    if (field == "-") return true;
    for (char c : field) {
        const std::size_t k = std::string("KQkq").find(c);
        const CastleSet bit = k == std::string::npos ? 0 : CastleBit(CanStillCastle(k));
        if (bit == 0 || (castling & bit)) {
            error = "direitos de roque \"" + field + "\" inválidos.";
            return false;
        }
        castling |= bit;
    }
    return true;
}

}  // namespace

FenPosition InitialFen() { return {}; }

// Splitting on any whitespace tolerates repeated blanks. A four-field record keeps the counters'
// defaults, 0 and 1.
bool ReadFen(const std::string& text, FenPosition& out, std::string& error) {
    std::vector<std::string> fields;
    {
        std::istringstream in(text);
        for (std::string f; in >> f;) fields.push_back(f);
    }
    auto refuse = [&](const std::string& why) {
        error = "FEN inválida: " + why;
        return false;
    };
    if (fields.size() != 6 && fields.size() != 4)
        return refuse("são 6 campos separados por espaços (há " + std::to_string(fields.size()) + ").");

    FenPosition pos;
    std::string why;
    if (!ReadPlacement(fields[0], pos.Placement, why)) return refuse(why);
    if (fields[1] != "w" && fields[1] != "b") return refuse("a vez de jogar deve ser \"w\" ou \"b\".");
    pos.WhiteToMove = fields[1] == "w";
    if (!ReadCastling(fields[2], pos.Castling, why)) return refuse(why);
    if (fields[3] != "-") {
        const std::string& ep = fields[3];
        if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8')
            return refuse("casa de en passant \"" + ep + "\" inválida.");
        // The letter gives the file from 1 and the digit the rank, so "e3" becomes SquareOf(5, 3).
        pos.EnPassant = SquareOf(ep[0] - 'a' + 1, ep[1] - '0');
    }
    if (fields.size() == 6) {
        if (!ReadCounter(fields[4], pos.HalfMoveClock)) return refuse("contador de meios-lances inválido.");
        // The half-move clock may be 0, but a full-move number of 0 is refused.
        if (!ReadCounter(fields[5], pos.FullMoveNumber) || pos.FullMoveNumber < 1)
            return refuse("número do lance inválido.");
    }
    // The position's rules are checked only after every field has been read, and pos is copied to
    // out only when they pass.
    if (const std::string problem = CheckFenPosition(pos); !problem.empty()) return refuse(problem);
    out = pos;
    return true;
}

std::string CheckFenPosition(const FenPosition& pos) {
    const std::string& p = pos.Placement;
    // The length is checked first because every lookup below indexes the string by square.
    if (p.size() != 64) return "a posição deve ter 64 casas.";
    int whiteKings = 0, blackKings = 0;
    for (int sq = 1; sq <= 64; ++sq) {
        const char c = p[std::size_t(sq) - 1];
        whiteKings += c == 'K';
        blackKings += c == 'k';
        if ((c == 'P' || c == 'p') && (RankOf(Square(sq)) == 1 || RankOf(Square(sq)) == 8))
            return "há um peão na primeira ou na última fileira (" + Name(Square(sq)) + ").";
    }
    if (whiteKings != 1 || blackKings != 1) return "cada lado deve ter exatamente um rei.";

    // Castling and en passant are left out of the scratch model because only check is asked about
    // here.
    const ChessGame scratch = ScratchGame(p, pos.WhiteToMove, 0, None);
    // A side not to move that stands in check would let the mover take its king, so such a
    // position is refused.
    const bool otherInCheck = pos.WhiteToMove ? scratch.BlackInCheckAfter(A8, A8) : scratch.WhiteInCheckAfter(A8, A8);
    if (otherInCheck) return "o lado que não tem a vez está em xeque.";

    struct Right {
        CanStillCastle right;
        Square king, rook;
        char kingChar, rookChar, letter;
    };
    // clang-format off
    static const Right rights[4] = {
        {WhiteKingSide, E1, H1, 'K', 'R', 'K'},
        {WhiteQueenSide, E1, A1, 'K', 'R', 'Q'},
        {BlackKingSide, E8, H8, 'k', 'r', 'k'},
        {BlackQueenSide, E8, A8, 'k', 'r', 'q'},
    };
    // clang-format on
    for (const Right& r : rights) {
        // Only the rights the record claims need their king and rook at home.
        if (!(pos.Castling & CastleBit(r.right))) continue;
        if (At(p, r.king) != r.kingChar || At(p, r.rook) != r.rookChar)
            return std::string("roque \"") + r.letter + "\" impossível: o rei ou a torre não está na casa inicial.";
    }

    // With white to move and ep on e6, a black pawn must stand on e5, and e6 and e7 must both be
    // empty.
    if (pos.EnPassant != None) {
        const Square ep = pos.EnPassant;
        // White to move: black has just played a pawn from rank 7 to rank 5, passing over ep.
        const int epRank = pos.WhiteToMove ? 6 : 3;
        const int pawnRank = pos.WhiteToMove ? 5 : 4;
        const int originRank = pos.WhiteToMove ? 7 : 2;
        const char pawn = pos.WhiteToMove ? 'p' : 'P';
        if (RankOf(ep) != epRank || At(p, SquareOf(FileOf(ep), pawnRank)) != pawn || At(p, ep) != Blank ||
            At(p, SquareOf(FileOf(ep), originRank)) != Blank)
            return "casa de en passant " + Name(ep) + " não corresponde a um avanço duplo de peão.";
    }
    return {};
}

// Squares past the end of a short placement, and any character PieceColor gives -1 for, count as
// empty. A run of empties is written before the next piece and at the end of each rank, so blank,
// blank, P, then five blanks gives "2P5".
std::string WriteFen(const FenPosition& pos) {
    std::string fen;
    for (int rank = 8; rank >= 1; --rank) {
        int empty = 0;
        for (int file = 1; file <= 8; ++file) {
            const std::size_t k = std::size_t(SquareOf(file, rank)) - 1;
            const char c = k < pos.Placement.size() ? pos.Placement[k] : Blank;
            if (PieceColor(c) == -1) {
                ++empty;
                continue;
            }
            // A run is at most 8, so it always fits in one digit.
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += char('0' + empty);
        if (rank > 1) fen += '/';
    }
    fen += pos.WhiteToMove ? " w " : " b ";
    std::string castling;
    if (pos.Castling & CastleBit(WhiteKingSide)) castling += 'K';
    if (pos.Castling & CastleBit(WhiteQueenSide)) castling += 'Q';
    if (pos.Castling & CastleBit(BlackKingSide)) castling += 'k';
    if (pos.Castling & CastleBit(BlackQueenSide)) castling += 'q';
    fen += castling.empty() ? "-" : castling;
    fen += ' ';
    fen += pos.EnPassant == None ? "-" : Name(pos.EnPassant);
    fen += ' ' + std::to_string(pos.HalfMoveClock) + ' ' + std::to_string(pos.FullMoveNumber);
    return fen;
}

FenPosition CurrentFen(const ChessGame& game, int firstMoveNumber, int firstHalfMoveClock) {
    FenPosition pos;
    pos.Placement = game.Position();
    pos.WhiteToMove = game.WhiteToMove();
    pos.Castling = game.CastlingAllowed();
    pos.EnPassant = game.EnPassant();
    // The model numbers its first move 1, so with firstMoveNumber 20 the model's move 3 is written
    // as 22.
    pos.FullMoveNumber = game.CurrentMove() + (firstMoveNumber > 1 ? firstMoveNumber - 1 : 0);
    pos.HalfMoveClock = firstHalfMoveClock > 0 ? firstHalfMoveClock : 0;

    // The clock is rebuilt by walking the history from the first moment to now. Each slot holds
    // the move played from it and the position before that move.
    const Moment now{game.CurrentMove(), game.WhiteToMove()};
    Moment m = FirstMoment(game);
    // The MoveNo bound ends the walk if now is never met exactly.
    while (m != now && m.MoveNo <= now.MoveNo) {
        const MoveInfo& slot = game.HistorySlot(m.MoveNo, m.WhiteToMove);
        const std::size_t from = std::size_t(slot.FromSq) - 1, to = std::size_t(slot.ToSq) - 1;
        const std::string& before = slot.PositionText;
        const bool pawn = from < before.size() && (before[from] == 'P' || before[from] == 'p');
        // An occupied target square in the position before the move means a capture. An en-passant
        // capture lands on an empty square but is a pawn move, so it resets the clock anyway.
        const bool capture = to < before.size() && before[to] != Blank;
        // Starting from a clock of 5, Nf3 gives 6 and a following exd5 gives 0.
        pos.HalfMoveClock = pawn || capture ? 0 : pos.HalfMoveClock + 1;
        m = m.WhiteToMove ? Moment{m.MoveNo, false} : Moment{m.MoveNo + 1, true};
    }
    return pos;
}

void SetUpFen(ChessGame& game, const FenPosition& pos) {
    // NewGame comes first so the history starts at the position being set. The en-passant square
    // is set only when one is given.
    game.NewGame();
    game.SetWhiteToMove(pos.WhiteToMove);
    game.SetPosition(pos.Placement);
    game.SetCastlingAllowed(pos.Castling);
    if (pos.EnPassant != None) game.SetEnPassant(pos.EnPassant);
}

}  // namespace velmora
