// BoardInputTest.cpp - dragging pieces with synthetic mouse events, the corner resize, and the slide of a move.
#include "BoardTestUtil.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

QPoint Centre(const BoardWidget& b, Square sq) { return b.SquareRect(sq).center(); }

// The floating piece image (a label over the window), if any is shown.
QLabel* Floating(const Host& host) {
    for (QLabel* l : host.window->findChildren<QLabel*>())
        if (l->isVisible()) return l;
    return nullptr;
}

class DragTest : public testing::Test {
protected:
    DragTest() {
        host.board->SetCustomPieceSet(TestPieceSet());
        host.board->Events().OnIllegalMove = [this](Square s) { illegal.push_back(s); };
        host.board->Events().OnLegalMove = [this](Square, Square) { ++legal; };
        host.board->OnDragDrop = [this](int, int) { ++drops; };
        host.board->OnAnimationStep = [this](const QPoint&) { ++slideSteps; };
    }
    // Press on from, move in a few steps to the target point, release there (or press Escape).
    void Drag(Square from, QPoint to, Qt::MouseButton button = Qt::LeftButton, bool escape = false) {
        BoardWidget* b = host.board;
        QPoint start = Centre(*b, from);
        QTest::mousePress(b, button, Qt::NoModifier, start);
        QTest::mouseMove(b, start + QPoint(3, 0));
        liftedEarly = b->Dragging();
        QPoint lifted1 = start + QPoint(0, -12);
        std::vector<QPoint> points{lifted1};
        for (int i = 1; i <= 4; ++i) points.push_back(lifted1 + (to - lifted1) * i / 4);
        lastInside = QPoint(-1, -1);
        for (QPoint p : points) {
            QTest::mouseMove(b, p);
            if (b->rect().contains(p)) lastInside = p;
        }
        lifted = b->Dragging();
        QLabel* f = Floating(host);
        floatingAt = f ? f->pos() : QPoint(-1, -1);
        QRgb centre = b->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(Centre(*b, from));
        originShownEmpty = QColor(centre) != PieceColour(b->Game().Board()[from]);
        if (escape) QTest::keyClick(b, Qt::Key_Escape);
        QTest::mouseRelease(b, button, Qt::NoModifier, to);
    }

    Host host;
    std::vector<Square> illegal;
    int legal = 0, drops = 0, slideSteps = 0;
    bool lifted = false, liftedEarly = false, originShownEmpty = false;
    QPoint floatingAt, lastInside;
};

TEST_F(DragTest, DropsAcceptedOnlyOnLegalSquaresOrTheOrigin) {
    struct Case {
        const char* name;
        Square from;
        Square to;  // None: released off the board
        Qt::MouseButton button;
        bool escape;
        bool played;
        bool illegalRaised;
    };
    // clang-format off
    const Case cases[] = {
        {"legal drop", E2, E4, Qt::LeftButton, false, true, false},
        {"any button", G1, F3, Qt::RightButton, false, true, false},
        {"back on the origin", D2, D2, Qt::LeftButton, false, false, false},
        {"illegal square", D2, D5, Qt::LeftButton, false, false, true},
        {"side not to move", E7, E5, Qt::LeftButton, false, false, true},
        {"off the board", E2, None, Qt::LeftButton, false, false, true},
        {"escape", E2, E4, Qt::LeftButton, true, false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardWidget* b = host.board;
        b->NewGame();
        illegal.clear();
        legal = drops = slideSteps = 0;
        const std::string before = b->Position();
        QPoint target = c.to == None ? QPoint(b->width() + 30, 10) : Centre(*b, c.to);
        Drag(c.from, target, c.button, c.escape);

        EXPECT_FALSE(liftedEarly) << "three pixels do not lift a piece";
        EXPECT_TRUE(lifted);
        EXPECT_TRUE(originShownEmpty);
        const int h = b->SizeOfSquare() / 2;
        EXPECT_EQ(floatingAt, b->pos() + lastInside - QPoint(h, h)) << "the image follows the pointer over the board";
        EXPECT_EQ(Floating(host), nullptr) << "the floating image is gone after the drop";
        EXPECT_FALSE(b->Dragging());
        EXPECT_EQ(legal, c.played ? 1 : 0);
        EXPECT_EQ(b->Position() != before, c.played);
        EXPECT_EQ(slideSteps, 0) << "a dropped move does not slide";
        if (c.illegalRaised) {
            ASSERT_EQ(illegal.size(), 1u);
            EXPECT_EQ(illegal[0], c.from);
        } else {
            EXPECT_TRUE(illegal.empty());
            EXPECT_EQ(drops, 1);
            EXPECT_EQ(b->DragFrom(), c.from);
            EXPECT_EQ(b->DropTo(), c.to);
        }
        EXPECT_EQ(host.Screen(), host.Fresh()) << "no marks left on the window";
    }
}

TEST_F(DragTest, PressesThatStartNoDrag) {
    BoardWidget* b = host.board;
    for (QPoint p : {Centre(*b, E4), QPoint(5, 5), QPoint(b->width() - 3, b->height() / 2)}) {
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseMove(b, p + QPoint(20, 20));
        EXPECT_FALSE(b->Dragging());
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, p + QPoint(20, 20));
    }
    EXPECT_TRUE(illegal.empty());
    EXPECT_EQ(legal, 0);
}

