// Dialog pictures: new-game dialog, splash, about picture, program icons, OK glyph, dialog strip
// and the small check-box and radio-button marks of the stylesheet.
#include "Art.h"
#include "Generators.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace velmora::art {

namespace {

// Colour of the new-game dialog's left column, flat so that the highlight frame matches it.
const QColor kColumn(24, 21, 26);

// --- mode icons ------------------------------------------------------------------------------

void IconComputer(QPainter& p, const QRectF& b, const QColor& ink) {
    // The screen outline takes the top 62% of the box, and the stand runs from its bottom edge to
    // 2 pixels above the box's bottom, ending in a 12-pixel foot.
    p.save();
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF screen(b.left() + 1, b.top() + 2, b.width() - 2, b.height() * 0.62);
    p.drawRoundedRect(screen, 2, 2);
    p.drawLine(QPointF(b.center().x(), screen.bottom()), QPointF(b.center().x(), b.bottom() - 2));
    p.drawLine(QPointF(b.center().x() - 6, b.bottom() - 1.5), QPointF(b.center().x() + 6, b.bottom() - 1.5));
    p.restore();
    // The pawn sits in the screen inset by 4 x 3 pixels. Its fill is fully transparent, so the
    // dark medallion shows through the drawing's white parts and only the ink outline appears.
    DrawPieceSymbol(p, screen.adjusted(4, 3, -4, -3), "white-pawn", ink, QColor(0, 0, 0, 0));
}

void IconPlayers(QPainter& p, const QRectF& b, const QColor& ink) {
    // Each pawn takes 56% of the box width, so the two overlap by 12% in the middle. The black
    // pawn is drawn second and filled with ink, so it covers the white pawn's right edge.
    const double w = b.width() * 0.56;
    DrawPieceSymbol(p, QRectF(b.left(), b.top() + 2, w, b.height() - 3), "white-pawn", ink, QColor(0, 0, 0, 0));
    DrawPieceSymbol(p, QRectF(b.right() - w, b.top() + 2, w, b.height() - 3), "black-pawn", ink, ink);
}

void IconGlobe(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::NoBrush);
    // The radius fits the shorter side less 1 pixel, which keeps the 1.5-pixel pen inside the box.
    const double r = std::min(b.width(), b.height()) / 2 - 1;
    const QPointF c = b.center();
    p.drawEllipse(c, r, r);
    // A narrow ellipse of the same height, 45% as wide, gives the meridian.
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    // The two parallels sit at 55% of the radius above and below the equator. Their half-length
    // comes from Pythagoras, so the ends touch the rim: r = 10 gives h = 5.5 and dx = sqrt(100 -
    // 30.25) ≈ 8.35.
    const double h = r * 0.55;
    const double dx = std::sqrt(r * r - h * h);
    p.drawLine(QPointF(c.x() - dx, c.y() - h), QPointF(c.x() + dx, c.y() - h));
    p.drawLine(QPointF(c.x() - dx, c.y() + h), QPointF(c.x() + dx, c.y() + h));
    p.restore();
}

void IconNetwork(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // two small screens joined by a cable
    const double w = b.width() * 0.42, h = b.height() * 0.42;
    // The two screens are each 42% of the box wide and high, sitting in its two top corners.
    const QRectF a(b.left(), b.top() + 1, w, h);
    const QRectF c(b.right() - w, b.top() + 1, w, h);
    p.drawRoundedRect(a, 1.5, 1.5);
    p.drawRoundedRect(c, 1.5, 1.5);
    // The cable runs 3 pixels above the box's bottom. It drops from the middle of each screen,
    // joins the two, and gets a filled 2.2-pixel hub at the box's centre.
    const double y = b.bottom() - 3;
    p.drawLine(QPointF(a.center().x(), a.bottom()), QPointF(a.center().x(), y));
    p.drawLine(QPointF(c.center().x(), c.bottom()), QPointF(c.center().x(), y));
    p.drawLine(QPointF(a.center().x(), y), QPointF(c.center().x(), y));
    p.setBrush(ink);
    p.drawEllipse(QPointF(b.center().x(), y), 2.2, 2.2);
    p.restore();
}

