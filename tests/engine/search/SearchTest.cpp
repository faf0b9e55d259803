// SearchTest.cpp - the engine: generation order, perft, evaluation, search results, the cut-off of
// over-long lines, equality with a plain mailbox engine, the benchmark signature, the UCI engine.
#include "ChessEngine.h"
#include "ChessGame.h"
#include "PlainEngine.h"
#include "UciEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Move = ChessEngine::Move;
using Iteration = ChessEngine::Iteration;

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

EnginePosition Fen(const std::string& fen) {
    EnginePosition pos;
    std::string error;
    EXPECT_TRUE(ParseFen(fen, pos, &error)) << fen << ": " << error;
    return pos;
}

// An engine on the heap (it holds its move list and tables inline) with a position loaded.
std::unique_ptr<ChessEngine> Engine(const EnginePosition& pos) {
    auto e = std::make_unique<ChessEngine>();
    e->LoadPosition(pos);
    return e;
}

std::vector<Iteration> Search(ChessEngine& e, int depth) {
    const std::atomic<bool> stop{false};
    std::vector<Iteration> its;
    e.Think(depth, stop, [&](const Iteration& it) { its.push_back(it); });
    return its;
}

std::vector<Iteration> Search(test::PlainEngine& e, int depth) {
    const std::atomic<bool> stop{false};
    std::vector<Iteration> its;
    e.Think(depth, stop, [&](const Iteration& it) { its.push_back(it); });
    return its;
}

std::string PvText(const std::vector<Move>& pv) {
    std::string s;
    for (const Move& m : pv) s += MoveText(m) + " ";
    return s;
}

// Every iteration of the two searches: same nodes, score and principal variation.
void ExpectSameIterations(const std::vector<Iteration>& fast, const std::vector<Iteration>& plain,
                          const std::string& what) {
    ASSERT_EQ(fast.size(), plain.size()) << what;
    for (std::size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i].Nodes, plain[i].Nodes) << what << " depth " << fast[i].Depth;
        EXPECT_EQ(fast[i].Score, plain[i].Score) << what << " depth " << fast[i].Depth;
        EXPECT_EQ(PvText(fast[i].Pv), PvText(plain[i].Pv)) << what << " depth " << fast[i].Depth;
    }
}

Move M(int from, int to, int bits = 0, int promote = 0) {
    return Move{std::uint8_t(from), std::uint8_t(to), std::uint8_t(promote), std::uint8_t(bits)};
}

// ---------------------------------------------------------------------------------------------
// Board and generation

TEST(EngineBoard, InitialPositionGeneratesTwentyTwoEntriesInOrder) {
    auto e = Engine(Fen(StartFen));
    e->Generate();
    std::vector<std::string> got;
    for (const auto& entry : e->MoveList()) {
        got.push_back(MoveText(entry.M) + "/" + std::to_string(entry.M.Bits));
        EXPECT_EQ(entry.Score, 0);
    }
    // clang-format off
    const std::vector<std::string> expected = {
        "a2a3/16", "a2a4/24", "b2b3/16", "b2b4/24", "c2c3/16", "c2c4/24", "d2d3/16", "d2d4/24",
        "e2e3/16", "e2e4/24", "f2f3/16", "f2f4/24", "g2g3/16", "g2g4/24", "h2h3/16", "h2h4/24",
        "b1a3/0",  "b1c3/0",  "g1f3/0",  "g1h3/0",  "e1g1/2",  "e1c1/2"};
    // clang-format on
    EXPECT_EQ(got, expected);
    const EnginePosition before = e->Position();
    EXPECT_FALSE(e->DoMove(M(60, 62, ChessEngine::Castling)));
    EXPECT_FALSE(e->DoMove(M(60, 58, ChessEngine::Castling)));
    EXPECT_EQ(e->Position().Board, before.Board);
    EXPECT_EQ(e->LegalMoves().size(), 20u);
}

