// PlayerCommands.h - the player's commands beside the game: take back, flip the board, the
// promotion choice, and the game as PGN and FEN (export, import, copy, paste). Reached by keys,
// by two small buttons beside the history arrows and by a menu (its button and the move
// list's right click).
#pragma once

#include "Pgn.h"
#include "SavedGames.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QToolButton;

namespace velmora {

class MainWindow;

// Who plays an imported game.
enum class ImportMode { AgainstComputer, TwoPlayers };

class PlayerCommands : public QObject {
    Q_OBJECT
public:
    // Reads the player's aids, hands them to the board and adds the buttons, keys and menu.
    explicit PlayerCommands(MainWindow& window);

    QToolButton* takeBackButton = nullptr;
    QToolButton* flipButton = nullptr;
    QToolButton* menuButton = nullptr;
    QMenu* menu = nullptr;

    // The dialogs the commands open; a test puts in its own answers.
    std::function<char(bool white)> ChoosePromotion;                        // '\0': cancelled
    std::function<QString(const QString& suggestedPath)> ChooseExportFile;  // empty: cancelled
    std::function<QString()> ChooseImportFile;                              // empty: cancelled
    std::function<std::optional<ImportMode>()> ChooseImportMode;            // nullopt: cancelled
    std::function<QString()> ClipboardText;
    std::function<void(const QString&)> SetClipboardText;

    // Undoes the player's last move and the computer's reply (one half-move between two
    // players). Refused online. Returns whether anything was undone.
    bool TakeBack();
    void Flip();
    // The game as PGN into a file chosen by the player; ExportPgnTo does it without asking.
    void ExportPgn();
    bool ExportPgnTo(const QString& path);
    void CopyFen();
    void ImportPgn();
    bool ImportPgnText(const QString& text);
    void PasteFen();
    bool SetUpFenText(const QString& text);
    // The move list shows the game again in the chosen notation.
    void RefreshMoveList();

    // A game that has just ended (a mate, a draw, a resignation): it stays available to the
    // export and to "Salvar" until the next game's first move (the player's, when the computer
    // opens). result is the PGN result ("1-0", "0-1", "1/2-1/2").
    void KeepFinishedGame(const std::string& result);
    struct FinishedGame {
        unsigned serial = 0;  // the board's game it was
        std::string pgn;
        GameState state;
        QString white, black;
    };
    // The kept game while it is still available, else nothing.
    const FinishedGame* KeptFinishedGame();
    // The tags of the game on the board: an imported game's own, else the program's.
    PgnTags CurrentTags(const std::string& result = {}) const;

    // The number of the first move of the game on the board: that of the record it was set up
    // from, else 1.
    int FirstMoveNumber() const;

    // Whether the local player has white: online by the board's orientation, against the computer
    // by the computer's side, between two players always.
    bool LocalPlaysWhite() const;
    // The White and Black names of the current game.
    QString WhiteName() const;
    QString BlackName() const;

private:
    // What the record of the game on the board says beyond the board itself: the numbering of
    // the record it was set up from and an imported game's tags. It belongs to one game only.
    struct RecordDetails {
        unsigned serial = 0;
        int firstMoveNumber = 1;
        int firstHalfMoveClock = 0;
        std::optional<PgnTags> tags;
    };
    const RecordDetails* DetailsOfCurrentGame() const;

    bool RefuseOnline();
    bool StartImported(const PgnGame& game, bool fromPgn);
    void BuildControls();
    void BuildMenu();

    MainWindow& m_window;
    RecordDetails m_details;
    std::optional<FinishedGame> m_finished;
};

}  // namespace velmora
