// Piece sets: the built-in 8-bit set and the main board's 24-bit set, both 6 x 4 cells of 40 pixels,
// and the main set's twin at twice the density (cells of 80 pixels).
#include "Art.h"
#include "Generators.h"

#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace velmora::art {

namespace {

// In ordinary pixels; a picture at density Scale() has Scale() times as many.
constexpr int kCell = 40;       // edge of one piece cell
constexpr int kOver = 8;        // supersampling factor of the drawing at density 1
constexpr double kTall = 35.5;  // height of the tallest piece in pixels
constexpr double kBase = 38.5;  // baseline of every piece in its cell

// The same measures in the pixels of the picture being drawn; the supersampled drawing keeps
// its size, so a denser picture is reduced from fewer samples per pixel.
int Cell() { return kCell * Scale(); }
int Over() { return kOver / Scale(); }
double Base() { return kBase * Scale(); }

// Middle tone of the default board's light and dark wood.
const QColor kBoardMiddle(192, 150, 108);

const std::array<const char*, 6> kKinds{"pawn", "knight", "bishop", "rook", "queen", "king"};

struct Drawing {
    QSvgRenderer* svg = nullptr;
    QRectF bounds;  // in the drawing's 1000-unit space
};

QRectF DrawingBounds(QSvgRenderer& svg) {
    const int n = 1000;
    QImage probe(n, n, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    QPainter p(&probe);
    svg.render(&p, QRectF(0, 0, n, n));
    p.end();
    int x0 = n, y0 = n, x1 = -1, y1 = -1;
    for (int y = 0; y < n; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        for (int x = 0; x < n; ++x)
            if (qAlpha(line[x]) > 16) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    }
    return QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Colours of one side: `ink` takes the drawing's black parts, `fill` its white parts; both shade
// from the upper left (t = 0) to the lower right (t = 1).
struct Finish {
    QColor ink0, ink1, fill0, fill1, fill2;
};

const Finish kIvory{QColor(58, 40, 28), QColor(30, 20, 14), QColor(252, 246, 232), QColor(234, 219, 190),
                    QColor(196, 172, 130)};
const Finish kEbony{QColor(92, 80, 72), QColor(14, 11, 10), QColor(232, 214, 170), QColor(208, 186, 138),
                    QColor(160, 136, 92)};

// Renders one piece at kOver times the cell size, coloured, with straight (not premultiplied) alpha.
QImage RenderPiece(const Drawing& d, double scale, const Finish& f, bool dark) {
    const int edge = Cell(), over = Over();
    const double base = Base();
    const int n = edge * over;
    QImage img(n, n, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = scale * Scale() * over;
        p.translate(edge * over / 2.0 - d.bounds.center().x() * s, base * over - d.bounds.bottom() * s);
        p.scale(s, s);
        d.svg->render(&p, QRectF(0, 0, 1000, 1000));
    }
    // The piece's own box in hi-res pixels, for the shading direction.
    const double bw = d.bounds.width() * scale * Scale() * over, bh = d.bounds.height() * scale * Scale() * over;
    const double bx = n / 2.0 - bw / 2, by = base * over - bh;
    for (int y = 0; y < n; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < n; ++x) {
            const QRgb c = line[x];
            if (!qAlpha(c)) continue;
            const double u = std::clamp((x - bx) / bw, 0.0, 1.0), v = std::clamp((y - by) / bh, 0.0, 1.0);
            // light falls from the upper left; a soft rim darkens the right side
            double t = 0.55 * u + 0.45 * v;
            t = std::clamp(t + 0.25 * std::pow(std::max(0.0, u - 0.62) / 0.38, 2.0), 0.0, 1.0);
            const QColor ink = Mix(f.ink0, f.ink1, dark ? t : 0.5 + 0.5 * t);
            const QColor fill = t < 0.5 ? Mix(f.fill0, f.fill1, t * 2) : Mix(f.fill1, f.fill2, t * 2 - 1);
            const QColor m = Mix(ink, fill, qGray(c) / 255.0);
            line[x] = qRgba(m.red(), m.green(), m.blue(), qAlpha(c));
        }
    }
    return img;
}

// One cell: colour and 1-bit coverage. Edge pixels that are mostly outside are dropped; the
// others keep the piece's own colour, so the outline stays crisp on any square.
struct PieceCell {
    QImage color;  // RGB32
    std::vector<std::vector<bool>> opaque;
};

// `halo` is the square colour that edge pixels are blended with (main set), or invalid for hard
// edges only (built-in set).
PieceCell Reduce(const QImage& hi, const QColor& halo) {
    const int edge = Cell(), over = Over();
    PieceCell out;
    out.opaque.assign(size_t(edge), std::vector<bool>(size_t(edge), false));
    out.color = QImage(edge, edge, QImage::Format_RGB32);
    out.color.fill(Qt::white);
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < over; ++j) {
                const auto* line = reinterpret_cast<const QRgb*>(hi.constScanLine(y * over + j));
                for (int i = 0; i < over; ++i) {
                    const QRgb c = line[x * over + i];
                    const double al = qAlpha(c) / 255.0;
                    a += al;
                    r += qRed(c) * al;
                    g += qGreen(c) * al;
                    b += qBlue(c) * al;
                }
            }
            const double cover = a / (over * over);
            if (cover < (halo.isValid() ? 0.3 : 0.5)) continue;
            out.opaque[size_t(y)][size_t(x)] = true;
            QColor c(int(r / a + 0.5), int(g / a + 0.5), int(b / a + 0.5));
            // A one-bit mask cannot blend, so partly covered edge pixels are pre-blended with the
            // middle tone of the board's squares: the outline looks smooth on both colours.
            if (halo.isValid() && cover < 0.9) c = Mix(halo, c, (cover - 0.15) / 0.75);
            // never pure white inside a piece: white marks the transparent part of a mask
            out.color.setPixel(x, y, qRgb(std::min(250, c.red()), std::min(250, c.green()), std::min(250, c.blue())));
        }
    return out;
}