TEST_F(DragTest, DropWhileTheEngineThinksIsRefused) {
    BoardWidget* b = host.board;
    b->SetSearchDepth(8);
    b->SetComputerPlaysBlack(true);
    ASSERT_TRUE(b->MakeMove(E2, E4));
    ASSERT_TRUE(PumpUntil([&] { return b->Thinking(); }));
    legal = 0;
    Drag(E7, Centre(*b, E5));  // black's own legal move, but the engine is searching it
    EXPECT_EQ(legal, 0);
    ASSERT_EQ(illegal.size(), 1u);
    EXPECT_EQ(illegal[0], E7);
    b->StopThinking();
    EXPECT_FALSE(b->Thinking());
}

TEST_F(DragTest, MoveArrivingDuringADragBreaksItOff) {
    BoardWidget* b = host.board;
    b->SetWhiteToMove(false);
    QPoint start = Centre(*b, E2);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(b, start + QPoint(0, -20));
    ASSERT_TRUE(b->Dragging());
    ASSERT_TRUE(b->MakeMove(E7, E5));  // the opponent's move, e.g. from the network
    EXPECT_EQ(slideSteps, 0) << "no slide while a piece is held";
    EXPECT_EQ(Floating(host), nullptr);
    EXPECT_EQ(host.Screen(), host.Fresh()) << "the held piece is back on its square";
    QTest::mouseMove(b, Centre(*b, E4));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, Centre(*b, E4));
    EXPECT_EQ(legal, 1) << "only the opponent's move was played";
    ASSERT_EQ(illegal.size(), 1u);
    EXPECT_EQ(illegal[0], E2);
    EXPECT_EQ(b->Game().Board()[E2], 'P');
}

