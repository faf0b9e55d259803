// BoardEngineTest.cpp - the board and its engine thread: replies, halts, a new game during a search, the custom engine,
// destruction.
#include "BoardTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

TEST(BoardEngine, ComputerPlaysBlackAfterTheUsersMove) {
    Host host;
    BoardWidget* b = host.board;
    std::vector<std::pair<Square, Square>> moves;
    bool thinkingSeen = false;
    b->Events().OnLegalMove = [&](Square f, Square t) {
        moves.push_back({f, t});
        thinkingSeen |= b->Thinking();
    };
    b->SetComputerPlaysBlack(true);
    host.board->StartThinking();
    PumpFor(50);
    EXPECT_TRUE(moves.empty()) << "white (the user) is to move";

    ASSERT_TRUE(b->MakeMove(E2, E4));
    ASSERT_TRUE(PumpUntil([&] { return moves.size() == 2; }));
    EXPECT_TRUE(b->WhiteToMove());
    EXPECT_EQ(b->CurrentMove(), 2);
    EXPECT_EQ(PieceColor(b->Game().Board()[moves[1].second]), 0) << "a black piece moved";
    EXPECT_FALSE(thinkingSeen) << "the move's events see the engine idle";
    PumpFor(100);
    EXPECT_EQ(moves.size(), 2u) << "the engine waits for the user again";
    EXPECT_EQ(host.Screen(), host.Fresh());
}

TEST(BoardEngine, BothSidesPlayEachOtherToTheEndOfAGame) {
    Host host;
    BoardWidget* b = host.board;
    b->SetPosition(Pieces({{H1, 'K'}, {A1, 'R'}, {B2, 'R'}, {E5, 'k'}}));
    b->SetCastlingAllowed(0);
    b->SetSearchDepth(3);
    int moves = 0;
    bool ended = false;
    b->Events().OnLegalMove = [&](Square, Square) { ++moves; };
    b->Events().OnMate = [&](Square, Square) { ended = true; };
    b->Events().OnDraw = [&] { ended = true; };
    b->SetComputerPlaysWhite(true);
    b->SetComputerPlaysBlack(true);
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_GE(moves, 2);
    PumpFor(100);
    EXPECT_FALSE(b->Thinking()) << "nothing to search once the game is over";
    EXPECT_EQ(host.Screen(), host.Fresh());
}