using IconFn = void (*)(QPainter&, const QRectF&, const QColor&);
// One entry per game mode: the two lines of its label and the function that draws its icon into a
// box in a given colour. kModes keeps the order of kModeTops and of the saved files novo_bt1 to
// novo_bt4.
struct Mode {
    QString line1, line2;
    IconFn icon;
};
// clang-format off
const std::array<Mode, 4> kModes{{{"Contra o", "Computador", IconComputer},
                                  {"Contra outro", "Jogador", IconPlayers},
                                  {"Jogar", "On-line", IconGlobe},
                                  {"Rede", "local", IconNetwork}}};
// clang-format on

// A mode button: plate, icon and a two-line label.
void DrawModeButton(QPainter& p, const QRectF& r, const Mode& m, bool lit) {
    // Used both on the dialog background (unlit, 145 x 52) and for the separate lit pictures (134
    // x 42), so every measure below is taken from r.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Lit buttons get no shadow: their picture is exactly the button's size, leaving no margin for
    // one.
    if (!lit) DrawShadow(p, r, 7, 3, 110);
    DrawPlate(p, r, 7, lit ? pal::kWine : pal::kBackLight, lit);
    // The icon box is 58% of the button height. For a 52-pixel button that gives s = 30.16, and
    // the medallion radius rr = s / 2 + 3 ≈ 18.1.
    const double s = r.height() * 0.58;
    const QRectF iconBox(r.left() + 10, r.center().y() - s / 2, s * 1.05, s);
    // icon medallion
    p.setPen(QPen(lit ? pal::kGoldLight : Mix(pal::kGold, pal::kBack, 0.2), 1.2));
    p.setBrush(lit ? Mix(pal::kWine, Qt::black, 0.45) : QColor(14, 12, 16));
    const QPointF ic = iconBox.center();
    const double rr = s / 2 + 3;
    p.drawEllipse(ic, rr, rr);
    // The icon is drawn in a square of 72% of s centred on the medallion, so it stays inside the
    // ring.
    m.icon(p, QRectF(ic.x() - s * 0.36, ic.y() - s * 0.36, s * 0.72, s * 0.72), lit ? pal::kGoldLight : pal::kGold);
    // label
    QFont f = CondensedFont(lit ? 12.5 : 13, true);
    const QRectF text(iconBox.right() + 8, r.top(), r.right() - iconBox.right() - 12, r.height());
    const QColor top = lit ? QColor(255, 250, 236) : pal::kSilver;
    const QColor bottom = lit ? pal::kGoldLight : QColor(160, 158, 166);
    // Two 15-pixel rows meet at the button's vertical centre: line1 sits just above it, line2 just
    // below.
    const double lh = 15;
    DrawGoldText(p, QRectF(text.left(), r.center().y() - lh, text.width(), lh), Qt::AlignLeft | Qt::AlignVCenter,
                 m.line1, f, top, bottom, 1.0);
    DrawGoldText(p, QRectF(text.left(), r.center().y(), text.width(), lh), Qt::AlignLeft | Qt::AlignVCenter, m.line2, f,
                 top, bottom, 1.0);
    p.restore();
}

