// GameSession.cpp - the game being played: reactions to the board, starting and restarting
// games, stepping and saved games. Starting a game is in GameSessionStart.cpp, online play in
// GameSessionOnline.cpp.
#include "GameSession.h"

#include "BoardWidget.h"
#include "ChatPanel.h"
#include "Help.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "MoveListColumns.h"
#include "NewGameDialog.h"
#include "OnlinePlay.h"
#include "PlayerCommands.h"
#include "Random.h"
#include "San.h"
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

#include <algorithm>
#include <optional>

namespace velmora {

int ChooseSearchDepth(RandomSource& random, bool onlineActive, bool engineAssist, int level, int moveListLines) {
    if (onlineActive && engineAssist) return random.Next(5);
    int depth = level - 1 + random.Next(3);
    if (random.Next(3) == 1) depth = level;
    // The opening moves are always searched at the chosen level.
    if (moveListLines < 7) depth = level;
    return std::clamp(depth, 1, 8);
}

GameSession::GameSession(MainWindow& window) : QObject(&window), m_window(window) {
    EndProgram = [](int code) { QCoreApplication::exit(code); };
    CurrentTime = [] { return QTime::currentTime(); };
}

BoardWidget& GameSession::Board() { return *m_window.board; }

int GameSession::ChooseSearchDepth() const {
    return velmora::ChooseSearchDepth(ProgramRandom(), m_state.OnlineActive, m_state.EngineAssist, m_state.Level,
                                      m_window.moveList->count());
}

void GameSession::PlaySound(const QString& file, SoundManner manner) {
    velmora::PlaySound(m_display.SoundOn, file, manner);
}

void GameSession::OpenHelp() { velmora::OpenHelp(m_display.SoundOn); }

void GameSession::ShowMessage(const QString& text) {
    MessageBox::Information(&m_window, QStringLiteral("Velmora"), text);
}

QString GameSession::NowText() const { return CurrentTime().toString("hh:mm:ss"); }

QString GameSession::ElapsedLine() const {
    const QTime start = QTime::fromString(m_state.GameStartTime, "hh:mm:ss");
    if (!start.isValid()) return {};
    int seconds = start.secsTo(CurrentTime()) % 86400;
    if (seconds < 0) seconds += 86400;
    return "Tempo: " + QTime(0, 0).addSecs(seconds).toString("hh:mm:ss") + " hs";
}

void GameSession::RebuildMoveList(bool selectLast) {
    QListWidget* list = m_window.moveList;
    QStringList lines;
    if (m_display.SanMoveList) {
        std::vector<std::string> san;
        GetSanMoveList(Board().Game(), san);
        for (const std::string& line : san) lines.append(QString::fromStdString(line));
    } else {
        Board().GetMoveList(lines);
    }
    // A game set up from a record goes on with the record's move numbers.
    const int offset = m_window.playerCommands ? m_window.playerCommands->FirstMoveNumber() - 1 : 0;
    if (offset > 0)
        for (QString& line : lines) {
            const MoveListColumns::Cells cells = MoveListColumns::Split(line);
            if (!cells.number.isEmpty())
                line = QString::number(cells.number.chopped(1).toInt() + offset) + ". " + cells.white;
        }
    list->clear();
    list->addItems(lines);
    if (selectLast && list->count() > 0) {
        list->setFocus();
        list->setCurrentRow(list->count() - 1);
    }
}

void GameSession::StartTurnMarker() { m_window.scoreboard->StartTurnMarker(); }

void GameSession::StopTurnMarker() { m_window.scoreboard->StopTurnMarker(); }

void GameSession::UpdateScoreboard() { m_window.scoreboard->Update(Board(), m_state); }

void GameSession::ApplyLayout() {
    m_window.ApplyLayout(m_state.OnlineActive);
    m_state.OnlineRequested = m_state.OnlineActive;
    UseRulesOfMode();
}

// An online game plays by the peer's rules, so that both boards accept the same moves and see
// the same repetitions; every other game by the full rules.
void GameSession::UseRulesOfMode() { Board().Game().SetPeerRules(m_state.OnlineActive); }

void GameSession::SetLocalTurn(bool localTurn) {
    m_window.boardFrame->setEnabled(localTurn);
    m_window.sideMenus->ShowOnlineTurn(localTurn);
}

bool GameSession::LocalTurn() const { return m_window.boardFrame->isEnabled(); }

// ---- reactions to the board -----------------------------------------------------------------

void GameSession::OnLegalMove(int fromSquare, int toSquare) {
    SessionState& s = m_state;
    if (s.OnlineActive) {
        if (s.MoveFromPeer) {
            s.LastMover = LastMover::Peer;
        } else {
            if (s.EngineAssist) {
                // The engine's move goes out after a pause a person might take.
                SetLocalTurn(false);
                OnlinePause(1000 + ProgramRandom().Next(4000));
                OnlinePause(500 + ProgramRandom().Next(4000));
            }
            if (m_online) m_online->SendMove(fromSquare, toSquare);
            s.LastMover = LastMover::Local;
        }
        SetLocalTurn(s.MoveFromPeer);
        s.MoveFromPeer = false;
        m_window.chatPanel->FocusInput();
    }
    PlaySound("PjdSom1.wav", SoundManner::SyncSilentWhenMissing);
    RebuildMoveList(true);
    m_window.statusLabel->clear();
    if (!s.OnlineActive) m_window.sideMenus->offlinePanel->setFocus();
    Board().SetSearchDepth(ChooseSearchDepth());
}

void GameSession::OnCapture() {
    PlaySound("Captura.wav");
    m_window.statusLabel->setText("Captura!");
}

void GameSession::OnCheck() {
    PlaySound("Cheque.wav");
    m_window.statusLabel->setText("Xeque!");
}

void GameSession::OnPromotion() {
    PlaySound("Bell.wav");
    m_window.statusLabel->setText("Peão Promovido!");
}

// The end of a game: the thinking indicator stops, the status and the move list say why.
void GameSession::ShowResult(const QString& status, const QString& listLine) {
    m_window.scoreboard->StopTurnMarker();
    m_window.statusLabel->setText(status);
    m_window.moveList->addItem("");
    m_window.moveList->addItem(listLine);
    const QString elapsed = ElapsedLine();
    if (!elapsed.isEmpty()) m_window.moveList->addItem(elapsed);
}

void GameSession::OnMate() {
    SessionState& s = m_state;
    ShowResult("Xeque Mate!", "Xeque Mate!");
    PlaySound("mate.wav");

    BoardWidget& b = Board();
    if (s.OnlineActive) {
        // Whoever moved last gave the mate; the peer counts the same on its side.
        if (s.LastMover == LastMover::Peer) ++s.OpponentWins;
        else ++s.LocalWins;
        SetLocalTurn(false);
        m_window.setEnabled(false);
        OnlinePause(4000);
        m_window.setEnabled(true);
        // A peer who left during the pause gets no next game; the final position stays until
        // the player is told.
        if (!OnlineConnectionLost()) StartNextOnlineGame();
    } else {
        // The side to move is the mated side; the computer and the black player are the opponent.
        const bool whiteMated = b.WhiteToMove();
        const bool localWon = whiteMated == b.ComputerPlaysWhite();
        if (localWon) ++s.LocalWins;
        else ++s.OpponentWins;
        KeepFinishedGame(whiteMated ? "0-1" : "1-0");
        ShowFinalPosition();
        ShowMessage((localWon ? s.LocalNick : s.OpponentNick) + " Ganhou" + KeepHint());
        QCoreApplication::processEvents();
        RestartGame();
        QCoreApplication::processEvents();
    }
    UpdateScoreboard();
}

void GameSession::OnDraw() {
    // The sound comes before the texts here, unlike a mate.
    m_window.scoreboard->StopTurnMarker();
    PlaySound("Empate.wav");
    const QString reason = DrawReason();
    m_window.statusLabel->setText("Jogo empatado!");
    m_window.moveList->addItem("");
    m_window.moveList->addItem("Jogo empatado");
    m_window.moveList->addItem(DrawReason(true));
    const QString elapsed = ElapsedLine();
    if (!elapsed.isEmpty()) m_window.moveList->addItem(elapsed);

    if (!m_state.OnlineActive) {
        KeepFinishedGame("1/2-1/2");
        ShowFinalPosition();
        ShowMessage("Jogo empatado: " + reason + "." + KeepHint());
        RestartGame();
        return;
    }
    m_window.setEnabled(false);
    OnlinePause(4000);
    m_window.setEnabled(true);
    if (OnlineConnectionLost()) return;
    StartNextOnlineGame();
    QCoreApplication::processEvents();
    // The colours have changed sides: the emblems must follow, as after a mate.
    UpdateScoreboard();
}

bool GameSession::ShowEndOfLoadedGame() {
    const ChessGame& game = Board().Game();
    if (game.HasLegalMove()) return false;
    // The same square as both ends of a move: whether the side to move is in check as it stands.
    const bool inCheck = game.WhiteToMove() ? game.WhiteInCheckAfter(A1, A1) : game.BlackInCheckAfter(A1, A1);
    m_window.scoreboard->StopTurnMarker();
    m_window.statusLabel->setText(inCheck ? "Xeque Mate!" : "Jogo empatado!");
    m_window.moveList->addItem("");
    if (inCheck) {
        m_window.moveList->addItem("Xeque Mate!");
    } else {
        m_window.moveList->addItem("Jogo empatado");
        m_window.moveList->addItem(DrawReason(true));
    }
    return true;
}

QString GameSession::DrawReason(bool brief) {
    const ChessGame& game = Board().Game();
    if (game.IsRepetition()) return brief ? "Repetição" : "a mesma posição ocorreu três vezes";
    if (!game.HasLegalMove())
        return brief ? "Afogamento" : "afogamento, o rei não está em xeque e não há lance possível";
    return brief ? "Material insuficiente" : "nenhum dos lados tem material para dar xeque-mate";
}

// Under the result box the board shows how the game ended: the last move marked, no piece
// picked up and no move hints left over.
void GameSession::ShowFinalPosition() {
    Board().ClearSelection();
    Board().RefreshMarks();
}

void GameSession::KeepFinishedGame(const std::string& result) {
    if (m_window.playerCommands) m_window.playerCommands->KeepFinishedGame(result);
}

void GameSession::KeepFinishedOnlineGame(std::optional<bool> localWon) {
    if (!localWon) {
        KeepFinishedGame("1/2-1/2");
        return;
    }
    const bool localWhite = !Board().WhiteOnTop();
    KeepFinishedGame(*localWon == localWhite ? "1-0" : "0-1");
}

QString GameSession::KeepHint() const {
    return "\r\rPara guardar esta partida, use Ctrl+E (exportar PGN) ou \"Salvar\" antes do seu primeiro lance "
           "na próxima.";
}

// A wait inside an online game's handlers; the peer's messages are still handled meanwhile.
void GameSession::OnlinePause(int ms) {
    ++m_pauseDepth;
    WaitMs(ms);
    --m_pauseDepth;
}

bool GameSession::OnlineConnectionLost() const { return m_online && m_online->ConnectionLost(); }

// After an online result: swap the colours (white, at the bottom, moves first) and start the next game.
void GameSession::StartNextOnlineGame() {
    BoardWidget& b = Board();
    b.SetWhiteOnTop(!b.WhiteOnTop());
    SetLocalTurn(!b.WhiteOnTop());
    if (m_state.EngineAssist) {
        b.SetComputerPlaysBlack(false);
        b.SetComputerPlaysWhite(false);
        b.SetSearchDepth(ChooseSearchDepth());
    }
    b.NewGame();
    QCoreApplication::processEvents();
    m_window.scoreboard->StartTurnMarker();
}

void GameSession::OnRefusedDrop() {
    QLabel* status = m_window.statusLabel;
    if (m_state.DragSeen) {
        status->setText("Não permitido!");
        return;
    }
    status->setText("Clique e arraste!");
    QCoreApplication::processEvents();
    ShowMessage(QString("Suas peças são as ") + (Board().WhiteToMove() ? "Brancas" : "Pretas") +
                "\r\rPara jogar, clique na peça, arraste para o local desejado e então solte"
                "\r\rSerão aceitos somente movimentos válidos");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    m_state.DragSeen = true;
}

void GameSession::OnDrop() { m_state.DragSeen = true; }

void GameSession::OnBoardMouseUp() { m_window.chatPanel->FocusInput(); }

// ---- restart, stepping, engine assist ---------------------------------------------------------

void GameSession::RestartGame() {
    QCoreApplication::processEvents();
    PlaySound("Click.wav", SoundManner::Sync);
    m_window.boardFrame->setEnabled(true);
    m_window.sideMenus->HoverOffline(0);
    m_state.GameStartTime = NowText();
    BoardWidget& b = Board();
    b.NewGame();
    m_window.scoreboard->StartTurnMarker();
    if (b.ComputerPlaysWhite()) b.StartThinking();
    m_window.statusLabel->setText("Jogo Reiniciado");
    m_window.moveList->clear();
}

void GameSession::StepBack() {
    PlaySound("Click.wav");
    if (m_state.OnlineActive) return;
    Board().StepBack();
    RebuildMoveList(false);
    ShowStepPosition();
}

void GameSession::StepForward() {
    PlaySound("Click.wav");
    if (m_state.OnlineActive) return;
    Board().StepForward();
    RebuildMoveList(false);
    ShowStepPosition();
}

// While the board shows an earlier position, the status line says so; back at the end it says
// that the board shows the game as it stands.
void GameSession::ShowStepPosition() {
    const ChessGame& game = Board().Game();
    const int shown = 2 * game.CurrentMove() + (game.WhiteToMove() ? 0 : 1);
    const int last = 2 * game.LastMove() + (game.LastWhite() ? 0 : 1);
    const int behind = last - shown;
    if (behind <= 0) m_window.statusLabel->setText("Posição atual");
    else if (behind == 1) m_window.statusLabel->setText("Revendo: 1 lance atrás");
    else m_window.statusLabel->setText(QString("Revendo: %1 lances atrás").arg(behind));
}

void GameSession::ToggleEngineAssist() {
    m_state.EngineAssist = !m_state.EngineAssist;
    BoardWidget& b = Board();
    b.SetComputerPlaysWhite(false);
    b.SetComputerPlaysBlack(false);
    if (m_state.EngineAssist) {
        // The engine takes the side at the bottom.
        if (b.WhiteOnTop()) b.SetComputerPlaysBlack(true);
        else b.SetComputerPlaysWhite(true);
    }
}

// ---- saved games ------------------------------------------------------------------------------------

GameState GameSession::CurrentGame() const {
    // Right after a game ended, "Salvar" keeps that game until the next one really begins.
    if (m_window.playerCommands)
        if (const PlayerCommands::FinishedGame* finished = m_window.playerCommands->KeptFinishedGame())
            return finished->state;
    const BoardWidget& b = *m_window.board;
    GameState s;
    s.computerPlaysWhite = b.ComputerPlaysWhite();
    s.computerPlaysBlack = b.ComputerPlaysBlack();
    s.whiteOnTop = b.WhiteOnTop();
    s.whiteToMove = b.WhiteToMove();
    s.level = m_state.Level;
    s.position = QString::fromLatin1(b.Position().c_str());
    return s;
}

void GameSession::ClearLowerName() { m_window.scoreboard->lowerName->clear(); }

SeatNames GameSession::PlayerNames() const {
    return {m_window.scoreboard->upperName->text(), m_window.scoreboard->lowerName->text()};
}

void GameSession::OpenGame(const GameState& state, const SeatNames& names) {
    BoardWidget& b = Board();
    b.NewGame();
    b.SetComputerPlaysWhite(state.computerPlaysWhite);
    b.SetComputerPlaysBlack(state.computerPlaysBlack);
    b.SetWhiteOnTop(state.whiteOnTop);
    b.SetWhiteToMove(state.whiteToMove);
    m_state.Level = state.level;
    b.SetPosition(state.position.toLatin1().toStdString());
    m_window.scoreboard->ShowSavedGame(state.whiteOnTop, state.computerPlaysWhite, state.computerPlaysBlack,
                                       names.upper, names.lower);
    m_window.moveList->clear();
    // The changes above halted the engine; when the stored side to move is the computer's, it plays now.
    b.StartThinking();
}

}  // namespace velmora
