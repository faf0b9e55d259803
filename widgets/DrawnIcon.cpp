// DrawnIcon.cpp - small pictures the program draws itself, sharp at every screen density.
#include "DrawnIcon.h"

#include <QPainter>

#include <cmath>

namespace velmora {

QPixmap DrawnPixmap(QSize size, qreal density, const Drawing& draw) {
    QPixmap pixmap(int(std::ceil(size.width() * density)), int(std::ceil(size.height() * density)));
    pixmap.setDevicePixelRatio(density);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pixmap;
}

QIcon DrawnIcon(QSize size, const Drawing& draw) {
    QIcon icon;
    for (qreal density : {1.0, 2.0, 3.0}) icon.addPixmap(DrawnPixmap(size, density, draw));
    return icon;
}

}  // namespace velmora
