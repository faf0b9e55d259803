// ScaledPieceSet.cpp - a piece set scaled smoothly to another square size.
#include "ScaledPieceSet.h"

#include <QPainter>

namespace velmora {

QImage ScaledPieceSet(const QImage& set, int size) {
    if (set.isNull() || size <= 0 || set.width() * 2 != set.height() * 3) return set;
    const int P = set.height() / 4;
    // A set for high-density screens is scaled to as many device pixels and keeps its ratio.
    const qreal ratio = set.devicePixelRatio();
    const int cell = qRound(size * ratio);
    const QImage src = set.convertToFormat(QImage::Format_RGB32);
    QImage out(6 * cell, 4 * cell, QImage::Format_RGB32);
    out.fill(Qt::white);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 6; ++col) {
            QImage piece = src.copy(col * P, 2 * row * P, P, P).convertToFormat(QImage::Format_ARGB32);
            const QImage mask = src.copy(col * P, 2 * row * P + P, P, P);
            for (int y = 0; y < P; ++y) {
                auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
                const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
                for (int x = 0; x < P; ++x) line[x] = (m[x] & 0xFFFFFF) == 0xFFFFFF ? 0 : (line[x] | 0xFF000000u);
            }
            const QImage small = piece.scaled(cell, cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < cell; ++y) {
                const auto* s = reinterpret_cast<const QRgb*>(small.constScanLine(y));
                auto* image = reinterpret_cast<QRgb*>(out.scanLine(2 * row * cell + y)) + col * cell;
                auto* newMask = reinterpret_cast<QRgb*>(out.scanLine(2 * row * cell + cell + y)) + col * cell;
                for (int x = 0; x < cell; ++x) {
                    const bool covered = qAlpha(s[x]) >= 128;
                    // Never pure white inside a piece: that colour means "transparent" in a mask.
                    image[x] = covered ? qRgb(qRed(s[x]), qGreen(s[x]), qBlue(s[x])) : qRgb(255, 255, 255);
                    newMask[x] = covered ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                }
            }
        }
    }
    out.setDevicePixelRatio(ratio);
    return out;
}

}  // namespace velmora
