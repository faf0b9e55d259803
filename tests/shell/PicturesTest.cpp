// PicturesTest.cpp - the pictures for high-density screens beside the ordinary ones, and the
// piece sets scaled at either density.
#include "Pictures.h"
#include "Resources.h"
#include "ScaledPieceSet.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QImage>

namespace velmora::test {
namespace {

// Every picture drawn by the generator has its twin at twice the size, so that no window mixes
// sharp and blurred pictures on a high-density screen. (The program's icons are the system's to
// scale.)
TEST(PicturesTest, EveryPictureHasATwinAtTwiceTheSize) {
    ASSERT_TRUE(RegisterDensePictures()) << "velmora-dense.rcc is not beside the test program";
    int pictures = 0;
    for (const QString folder : {":/images", ":/pieces"}) {
        QDirIterator it(folder);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = it.fileName();
            if (name.contains("@2x") || name == "velmora.png" || name == "tray.png" || name == "SETTORVEL40.bmp")
                continue;
            const QImage ordinary(path);
            const QString twinPath = path.left(path.lastIndexOf('.')) + "@2x" + path.mid(path.lastIndexOf('.'));
            const QImage twin(twinPath);
            ASSERT_FALSE(ordinary.isNull()) << qPrintable(path);
            ASSERT_FALSE(twin.isNull()) << qPrintable(twinPath) << " is missing";
            EXPECT_EQ(twin.size(), ordinary.size() * 2) << qPrintable(twinPath);
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 0);
}

// On an ordinary screen the ordinary picture is loaded, pixel for pixel.
TEST(PicturesTest, OrdinaryScreenLoadsTheOrdinaryPicture) {
    for (const char* path : {":/images/skin.png", ":/images/about.jpg", ":/pieces/main.bmp"}) {
        const QImage loaded = LoadPictureImage(path);
        EXPECT_EQ(loaded.devicePixelRatio(), 1.0) << path;
        EXPECT_EQ(loaded, QImage(path)) << path;
        EXPECT_EQ(LoadPicture(path).toImage().convertToFormat(QImage::Format_RGB32),
                  QImage(path).convertToFormat(QImage::Format_RGB32))
            << path;
    }
    EXPECT_TRUE(LoadPictureImage(":/images/none.png").isNull());
    EXPECT_EQ(LoadPicture(":/images/none.png", QSize(5, 7)).size(), QSize(5, 7));
}

// A set is scaled to the asked square size in its own density, and keeps that density.
TEST(PicturesTest, ScaledPieceSetKeepsTheDensity) {
    struct Case {
        qreal ratio;
        QSize picture;
    };
    for (const Case& c : {Case{1, QSize(6 * 31, 4 * 31)}, Case{2, QSize(6 * 62, 4 * 62)}}) {
        if (c.ratio > 1) {
            ASSERT_TRUE(RegisterDensePictures());
        }
        QImage set = LoadPictureImage(c.ratio == 1 ? ":/pieces/main.bmp" : ":/pieces/main@2x.bmp");
        set.setDevicePixelRatio(c.ratio);
        const QImage scaled = ScaledPieceSet(set, 31);
        EXPECT_EQ(scaled.size(), c.picture) << c.ratio;
        EXPECT_EQ(scaled.devicePixelRatio(), c.ratio);
        EXPECT_EQ(scaled.deviceIndependentSize(), QSizeF(6 * 31, 4 * 31)) << c.ratio;
    }
}

}  // namespace
}  // namespace velmora::test
