// AboutDialog.cpp - the about box: picture, name and version, closed by OK, the picture or Escape.
#include "AboutDialog.h"

#include "Centring.h"
#include "DialogStyle.h"
#include "FileVersion.h"
#include "FramedDialog.h"
#include "ImageButton.h"
#include "Pictures.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

namespace velmora {

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("Sobre o  Velmora");
    setFixedSize(381, 203);
    setObjectName("AboutDialog");
    setStyleSheet(DialogStyleSheet() +
                  "#TitleLabel { font-family: Tahoma, 'DejaVu Sans'; font-size: 11px; font-weight: bold;"
                  " color: #f6dea0; }");

    auto* frame = new QFrame(this);
    frame->setGeometry(12, 14, 86, 134);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setObjectName("AboutFrame");
    frame->setStyleSheet("#AboutFrame { background: black; border: 1px solid #786030; }");
    // The picture is read when the box first comes up: most runs never open it, and reading it
    // brings in the JPEG reader and its library.
    picture = new ImageButton(frame, 8, 8, 70, 118);
    picture->setScaledContents(true);
    connect(picture, &ImageButton::Clicked, this, &QWidget::close);

    titleLabel = new QLabel(this);
    titleLabel->setObjectName("TitleLabel");
    titleLabel->setGeometry(116, 30, 250, 20);
    QFont title("Tahoma");
    title.setPixelSize(11);
    title.setBold(true);
    titleLabel->setFont(title);
    // The title carries the program file's version.
    titleLabel->setText("Orbelin Velmora " + FileVersionText(QCoreApplication::applicationFilePath()));

    // The system the program runs on, as that system names itself.
    systemLabel = new QLabel("Para " + QSysInfo::prettyProductName(), this);
    systemLabel->setTextFormat(Qt::PlainText);
    systemLabel->setWordWrap(true);
    systemLabel->setGeometry(116, 60, 250, 34);
    systemLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    okButton = new QPushButton("&OK", this);
    okButton->setGeometry(286, 160, 80, 28);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
    // The program's frame and title strip, with or without a window manager.
    FrameDialog(this);
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AboutDialog::showEvent(QShowEvent* event) {
    if (!pictureRead) {
        pictureRead = true;
        picture->setPixmap(LoadPicture(":/images/about.jpg", QSize(70, 118)));
    }
    // Centred on its owner each time it comes up.
    CentreOnOwner(this);
    QDialog::showEvent(event);
}

}  // namespace velmora
