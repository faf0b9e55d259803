// Main window pictures: the skin, turn frames, emblems, indicator track, image menus and board textures.
#include "Art.h"
#include "Generators.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace velmora::art {

namespace {

// Window size in ordinary pixels, the unit of every coordinate in this file.
constexpr int kW = 800, kH = 600;

// Places on the main window (left, top, width, height), where the program puts its controls.
const QRect kUpperPanel(0, 168, 156, 158);
// The preview draws the lit lower frame at this top-left corner, 0, 339.
const QRect kLowerPanel(0, 339, 158, 156);
// 104 wide, the width of most menu item pictures made in MakeMenus.
const QRect kMenuPanel(642, 141, 104, 172);
// Skin paints this area solid black after drawing its frame.
const QRect kMoveList(645, 348, 100, 202);
const QRect kHelpLink(42, 137, 105, 15);
// Spans x 163 to 629; the preview's 464-pixel board at 164, 99 sits one pixel inside it on each
// side.
const QRect kBoardArea(163, 98, 466, 466);
const QRect kStatusLine(36, 510, 117, 17);
// The thinking indicator's tracks, centred under the player names (labels 8, 264, 140 wide
// above and 7, 449, 140 wide below).
const QRect kUpperTrack(40, 285, 77, 9);
// 80 wide, the full width of the Track() picture; the upper track is three pixels narrower.
const QRect kLowerTrack(37, 469, 80, 9);

// The three window commands at the top right: about, minimise, close.
struct Command {
    // Only the horizontal centre is used; DrawCommand fixes every button's vertical centre.
    QRect area;
    // '_' draws a bar and 'x' a cross on a wine plate; any other character draws a question mark.
    char glyph;
};
// clang-format off
const std::array<Command, 3> kCommands{{{QRect(678, 29, 31, 33), '?'},
                                        {QRect(709, 28, 31, 31), '_'},
                                        {QRect(741, 26, 34, 30), 'x'}}};
// clang-format on

// The background without the player frames: the turn frames are cut from it.
QImage BaseBackground() {
    // The background is painted first; the caller adds everything else on top or on copies.
    QImage img = NewImage(kW, kH);
    FillBackground(img, 17);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // a fine gold line closing the window on all sides
    p.setPen(QPen(QColor(0, 0, 0), 1));
    // Half-pixel offsets put each one-pixel antialiased line on whole pixels: a black outer ring,
    // then a gold-tinted ring just inside it.
    p.drawRect(QRectF(0.5, 0.5, kW - 1, kH - 1));
    p.setPen(QPen(Mix(pal::kGoldDark, pal::kBack, 0.3), 1));
    p.drawRect(QRectF(1.5, 1.5, kW - 3, kH - 3));
    return img;
}

// One window command button: a round dark plate with a gold glyph.
void DrawCommand(QPainter& p, const Command& c) {
    // All three buttons share y 44.5, the height of the ornament line in DrawTopBand; x is the
    // area's centre plus half a pixel.
    const QPointF centre(c.area.center().x() + 0.5, 44.5);
    const double r = 12.5;
    // Saving state keeps antialiasing, brush and pen changes from reaching the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    DrawShadow(p, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), r, 3, 120);
    QRadialGradient g(centre - QPointF(3, 5), r * 1.6);
    // Only the close button ('x') gets a wine plate; the others use the background tones.
    g.setColorAt(0.0, c.glyph == 'x' ? Mix(pal::kWineLight, Qt::white, 0.1) : pal::kBackLight);
    g.setColorAt(1.0, c.glyph == 'x' ? Mix(pal::kWine, Qt::black, 0.35) : pal::kBackDark);
    p.setBrush(g);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    // Black outline at r + 0.5, with a gold rim drawn next just inside at r - 1.
    p.drawEllipse(centre, r + 0.5, r + 0.5);
    QLinearGradient rim(centre - QPointF(0, r), centre + QPointF(0, r));
    rim.setColorAt(0, pal::kGoldLight);
    rim.setColorAt(1, pal::kGoldDark);
    p.setPen(QPen(QBrush(rim), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r - 1, r - 1);
    QPen pen(pal::kGoldLight, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (c.glyph == '_') {
        p.drawLine(centre + QPointF(-5, 4), centre + QPointF(5, 4));
    } else if (c.glyph == 'x') {
        p.drawLine(centre + QPointF(-4.5, -4.5), centre + QPointF(4.5, 4.5));
        p.drawLine(centre + QPointF(4.5, -4.5), centre + QPointF(-4.5, 4.5));
    } else {
        QFont f = TitleFont(17, true);
        DrawGoldText(p, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r + 1), Qt::AlignCenter, "?", f,
                     pal::kGoldLight, pal::kGold, 0.0);
    }
    p.restore();
}

// Frame of a player panel; `lit` marks the side to move with a warm glow.
void DrawPlayerFrame(QPainter& p, const QRect& panel, const QRect& track, bool lit) {
    // The frame is inset inside the panel; for kUpperPanel (0, 168, 156, 158) this gives x 7, y
    // 174, 144 wide and 146 high.
    const QRectF r = QRectF(panel).adjusted(7, 6, -5, -6);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    DrawFrame(p, r, 9, true, lit ? 1.0 : 0.0);
    const QRectF well = r.adjusted(4, 4, -4, -4);
    // The warm glow and the inner gold line appear only on the lit frame.
    if (lit) {
        QRadialGradient g(well.center() - QPointF(0, 20), well.width() * 0.8);
        g.setColorAt(0.0, QColor(150, 92, 44, 190));
        g.setColorAt(0.55, QColor(96, 36, 40, 130));
        g.setColorAt(1.0, QColor(40, 10, 14, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(well, 6, 6);
        p.setPen(QPen(pal::kGoldLight, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 7.5, 7.5);
    }
    // line between the score area and the name
    const double ly = track.top() - 26;
    // The separator sits 26 pixels above the track; with the upper track at 285 it lands at y
    // 259.5.
    QLinearGradient lg(well.left(), 0, well.right(), 0);
    lg.setColorAt(0.0, QColor(0, 0, 0, 0));
    lg.setColorAt(0.5, lit ? pal::kGoldLight : pal::kGold);
    lg.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(QPen(QBrush(lg), 1));
    p.drawLine(QPointF(well.left() + 8, ly + 0.5), QPointF(well.right() - 8, ly + 0.5));
    // groove of the thinking indicator
    const QRectF groove = QRectF(track).adjusted(-2, -2, 2, 2);
    // The groove is 2 pixels larger than the track on every side; the 77 by 9 upper track gets an
    // 81 by 13 groove.
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(QColor(6, 5, 7));
    p.drawRoundedRect(groove.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // A faint light line just inside the groove's bottom edge.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(groove.left() + 3, groove.bottom() - 0.5), QPointF(groove.right() - 3, groove.bottom() - 0.5));
    // corner ornaments
    p.setPen(Qt::NoPen);
    // Diamonds with a 3-pixel reach, placed 2 pixels inside each corner of the frame, brighter
    // when lit.
    p.setBrush(lit ? pal::kGoldLight : pal::kGold);
    for (const QPointF& c : {r.topLeft() + QPointF(2, 2), r.topRight() + QPointF(-2, 2),
                             r.bottomLeft() + QPointF(2, -2), r.bottomRight() + QPointF(-2, -2)}) {
        QPainterPath d;
        d.moveTo(c + QPointF(0, -3));
        d.lineTo(c + QPointF(3, 0));
        d.lineTo(c + QPointF(0, 3));
        d.lineTo(c + QPointF(-3, 0));
        d.closeSubpath();
        p.drawPath(d);
    }
    p.restore();
}

// A recessed plate for a control drawn by the program (status line, buttons, links).
void DrawWell(QPainter& p, const QRectF& r, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient from near black to a slightly lighter dark gives the recessed look.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(6, 5, 7));
    g.setColorAt(1, QColor(22, 20, 24));
    p.setBrush(g);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(QPen(QColor(255, 236, 200, 40), 1));
    p.setBrush(Qt::NoBrush);
    // A highlight half a pixel below the plate, shortened by the radius at both ends so it stays
    // off the rounded corners.
    p.drawLine(QPointF(r.left() + radius, r.bottom() + 0.5), QPointF(r.right() - radius, r.bottom() + 0.5));
    p.restore();
}

// Plate of the "Ajuda" link: a slim button with a question-mark medallion at its left.
void DrawHelpPlate(QPainter& p) {
    // Widens the link's place for the medallion. (42, 137, 105, 15) becomes (20, 134, 129, 21), so
    // the plate's radius is 10.5.
    const QRectF r = QRectF(kHelpLink).adjusted(-22, -3, 2, 3);
    DrawPlate(p, r, r.height() / 2, pal::kBack);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // With the example above, the medallion centre is (31.5, 144.5).
    const QPointF c(r.left() + r.height() / 2 + 1, r.center().y());
    p.setPen(QPen(pal::kGold, 1.2));
    p.setBrush(pal::kWine);
    p.drawEllipse(c, 7, 7);
    // The text box is one pixel taller than the 14-pixel medallion.
    DrawGoldText(p, QRectF(c.x() - 7, c.y() - 7, 14, 15), Qt::AlignCenter, "?", TitleFont(11, true), pal::kGoldLight,
                 pal::kGold, 0.0);
    p.restore();
}

void DrawTopBand(QPainter& p) {
    // Runs from x 6 to 794 and y 8 to 80 across the window top.
    const QRectF band(6, 8, 788, 72);
    DrawFrame(p, band, 12, false);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF well = band.adjusted(4, 4, -4, -4);
    QLinearGradient g(well.topLeft(), well.bottomLeft());
    g.setColorAt(0.0, Mix(pal::kWine, Qt::black, 0.35));
    g.setColorAt(0.55, Mix(pal::kWine, Qt::black, 0.62));
    g.setColorAt(1.0, Mix(pal::kWine, Qt::black, 0.8));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(well, 8, 8);
    // fine diagonal damask pattern, very faint
    p.setClipRect(well);
    // Lines every 9 pixels from x -80, each slanting 64 pixels right. Clipped to the well, they
    // cover its whole width, including the left end.
    p.setPen(QPen(QColor(255, 220, 170, 10), 1));
    for (int x = -80; x < 820; x += 9) p.drawLine(QPointF(x, well.top()), QPointF(x + 64, well.bottom()));
    // Clipping is turned off so the sheen, medal and text that follow are not limited to the well.
    p.setClipping(false);
    // sheen on the upper half
    QLinearGradient sheen(well.topLeft(), QPointF(well.left(), well.center().y()));
    sheen.setColorAt(0, QColor(255, 240, 220, 40));
    sheen.setColorAt(1, QColor(255, 240, 220, 0));
    p.setBrush(sheen);
    // The sheen fades out at the well's middle.
    p.drawRoundedRect(QRectF(well.left(), well.top(), well.width(), well.height() / 2), 8, 8);

    // emblem and name
    const QRectF medal(24, 16, 56, 56);
    QRadialGradient mg(medal.center() - QPointF(6, 8), 36);
    mg.setColorAt(0, pal::kBackLight);
    mg.setColorAt(1, pal::kBackDark);
    p.setBrush(mg);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawEllipse(medal);
    QLinearGradient rim(medal.topLeft(), medal.bottomRight());
    rim.setColorAt(0, pal::kGoldLight);
    rim.setColorAt(0.5, pal::kGold);
    rim.setColorAt(1, pal::kGoldDark);
    p.setPen(QPen(QBrush(rim), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(medal.adjusted(2, 2, -2, -2));
    // The knight is drawn inside the rim, inset more at the bottom than at the top.
    DrawPieceSymbol(p, medal.adjusted(11, 9, -11, -11), "white-knight", QColor(40, 26, 12), pal::kGoldLight);

    QFont title = TitleFont(42, true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    // A 2-pixel last argument here, while the command glyphs pass 0.0.
    DrawGoldText(p, QRectF(94, 12, 300, 54), Qt::AlignLeft | Qt::AlignVCenter, "Velmora", title, pal::kGoldLight,
                 QColor(176, 128, 60), 2.0);
    QFont sub = LabelFont(10.5, true);
    // Wide letter spacing spreads the short subtitle under the title.
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 5.0);
    DrawEngraved(p, QRectF(97, 58, 300, 14), Qt::AlignLeft | Qt::AlignVCenter, "XADREZ", sub,
                 Mix(pal::kSilver, pal::kGold, 0.25));
    // a thin ornament line to the commands
    QLinearGradient lg(QPointF(280, 0), QPointF(660, 0));
    lg.setColorAt(0, QColor(0, 0, 0, 0));
    lg.setColorAt(0.5, QColor(pal::kGold.red(), pal::kGold.green(), pal::kGold.blue(), 150));
    lg.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(QPen(QBrush(lg), 1));
    // The line runs from 280 to 660 at y 44.5, level with the command buttons' centres, and fades
    // out at both ends.
    p.drawLine(QPointF(280, 44.5), QPointF(660, 44.5));
    p.restore();
    // The commands are drawn after restore; each saves and restores its own state.
    for (const Command& c : kCommands) DrawCommand(p, c);
}

void DrawSideFrame(QPainter& p, const QRectF& frame, const QString& title) {
    DrawFrame(p, frame, 8, true);
    // "JOGADAS" (7 letters) gets an 82-wide plate and "MENU" a 62-wide one. The plate starts 9
    // above the frame and is 18 high, so it is centred on the frame's top edge.
    const double w = title.size() > 4 ? 82 : 62;
    DrawTitlePlate(p, QRectF(frame.center().x() - w / 2, frame.top() - 9, w, 18), title);
}

// The frame around the board: a dark well with a gold bevel, roomy enough for the online layout
// (board at 209, 90 and the chat panel below it).
void DrawBoardFrame(QPainter& p) {
    // Spans x 157 to 635 and y 85 to 571, larger than kBoardArea, to leave room for the online
    // layout.
    const QRectF outer(157, 85, 478, 486);
    DrawFrame(p, outer, 7, true);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // a second, finer gold line just around the board's own place
    QLinearGradient g(outer.topLeft(), outer.bottomRight());
    g.setColorAt(0, Mix(pal::kGoldLight, pal::kBack, 0.3));
    g.setColorAt(1, Mix(pal::kGoldDark, pal::kBack, 0.3));
    p.setPen(QPen(QBrush(g), 1));
    p.setBrush(Qt::NoBrush);
    // Two and a half pixels outside kBoardArea: a rectangle from 160.5, 95.5 to 631.5, 566.5.
    p.drawRect(QRectF(kBoardArea).adjusted(-2.5, -2.5, 2.5, 2.5));
    p.restore();
}

QImage Skin(QImage* upperLit, QImage* lowerLit) {
    QImage base = BaseBackground();
    // img and base share data until painting begins; painting makes img its own copy, so base
    // stays the plain background for the lit cut-outs.
    QImage img = base;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    DrawTopBand(p);

    // left column: help link, two player frames, status line, history buttons
    DrawHelpPlate(p);
    // Both frames stay unlit on the skin; the lit versions are made separately below.
    DrawPlayerFrame(p, kUpperPanel, kUpperTrack, false);
    DrawPlayerFrame(p, kLowerPanel, kLowerTrack, false);
    // The status well reaches 6 pixels left of the status line and 3 above and below it.
    DrawWell(p, QRectF(kStatusLine).adjusted(-6, -3, 0, 3), 5);
    // Frame around the history buttons, which the preview draws at x 51 and 110, y 544.
    DrawFrame(p, QRectF(45, 537, 112, 39), 7, true);

    // right column: MENU and JOGADAS
    DrawSideFrame(p, QRectF(kMenuPanel).adjusted(-5, -6, 5, 6), "MENU");
    DrawSideFrame(p, QRectF(kMoveList).adjusted(-8, -8, 8, 8), "JOGADAS");
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Plain black over the frame's well, for the move list's text area.
    p.drawRect(kMoveList);

    DrawBoardFrame(p);
    p.end();

    // the turn frames: the same corner of the background, frame lit
    auto lit = [&](const QRect& panel, const QRect& track) {
        // QImage::copy works in device pixels, so the panel is scaled by Scale(). The pixel ratio
        // is then set back, and translate lets DrawPlayerFrame take window coordinates.
        const int s = Scale();
        // The copy comes from base, not img, so the lit frame is drawn without the unlit one
        // underneath.
        QImage part = base.copy(QRect(panel.topLeft() * s, panel.size() * s));
        part.setDevicePixelRatio(s);
        QPainter q(&part);
        q.translate(-panel.topLeft());
        DrawPlayerFrame(q, panel, track, true);
        return part;
    };
    *upperLit = lit(kUpperPanel, kUpperTrack);
    *lowerLit = lit(kLowerPanel, kLowerTrack);
    return img;
}

// White or black piece emblem of a player panel: the king on a round medallion.
QImage Emblem(bool white) {
    // 45 by 51 picture with a 42-pixel medallion starting at 1.5, 4.5.
    QImage img = NewImage(45, 51, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF medal(1.5, 4.5, 42, 42);
    QRadialGradient g(medal.center() - QPointF(5, 7), 30);
    g.setColorAt(0, white ? QColor(92, 84, 92) : QColor(70, 32, 38));
    g.setColorAt(1, white ? QColor(28, 26, 30) : QColor(22, 10, 12));
    p.setBrush(g);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawEllipse(medal);
    QLinearGradient rim(medal.topLeft(), medal.bottomRight());
    rim.setColorAt(0, pal::kGoldLight);
    rim.setColorAt(1, pal::kGoldDark);
    p.setPen(QPen(QBrush(rim), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(medal.adjusted(1.6, 1.6, -1.6, -1.6));
    // Each colour gets its own king symbol and plate colours: grey for white, wine for black.
    if (white)
        DrawPieceSymbol(p, medal.adjusted(8, 7, -8, -9), "white-king", QColor(50, 34, 22), QColor(250, 242, 224));
    else DrawPieceSymbol(p, medal.adjusted(8, 7, -8, -9), "black-king", QColor(20, 16, 14), QColor(222, 196, 140));
    return img;
}

// Groove behind the thinking indicator.
QImage Track() {
    // 80 by 9, the size of kLowerTrack.
    QImage img = NewImage(80, 9);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 9);
    g.setColorAt(0, QColor(4, 4, 5));
    g.setColorAt(1, QColor(26, 24, 28));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(0, 0, 0));
    // Dark top edge on row 0 and brownish bottom edge on row 8, giving a groove look.
    p.drawLine(0, 0, 79, 0);
    p.setPen(QColor(60, 50, 40));
    p.drawLine(0, 8, 79, 8);
    return img;
}

// --- image menus -----------------------------------------------------------------------------

enum class ItemState { Normal, Hover, Disabled };

QImage MenuItem(int w, int h, const QStringList& lines, ItemState state, bool first, bool last) {
    QImage img = NewImage(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Hover and Disabled share the normal background; Disabled only greys the bullet and the text.
    const bool hover = state == ItemState::Hover, off = state == ItemState::Disabled;
    QLinearGradient g(0, 0, 0, h);
    if (hover) {
        g.setColorAt(0.0, Mix(pal::kWineLight, Qt::white, 0.12));
        g.setColorAt(0.5, pal::kWine);
        g.setColorAt(1.0, Mix(pal::kWine, Qt::black, 0.45));
    } else {
        g.setColorAt(0.0, Mix(pal::kBackLight, Qt::white, 0.05));
        g.setColorAt(0.5, pal::kBack);
        g.setColorAt(1.0, pal::kBackDark);
    }
    p.fillRect(img.rect(), g);
    // separators: light line on top, dark line at the bottom
    p.setPen(QColor(255, 240, 220, hover ? 70 : 26));
    // The light top line is left off the first item and the dark bottom line off the last, so
    // neither end of the panel gets a separator.
    if (!first) p.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
    p.setPen(QColor(0, 0, 0, 230));
    if (!last) p.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    if (hover) {
        // gold bar at the left edge and a glow behind the word
        QRadialGradient glow(QPointF(w * 0.55, h / 2.0), w * 0.5);
        glow.setColorAt(0, QColor(255, 210, 140, 60));
        glow.setColorAt(1, QColor(255, 210, 140, 0));
        p.fillRect(img.rect(), glow);
        // A 3-pixel gold bar, one pixel shorter at each end than the item.
        p.fillRect(QRectF(0, 1, 3, h - 2), pal::kGoldLight);
    }
    // diamond bullet
    const QPointF b(12.5, h / 2.0);
    QPainterPath d;
    d.moveTo(b + QPointF(0, -3.5));
    d.lineTo(b + QPointF(3.5, 0));
    d.lineTo(b + QPointF(0, 3.5));
    d.lineTo(b + QPointF(-3.5, 0));
    d.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(off ? QColor(80, 76, 80) : hover ? pal::kGoldLight : Mix(pal::kGold, pal::kBack, 0.25));
    p.drawPath(d);

    QFont f = CondensedFont(12, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const QColor top = off ? QColor(96, 92, 96) : hover ? QColor(255, 248, 230) : pal::kGoldLight;
    const QColor bottom = off ? QColor(72, 68, 72) : hover ? pal::kGoldLight : pal::kGold;
    const double lineH = 14;
    // Centres the block of 14-pixel lines. A 57-high item with two lines gives y0 = 28.5 - 14 =
    // 14.5; a 30-high item with one line gives 8.
    const double y0 = h / 2.0 - lines.size() * lineH / 2.0;
    for (int i = 0; i < lines.size(); ++i)
        DrawGoldText(p, QRectF(22, y0 + i * lineH, w - 26, lineH), Qt::AlignLeft | Qt::AlignVCenter, lines[i], f, top,
                     bottom, off ? 0.0 : 1.0);
    return img;
}

void MakeMenus() {
    struct Item {
        QSize size;
        QString word;
    };
    // clang-format off
    const std::array<Item, 6> offline{{{QSize(105, 30), "NOVO"},
                                       {QSize(104, 29), "REINICIAR"},
                                       {QSize(104, 28), "OPÇÕES"},
                                       {QSize(104, 29), "SALVAR"},
                                       {QSize(104, 29), "ABRIR"},
                                       {QSize(105, 28), "SAIR"}}};
    // clang-format on
    for (int i = 0; i < 6; ++i) {
        const Item& it = offline[size_t(i)];
        const bool first = i == 0, last = i == 5;
        // Saves the "a" file as the Normal picture and the "b" file as the Hover picture, numbered
        // 1 to 6 in menu order.
        Save(MenuItem(it.size.width(), it.size.height(), {it.word}, ItemState::Normal, first, last),
             QString("images/menu_off_%1a.png").arg(i + 1));
        Save(MenuItem(it.size.width(), it.size.height(), {it.word}, ItemState::Hover, first, last),
             QString("images/menu_off_%1b.png").arg(i + 1));
    }
    struct OnlineItem {
        QSize size;
        QStringList words;
    };
    // clang-format off
    const std::array<OnlineItem, 3> online{{{QSize(104, 57), {"ENTREGAR", "JOGO"}},
                                            {QSize(104, 57), {"SUGERIR", "EMPATE"}},
                                            {QSize(104, 58), {"SAIR"}}}};
    // clang-format on
    for (int i = 0; i < 3; ++i) {
        const OnlineItem& it = online[size_t(i)];
        const bool first = i == 0, last = i == 2;
        Save(MenuItem(it.size.width(), it.size.height(), it.words, ItemState::Normal, first, last),
             QString("images/menu_on_%1a.png").arg(i + 1));
        Save(MenuItem(it.size.width(), it.size.height(), it.words, ItemState::Hover, first, last),
             QString("images/menu_on_%1b.png").arg(i + 1));
        // Only the first two online items get a disabled picture; the third ("SAIR") has none.
        if (i < 2)
            Save(MenuItem(it.size.width(), it.size.height(), it.words, ItemState::Disabled, first, last),
                 QString("images/menu_on_%1_disabled.png").arg(i + 1));
    }
}

// --- board textures --------------------------------------------------------------------------

constexpr int kTex = 41;

// Wood seen from above: long grain along x with slow rings, seamless over 41 ordinary pixels.
QImage Wood(const QColor& pale, const QColor& deep, unsigned seed, double ringFreq) {
    QImage img = NewImage(kTex, kTex);
    // A NewImage(kTex, kTex) has kTex * Scale() pixels per side, so the loops fill every device
    // pixel, and u and v run from 0 up to just below 1.
    const int n = kTex * Scale();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double u = double(x) / n, v = double(y) / n;
            // Each call passes its coordinate multipliers again as the two following arguments (2,
            // 4 here; 1, 41 for the fibre).
            const double warp = Fbm(u * 2, v * 4, 2, 4, 3, seed);
            const double rings = 0.5 + 0.5 * std::sin(2 * M_PI * (v * ringFreq + warp * 1.6));
            const double fibre = Fbm(u * 1, v * 41, 1, 41, 2, seed + 5);  // thin lines along x
            const double speck = Noise2(u * 41, v * 41, 41, 41, seed + 9);
            // With every input at its top, the weights add to exactly 1.0.
            double t = 0.25 + 0.35 * rings + 0.3 * fibre + 0.1 * speck;
            // The clamp keeps t within 0 to 1 if a noise value strays outside that range.
            t = std::clamp(t, 0.0, 1.0);
            img.setPixel(x, y, Mix(pale, deep, t).rgb());
        }
    return img;
}

// Polished stone with soft veins, seamless over 41 ordinary pixels.
QImage Marble(const QColor& base, const QColor& vein, unsigned seed) {
    QImage img = NewImage(kTex, kTex);
    const int n = kTex * Scale();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double u = double(x) / n, v = double(y) / n;
            // This n is the noise value; the loop bounds still use the pixel count declared above.
            const double n = Fbm(u * 2, v * 2, 2, 2, 4, seed);
            // The sine of 2π(u + v) gives diagonal bands, and the fourth power narrows each vein;
            // for example, |sin| = 0.5 leaves 0.5^4 = 0.0625.
            const double veins = std::pow(1 - std::abs(std::sin(2 * M_PI * (u + v) + n * 4.5)), 4);
            const double cloud = Fbm(u * 2, v * 2, 2, 2, 3, seed + 3);
            const double grain = Noise2(u * 41, v * 41, 41, 41, seed + 8);
            // Clouds darken the base by up to 12 percent.
            QColor c = Mix(base, Mix(base, Qt::black, 0.12), cloud * 0.8 + grain * 0.2);
            // The veins tint the colour by at most 40 percent.
            c = Mix(c, vein, veins * 0.4);
            img.setPixel(x, y, c.rgb());
        }
    return img;
}

void MakeTextures() {
    // skin 2, the default: warm maple and walnut
    Save(Wood(QColor(236, 204, 160), QColor(214, 172, 124), 301, 2), "images/ba1.png");
    Save(Wood(QColor(178, 124, 80), QColor(138, 90, 54), 302, 3), "images/ba2.png");
    // skin 0: cream and green marble
    Save(Marble(QColor(232, 226, 212), QColor(170, 160, 146), 11), "images/bb1.png");
    Save(Marble(QColor(86, 116, 98), QColor(160, 188, 166), 12), "images/bb2.png");
    // skin 1: pale and slate stone in cool greys
    Save(Marble(QColor(206, 210, 214), QColor(150, 156, 166), 21), "images/bc1.png");
    Save(Marble(QColor(104, 114, 132), QColor(150, 162, 182), 22), "images/bc2.png");
}

}  // namespace

void MakeSkin() {
    QImage upper, lower;
    Save(Skin(&upper, &lower), "images/skin.png");
    // The lit lower frame becomes vez1 and the lit upper frame vez2, the reverse of Skin's
    // argument order.
    Save(lower, "images/vez1.png");
    Save(upper, "images/vez2.png");
    Save(Emblem(true), "images/branca.png");
    Save(Emblem(false), "images/preta.png");
    Save(Track(), "images/track.png");
    MakeMenus();
    MakeTextures();
}

}  // namespace velmora::art
