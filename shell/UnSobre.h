// UnSobre.h - the about box: the program's name and version.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmora {

class TImage;

class TFrmSobre : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSobre(QWidget* owner);

    TImage* Image3 = nullptr;     // the picture; a click closes the box
    QLabel* LblTitulo = nullptr;  // "Orbelin Velmora " and the version
    QLabel* LblSistema = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click();
    void Image3Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace velmora
