// Pictures.cpp - loading the program's pictures with a stand-in for a missing one.
#include "Pictures.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace velmora {

QPixmap LoadPicture(const QString& resourcePath, QSize fallbackSize) {
    QPixmap picture;
    if (QFile::exists(resourcePath)) {
        // Read in the format the name gives, without letting every image plugin guess it from
        // the contents: that loads all of them, and the libraries behind them, at start-up.
        // Each picture is asked for once, so it stays out of the pixmap cache, whose clean-up
        // timer would wake the idle program, and goes when its window no longer shows it.
        QImageReader reader(resourcePath, QFileInfo(resourcePath).suffix().toLatin1());
        reader.setAutoDetectImageFormat(false);
        picture = QPixmap::fromImage(reader.read());
    }
    if (picture.isNull() && fallbackSize.isValid() && !fallbackSize.isEmpty()) {
        picture = QPixmap(fallbackSize);
        picture.fill(QColor(24, 23, 23));
    }
    return picture;
}

}  // namespace velmora