TEST(EngineBoard, OrderingScoresOfCapturesPromotionsAndEnPassant) {
    // White pawn b7 can take on a8 or advance; the pawn on e5 can take d6 en passant or the queen on f6.
    auto e = Engine(Fen("r3k3/1P6/5q2/3pP3/8/8/8/4K3 w - d6 0 1"));
    e->Generate();
    std::vector<std::string> got;
    for (const auto& entry : e->MoveList())
        if (entry.M.Bits & (ChessEngine::Capture | ChessEngine::Promotion))
            got.push_back(MoveText(entry.M) + "/" + std::to_string(entry.M.Bits) + "/" + std::to_string(entry.Score));
    // clang-format off
    const std::vector<std::string> expected = {
        "b7a8n/49/1000010", "b7a8b/49/1000020", "b7a8r/49/1000030", "b7a8q/49/1000040",
        "b7b8n/48/1000010", "b7b8b/48/1000020", "b7b8r/48/1000030", "b7b8q/48/1000040",
        "e5f6/17/1000040",  "e5d6/21/1000060"};
    // clang-format on
    EXPECT_EQ(got, expected);

    // A pawn reaching the seventh rank is an ordinary pawn move.
    auto seventh = Engine(Fen("4k3/8/1P6/8/8/8/8/4K3 w - - 0 1"));
    seventh->Generate();
    EXPECT_EQ(MoveText(seventh->MoveList().front().M), "b6b7");
    EXPECT_EQ(seventh->MoveList().front().M.Bits, ChessEngine::PawnMove);
}

TEST(EngineBoard, DoMoveRefusesAndRestoresExactly) {
    struct Case {
        const char* fen;
        Move move;
        bool accepted;
    };
    // clang-format off
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4KB1R w K - 0 1", M(60, 62, ChessEngine::Castling), false},  // piece on f1
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", M(60, 62, ChessEngine::Castling), true},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", M(60, 58, ChessEngine::Castling), true},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", M(60, 58, ChessEngine::Castling), false},  // b1 occupied
        {"4k3/1r6/8/8/8/8/8/R3K3 w Q - 0 1", M(60, 58, ChessEngine::Castling), true},  // b1 attacked, empty
        {"4k3/8/8/8/8/5r2/8/4K2R w K - 0 1", M(60, 62, ChessEngine::Castling), false}, // f1 attacked
        {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", M(60, 62, ChessEngine::Castling), false},  // out of check
        {"4k3/8/8/8/8/8/4r3/4KN2 w - - 0 1", M(61, 46), false},                       // ignores the check
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", M(52, 43), false},                       // pinned bishop
        {"4k3/8/8/K2pP2r/8/8/8/8 w - d6 0 1", M(28, 19, 21), false},                   // en passant opens the rank
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", M(28, 19, 21), true},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto e = Engine(Fen(c.fen));
        const EnginePosition before = e->Position();
        const int eval = (e->PrepareEval(), e->Evaluate());
        ASSERT_EQ(e->DoMove(c.move), c.accepted) << c.fen;
        if (c.accepted) e->UndoMove();
        const EnginePosition after = e->Position();
        EXPECT_EQ(after.Board, before.Board) << c.fen;
        EXPECT_EQ(after.Castle, before.Castle) << c.fen;
        EXPECT_EQ(after.Ep, before.Ep) << c.fen;
        EXPECT_EQ(after.WhiteToMove, before.WhiteToMove) << c.fen;
        EXPECT_EQ(e->Evaluate(), eval) << c.fen;
        EXPECT_EQ(e->Ply(), 0) << c.fen;
    }
}

TEST(EngineBoard, CastlingRightWithoutRookStillPlaysTheCastling) {
    // A set-up the model can hold: the right without the rook. The engine plays the castling and
    // puts a rook on f1 (the board then refuses the move).
    EnginePosition pos = Fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    pos.Castle = 1;
    auto e = Engine(pos);
    ASSERT_TRUE(e->DoMove(M(60, 62, ChessEngine::Castling)));
    EXPECT_EQ(e->Position().Board.substr(56), "     RK ");
}