// The release of a held piece can be lost (a message box opened meanwhile took the mouse): the
// next move without the button, or the next press, ends that drag quietly and the piece is back.
TEST_F(DragTest, DragWhoseReleaseWasLostEndsAtTheNextMouseEvent) {
    auto send = [](BoardWidget* b, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), QPointF(b->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(b, &e);
    };
    struct Case {
        const char* name;
        bool lifted;   // the piece was lifted before the release was lost
        bool byPress;  // a new press comes next (else a move without the button)
    };
    for (Case c : {Case{"lifted, then a move", true, false}, Case{"lifted, then a press", true, true},
                   Case{"pressed only, then a press", false, true}}) {
        SCOPED_TRACE(c.name);
        BoardWidget* b = host.board;
        b->NewGame();
        illegal.clear();
        legal = 0;
        const QPoint start = Centre(*b, D2), away = start + QPoint(0, -20);
        send(b, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        if (c.lifted) {
            send(b, QEvent::MouseMove, away, Qt::NoButton, Qt::LeftButton);
            ASSERT_TRUE(b->Dragging());
        }
        // No release arrives.
        if (c.byPress) {
            send(b, QEvent::MouseButtonPress, Centre(*b, E4), Qt::LeftButton, Qt::LeftButton);
            send(b, QEvent::MouseButtonRelease, Centre(*b, E4), Qt::LeftButton, Qt::NoButton);
        } else {
            send(b, QEvent::MouseMove, away + QPoint(0, -10), Qt::NoButton, Qt::NoButton);
        }
        EXPECT_FALSE(b->Dragging());
        EXPECT_EQ(Floating(host), nullptr);
        EXPECT_TRUE(illegal.empty());
        EXPECT_EQ(legal, 0);
        EXPECT_EQ(host.Screen(), host.Fresh()) << "the piece is back on its square";

        Drag(E2, Centre(*b, E4));
        EXPECT_EQ(legal, 1) << "the next drag plays";
    }
}

// Escape cancels a drag also when the keyboard focus is elsewhere (the chat line, say) and the
// platform does not let the board grab the keyboard.
TEST_F(DragTest, EscapeCancelsTheDragWhereverTheFocusIs) {
    BoardWidget* b = host.board;
    auto* chat = new QLineEdit(host.window.get());
    chat->move(10, 420);
    chat->show();
    chat->setFocus();
    QTest::keyClicks(chat, "ok");
    QPoint start = Centre(*b, D2);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(b, start + QPoint(0, -20));
    ASSERT_TRUE(b->Dragging());
    QTest::keyClick(chat, Qt::Key_Escape);
    EXPECT_FALSE(b->Dragging());
    ASSERT_EQ(illegal.size(), 1u);
    EXPECT_EQ(illegal[0], D2);
    EXPECT_EQ(Floating(host), nullptr);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, Centre(*b, D4));
    EXPECT_EQ(legal, 0) << "the release after the cancel plays nothing";
    EXPECT_EQ(illegal.size(), 1u);
    QTest::keyClicks(chat, "!");
    EXPECT_EQ(chat->text(), "ok!") << "typing goes to the chat line again";
    EXPECT_EQ(host.Screen(), host.Fresh());
}

// The board goes away or is switched off while a piece is held (a dialog, the end of an online
// game): the release never reaches it, yet the drag ends there, the keyboard is free again and
// the next press starts a new drag.
TEST_F(DragTest, HidingOrDisablingTheBoardEndsAHeldDrag) {
    struct Case {
        const char* name;
        std::function<void(BoardWidget&, bool on)> toggle;
    };
    // clang-format off
    const Case cases[] = {
        {"hidden", [](BoardWidget& b, bool on) { b.setVisible(on); }},
        {"disabled", [](BoardWidget& b, bool on) { b.setEnabled(on); }},
        {"window disabled", [](BoardWidget& b, bool on) { b.window()->setEnabled(on); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardWidget* b = host.board;
        b->NewGame();
        legal = 0;
        QPoint start = Centre(*b, E2);
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(b, start + QPoint(0, -20));
        ASSERT_TRUE(b->Dragging());
        c.toggle(*b, false);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, -20));
        c.toggle(*b, true);
        EXPECT_FALSE(b->Dragging());
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_EQ(Floating(host), nullptr);
        EXPECT_EQ(host.Screen(), host.Fresh()) << "the piece is back on its square";

        Drag(E2, Centre(*b, E4));
        EXPECT_EQ(legal, 1) << "the next drag plays";
    }
}

TEST(BoardResize, CornerDragResizesWithinTheLimits) {
    Host host;
    BoardWidget* b = host.board;
    auto side = [&](int n) { return 8 * ((n - 48) / 8) + 48; };
    auto dragCorner = [&](QPoint to) {
        QPoint corner(b->width() - 3, b->height() - 3);
        QTest::mouseMove(b, corner);
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, corner);
        QTest::mouseMove(b, corner + QPoint(1, 1));
        QTest::mouseMove(b, to);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, to);
    };
    b->setCursor(Qt::PointingHandCursor);  // the host's cursor over the board
    dragCorner(QPoint(700, 650));
    EXPECT_EQ(b->width(), 368) << "not resizable by default";
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);

    b->SetResizable(true);
    // A resize whose release was lost ends at the next move without the button.
    QPoint corner(b->width() - 3, b->height() - 3);
    QTest::mouseMove(b, corner);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, corner);
    QTest::mouseMove(b, corner + QPoint(8, 8));
    const int before = b->width();
    QMouseEvent lost(QEvent::MouseMove, QPointF(460, 460), QPointF(b->mapToGlobal(QPoint(460, 460))), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &lost);
    EXPECT_EQ(b->width(), before);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, corner);

    struct Case {
        QPoint to;
        int n;
    };
    for (Case c : {Case{QPoint(700, 650), 700}, Case{QPoint(50, 40), 100}, Case{QPoint(1500, 20), 1000}}) {
        dragCorner(c.to);
        EXPECT_EQ(b->width(), side(c.n)) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(b->height(), b->width());
        EXPECT_EQ(b->SizeOfSquare(), (c.n - 48) / 8);
    }
    QTest::mouseMove(b, QPoint(b->width() - 2, b->height() - 2));
    EXPECT_EQ(b->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(b, QPoint(60, 60));
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor) << "the host's cursor is back";
}

