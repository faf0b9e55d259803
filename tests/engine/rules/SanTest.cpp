// SanTest.cpp - SAN written for tricky positions, SAN read back tolerantly, and the move list in SAN.
#include "Fen.h"
#include "RulesTestSupport.h"
#include "San.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Reads the FEN and sets up a fresh model on it. EXPECT_TRUE is used rather than ASSERT_TRUE
// because gtest's fatal assertions only work in functions returning void. A FEN that fails to read
// is reported with the reader's error text, and the test carries on.
ChessGame GameAt(const std::string& fen) {
    FenPosition pos;
    std::string error;
    EXPECT_TRUE(ReadFen(fen, pos, error)) << error;
    ChessGame g;
    SetUpFen(g, pos);
    return g;
}

const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// One row of the writing table. Its name becomes the test name through CaseName, so "pawn push"
// runs as pawn_push.
struct WriteCase {
    const char* name;
    const char* fen;
    const char* move;  // "e7e8" and an optional promotion letter
    const char* san;
};

class SanWriting : public testing::TestWithParam<WriteCase> {};

// The text is compared as it stands, so a row whose san is "" expects MoveToSan to give no text at
// all.
TEST_P(SanWriting, GivesTheStandardText) {
    const WriteCase& c = GetParam();
    const ChessGame g = GameAt(c.fen);
    const std::string m = c.move;
    // A fifth character is the promotion letter as typed in the table: "e7e8n" passes 'n' and
    // expects "e8=N". Without one, '\0' is passed, and the "promotion with check" row expects that
    // to promote to a queen.
    const char promotion = m.size() > 4 ? m[4] : '\0';
    EXPECT_EQ(MoveToSan(g, Sq(m.substr(0, 2)), Sq(m.substr(2, 2)), promotion), c.san);
}

