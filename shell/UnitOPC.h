// UnitOPC.h - the options dialog: coordinates, grid lines, animation speed and sound.
#pragma once

#include <QDialog>

class QCheckBox;
class QSlider;
class QToolButton;

namespace velmora {

class TForm1;

class TFrmOpc : public QDialog {
    Q_OBJECT
public:
    // Runs FormCreate: the controls take the main window's current settings (once).
    explicit TFrmOpc(TForm1* main);

    QCheckBox* CheckBox1 = nullptr;  // "Exibir Coordenadas"
    QCheckBox* CheckBox5 = nullptr;  // "Exibir Linhas"
    QSlider* TrackBar1 = nullptr;    // animation, 0 fast ... 4 slow
    QCheckBox* CheckBox3 = nullptr;  // "Tocar Som"
    QCheckBox* CheckBox4 = nullptr;  // "Música", never shown
    QToolButton* SpeedButton11 = nullptr;  // "OK"

    void CheckBox1Click();
    void CheckBox5Click();
    void SpeedButton11Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TForm1* m_main;
};

}  // namespace velmora