// Wine title band with the medallion and a gold title, as on the main window.
void DrawTitleBand(QPainter& p, const QRectF& band, const QString& title, double titleSize) {
    // The frame is drawn without its well filled; the wine gradient below fills the well instead,
    // 4 pixels inside the band.
    DrawFrame(p, band, 10, false);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF well = band.adjusted(4, 4, -4, -4);
    QLinearGradient g(well.topLeft(), well.bottomLeft());
    g.setColorAt(0.0, Mix(pal::kWine, Qt::black, 0.35));
    g.setColorAt(1.0, Mix(pal::kWine, Qt::black, 0.78));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(well, 7, 7);
    // The sheen fades from faint white to nothing over the upper half of the well only.
    QLinearGradient sheen(well.topLeft(), QPointF(well.left(), well.center().y()));
    sheen.setColorAt(0, QColor(255, 240, 220, 40));
    sheen.setColorAt(1, QColor(255, 240, 220, 0));
    p.setBrush(sheen);
    p.drawRoundedRect(QRectF(well.left(), well.top(), well.width(), well.height() / 2), 7, 7);
    // The medallion's diameter is the well height less 8. For the dialog's 52-pixel band the well
    // is 44 high, so d = 36.
    const double d = well.height() - 8;
    const QRectF medal(well.left() + 8, well.top() + 4, d, d);
    // The gradient's centre is moved 4 left and 6 up, so the medallion looks lit from the upper
    // left, like the pieces.
    QRadialGradient mg(medal.center() - QPointF(4, 6), d * 0.7);
    mg.setColorAt(0, pal::kBackLight);
    mg.setColorAt(1, pal::kBackDark);
    p.setBrush(mg);
    p.setPen(QPen(pal::kGold, 1.6));
    p.drawEllipse(medal.adjusted(1, 1, -1, -1));
    DrawPieceSymbol(p, medal.adjusted(d * 0.2, d * 0.16, -d * 0.2, -d * 0.2), "white-knight", QColor(40, 26, 12),
                    pal::kGoldLight);
    QFont f = TitleFont(titleSize, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    // The title starts 12 pixels right of the medallion and is centred vertically in the well.
    DrawGoldText(p, QRectF(medal.right() + 12, well.top(), well.width(), well.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, title, f, pal::kGoldLight, QColor(176, 128, 60), 1.5);
    p.restore();
}

// --- new-game dialog -------------------------------------------------------------------------

const std::array<int, 4> kModeTops{72, 131, 190, 249};

QImage NovoBackground() {
    // The dialog background is 560 x 374. Its two outlines sit on half-pixel coordinates so each
    // 1-pixel line lands on a single pixel row: black outside, dark gold inside.
    QImage img = NewImage(560, 374);
    FillBackground(img, 23);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawRect(QRectF(0.5, 0.5, 559, 373));
    p.setPen(QPen(pal::kGoldDark, 1));
    p.drawRect(QRectF(1.5, 1.5, 557, 371));

    // The title band spans the width between 8-pixel margins.
    DrawTitleBand(p, QRectF(8, 7, 544, 52), "NOVO JOGO", 24);

    // left column: a flat band holding the four mode buttons (the highlight frame is filled with
    // the same colour), closed by fine gold lines above and below
    p.setPen(Qt::NoPen);
    p.setBrush(kColumn);
    // The column covers x 2 to 179 and y 63 to 317. NovoFrame and NovoButtonLit fill with the same
    // kColumn, so their pictures blend into it.
    p.drawRect(QRectF(2, 63, 177, 254));
    // The rules fade in from transparent at the left, reach gold in the middle and end in dark
    // gold, at half-pixel rows just above and below the column.
    for (double y : {62.5, 317.5}) {
        QLinearGradient lg(QPointF(2, 0), QPointF(179, 0));
        lg.setColorAt(0, QColor(0, 0, 0, 0));
        lg.setColorAt(0.5, pal::kGold);
        lg.setColorAt(1, pal::kGoldDark);
        p.setPen(QPen(QBrush(lg), 1));
        p.drawLine(QPointF(2, y), QPointF(179, y));
    }
    // The tops in kModeTops step by 59 pixels, so the 52-pixel buttons are left with 7-pixel gaps
    // between them.
    for (int i = 0; i < 4; ++i) DrawModeButton(p, QRectF(21, kModeTops[size_t(i)], 145, 52), kModes[size_t(i)], false);

    // black area of the mode panels
    DrawFrame(p, QRectF(179, 66, 357, 252), 6, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRect(183, 70, 349, 244));

    // bottom: hint text and the two command plates (their words are drawn by the program)
    QFont hint = LabelFont(11, false);
    hint.setItalic(true);
    DrawEngraved(p, QRectF(14, 330, 300, 26), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromUtf8("Escolha como quer jogar e clique em JOGAR."), hint,
                 Mix(pal::kSilver, pal::kBack, 0.3));
    // The right-hand plate uses the wine colour, unlike its neighbour.
    DrawShadow(p, QRectF(324, 330, 105, 26), 8, 3, 120);
    DrawPlate(p, QRectF(324, 330, 105, 26), 8, pal::kBackLight);
    DrawShadow(p, QRectF(428, 330, 105, 26), 8, 3, 120);
    DrawPlate(p, QRectF(428, 330, 105, 26), 8, pal::kWine);
    return img;
}

// The highlight frame of the selected mode: the column's colour inside a glowing gold ring.
QImage NovoFrame() {
    // The ring picture is filled with the column colour, so laid over the column only the gold
    // ring and arrow stand out.
    QImage img = NewImage(168, 62);
    img.fill(kColumn);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(3, 3, 162, 56);
    // Six strokes are drawn from wide to narrow, each brighter than the last. i = 6 gives a
    // 6.6-pixel pen at alpha 14, and i = 1 a 1.1-pixel pen at alpha 54, so the glow builds up
    // towards the line.
    for (int i = 6; i >= 1; --i) {
        p.setPen(QPen(QColor(246, 222, 160, 14 + 8 * (6 - i)), i * 1.1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 9, 9);
    }
    // The solid ring is drawn on top with a diagonal gradient, light at both ends and gold in the
    // middle.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, pal::kGoldLight);
    g.setColorAt(0.5, pal::kGold);
    g.setColorAt(1, pal::kGoldLight);
    p.setPen(QPen(QBrush(g), 2));
    p.drawRoundedRect(r, 9, 9);
    // little pointer towards the mode panels
    QPainterPath arrow;
    // The triangle starts 3 pixels inside the ring's right edge (x = 165), reaches the picture's
    // last column, and is centred on y = 31, the middle of the 62-pixel height.
    arrow.moveTo(162, 24);
    arrow.lineTo(167, 31);
    arrow.lineTo(162, 38);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kGoldLight);
    p.drawPath(arrow);
    return img;
}

// i picks the entry of kModes; MakeDialogs passes 0 to 3.
QImage NovoButtonLit(int i) {
    QImage img = NewImage(134, 42);
    img.fill(kColumn);
    QPainter p(&img);
    DrawModeButton(p, QRectF(0, 0, 134, 42), kModes[size_t(i)], true);
    return img;
}

// --- splash, about, icons --------------------------------------------------------------------

QImage Splash() {
    QImage img = NewImage(500, 160);
    FillBackground(img, 31);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // a chessboard fading into the dark at the right
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 12; ++c) {
            // Only squares with an even r + c are painted, the light squares; columns are counted
            // from the right edge, so c = 0 lies at x = 480.
            if ((r + c) % 2) continue;
            const double x = 500 - (c + 1) * 20.0, y = r * 20.0;
            // The column factor falls to 0 at c = 9, so columns 9 to 11 stay invisible. The row
            // factor peaks at the middle rows: r = 3 and c = 0 give alpha int(18 × 0.917) = 16,
            // while r = 0 and c = 0 give int(18 × 0.417) = 7.
            const double fade = std::max(0.0, 1.0 - c / 9.0) * std::max(0.0, 1.0 - std::abs(r - 3.5) / 6.0);
            p.fillRect(QRectF(x, y, 20, 20), QColor(246, 222, 160, int(18 * fade)));
        }
    // The gradient runs over the whole height with its wine peak at y = 80, but it is filled only
    // from y 36 to 128, where the two gold rules mark the edges.
    QLinearGradient band(0, 0, 0, 160);
    band.setColorAt(0, QColor(0, 0, 0, 0));
    band.setColorAt(0.5, QColor(112, 28, 42, 70));
    band.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 36, 500, 92), band);
    p.setPen(QPen(pal::kGold, 1));
    p.drawLine(QPointF(150, 36.5), QPointF(480, 36.5));
    p.drawLine(QPointF(150, 127.5), QPointF(480, 127.5));

    const QRectF medal(22, 22, 116, 116);
    // The shadow radius of 58 is half the medallion's 116 pixels, which makes the shadow round.
    DrawShadow(p, medal, 58, 6, 140);
    QRadialGradient mg(medal.center() - QPointF(12, 16), 80);
    mg.setColorAt(0, Mix(pal::kWineLight, Qt::black, 0.2));
    mg.setColorAt(1, Mix(pal::kWine, Qt::black, 0.7));
    p.setBrush(mg);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawEllipse(medal);
    QLinearGradient rim(medal.topLeft(), medal.bottomRight());
    rim.setColorAt(0, pal::kGoldLight);
    rim.setColorAt(0.5, pal::kGold);
    rim.setColorAt(1, pal::kGoldDark);
    p.setPen(QPen(QBrush(rim), 3));
    p.setBrush(Qt::NoBrush);
    // A 3-pixel gold rim sits 3 pixels inside the black outline, with a faint gold ring 8 pixels
    // in.
    p.drawEllipse(medal.adjusted(3, 3, -3, -3));
    p.setPen(QPen(QColor(246, 222, 160, 90), 1));
    p.drawEllipse(medal.adjusted(8, 8, -8, -8));
    DrawPieceSymbol(p, medal.adjusted(26, 22, -26, -26), "white-knight", QColor(40, 22, 10), QColor(250, 238, 206));

    QFont title = TitleFont(60, true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    DrawGoldText(p, QRectF(156, 38, 330, 76), Qt::AlignLeft | Qt::AlignVCenter, "Velmora", title, pal::kGoldLight,
                 QColor(170, 120, 54), 3.0);
    QFont sub = LabelFont(12, true);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 7);
    DrawEngraved(p, QRectF(160, 106, 320, 18), Qt::AlignLeft | Qt::AlignVCenter, "XADREZ", sub, pal::kSilver);
    QFont small = LabelFont(10, false);
    small.setItalic(true);
    DrawEngraved(p, QRectF(160, 134, 320, 16), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromUtf8("Contra o computador, a dois ou on-line"), small,
                 Mix(pal::kSilver, pal::kBack, 0.25));
    return img;
}