// In the three-knight position the knights on c3, c5 and g3 all reach e4. c3 shares its file with
// c5 and its rank with g3, so it needs both (Nc3e4). g3 shares only the rank, so its file alone is
// enough (Nge4). In the pinned case the c3 knight stands on the b4-e1 diagonal and cannot move, so
// the g5 knight is the only one that can go.
INSTANTIATE_TEST_SUITE_P(
    Positions, SanWriting,
    testing::Values(
        WriteCase{"pawn push", Start, "e2e4", "e4"}, WriteCase{"knight", Start, "g1f3", "Nf3"},
        WriteCase{"knights told apart by file", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"},
        WriteCase{"the file is preferred when either would do", "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
        WriteCase{"rooks told apart by rank", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
        WriteCase{"three knights need file and rank", "4k3/8/8/2N5/8/2N3N1/8/4K3 w - - 0 1", "c3e4", "Nc3e4"},
        WriteCase{"the knight on the same rank only needs its file", "4k3/8/8/2N5/8/2N3N1/8/4K3 w - - 0 1", "g3e4",
                  "Nge4"},
        WriteCase{"a pinned knight needs no telling apart", "4k3/8/8/6N1/1b6/2N5/8/4K3 w - - 0 1", "g5e4", "Ne4"},
        WriteCase{"piece capture", "4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", "Rxd5"},
        WriteCase{"pawn capture names its file", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
        WriteCase{"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        WriteCase{"promotion with check", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", "e8=Q+"},
        WriteCase{"underpromotion", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N"},
        WriteCase{"capturing underpromotion that mates", "4r1k1/3P1ppp/8/8/8/8/8/K7 w - - 0 1", "d7e8r", "dxe8=R#"},
        WriteCase{"black promotes", "4k3/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1b", "d1=B"},
        WriteCase{"castling king side", "4k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8g8", "O-O"},
        WriteCase{"castling queen side gives check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O+"},
        WriteCase{"mate", "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8h4", "Qh4#"},
        // En passant that opens its own king's rank is no move, so it has no text.
        WriteCase{"en passant exposing the king", "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5d6", ""},
        WriteCase{"en passant taking the checking pawn", "8/8/8/3pP3/4K3/8/8/7k w - d6 0 1", "e5d6", "exd6"},
        WriteCase{"a refused move has no text", Start, "e2e5", ""}),
    CaseName<WriteCase>);

// One row of the reading table. status is what SanToMove should report. move uses the writing
// table's form but with an upper-case promotion letter, and it is checked only when status is Ok.
struct ReadCase {
    const char* name;
    const char* fen;
    const char* text;
    SanStatus status;
    const char* move;  // expected "from to [promotion]" when Ok
};

class SanReadingCases : public testing::TestWithParam<ReadCase> {};

TEST_P(SanReadingCases, FindsTheMoveOrSaysWhyNot) {
    const ReadCase& c = GetParam();
    const ChessGame g = GameAt(c.fen);
    const SanReading r = SanToMove(g, c.text);
    EXPECT_EQ(r.Status, c.status);
    // Non-Ok rows carry an empty move string. Going on would call substr(2, 2) on it, which throws
    // std::out_of_range.
    if (c.status != SanStatus::Ok) return;
    const std::string m = c.move;
    // The expected promotion letter is upper case even where the text used lower case ("e8=b"
    // gives 'B'). It is '\0' for a move that does not promote.
    EXPECT_EQ(r.Move, (PlayedMove{Sq(m.substr(0, 2)), Sq(m.substr(2, 2)), m.size() > 4 ? m[4] : '\0'}));
}

// The rows separate three outcomes. Unreadable is for text that is no move at all: e9, Zz9, or "+"
// once the check mark is dropped. Illegal is for well-formed text that no move of the side to move
// fits: Nc4, e5 on white's turn, O-O-O without the right. Ambiguous is for two fitting pieces,
// such as Nd2 from b1 and f1.
INSTANTIATE_TEST_SUITE_P(
    Texts, SanReadingCases,
    testing::Values(
        ReadCase{"plain", Start, "Nf3", SanStatus::Ok, "g1f3"},
        ReadCase{"stray check mark and annotation", Start, "Nf3+!?", SanStatus::Ok, "g1f3"},
        ReadCase{"squares spelt out", Start, "Ng1-f3", SanStatus::Ok, "g1f3"},
        ReadCase{"pawn with its square", Start, "e2e4", SanStatus::Ok, "e2e4"},
        ReadCase{"castling with zeros", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "0-0-0", SanStatus::Ok, "e8c8"},
        ReadCase{"castling without the right", "r3k3/8/8/8/8/8/8/4K3 b - - 0 1", "O-O-O", SanStatus::Illegal, ""},
        ReadCase{"promotion without =", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8N", SanStatus::Ok, "e7e8N"},
        ReadCase{"promotion in brackets", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8(R)", SanStatus::Ok, "e7e8R"},
        ReadCase{"promotion letter in lower case", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=b", SanStatus::Ok, "e7e8B"},
        ReadCase{"promotion without a piece makes a queen", "7k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", SanStatus::Ok,
                 "e7e8Q"},
        ReadCase{"promotion where no pawn promotes", Start, "e4=Q", SanStatus::Illegal, ""},
        ReadCase{"en passant suffix", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6 e.p.", SanStatus::Ok, "e5d6"},
        ReadCase{"ambiguous knight", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nd2", SanStatus::Ambiguous, ""},
        ReadCase{"knight by file", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nfd2", SanStatus::Ok, "f1d2"},
        ReadCase{"rook by rank", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "R5a3", SanStatus::Ok, "a5a3"},
        ReadCase{"pinned knight is not a candidate", "4k3/8/8/6N1/1b6/2N5/8/4K3 w - - 0 1", "Ne4", SanStatus::Ok,
                 "g5e4"},
        ReadCase{"no piece gets there", Start, "Nc4", SanStatus::Illegal, ""},
        ReadCase{"black's move on white's turn", Start, "e5", SanStatus::Illegal, ""},
        ReadCase{"off the board", Start, "e9", SanStatus::Unreadable, ""},
        ReadCase{"not a move", Start, "Zz9", SanStatus::Unreadable, ""},
        ReadCase{"empty", Start, "+", SanStatus::Unreadable, ""}),
    CaseName<ReadCase>);

// After seven plies the SAN list must line up entry for entry with the square-notation list. Each
// white move starts with its number, each black move is an entry of its own indented by spaces,
// and SanMoveText joins them on one line.
TEST(SanMoveList, HasTheLayoutOfTheSquareListWithSanMoves) {
    ChessGame g;
    Play(g, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "g8f6", "e1g1"});
    std::vector<std::string> san, squares;
    GetSanMoveList(g, san);
    g.GetMoveList(squares);
    EXPECT_EQ(san, (std::vector<std::string>{"1. e4", "              e5", "2. Nf3", "              Nc6", "3. Bb5",
                                             "              Nf6", "4. O-O"}));
    // The two lists have the same size, so one index addresses the same move in both.
    ASSERT_EQ(san.size(), squares.size());
    EXPECT_EQ(SanMoveText(g), "1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 4. O-O");

    // Stepping back changes nothing: the list runs to the end of the game.
    ASSERT_TRUE(g.StepBack());
    // Two plies back the list is read again and must still hold all seven moves.
    ASSERT_TRUE(g.StepBack());
    std::vector<std::string> again;
    GetSanMoveList(g, again);
    EXPECT_EQ(again, san);
}

// From a FEN with black to move, the first entry belongs to black: it is indented with no number,
// and the next white move is numbered 2. The pawn promotes with no letter given, becomes a queen
// and checks the king on a1 along the first rank.
TEST(SanMoveList, GameThatStartsWithBlackToMove) {
    ChessGame g = GameAt("4k3/8/8/8/8/8/3p4/K7 b - - 0 1");
    Play(g, {"d2d1", "a1b2"});
    std::vector<std::string> san, squares;
    GetSanMoveList(g, san);
    g.GetMoveList(squares);
    EXPECT_EQ(san, (std::vector<std::string>{"              d1=Q+", "2. Kb2"}));
    EXPECT_EQ(squares.size(), san.size());
    // On one line the lone black move is written after "1..." so its move number is not lost.
    EXPECT_EQ(SanMoveText(g), "1... d1=Q+ 2. Kb2");
}

}  // namespace
