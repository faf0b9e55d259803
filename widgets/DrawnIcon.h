// DrawnIcon.h - small pictures the program draws itself, sharp at every screen density.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <functional>

class QPainter;

namespace velmora {

// The drawing works in the picture's own units (size); it is run once for each density, on a
// pixmap with that many pixels per unit, so a screen at twice the density gets a picture drawn
// at twice the pixels instead of a stretched one.
using Drawing = std::function<void(QPainter&)>;

// One pixmap at the given density (device pixels per unit), transparent around the drawing.
QPixmap DrawnPixmap(QSize size, qreal density, const Drawing& draw);
// An icon holding the drawing at densities 1, 2 and 3.
QIcon DrawnIcon(QSize size, const Drawing& draw);

}  // namespace velmora