QImage About() {
    // The about picture is a 70 x 118 upright card: a wine gradient, a warm glow behind the king,
    // a board floor and a gold border.
    QImage img = NewImage(70, 118);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 118);
    g.setColorAt(0, Mix(pal::kWineLight, Qt::black, 0.25));
    g.setColorAt(1, Mix(pal::kWine, Qt::black, 0.75));
    p.fillRect(img.rect(), g);
    QRadialGradient glow(QPointF(35, 52), 46);
    glow.setColorAt(0, QColor(255, 214, 150, 90));
    glow.setColorAt(1, QColor(255, 214, 150, 0));
    p.fillRect(img.rect(), glow);
    // floor: a few board squares in perspective
    for (int r = 0; r < 3; ++r)
        for (int c = -3; c < 4; ++c) {
            // Each floor row is deeper and wider than the one before. Row tops are 92 + 6r +
            // 1.2r², so the rows span 92 to 99.2, 99.2 to 108.8 and 108.8 to 120.8, the last
            // running past the bottom. The factor s grows by 0.35 per row, so the squares spread
            // out from x = 35.
            const double y0 = 92 + r * 6.0 + r * r * 1.2, y1 = 92 + (r + 1) * 6.0 + (r + 1) * (r + 1) * 1.2;
            const double s0 = 1.0 + r * 0.35, s1 = 1.0 + (r + 1) * 0.35;
            QPolygonF q;
            q << QPointF(35 + c * 12 * s0, y0) << QPointF(35 + (c + 1) * 12 * s0, y0)
              << QPointF(35 + (c + 1) * 12 * s1, y1) << QPointF(35 + c * 12 * s1, y1);
            p.setPen(Qt::NoPen);
            p.setBrush((r + c) % 2 ? QColor(236, 204, 160, 150) : QColor(90, 50, 30, 170));
            p.drawPolygon(q);
        }
    DrawPieceSymbol(p, QRectF(12, 18, 46, 80), "white-king", QColor(44, 26, 14), QColor(250, 240, 214));
    p.setPen(QPen(pal::kGold, 2));
    p.setBrush(Qt::NoBrush);
    // The 2-pixel gold border is followed by a thin dark line just inside it.
    p.drawRect(QRectF(1, 1, 68, 116));
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.drawRect(QRectF(2.5, 2.5, 65, 113));
    return img;
}

