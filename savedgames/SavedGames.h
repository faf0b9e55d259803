// SavedGames.h - the saved-games file: where it lives, its 20 named slots, and the state text of a game.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// Number of named slots in the saved-games file.
inline constexpr int SlotCount = 20;

// Section and key names of the file. The save writes the slot section as "save" and reads ask
// for "Save": the profile rules make them one section.
inline constexpr char16_t SlotSectionForWrite[] = u"save";
inline constexpr char16_t SlotSection[] = u"Save";
inline constexpr char16_t GameSection[] = u"Game";
QString SlotKey(int slot);  // "Game0" ... "Game19"

// Folder of the saved-games file: $VELMORA_SAVED_GAMES_DIR when set, else the user's own data
// folder (on Windows under the user's application data).
QString SavedGamesFolder();
// The folder above plus "velmora.sav".
QString SavedGamesFile();

// What is stored of a game: a snapshot of the board and the level.
struct GameState {
    bool computerPlaysWhite = false;
    bool computerPlaysBlack = false;
    bool whiteOnTop = false;
    bool whiteToMove = true;
    int level = 1;     // 1 to 6
    QString position;  // 64 characters, rank 8 first (see BoardWidget::Position)

    bool operator==(const GameState&) const = default;
};

// "T"/"F" for the computer playing white, black, white on top, white to move; the level's
// digit; then the position.
QString GameStateText(const GameState& state);
// The state a text describes, or nothing when it is damaged: fewer than five characters, a
// flag that is neither "T" nor "F", a level outside 1..6, a position longer than 64 characters,
// a character that is no piece, or not exactly one king of each colour. The profile format
// drops blanks at the end of a value, so a shorter position is filled up with empty squares.
std::optional<GameState> ParseGameStateText(const QString& text);

// Why a name cannot label a saved game (a Portuguese sentence), or empty when it can: it
// becomes a key of the file, so it must not be empty, have blanks around it, contain "=" or a
// control character, start with "[" or ";", or hold characters that Windows-1252 lacks.
QString NameProblem(const QString& name);

// One saved game as the file holds it.
struct SavedGame {
    QString stateText;  // empty when the name has no game entry
    QString upperName;  // the upper player-name label
    QString lowerName;  // the lower player-name label
};

// The saved-games file. Every call reads the file afresh (other copies of the program may have
// changed it); every change reads, changes and writes it under the folder's lock and replaces the
// file in one step, so a crash, a full disk or a second writer never costs a slot. Only a regular
// file is read, never through a symbolic link (see SaveFolder). A file that came in UTF-8 or
// UTF-16 with a byte-order mark is written back so. Failures come back as a Portuguese sentence
// in *error.
class SavedGamesStore {
public:
    explicit SavedGamesStore(QString filePath = SavedGamesFile());

    const QString& FilePath() const { return m_path; }

    // The 20 slot names in slot order, empty for an empty slot. A missing file is 20 empty slots.
    bool SlotNames(QStringList& names, QString* error = nullptr) const;
    // The game stored under a name (the names are compared without regard to case).
    bool Game(const QString& name, SavedGame& game, QString* error = nullptr) const;
    // Stores a game under a name in a slot (0..19). Two slots with one name share the game entry.
    // A name that is the name of a game in another slot plus "N1" or "N2", or that with "N1" or
    // "N2" added is such a name, is refused: the player names are kept under those keys.
    bool Save(int slot, const QString& name, const SavedGame& game, QString* error = nullptr);
    // Empties the first slot named exactly so (letter case included) and removes the name's game
    // state; the name's player names stay. *deleted tells whether a slot bore the name.
    bool Delete(const QString& name, bool* deleted = nullptr, QString* error = nullptr);

    // How long a change waits for another writer's lock before it gives up. The lock ends with
    // the process that holds it, so a crashed writer never blocks a save.
    void SetLockWaitMs(int ms) { m_lockWaitMs = ms; }
    // What passes each moment of that wait: WaitMs by default, so that the window's events keep
    // running while a save waits (callers keep the player from starting another change meanwhile).
    void SetLockPause(std::function<void(int)> pause) { m_lockPause = std::move(pause); }

private:
    QString m_path;
    int m_lockWaitMs = 5000;
    std::function<void(int)> m_lockPause;
};

}  // namespace velmora
