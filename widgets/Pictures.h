// Pictures.h - loading the program's pictures with a stand-in for a missing one.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velmora {

// The file to load for a picture of the resources: on a high-density screen its twin drawn at
// twice the density ("name@2x.png") when there is one, else the picture itself.
QString PictureFile(const QString& resourcePath);

// A picture of the program's resources, at the density of the screen (a twin drawn at twice
// the density carries device pixel ratio 2, so it keeps the size of the ordinary picture); a
// missing one gives a dark stand-in of the given size, so that a window still has its shape.
QPixmap LoadPicture(const QString& resourcePath, QSize fallbackSize = {});

// The same as an image (for the board's squares and piece sets); a null image when missing.
QImage LoadPictureImage(const QString& resourcePath);

}  // namespace velmora
