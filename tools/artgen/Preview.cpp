// Mock-ups of the main window and the new-game dialog put together from the generated pictures,
// for looking at the pictures side by side (written to the temporary folder, not shipped).
#include "Art.h"
#include "Generators.h"

#include <QDir>

#include <cstdio>

namespace velmora::art {

namespace {

// Returns a null image after reporting the missing path on stderr, so a mock-up is still built
// with gaps where pictures are absent; paths are relative to OutDir().
QImage Load(const QString& rel) {
    QImage img(OutDir() + "/" + rel);
    if (img.isNull()) std::fprintf(stderr, "missing %s\n", qPrintable(rel));
    return img;
}

// Draws the board the way the board control does: tiled textures per colour, then the pieces
// through their one-bit masks.
void DrawBoard(QPainter& p, const QRect& area, int border, int square, const QString& skin,
               const char* position = "rnbqkbnrpppppppp                                PPPPPPPPRNBQKBNR") {
    // Light squares use texture 1 of the skin and dark squares use texture 2; for example, "ba"
    // reads images/ba1.png and images/ba2.png.
    const QImage light = Load("images/" + skin + "1.png"), dark = Load("images/" + skin + "2.png");
    // Each side has an 80-row band in the piece sheet: 40 colour rows, then 40 mask rows, with one
    // 40-pixel column per piece kind.
    const QImage set = Load("pieces/main.bmp");
    // The black fill shows through as the border ring. With border 24 and square 52, the eight
    // squares take 416 pixels, and 24 on each side make the 464-pixel area.
    p.fillRect(area, Qt::black);
    const char* start = position;
    // Square s runs row by row from the top left, so position[0] is the top-left square and
    // position[63] the bottom-right one.
    for (int s = 0; s < 64; ++s) {
        const int c = s % 8, r = s / 8;
        const QRect cell(area.left() + border + c * square, area.top() + border + r * square, square, square);
        const QImage& tex = (c + r) % 2 == 0 ? light : dark;
        // Each tile row starts at an offset aligned to the area's origin, so the texture continues
        // across squares instead of restarting in each cell; the clip keeps each tile inside its
        // cell.
        for (int y = cell.top() - (cell.top() - area.top()) % tex.height(); y <= cell.bottom(); y += tex.height())
            for (int x = cell.left() - (cell.left() - area.left()) % tex.width(); x <= cell.right(); x += tex.width()) {
                p.save();
                p.setClipRect(cell);
                p.drawImage(x, y, tex);
                p.restore();
            }
        // Uppercase letters give side 0 and lowercase letters side 1. A space, or any other
        // character, gives -1 and leaves the square empty.
        const int idx = QString("PNBRQKpnbrqk").indexOf(QChar(start[s]));
        if (idx < 0) continue;
        const int k = idx % 6, side = idx / 6;
        // Centres the 40-pixel piece in its square: (52 - 40) / 2 leaves a 6-pixel margin.
        const int o = (square - 40) / 2;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb m = set.pixel(k * 40 + x, side * 80 + 40 + y);
                // A white mask pixel means transparent; every other pixel copies the matching
                // colour-row pixel, one point at a time.
                if ((m & 0xffffff) == 0xffffff) continue;
                p.setPen(QColor(set.pixel(k * 40 + x, side * 80 + y)));
                p.drawPoint(cell.left() + o + x, cell.top() + o + y);
            }
    }
}

}  // namespace

