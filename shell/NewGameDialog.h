// NewGameDialog.h - the new-game dialog: the four ways to play, the choice it returns, and leaving.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora {

class GameSession;
class ImageButton;

// The numbers are stored in the settings as the mode chosen last.
enum class GameMode { AgainstComputer = 1, TwoPlayers = 2, Matchmaking = 3, ByIp = 4 };

// What the player chose in the dialog, read from its fields when "JOGAR" is clicked.
struct NewGameChoice {
    GameMode mode = GameMode::AgainstComputer;
    QString playerName;  // against the computer, as typed (stored as typed too)
    int level = 1;       // 1..6 (0 when no level is selected)
    bool playWhite = true;
    bool whiteBelow = true;
    QString whiteName, blackName;  // two players
    QString matchmakingNick;
    QString port;  // matchmaking: the port typed, empty when the field is hidden or empty
    QString ipNick;
    bool createGame = true;  // by IP: "Criar jogo", else "Entrar no jogo"
};

class NewGameDialog : public QDialog {
    Q_OBJECT
public:
    // Fills the dialog from the settings and the session, and stops the turn marker until a
    // game starts.
    explicit NewGameDialog(GameSession& session, QWidget* parent);

    GameMode Mode() const { return m_mode; }
    void SelectMode(GameMode mode);
    NewGameChoice Choice() const;
    // The leave button cancels (back to the running game) or, when there is no game to go back
    // to, ends the program.
    void OfferCancel(bool cancel);

    // "JOGAR": the session starts the chosen game and closes the dialog when it runs.
    void Play();
    void Leave();
    void TogglePortField();
    void ToggleAnnounceIp();

    ImageButton* background = nullptr;
    ImageButton* dragStrip = nullptr;
    std::array<ImageButton*, 4> modeButtons{};
    QWidget* modeHighlight = nullptr;  // moves to the selected mode's button
    ImageButton* highlightFrame = nullptr;
    ImageButton* highlightButton = nullptr;  // the selected button, lit
    std::array<QPixmap, 4> litModeButtons;
    std::array<QWidget*, 4> modePanels{};
    ImageButton* playButton = nullptr;        // "JOGAR"
    ImageButton* leaveButton = nullptr;       // "Sair" or "Cancelar"
    ImageButton* announceIpSwitch = nullptr;  // hidden
    QLabel* announceIpMark = nullptr;         // "." while the hidden switch is on
    // Against the computer.
    QLineEdit* nameEdit = nullptr;
    QComboBox* levelCombo = nullptr;
    QCheckBox* playWhiteCheck = nullptr;
    QCheckBox* whiteBelowCheck = nullptr;
    // Two players.
    QLineEdit* whiteNameEdit = nullptr;
    QLineEdit* blackNameEdit = nullptr;
    // Matchmaking.
    QLineEdit* matchmakingNickEdit = nullptr;
    QLabel* portLabel = nullptr;
    QLineEdit* portEdit = nullptr;
    // By IP address.
    QLineEdit* ipNickEdit = nullptr;
    QRadioButton* createRadio = nullptr;
    QRadioButton* joinRadio = nullptr;
    ImageButton* helpLink = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    static QPixmap BackgroundPicture();
    void CreateControls();
    void CreateModeButtons();
    void CreatePanels();
    void CreateCommands();
    void FillFromSettings();
    QWidget* MakePanel(GameMode mode, const QString& title);

    GameSession& m_session;
    GameMode m_mode = GameMode::AgainstComputer;
    bool m_cancelOffered = false;
};

}  // namespace velmora
