// MainWindow.h - the main window: the frame drawn from the skin, the layout of its parts, and
// the window commands. The game itself is played by the GameSession it owns.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>

class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QToolButton;

namespace velmora {

class AboutDialog;
class BoardWidget;
class ChatPanel;
class GameSession;
class ImageButton;
class NewGameDialog;
class OptionsDialog;
class PlayerCommands;
class Scoreboard;
class SideMenus;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the window and its parts and reads the display settings.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    GameSession& Session() { return *m_session; }

    // The other windows. The new-game dialog is made at start-up after this one; the windows
    // opened now and then are made the first time they are asked for, so that until then their
    // widgets and pictures take no memory. Null only while one is being made.
    AboutDialog* AboutWindow();
    OptionsDialog* OptionsWindow();
    QDialog* SaveWindow();
    QDialog* OpenWindow();
    // How the saved-games windows are made (they belong to a layer above this one).
    std::function<QDialog*()> makeSaveDialog, makeOpenDialog;
    QWidget* splash = nullptr;  // destroyed when this window is first shown
    NewGameDialog* newGameDialog = nullptr;

    // --- parts ----------------------------------------------------------------------------
    ImageButton* skin = nullptr;
    ImageButton* dragStrip = nullptr;
    ImageButton* aboutButton = nullptr;
    ImageButton* minimiseButton = nullptr;
    ImageButton* closeButton = nullptr;
    ImageButton* helpLink = nullptr;
    // Two hidden spots in the bottom corners: a click on the first arms the query of the
    // peer's version, a click on the second sends it.
    ImageButton* versionQueryArm = nullptr;
    ImageButton* versionQueryFire = nullptr;
    ImageButton* engineAssistSwitch = nullptr;  // shown only when the settings hold the word
    Scoreboard* scoreboard = nullptr;
    QLabel* statusLabel = nullptr;
    QToolButton* stepBackButton = nullptr;
    QToolButton* stepForwardButton = nullptr;
    QFrame* boardFrame = nullptr;  // disabled while it is not the local player's turn
    BoardWidget* board = nullptr;
    SideMenus* sideMenus = nullptr;
    QListWidget* moveList = nullptr;  // moves and result lines
    ChatPanel* chatPanel = nullptr;
    PlayerCommands* playerCommands = nullptr;  // take back, flip, PGN and FEN, the player's aids
    // Light and dark square pictures of the three skins.
    struct SquareTextures {
        QPixmap light, dark;
    };
    std::array<SquareTextures, 3> squareTextures;

    // --- layout ----------------------------------------------------------------------------
    // Online: a smaller board, the chat under it and the online menu; offline: the large
    // board and the offline menu.
    void ApplyLayout(bool online);
    void ApplySquareTextures(int skin);
    void ApplyCoordinates();

    // --- life cycle and window commands ----------------------------------------------------
    void ReadDisplaySettings();
    void OnFirstShow();
    void OnActivated();
    void SaveDisplaySettingsAndExit();
    void Quit();
    void Minimise();
    void ShowAbout();
    void ShowOptions();
    void ShowSave();
    void ShowOpen();
    void ArmVersionQuery();
    void FireVersionQuery();
    void ClearMenuHover();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AboutDialog* m_aboutDialog = nullptr;
    OptionsDialog* m_optionsDialog = nullptr;
    QDialog* m_saveDialog = nullptr;
    QDialog* m_openDialog = nullptr;
    bool m_makingWindow = false;

    void CreateFrame();
    void CreateHiddenSwitches();
    void CreateGameControls();
    void CreateMoveList();
    void LoadSquareTextures();
    void SetUpBoard();
    void ConnectParts();

    GameSession* m_session = nullptr;
    bool m_shown = false;
    bool m_closing = false;
    bool m_firstActivationDone = false;
    bool m_versionQueryArmed = false;
};

}  // namespace velmora