TEST(EngineBoard, ImpossibleSetUpsLoadSafely) {
    // Letters that name no piece, pawns on the rank they would promote on, and castling rights
    // without the king at home are loaded as nothing.
    EnginePosition pos;
    pos.Board = std::string(64, ' ');
    pos.Board[0] = 'P';   // white pawn on a8
    pos.Board[63] = 'p';  // black pawn on h1
    pos.Board[10] = 'C';
    pos.Board[11] = 'x';
    pos.Board[36] = 'K';
    pos.Board[4] = 'k';
    pos.Castle = 15;
    auto e = Engine(pos);
    const EnginePosition loaded = e->Position();
    std::string expected(64, ' ');
    expected[36] = 'K';
    expected[4] = 'k';
    EXPECT_EQ(loaded.Board, expected);
    EXPECT_EQ(loaded.Castle, 12);
    const std::atomic<bool> stop{false};
    e->Think(3, stop);
    EXPECT_GT(e->Nodes(), 0u);
}

TEST(EngineBoard, PerftMatchesPublishedCounts) {
    struct Case {
        const char* fen;
        std::vector<std::uint64_t> counts;  // depth 1, 2, ...
    };
    // clang-format off
    const Case cases[] = {
        {StartFen, {20, 400, 8902}},
        {Kiwipete, {48, 2039, 97862}},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238}},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467}},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379}},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890}},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto e = Engine(Fen(c.fen));
        for (std::size_t d = 0; d < c.counts.size(); ++d)
            EXPECT_EQ(e->Perft(int(d + 1)), c.counts[d]) << c.fen << " depth " << d + 1;
    }
}

TEST(EngineBoard, FenReadingRefusesMalformedInput) {
    const char* bad[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",           // seven ranks
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine squares
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",  // unknown letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqK - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",  // white to move, ep on rank 3
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - zero 1",
        "8/8/8/8/8/8/8/8 w - - 0 1",                                   // no kings
        "Pnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/RNBQKBNR w KQkq - 0 1",    // pawn on the last rank
        "QQQQQQQQ/QQ6/8/8/8/8/8/K6k w - - 0 1",                        // ten queens
        "rnbqkbnr/pppppppp/8/8/8/1Q6/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // a ninth pawn's queen
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
    };
    for (const char* fen : bad) {
        EnginePosition pos;
        std::string error;
        EXPECT_FALSE(ParseFen(fen, pos, &error)) << fen;
        EXPECT_FALSE(error.empty()) << fen;
    }
    // Rights whose rook has left are dropped; counters are optional; the FEN writes back.
    EnginePosition pos;
    ASSERT_TRUE(ParseFen("r3k3/8/8/8/8/8/8/4K2R w KQkq -", pos));
    EXPECT_EQ(pos.Castle, 1 | 8);
    EXPECT_EQ(ToFen(pos), "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1");
}

// ---------------------------------------------------------------------------------------------
// Evaluation

TEST(EngineEval, ExamplePositions) {
    struct Case {
        const char* fen;
        int score;
    };
    // clang-format off
    const Case cases[] = {
        {StartFen, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -28},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 210},
        // Queen and two rooks against the king on g1: middle-game king table and pawn shelter.
        {"r2qk2r/8/8/8/8/8/5PPP/6K1 w - - 0 1", 1090 - 1920},
        // One rook left: end-game king table, no shelter.
        {"r3k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", 895 - 510},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto e = Engine(Fen(c.fen));
        e->PrepareEval();
        EXPECT_EQ(e->Evaluate(), c.score) << c.fen;
    }
}

TEST(EngineEval, TablesStayFixedForTheWholeSearch) {
    // The rook takes the queen: the king keeps its middle-game entries and the shelter until
    // the next search prepares the tables again.
    auto e = Engine(Fen("r2qk2r/8/8/8/8/8/5PPP/3R2K1 w - - 0 1"));
    e->PrepareEval();
    ASSERT_TRUE(e->DoMove(M(59, 3, ChessEngine::Capture)));
    const int during = e->Evaluate();
    auto fresh = Engine(e->Position());
    fresh->PrepareEval();
    EXPECT_EQ(during - fresh->Evaluate(), -(1090 - 895));
}