// The main window during a game against the computer, as the player sees it.
static QImage MainWindowMock() {
    // Converted to an opaque 32-bit format before painting on it.
    QImage win = Load("images/skin.png").convertToFormat(QImage::Format_RGB32);
    QPainter p(&win);
    // Puts the lit lower frame (vez1) over the lower panel at 0, 339, which marks the bottom
    // player as the side to move.
    p.drawImage(0, 339, Load("images/vez1.png"));
    // after 1. E2-E4 E7-E5 2. G1-F3 B8-C6 3. F1-C4 G8-F6
    DrawBoard(p, QRect(164, 99, 464, 464), 24, 52, "ba",
              "r bqkb rpppp ppp  n  n      p     B P        N  PPPP PPPRNBQK  R");
    p.drawImage(49, 206, Load("images/preta.png"));
    p.drawImage(49, 387, Load("images/branca.png"));
    // Offsets of the six menu items. Each starts one pixel before the previous item's height runs
    // out (30, 29, 28, 29, 29), so neighbours share a row.
    const int tops[6] = {0, 29, 58, 86, 115, 144};
    for (int i = 0; i < 6; ++i)
        p.drawImage(642, 141 + tops[i], Load(QString("images/menu_off_%1%2.png").arg(i + 1).arg(i == 2 ? "b" : "a")));
    QFont f("Liberation Sans");
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(42, 137, 105, 15), Qt::AlignLeft | Qt::AlignVCenter, "Ajuda");
    p.drawText(QRect(36, 510, 117, 17), Qt::AlignLeft | Qt::AlignVCenter, "Jogo iniciado");
    p.drawText(QRect(96, 202, 40, 13), Qt::AlignLeft, "CPU");
    p.drawText(QRect(38, 264, 100, 14), Qt::AlignHCenter, "Nivel Amador");
    p.drawText(QRect(37, 449, 100, 14), Qt::AlignHCenter, "Jogador");
    const char* moves[] = {"1. E2-E4", "              E7-E5", "2. G1-F3", "              B8-C6",
                           "3. F1-C4", "              G8-F6"};
    for (int i = 0; i < 6; ++i) {
        // Fills the last move's row with the wine colour before its text is drawn over it.
        if (i == 5) p.fillRect(QRect(645, 349 + i * 14, 100, 14), pal::kWine);
        p.drawText(QRect(647, 349 + i * 14, 96, 14), Qt::AlignLeft | Qt::AlignVCenter, moves[i]);
    }
    // The upper track is 77 wide, so only the left 77 columns of the 80-wide picture are used; the
    // lower track drawn later uses the whole picture.
    p.drawImage(40, 285, Load("images/track.png").copy(0, 0, 77, 9));
    // the two history buttons the program draws on their plate
    for (int x : {51, 110}) {
        DrawPlate(p, QRectF(x, 544, 44, 25), 5, pal::kBackLight);
        QPainterPath a;
        // d sets the direction: -1 for the left button makes the tip point left, +1 for the right
        // button makes it point right, with the tip 5 pixels from the centre.
        const double cx = x + 22, cy = 556.5, d = x == 51 ? -1 : 1;
        a.moveTo(cx + 5 * d, cy);
        a.lineTo(cx - 4 * d, cy - 6);
        a.lineTo(cx - 4 * d, cy + 6);
        a.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(pal::kGoldLight);
        p.drawPath(a);
    }
    // Restores the white pen, since the button loop left NoPen set.
    p.setPen(Qt::white);
    p.setFont(f);
    p.drawImage(37, 469, Load("images/track.png"));
    QFont big("Liberation Sans");
    big.setPixelSize(29);
    big.setBold(true);
    p.setFont(big);
    // Score digits for the upper and lower players.
    p.drawText(QPoint(101, 246), "0");
    p.drawText(QPoint(101, 426), "2");
    p.end();
    return win;
}

// Writes into the output tree through Save, unlike MakePreviews, which writes under the temporary
// folder.
void MakeHelpPictures() {
    Save(ProgramIcon(96), "help/velmora-ajuda/logo.png");
    Save(MainWindowMock(), "help/velmora-ajuda/janela.png");
}

void MakePreviews() {
    const QString dir = QDir::tempPath() + "/velmora-art-preview";
    // mkpath also creates any missing parent folders.
    QDir().mkpath(dir);
    MainWindowMock().save(dir + "/main.png");

    // Draws the two other skins with the starting position on a bare 464-pixel board; the "ba"
    // skin already appears in main.png.
    for (const char* skin : {"bb", "bc"}) {
        QImage b(464, 464, QImage::Format_RGB32);
        QPainter q(&b);
        DrawBoard(q, b.rect(), 24, 52, skin);
        q.end();
        b.save(dir + "/board_" + skin + ".png");
    }

    const QImage novo = Load("images/novo_bg.png");
    // The whole dialog mock-up is skipped when its background picture is missing.
    if (!novo.isNull()) {
        QImage dlg = novo.convertToFormat(QImage::Format_RGB32);
        QPainter q(&dlg);
        // The button sits 14 right and 11 down from the frame's corner at 12, 67.
        q.drawImage(12, 72 - 5, Load("images/novo_frame.png"));
        q.drawImage(12 + 14, 72 - 5 + 11, Load("images/novo_bt1.png"));
        QFont ab("Liberation Sans");
        ab.setPixelSize(13);
        ab.setBold(true);
        q.setFont(ab);
        q.setPen(QColor(192, 192, 192));
        q.drawText(QRect(328, 335, 97, 16), Qt::AlignCenter, "Sair");
        q.drawText(QRect(432, 336, 97, 18), Qt::AlignCenter, "JOGAR");
        // Blacks out a 349 by 244 area of the dialog.
        q.fillRect(QRect(183, 70, 349, 244), Qt::black);
        q.end();
        dlg.save(dir + "/novo.png");
    }
    std::printf("previews in %s\n", qPrintable(dir));
}

}  // namespace velmora::art
