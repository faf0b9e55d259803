// UnSobre.cpp - the about box: picture, name and version, closed by OK, the picture or Escape.
#include "UnSobre.h"

#include "ImageCtl.h"
#include "UnitFunc.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace velmora {

// The custom hint with only a title hint leaves the title bar without its usual buttons, so OK,
// the picture and Escape are the ways to close the box.
TFrmSobre::TFrmSobre(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("Sobre o  Velmora");
    setFixedSize(381, 203);
    setObjectName("FrmSobre");
    // The #LblTitulo rule reaches the title through the object name the label is given below.
    setStyleSheet(DialogStyleSheet() +
                  "#LblTitulo { font-family: Tahoma, 'DejaVu Sans'; font-size: 11px; font-weight: bold;"
                  " color: #f6dea0; }");

    auto* frame = new QFrame(this);
    frame->setGeometry(12, 14, 86, 134);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setObjectName("AboutFrame");
    frame->setStyleSheet("#AboutFrame { background: black; border: 1px solid #786030; }");
    // The picture sits 8 px inside the sunken black frame, with a size matching the picture it is
    // loaded at.
    Image3 = new TImage(frame, 8, 8, 70, 118);
    Image3->setPixmap(LoadPicture(":/images/about.jpg", QSize(70, 118)));
    Image3->setScaledContents(true);
    connect(Image3, &TImage::Click, this, &TFrmSobre::Image3Click);

    LblTitulo = new QLabel(this);
    LblTitulo->setObjectName("LblTitulo");
    LblTitulo->setGeometry(116, 30, 250, 20);
    QFont title("Tahoma");
    title.setPixelSize(11);
    title.setBold(true);
    LblTitulo->setFont(title);
    // FormCreate: the title carries the program file's version.
    LblTitulo->setText("Orbelin Velmora " + FileVersionText(QCoreApplication::applicationFilePath()));

    LblSistema = new QLabel("Para Windows 98 ou superior", this);
    LblSistema->setGeometry(116, 60, 250, 18);

    Button1 = new QPushButton("&OK", this);
    Button1->setGeometry(286, 160, 80, 28);
    // As the default button, OK is pressed by Enter as well.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TFrmSobre::Button1Click);
}

void TFrmSobre::Button1Click() { close(); }

void TFrmSobre::Image3Click() { close(); }

// Escape is taken here and closes the box. Every other key goes on to QDialog, which is how Enter
// reaches the default button.
void TFrmSobre::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmSobre::showEvent(QShowEvent* event) {
    // Centred on its owner each time it comes up.
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

}  // namespace velmora