// ---------------------------------------------------------------------------------------------
// Search

TEST(EngineSearch, ExampleResults) {
    constexpr int AnyScore = 1 << 30;
    struct Case {
        const char* fen;
        int depth;
        int score;
        const char* best;  // "" when several moves are as good
    };
    // clang-format off
    const Case cases[] = {
        {StartFen, 1, 28, "d2d4"},                                        // first of two equal moves
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, 9999, "a1a8"},       // mate in one at depth 1
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 3, 9997, ""},                   // mate found at ply 3
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, 9999, "h1h8"},               // the shorter mate wins
        {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", 1, AnyScore, "d1d5"},        // takes the loose knight
        {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 2, -10000, "0000"},      // mated: nothing to play
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 2, 0, "0000"},                 // stalemate
    };
    // clang-format on
    for (const Case& c : cases) {
        auto e = Engine(Fen(c.fen));
        const auto its = Search(*e, c.depth);
        ASSERT_EQ(int(its.size()), c.depth) << c.fen;
        if (c.score != AnyScore) {
            EXPECT_EQ(its.back().Score, c.score) << c.fen;
        }
        if (*c.best) {
            EXPECT_EQ(MoveText(e->BestMove()), c.best) << c.fen;
        }
    }
}

TEST(EngineSearch, StopRequestAndModelLoading) {
    // A stop raised before the search: no node, the move of the earlier search stays.
    ChessGame game;
    game.SetSearchDepth(1);
    auto e = std::make_unique<ChessEngine>();
    const std::atomic<bool> go{false};
    e->Think(game, go);
    const Move first = e->BestMove();
    EXPECT_EQ(MoveText(first), "d2d4");
    const std::uint64_t nodes = e->Nodes();
    EXPECT_GT(nodes, 0u);

    auto again = std::make_unique<ChessEngine>();
    again->LoadPosition(Fen(StartFen));
    EXPECT_EQ(Search(*again, 1).back().Nodes, nodes);  // the model's position is the start position

    const std::atomic<bool> stopped{true};
    e->Think(game, stopped);
    EXPECT_EQ(e->Nodes(), 0u);
    EXPECT_EQ(e->BestMove(), first);

    // The model after 1. e4: black to move, en passant square e3.
    ASSERT_TRUE(game.ApplyMove(E2, E4));
    e->LoadPosition(game);
    EXPECT_EQ(ToFen(e->Position()), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}

std::vector<std::string> OracleFens() {
    std::vector<std::string> fens = BenchPositions();
    fens.push_back("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 b kq - 0 1");
    fens.push_back("8/P6k/8/8/8/8/6Kp/8 w - - 0 1");         // promotions both ways
    fens.push_back("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");     // en passant
    fens.push_back("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");  // mate in one
    return fens;
}

TEST(EngineSearch, MatchesThePlainEngineOnEveryIteration) {
    for (const std::string& fen : OracleFens()) {
        const EnginePosition pos = Fen(fen);
        auto fast = Engine(pos);
        auto plain = std::make_unique<test::PlainEngine>();
        plain->Load(pos);
        ExpectSameIterations(Search(*fast, 4), Search(*plain, 4), fen);
        // A second search starts from what the first left in the principal-variation table.
        ExpectSameIterations(Search(*fast, 3), Search(*plain, 3), fen + " (again)");
    }
}

TEST(EngineSearch, RandomLinesMatchThePlainEngine) {
    // Moves, ordering scores, evaluation and check along random lines of play.
    std::mt19937 rng(7);
    for (const std::string& fen : OracleFens()) {
        const EnginePosition pos = Fen(fen);
        auto fast = Engine(pos);
        auto plain = std::make_unique<test::PlainEngine>();
        plain->Load(pos);
        fast->PrepareEval();
        plain->PrepareEval();
        for (int step = 0; step < 40; ++step) {
            ASSERT_EQ(fast->Evaluate(), plain->Evaluate()) << fen << " step " << step;
            ASSERT_EQ(fast->InCheck(fast->Side()), plain->InCheck(fast->Side())) << fen;
            fast->GenerateCaptures();
            plain->GenerateCaptures();
            ASSERT_EQ(fast->MoveList().size(), plain->MoveList().size()) << fen << " step " << step;
            fast->Generate();
            plain->Generate();
            const auto a = fast->MoveList(), b = plain->MoveList();
            ASSERT_EQ(a.size(), b.size()) << fen << " step " << step;
            for (std::size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i].M, b[i].M) << fen << " step " << step;
                ASSERT_EQ(a[i].Score, b[i].Score) << fen << " step " << step;
            }
            std::vector<Move> legal;
            for (const auto& entry : a) {
                const bool ok = fast->DoMove(entry.M);
                ASSERT_EQ(ok, plain->DoMove(entry.M)) << fen << " " << MoveText(entry.M);
                if (ok) {
                    fast->UndoMove();
                    plain->UndoMove();
                    legal.push_back(entry.M);
                }
            }
            if (legal.empty()) break;
            const Move m = legal[rng() % legal.size()];
            fast->DoMove(m);
            plain->DoMove(m);
        }
    }
}

