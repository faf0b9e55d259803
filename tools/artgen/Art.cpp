// Shared drawing helpers of the picture generator.
#include "Art.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMap>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora::art {

namespace {
// Root folder for every file Save writes; relative names passed to Save are joined to it with a
// slash.
QString gOutDir;
QString gSourceDir;
// Pixel density factor shared by the whole generator. NewImage multiplies sizes by it, Save names
// files after it, FillBackground divides pixel positions by it, and DrawPieceSymbol supersamples
// by it. Changing it only affects images made after the change.
int gScale = 1;
}  // namespace

QString OutDir() { return gOutDir; }
void SetOutDir(const QString& dir) { gOutDir = dir; }
QString SourceDir() { return gSourceDir; }
void SetSourceDir(const QString& dir) { gSourceDir = dir; }

int Scale() { return gScale; }
void SetScale(int scale) { gScale = scale; }

// Allocates the buffer in device pixels but sets the device pixel ratio, so painters draw in
// ordinary units. At scale 2, a 100x50 request gives a 200x100 buffer that paints as 100x50. It
// starts transparent with alpha, or opaque black without.
QImage NewImage(int w, int h, bool alpha) {
    QImage img(w * gScale, h * gScale, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    img.setDevicePixelRatio(gScale);
    img.fill(alpha ? QColor(Qt::transparent) : QColor(Qt::black));
    return img;
}

void Save(const QImage& img, const QString& name, const char* format, int quality) {
    QString relPath = name;
    if (gScale > 1) {
        const int dot = relPath.lastIndexOf('.');
        relPath.insert(dot < 0 ? relPath.size() : dot, QString("@%1x").arg(gScale));
    }
    const QString path = gOutDir + "/" + relPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("%-40s %dx%d\n", qPrintable(relPath), img.width(), img.height());
}

// Linear blend of all four channels, alpha included; t is clamped, so t of 2 gives b. For example,
// Mix(black, white, 0.25) is a quarter grey.
QColor Mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

namespace {
// Hashes one lattice point to a value from 0 to 1 inclusive, using its low 24 bits. Coordinates
// wrap into the period with a double modulo so negatives land inside: x of -1 with px of 4 becomes
// 3. Periods must be positive.
double Lattice(int x, int y, int px, int py, unsigned seed) {
    x = ((x % px) + px) % px;
    y = ((y % py) + py) % py;
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xffffff) / double(0xffffff);
}
// Quintic fade 6t^5 - 15t^4 + 10t^3: it maps 0 to 0, 0.5 to 0.5 and 1 to 1, with flat slope and
// curvature at both ends, so cell borders do not show in the noise.
double Smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
}  // namespace

