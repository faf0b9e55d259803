// PgnTest.cpp - games written as PGN, read back from files (clean, annotated and malformed), and loaded into a model.
#include "Pgn.h"
#include "RulesTestSupport.h"
#include "San.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

using namespace velmora;
using namespace velmora::test;

namespace {

// Reads a fixture whole, in binary so that carriage returns survive for byte-exact comparisons. A
// missing file is recorded as a failure and yields an empty string.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(PGN_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Braced in the order Event, Site, Date, Round, White, Black, Result. That order must follow
// PgnTags' member order.
PgnTags TagsOf(const PgnGame& game) {
    return {game.Tag("Event"), game.Tag("Site"),  game.Tag("Date"),  game.Tag("Round"),
            game.Tag("White"), game.Tag("Black"), game.Tag("Result")};
}

// One fixture game: the half-moves it holds, the FEN the model reaches after them, and its result
// tag.
struct GameFile {
    const char* name;
    const char* file;
    std::size_t halfMoves;
    // The text after the placement is side, castling, en passant, half-move clock and full-move
    // number.
    const char* finalFen;  // the model's position at the end, as a check on what the moves did
    const char* result;
};

// Each fixture row becomes its own named test.
class PgnGames : public testing::TestWithParam<GameFile> {};

// Read, played on a model, written again: the same text, byte for byte.
TEST_P(PgnGames, RoundTripGivesTheSameFile) {
    const GameFile& c = GetParam();
    const std::string text = Fixture(c.file);
    PgnGame pgn;
    std::string error;
    ASSERT_TRUE(ReadPgn(text, pgn, error)) << error;
    EXPECT_EQ(pgn.Moves.size(), c.halfMoves);
    EXPECT_EQ(pgn.Result, c.result);

    ChessGame g;
    // LoadPgnGame returns how many moves it played, so a shortfall shows which move stopped it.
    ASSERT_EQ(LoadPgnGame(g, pgn), int(c.halfMoves));
    // The start's full-move number is passed so that a game set up at move 40 keeps counting from
    // there.
    EXPECT_EQ(WriteFen(CurrentFen(g, pgn.Start.FullMoveNumber)), c.finalFen);
    EXPECT_EQ(GameResult(g), c.result);

    // The model's moves are written out with the parsed tags and compared with the original file,
    // byte for byte.
    const std::string written = WritePgn(g, TagsOf(pgn), pgn.Start.FullMoveNumber);
    EXPECT_EQ(written, text);
    std::istringstream lines(written);
    // Each written line must be shorter than 80 characters, so long movetext has to be wrapped.
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
}

INSTANTIATE_TEST_SUITE_P(Files, PgnGames,
                         testing::Values(
                             // Queen-side castling, a knight told apart by file, mate.
                             GameFile{"opera", "opera-1858.pgn", 33,
                                      "1n1Rkb1r/p4ppp/4q3/4p1B1/4P3/8/PPP2PPP/2K5 b k - 1 17", "1-0"},
                             // En passant, castling on both sides, knights and rooks told apart by file.
                             GameFile{"gambit", "gambit-en-passant.pgn", 32,
                                      "2r2rk1/pp4pp/1qnbpn2/1b1p4/3P4/PN2BN2/1P3PPP/RB1QR1K1 w - - 3 17", "*"},
                             // Set up from FEN at move 40: underpromotion with check, promotion, a knight told apart by
                             // file and rank, rooks told apart by rank.
                             GameFile{"setup", "endgame-setup.pgn", 16, "5k2/3R4/3N4/2N5/8/6N1/7K/8 w - - 5 48", "*"}),
                         CaseName<GameFile>);

// The move numbers of a movetext, in order ("1." and "12..." alike).
std::vector<int> MoveNumbers(const std::string& text) {
    std::vector<int> numbers;
    // The movetext starts at the blank line after the tags, so the text must contain "\n\n".
    const std::string moves = text.substr(text.find("\n\n"));
    // A number is any run of digits followed by a period. "17..." counts once as 17, because the
    // dots after the first one have no digits before them.
    static const std::regex number(R"((\d+)\.)");
    for (auto it = std::sregex_iterator(moves.begin(), moves.end(), number); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

// Real tournament games: each reads whole, plays on the model and is written back with the same
// moves, move numbers, result and tags.
TEST(PgnRealGames, RoundTripKeepsMovesNumberingResultAndTags) {
    std::string file = Fixture("troll-masters-2001/troll-masters-2001.pgn");
    // Carriage returns are removed, so splitting and comparison do not depend on the file's line
    // endings.
    file.erase(std::remove(file.begin(), file.end(), '\r'), file.end());
    std::vector<std::string> games;
    // A game starts at each "[Event" that begins a line. next + 1 keeps the newline before the
    // next game with the current one.
    for (std::size_t at = file.find("[Event"); at != std::string::npos;) {
        const std::size_t next = file.find("\n[Event", at + 1);
        games.push_back(file.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        at = next == std::string::npos ? next : next + 1;
    }
    // The file holds nine games, so a split that merges or loses one fails here.
    ASSERT_EQ(games.size(), 9u);
    for (const std::string& text : games) {
        PgnGame pgn;
        std::string error;
        ASSERT_TRUE(ReadPgn(text, pgn, error)) << error;
        SCOPED_TRACE(pgn.Tag("White") + " - " + pgn.Tag("Black"));
        // An empty Refused means every move of the game was read and played.
        EXPECT_EQ(pgn.Refused, "");
        EXPECT_NE(pgn.Result, "*");
        ChessGame g;
        ASSERT_EQ(LoadPgnGame(g, pgn), int(pgn.Moves.size()));

        const std::string written = WritePgn(g, TagsOf(pgn), pgn.Start.FullMoveNumber);
        PgnGame again;
        ASSERT_TRUE(ReadPgn(written, again, error)) << error;
        // The second read must give the same moves, result, tags and move numbers.
        EXPECT_EQ(again.Moves, pgn.Moves);
        EXPECT_EQ(again.Result, pgn.Result);
        EXPECT_EQ(TagsOf(again), TagsOf(pgn));
        EXPECT_EQ(MoveNumbers(written), MoveNumbers(text));
    }
}

// A game set up mid-way keeps its move number, side to move and half-move clock.
TEST(PgnWriter, AGameSetUpMidWayKeepsItsNumbering) {
    FenPosition start;
    std::string error;
    // A position with black to move at move 17, a half-move clock of 4 and all castling rights.
    ASSERT_TRUE(ReadFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 17", start, error)) << error;
    ChessGame g;
    SetUpFen(g, start);
    // Passing both the full-move number and the clock reproduces the FEN exactly as read.
    EXPECT_EQ(WriteFen(CurrentFen(g, start.FullMoveNumber, start.HalfMoveClock)),
              "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 17");
    // Black castles and the a1 rook moves. That leaves only K, and the clock goes from 4 to 6
    // because neither move is a pawn move or a capture.
    Play(g, {"e8g8", "a1a2"});
    const std::string text = WritePgn(g, {}, start.FullMoveNumber, start.HalfMoveClock);
    EXPECT_NE(text.find("[FEN \"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 17\"]"), std::string::npos) << text;
    // The first move is black's, so it is numbered "17..." and white's reply starts move 18.
    EXPECT_NE(text.find("17... O-O 18. Ra2 *"), std::string::npos) << text;
    EXPECT_EQ(WriteFen(CurrentFen(g, start.FullMoveNumber, start.HalfMoveClock)),
              "r4rk1/8/8/8/8/8/R7/4K2R b K - 6 18");
}

// The annotated file gives the same moves as the clean one. Its quoted tag is unescaped, and only
// its first game is read.
TEST(PgnReader, SkipsCommentsVariationsAndAnnotationsAndStopsAtTheFirstGame) {
    PgnGame clean, annotated;
    std::string error;
    ASSERT_TRUE(ReadPgn(Fixture("opera-1858.pgn"), clean, error)) << error;
    ASSERT_TRUE(ReadPgn(Fixture("opera-annotated.pgn"), annotated, error)) << error;
    EXPECT_EQ(annotated.Moves, clean.Moves);
    EXPECT_EQ(annotated.Result, "1-0");
    EXPECT_EQ(annotated.Tag("Annotator"), "Exemplo \"entre aspas\"");
    EXPECT_EQ(annotated.Tag("Event"), "Paris");  // not the second game's
    // San keeps each move as spelled in the file, so the 23rd half-move reads with zeros rather
    // than letters.
    EXPECT_EQ(annotated.San[22], "0-0-0");       // as the file wrote it
}

// A file that must be refused: its error message, which names the line, and how many moves were
// read before the fault.
struct Malformed {
    const char* name;
    const char* file;
    const char* error;
    std::size_t movesBefore;
};

// Each malformed file becomes its own named test.
class PgnMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(PgnMalformed, IsRefusedWithWhereAndWhy) {
    const Malformed& c = GetParam();
    PgnGame pgn;
    std::string error;
    EXPECT_FALSE(ReadPgn(Fixture(c.file), pgn, error));
    EXPECT_EQ(error, c.error);
    // Moves read before the fault stay in pgn.Moves, even though the read fails.
    EXPECT_EQ(pgn.Moves.size(), c.movesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PgnMalformed,
    testing::Values(
        Malformed{"tag", "bad-tag.pgn", "Etiqueta mal formada na linha 2.", 0},
        Malformed{"comment", "open-comment.pgn", "Comentário aberto na linha 4 e não fechado.", 3},
        Malformed{"variation", "open-variation.pgn", "Variante aberta na linha 4 e não fechada.", 3},
        Malformed{"fen", "bad-fen.pgn",
                  "Etiqueta FEN inválida: roque \"K\" impossível: o rei ou a torre não está na casa inicial.", 0}),
    CaseName<Malformed>);

// A move that cannot be read or played ends the game there: the moves before it are kept and
// the move is named with its number.
struct MoveFault {
    // Movetext with a bad move: the Refused message, which carries the move's number and "..." for
    // black, and the count of moves kept before it.
    const char* name;
    const char* text;
    const char* refused;
    std::size_t movesBefore;
};

// Each faulty text becomes its own named test.
class PgnMoveFaults : public testing::TestWithParam<MoveFault> {};

// Reading succeeds with the moves before the fault. The result becomes "*" even when the text
// ended "0-1", and the model plays exactly the kept moves.
TEST_P(PgnMoveFaults, KeepTheMovesBeforeAndNameTheRefusedOne) {
    const MoveFault& c = GetParam();
    PgnGame pgn;
    std::string error;
    ASSERT_TRUE(ReadPgn(c.text, pgn, error)) << error;
    EXPECT_EQ(pgn.Refused, c.refused);
    EXPECT_EQ(pgn.Moves.size(), c.movesBefore);
    EXPECT_EQ(pgn.Result, "*");
    ChessGame g;
    EXPECT_EQ(LoadPgnGame(g, pgn), int(c.movesBefore));
}

// Each fault row becomes its own named test.
INSTANTIATE_TEST_SUITE_P(
    Texts, PgnMoveFaults,
    testing::Values(MoveFault{"black move", "1. e4 e5 2. Nf3 Ke6 *", "Lance 2... ilegal: Ke6", 3},
                    MoveFault{"unreadable", "1. e4 Xq9 *", "Lance 1... ilegível: Xq9", 1},
                    MoveFault{"ambiguous", "1. Nc3 a6 2. Nh3 a5 3. Nf4 a4 4. Nd5 *", "Lance 4 ambíguo: Nd5", 6},
                    MoveFault{"numbered from the set-up position",
                              "[FEN \"4k3/8/8/8/8/8/8/R3K3 w - - 0 30\"]\n\n30. O-O-O *", "Lance 30 ilegal: O-O-O", 0},
                    MoveFault{"after mate", "1. f3 e5 2. g4 Qh4# 3. a3 0-1",
                              "Lance 3 ilegal: a3 (a partida já terminou em xeque-mate)", 4},
                    // The game ends once the full position has occurred three times.
                    MoveFault{"after threefold repetition", "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. e4 *",
                              "Lance 5 recusado: a posição já ocorreu três vezes (e4)", 8}),
    CaseName<MoveFault>);

TEST(PgnReader, AFileWithARefusedMoveLoadsTheMovesBefore) {
    PgnGame pgn;
    std::string error;
    ASSERT_TRUE(ReadPgn(Fixture("illegal-move.pgn"), pgn, error)) << error;
    EXPECT_EQ(pgn.Refused, "Lance 12 ilegal: Nf7");
    EXPECT_EQ(pgn.Moves.size(), 22u);
    EXPECT_EQ(pgn.Tag("Event"), "Partida com erro");
}

// An unopened ")" and text holding only whitespace both fail with a message.
TEST(PgnReader, RefusesTextThatIsNoGame) {
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"1. e4 ) e5 *", "')' sem abertura na linha 1."}, {"  \n\n", "O arquivo não contém nenhuma partida."}}) {
        PgnGame pgn;
        std::string error;
        EXPECT_FALSE(ReadPgn(text, pgn, error));
        EXPECT_EQ(error, expected);
    }
}

TEST(PgnWriter, WritesUnknownTagsTheGamesResultAndItsSetUp) {
    ChessGame g;
    g.SetWhiteToMove(false);
    g.SetPosition(Board64("4k3/8/8/8/8/8/3p4/K7"));
    // Castling is cleared after the placement is assigned, so the FEN shows "-".
    g.SetCastlingAllowed(0);
    Play(g, {"d2d1", "a1b2", "d1d4", "b2c2"});
    PgnTags tags;
    tags.White = "Ana";
    tags.Black = "Computador";
    EXPECT_EQ(WritePgn(g, tags),
              "[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
              "[White \"Ana\"]\n[Black \"Computador\"]\n[Result \"*\"]\n"
              "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/3p4/K7 b - - 0 1\"]\n\n"
              "1... d1=Q+ 2. Kb2 Qd4+ 3. Kc2 *\n");
}

// A movetext and the result GameResult must give once it is loaded.
struct Ending {
    const char* name;
    const char* moves;
    const char* result;
};

// Each ending becomes its own named test.
class PgnGameResult : public testing::TestWithParam<Ending> {};

// The result comes from the model's state after loading, not from the text: mate, stalemate,
// threefold repetition and bare material each decide it, and an unfinished game gives "*".
TEST_P(PgnGameResult, FollowsTheModelsRules) {
    PgnGame pgn;
    std::string error;
    ASSERT_TRUE(ReadPgn(GetParam().moves, pgn, error)) << error;
    ChessGame g;
    LoadPgnGame(g, pgn);
    EXPECT_EQ(GameResult(g), GetParam().result);
}

// In "bare kings" the knight promotion takes the rook, leaving king and knight against king.
INSTANTIATE_TEST_SUITE_P(
    Games, PgnGameResult,
    testing::Values(Ending{"black mates", "1. f3 e5 2. g4 Qh4#", "0-1"},
                    Ending{"stalemate", "[FEN \"7k/8/6Q1/8/8/8/8/K7 w - - 0 1\"]\n1. Qf7", "1/2-1/2"},
                    Ending{"threefold", "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8", "1/2-1/2"},
                    Ending{"bare kings", "[FEN \"7k/8/8/8/8/8/6p1/K6R b - - 0 1\"]\n1... gxh1=N", "1/2-1/2"},
                    Ending{"going on", "1. e4 ... e5 2. Nf3 !", "*"}),
    CaseName<Ending>);

// While loading, the game's handlers are detached so OnLegalMove never fires, and afterwards they
// are assigned again. The promotion piece set before the load is kept as well.
TEST(PgnLoad, DetachesTheGamesEventsAndRestoresThem) {
    PgnGame pgn;
    std::string error;
    ASSERT_TRUE(ReadPgn(Fixture("opera-1858.pgn"), pgn, error)) << error;
    ChessGame g;
    int legalMoves = 0;
    g.OnLegalMove = [&](Square, Square) { ++legalMoves; };
    g.SetPromotionPiece('r');
    EXPECT_EQ(LoadPgnGame(g, pgn), 33);
    EXPECT_EQ(legalMoves, 0);
    EXPECT_EQ(g.PromotionPiece(), 'r');
    // The game ends in mate, so either the model has flagged game over or it has no legal move.
    EXPECT_TRUE(g.GameOver() || !g.HasLegalMove());
    ASSERT_TRUE(g.OnLegalMove);
    // SanMoveText rebuilds the movetext from the model, starting "1. e4 e5 2. Nf".
    EXPECT_EQ(SanMoveText(g).substr(0, 14), "1. e4 e5 2. Nf");
}

}  // namespace