TEST(EngineSearch, NodeLimitAndRootMoves) {
    // The limit is looked at in every node, the capture search included: at depth 1 this
    // position spends millions of nodes there (every reply to a check is searched).
    auto heavy = Engine(Fen("3rk2r/Pppp1ppp/1b3nbN/6nP/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"));
    heavy->SetNodeLimit(1000);
    const auto cut = Search(*heavy, 1);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_FALSE(cut[0].Completed);
    // Past the limit every node returns at once: only the rest of the lists on the current line follow.
    EXPECT_LT(heavy->Nodes(), 1000u + 500u);

    // A limit the search stays within changes nothing.
    auto free = Engine(Fen(Kiwipete));
    auto limited = Engine(Fen(Kiwipete));
    const auto all = Search(*free, 3);
    limited->SetNodeLimit(all.back().Nodes);
    const auto within = Search(*limited, 3);
    ExpectSameIterations(within, all, "limit at the full count");
    EXPECT_TRUE(within.back().Completed);

    // Only the chosen root moves are searched.
    auto root = Engine(Fen(StartFen));
    root->SetRootMoves({M(48, 40, ChessEngine::PawnMove), M(55, 39, ChessEngine::PawnMove | ChessEngine::DoubleStep)});
    for (const Iteration& it : Search(*root, 3)) {
        ASSERT_FALSE(it.Pv.empty());
        const std::string first = MoveText(it.Pv.front());
        EXPECT_TRUE(first == "a2a3" || first == "h2h4") << first;
    }
    root->SetRootMoves({});
    EXPECT_EQ(MoveText(Search(*root, 1).back().Pv.front()), "d2d4");
}

TEST(EngineSearch, OverlongLinesAreCutWithTheStaticEvaluation) {
    // Kiwipete drives the quiescence search some thirty plies deep at depth 3. With the line
    // shortened, or the move list made small, the cut-off must answer as the plain engine does.
    struct Case {
        int plies, moves;
    };
    const Case cases[] = {{64, 4096}, {12, 4096}, {5, 4096}, {64, 300}};
    const EnginePosition pos = Fen(Kiwipete);
    for (const Case& c : cases) {
        auto fast = Engine(pos);
        fast->SetLineLimits(c.plies, c.moves);
        auto plain = std::make_unique<test::PlainEngine>();
        plain->Load(pos);
        plain->plyLimit = c.plies;
        plain->moveLimit = c.moves;
        const std::string what = std::to_string(c.plies) + " plies, " + std::to_string(c.moves) + " moves";
        ExpectSameIterations(Search(*fast, 3), Search(*plain, 3), what);
        EXPECT_EQ(fast->GuardHits(), plain->guardHits) << what;
        if (c.plies < 64 || c.moves < 4096) EXPECT_GT(fast->GuardHits(), 0u) << what;
        else EXPECT_EQ(fast->GuardHits(), 0u);
    }
}