// Value noise in the range 0 to 1. The four corner values of the unit cell are blended bilinearly
// by the faded fractions. Because Lattice wraps, the pattern repeats every periodX by periodY
// units.
double Noise2(double x, double y, int periodX, int periodY, unsigned seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = Smooth(x - x0), fy = Smooth(y - y0);
    const double a = Lattice(x0, y0, periodX, periodY, seed);
    const double b = Lattice(x0 + 1, y0, periodX, periodY, seed);
    const double c = Lattice(x0, y0 + 1, periodX, periodY, seed);
    const double d = Lattice(x0 + 1, y0 + 1, periodX, periodY, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Sums octaves, each at double frequency and half weight, with its own seed. Doubling the periods
// along with the coordinates keeps the tile size fixed in the caller's units. Dividing by the
// total weight keeps the result from 0 to 1: three octaves weigh 1, 0.5 and 0.25, so the norm is
// 1.75. octaves must be at least 1, or norm stays zero.
double Fbm(double x, double y, int periodX, int periodY, int octaves, unsigned seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise2(x, y, periodX, periodY, seed + unsigned(o) * 101u);
        norm += amp;
        amp *= 0.5;
        x *= 2;
        y *= 2;
        periodX *= 2;
        periodY *= 2;
    }
    return sum / norm;
}

// Serif face for titles, sized in whole pixels by rounding and left unhinted.
QFont TitleFont(double pixelSize, bool bold) {
    QFont f("DejaVu Serif");
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Sans face for labels, sized in rounded whole pixels with full hinting, as CondensedFont below
// is.
QFont LabelFont(double pixelSize, bool bold) {
    QFont f("DejaVu Sans");
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QFont CondensedFont(double pixelSize, bool bold) {
    QFont f("DejaVu Sans Condensed");
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A near-opaque black copy is drawn depth units lower first, then the text in its colour on top,
// so the dark copy shows as an edge below it. save/restore leaves the caller's font and pen
// untouched.
void DrawEngraved(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& font, const QColor& color,
                  double depth) {
    p.save();
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 200));
    p.drawText(r.translated(0, depth), flags, text);
    p.setPen(color);
    p.drawText(r, flags, text);
    p.restore();
}

// The text becomes a path so it can take a gradient fill and a stroked rim. A path has no
// alignment flags, so the position is worked out here. Only AlignHCenter, AlignRight and
// AlignVCenter are honoured; otherwise the text starts at the left edge with its baseline one
// ascent below the top.
void DrawGoldText(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& font, const QColor& top,
                  const QColor& bottom, double shadow) {
    // Text as a path so it can take a gradient and a dark rim.
    QPainterPath path;
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(text);
    double x = r.left();
    if (flags & Qt::AlignHCenter) x = r.center().x() - w / 2;
    else if (flags & Qt::AlignRight) x = r.right() - w;
    double y = r.top() + fm.ascent();
    // With vertical centring, the baseline sits (ascent - descent) / 2 below the centre of r.
    if (flags & Qt::AlignVCenter) y = r.center().y() + (fm.ascent() - fm.descent()) / 2;
    path.addText(QPointF(x, y), font, text);
    // The gradient spans the glyphs' own bounds, not r, so the colour bands follow the letters
    // wherever they land.
    const QRectF b = path.boundingRect();

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (shadow > 0) {
        // Three translucent copies are drawn lower by 1.5, 1 and 0.5 times shadow. Their alpha
        // stacks where they overlap, which darkens the shadow close to the letters.
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 60));
            p.drawPath(path.translated(0, shadow * i / 2.0));
        }
    }
    // The rim is stroked before the fill, so the fill covers its inner half. Its width is
    // pixelSize/22, but never under 1.
    p.setPen(QPen(QColor(40, 26, 10, 220), std::max(1.0, font.pixelSize() / 22.0)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0.0, top);
    // The close stops at 0.48 and 0.52 make a sharp change of tone across the middle of the
    // letters.
    g.setColorAt(0.48, Mix(top, bottom, 0.35));
    g.setColorAt(0.52, Mix(top, bottom, 0.75));
    g.setColorAt(1.0, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

// Writes the scan lines directly, so the image must use a 32-bit RGB format such as those from
// NewImage, and every pixel comes out opaque. The light uses positions as fractions of the whole
// image. The grain and clouds use positions in ordinary pixels.
void FillBackground(QImage& img, unsigned seed) {
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double nx = double(x) / w, ny = double(y) / h;
            // soft light from the top centre, darker corners
            const double dx = nx - 0.5, dy = ny - 0.25;
            const double light = std::exp(-(dx * dx * 2.2 + dy * dy * 2.6));
            // noise in ordinary pixels, so that the grain has the same size at every density
            const double ox = double(x) / gScale, oy = double(y) / gScale;
            const double grain = Fbm(ox / 3.0, oy / 3.0, 4096, 4096, 2, seed) - 0.5;
            const double cloud = Fbm(ox / 90.0, oy / 90.0, 4096, 4096, 3, seed + 7) - 0.5;
            // The light gives 0.55 to 1, and the noise moves it by at most 0.125 and 0.05. The
            // 0.75 factor then keeps most pixels short of the full light colour; Mix clamps any
            // overshoot.
            const double v = 0.55 + 0.45 * light + cloud * 0.25 + grain * 0.10;
            const QColor c = Mix(pal::kBackDark, pal::kBackLight, v * 0.75);
            line[x] = qRgb(c.red(), c.green(), c.blue());
        }
    }
}

// Stacks rounded rectangles that shrink from spread outwards down to spread/steps, each with
// alpha/steps, so the overlap near r adds up to about alpha. All of them sit spread/3 lower. With
// spread 6 and alpha 110 there are six layers of alpha 18 each, growing by 6 down to 1.
void DrawShadow(QPainter& p, const QRectF& r, double radius, double spread, int alpha) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int steps = std::max(2, int(spread));
    for (int i = steps; i >= 1; --i) {
        const double grow = spread * i / steps;
        p.setBrush(QColor(0, 0, 0, alpha / steps));
        p.drawRoundedRect(r.adjusted(-grow, -grow + spread / 3, grow, grow + spread / 3), radius + grow, radius + grow);
    }
    p.restore();
}

// Layers in order: shadow, optional glow, outer dark edge, gold bevel, then the inner edge around
// the well. Each layer is inset further, by 0.5, 2 and 3.5.
void DrawFrame(QPainter& p, const QRectF& r, double radius, bool fillWell, double glow) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    DrawShadow(p, r, radius, 6, 110);
    if (glow > 0) {
        // Ten strokes go from wide and faint to narrow and strong. With glow 1, i of 10 gives
        // alpha 2 at width 16, and i of 1 gives alpha 22 at width 1.6.
        for (int i = 10; i >= 1; --i) {
            p.setPen(
                QPen(QColor(pal::kGoldLight.red(), pal::kGoldLight.green(), pal::kGoldLight.blue(), int(glow * 22 / i)),
                     i * 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, radius, radius);
        }
    }
    // outer dark edge
    p.setPen(QPen(QColor(6, 5, 6), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // gold bevel band
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, pal::kGoldLight);
    g.setColorAt(0.35, pal::kGold);
    g.setColorAt(0.65, pal::kGoldDark);
    g.setColorAt(1.0, pal::kGold);
    p.setPen(QPen(QBrush(g), 2.0));
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), radius - 1.5, radius - 1.5);
    // inner dark edge and well
    const QRectF well = r.adjusted(3.5, 3.5, -3.5, -3.5);
    // Without fillWell the brush is still the NoBrush set before the outer edge, so only the
    // well's outline is drawn.
    if (fillWell) {
        QLinearGradient wg(well.topLeft(), well.bottomLeft());
        wg.setColorAt(0.0, QColor(8, 7, 9));
        wg.setColorAt(1.0, QColor(20, 18, 22));
        p.setBrush(wg);
    }
    p.setPen(QPen(QColor(0, 0, 0, 230), 1.0));
    p.drawRoundedRect(well, std::max(0.0, radius - 3), std::max(0.0, radius - 3));
    p.restore();
}

