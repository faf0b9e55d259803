// GameSession.h - the game being played: the reactions to the board, restart, stepping, starting
// a game from the new-game dialog's choice, online play through OnlinePlay, and saved games.
#pragma once

#include "SavedGamesHost.h"
#include "SessionState.h"
#include "Sounds.h"

#include <QObject>
#include <QTime>

#include <functional>
#include <optional>
#include <string>

namespace velmora {

class BoardWidget;
class MainWindow;
class OnlinePlay;
class RandomSource;
struct NewGameChoice;
enum class OnlineItem;

// The search depth of the computer's next move. With an online game and the engine assist:
// a draw from 0 to 4. Otherwise level - 1 + a draw from 0 to 2, replaced by the level when a
// second draw from 0 to 2 gives 1, or when the move list holds fewer than 7 lines; then kept in 1..8.
int ChooseSearchDepth(RandomSource& random, bool onlineActive, bool engineAssist, int level, int moveListLines);

class GameSession : public QObject, public SavedGamesHost {
    Q_OBJECT
public:
    // Plays on the main window's board and shows the game in its controls.
    explicit GameSession(MainWindow& window);

    SessionState& State() { return m_state; }
    const SessionState& State() const { return m_state; }
    DisplaySettings& Display() { return m_display; }
    const DisplaySettings& Display() const { return m_display; }
    // Online play plugs in here; without it the online modes say they are not available.
    void SetOnlinePlay(OnlinePlay* online) { m_online = online; }

    // How the program ends ("Sair", closing the window); a test puts in its own.
    std::function<void(int exitCode)> EndProgram;
    // The time of day; a test puts in a fixed clock.
    std::function<QTime()> CurrentTime;

    // --- reactions to the board ----------------------------------------------------------
    void OnLegalMove(int fromSquare, int toSquare);
    void OnCapture();
    void OnCheck();
    void OnPromotion();
    void OnMate();
    void OnDraw();
    void OnRefusedDrop();
    void OnDrop();
    void OnBoardMouseUp();

    // --- the player's commands -------------------------------------------------------------
    void ShowNewGame();
    // Starts the game the new-game dialog describes. dismissDialog closes the dialog: a game
    // against the computer playing white closes it before the computer's first move; an online
    // game only once a connection is established (else the dialog stays open).
    void StartGame(const NewGameChoice& choice, const std::function<void()>& dismissDialog);
    void RestartGame();
    void StepBack();
    void StepForward();
    void ToggleEngineAssist();
    void OnlineMenuClicked(OnlineItem item);
    void SendChat();
    void QueryPeerVersion();
    // The window is closing: an online game's connection is dropped first.
    void Disconnect();

    // --- what the online library calls -----------------------------------------------------
    // The handshake completed: online layout, scores reset for the new connection.
    // sendConfirmation runs right after the layout is applied (the peer waits for it there).
    void BeginOnlineGame(const std::function<void()>& sendConfirmation = {});
    // A move received from the peer: played on the board as the peer's move. False when the
    // board refuses it (the boards would drift apart: the caller ends the game).
    bool ApplyPeerMove(int fromSquare, int toSquare);
    // A chat line in the log; a line from the peer also flashes the log.
    void ShowChatLine(const QString& line, bool fromPeer);
    // After the local player's line went out: the input is emptied and keeps the focus.
    void ClearChatInput();
    void ShowStatus(const QString& text);
    // A new game on the same connection, same colours (after a resignation or an agreed draw).
    // releaseEngineAssist: the engine assist lets go of the local side and takes a new depth.
    void RestartOnlineGame(const QString& statusText, bool releaseEngineAssist = false);
    // The connection ended (the peer closed it, or the local player left by choice, with
    // State().LeavingByChoice set): offline layout and the new-game dialog. Unless leaving by
    // choice, a message box says the opponent left, or gives the reason when one is given.
    void EndOnlineGame(const QString& reason = {});
    // A connection dropped before its handshake ended: the name below the board is emptied.
    void ClearLowerName();
    // The local player's turn: the board takes input and resign and draw are offered.
    void SetLocalTurn(bool localTurn);
    bool LocalTurn() const;
    // An online pause is running (after a result, or before the engine assist's move goes out):
    // the end of a connection is told only once it has returned.
    bool Pausing() const { return m_pauseDepth > 0; }

    // --- shared with the main window and the dialogs ----------------------------------------
    void StartTurnMarker();
    void StopTurnMarker();
    void UpdateScoreboard();
    void ApplyLayout();
    int ChooseSearchDepth() const;
    void PlaySound(const QString& file, SoundManner manner = SoundManner::Async);
    void OpenHelp();
    void ShowMessage(const QString& text);  // plain text, never rich text
    QString NowText() const;                // the time of day as the program writes it
    QString ElapsedLine() const;            // "Tempo: ... hs", or empty when the start time is unreadable
    void RebuildMoveList(bool selectLast);
    // A game loaded from a record or a position that is already over (mate or stalemate): the
    // status and the move list say so, as after a game played here. False when a move remains.
    bool ShowEndOfLoadedGame();
    BoardWidget& Board();
    // A game that just ended stays available to the export and to "Salvar" (result in PGN:
    // "1-0", "0-1", "1/2-1/2"); online play calls it after a resignation or an agreed draw.
    void KeepFinishedGame(const std::string& result);
    // An online game ended by resignation (whether the local player won) or by an agreed draw (nothing).
    void KeepFinishedOnlineGame(std::optional<bool> localWon);

    // --- saved games ---------------------------------------------------------------------------
    GameState CurrentGame() const override;
    SeatNames PlayerNames() const override;
    void OpenGame(const GameState& state, const SeatNames& names) override;

private:
    void StartNextOnlineGame();
    bool OnlineConnectionLost() const;
    void OnlinePause(int ms);
    void ShowResult(const QString& status, const QString& listLine);
    void UseRulesOfMode();
    // Why the game on the board is drawn: a sentence for the result box, or (brief) a line short
    // enough for the move list.
    QString DrawReason(bool brief = false);
    void ShowStepPosition();
    void ShowFinalPosition();
    QString KeepHint() const;
    void StartComputerGame(const NewGameChoice& choice, const std::function<void()>& dismissDialog);
    void StartTwoPlayerGame(const NewGameChoice& choice);
    void PrepareOnlineGame(const NewGameChoice& choice);
    void RememberChoices(const QString& playerName);
    void ConnectOnline(const NewGameChoice& choice, const std::function<void()>& dismissDialog);
    struct RunningGame;
    RunningGame SaveRunningGame() const;
    void RestoreRunningGame(const RunningGame& game);

    MainWindow& m_window;
    SessionState m_state;
    DisplaySettings m_display;
    OnlinePlay* m_online = nullptr;
    int m_pauseDepth = 0;
};

}  // namespace velmora