QImage OkGlyph() {
    QImage img = NewImage(20, 20, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tick;
    tick.moveTo(3.5, 10.5);
    tick.lineTo(8, 15);
    tick.lineTo(16.5, 4.5);
    p.setPen(QPen(QColor(0, 0, 0, 150), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shadow is the same tick moved 1 pixel down and stroked wider in translucent black; the
    // 3-pixel gold stroke on top leaves it visible only below and around the edges.
    p.drawPath(tick.translated(0, 1));
    QLinearGradient g(0, 4, 0, 16);
    g.setColorAt(0, pal::kGoldLight);
    g.setColorAt(1, pal::kGold);
    p.setPen(QPen(QBrush(g), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    return img;
}

// Top strip of the borderless dialogs: plain along x, so it can be tiled or stretched.
QImage DialogStrip() {
    // The bottom three rows, 25 to 27, are dark gold, gold and black, closing the strip. Row 0
    // carries a faint highlight.
    QImage img = NewImage(600, 28);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 28);
    g.setColorAt(0.0, Mix(pal::kWineLight, Qt::black, 0.15));
    g.setColorAt(0.45, Mix(pal::kWine, Qt::black, 0.25));
    g.setColorAt(1.0, Mix(pal::kWine, Qt::black, 0.65));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(0, 0, 600, 1), QColor(255, 230, 200, 60));
    p.fillRect(QRect(0, 25, 600, 1), pal::kGoldDark);
    p.fillRect(QRect(0, 26, 600, 1), pal::kGold);
    p.fillRect(QRect(0, 27, 600, 1), QColor(0, 0, 0));
    return img;
}

// Marks of the stylesheet's check boxes and radio buttons (16 x 16), off and on.
QImage Mark(bool radio, bool on, bool hover) {
    QImage img = NewImage(16, 16, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the 1-pixel outline on whole pixels, with a 1.5-pixel margin
    // inside the 16 x 16 picture.
    const QRectF r(1.5, 1.5, 13, 13);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(6, 5, 7));
    g.setColorAt(1, QColor(34, 31, 36));
    p.setBrush(g);
    p.setPen(QPen(hover ? pal::kGoldLight : pal::kGold, 1));
    if (radio) p.drawEllipse(r);
    else p.drawRoundedRect(r, 2.5, 2.5);
    if (on) {
        if (radio) {
            // The gradient's centre (7, 7) lies 1 pixel up and left of the dot's centre (8, 8), so
            // the highlight falls to the upper left.
            QRadialGradient d(QPointF(7, 7), 5);
            d.setColorAt(0, pal::kGoldLight);
            d.setColorAt(1, pal::kGold);
            p.setPen(Qt::NoPen);
            p.setBrush(d);
            p.drawEllipse(QPointF(8, 8), 3.6, 3.6);
        } else {
            QPainterPath tick;
            tick.moveTo(4.3, 8.2);
            tick.lineTo(7, 11);
            tick.lineTo(11.8, 4.8);
            p.setPen(QPen(pal::kGoldLight, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
    return img;
}

// Small arrow of the drop-down lists.
QImage ComboArrow() {
    // The arrow is a downward triangle filling the 10 x 6 picture; its half-pixel corners keep the
    // edges even.
    QImage img = NewImage(10, 6, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath a;
    a.moveTo(0.5, 0.5);
    a.lineTo(9.5, 0.5);
    a.lineTo(5, 5.5);
    a.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kGoldLight);
    p.drawPath(a);
    return img;
}

}  // namespace

QImage ProgramIcon(int size) {
    QImage img = NewImage(size, size, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The geometry is laid out on a 256-unit grid; s converts it to the requested size.
    const double s = size / 256.0;
    // From 64 pixels up, a 10-unit margin leaves room for the drop shadow. Smaller icons use the
    // whole picture without a shadow: size 32 gives r = (0.5, 0.5, 31, 31) and radius 7.04, while
    // size 128 gives r = (5, 5, 118, 118) and radius 26.
    const QRectF r = size >= 64 ? QRectF(10 * s, 10 * s, 236 * s, 236 * s) : QRectF(0.5, 0.5, size - 1, size - 1);
    const double radius = size >= 64 ? 52 * s : size * 0.22;
    if (size >= 64) DrawShadow(p, r, radius, 8 * s, 120);
    QRadialGradient g(r.center() - QPointF(r.width() * 0.18, r.height() * 0.22), r.width() * 0.9);
    g.setColorAt(0, Mix(pal::kWineLight, Qt::white, 0.05));
    g.setColorAt(0.6, pal::kWine);
    g.setColorAt(1, Mix(pal::kWine, Qt::black, 0.6));
    p.setBrush(g);
    // The outline and rim widths have minimums, so they stay visible at small sizes. At 16 pixels,
    // s = 0.0625, so the rim inset 10s = 0.625 is raised to 1.6.
    p.setPen(QPen(QColor(20, 6, 8), std::max(1.0, 2 * s)));
    p.drawRoundedRect(r, radius, radius);
    QLinearGradient rim(r.topLeft(), r.bottomRight());
    rim.setColorAt(0, pal::kGoldLight);
    rim.setColorAt(0.5, pal::kGold);
    rim.setColorAt(1, pal::kGoldDark);
    p.setPen(QPen(QBrush(rim), std::max(1.2, 7 * s)));
    p.setBrush(Qt::NoBrush);
    const double in = std::max(1.6, 10 * s);
    p.drawRoundedRect(r.adjusted(in, in, -in, -in), radius - in, radius - in);
    // The knight's box is inset by m, with less at the top (0.85 m) than at the bottom (1.05 m),
    // which lifts the knight slightly. At 256, m = 48, so the insets are 48, 40.8, 48 and 50.4.
    const double m = size >= 64 ? 48 * s : size * 0.14;
    DrawPieceSymbol(p, r.adjusted(m, m * 0.85, -m, -m * 1.05), "white-knight", QColor(40, 20, 8),
                    QColor(252, 240, 208));
    return img;
}

void MakeThemeIcons() {
    // Nine sizes, each saved as hicolor/NxN/apps/velmora.png.
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        Save(ProgramIcon(side), QString("hicolor/%1x%1/apps/velmora.png").arg(side));
}

void MakeDialogs() {
    Save(NovoBackground(), "images/novo_bg.png");
    // The lit buttons are numbered from 1, in the order of kModes.
    for (int i = 0; i < 4; ++i) Save(NovoButtonLit(i), QString("images/novo_bt%1.png").arg(i + 1));
    Save(NovoFrame(), "images/novo_frame.png");
    Save(Splash(), "images/splash.png");
    // The about picture is fully opaque, so it is saved as a JPEG at quality 92.
    Save(About(), "images/about.jpg", "JPG", 92);
    // The icons are handed to the system, which scales them itself.
    if (Scale() == 1) {
        Save(ProgramIcon(256), "images/velmora.png");
        Save(ProgramIcon(32), "images/tray.png");
    }
    Save(OkGlyph(), "images/ok.png");
    Save(DialogStrip(), "images/dialog_strip.png");
    // This writes all eight combinations, named like images/check_off.png or
    // images/radio_on_hover.png: type, state, then "_hover" only for the hovered mark.
    for (bool radio : {false, true})
        for (bool on : {false, true})
            for (bool hover : {false, true})
                Save(Mark(radio, on, hover),
                     QString("images/%1_%2%3.png")
                         .arg(radio ? "radio" : "check", on ? "on" : "off", hover ? "_hover" : ""));
    Save(ComboArrow(), "images/combo_arrow.png");
}

}  // namespace velmora::art
