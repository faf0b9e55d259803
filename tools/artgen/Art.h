// Shared drawing helpers of the picture generator: colours, noise, fonts, text and frames.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace velmora::art {

// Folder the pictures are written to (resources/), set by main().
QString OutDir();
void SetOutDir(const QString& dir);

// The tool's own source folder (for the piece drawings).
QString SourceDir();
void SetSourceDir(const QString& dir);

// Pixel density of the pictures being drawn: 1 for the ordinary set, 2 for the twins that
// high-density screens use. The drawing code keeps working in the ordinary set's pixels.
int Scale();
void SetScale(int scale);

// A blank picture of w x h ordinary pixels at the current density (a painter on it draws in
// ordinary pixels); black, or transparent when alpha is asked for.
QImage NewImage(int w, int h, bool alpha = false);

// Saves a picture below OutDir() and prints its name; aborts on failure. At density 2 the file
// name takes "@2x" before its extension, the name Qt looks for on high-density screens.
void Save(const QImage& img, const QString& relPath, const char* format = nullptr, int quality = -1);

// Linear blend of two colours, t in [0, 1].
QColor Mix(const QColor& a, const QColor& b, double t);

// Smooth value noise in [0, 1], tileable with the given period (in lattice cells).
double Noise2(double x, double y, int periodX, int periodY, unsigned seed);
// Fractal sum of Noise2 over a few octaves, in [0, 1].
double Fbm(double x, double y, int periodX, int periodY, int octaves, unsigned seed);

// Palette of the skin, shared by every picture so that they match.
namespace pal {
inline const QColor kBackDark{18, 16, 20};      // deepest background
inline const QColor kBack{30, 27, 33};          // panel background
inline const QColor kBackLight{46, 41, 48};     // raised panel
inline const QColor kGold{214, 174, 104};       // accents, frame lines
inline const QColor kGoldLight{246, 222, 160};  // highlights
inline const QColor kGoldDark{120, 88, 44};     // frame shadows
inline const QColor kSilver{208, 208, 214};     // captions
inline const QColor kText{236, 232, 224};       // body text
inline const QColor kWine{112, 28, 42};         // signature colour
inline const QColor kWineLight{168, 52, 66};
}  // namespace pal

// Fonts rendered into the pictures (DejaVu and Liberation are installed with the build tools).
QFont TitleFont(double pixelSize, bool bold = true);  // DejaVu Serif
QFont LabelFont(double pixelSize, bool bold = true);  // DejaVu Sans (condensed when asked)
QFont CondensedFont(double pixelSize, bool bold = true);

// Text helpers: engraved (dark shadow below, light edge above) and gold gradient text.
void DrawEngraved(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& font, const QColor& color,
                  double depth = 1.0);
void DrawGoldText(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& font, const QColor& top,
                  const QColor& bottom, double shadow = 1.5);

// Dark, softly lit background with fine grain covering the whole image.
void FillBackground(QImage& img, unsigned seed);
// A framed panel: outer dark line, gold bevel, inner dark well (filled when fillWell).
void DrawFrame(QPainter& p, const QRectF& r, double radius, bool fillWell = true, double glow = 0.0);
// A title plate sitting on a frame's top edge.
void DrawTitlePlate(QPainter& p, const QRectF& r, const QString& text);
// A raised button plate (no text).
void DrawPlate(QPainter& p, const QRectF& r, double radius, const QColor& base, bool lit = false);
// Soft drop shadow under a rectangle.
void DrawShadow(QPainter& p, const QRectF& r, double radius, double spread, int alpha);

// Draws one piece drawing of tools/artgen/svg (e.g. "white-knight") into a box, keeping its
// proportions; the drawing's black parts take `ink`, its white parts `fill`.
void DrawPieceSymbol(QPainter& p, const QRectF& box, const QString& name, const QColor& ink, const QColor& fill);

// The program's icon (a knight on a wine-red tile with a gold rim) at any size.
QImage ProgramIcon(int size);

}  // namespace velmora::art
