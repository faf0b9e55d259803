// Unit1.h - the main window: board, player panels, move list, image menus, chat panel, the
// shell state, and the reactions to the board's events.
#pragma once

#include "ShellState.h"
#include "TocaSom.h"

#include <QPixmap>
#include <QTime>
#include <QWidget>

#include <array>
#include <functional>

class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTcpSocket;
class QTimer;
class QToolButton;

namespace velmora {

class TChessBrd;
class TFrmNovoJogo;
class TFrmOpc;
class TFrmSobre;
class TImage;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the window and its controls and runs FormCreate (reads the display settings).
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    ShellState& State() { return m_state; }
    const ShellState& State() const { return m_state; }
    OnlineHooks& Hooks() { return m_hooks; }

    // The other windows, created at start-up after this one (the main window owns none of them).
    TFrmSobre* FrmSobre = nullptr;
    QDialog* FrmSalvar = nullptr;
    QDialog* FrmAbrir = nullptr;
    QWidget* FrmConnect = nullptr;  // the matchmaking window, when there is one
    QWidget* FrmSplash = nullptr;   // the splash window, destroyed when this window is first shown
    TFrmNovoJogo* FrmNovoJogo = nullptr;
    TFrmOpc* FrmOpc = nullptr;

    // How the program ends (closing the window, "Sair"); a test puts in its own.
    std::function<void(int exitCode)> EndProgram;
    // The time of day; a test puts in a fixed clock.
    std::function<QTime()> CurrentTime;

    // --- controls ------------------------------------------------------------------------
    TImage* Image2 = nullptr;          // the skin
    TImage* ImageAreaMove = nullptr;   // drag strip
    TImage* Image1 = nullptr;          // about
    TImage* Image3 = nullptr;          // minimise
    TImage* Image9 = nullptr;          // close
    TImage* Label7 = nullptr;          // "Ajuda"
    TImage* Image4 = nullptr;          // hidden information request, first click
    TImage* Image5 = nullptr;          // hidden information request, second click
    TImage* ImgRamdom = nullptr;       // engine-assist switch
    TImage* ImgVez1 = nullptr;         // lit frame behind the lower panel
    TImage* ImgVez2 = nullptr;         // lit frame behind the upper panel
    QLabel* Img_UP = nullptr;
    QLabel* Img_Down = nullptr;
    QPixmap ImgBranca, ImgPreta;
    QLabel* LBST_UP = nullptr;
    QLabel* LBPT_UP = nullptr;
    QLabel* LbNome_UP = nullptr;
    QLabel* LBST_Down = nullptr;
    QLabel* LBPT_Down = nullptr;
    QLabel* LbNome_Down = nullptr;
    QFrame* SBRemoto = nullptr;
    QFrame* SBLocal = nullptr;
    QFrame* PgRemoto = nullptr;
    QFrame* PgLocal = nullptr;
    QLabel* Label1 = nullptr;          // status line
    QToolButton* SpeedButton4 = nullptr;  // one half-move back
    QToolButton* SpeedButton5 = nullptr;  // one half-move forward
    QFrame* Panel1 = nullptr;          // board frame: the local player's input switch
    TChessBrd* ChessBrd1 = nullptr;
    QWidget* Panel_Menu_off = nullptr;
    std::array<TImage*, 6> img_menu{};         // img_menu_1 ... img_menu_6
    std::array<QPixmap, 6> img_menu_a, img_menu_b;  // normal and hover pictures
    QWidget* Panel_Menu_Online = nullptr;
    std::array<TImage*, 3> Img_Menu_Online{};  // Img_Menu_Online_1 ... 3
    std::array<QPixmap, 3> Img_Menu_Online_a, Img_Menu_Online_b;
    std::array<QPixmap, 2> Img_Menu_Online_disabled;
    QListWidget* ListBox1 = nullptr;   // move list and result lines
    QWidget* Panel5 = nullptr;         // chat
    QFrame* Panel6 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* SpeedButton9 = nullptr;  // "Enviar"
    QPixmap bb1, bb2, bc1, bc2, ba1, ba2;  // square textures of the skins
    QTcpSocket* WS = nullptr;
    QTcpSocket* WS2 = nullptr;
    QTimer* TimerChat = nullptr;
    QTimer* TimerPG = nullptr;
    QSystemTrayIcon* Icon1 = nullptr;

    // --- the shell's own operations ------------------------------------------------------
    void AjeitaForm();
    void HabilitaObj(bool enabled);
    void ExibePlacar();
    void AjeitaMenuOff(int k);
    void AjeitaMenuOnline(int k);
    void AplicaSkin(int n);
    void AplicaCoordenadas();
    void TocaSom(const QString& file, SoundManner manner = SoundManner::Async);
    void AbreAjuda();
    void ShowMessage(const QString& text);  // plain text, never rich text
    QString NowText() const;                // the time of day as the program writes it
    static QString LevelText(int level);    // "Nivel ..." or empty outside 1..6

    // --- life cycle and window commands ----------------------------------------------------
    void FormShow();
    void FormActivate();
    void FormClose();
    void Image9Click();
    void Image3Click();
    void Image1Click();
    void Image4Click();
    void Image5Click();
    void ImgRamdomDblClick();
    void Icon1Click();

    // --- board events ----------------------------------------------------------------------
    void ChessBrd1LegalMove(int oldSq, int newSq);
    void ChessBrd1Capture();
    void ChessBrd1Check();
    void ChessBrd1Promotion();
    void ChessBrd1Mate();
    void ChessBrd1Draw();
    void IniciaProximaOnline();
    void ChessBrd1IllegalMove();
    void ChessBrd1DragDrop();
    void ChessBrd1MouseUp();
    void RebuildMoveList(bool selectLast);
    QString ElapsedLine() const;  // "Tempo: ... hs", or empty when the start time is unreadable

    // --- menus and buttons -----------------------------------------------------------------
    void img_menu_1Click();
    void img_menu_2Click();
    void img_menu_3Click();
    void img_menu_4Click();
    void img_menu_5Click();
    void Image2MouseMove();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void TimerPGTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ConnectBoard();
    void FormCreate();
    void RunFirstActivation();

    ShellState m_state;
    OnlineHooks m_hooks;
    bool m_shown = false;
    bool m_closing = false;
};

}  // namespace velmora