// A pill shape, since the corner radius is half the height. The label is bold, sized at 56% of the
// height, letter-spaced by 1.5 and centred on the plate.
void DrawTitlePlate(QPainter& p, const QRectF& r, const QString& text) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    DrawShadow(p, r, r.height() / 2, 3, 120);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, Mix(pal::kWineLight, Qt::white, 0.08));
    g.setColorAt(0.5, pal::kWine);
    g.setColorAt(1.0, Mix(pal::kWine, Qt::black, 0.45));
    p.setBrush(g);
    p.setPen(QPen(pal::kGold, 1.2));
    p.drawRoundedRect(r.adjusted(0.6, 0.6, -0.6, -0.6), r.height() / 2 - 0.6, r.height() / 2 - 0.6);
    p.setPen(QPen(QColor(255, 240, 210, 60), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), r.height() / 2 - 2, r.height() / 2 - 2);
    QFont f = LabelFont(r.height() * 0.56, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    DrawGoldText(p, r.adjusted(0, 0, 0, 0), Qt::AlignCenter, text, f, pal::kGoldLight, pal::kGold, 1.0);
    p.restore();
}

// lit brightens the upper highlight and turns the inner line to light gold. Unlit, the inner line
// is gold mixed toward the base colour.
void DrawPlate(QPainter& p, const QRectF& r, double radius, const QColor& base, bool lit) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    const QColor top = Mix(base, Qt::white, lit ? 0.32 : 0.16);
    g.setColorAt(0.0, top);
    g.setColorAt(0.48, Mix(base, Qt::white, lit ? 0.12 : 0.04));
    g.setColorAt(0.52, base);
    g.setColorAt(1.0, Mix(base, Qt::black, 0.35));
    p.setPen(QPen(QColor(0, 0, 0, 220), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(QPen(lit ? pal::kGoldLight : Mix(pal::kGold, base, 0.45), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
    p.restore();
}

// The bounds cache holds one rectangle per name. It is filled by rendering the drawing once into a
// 500x500 probe, finding the pixels with alpha above 8, and doubling them into the 1000-unit space
// the drawing is rendered into below. The SVG file itself is read again on every call, and an
// unreadable one ends the program.
void DrawPieceSymbol(QPainter& p, const QRectF& box, const QString& name, const QColor& ink, const QColor& fill) {
    static QMap<QString, QRectF> bounds;
    QSvgRenderer svg(SourceDir() + "/svg/" + name + ".svg");
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read piece drawing %s\n", qPrintable(name));
        std::exit(1);
    }
    if (!bounds.contains(name)) {
        QImage probe(500, 500, QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::transparent);
        QPainter pp(&probe);
        svg.render(&pp, QRectF(0, 0, 500, 500));
        pp.end();
        int x0 = 500, y0 = 500, x1 = -1, y1 = -1;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 500; ++x)
                if (qAlpha(probe.pixel(x, y)) > 8) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        bounds[name] = QRectF(x0 * 2.0, y0 * 2.0, (x1 - x0 + 1) * 2.0, (y1 - y0 + 1) * 2.0);
    }
    const QRectF b = bounds[name];
    // The drawing's bounds are scaled to fit the box while keeping their shape, and the drawing is
    // centred in it.
    const double s = std::min(box.width() / b.width(), box.height() / b.height());
    // Supersamples at four times the device density. A 40x40 box at scale 2 gives k of 8 and a
    // 320x320 image, which drawImage then scales down into the box.
    const int k = 4 * gScale;
    const int w = int(std::ceil(box.width() * k)), h = int(std::ceil(box.height() * k));
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter q(&img);
        q.setRenderHint(QPainter::Antialiasing);
        q.translate(w / 2.0 - b.center().x() * s * k, h / 2.0 - b.center().y() * s * k);
        q.scale(s * k, s * k);
        svg.render(&q, QRectF(0, 0, 1000, 1000));
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            if (!qAlpha(c)) continue;
            // Recolours by brightness: black parts take ink and white parts take fill. The source
            // alpha is scaled by the mixed colour's alpha.
            const QColor m = Mix(ink, fill, qGray(c) / 255.0);
            line[x] = qRgba(m.red(), m.green(), m.blue(), qAlpha(c) * m.alpha() / 255);
        }
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, img);
    p.restore();
}

}  // namespace velmora::art
