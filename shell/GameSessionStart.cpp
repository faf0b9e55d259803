// GameSessionStart.cpp - starting a game from the new-game dialog's choice: against the computer,
// two players at one board, or online (by IP or through matchmaking), and putting the running
// game back when an online attempt is cancelled.
#include "GameSession.h"

#include "BoardWidget.h"
#include "ChatPanel.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "NewGameDialog.h"
#include "OnlinePlay.h"
#include "Scoreboard.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "ShellSettings.h"
#include "SideMenus.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

namespace velmora {

namespace {
QString BoolText(bool value) { return value ? "True" : "False"; }
}  // namespace

// ---- starting a game ----------------------------------------------------------------------------

void GameSession::ShowNewGame() {
    PlaySound("Click.wav", SoundManner::Sync);
    m_window.sideMenus->HoverOffline(0);
    NewGameDialog* dialog = m_window.newGameDialog;
    if (!dialog) return;
    // Right after leaving an online game there is no game to go back to.
    dialog->OfferCancel(!m_state.LeavingByChoice);
    m_state.LeavingByChoice = false;
    dialog->exec();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    UpdateScoreboard();
}

// What an online attempt changes before a connection exists; a cancelled attempt puts it back,
// so the game that ran before goes on as it was.
struct GameSession::RunningGame {
    SessionState state;
    bool computerPlaysWhite = false;
    bool computerPlaysBlack = false;
    bool localTurn = true;
    QStringList moveList;
    int moveListRow = -1;
    QString status;
    QString chatLog;
    QString storedMode;
};

GameSession::RunningGame GameSession::SaveRunningGame() const {
    RunningGame game;
    game.state = m_state;
    game.computerPlaysWhite = m_window.board->ComputerPlaysWhite();
    game.computerPlaysBlack = m_window.board->ComputerPlaysBlack();
    game.localTurn = m_window.boardFrame->isEnabled();
    for (int i = 0; i < m_window.moveList->count(); ++i) game.moveList << m_window.moveList->item(i)->text();
    game.moveListRow = m_window.moveList->currentRow();
    game.status = m_window.statusLabel->text();
    game.chatLog = m_window.chatPanel->log->toPlainText();
    game.storedMode = ReadSetting(keys::GameModeKey, "1");
    return game;
}

void GameSession::RestoreRunningGame(const RunningGame& game) {
    // The names typed in the dialog stay remembered; everything else is as before the attempt.
    const QString ipNick = m_state.IpNick, matchmakingNick = m_state.MatchmakingNick;
    m_state = game.state;
    m_state.IpNick = ipNick;
    m_state.MatchmakingNick = matchmakingNick;
    WriteShellSetting(keys::GameModeKey, game.storedMode);
    m_window.moveList->clear();
    m_window.moveList->addItems(game.moveList);
    m_window.moveList->setCurrentRow(game.moveListRow);
    m_window.statusLabel->setText(game.status);
    m_window.chatPanel->log->setPlainText(game.chatLog);
    m_window.boardFrame->setEnabled(game.localTurn);
    BoardWidget& board = Board();
    // Each setter restarts the engine, so a computer to move goes on thinking.
    board.SetComputerPlaysWhite(game.computerPlaysWhite);
    board.SetComputerPlaysBlack(game.computerPlaysBlack);
}

void GameSession::StartGame(const NewGameChoice& choice, const std::function<void()>& dismissDialog) {
    SessionState& s = m_state;
    const bool onlineMode = choice.mode == GameMode::Matchmaking || choice.mode == GameMode::ByIp;
    std::optional<RunningGame> previous;
    if (onlineMode && !s.OnlineActive) previous = SaveRunningGame();
    PlaySound("Click.wav");
    m_window.boardFrame->setEnabled(true);
    m_window.sideMenus->ForgetHover();
    s.LocalWins = 0;
    s.OpponentWins = 0;
    m_window.statusLabel->clear();
    m_window.scoreboard->upperName->clear();
    m_window.scoreboard->lowerName->clear();
    m_window.moveList->clear();
    m_window.chatPanel->log->clear();
    s.ViaMatchmaking = false;

    switch (choice.mode) {
    case GameMode::AgainstComputer: StartComputerGame(choice, dismissDialog); break;
    case GameMode::TwoPlayers: StartTwoPlayerGame(choice); break;
    case GameMode::Matchmaking:
    case GameMode::ByIp: PrepareOnlineGame(choice); break;
    }
    RememberChoices(choice.playerName);

    if (!s.OnlineRequested) dismissDialog();
    else ConnectOnline(choice, dismissDialog);
    if (previous && !s.OnlineActive) RestoreRunningGame(*previous);

    m_window.stepBackButton->setVisible(!s.OnlineActive);
    m_window.stepForwardButton->setVisible(!s.OnlineActive);
    QCoreApplication::processEvents();
    UpdateScoreboard();
    if (s.OnlineActive) m_window.sideMenus->HoverOnline(SideMenus::ResetAll);
    m_window.scoreboard->StartTurnMarker();
}

void GameSession::StartComputerGame(const NewGameChoice& choice, const std::function<void()>& dismissDialog) {
    SessionState& s = m_state;
    BoardWidget& board = Board();
    m_display.WhiteBelow = choice.whiteBelow;
    m_display.PlayWhite = choice.playWhite;
    s.LocalNick = choice.playerName.trimmed().isEmpty() ? QString("Jogador") : choice.playerName;
    board.SetWhiteOnTop(!choice.whiteBelow);
    WriteShellSetting(keys::GameModeKey, "1");
    s.OnlineRequested = false;
    s.Level = choice.level;
    s.OpponentNick = "CPU ";
    ApplyLayout();
    m_window.statusLabel->setText("Jogo iniciado");
    s.GameStartTime = NowText();
    board.SetSearchDepth(ChooseSearchDepth());
    QCoreApplication::processEvents();
    if (m_display.PlayWhite) {
        board.SetComputerPlaysWhite(false);
        board.SetComputerPlaysBlack(true);
        board.NewGame();
    } else {
        // The dialog goes away before the computer opens the game.
        dismissDialog();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        board.repaint();
        QCoreApplication::processEvents();
        board.SetComputerPlaysWhite(true);
        board.SetComputerPlaysBlack(false);
        board.NewGame();
        board.StartThinking();
    }
    s.LocalWins = 0;
    s.OpponentWins = 0;
    UpdateScoreboard();
}

void GameSession::StartTwoPlayerGame(const NewGameChoice& choice) {
    SessionState& s = m_state;
    BoardWidget& board = Board();
    board.SetWhiteOnTop(false);
    WriteShellSetting(keys::GameModeKey, "2");
    s.WhitePlayerName = choice.whiteName;
    s.BlackPlayerName = choice.blackName;
    s.OnlineRequested = false;
    board.SetComputerPlaysWhite(false);
    board.SetComputerPlaysBlack(false);
    board.NewGame();
    s.LocalNick = s.WhitePlayerName;
    s.OpponentNick = s.BlackPlayerName;
    s.GameStartTime = NowText();
    s.LocalWins = 0;
    s.OpponentWins = 0;
    ApplyLayout();
    UpdateScoreboard();
}

void GameSession::PrepareOnlineGame(const NewGameChoice& choice) {
    SessionState& s = m_state;
    // The names and the role come first: taking the computer off the board waits for the engine
    // and lets events run meanwhile, and those must see the online game's state already.
    if (choice.mode == GameMode::Matchmaking) {
        s.ViaMatchmaking = true;
        if (!choice.port.isEmpty()) WriteShellSetting(keys::LocalPortKey, choice.port);
        WriteShellSetting(keys::GameModeKey, "3");
        s.MatchmakingNick = choice.matchmakingNick;
        s.LocalNick = s.MatchmakingNick;
    } else {
        WriteShellSetting(keys::GameModeKey, "4");
        s.IpNick = choice.ipNick;
        s.NetRole = choice.createGame ? "Servidor" : "Cliente";
        s.LocalNick = s.IpNick;
    }
    s.OpponentNick.clear();
    s.OnlineRequested = true;
    s.LocalWins = 0;
    s.OpponentWins = 0;
    BoardWidget& board = Board();
    board.SetComputerPlaysWhite(false);
    board.SetComputerPlaysBlack(false);
    UpdateScoreboard();
}

// Whatever the mode, the dialog's fields are remembered for the next run.
void GameSession::RememberChoices(const QString& playerName) {
    const SessionState& s = m_state;
    const SettingsBatch oneWrite;
    WriteShellSetting(keys::LevelKey, QString::number(s.Level));
    WriteShellSetting(keys::PlayWhiteKey, BoolText(m_display.PlayWhite));
    WriteShellSetting(keys::WhiteBelowKey, BoolText(m_display.WhiteBelow));
    WriteShellSetting(keys::IpNickKey, s.IpNick);
    WriteShellSetting(keys::MatchmakingNickKey, s.MatchmakingNick);
    WriteShellSetting(keys::WhitePlayerKey, s.WhitePlayerName);
    WriteShellSetting(keys::BlackPlayerKey, s.BlackPlayerName);
    WriteShellSetting(keys::PlayerNameKey, playerName);
}

void GameSession::ConnectOnline(const NewGameChoice& choice, const std::function<void()>& dismissDialog) {
    SessionState& s = m_state;
    m_window.statusLabel->clear();
    bool established = false;
    if (!m_online)
        ShowMessage(
            "O jogo on-line ainda não está disponível nesta versão.\r\r"
            "Escolha um jogo contra o computador ou contra outro jogador.");
    else if (choice.mode == GameMode::ByIp) established = m_online->PlayByIp(PlayByIpRequest{choice.createGame});
    else established = m_online->PlayViaMatchmaking(MatchmakingRequest{choice.port});
    QCoreApplication::processEvents();
    // Without a connection the dialog stays open: the player can choose again or leave.
    if (!established) return;

    BoardWidget& board = Board();
    ApplyLayout();
    m_window.statusLabel->setText("Jogo iniciado");
    s.GameStartTime = NowText();
    // A peer that did not agree on colours leaves white to the side that accepted the connection.
    board.SetWhiteOnTop(s.PeerSidesAgreed ? s.LocalSide == LocalSide::Black : s.NetRole == "Cliente");
    QCoreApplication::processEvents();
    dismissDialog();
    QCoreApplication::processEvents();
    SetLocalTurn(!board.WhiteOnTop());
    if (s.EngineAssist) {
        board.SetComputerPlaysWhite(false);
        board.SetComputerPlaysBlack(false);
        board.SetSearchDepth(ChooseSearchDepth());
    }
    board.NewGame();
    PlaySound("alarme.wav");
}

}  // namespace velmora
