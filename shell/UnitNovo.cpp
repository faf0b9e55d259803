// UnitNovo.cpp - the new-game dialog: mode panels, "JOGAR" for each mode, leaving, the port
// switch, and the depth rule for the computer's moves.
#include "UnitNovo.h"

#include "ChessBrd.h"
#include "ImageCtl.h"
#include "Random.h"
#include "ShellSettings.h"
#include "Unit1.h"
#include "UnitFunc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace velmora {

namespace {

const char* const kLevelNames[] = {"Principiante", "Amador", "Intermediário", "Experiente", "Profissional", "Master"};

QString BoolText(bool value) { return value ? "True" : "False"; }

QFont LabelFont(int pixels, bool bold = false) {
    QFont font("Arial");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

// Picks the engine's search depth. In the offline case, depth starts at level - 1 plus
// random.Random(3). For example, with level 4 and a draw of 2, that gives 5. If a separate
// random.Random(3) call returns 1, the depth resets to the level itself. The result is then
// clamped to 1..8, so level 1 with a draw of 0 gives 0, which the clamp lifts to 1.
int EscolheProfundidade(TRandom& random, bool onlineActive, bool engineAssist, int level, int moveListLines) {
    // Online play with engine assist returns random.Random(5) directly, skipping the level, the
    // opening rule and the clamp below.
    if (onlineActive && engineAssist) return random.Random(5);
    int depth = level - 1 + random.Random(3);
    if (random.Random(3) == 1) depth = level;
    // The opening moves are always searched at the chosen level.
    if (moveListLines < 7) depth = level;
    // The clamp runs only on the level-based path.
    return std::clamp(depth, 1, 8);
}

// CreateControls must run before FormCreate, because FormCreate reads and fills the panels, check
// boxes and edits that CreateControls builds.
TFrmNovoJogo::TFrmNovoJogo(TForm1* main)
    : QDialog(main, Qt::Dialog | Qt::FramelessWindowHint), m_main(main) {
    setWindowTitle("Novo Jogo");
    setFixedSize(560, 374);
    setObjectName("FrmNovoJogo");
    CreateControls();
    FormCreate();
}

// Builds one mode panel and records it in SBn[number - 1], so number must be 1..4. All four panels
// share the same geometry and stack on one another. Which one is showing decides the mode that
// ModeTab reports.
QWidget* TFrmNovoJogo::MakePanel(int number, const QString& title) {
    auto* panel = new QWidget(this);
    // The names SB1..SB4 are what the style sheet's "#SB1, #SB2..." selectors match to paint the
    // panels black.
    panel->setObjectName(QString("SB%1").arg(number));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setGeometry(183, 70, 349, 244);
    panel->setFocusPolicy(Qt::ClickFocus);
    auto* caption = new QLabel(title, panel);
    caption->setObjectName("Titulo");
    caption->setGeometry(16, 12, 320, 24);
    caption->setFont(LabelFont(15, true));
    SBn[number - 1] = panel;
    return panel;
}

void TFrmNovoJogo::CreateControls() {
    // Every selector here relies on an object name set below, such as Titulo, Label1, Label7 and
    // Label8. Renaming a control drops its style.
    setStyleSheet(DialogStyleSheet() +
                  "#SB1, #SB2, #SB3, #SB4 { background: black; }"
                  "QLabel#Titulo { color: #f6dea0; font-size: 15px; font-weight: bold; }"
                  "QLabel#Label7, QLabel#Label8 { color: #c0c0c0; font-family: 'Arial Black', 'DejaVu Sans';"
                  " font-size: 13px; font-weight: 900; }"
                  "QLabel#Label7:hover, QLabel#Label8:hover { color: #ffffff; }"
                  "QLabel#Label1 { color: #f6dea0; text-decoration: underline; }");

    Background = new TImage(this, 0, 0, 560, 374);
    Background->setPixmap(LoadPicture(":/images/novo_bg.png", QSize(560, 374)));

    // The edges of the strip belong to it: one pixel more each way.
    ImageAreaMove = new TImage(this, -1, 0, 561, 66);
    new WindowDragger(ImageAreaMove);

    // SB is the highlight frame that img1Click moves behind the chosen mode button. Image3 inside
    // it shows that mode's picture from imgbt.
    SB = new QWidget(this);
    SB->setGeometry(12, 67, 168, 62);
    Image2 = new TImage(SB, 0, 0, 168, 62);
    Image2->setPixmap(LoadPicture(":/images/novo_frame.png"));
    Image3 = new TImage(SB, 14, 11, 134, 42);
    // imgbt is indexed by mode number minus one, matching img1..img4.
    for (int i = 0; i < 4; ++i) imgbt[i] = LoadPicture(QString(":/images/novo_bt%1.png").arg(i + 1), QSize(134, 42));

    // The four mode buttons sit 59 pixels apart. Their object names img1..img4 are how img1Click
    // works out the mode number.
    const int tops[4] = {72, 131, 190, 249};
    for (int i = 0; i < 4; ++i) {
        img[i] = new TImage(this, 21, tops[i], 145, 52);
        img[i]->setObjectName(QString("img%1").arg(i + 1));
        img[i]->setCursor(Qt::PointingHandCursor);
        TImage* sender = img[i];
        // The lambda captures the button itself, so img1Click receives the clicked TImage as its
        // sender.
        connect(sender, &TImage::Click, this, [this, sender] { img1Click(sender); });
    }

    // Against the computer.
    QWidget* p1 = MakePanel(1, "Jogar contra o computador");
    auto* l = new QLabel("Seu nome:", p1);
    l->setGeometry(20, 52, 200, 18);
    Edit3 = new QLineEdit(p1);
    Edit3->setGeometry(20, 72, 220, 24);
    l = new QLabel("Dificuldade:", p1);
    l->setGeometry(20, 106, 200, 18);
    ComboBox4 = new QComboBox(p1);
    ComboBox4->setGeometry(20, 126, 220, 24);
    for (const char* name : kLevelNames) ComboBox4->addItem(QString::fromUtf8(name));
    ChkJogarcomasBrancas = new QCheckBox("Jogar com as peças brancas", p1);
    ChkJogarcomasBrancas->setGeometry(20, 168, 300, 22);
    ChkBrancasembaixo = new QCheckBox("Peças brancas na parte de baixo", p1);
    ChkBrancasembaixo->setGeometry(20, 196, 300, 22);
    // Both check boxes lead to the same handler. It only moves focus back to the first panel; the
    // boxes' values are read later, when "JOGAR" is clicked.
    connect(ChkJogarcomasBrancas, &QCheckBox::clicked, this, &TFrmNovoJogo::ChkJogarcomasBrancasClick);
    connect(ChkBrancasembaixo, &QCheckBox::clicked, this, &TFrmNovoJogo::ChkJogarcomasBrancasClick);

    // Two players at one computer.
    QWidget* p2 = MakePanel(2, "Jogador x Jogador (off-line)");
    l = new QLabel("Jogar com as brancas:", p2);
    l->setGeometry(20, 52, 250, 18);
    Edit1 = new QLineEdit("Jogador 1", p2);
    Edit1->setGeometry(20, 72, 220, 24);
    // Player names in the two-player mode are limited to 10 characters.
    Edit1->setMaxLength(10);
    l = new QLabel("Jogar com as pretas:", p2);
    l->setGeometry(20, 112, 250, 18);
    Edit2 = new QLineEdit("Jogador 2", p2);
    Edit2->setGeometry(20, 132, 220, 24);
    Edit2->setMaxLength(10);

    // Online through the matchmaking service.
    QWidget* p3 = MakePanel(3, "Jogar on-line");
    l = new QLabel("Informe seu Nick e clique em Jogar:", p3);
    l->setGeometry(20, 52, 320, 18);
    EdNick2 = new QLineEdit(p3);
    EdNick2->setGeometry(20, 72, 220, 24);
    // The matchmaking nick allows 15 characters, more than the 10 allowed for the nick in play by
    // IP.
    EdNick2->setMaxLength(15);
    LblPorta = new QLabel("Porta:", p3);
    LblPorta->setGeometry(20, 112, 100, 18);
    TxtPorta = new QLineEdit(p3);
    TxtPorta->setGeometry(20, 132, 90, 24);
    // The port field starts hidden. FormCreate shows it when the "txtporta" setting is "True", and
    // F5 toggles it.
    LblPorta->hide();
    TxtPorta->hide();

    // Online by IP address.
    QWidget* p4 = MakePanel(4, "Jogar on-line por IP");
    l = new QLabel("Seu Nick (Apelido):", p4);
    l->setGeometry(20, 52, 250, 18);
    EdNick = new QLineEdit(p4);
    EdNick->setGeometry(20, 72, 220, 24);
    EdNick->setMaxLength(10);
    RB1 = new QRadioButton("Criar jogo", p4);
    RB1->setGeometry(20, 112, 200, 22);
    // "Criar jogo" is preselected, so Label7Click sets NetRole to "Servidor" unless "Entrar no
    // jogo" is picked.
    RB1->setChecked(true);
    RB2 = new QRadioButton("Entrar no jogo", p4);
    RB2->setGeometry(20, 140, 200, 22);
    Label1 = new TImage(p4, 20, 206, 60, 18);
    Label1->setObjectName("Label1");
    Label1->setText("Ajuda");
    Label1->setCursor(Qt::PointingHandCursor);
    connect(Label1, &TImage::Click, this, &TFrmNovoJogo::Label1Click);

    Label7 = new TImage(this, 432, 336, 97, 18);
    Label7->setObjectName("Label7");
    Label7->setText("JOGAR");
    Label8 = new TImage(this, 328, 335, 97, 16);
    Label8->setObjectName("Label8");
    Label8->setText("Sair");
    // The font is also set in code, so the commands keep the heavy face even where the style
    // sheet's font family does not apply.
    for (TImage* command : {Label7, Label8}) {
        QFont font("Arial Black");
        font.setPixelSize(13);
        font.setWeight(QFont::Black);
        command->setFont(font);
        command->setAlignment(Qt::AlignCenter);
        command->setCursor(Qt::PointingHandCursor);
    }
    connect(Label7, &TImage::Click, this, &TFrmNovoJogo::Label7Click);
    connect(Label8, &TImage::Click, this, &TFrmNovoJogo::Label8Click);

    // A small strip at the lower left edge. A double-click toggles AnnounceLocalIp, and the hidden
    // "." label in Label15 shows when it is on.
    Image4 = new TImage(this, -1, 351, 7, 25);
    connect(Image4, &TImage::DblClick, this, &TFrmNovoJogo::Image4DblClick);
    Label15 = new QLabel(".", this);
    Label15->setGeometry(16, 352, 8, 14);
    Label15->hide();

    // Key preview: the dialog sees every key before its controls.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// Hides the main window's two panels PgLocal and PgRemoto and stops its TimerPG. Label7Click and
// the "Cancelar" path start the timer again. Then it restores the last mode, the port, the side
// choices and the names from the saved settings and the shell state.
void TFrmNovoJogo::FormCreate() {
    m_main->PgLocal->hide();
    m_main->PgRemoto->hide();
    m_main->TimerPG->stop();

    if (ReadSetting("txtporta", "False") == "True") {
        LblPorta->show();
        TxtPorta->show();
    }
    for (QWidget* panel : SBn) {
        panel->hide();
        panel->move(183, 70);
    }
    bool ok = false;
    // A "T_J" value that is not a number falls back to mode 1. A number outside 1..4 selects the
    // first button.
    int mode = ReadSetting("T_J", "1").toInt(&ok);
    if (!ok) mode = 1;
    img1Click(mode >= 1 && mode <= 4 ? img[mode - 1] : img[0]);
    hide();
    QCoreApplication::processEvents();

    TxtPorta->setText(QString::number(ReadLocalPort()));
    ShellState& s = m_main->State();
    s.WhiteBelow = ReadSetting("Brancasembaixo", "True") == "True";
    s.PlayWhite = ReadSetting("JogarComAsBrancas", "True") == "True";
    Edit3->setText(ReadSetting("Edit3", "Jogador"));

    ChkJogarcomasBrancas->setChecked(s.PlayWhite);
    ChkBrancasembaixo->setChecked(s.WhiteBelow);
    // A Level outside 1..6 gives index -1, which leaves the box with no selection.
    ComboBox4->setCurrentIndex(s.Level >= 1 && s.Level <= 6 ? s.Level - 1 : -1);
    EdNick->setText(s.NickIP);
    EdNick2->setText(s.NickNet);
    Edit1->setText(s.Jog1);
    Edit2->setText(s.Jog2);
}

// Returns the first panel, 1..4, that is not explicitly hidden, or 0 if none is showing. isHidden
// is used instead of isVisible because it still answers correctly while the dialog itself is
// hidden, as it is after FormCreate.
int TFrmNovoJogo::ModeTab() const {
    for (int i = 0; i < 4; ++i)
        if (!SBn[i]->isHidden()) return i + 1;
    return 0;
}

// The move list's line count stands in for how far the game has gone. Fewer than seven lines keeps
// the depth at the chosen level.
int TFrmNovoJogo::EscolheProfundidade() {
    const ShellState& s = m_main->State();
    return velmora::EscolheProfundidade(ProgramRandom(), s.OnlineActive, s.EngineAssist, s.Level,
                                        m_main->ListBox1->count());
}

// Moves the highlight 5 pixels above the clicked button, so img2 at y 131 puts SB at 126. The mode
// number comes from the button's object name. An unknown name moves the frame and then stops.
void TFrmNovoJogo::img1Click(QObject* sender) {
    auto* button = qobject_cast<QWidget*>(sender);
    if (!button) return;
    SB->move(12, button->y() - 5);
    const QString name = button->objectName();
    int number = 0;
    for (int i = 0; i < 4; ++i)
        if (name == QString("img%1").arg(i + 1)) number = i + 1;
    if (number == 0) return;
    Image3->setPixmap(imgbt[number - 1]);
    SBn[number - 1]->show();
    // The chosen panel is shown and repainted before the others are hidden.
    QCoreApplication::processEvents();
    for (int i = 0; i < 4; ++i)
        if (i != number - 1) SBn[i]->hide();
}

// "JOGAR". It resets the scores and clears the main window's status, names, move list and chat. It
// then sets up the mode whose panel is showing and saves every field. Offline modes close the
// dialog; online modes hand over to the online hooks.
void TFrmNovoJogo::Label7Click() {
    TForm1& m = *m_main;
    ShellState& s = m.State();
    TChessBrd& board = *m.ChessBrd1;

    m.TocaSom("Click.wav");
    m.Panel1->setEnabled(true);
    s.MenuHover = 0;
    s.LocalWins = 0;
    s.OpponentWins = 0;
    m.Label1->clear();
    m.LbNome_UP->clear();
    m.LbNome_Down->clear();
    m.ListBox1->clear();
    m.Memo1->clear();
    s.ViaMatchmaking = false;

    const int mode = ModeTab();
    if (mode == 1) {
        s.WhiteBelow = ChkBrancasembaixo->isChecked();
        s.PlayWhite = ChkJogarcomasBrancas->isChecked();
        // A blank or all-space name becomes "Jogador". Any other name is kept exactly as typed,
        // without trimming.
        s.LocalNick = Edit3->text().trimmed().isEmpty() ? QString("Jogador") : Edit3->text();
        board.SetWhiteOnTop(!ChkBrancasembaixo->isChecked());
        WriteShellSetting("T_J", "1");
        s.OnlineRequested = false;
        // The box index 0..5 maps to level 1..6.
        s.Level = ComboBox4->currentIndex() + 1;
        s.OpponentNick = "CPU ";
        m.AjeitaForm();
        m.Label1->setText("Jogo iniciado");
        s.GameStartTime = m.NowText();
        // ListBox1 was cleared above, so its count is 0 here. Outside the online engine-assist
        // case, this depth is therefore the chosen level clamped to 1..8.
        board.SetSearchDepth(EscolheProfundidade());
        QCoreApplication::processEvents();
        // When the player takes white, the computer plays black and waits for the player's first
        // move.
        if (s.PlayWhite) {
            board.SetComputerPlaysWhite(false);
            board.SetComputerPlaysBlack(true);
            board.NewGame();
        } else {
            // The dialog goes away before the computer opens the game.
            done(QDialog::Accepted);
            QCoreApplication::processEvents();
            hide();
            QCoreApplication::processEvents();
            board.repaint();
            QCoreApplication::processEvents();
            board.SetComputerPlaysWhite(true);
            board.SetComputerPlaysBlack(false);
            board.NewGame();
            // With the computer as white, it must be told to think, since it moves first.
            board.StartThinking();
        }
        s.LocalWins = 0;
        s.OpponentWins = 0;
        m.ExibePlacar();
    } else if (mode == 2) {
        // In two-player mode white is always at the bottom and neither side is played by the
        // computer.
        board.SetWhiteOnTop(false);
        WriteShellSetting("T_J", "2");
        s.Jog1 = Edit1->text();
        s.Jog2 = Edit2->text();
        s.OnlineRequested = false;
        board.SetComputerPlaysWhite(false);
        board.SetComputerPlaysBlack(false);
        board.NewGame();
        s.LocalNick = s.Jog1;
        s.OpponentNick = s.Jog2;
        s.GameStartTime = m.NowText();
        s.LocalWins = 0;
        s.OpponentWins = 0;
        m.AjeitaForm();
        m.ExibePlacar();
    } else if (mode == 3) {
        s.ViaMatchmaking = true;
        // The port is saved only when its field is visible and not empty. A hidden or blank field
        // keeps the port saved earlier.
        if (!TxtPorta->isHidden() && !TxtPorta->text().isEmpty()) WriteShellSetting("PortaLocal", TxtPorta->text());
        WriteShellSetting("T_J", "3");
        board.SetComputerPlaysWhite(false);
        board.SetComputerPlaysBlack(false);
        s.NickNet = EdNick2->text();
        s.LocalNick = s.NickNet;
        s.OpponentNick.clear();
        s.OnlineRequested = true;
        s.LocalWins = 0;
        s.OpponentWins = 0;
        m.ExibePlacar();
    } else if (mode == 4) {
        WriteShellSetting("T_J", "4");
        s.NickIP = EdNick->text();
        board.SetComputerPlaysWhite(false);
        board.SetComputerPlaysBlack(false);
        // The radio choice becomes the role that later picks the board's orientation when the
        // peers have not agreed on sides.
        s.NetRole = RB1->isChecked() ? "Servidor" : "Cliente";
        s.LocalNick = s.NickIP;
        s.OpponentNick.clear();
        s.OnlineRequested = true;
        s.LocalWins = 0;
        s.OpponentWins = 0;
        m.ExibePlacar();
    }

    // These settings are written for every mode, including fields that belong to other modes, so
    // all panels reopen as they were left.
    WriteShellSetting("Nivel", QString::number(s.Level));
    WriteShellSetting("JogarComAsBrancas", BoolText(s.PlayWhite));
    WriteShellSetting("BrancasEmbaixo", BoolText(s.WhiteBelow));
    WriteShellSetting("NickIP", s.NickIP);
    WriteShellSetting("NickNet", s.NickNet);
    WriteShellSetting("Jog1", s.Jog1);
    WriteShellSetting("Jog2", s.Jog2);
    WriteShellSetting("Edit3", Edit3->text());

    // Offline modes close the dialog straight away with Accepted.
    if (!s.OnlineRequested) {
        done(QDialog::Accepted);
    } else {
        m.Label1->clear();
        // Mode 4 uses the play-by-IP hook and mode 3 the matchmaking hook. An unset hook only
        // shows the message, and the game does not start.
        const std::function<void()>& connect = mode == 4 ? m.Hooks().ShowPlayByIp : m.Hooks().ShowMatchmaking;
        if (connect)
            connect();
        else
            m.ShowMessage("O jogo on-line ainda não está disponível nesta versão.\r\r"
                          "Escolha um jogo contra o computador ou contra outro jogador.");
        QCoreApplication::processEvents();
        // The rest runs only if an online session is active once the hook has returned.
        if (s.OnlineActive) {
            m.AjeitaForm();
            m.Label1->setText("Jogo iniciado");
            s.GameStartTime = m.NowText();
            // If the peers agreed on sides, white goes on top when LocalSide is 2. Otherwise the
            // joining "Cliente" sees white on top and the "Servidor" sees it below.
            board.SetWhiteOnTop(s.PeerSidesAgreed ? s.LocalSide == 2 : s.NetRole == "Cliente");
            QCoreApplication::processEvents();
            done(QDialog::Accepted);
            QCoreApplication::processEvents();
            // Board input is enabled only when white is at the bottom, that is, when WhiteOnTop is
            // false.
            m.HabilitaObj(!board.WhiteOnTop());
            // With engine assist, no side is handed to the computer; only a new search depth is
            // set.
            if (s.EngineAssist) {
                board.SetComputerPlaysWhite(false);
                board.SetComputerPlaysBlack(false);
                board.SetSearchDepth(EscolheProfundidade());
            }
            board.NewGame();
            m.TocaSom("alarme.wav");
        }
        // Without a connection the dialog stays open: the player can choose again or leave.
    }

    // The half-move step buttons are hidden during an online game and shown otherwise.
    m.SpeedButton4->setVisible(!s.OnlineActive);
    m.SpeedButton5->setVisible(!s.OnlineActive);
    QCoreApplication::processEvents();
    m.ExibePlacar();
    if (s.OnlineActive) m.AjeitaMenuOnline(100);
    // TimerPG restarts on every path, including an online attempt that leaves the dialog open.
    m.TimerPG->start();
}

// When the label reads "Cancelar", the dialog closes as Rejected and TimerPG starts again.
// Otherwise the label acts as "Sair" and calls EndProgram with code 1. If EndProgram is unset,
// nothing happens.
void TFrmNovoJogo::Label8Click() {
    m_main->TocaSom("Click.wav");
    if (Label8->text() == "Cancelar") {
        m_main->TimerPG->start();
        done(QDialog::Rejected);
        return;
    }
    // "Sair": the program ends at once, without the main window's closing steps.
    if (m_main->EndProgram) m_main->EndProgram(1);
}

// Only F5 acts. It flips the port field's visibility and saves the new state under "txtporta",
// which FormCreate reads the next time.
void TFrmNovoJogo::FormKeyDown(int key) {
    if (key != Qt::Key_F5) return;
    const bool show = TxtPorta->isHidden();
    LblPorta->setVisible(show);
    TxtPorta->setVisible(show);
    WriteShellSetting("txtporta", show ? "True" : "False");
}

void TFrmNovoJogo::Image4DblClick() {
    ShellState& s = m_main->State();
    s.AnnounceLocalIp = !s.AnnounceLocalIp;
    Label15->setVisible(s.AnnounceLocalIp);
}

void TFrmNovoJogo::Label1Click() { m_main->AbreAjuda(); }

void TFrmNovoJogo::ChkJogarcomasBrancasClick() {
    if (isVisible()) SBn[0]->setFocus();
}

// Every child control is filtered, so F5 reaches FormKeyDown even while a line edit has focus. The
// key is consumed so the control never receives it.
bool TFrmNovoJogo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
        FormKeyDown(Qt::Key_F5);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Handles keys sent to the dialog itself rather than to a child.
void TFrmNovoJogo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        FormKeyDown(Qt::Key_F5);
        return;
    }
    // Escape does not leave the dialog: "Sair" or "Cancelar" does.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// Centres the dialog over the main window each time it is shown, not only the first time.
void TFrmNovoJogo::showEvent(QShowEvent* event) {
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

// QDialog routes Escape and window closing through reject(). With an empty body, only the done()
// calls made by "JOGAR" and "Cancelar" end the dialog.
void TFrmNovoJogo::reject() {
    // Closing from outside (the window manager, Escape) is not a way out of this dialog.
}

}  // namespace velmora
