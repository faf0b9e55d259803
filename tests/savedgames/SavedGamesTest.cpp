// SavedGamesTest.cpp - the saved-games file: state texts, slots, a Windows-written file, and saves that lose nothing.
#include "SaveFileAccess.h"
#include "SavedGames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <csignal>
#include <memory>
#include <thread>

using namespace velmora;

namespace {

// One character per square, 64 in all: lowercase for black pieces, uppercase for white and a blank
// for an empty square; a state text is five characters followed by these 64.
const QString Initial = QString("rnbqkbnrpppppppp") + QString(32, ' ') + "PPPPPPPPRNBQKBNR";
// Kings and a pawn; rank 1 ends in empty squares, which the profile format drops from a value.
const QString Ending = QString("    k   ") + QString(40, ' ') + "    P   " + "    K   ";

// A missing or unreadable file reads as an empty array, so comparing bytes before and after a
// failed save also checks that no file was created where none existed.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from the helper, so a failed open leaves the
// calling test to go on and fail at its own later checks.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds a GameState field by field so the tests can write a whole state on one line; the order of
// the four flags is the order used in every call below.
GameState State(bool cw, bool cb, bool top, bool white, int level, const QString& position) {
    GameState s;
    s.computerPlaysWhite = cw;
    s.computerPlaysBlack = cb;
    s.whiteOnTop = top;
    s.whiteToMove = white;
    s.level = level;
    s.position = position;
    return s;
}

// EXPECT rather than ASSERT because a gtest fatal assertion cannot be used in a function that
// returns a value; on failure the list returned is whatever SlotNames left in it.
QStringList Slots(const SavedGamesStore& store) {
    QStringList names;
    EXPECT_TRUE(store.SlotNames(names));
    return names;
}

// The answer for a file with no slots in use: SlotCount empty names.
QStringList EmptySlots() {
    QStringList names;
    for (int i = 0; i < SlotCount; ++i) names << QString();
    return names;
}

// Sixteen values of bits cover every combination of the four flags, giving 16 × 3 × 2 = 96 states
// in all, each turned into text and parsed back.
TEST(GameStateTextTest, EveryFieldRoundTrips) {
    for (int bits = 0; bits < 16; ++bits) {
        for (int level : {1, 4, 6}) {
            for (const QString& position : {Initial, Ending}) {
                GameState s = State(bits & 1, bits & 2, bits & 4, bits & 8, level, position);
                QString text = GameStateText(s);
                // 69 = four flag letters + one level digit + 64 squares.
                ASSERT_EQ(text.size(), 69);
                std::optional<GameState> back = ParseGameStateText(text);
                ASSERT_TRUE(back);
                EXPECT_EQ(*back, s) << text.toStdString();
            }
        }
    }
    // A worked case: computer plays white, not black, white on top, black to move, level 4 gives
    // "TFTF4" followed by the 64 squares.
    EXPECT_EQ(GameStateText(State(true, false, true, false, 4, Initial)), "TFTF4" + Initial);
    // The profile format drops blanks at the end of a value: the missing squares are empty.
    std::optional<GameState> trimmed = ParseGameStateText(("FTFT2" + Ending).trimmed());
    ASSERT_TRUE(trimmed);
    // Ending's last rank "    K   " loses its three trailing blanks under trimmed(), and the
    // parser pads the position back to 64 empty squares.
    EXPECT_EQ(trimmed->position, Ending);
}

TEST(GameStateTextTest, DamagedTextsOpenNothing) {
    // Sixty-four blanks: a board with no kings at all.
    const QString noKings = QString(64, ' ');
    QString twoWhiteKings = Ending;
    // Ending already has a white king on its last rank, so a 'K' on the first square makes two.
    twoWhiteKings[0] = 'K';
    QString foreign = Initial;
    // A character that is none of the piece letters and not a blank.
    foreign[20] = 'x';
    // clang-format off
    const QString cases[] = {
        "", "T", "TFFT", "tfft3" + Initial, "XFFT3" + Initial, "TFFY3" + Initial, "TFFT0" + Initial,
        "TFFT7" + Initial, "TFFTa" + Initial, "TFFT3" + Initial + "p", "TFFT3" + foreign,
        "TFFT3" + noKings, "TFFT3" + twoWhiteKings, "TFFT3",
    };
    // clang-format on
    for (const QString& text : cases) EXPECT_FALSE(ParseGameStateText(text)) << text.toStdString();
}

// An empty string from NameProblem means the name is accepted; accented Latin letters, ';', '['
// and quotes are fine inside a name, while blanks at either end, '=', a leading '[' or ';',
// control characters, and characters outside Windows-1252 such as 'Ł' or an emoji are refused.
TEST(NameProblemTest, NamesTheFormatCannotHoldAreRefused) {
    for (const char* ok : {"Vazio", "Game4", "Júlio e Conceição", "a;b", "x [y]", "\"citado\"", "100%"})
        EXPECT_EQ(NameProblem(QString::fromUtf8(ok)), "") << ok;
    for (const char* bad : {"", " a", "a ", "a=b", "[a", ";a", "a\tb", "a\nb", "Łódź", "jogo \xF0\x9F\x98\x80"})
        EXPECT_NE(NameProblem(QString::fromUtf8(bad)), "") << bad;

    QTemporaryDir dir;
    SavedGamesStore store(dir.filePath("velmora.sav"));
    QString error;
    // A refused name fails the save before anything is written: an error is given and no file
    // appears.
    EXPECT_FALSE(store.Save(0, "a=b", SavedGame{}, &error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(QFile::exists(store.FilePath()));
}

TEST(SavedGamesStoreTest, FileLivesInTheConfiguredFolder) {
    // cleanPath removes any doubled or trailing separator from the data folder, so the comparison
    // does not depend on how that folder is spelled.
    EXPECT_EQ(SavedGamesFile(), QDir::cleanPath(test::DataDir()) + "/velmora.sav");
}

TEST(SavedGamesStoreTest, SaveAndReadBackEveryField) {
    QTemporaryDir dir;
    SavedGamesStore store(dir.filePath("novo/velmora.sav"));  // missing folder and file
    // Reading slots from a file that does not exist yet succeeds and reports every slot empty; the
    // save below then creates the folder and the file.
    EXPECT_EQ(Slots(store), EmptySlots());

    const GameState state = State(false, true, true, false, 6, Ending);
    // The upper name has blanks at both ends and quotes, which must survive the file's format
    // unchanged.
    SavedGame game{GameStateText(state), QString::fromUtf8(" João \"o\" "), "'CPU'"};
    const QString name = QString::fromUtf8("Ação; final [rei]");
    QString error;
    ASSERT_TRUE(store.Save(7, name, game, &error)) << error.toStdString();

    SavedGamesStore reader(store.FilePath());  // a separate object reads the file afresh
    QStringList expected = EmptySlots();
    expected[7] = name;
    EXPECT_EQ(Slots(reader), expected);
    SavedGame back;
    // Looking up the upper-cased name still finds the game, while the slot list keeps the name as
    // it was saved.
    ASSERT_TRUE(reader.Game(name.toUpper(), back));  // game entries are found in any letter case
    EXPECT_EQ(back.upperName, game.upperName);
    EXPECT_EQ(back.lowerName, game.lowerName);
    ASSERT_TRUE(ParseGameStateText(back.stateText));
    EXPECT_EQ(*ParseGameStateText(back.stateText), state);

    const QByteArray bytes = ReadBytes(store.FilePath());
    // A new file starts with the save section, uses CRLF line ends and is Windows-1252, so ç and ã
    // are one byte each.
    EXPECT_TRUE(bytes.startsWith("[save]\r\nGame7=A\xe7\xe3o; final [rei]\r\n")) << bytes.toStdString();
    // Every '\n' in the file is part of a CRLF pair; no bare line feed is written.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

TEST(SavedGamesStoreTest, OpensAFileWrittenByWindows) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velmora.sav");
    // The fixture is copied into the temporary folder so that the save at the end of this test
    // changes the copy and never the fixture itself.
    const QByteArray original = ReadBytes(SAVEDGAMES_FIXTURES "/windows.sav");
    ASSERT_FALSE(original.isEmpty());
    WriteBytes(path, original);
    SavedGamesStore store(path);

    QStringList expected = EmptySlots();
    expected[0] = "Abertura italiana";
    expected[2] = "Final de torre";
    expected[3] = QString::fromUtf8("Partida com Júlio");
    expected[5] = "Sem jogo";
    // Slots 1, 4 and those after 5 are unused in the fixture.
    EXPECT_EQ(Slots(store), expected);

    const struct {
        QString name;
        GameState state;
        const char* upper;
        const char* lower;
    } games[] = {
        {"Abertura italiana",
         State(false, true, false, false, 3, "r bqkbnrpppp ppp  n         p     B P        N  PPPP PPPRNBQK  R"),
         "Você", "Computador"},
        {"Final de torre", State(true, true, true, true, 6, "k" + QString(53, ' ') + "r     K  R"), "CPU branca",
         "CPU preta"},
        {QString::fromUtf8("Partida com Júlio"), State(true, false, true, true, 5, Ending), "Júlio", "Conceição"},
    };
    for (const auto& g : games) {
        SCOPED_TRACE(g.name.toStdString());
        SavedGame game;
        ASSERT_TRUE(store.Game(g.name, game));
        std::optional<GameState> state = ParseGameStateText(game.stateText);
        ASSERT_TRUE(state);
        EXPECT_EQ(*state, g.state);
        EXPECT_EQ(game.upperName, QString::fromUtf8(g.upper));
        EXPECT_EQ(game.lowerName, QString::fromUtf8(g.lower));
    }
    SavedGame none;
    // "Sem jogo" names a slot with no game state: the lookup still succeeds and gives an empty
    // state text.
    ASSERT_TRUE(store.Game("Sem jogo", none));
    EXPECT_EQ(none.stateText, "");

    // A save changes only its own lines; everything Windows wrote stays as it was.
    ASSERT_TRUE(
        store.Save(1, "Nova", SavedGame{GameStateText(State(false, false, false, true, 1, Initial)), "A", "B"}));
    const QByteArray after = ReadBytes(path);
    // Splitting on '\n' keeps each '\r', so every original CRLF line must still be in the file
    // byte for byte after the save.
    for (const QByteArray& line : original.split('\n')) EXPECT_TRUE(after.contains(line + '\n')) << line.toStdString();
    expected[1] = "Nova";
    EXPECT_EQ(Slots(store), expected);
}

TEST(SavedGamesStoreTest, SlotsThatShareANameShareOneGame) {
    QTemporaryDir dir;
    SavedGamesStore store(dir.filePath("velmora.sav"));
    const QString first = GameStateText(State(false, true, false, true, 2, Initial));
    const QString second = GameStateText(State(false, false, false, false, 3, Ending));
    ASSERT_TRUE(store.Save(0, "Treino", SavedGame{first, "Ana", "CPU"}));
    // Saving a second slot under the same name replaces the one shared game entry, so slot 0 now
    // opens the second game too.
    ASSERT_TRUE(store.Save(4, "Treino", SavedGame{second, "Bia", "Caio"}));
    SavedGame game;
    ASSERT_TRUE(store.Game("Treino", game));
    EXPECT_EQ(game.stateText, second);
    EXPECT_EQ(game.upperName, "Bia");

    bool deleted = true;
    // Delete succeeds but sets the flag to false when no slot has that exact spelling, unlike
    // Game, which ignores letter case.
    ASSERT_TRUE(store.Delete("treino", &deleted));  // letter case counts when deleting
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(store.Delete("Treino", &deleted));
    EXPECT_TRUE(deleted);
    QStringList expected = EmptySlots();
    expected[4] = "Treino";
    // The delete cleared slot 0 and left slot 4 still holding the name.
    EXPECT_EQ(Slots(store), expected);
    ASSERT_TRUE(store.Game("Treino", game));
    EXPECT_EQ(game.stateText, "");     // the other slot now opens nothing
    EXPECT_EQ(game.upperName, "Bia");  // the names stay behind
    EXPECT_EQ(game.lowerName, "Caio");

    // Saving under the name again writes a new state and new player names over those left behind.
    ASSERT_TRUE(store.Save(2, "Treino", SavedGame{first, "Davi", "Eva"}));
    ASSERT_TRUE(store.Game("Treino", game));
    EXPECT_EQ(game.stateText, first);
    EXPECT_EQ(game.upperName, "Davi");
    EXPECT_EQ(game.lowerName, "Eva");
}

// A save that cannot complete leaves the old file as it was and says why.
TEST(SavedGamesStoreTest, FailedSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    const SavedGame game{GameStateText(State(false, true, false, true, 2, Initial)), "Ana", "CPU"};
    const struct {
        const char* name;
        // Each prepare runs in turn and sets up its own file or folder in the same temporary
        // folder.
        std::function<QString()> prepare;  // makes the failure, answers the file's path
        const char* says;
    } cases[] = {
        {"read-only file",
         [&] {
             QString path = dir.filePath("ro.sav");
             // A first save writes "Antigo" so that a file exists before it is made read-only.
             SavedGamesStore(path).Save(0, "Antigo", game);
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return path;
         },
         "somente leitura"},
        {"folder that cannot exist",
         [&] {
             // A plain file named "arquivo" stands where a folder is needed, so the folder path
             // under it cannot be created.
             WriteBytes(dir.filePath("arquivo"), "x");
             return dir.filePath("arquivo/sub/velmora.sav");
         },
         "não pôde ser criada"},
        {"unreadable file",
         [&] {
             // A folder named like a save file: it exists but cannot be read as a file.
             QDir(dir.path()).mkpath("pasta.sav");
             return dir.filePath("pasta.sav");
         },
         "Não foi possível ler"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.prepare();
        const QByteArray before = ReadBytes(path);
        SavedGamesStore store(path);
        QString error;
        EXPECT_FALSE(store.Save(1, "Novo", game, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_EQ(ReadBytes(path), before);
        bool deleted = true;
        // Delete fails in each case as well, and it sets the flag to false even though it started
        // as true.
        EXPECT_FALSE(store.Delete("Antigo", &deleted));
        EXPECT_FALSE(deleted);
    }
}

// A disk that fills up in the middle of a save: the old file stays whole, no part file is left.
TEST(SavedGamesStoreTest, FullDiskKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velmora.sav");
    SavedGamesStore store(path);
    const QString state = GameStateText(State(false, true, false, true, 2, Initial));
    ASSERT_TRUE(store.Save(0, "Antigo", SavedGame{state, "Ana", "CPU"}));
    const QByteArray before = ReadBytes(path);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the test
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The file may grow only 16 bytes beyond its current size, far less than the 300-character
    // slot name and upper name below need.
    small.rlim_cur = rlim_t(before.size() + 16);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved = store.Save(1, QString(300, 'n'), SavedGame{state, QString(300, 'a'), "CPU"}, &error);
    // The old limit and signal handler are restored right after the save and before any check, so
    // a failing expectation cannot leave them in force.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(error.contains(QString::fromUtf8("Não foi possível gravar"))) << error.toStdString();
    EXPECT_EQ(ReadBytes(path), before);
    // Only the real file remains, so nothing written in the failed attempt is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"velmora.sav"});
}

// Two copies of the program saving at once: every slot of each survives.
TEST(SavedGamesStoreTest, ConcurrentWritersKeepEachOthersSlots) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velmora.sav");
    const QString state = GameStateText(State(false, true, false, true, 2, Initial));
    // Each writer has its own store, as a second copy of the program would, and saves half the
    // slots three times over.
    auto writer = [&](int firstSlot, bool* ok) {
        SavedGamesStore store(path);
        *ok = true;
        for (int round = 0; round < 3; ++round)
            for (int slot = firstSlot; slot < firstSlot + SlotCount / 2; ++slot)
                *ok = store.Save(slot, QString("Jogo %1").arg(slot), SavedGame{state, "A", "B"}) && *ok;
    };
    bool ok1 = false, ok2 = false;
    std::thread a(writer, 0, &ok1), b(writer, SlotCount / 2, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    SavedGamesStore reader(path);
    const QStringList names = Slots(reader);
    // Every slot of both halves must hold its own name and a game that opens, so neither writer's
    // saves overwrote the other's.
    for (int slot = 0; slot < SlotCount; ++slot) {
        EXPECT_EQ(names[slot], QString("Jogo %1").arg(slot));
        SavedGame game;
        ASSERT_TRUE(reader.Game(names[slot], game));
        EXPECT_EQ(game.stateText, state);
    }
}

TEST(SavedGamesStoreTest, HeldLockMakesTheSaveWaitThenGiveUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath("velmora.sav");
    auto other = std::make_unique<SaveFolder>();
    QString error;
    // A second SaveFolder takes the lock first and keeps it until it is reset below.
    ASSERT_TRUE(other->Open(path, &error) && other->Lock(0, &error)) << error.toStdString();
    SavedGamesStore store(path);
    // The save gives up after waiting 100 ms for the lock.
    store.SetLockWaitMs(100);
    // The window's events keep running while the save waits.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A 5 ms timer can only fire while Save processes events, so more than three ticks during a
    // 100 ms wait shows the wait keeps the event loop running.
    ticker.start(5);
    EXPECT_FALSE(store.Save(0, "Um", SavedGame{}, &error));
    EXPECT_GT(ticks, 3);
    EXPECT_TRUE(error.contains(QString::fromUtf8("outra cópia"))) << error.toStdString();
    // Giving up on the lock leaves no file behind.
    EXPECT_FALSE(QFile::exists(path));
    // Destroying the other SaveFolder releases its lock, so the same save now succeeds.
    other.reset();
    EXPECT_TRUE(store.Save(0, "Um", SavedGame{}, &error)) << error.toStdString();
}

// The player names of a game live under its name plus "N1" and "N2": a name that would share
// those keys with another slot's game is refused, and the other game stays whole.
TEST(SavedGamesStoreTest, NamesWhoseKeysWouldMixAreRefused) {
    QTemporaryDir dir;
    SavedGamesStore store(dir.filePath("velmora.sav"));
    const QString state = GameStateText(State(false, true, false, true, 2, Initial));
    ASSERT_TRUE(store.Save(0, "Partida", SavedGame{state, "Ana", "CPU"}));
    // "TreinoN2" is itself a game name, so a game named "Treino" would store its second player
    // name under that game's key.
    ASSERT_TRUE(store.Save(5, "TreinoN2", SavedGame{state, "Bia", "Caio"}));

    const struct {
        int slot;
        const char* name;
        bool refused;
    } cases[] = {
        {1, "PartidaN1", true},  {1, "partidan2", true},  // keys are compared without regard to case
        {1, "Treino", true},                              // its "N2" key is another game's name
        {1, "TREINON2N1", true}, {1, "PartidaN3", false}, {1, "PartidaN1x", false},
        {1, "N1", false},        {2, "TreinoN2", false},  // the same game in a second slot
        {0, "PartidaN1", false},                          // replaces the only slot that held "Partida"
        {1, "Partida", true},                             // now its "N1" key is that game's name
    };
    // The cases run in order on the same file and build on one another: slot 0's rename to
    // "PartidaN1" is what makes the last "Partida" clash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = ReadBytes(store.FilePath());
        QString error;
        const bool saved = store.Save(c.slot, c.name, SavedGame{state, "X", "Y"}, &error);
        EXPECT_EQ(saved, !c.refused) << error.toStdString();
        if (c.refused) {
            EXPECT_TRUE(error.contains("Escolha outro nome")) << error.toStdString();
            // A refused name leaves the file byte for byte unchanged.
            EXPECT_EQ(ReadBytes(store.FilePath()), before);
        }
    }
    // Both surviving games were last saved with "X", so neither had its entries overwritten by a
    // refused name.
    for (const char* name : {"PartidaN1", "TreinoN2"}) {
        SavedGame game;
        ASSERT_TRUE(store.Game(name, game));
        EXPECT_EQ(game.stateText, state) << name;
        EXPECT_EQ(game.upperName, "X") << name;
    }
}

// Files saved by editors with a byte-order mark (Notepad's "Unicode" is UTF-16 LE) are read with
// their first section and stay in their encoding; new files are Windows-1252.
TEST(SavedGamesStoreTest, FilesKeepTheirEncoding) {
    QTemporaryDir dir;
    // A file as Windows writes it: a save section naming slot 0 and a game section with the state
    // and an N1 player name.
    const QString text = QString::fromUtf8("[Save]\r\nGame0=Ação\r\n\r\n[Game]\r\nAção=FTFT2") + Initial +
                         QString::fromUtf8("\r\nAçãoN1=Júlio\r\n");
    const struct {
        const char* name;
        QByteArray mark;
        QStringConverter::Encoding encoding;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF", QStringConverter::Utf8},
        {"UTF-16 LE", "\xFF\xFE", QStringConverter::Utf16LE},
        {"UTF-16 BE", "\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The byte-order mark is prepended by hand, and the same encoder builds both the file
        // written here and the bytes expected after the save.
        auto encode = [&](const QString& t) { return c.mark + QByteArray(QStringEncoder(c.encoding)(t)); };
        const QString path = dir.filePath(QString("%1.sav").arg(c.name));
        WriteBytes(path, encode(text));
        SavedGamesStore store(path);
        QStringList expected = EmptySlots();
        expected[0] = QString::fromUtf8("Ação");
        EXPECT_EQ(Slots(store), expected);

        ASSERT_TRUE(store.Save(1, "Nova", SavedGame{"FFFT1" + Initial, QString::fromUtf8("Conceição"), "B"}));
        // The new slot line goes right after the existing one in the save section, and the new
        // game with its N1 and N2 names is appended to the game section.
        const QString after = QString::fromUtf8("[Save]\r\nGame0=Ação\r\nGame1=Nova\r\n\r\n[Game]\r\nAção=FTFT2") +
                              Initial + QString::fromUtf8("\r\nAçãoN1=Júlio\r\nNova=FFFT1") + Initial +
                              QString::fromUtf8("\r\nNovaN1=Conceição\r\nNovaN2=B\r\n");
        // An exact match shows the file keeps its byte-order mark and its encoding after the save.
        EXPECT_EQ(ReadBytes(path), encode(after));
        expected[1] = "Nova";
        EXPECT_EQ(Slots(store), expected);
        SavedGame game;
        ASSERT_TRUE(store.Game(QString::fromUtf8("Ação"), game));
        EXPECT_EQ(game.upperName, QString::fromUtf8("Júlio"));
    }
}

}  // namespace