// Every operation that changes the game halts the engine first: a search under way is
// abandoned, nothing is played, and the engine stays parked until StartThinking.
TEST(BoardEngine, ChangingTheGameDuringASearchPlaysNoStaleMove) {
    struct Case {
        const char* name;
        std::function<void(BoardWidget&)> change;
        bool initial;  // the change sets up the initial position
    };
    // clang-format off
    const Case cases[] = {
        {"NewGame", [](BoardWidget& b) { b.NewGame(); }, true},
        {"ResetGame", [](BoardWidget& b) { b.ResetGame(); }, true},
        {"Position", [](BoardWidget& b) { b.SetPosition("init"); }, true},
        {"WhiteToMove", [](BoardWidget& b) { b.SetWhiteToMove(true); }, false},
        {"StepBack", [](BoardWidget& b) { b.StepBack(); }, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        BoardWidget* b = host.board;
        ASSERT_TRUE(b->MakeMove(E2, E4));
        ASSERT_TRUE(b->MakeMove(E7, E5));
        int moves = 0;
        b->Events().OnLegalMove = [&](Square, Square) { ++moves; };
        b->SetSearchDepth(8);
        b->SetComputerPlaysWhite(true);
        ASSERT_TRUE(PumpUntil([&] { return b->Thinking(); }));
        const std::string before = b->Position();
        c.change(*b);
        EXPECT_FALSE(b->Thinking());
        EXPECT_TRUE(b->EngineHalted());
        PumpFor(200);
        EXPECT_EQ(moves, 0);
        if (c.initial) {
            EXPECT_EQ(b->Position(), InitialPosition);
        } else if (c.name == std::string("WhiteToMove")) {
            EXPECT_EQ(b->Position(), before);
        }

        // The engine is parked, not gone: started again it plays at once.
        b->SetSearchDepth(1);
        if (!b->WhiteToMove()) b->SetWhiteToMove(true);
        b->StartThinking();
        ASSERT_TRUE(PumpUntil([&] { return moves == 1; }));
    }
}

// A draw announced to a handler leaves the game over until the next move is played; a new game
// started after that still stops the engine's search of the old position.
TEST(BoardEngine, NewGameAfterADrawStopsTheSearchOfTheOldGame) {
    Host host;
    BoardWidget* b = host.board;
    b->SetPosition(Pieces({{E1, 'K'}, {D5, 'N'}, {H3, 'N'}, {E8, 'k'}, {B8, 'n'}, {G8, 'n'}, {C3, 'b'}}));
    b->SetCastlingAllowed(0);
    b->SetSearchDepth(8);
    int draws = 0, moves = 0;
    b->Events().OnDraw = [&] { ++draws; };
    b->Events().OnLegalMove = [&](Square, Square) { ++moves; };
    b->SetComputerPlaysBlack(true);
    ASSERT_TRUE(b->MakeMove(D5, C3));  // leaves two knights against two knights
    ASSERT_EQ(draws, 1);
    ASSERT_TRUE(b->GameOver());
    ASSERT_TRUE(PumpUntil([&] { return b->Thinking() || moves > 1; }));
    if (moves > 1) GTEST_SKIP() << "the search ended before it could be interrupted";

    b->NewGame();
    EXPECT_FALSE(b->Thinking()) << "the search of the old position was stopped and waited for";
    PumpFor(300);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(b->Position(), InitialPosition);
}

// The engine's own move ends the game, and the draw handler starts a new game right there,
// inside the hand-off: no deadlock, and the engine goes on in the new game.
TEST(BoardEngine, NewGameFromTheDrawHandlerOfTheEnginesMove) {
    Host host;
    BoardWidget* b = host.board;
    b->SetPosition(Pieces({{E1, 'K'}, {A5, 'R'}, {E8, 'k'}, {B7, 'n'}}));
    b->SetCastlingAllowed(0);
    int draws = 0, moves = 0;
    bool thinkingInHandler = true;
    b->Events().OnLegalMove = [&](Square, Square) { ++moves; };
    b->Events().OnDraw = [&] {
        ++draws;
        thinkingInHandler = b->Thinking();
        b->NewGame();  // halts the engine from inside its own hand-off
        b->StopThinking();
    };
    b->SetComputerPlaysBlack(true);
    ASSERT_TRUE(b->MakeMove(E1, D1));
    ASSERT_TRUE(PumpUntil([&] { return draws == 1; })) << "black takes the rook: too little material";
    EXPECT_FALSE(thinkingInHandler);
    EXPECT_EQ(b->Position(), InitialPosition);
    PumpFor(200);
    EXPECT_EQ(moves, 2);

    ASSERT_TRUE(b->MakeMove(E2, E4));
    ASSERT_TRUE(PumpUntil([&] { return moves == 4; })) << "the engine answers in the new game";
}

TEST(BoardEngine, CustomEngineIsAskedAgainAfterARefusedMove) {
    Host host;
    BoardWidget* b = host.board;
    b->SetCustomEngine(true);
    int asked = 0;
    std::vector<std::pair<Square, Square>> failed;
    b->Events().OnCalculateMove = [&](Square& from, Square& to) {
        ++asked;
        from = E7;
        to = asked == 1 ? E4 : E5;  // an illegal move first
    };
    b->Events().OnCalculationFailed = [&](Square f, Square t) { failed.push_back({f, t}); };
    b->SetComputerPlaysBlack(true);
    EXPECT_EQ(asked, 0);

    ASSERT_TRUE(b->MakeMove(E2, E4));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], std::make_pair(Square(E7), Square(E4)));
    ASSERT_TRUE(PumpUntil([&] { return b->Game().Board()[E5] == 'p'; }));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(b->Thinking());

    // After a halt the host is not asked until a move is made through MakeMove.
    b->SetWhiteToMove(false);
    PumpFor(700);
    EXPECT_EQ(asked, 2);
}

TEST(BoardEngine, DestroyingTheBoardEndsTheEngineThread) {
    enum class When { Parked, Idle, Searching };
    for (When when : {When::Parked, When::Idle, When::Searching}) {
        SCOPED_TRACE(int(when));
        auto window = std::make_unique<QWidget>();
        auto* b = new BoardWidget(window.get());
        if (when != When::Parked) {
            window->show();
            ASSERT_TRUE(PumpUntil([&] { return b->Painted(); }));
        }
        if (when == When::Searching) {
            b->SetSearchDepth(8);
            b->SetComputerPlaysWhite(true);
            ASSERT_TRUE(PumpUntil([&] { return b->Thinking(); }));
        }
        window.reset();  // closes the window with the board in it
    }
}

}  // namespace