// The positions a sliding piece passes through, in the window's coordinates.
TEST(BoardAnimation, KnightsSlideAcrossThenDownOthersStraight) {
    Host host;
    BoardWidget* b = host.board;
    std::vector<QPoint> path;
    b->OnAnimationStep = [&](const QPoint& p) { path.push_back(p); };
    const QPoint at = b->pos();
    auto origin = [&](Square s) { return b->SquareOrigin(s) + at; };

    ASSERT_TRUE(b->ApplyMove(E2, E4));
    path.clear();
    ASSERT_TRUE(b->ApplyMove(G8, F6));  // not from a drag: slides
    QPoint g8 = origin(G8), f8 = origin(F8), f6 = origin(F6);
    ASSERT_EQ(path.size(), size_t((g8.x() - f8.x()) + 1 + (f6.y() - f8.y()) + 1));
    EXPECT_EQ(path.front(), g8);
    for (int i = 0; i <= 40; ++i) EXPECT_EQ(path[i], QPoint(g8.x() - i, g8.y())) << i;
    EXPECT_EQ(path[41], f8);
    EXPECT_EQ(path.back(), f6);
    for (size_t i = 42; i < path.size(); ++i) EXPECT_EQ(path[i], path[i - 1] + QPoint(0, 1)) << i;

    path.clear();
    ASSERT_TRUE(b->ApplyMove(D2, D3));
    path.clear();
    ASSERT_TRUE(b->ApplyMove(A7, A6));
    path.clear();
    ASSERT_TRUE(b->ApplyMove(C1, F4));
    QPoint c1 = origin(C1), f4 = origin(F4);
    ASSERT_EQ(path.size(), size_t(f4.x() - c1.x() + 1));
    for (size_t i = 0; i < path.size(); ++i) EXPECT_EQ(path[i], c1 + QPoint(int(i), -int(i))) << i;
    EXPECT_EQ(host.Screen(), host.Fresh());

    // No slide when moves are not animated, and none for the squares of the last drop.
    path.clear();
    b->SetAnimateMoves(false);
    ASSERT_TRUE(b->ApplyMove(B8, C6));
    EXPECT_TRUE(path.empty());
}

// The floating image moves over the window; that is no paint of the board's own, so neither a
// slide nor a drag raises OnPaint (a played move raises it once, at its end).
TEST(BoardAnimation, SlidesAndDragsRaiseNoExtraPaintEvents) {
    Host host;
    BoardWidget* b = host.board;
    int paints = 0;
    b->Events().OnPaint = [&] { ++paints; };
    std::vector<QPoint> path;
    b->OnAnimationStep = [&](const QPoint& p) { path.push_back(p); };
    ASSERT_TRUE(b->ApplyMove(G1, F3));
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(paints, 1);

    paints = 0;
    QPoint start = b->SquareRect(E7).center();
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(b, start + QPoint(0, 5 * i));
    ASSERT_TRUE(b->Dragging());
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 40));
    EXPECT_FALSE(b->Dragging());
    EXPECT_EQ(paints, 1) << "the dropped move's own event only";
    EXPECT_EQ(host.Screen(), host.Fresh());
}

TEST(BoardAnimation, DelayWaitsOnEveryFifthPixelWithoutChangingThePath) {
    Host host;
    BoardWidget* b = host.board;
    std::vector<QPoint> path;
    b->OnAnimationStep = [&](const QPoint& p) { path.push_back(p); };
    b->SetAnimationDelay(1);
    ASSERT_TRUE(b->ApplyMove(E2, E3));
    EXPECT_EQ(path.size(), 41u);
    EXPECT_EQ(path.back(), b->SquareOrigin(E3) + b->pos());
}

}  // namespace
