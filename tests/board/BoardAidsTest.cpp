// BoardAidsTest.cpp - the player's aids on the board: click to move, the last-move mark, legal
// targets, the flipped view and the promotion question.
#include "BoardTestUtil.h"

#include <gtest/gtest.h>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Each test gets its own Host and board, drawn with the test piece set and with animation off, and
// counts every move reported through OnLegalMove.
class AidsTest : public testing::Test {
protected:
    AidsTest() {
        b->SetCustomPieceSet(TestPieceSet());
        b->SetAnimateMoves(false);
        b->Events().OnLegalMove = [this](Square, Square) { ++legal; };
    }
    // Clicks the centre of SquareRect(sq), so the click lands on the square the board itself
    // reports, flipped or not.
    void Click(Square sq) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->SquareRect(sq).center()); }
    // Maps the square's centre from board to window coordinates and reads that pixel from
    // Host::Fresh(), a new render of the current state.
    QRgb PixelAt(Square sq) { return host.Fresh().pixel(b->mapTo(host.window.get(), b->SquareRect(sq).center())); }

    Host host;
    // host is declared before b, so it is built before this initializer reads host.board.
    BoardWidget* b = host.board;
    int legal = 0;
};

// Walks one selection through each way of letting go: an unreachable square, Escape, a repeat
// click, and a click on another own piece.
TEST_F(AidsTest, ClickToMovePlaysTheSecondClickAndLetsGoOtherwise) {
    b->SetClickToMove(true);
    Click(E2);
    EXPECT_EQ(b->Selected(), E2);
    Click(E5);  // not a square the pawn may go to: the selection goes, nothing is played
    EXPECT_EQ(b->Selected(), None);
    EXPECT_EQ(legal, 0);

    Click(E2);
    QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_EQ(b->Selected(), None);

    Click(E2);
    Click(E2);  // a second click on the selected piece lets go of it
    EXPECT_EQ(b->Selected(), None);

    Click(G1);
    Click(E2);  // another piece: selected instead
    EXPECT_EQ(b->Selected(), E2);
    Click(E4);
    // Only the completed e2-e4 counts; the earlier clicks reported nothing.
    EXPECT_EQ(legal, 1);
    EXPECT_EQ(b->Game().Board()[E4], 'P');
    EXPECT_EQ(b->Selected(), None);
}

TEST_F(AidsTest, ClicksWithoutClickToMoveSelectNothing) {
    Click(E2);
    Click(E4);
    EXPECT_EQ(b->Selected(), None);
    EXPECT_EQ(legal, 0);
}

TEST_F(AidsTest, LastMoveMarkFollowsTheHistoryAndANewGame) {
    // e3 and e6 are both empty, one of each colour; later checks compare squares of the same
    // colour (e7, e2) against them.
    const QRgb dark = PixelAt(E3), light = PixelAt(E6);  // empty squares of each colour, unmarked
    const auto none = std::make_pair(Square(None), Square(None));
    b->SetShowLastMove(true);
    ASSERT_TRUE(b->MakeMove(E2, E4));
    ASSERT_TRUE(b->MakeMove(E7, E5));
    EXPECT_EQ(b->LastMoveSquares(), std::make_pair(Square(E7), Square(E5)));
    EXPECT_NE(PixelAt(E7), dark) << "the emptied from-square is tinted";
    EXPECT_EQ(PixelAt(E2), light) << "the move before is no longer marked";

    // Stepping back moves the mark to the previous move; before the first move there is none
    // (None, None).
    b->StepBack();
    EXPECT_EQ(b->LastMoveSquares(), std::make_pair(Square(E2), Square(E4)));
    EXPECT_NE(PixelAt(E2), light);
    b->StepBack();
    EXPECT_EQ(b->LastMoveSquares(), none);
    EXPECT_EQ(PixelAt(E3), dark);
    b->StepForward();
    EXPECT_EQ(b->LastMoveSquares(), std::make_pair(Square(E2), Square(E4)));

    b->NewGame();
    EXPECT_EQ(b->LastMoveSquares(), none);

    // Switched off, a played move leaves its squares as they were.
    b->SetShowLastMove(false);
    ASSERT_TRUE(b->MakeMove(E2, E4));
    EXPECT_EQ(PixelAt(E2), light);
}

TEST_F(AidsTest, LegalTargetsComeFromTheModelAndAreDrawn) {
    b->SetClickToMove(true);
    // The knight on d4 has eight squares: e6 holds its own pawn and c6 a black pawn to capture.
    b->SetPosition(Pieces({{E1, 'K'}, {E8, 'k'}, {D4, 'N'}, {C6, 'p'}, {E6, 'P'}}));
    const QRgb emptyBefore = PixelAt(B5);
    b->SetShowLegalTargets(true);
    Click(D4);
    ASSERT_EQ(b->Selected(), D4);
    std::vector<Square> targets = b->LegalTargets();
    // Sorted because only the set matters; the expected list is in that sorted order, which puts
    // higher ranks first.
    std::sort(targets.begin(), targets.end());
    // The knight's squares but e6 (own pawn); c6 is a capture.
    EXPECT_EQ(targets, (std::vector<Square>{C6, B5, F5, B3, F3, C2, E2}));
    EXPECT_NE(PixelAt(B5), emptyBefore) << "a dot on an empty target";
    QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_TRUE(b->LegalTargets().empty());
    EXPECT_EQ(PixelAt(B5), emptyBefore);
}

TEST_F(AidsTest, FlippedViewTurnsTheSquaresButNotTheSeats) {
    // The rectangle of a8 is taken unflipped, so after flipping h1 must take its place.
    const QRect a8 = b->SquareRect(A8);
    b->SetFlipped(true);
    EXPECT_FALSE(b->WhiteOnTop());
    EXPECT_EQ(b->SquareRect(H1), a8);
    EXPECT_EQ(b->SquareAt(a8.center().x(), a8.center().y()), H1);
    b->SetFlipped(false);
    EXPECT_EQ(b->SquareRect(A8), a8);
}

TEST_F(AidsTest, PromotionAsksForThePieceOrTakesTheMoveBack) {
    struct Case {
        char answer;
        char onE8, onE7;
    };
    // 'N' and 'R' promote to that piece; '\0' refuses, leaving e8 empty and the pawn back on e7.
    for (const Case& c : {Case{'N', 'N', ' '}, Case{'R', 'R', ' '}, Case{'\0', ' ', 'P'}}) {
        SCOPED_TRACE(c.answer);
        // NewGame before SetPosition, so each case starts from a fresh game.
        b->NewGame();
        b->SetPosition(Pieces({{A1, 'K'}, {H8, 'k'}, {E7, 'P'}}));
        b->SetClickToMove(true);
        int asked = 0;
        b->OnChoosePromotion = [&](Square from, Square to) {
            ++asked;
            EXPECT_EQ(from, E7);
            EXPECT_EQ(to, E8);
            return c.answer;
        };
        Click(E7);
        Click(E8);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(b->Game().Board()[E8], c.onE8);
        EXPECT_EQ(b->Game().Board()[E7], c.onE7);
        EXPECT_EQ(b->PromotionPiece(), 'q') << "the board's own piece is kept for other moves";
    }
}

}  // namespace
