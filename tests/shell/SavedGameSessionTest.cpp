// SavedGameSessionTest.cpp - the game session as the saved-games windows see it: the game it
// hands over for saving, and a stored game opened into it.
#include "ShellFixture.h"

#include "SavedGamesHost.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace velmora::test {
namespace {

TEST_F(ShellTest, SavedGameOpensIntoAFreshSessionAsItWasHandedOver) {
    Start();
    BoardWidget& b = *form->board;
    // A position two moves into the game, black to move, the computer playing black at level 4,
    // white at the top.
    SetUpPosition(
        Board({"rnbqkbnr", "pppp ppp", "        ", "    p   ", "    P   ", "     N  ", "PPPP PPP", "RNBQKB R"}), false,
        false, true);
    b.SetWhiteOnTop(true);
    form->Session().State().Level = 4;
    form->scoreboard->upperName->setText("Rui");
    form->scoreboard->lowerName->setText("CPU - Nível Avançado");

    const GameState saved = form->Session().CurrentGame();
    const SeatNames names = form->Session().PlayerNames();
    EXPECT_FALSE(saved.whiteToMove);
    EXPECT_TRUE(saved.computerPlaysBlack);
    EXPECT_FALSE(saved.computerPlaysWhite);
    EXPECT_TRUE(saved.whiteOnTop);
    EXPECT_EQ(saved.level, 4);
    EXPECT_EQ(names.upper, "Rui");

    // A new program run opens it: same position, sides, level and names; the move list of the
    // game that ran before is gone, and the computer, being to move, answers.
    form.reset();
    Start();
    BoardWidget& fresh = *form->board;
    fresh.SetComputerPlaysBlack(false);
    fresh.SetSearchDepth(1);
    form->moveList->addItem("1. d2-d4");
    form->Session().OpenGame(saved, names);
    EXPECT_EQ(QString::fromLatin1(fresh.Position().c_str()).left(64), saved.position.left(64));
    EXPECT_TRUE(fresh.WhiteOnTop());
    EXPECT_TRUE(fresh.ComputerPlaysBlack());
    EXPECT_EQ(form->Session().State().Level, 4);
    EXPECT_EQ(form->scoreboard->upperName->text(), "Rui");
    EXPECT_EQ(form->scoreboard->lowerName->text(), "CPU - Nível Avançado");
    EXPECT_EQ(form->moveList->count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.WhiteToMove(); }, 60000)) << "the computer did not answer";
    EXPECT_NE(QString::fromLatin1(fresh.Position().c_str()), saved.position);
}

}  // namespace
}  // namespace velmora::test
