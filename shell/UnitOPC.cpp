// UnitOPC.cpp - the options dialog. Coordinates and grid lines change the board at once; the
// rest is taken over only by "OK".
#include "UnitOPC.h"

#include "ChessBrd.h"
#include "ImageCtl.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace velmora {

TFrmOpc::TFrmOpc(TForm1* main)
    : QDialog(main, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_main(main) {
    setWindowTitle("Opções");
    setFixedSize(342, 232);
    setObjectName("FrmOpc");
    setStyleSheet(
        "#FrmOpc { background: #1c1a19; }"
        "QFrame#Panel { background: #262220; border: 1px solid #4a403a; }"
        "QGroupBox { color: #e8dccb; font-weight: bold; border: 1px solid #5a4d44; border-radius: 4px;"
        " margin-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
        "QCheckBox, QLabel { color: white; }"
        "QToolButton { color: white; background: #3a3431; border: 1px solid #8a7560; border-radius: 3px; }"
        "QToolButton:hover { background: #52463e; }");

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel");
    panel->setGeometry(6, 6, 330, 220);

    auto* exibir = new QGroupBox("Exibir: ", panel);
    exibir->setGeometry(8, 6, 152, 78);
    CheckBox1 = new QCheckBox("Exibir Coordenadas", exibir);
    CheckBox1->setGeometry(10, 22, 138, 22);
    CheckBox5 = new QCheckBox("Exibir Linhas", exibir);
    CheckBox5->setGeometry(10, 48, 138, 22);

    auto* som = new QGroupBox("Som: ", panel);
    som->setGeometry(170, 6, 152, 78);
    CheckBox3 = new QCheckBox("Tocar Som", som);
    CheckBox3->setGeometry(10, 22, 138, 22);
    CheckBox3->setChecked(true);
    CheckBox4 = new QCheckBox("Música", som);
    CheckBox4->setGeometry(10, 48, 138, 22);
    CheckBox4->hide();

    auto* animacao = new QGroupBox("Animação: ", panel);
    animacao->setGeometry(8, 92, 314, 82);
    TrackBar1 = new QSlider(Qt::Horizontal, animacao);
    TrackBar1->setGeometry(14, 22, 286, 30);
    TrackBar1->setRange(0, 4);
    TrackBar1->setTickInterval(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setPageStep(1);
    auto* rapido = new QLabel("Rápido", animacao);
    rapido->setGeometry(10, 54, 80, 18);
    auto* lento = new QLabel("Lento", animacao);
    lento->setGeometry(224, 54, 80, 18);
    lento->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    SpeedButton11 = new QToolButton(panel);
    SpeedButton11->setText("OK");
    SpeedButton11->setIcon(QIcon(LoadPicture(":/images/ok.png")));
    SpeedButton11->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton11->setGeometry(226, 182, 96, 30);

    connect(CheckBox1, &QCheckBox::clicked, this, &TFrmOpc::CheckBox1Click);
    connect(CheckBox5, &QCheckBox::clicked, this, &TFrmOpc::CheckBox5Click);
    connect(SpeedButton11, &QToolButton::clicked, this, &TFrmOpc::SpeedButton11Click);

    // FormCreate: the controls start from the settings read at start-up and are not refilled
    // later; they keep what the user left in them.
    const ShellState& s = m_main->State();
    TrackBar1->setValue(s.AnimationSetting);
    CheckBox1->setChecked(s.CoordsOn);
    CheckBox3->setChecked(s.SoundOn);
    CheckBox5->setChecked(s.LinesOn);
    QCoreApplication::processEvents();
    hide();
    QCoreApplication::processEvents();
}

void TFrmOpc::CheckBox1Click() {
    m_main->State().CoordsOn = CheckBox1->isChecked();
    m_main->AplicaCoordenadas();
}

void TFrmOpc::CheckBox5Click() {
    // The board shows the lines at once; the stored value changes only with "OK".
    m_main->ChessBrd1->SetBoardLines(CheckBox5->isChecked());
}

void TFrmOpc::SpeedButton11Click() {
    ShellState& s = m_main->State();
    s.AnimationSetting = TrackBar1->value();
    s.CoordsOn = CheckBox1->isChecked();
    s.LinesOn = CheckBox5->isChecked();
    s.SoundOn = CheckBox3->isChecked();
    m_main->ChessBrd1->SetBoardLines(s.LinesOn);
    m_main->ChessBrd1->SetAnimationDelay(s.AnimationSetting);
    m_main->AplicaCoordenadas();
    accept();
}

void TFrmOpc::showEvent(QShowEvent* event) {
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

}  // namespace velmora
