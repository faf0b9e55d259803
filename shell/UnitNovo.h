// UnitNovo.h - the new-game dialog: the four modes, "JOGAR", and the depth of the computer's moves.
#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora {

class TForm1;
class TImage;
class TRandom;

// The search depth of the computer's next move. With an online game and the engine assist:
// a draw from 0 to 4. Otherwise Level - 1 + a draw from 0 to 2, replaced by Level when a second
// draw from 0 to 2 gives 1, or when the move list holds fewer than 7 lines; then kept in 1..8.
int EscolheProfundidade(TRandom& random, bool onlineActive, bool engineAssist, int level, int moveListLines);

class TFrmNovoJogo : public QDialog {
    Q_OBJECT
public:
    // Runs FormCreate: fills the dialog from the settings and the main window's state.
    explicit TFrmNovoJogo(TForm1* main);

    // The mode of the visible panel, 1 to 4 (0 when none is visible).
    int ModeTab() const;
    // The depth for the main window's next computer move.
    int EscolheProfundidade();

    // --- controls ------------------------------------------------------------------------
    TImage* Background = nullptr;
    TImage* ImageAreaMove = nullptr;               // drag strip
    std::array<TImage*, 4> img{};                  // img1 ... img4, the mode buttons
    QWidget* SB = nullptr;                         // highlight of the selected mode
    TImage* Image2 = nullptr;                      // its frame picture
    TImage* Image3 = nullptr;                      // its lit button picture
    std::array<QPixmap, 4> imgbt;                  // lit pictures of the four mode buttons
    std::array<QWidget*, 4> SBn{};                 // SB1 ... SB4, the mode panels
    TImage* Label7 = nullptr;                      // "JOGAR"
    TImage* Label8 = nullptr;                      // "Sair" / "Cancelar"
    TImage* Image4 = nullptr;                      // hidden switch
    QLabel* Label15 = nullptr;                     // "." while the hidden switch is on
    // SB1: against the computer
    QLineEdit* Edit3 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QCheckBox* ChkJogarcomasBrancas = nullptr;
    QCheckBox* ChkBrancasembaixo = nullptr;
    // SB2: two players
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    // SB3: matchmaking service
    QLineEdit* EdNick2 = nullptr;
    QLabel* LblPorta = nullptr;
    QLineEdit* TxtPorta = nullptr;
    // SB4: by IP address
    QLineEdit* EdNick = nullptr;
    QRadioButton* RB1 = nullptr;                   // "Criar jogo"
    QRadioButton* RB2 = nullptr;                   // "Entrar no jogo"
    TImage* Label1 = nullptr;                      // "Ajuda"

    // --- handlers --------------------------------------------------------------------------
    void img1Click(QObject* sender);
    void Label7Click();
    void Label8Click();
    void FormKeyDown(int key);
    void Image4DblClick();
    void Label1Click();
    void ChkJogarcomasBrancasClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    void FormCreate();
    QWidget* MakePanel(int number, const QString& title);

    TForm1* m_main;
};

}  // namespace velmora
