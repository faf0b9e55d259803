// ScaledPieceSet.h - a piece set scaled smoothly to another square size.
#pragma once

#include <QImage>

namespace velmora {

// The set (6 x 4 cells: pieces, masks, pieces, masks) with every cell scaled to size pixels (of
// the set's own density: a set with device pixel ratio 2 gets cells of 2 * size and keeps it).
// Each piece is cut out by its mask first and scaled with smoothing, so its edges do not pick
// up the cell's background; the new mask keeps the pixels that are at least half covered. A
// picture that is not a piece set comes back as it is.
QImage ScaledPieceSet(const QImage& set, int size);

}  // namespace velmora
