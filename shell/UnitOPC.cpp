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
    setStyleSheet(DialogStyleSheet());

    auto* panel = new QFrame(this);
    panel->setObjectName("DialogPanel");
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
    animacao->setGeometry(8, 92, 314, 84);
    TrackBar1 = new QSlider(Qt::Horizontal, animacao);
    TrackBar1->setGeometry(14, 22, 286, 30);
    TrackBar1->setRange(0, 4);
    TrackBar1->setTickInterval(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setPageStep(1);
    // One tick per position under the track (a styled slider draws none of its own).
    for (int i = 0; i <= 4; ++i) {
        auto* tick = new QFrame(animacao);
        tick->setGeometry(14 + 7 + i * (286 - 14) / 4, 50, 1, 5);
        tick->setStyleSheet("background: #d6ae68;");
    }
    auto* rapido = new QLabel("Rápido", animacao);
    rapido->setGeometry(10, 56, 80, 18);
    auto* lento = new QLabel("Lento", animacao);
    lento->setGeometry(224, 56, 80, 18);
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
