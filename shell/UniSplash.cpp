// UniSplash.cpp - the splash window: a borderless picture with the program's version.
#include "UniSplash.h"

#include "ImageCtl.h"
#include "UnitFunc.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace velmora {

// Frameless splash window sized to its picture and centred on the primary screen's available area.
TFrmSplash::TFrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setWindowTitle("Velmora");
    const QPixmap picture = LoadPicture(":/images/splash.png", QSize(500, 160));
    Background = new QLabel(this);
    Background->setPixmap(picture);
    // The label covers the picture's full pixel size from the top left, and the window is fixed to
    // that same size.
    Background->setGeometry(0, 0, picture.width(), picture.height());
    setFixedSize(picture.size());

    LblVersao = new QLabel(this);
    LblVersao->setGeometry(320, 18, 152, 13);
    LblVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font("Verdana");
    font.setPixelSize(11);
    LblVersao->setFont(font);
    // A transparent background lets the splash picture show behind the version.
    LblVersao->setStyleSheet("color: #c0c0c0; background: transparent;");
    LblVersao->setText(FileVersionText(QCoreApplication::applicationFilePath()));

    // Without a primary screen the window keeps its default place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

}  // namespace velmora
