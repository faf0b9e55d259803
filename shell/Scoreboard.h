// Scoreboard.h - the two player panels beside the board: colour emblems, names, seats, wins,
// the lit frame of the side to move and the thinking indicator of the computer.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

class QFrame;
class QLabel;
class QTimer;
class QWidget;

namespace velmora {

class BoardWidget;
class ImageButton;
struct SessionState;

class Scoreboard : public QObject {
    Q_OBJECT
public:
    // Creates the panels' controls on the main window, which owns them and the scoreboard.
    explicit Scoreboard(QWidget* window);

    // "Nível ..." for a level from 1 to 6, else empty.
    static QString LevelText(int level);

    // Shows who sits where (the computer's seat, the names, the wins) for the board's
    // orientation and computer sides; the computer's name becomes the opponent's name.
    void Update(const BoardWidget& board, SessionState& state);
    // Shows the seats of an opened saved game: emblems by orientation, the stored names, and
    // "CPU" at the computer's colours.
    void ShowSavedGame(bool whiteOnTop, bool computerPlaysWhite, bool computerPlaysBlack, const QString& upperNameText,
                       const QString& lowerNameText);
    // Clears names and seats and shows no wins (before the first game).
    void Clear();
    // Puts each player's panel on the side of the board where that player's pieces are shown:
    // a turned board (flipped) swaps the places of the two panels, not their contents, so the
    // "upper" controls keep meaning the player at the top of the board as the game set it up.
    void ShowSides(bool flipped);

    // One step of the turn marker: light the frame of the side to move, and while the computer
    // thinks, slide its marker along its track. The ticks run only while the computer thinks;
    // otherwise the marker is brought up to date whenever the board is drawn anew (a move, a
    // turned board), so an idle window wakes for nothing.
    void UpdateTurnMarker(const BoardWidget& board);
    void StartTurnMarker();
    // Follows the board's changes of turn while the ticks rest (see UpdateTurnMarker).
    void WatchBoard(BoardWidget* board);
    // Stops the marker and hides both thinking markers (a game ended, or none runs yet).
    void StopTurnMarker();

    ImageButton* upperTurnFrame = nullptr;
    ImageButton* lowerTurnFrame = nullptr;
    QLabel* upperEmblem = nullptr;
    QLabel* lowerEmblem = nullptr;
    QPixmap whiteEmblem, blackEmblem;
    QLabel* upperSeat = nullptr;  // "CPU", "Online" or empty
    QLabel* upperWins = nullptr;
    QLabel* upperName = nullptr;
    QLabel* lowerSeat = nullptr;
    QLabel* lowerWins = nullptr;
    QLabel* lowerName = nullptr;
    QFrame* upperThinkingTrack = nullptr;
    QFrame* lowerThinkingTrack = nullptr;
    QFrame* upperThinkingMarker = nullptr;
    QFrame* lowerThinkingMarker = nullptr;
    QTimer* turnTimer = nullptr;  // drives UpdateTurnMarker

    int MarkerStep() const { return m_markerStep; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BoardWidget* m_board = nullptr;
    bool m_sidesSwapped = false;
    bool m_markerOn = false;  // between StartTurnMarker and StopTurnMarker
    int m_markerStep = 0;     // pixels the marker moves per tick, its sign the direction
};

}  // namespace velmora
