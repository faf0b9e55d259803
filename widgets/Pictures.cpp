// Pictures.cpp - loading the program's pictures with a stand-in for a missing one.
#include "Pictures.h"

#include "Resources.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

namespace velmora {

namespace {

// Density of the twins the picture generator draws beside every picture.
constexpr int kDenseRatio = 2;

// "images/skin.png" -> "images/skin@2x.png".
QString DenseName(const QString& path) {
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    QString name = path;
    name.insert(dot > slash ? dot : path.size(), QStringLiteral("@%1x").arg(kDenseRatio));
    return name;
}

}  // namespace

QString PictureFile(const QString& resourcePath) {
    // The highest ratio of all screens, so that a window moved to the denser screen stays sharp.
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0 && RegisterDensePictures()) {
        const QString dense = DenseName(resourcePath);
        if (QFile::exists(dense)) return dense;
    }
    return resourcePath;
}

QImage LoadPictureImage(const QString& resourcePath) {
    const QString file = PictureFile(resourcePath);
    QImage picture;
    if (QFile::exists(file)) {
        // Read in the format the name gives, without letting every image plugin guess it from
        // the contents: that loads all of them, and the libraries behind them, at start-up.
        // Each picture is asked for once, so it stays out of the pixmap cache, whose clean-up
        // timer would wake the idle program, and goes when its window no longer shows it.
        QImageReader reader(file, QFileInfo(file).suffix().toLatin1());
        reader.setAutoDetectImageFormat(false);
        picture = reader.read();
    }
    if (!picture.isNull() && file != resourcePath) picture.setDevicePixelRatio(kDenseRatio);
    return picture;
}

QPixmap LoadPicture(const QString& resourcePath, QSize fallbackSize) {
    QPixmap picture = QPixmap::fromImage(LoadPictureImage(resourcePath));
    if (picture.isNull() && fallbackSize.isValid() && !fallbackSize.isEmpty()) {
        picture = QPixmap(fallbackSize);
        picture.fill(QColor(24, 23, 23));
    }
    return picture;
}

}  // namespace velmora