TEST(EngineBench, TotalNodesAreTheSignature) {
    std::ostringstream out;
    EXPECT_EQ(RunBench(3, out), 140385u);
    EXPECT_NE(out.str().find("Nodes/second"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The UCI engine, driven through its standard input

// A folder of its own for one run of the engine, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        static int made = 0;
        const auto base = std::filesystem::temp_directory_path();
        const std::string stem = "velmora-search-test-" + std::to_string(std::random_device{}()) + "-";
        do m_path = base / (stem + std::to_string(++made));
        while (!std::filesystem::create_directory(m_path));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The command that stops a program after 60 s, where the system has one.
#ifdef _WIN32
const char* const TimeLimit = "";
#else
const char* const TimeLimit = "timeout 60 ";
#endif

// Runs a shell command line. Windows' command interpreter drops the first and the last quote
// of a line that starts with one, so there the whole line is quoted once more.
int RunCommand(const std::string& line) {
#ifdef _WIN32
    return std::system(("\"" + line + "\"").c_str());
#else
    return std::system(line.c_str());
#endif
}

std::string RunEngine(const std::string& input) {
    ScratchFolder dir;
    const std::string inPath = dir.File("in.txt");
    const std::string outPath = dir.File("out.txt");
    std::ofstream(inPath) << input;
    // An engine that never ends is stopped and fails the case instead of the whole run.
    const std::string cmd = std::string(TimeLimit) + "\"" + VELMORA_ENGINE_BINARY + "\" < \"" + inPath + "\" > \"" +
                            outPath + "\"";
    EXPECT_EQ(RunCommand(cmd), 0) << input;
    std::ifstream in(outPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(UciEngine, Sessions) {
    struct Case {
        const char* input;
        std::vector<std::string> expected;  // in this order in the output
        std::vector<std::string> absent;
    };
    // clang-format off
    const Case cases[] = {
        {"uci\nisready\nquit\ngo depth 1\n", {"id name Velmora", "option name Depth", "uciok", "readyok"}, {"bestmove"}},
        {"position startpos\ngo depth 2\n",
         {"info depth 1 score cp 28 nodes", " pv d2d4", "info depth 2 ", "bestmove "}, {}},
        {"position startpos moves e2e4 e7e5 g1f3\nd\n",
         {"Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1", "Side to move: black",
          "Castling: KQkq", "Legal moves: ", " b8c6 "}, {}},
        {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n\nd\n", {"Fen: N7/7k/8/8/8/8/8/K7 b - - 0 1"}, {}},
        {"position fen 4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1 moves d2d4\nd\n", {"En passant: d3"}, {}},
        // Bad input: reported, never fatal; the position stays as it was.
        {"position startpos moves e2e4 e7e6 e4e6 d7d5\nd\n",
         {"info string illegal or malformed move e4e6", "Fen: rnbqkbnr/pppp1ppp/4p3/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
         {}},
        {"position startpos moves e2e4\nposition fen 8/8/8/8/8/8/8/8 w - - 0 1\nposition fen x\nposition\nd\n",
         {"info string invalid FEN", "info string invalid FEN", "info string position needs",
          "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"}, {}},
        {"position startpos moves e2e4q zz e7e5\nd\n", {"malformed move e2e4q", "Fen: rnbqkbnr/pppppppp/8/8/8/8/"}, {}},
        {"frobnicate\n\n   \nsetoption name Depth value 99\nsetoption name Hash value 1\nperft\nbench x\nisready\n",
         {"unknown command: frobnicate", "Depth must be", "no such option", "perft needs", "bench takes a depth", "readyok"},
         {}},
        // No legal move.
        {"position fen R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1\ngo depth 3\n", {"score mate 0", "bestmove 0000"}, {}},
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\ngo depth 2\n", {"score mate 1", "bestmove a1a8"}, {}},
        // Search under time and until stopped.
        {"position startpos\ngo infinite\nisready\nstop\n", {"readyok", "bestmove "}, {}},
        {"position startpos\ngo movetime 50\n", {"bestmove "}, {}},
        {"position startpos moves e2e4\ngo wtime 300 btime 300 winc 10 binc 10\n", {"bestmove "}, {}},
        {"go perft 2\n", {"a2a3: 20", "e2e4: 20", "Nodes searched: 400"}, {}},
        // A command that changes the game waits for a search with a limit, so a script keeps its order.
        {"position startpos\ngo depth 3\nposition startpos moves e2e4\ngo depth 1\n",
         {"info depth 3 ", "bestmove ", "info depth 1 ", "bestmove "}, {}},
        {"ucinewgame\nposition startpos\nsetoption name Depth value 1\ngo\n", {"info depth 1 ", "bestmove d2d4"}, {"info depth 2"}},
        // The GUI's moves follow the rules of chess: a capture en passant, moves after a threefold
        // repetition; "d" lists the moves of chess, promotions and en passant included.
        {"position fen 7k/8/8/2pP4/3K4/8/8/8 w - c6 0 1 moves d5c6 h8g8\nd\ngo depth 2\n",
         {"Fen: 6k1/8/2P5/8/3K4/8/8/8 w - - 0 1", "bestmove "}, {"illegal", "bestmove d5c6"}},
        {"position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3\nd\ngo depth 2\n",
         {"Fen: rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1", "bestmove d7d5"}, {"illegal"}},
        {"position fen 4k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1\nd\n",
         {"Legal moves: b7b8n b7b8b b7b8r b7b8q e5d6 e5e6 e1d2 e1e2 e1f2 e1d1 e1f1\n"}, {}},
        {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8r e8d7 b8b1\nd\n", {"Fen: 8/3k4/8/8/8/8/8/1R2K3 b - - 0 1"}, {}},
        // Set-ups that cannot come from a game: a phantom en-passant square is dropped, a side
        // not to move in check is refused.
        {"position fen 4k3/8/8/3PN3/8/8/8/4K3 w - e6 0 1\ngo perft 1\n",
         {"info string en-passant square e6 ignored", "Nodes searched: 14"}, {"e5e6"}},
        {"position fen 4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1\nd\n", {"info string en-passant square e3 ignored", "En passant: -"}, {}},
        {"position fen 4k3/8/8/8/8/8/8/3rK3 b - - 0 1\nd\n",
         {"invalid FEN (the side not to move is in check)", "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq"}, {}},
        // Limits: bad ones are reported and a move still comes; a clock at or below zero means
        // move now; huge numbers are clamped before any arithmetic.
        {"go depth 0\ngo depth -3\nsetoption name Depth value 2\ngo depth abc\n",
         {"depth 0 is below 1", "bestmove ", "depth -3 is below 1", "bestmove ", "depth needs a number, not abc",
          "info depth 2 ", "bestmove "}, {"info depth 3"}},
        {"go wtime 0 btime 0\ngo wtime -50 btime 1000\ngo movetime 0\ngo wtime 1000 movestogo 1\n",
         {"bestmove ", "bestmove ", "bestmove ", "bestmove "}, {}},
        {"go wtime 1 winc 9223372036854775807\ngo btime 99999999999999999999999 wtime 5\ngo movetime 99999999999999\nstop\n",
         {"bestmove ", "bestmove ", "bestmove "}, {}},
        // Node limit, root moves, and options that are not supported.
        {"position startpos\ngo depth 6 nodes 2000\n", {"info depth 1 ", "bestmove "}, {"info depth 6 "}},
        {"position startpos\ngo depth 2 searchmoves a2a3 h2h4 e9e4 mate 3 ponder\n",
         {"searchmoves: e9e4 is not a legal move", "ignored: mate 3 ponder", "info depth 2 score cp -26 ", " pv h2h4 ",
          "bestmove h2h4"}, {}},
        // Only a line that ends in a mate is a mate score; 218 moves to choose from score 10000.
        {"position fen R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1\ngo depth 1\n", {"score cp 10000"}, {"mate"}},
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\ngo depth 3\n", {"info depth 3 score mate 1 "}, {}},
        {"position fen k7/8/1K6/8/8/8/8/7R b - - 0 1\ngo depth 2\n", {"info depth 2 score mate -1 ", "bestmove a8b8"}, {}},
        // A perft runs to its end before the end of input; "quit" or "stop" cut it short, without a total.
        {"position startpos\ngo perft 4\n", {"Nodes searched: 197281"}, {}},
        {"position startpos\ngo perft 9\nquit\n", {"perft stopped, no total"}, {"Nodes searched"}},
        {"perft 30\nquit\nisready\n", {"perft stopped, no total"}, {"readyok", "Nodes searched"}},
        {"position startpos\ngo perft 9\nstop\nisready\n", {"perft stopped, no total", "readyok"}, {"Nodes searched"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string out = RunEngine(c.input);
        std::size_t at = 0;
        for (const std::string& text : c.expected) {
            const std::size_t found = out.find(text, at);
            EXPECT_NE(found, std::string::npos) << "missing \"" << text << "\" for input:\n"
                                                << c.input << "\noutput:\n"
                                                << out;
            if (found != std::string::npos) at = found + text.size();
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(out.find(text), std::string::npos) << "unexpected \"" << text << "\" for input:\n" << c.input;
    }
}

TEST(UciEngine, TimePlanKeepsAReserveOnTheClock) {
    struct Case {
        GoTimeLimits limits;
        long long expectedMs;
    };
    auto clock = [](long long ms, long long togo = 0, long long inc = 0) {
        GoTimeLimits l;
        l.clockMs = ms;
        l.movesToGo = togo;
        l.incrementMs = inc;
        return l;
    };
    GoTimeLimits fixed;
    fixed.moveTimeMs = 1000;
    // clang-format off
    const Case cases[] = {
        {GoTimeLimits{}, -1},               // no clock: no time limit
        {fixed, 880},                        // a fixed time per move, less the time to answer
        {clock(0), 0}, {clock(-50), 0},      // a clock at or below zero: move at once
        {clock(1000, 1), 610},               // the last move before the control keeps 300 ms back
        {clock(2000, 1), 1510},
        {clock(60000, 1), 48580},            // ... and a tenth of a larger clock
        {clock(60000, 40), 1195},            // 40 moves in a minute, at the start
        {clock(60000), 1600},                // no moves to go: a thirtieth of what is left
        {clock(1000, 0, 1000), 610},         // an increment never spends the reserve
        {clock(300, 1), 160},                // a small clock keeps a third of itself
        {clock(1'000'000'000'000'000'000, 1), 809'999'980},  // clamped before any arithmetic
    };
    // clang-format on
    for (const Case& c : cases) {
        const long long planned = PlanSearchTimeMs(c.limits);
        EXPECT_EQ(planned, c.expectedMs) << "clock " << c.limits.clockMs.value_or(-1) << " movestogo "
                                         << c.limits.movesToGo << " inc " << c.limits.incrementMs;
        if (c.limits.clockMs && *c.limits.clockMs > 0) {
            const long long ms = std::min(*c.limits.clockMs, 1'000'000'000LL);
            EXPECT_GE(ms - planned, std::max(ms / 10, std::min(300LL, ms / 3))) << "clock " << ms;
        }
    }
}

TEST(UciEngine, BenchFromTheCommandLine) {
    ScratchFolder dir;
    const std::string outPath = dir.File("bench.txt");
    const std::string cmd = std::string("\"") + VELMORA_ENGINE_BINARY + "\" bench 3 > \"" + outPath + "\"";
    ASSERT_EQ(RunCommand(cmd), 0);
    std::ifstream in(outPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Total nodes      : 140385"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Position 12/12"), std::string::npos);
}

}  // namespace
}  // namespace velmora
