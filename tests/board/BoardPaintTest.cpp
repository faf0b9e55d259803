// BoardPaintTest.cpp - the board's properties, geometry and painting, checked on rendered pixels.
#include "BoardTestUtil.h"

#include <gtest/gtest.h>
#include <QEvent>
#include <QPaintEvent>

using namespace velmora;
using namespace velmora::test;

namespace {

// Grabs the widget and converts it to RGB32, so every pixel the tests read through At compares as
// a plain opaque colour.
QImage Render(BoardWidget& b) { return b.grab().toImage().convertToFormat(QImage::Format_RGB32); }
QColor At(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }
QColor At(const QImage& img, QPoint p) { return At(img, p.x(), p.y()); }

// The side of 368 is eight squares of 40 plus two borders of 24 (8 * 40 + 2 * 24). BoardLeft
// equals the border width, so the first square starts at x 24.
TEST(BoardProperties, DefaultsOfANewBoard) {
    BoardWidget b;
    EXPECT_EQ(b.width(), 368);
    EXPECT_EQ(b.height(), 368);
    EXPECT_EQ(b.SizeOfSquare(), 40);
    EXPECT_EQ(b.SizeOfBorder(), 24);
    EXPECT_EQ(b.BoardLeft(), 24);
    EXPECT_EQ(b.PieceSize(), 40);
    EXPECT_EQ(b.Position(), InitialPosition);
    EXPECT_TRUE(b.WhiteToMove());
    EXPECT_EQ(b.CurrentMove(), 1);
    EXPECT_EQ(b.CastlingAllowed(), AllCastling);
    EXPECT_EQ(b.EnPassant(), None);
    EXPECT_EQ(b.PromotionPiece(), 'q');
    EXPECT_EQ(b.SearchDepth(), 1);
    EXPECT_FALSE(b.ComputerPlaysWhite());
    EXPECT_FALSE(b.ComputerPlaysBlack());
    EXPECT_EQ(b.ThinkingPriority(), EnginePriority::Normal);
    EXPECT_EQ(b.BorderColor(), QColor(Qt::black));
    EXPECT_EQ(b.SquareColorLight(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(b.SquareColorDark(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(b.CoordFont().family(), "Arial");
    EXPECT_EQ(b.CoordFont().pointSize(), 7);
    EXPECT_EQ(b.CoordColor(), QColor(Qt::white));
    EXPECT_EQ(b.LineStyle().color(), QColor(Qt::black));
    EXPECT_EQ(b.DisplayCoords(), 0);
    EXPECT_FALSE(b.WhiteOnTop());
    EXPECT_FALSE(b.BoardLines());
    EXPECT_TRUE(b.AnimateMoves());
    EXPECT_EQ(b.AnimationDelay(), 0);
    EXPECT_FALSE(b.Resizable());
    EXPECT_EQ(b.ResizeMinSize(), 100);
    EXPECT_EQ(b.ResizeMaxSize(), 1000);
    EXPECT_FALSE(b.CustomEngine());
    EXPECT_FALSE(b.Thinking());
    EXPECT_TRUE(b.Version().isEmpty());
    EXPECT_EQ(b.DragFrom(), None);
    EXPECT_EQ(b.DropTo(), None);
    EXPECT_FALSE(b.Painted());
}

// The search depth is clamped to 1..8, as the cases show: 0 and -3 become 1, 12 becomes 8, and 5
// stays 5.
TEST(BoardProperties, ClampsAndReadOnlyValues) {
    BoardWidget b;
    struct Depth {
        int in, out;
    };
    for (Depth d : {Depth{0, 1}, Depth{12, 8}, Depth{5, 5}, Depth{-3, 1}}) {
        b.SetSearchDepth(d.in);
        EXPECT_EQ(b.SearchDepth(), d.out) << d.in;
    }
    // The minimum resize size cannot exceed the maximum (2000 becomes 1000), and the maximum
    // cannot fall below the minimum (50 becomes 100). Both are restored afterwards.
    b.SetResizeMinSize(2000);
    EXPECT_EQ(b.ResizeMinSize(), 1000);
    b.SetResizeMinSize(100);
    b.SetResizeMaxSize(50);
    EXPECT_EQ(b.ResizeMaxSize(), 100);
    b.SetResizeMaxSize(1000);

    // CurrentMove, Version and Thinking ignore their setters, while ThinkingPriority takes the new
    // value.
    b.SetCurrentMove(7);
    EXPECT_EQ(b.CurrentMove(), 1);
    b.SetVersion("9.9");
    EXPECT_TRUE(b.Version().isEmpty());
    b.SetThinking(true);
    EXPECT_FALSE(b.Thinking());
    b.SetThinkingPriority(EnginePriority::Lower);
    EXPECT_EQ(b.ThinkingPriority(), EnginePriority::Lower);
}

// PieceSize follows the set it was given: 40 for TestPieceSet(40) and 60 for TestPieceSet(60).
TEST(BoardProperties, CustomPieceSetAcceptance) {
    BoardWidget b;
    b.SetCustomPieceSet(TestPieceSet(40));
    EXPECT_EQ(b.CustomPieceSet().size(), QSize(240, 160));
    EXPECT_EQ(b.PieceSize(), 40);

    // A 200 x 200 picture and a null picture are both rejected, so the 240 x 160 set stays in
    // place.
    for (const QImage& refused : {QImage(200, 200, QImage::Format_RGB32), QImage()}) {
        b.SetCustomPieceSet(refused);
        EXPECT_EQ(b.CustomPieceSet().size(), QSize(240, 160)) << "a wrong shape or an empty picture is ignored";
    }
    b.SetCustomPieceSet(TestPieceSet(60));
    EXPECT_EQ(b.PieceSize(), 60);

    b.SetCustomPieceSet(nullptr);
    EXPECT_TRUE(b.CustomPieceSet().isNull());
    EXPECT_EQ(b.PieceSize(), 40) << "the built-in set is back";
    // The built-in set is the compiled-in picture and paints real pieces.
    QImage img = Render(b);
    // e1 is a dark square, so any pixel in its rectangle that differs from SquareColorDark proves
    // that something was drawn there.
    QRect cell = b.SquareRect(E1);
    bool differs = false;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) differs |= At(img, x, y) != b.SquareColorDark();
    EXPECT_TRUE(differs) << "the white king is drawn on e1";
}

// The square size comes from the mean of width and height, minus the two borders, divided by 8.
// For 300 x 456 the mean is 378, and (378 - 48) / 8 = 41, giving a side of 8 * 41 + 48 = 376. For
// 20 x 20 the square becomes 1 and the side 56.
TEST(BoardGeometry, SquareSizeFollowsTheMeanOfWidthAndHeight) {
    struct Case {
        int w, h, square, side;
    };
    for (Case c : {Case{456, 456, 51, 456}, Case{300, 456, 41, 376}, Case{368, 368, 40, 368}, Case{20, 20, 1, 56}}) {
        BoardWidget b;
        b.resize(c.w, c.h);
        Render(b);
        EXPECT_EQ(b.SizeOfSquare(), c.square) << c.w << "x" << c.h;
        EXPECT_EQ(b.width(), c.side);
        EXPECT_EQ(b.height(), c.side);
    }
    // Changing the border re-sizes the board around the same squares: 8 * 51 + 2 * 10 = 428, and
    // BoardTop moves to 10.
    BoardWidget b;
    b.SetSizeOfSquare(51);
    EXPECT_EQ(b.width(), 456);
    EXPECT_EQ(b.height(), 456);
    b.SetSizeOfBorder(10);
    EXPECT_EQ(b.width(), 8 * 51 + 20);
    EXPECT_EQ(b.BoardTop(), 10);
}

// Each of the eight columns is 40 pixels wide from x 24, so x 343 is the last pixel of the eighth
// column, while 344 and 23 are off the squares. With white on top, the grid is rotated: column 4,
// row 6 is d7, and the top-right cell is a1.
TEST(BoardGeometry, SquareMappingInBothOrientations) {
    BoardWidget b;  // border 24, squares 40
    struct Case {
        bool whiteOnTop;
        int x, y;
        Square sq;
    };
    for (Case c : {Case{false, 25, 25, A8}, Case{false, 24 + 7 * 40, 24 + 7 * 40, H1}, Case{false, 24 + 319, 30, H8},
                   Case{false, 24 + 320, 30, None}, Case{false, 23, 30, None}, Case{false, 30, 24 + 320, None},
                   Case{true, 25, 25, H1}, Case{true, 24 + 319, 24 + 319, A8}, Case{true, 24 + 319, 30, A1},
                   Case{true, 24 + 4 * 40, 24 + 6 * 40, D7}}) {
        b.SetWhiteOnTop(c.whiteOnTop);
        EXPECT_EQ(b.SquareAt(c.x, c.y), c.sq) << c.whiteOnTop << " " << c.x << "," << c.y;
        if (c.sq != None) {
            // The round trip checks that both the top-left pixel of a square's origin and the
            // pixel 39 further along in each direction map back to the same square.
            QPoint o = b.SquareOrigin(c.sq);
            EXPECT_EQ(b.SquareAt(o.x(), o.y()), c.sq);
            EXPECT_EQ(b.SquareAt(o.x() + 39, o.y() + 39), c.sq);
        }
    }
    // a8 and h1 are light, and their neighbours b8 and a7 are dark, which fixes the colour parity.
    struct Light {
        Square sq;
        bool light;
    };
    for (Light l : {Light{A8, true}, Light{H1, true}, Light{B8, false}, Light{A7, false}, Light{E4, true}})
        EXPECT_EQ(BoardWidget::IsLightSquare(l.sq), l.light) << int(l.sq);

    // The top-left cell is light whichever side is on top.
    b.SetPosition("");
    // The empty position leaves every cell bare. Pixel (30, 30) lies in the top-left cell and (70,
    // 30) in the cell to its right, so they show the two square colours unobstructed.
    for (bool top : {false, true}) {
        b.SetWhiteOnTop(top);
        EXPECT_EQ(At(Render(b), 30, 30), b.SquareColorLight()) << top;
        EXPECT_EQ(At(Render(b), 30 + 40, 30), b.SquareColorDark()) << top;
    }
}

// The 40-pixel piece sits centred, with offsets matching (square - 40) / 2 in integer division:
// (51 - 40) / 2 = 5 and (31 - 40) / 2 = -4.
TEST(BoardPainting, PiecesSitCentredAndMaskWhiteIsTransparent) {
    struct Case {
        int square, offset;
    };
    for (Case c : {Case{51, 5}, Case{40, 0}, Case{31, -4}}) {
        BoardWidget b;
        b.SetCustomPieceSet(TestPieceSet(40));
        b.SetSizeOfSquare(c.square);
        b.SetPosition(Pieces({{E2, 'P'}, {E8, 'k'}}));
        QImage img = Render(b);
        QPoint o = b.SquareOrigin(E2) + QPoint(c.offset, c.offset);
        const QColor pawn = PieceColour('P');
        // Pixels (4, 4) through (39, 39) from the piece's corner are pawn colour, and (40, 40)
        // lies just past the picture.
        EXPECT_EQ(At(img, o + QPoint(4, 4)), pawn) << c.square;
        EXPECT_EQ(At(img, o + QPoint(39, 39)), pawn) << c.square;
        EXPECT_NE(At(img, o + QPoint(40, 40)), pawn) << c.square;
        // The white corner of the mask lets the square (or the neighbour) show through.
        EXPECT_NE(At(img, o + QPoint(1, 1)), pawn) << c.square;
        // The black king is read at the centre of its 40-pixel picture, 20 pixels in from the
        // offset corner.
        EXPECT_EQ(At(img, b.SquareOrigin(E8) + QPoint(c.offset + 20, c.offset + 20)), PieceColour('k'));
    }
}

// A set drawn for high-density screens (twice the pixels, device pixel ratio 2) keeps the size
// of the ordinary set on the board and is drawn with all its pixels on a dense screen.
TEST(BoardPainting, DenseSetKeepsItsSizeAndItsPixels) {
    // An 80-pixel set at device pixel ratio 2 has a device-independent size of 40, the same as the
    // ordinary set.
    BoardWidget b;
    QImage dense = TestPieceSet(80);
    dense.setDevicePixelRatio(2);
    b.SetCustomPieceSet(dense);
    b.SetSizeOfSquare(51);
    b.SetPosition(Pieces({{E2, 'P'}}));
    EXPECT_EQ(b.PiecePicture('P').deviceIndependentSize(), QSizeF(40, 40));

    // The widget is rendered onto a ratio-2 image of twice its size. The ratio is then reset to 1
    // so that pixel() uses physical pixels, where the piece spans 80: offset 79 is inside and
    // offset 80 is outside.
    QImage screen(b.size() * 2, QImage::Format_RGB32);
    screen.setDevicePixelRatio(2);
    b.render(&screen);
    screen.setDevicePixelRatio(1);
    // The piece sits centred on its square (5 pixels in), in the screen's pixels.
    const QPoint o = (b.SquareOrigin(E2) + QPoint(5, 5)) * 2;
    const QColor pawn = PieceColour('P');
    EXPECT_EQ(At(screen, o + QPoint(79, 79)), pawn);
    EXPECT_NE(At(screen, o + QPoint(80, 80)), pawn);
    // The mask's transparent 4 x 4 corner is 4 screen pixels wide, not 8: nothing was scaled up.
    EXPECT_NE(At(screen, o + QPoint(3, 3)), pawn);
    EXPECT_EQ(At(screen, o + QPoint(4, 4)), pawn);
}

// Each render builds a fresh board with red 12-point labels on the chosen sides. redIn accepts any
// strongly red, weakly blue pixel, so anti-aliased glyph edges still count.
TEST(BoardPainting, CoordinatesOnTheChosenSidesReversedWithWhiteOnTop) {
    auto render = [](bool whiteOnTop, CoordSet sides) {
        BoardWidget b;
        QFont f("DejaVu Sans");
        f.setPointSize(12);
        b.SetCoordFont(f);
        b.SetCoordColor(Qt::red);
        b.SetDisplayCoords(sides);
        b.SetWhiteOnTop(whiteOnTop);
        return Render(b);
    };
    auto redIn = [](const QImage& img, QRect r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(img.pixel(x, y)).red() > 128 && QColor(img.pixel(x, y)).blue() < 100) return true;
        return false;
    };
    const int B = 24, S = 40, W = 368;
    // The four border strips, each 24 deep and 320 long beside the squares, are the only places
    // labels may appear.
    const QRect west(0, B, B, 8 * S), east(W - B, B, B, 8 * S), north(B, 0, 8 * S, B), south(B, W - B, 8 * S, B);
    QImage img = render(false, CoordBit(West) | CoordBit(North));
    EXPECT_TRUE(redIn(img, west));
    EXPECT_TRUE(redIn(img, north));
    EXPECT_FALSE(redIn(img, east));
    EXPECT_FALSE(redIn(img, south));
    img = render(false, CoordBit(East) | CoordBit(South));
    EXPECT_FALSE(redIn(img, west));
    EXPECT_FALSE(redIn(img, north));
    EXPECT_TRUE(redIn(img, east));
    EXPECT_TRUE(redIn(img, south));

    // The labels of one board, flipped, appear in reverse order on the other.
    QImage normal = render(false, CoordBit(West) | CoordBit(North));
    QImage flipped = render(true, CoordBit(West) | CoordBit(North));
    // rankLabel cuts the west border cell beside a row, and fileLabel cuts the north border cell
    // above a column. Equal crops mean the same glyph was drawn in the same spot.
    auto rankLabel = [&](const QImage& i, int row) { return i.copy(0, B + row * S, B, S); };
    auto fileLabel = [&](const QImage& i, int column) { return i.copy(B + column * S, 0, S, B); };
    EXPECT_EQ(rankLabel(normal, 0), rankLabel(flipped, 7));  // "8"
    EXPECT_EQ(rankLabel(normal, 7), rankLabel(flipped, 0));  // "1"
    EXPECT_NE(rankLabel(normal, 0), rankLabel(normal, 7));
    EXPECT_EQ(fileLabel(normal, 0), fileLabel(flipped, 7));  // "A"
    EXPECT_NE(fileLabel(normal, 0), fileLabel(normal, 1));
}

// Light squares and the border get a 100 x 100 gradient, and dark squares a solid (1, 2, 3).
TEST(BoardPainting, TexturesTileFromTheCornerAcrossSquaresOfOneColour) {
    BoardWidget b;
    b.SetPosition("");
    QImage tex(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) tex.setPixel(x, y, qRgb(2 * x, 2 * y, 77));
    b.SetSquareLight(tex);
    b.SetBorderBitmap(tex);
    b.SetSquareColorDark(QColor(1, 2, 3));
    QImage img = Render(b);
    int checked = 0;
    // Sampling every seventh pixel of the playing area, each light-square pixel must equal the
    // texture at (x % 100, y % 100). For example, (31, 24) on a8 expects texture pixel (31, 24),
    // which shows the tiling is anchored at the widget's corner and not at each square.
    for (int y = 24; y < 344; y += 7) {
        for (int x = 24; x < 344; x += 7) {
            Square sq = b.SquareAt(x, y);
            QColor want = BoardWidget::IsLightSquare(sq) ? QColor(tex.pixel(x % 100, y % 100)) : QColor(1, 2, 3);
            ASSERT_EQ(At(img, x, y), want) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    // The border samples follow the same corner-anchored tiling.
    for (QPoint p : {QPoint(5, 5), QPoint(150, 10), QPoint(360, 200), QPoint(120, 350)})
        EXPECT_EQ(At(img, p), QColor(tex.pixel(p.x() % 100, p.y() % 100))) << p.x() << "," << p.y();
}

// The frame uses the line pen at the outer edge (0, 0 and 367, 367) and around the squares (23, 23
// and 344, 344). Pixel (1, 1) inside the frame keeps the black border colour.
TEST(BoardPainting, FrameAndGridLines) {
    BoardWidget b;
    b.SetPosition("");
    b.SetLineStyle(QPen(Qt::red, 1));
    const int B = 24, S = 40, W = 368;
    QImage img = Render(b);
    for (QPoint p :
         {QPoint(0, 0), QPoint(W - 1, W - 1), QPoint(B - 1, B - 1), QPoint(W - B, W - B), QPoint(B - 1, 200)})
        EXPECT_EQ(At(img, p), QColor(Qt::red)) << p.x() << "," << p.y();
    EXPECT_EQ(At(img, 1, 1), QColor(Qt::black));
    EXPECT_NE(At(img, B + S, B + S / 2), QColor(Qt::red)) << "no grid lines by default";

    b.SetBoardLines(true);
    img = Render(b);
    // With lines on, the grid runs at 24 + i * 40, for example x 64 for i = 1. The pixel beside it
    // is not red, so each line is one pixel wide.
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(At(img, B + i * S, B + S / 2), QColor(Qt::red)) << i;
        EXPECT_EQ(At(img, B + S / 2, B + i * S), QColor(Qt::red)) << i;
        EXPECT_NE(At(img, B + i * S + 1, B + S / 2), QColor(Qt::red)) << i;
    }
}

// Records the rectangles the board paints.
struct PaintLog : QObject {
    // Accumulates the union of every paint-event region the board receives.
    QRegion painted;
    // Returns false so that each paint event still reaches the board and draws normally.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// A move, a step through the history: only the squares involved are painted again, and the
// screen then shows exactly what a fresh paint shows.
TEST(BoardPainting, MovesAndStepsRepaintOnlyTheirSquaresAndLeaveNoMarks) {
    // touched lists every square a move may repaint; castling includes the rook's h1 and f1.
    struct Case {
        const char* name;
        std::string position;
        Square from, to;
        std::vector<Square> touched;
    };
    const std::string castling = Pieces({{E1, 'K'}, {H1, 'R'}, {E8, 'k'}});
    const std::string enPassant = Pieces({{E1, 'K'}, {E5, 'P'}, {D7, 'p'}, {E8, 'k'}});
    for (const Case& c : {Case{"pawn", "init", E2, E4, {E2, E4}}, Case{"castling", castling, E1, G1, {E1, G1, H1, F1}},
                          Case{"promotion", Pieces({{E1, 'K'}, {A7, 'P'}, {H8, 'k'}}), A7, A8, {A7, A8}}}) {
        SCOPED_TRACE(c.name);
        Host host;
        BoardWidget& b = *host.board;
        // Animation is off so no slide paints, and processEvents flushes the setup's pending
        // paints before the filter is installed, so the log holds only the move's paints.
        b.SetAnimateMoves(false);
        b.SetPosition(c.position);
        b.SetCastlingAllowed(AllCastling);
        QCoreApplication::processEvents();
        PaintLog log;
        b.installEventFilter(&log);
        ASSERT_TRUE(b.MakeMove(c.from, c.to));
        QRegion allowed;
        for (Square s : c.touched) allowed += QRegion(b.SquareRect(s));
        // An empty remainder means every painted rectangle lies inside the touched squares. The
        // next check makes sure something was painted at all.
        EXPECT_TRUE(log.painted.subtracted(allowed).isEmpty());
        EXPECT_FALSE(log.painted.isEmpty());
        EXPECT_EQ(host.Screen(), host.Fresh());

        log.painted = QRegion();
        // Stepping back may repaint only those same squares.
        ASSERT_TRUE(b.StepBack());
        EXPECT_TRUE(log.painted.subtracted(allowed).isEmpty());
        EXPECT_EQ(host.Screen(), host.Fresh());
        ASSERT_TRUE(b.StepForward());
        EXPECT_EQ(host.Screen(), host.Fresh());
        b.removeEventFilter(&log);
    }

    // En passant: the captured pawn's square is painted too.
    Host host;
    BoardWidget& b = *host.board;
    // Black's d7-d5 lets e5 take on d6 en passant, which empties d5. Matching a fresh paint shows
    // that the captured pawn's square was painted over.
    b.SetAnimateMoves(false);
    b.SetPosition(enPassant);
    b.SetWhiteToMove(false);
    ASSERT_TRUE(b.MakeMove(D7, D5));
    ASSERT_TRUE(b.MakeMove(E5, D6));
    EXPECT_EQ(b.Game().Board()[D5], ' ');
    EXPECT_EQ(host.Screen(), host.Fresh());
}

}  // namespace
