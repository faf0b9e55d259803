// ChessEngineFen.cpp - reading and writing FEN strings and square names for the engine.
#include "ChessEngine.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

namespace velmora {

namespace {
// Stores the reason only when the caller passed somewhere to put it, and always returns false, so
// a failed check can end ParseFen in one statement.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Accepts one to nine ASCII digits and nothing else, such as a sign or space; nine digits at most
// keeps any accepted value below 2^31.
bool IsNumber(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

// Square 0 is a8: the low three bits give the file and the high bits count ranks down from 8. For
// example, 60 gives file 60&7=4 ('e') and rank '8'-7 ('1'), so "e1". Anything outside 0..63 prints
// as "-".
std::string SquareText(int sq) {
    if (sq < 0 || sq > 63) return "-";
    return std::string{char('a' + (sq & 7)), char('8' - (sq >> 3))};
}

// A move whose from and to squares are equal prints as "0000". A promotion appends the lowercase
// letter at Promote % 6; the modulo keeps the index inside "pnbrqk", so Promote 4 gives 'q'.
std::string MoveText(const ChessEngine::Move& m) {
    if (m.From == m.To) return "0000";
    std::string text = SquareText(m.From) + SquareText(m.To);
    if (m.Bits & ChessEngine::Promotion) text += "pnbrqk"[m.Promote % 6];
    return text;
}

// Every check runs on the local pos, and out is written only once all fields pass, so a failed
// parse leaves out unchanged. note is cleared first and only receives text when an en-passant
// square is dropped.
bool ParseFen(std::string_view fen, EnginePosition& out, std::string* error, std::string* note) {
    if (note) note->clear();
    std::vector<std::string> fields;
    {
        std::istringstream in{std::string(fen)};
        std::string f;
        while (in >> f) fields.push_back(f);
    }
    // The two move counters may be left off, but nothing beyond them is accepted.
    if (fields.size() < 4 || fields.size() > 6) return Fail(error, "a FEN has four to six fields");
    EnginePosition pos;
    // row counts ranks down from rank 8, and col counts the squares already filled in the current
    // rank.
    int row = 0, col = 0;
    int kings[2] = {0, 0};
    for (char ch : fields[0]) {
        if (ch == '/') {
            // A slash may only close a full rank, and never the eighth one.
            if (col != 8 || row == 7) return Fail(error, "bad rank in the piece placement");
            ++row;
            col = 0;
        } else if (ch >= '1' && ch <= '8') {
            // A digit skips that many empty squares, so "8" fills a whole rank and "53" overruns
            // it.
            col += ch - '0';
            if (col > 8) return Fail(error, "too many squares in a rank");
        } else {
            static const std::string letters = "PNBRQKpnbrqk";
            if (letters.find(ch) == std::string::npos) return Fail(error, "unknown piece letter");
            if (col >= 8) return Fail(error, "too many squares in a rank");
            // Row 0 is rank 8 and row 7 is rank 1.
            if ((ch == 'P' || ch == 'p') && (row == 0 || row == 7))
                return Fail(error, "pawn on the first or last rank");
            if (ch == 'K') ++kings[0];
            if (ch == 'k') ++kings[1];
            pos.Board[row * 8 + col] = ch;
            ++col;
        }
    }
    // A full placement ends on row 7 with col at 8; a missing rank or a short last rank fails
    // here.
    if (row != 7 || col != 8) return Fail(error, "the piece placement needs eight ranks of eight squares");
    if (kings[0] != 1 || kings[1] != 1) return Fail(error, "each side needs exactly one king");
    // No more pieces than a side can have: sixteen, at most eight pawns, and every piece beyond
    // the initial set standing for a pawn that promoted.
    for (const char* set : {"PNBRQ", "pnbrq"}) {
        int count[5] = {0, 0, 0, 0, 0};
        for (char ch : pos.Board)
            for (int k = 0; k < 5; ++k)
                if (ch == set[k]) ++count[k];
        // extra counts the knights, bishops and rooks beyond two each, plus the queens beyond one.
        // Each of these needs a promoted pawn. For example, eight pawns and two queens give 8+1 >
        // 8 and fail, while seven pawns and two queens pass.
        const int extra = std::max(0, count[1] - 2) + std::max(0, count[2] - 2) + std::max(0, count[3] - 2) +
                          std::max(0, count[4] - 1);
        if (count[0] > 8 || count[0] + extra > 8) return Fail(error, "more pieces than a side can have");
    }

    if (fields[1] == "w") pos.WhiteToMove = true;
    else if (fields[1] == "b") pos.WhiteToMove = false;
    else return Fail(error, "side to move must be w or b");

    // Castling bits are 1=K, 2=Q, 4=k and 8=q, the same bits ToFen reads. A letter repeated in the
    // field is rejected.
    pos.Castle = 0;
    if (fields[2] != "-") {
        for (char ch : fields[2]) {
            int bit = 0;
            switch (ch) {
            case 'K': bit = 1; break;
            case 'Q': bit = 2; break;
            case 'k': bit = 4; break;
            case 'q': bit = 8; break;
            default: return Fail(error, "bad castling field");
            }
            if (pos.Castle & bit) return Fail(error, "bad castling field");
            pos.Castle |= bit;
        }
    }
    // Rights whose king or rook has left home cannot be used: drop them.
    const std::string& b = pos.Board;
    // The home squares are e1=60, h1=63, a1=56, e8=4, h8=7 and a8=0.
    if (b[60] != 'K' || b[63] != 'R') pos.Castle &= ~1;
    if (b[60] != 'K' || b[56] != 'R') pos.Castle &= ~2;
    if (b[4] != 'k' || b[7] != 'r') pos.Castle &= ~4;
    if (b[4] != 'k' || b[0] != 'r') pos.Castle &= ~8;

    pos.Ep = -1;
    if (fields[3] != "-") {
        const std::string& e = fields[3];
        // Only files a-h on rank 3 or rank 6 are accepted.
        if (e.size() != 2 || e[0] < 'a' || e[0] > 'h' || (e[1] != '3' && e[1] != '6'))
            return Fail(error, "bad en-passant square");
        // A rank-6 square means black has just moved, so white must be the side to move, and the
        // reverse for rank 3.
        if ((e[1] == '6') != pos.WhiteToMove) return Fail(error, "en-passant square on the wrong rank");
        // For example, e3 gives ('8'-'3')*8 + 4 = 44.
        const int ep = ('8' - e[1]) * 8 + (e[0] - 'a');
        // The pawn that has just made its double step stands in front of the square it passed
        // over, and the square it came from is empty; otherwise no capture en passant exists
        // (taking it would remove whatever stands there).
        const int step = pos.WhiteToMove ? 8 : -8;
        const char pawn = pos.WhiteToMove ? 'p' : 'P';
        // For example, with white to move and e6 (20), the black pawn must stand on e5 (28), and
        // e6 and e7 (12) must be empty.
        if (pos.Board[ep + step] == pawn && pos.Board[ep] == ' ' && pos.Board[ep - step] == ' ') {
            pos.Ep = ep;
        } else if (note) {
            *note = "en-passant square " + e + " ignored: no pawn has just passed over it";
        }
    }
    // The counters are only checked; their values are not kept.
    for (std::size_t i = 4; i < fields.size(); ++i)
        if (!IsNumber(fields[i])) return Fail(error, "move counters must be numbers");
    out = pos;
    return true;
}

// Ranks are written from rank 8 down, with runs of blanks shown as digits. The counters are always
// written as "0 1", because the position does not carry them.
std::string ToFen(const EnginePosition& pos) {
    std::string fen;
    for (int row = 0; row < 8; ++row) {
        int empty = 0;
        for (int col = 0; col < 8; ++col) {
            const char ch = pos.Board[row * 8 + col];
            if (ch == ' ') {
                ++empty;
                continue;
            }
            // Any pending run of blanks must be written before the piece that ends it.
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += ch;
        }
        if (empty) fen += char('0' + empty);
        if (row < 7) fen += '/';
    }
    fen += pos.WhiteToMove ? " w " : " b ";
    std::string castle;
    if (pos.Castle & 1) castle += 'K';
    if (pos.Castle & 2) castle += 'Q';
    if (pos.Castle & 4) castle += 'k';
    if (pos.Castle & 8) castle += 'q';
    fen += castle.empty() ? "-" : castle;
    fen += ' ';
    fen += pos.Ep >= 0 ? SquareText(pos.Ep) : "-";
    fen += " 0 1";
    return fen;
}

}  // namespace velmora