// Limits a colour to a coarse grid so the built-in set fits a 256-colour palette.
QRgb Coarse(QRgb c) {
    auto q = [](int v) { return std::min(250, (v / 12) * 12 + 6); };
    return qRgb(q(qRed(c)), q(qGreen(c)), q(qBlue(c)));
}

}  // namespace

void MakePieceSets() {
    std::array<std::array<Drawing, 6>, 2> drawings;
    std::array<std::array<QSvgRenderer, 6>, 2> renderers;
    double tallest = 0, widest = 0;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 6; ++k) {
            const QString file = SourceDir() + "/svg/" + (side ? "black-" : "white-") + kKinds[k] + ".svg";
            if (!renderers[side][k].load(file)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                std::exit(1);
            }
            drawings[side][k].svg = &renderers[side][k];
            drawings[side][k].bounds = DrawingBounds(renderers[side][k]);
            tallest = std::max(tallest, drawings[side][k].bounds.height());
            widest = std::max(widest, drawings[side][k].bounds.width());
        }
    // drawing units to ordinary pixels
    const double scale = std::min(kTall / tallest, (kCell - 3.0) / widest);
    const int edge = Cell();
    // The built-in set is drawn at density 1 only: the main window uses the main set.
    const bool withBuiltin = Scale() == 1;

    // Main set: 24-bit, pictures on white, the mask rows repeating the pictures.
    QImage main(6 * edge, 4 * edge, QImage::Format_RGB32);
    main.fill(Qt::white);
    // Built-in set: 8-bit palette, pictures on a teal background, masks black on white.
    QImage builtin(6 * edge, 4 * edge, QImage::Format_RGB32);
    builtin.fill(Qt::white);
    const QRgb backdrop = qRgb(0, 128, 128);

    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 6; ++k) {
            const QImage hi = RenderPiece(drawings[side][k], scale, side ? kEbony : kIvory, side == 1);
            const PieceCell sharp = Reduce(hi, QColor());
            const PieceCell cell = Reduce(hi, kBoardMiddle);
            const int x0 = k * edge, y0 = side * 2 * edge;
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x) {
                    const bool on = cell.opaque[size_t(y)][size_t(x)];
                    const QRgb c = cell.color.pixel(x, y);
                    main.setPixel(x0 + x, y0 + y, on ? c : qRgb(255, 255, 255));
                    main.setPixel(x0 + x, y0 + edge + y, on ? c : qRgb(255, 255, 255));
                    if (!withBuiltin) continue;
                    const bool hard = sharp.opaque[size_t(y)][size_t(x)];
                    builtin.setPixel(x0 + x, y0 + y, hard ? Coarse(sharp.color.pixel(x, y)) : backdrop);
                    builtin.setPixel(x0 + x, y0 + edge + y, hard ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
                }
        }
    Save(main, "pieces/main.bmp", "BMP");
    if (withBuiltin)
        Save(builtin.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither),
             "pieces/SETTORVEL40.bmp", "BMP");
}

}  // namespace velmora::art
