// SplashWindow.cpp - the splash window: a borderless picture with the program's version.
#include "SplashWindow.h"

#include "FileVersion.h"
#include "Pictures.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTimer>

namespace velmora {

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setWindowTitle("Velmora");
    const QPixmap picture = LoadPicture(":/images/splash.png", QSize(500, 160));
    background = new QLabel(this);
    background->setPixmap(picture);
    // The picture's size on the screen (a high-density twin has twice the pixels).
    const QSize size = picture.deviceIndependentSize().toSize();
    background->setGeometry(QRect(QPoint(0, 0), size));
    setFixedSize(size);

    versionLabel = new QLabel(this);
    versionLabel->setGeometry(320, 18, 152, 13);
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::ShowVersion() {
    if (versionShown) return;
    versionShown = true;
    QFont font("Verdana");
    font.setPixelSize(11);
    versionLabel->setFont(font);
    // A palette rather than a style sheet: a style sheet brings its whole machinery into the
    // first window, which is meant to appear at once.
    QPalette palette = versionLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(0xc0, 0xc0, 0xc0));
    versionLabel->setPalette(palette);
    versionLabel->setText(FileVersionText(QCoreApplication::applicationFilePath()));
}

void SplashWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The version's text follows the first picture on the screen: the program's first use of a
    // font loads the font database, which would hold the splash back by a good 20 ms.
    if (!versionShown) QTimer::singleShot(0, this, &SplashWindow::ShowVersion);
}

}  // namespace velmora
