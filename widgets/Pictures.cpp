// Pictures.cpp - loading the program's pictures with a stand-in for a missing one.
#include "Pictures.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>

namespace velmora {

QPixmap LoadPicture(const QString& resourcePath, QSize fallbackSize) {
    QPixmap picture;
    // A picture asked for again is shared, as QPixmap::load would share it.
    if (!QPixmapCache::find(resourcePath, &picture) && QFile::exists(resourcePath)) {
        // Read in the format the name gives, without letting every image plugin guess it from
        // the contents: that loads all of them, and the libraries behind them, at start-up.
        QImageReader reader(resourcePath, QFileInfo(resourcePath).suffix().toLatin1());
        reader.setAutoDetectImageFormat(false);
        picture = QPixmap::fromImage(reader.read());
        if (!picture.isNull()) QPixmapCache::insert(resourcePath, picture);
    }
    if (picture.isNull() && fallbackSize.isValid() && !fallbackSize.isEmpty()) {
        picture = QPixmap(fallbackSize);
        picture.fill(QColor(24, 23, 23));
    }
    return picture;
}

}  // namespace velmora
