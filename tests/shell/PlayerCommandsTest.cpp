// PlayerCommandsTest.cpp - the player's aids and commands through the main window: stored
// options, take back, flip, the promotion question, PGN and FEN, the algebraic move list.
#include "OptionsDialog.h"
#include "PlayerCommands.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "ShellFixture.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace velmora::test {
namespace {

// Drives the main window's player commands through the shell fixture: every test calls Start, then
// changes settings, the board or the session and checks the board widget, the session's display
// and state records, the move list and the status label. Choosers, the clipboard and the file
// picker are replaced through the commands' function members, and the answerer records the message
// boxes that would be shown. kStartFen serves both as the expected copy of a fresh game and as
// input that is valid on its own.
const char* const kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Only "1", with surrounding spaces allowed, switches every aid on, and only "0" switches every
// aid off; a missing, empty, "True" or "2" value falls back to the defaults (last move, click and
// promotion on, targets and SAN off).
TEST_F(ShellTest, AidOptionsReadTheirDefaultsForMissingOrBadValues) {
    struct Case {
        // nullptr leaves the keys unwritten, which differs from "" where the keys exist with an
        // empty value.
        const char* stored;  // nullptr: no value
        bool lastMove, targets, click, promotion, san;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, true, false, true, true, false},
        {"", true, false, true, true, false},
        {"True", true, false, true, true, false},
        {"2", true, false, true, true, false},
        {" 1 ", true, true, true, true, true},
        {"1", true, true, true, true, true},
        {"0", false, false, false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        // Cleared per case so the previous case's written values cannot leak into this one.
        ClearSettings();
        if (c.stored)
            for (const char* key : {"MarcarUltimoLance", "MostrarLancesPossiveis", "ClicarParaMover",
                                    "EscolherPromocao", "NotacaoAlgebrica"})
                WriteSetting(key, c.stored);
        // Started only after writing, so the form reads these values at startup.
        Start();
        const DisplaySettings& d = form->Session().Display();
        EXPECT_EQ(d.LastMoveMarked, c.lastMove);
        EXPECT_EQ(d.LegalTargetsShown, c.targets);
        EXPECT_EQ(d.ClickToMove, c.click);
        EXPECT_EQ(d.PromotionChoice, c.promotion);
        EXPECT_EQ(d.SanMoveList, c.san);
        // The display record must also reach the board widget and the dialog's check box, not just
        // the session.
        EXPECT_EQ(form->board->ShowLastMove(), c.lastMove);
        EXPECT_EQ(form->board->ShowLegalTargets(), c.targets);
        EXPECT_EQ(form->board->ClickToMove(), c.click);
        EXPECT_EQ(form->OptionsWindow()->clickToMoveCheck->isChecked(), c.click);
    }
}

TEST_F(ShellTest, AidOptionsAreTakenOverAndStoredByOk) {
    Start();
    WatchWrites();
    OptionsDialog& o = *form->OptionsWindow();
    o.show();
    // Each click toggles from the defaults: targets off to on, click-to-move on to off, SAN list
    // off to on.
    o.legalTargetsCheck->click();
    o.clickToMoveCheck->click();
    o.sanCheck->click();
    EXPECT_FALSE(form->board->ShowLegalTargets()) << "only OK takes the aids over";
    // Made while the dialog is still open, so switching to SAN on "OK" has to rewrite an existing
    // entry, giving "1. e4" instead of the coordinate form.
    form->board->MakeMove(E2, E4);
    o.okButton->click();
    EXPECT_TRUE(form->board->ShowLegalTargets());
    EXPECT_FALSE(form->board->ClickToMove());
    EXPECT_EQ(ListLines(), QStringList{"1. e4"});
    // The "?" default makes a missing key visible; the untouched last-move aid also reads "1" once
    // "OK" has run.
    EXPECT_EQ(ReadSetting("MostrarLancesPossiveis", "?"), "1");
    EXPECT_EQ(ReadSetting("ClicarParaMover", "?"), "0");
    EXPECT_EQ(ReadSetting("NotacaoAlgebrica", "?"), "1");
    EXPECT_EQ(ReadSetting("MarcarUltimoLance", "?"), "1");
}

// The computer plays black and replies after each player move; each wait allows up to 60 s for its
// search to finish.
TEST_F(ShellTest, TakeBackUndoesThePlayersMoveAndTheComputersReply) {
    Start();
    BoardWidget& b = *form->board;
    b.SetComputerPlaysWhite(false);
    b.NewGame();
    b.SetComputerPlaysBlack(true);
    ASSERT_TRUE(b.MakeMove(E2, E4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.WhiteToMove() && !b.Thinking(); }, 60000));
    ASSERT_TRUE(b.MakeMove(D2, D4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.WhiteToMove() && !b.Thinking(); }, 60000));
    // One list line per half-move, so two moves by each side give 4.
    ASSERT_EQ(ListLines().size(), 4);

    // One TakeBack removes both the reply and the player's move: d2-d4 is undone, and e4 from the
    // first move stays.
    ASSERT_TRUE(form->playerCommands->TakeBack());
    EXPECT_TRUE(b.WhiteToMove());
    EXPECT_EQ(b.Game().Board()[E4], 'P');
    EXPECT_EQ(b.Game().Board()[D2], 'P');
    EXPECT_EQ(ListLines().size(), 2) << "the undone moves are gone from the list";
    // The last-move mark goes back to the computer's first reply rather than being cleared.
    EXPECT_NE(b.LastMoveSquares().first, None) << "the computer's first reply is marked again";
    EXPECT_FALSE(b.Thinking());

    ASSERT_TRUE(form->playerCommands->TakeBack());
    EXPECT_EQ(b.Position(), std::string(InitialPosition));
    EXPECT_TRUE(ListLines().isEmpty());
    // At the initial position there is nothing to undo, and TakeBack returns false.
    EXPECT_FALSE(form->playerCommands->TakeBack()) << "nothing left to take back";

    // The player's move while the computer has not answered yet: only that move goes.
    b.SetSearchDepth(1);
    // Taken back before the computer replies, so only this move is removed.
    ASSERT_TRUE(b.MakeMove(G1, F3));
    form->playerCommands->TakeBack();
    EXPECT_EQ(b.Position(), std::string(InitialPosition));
    EXPECT_TRUE(b.WhiteToMove());
    // Waiting 300 ms shows the pending reply was cancelled rather than merely delayed.
    QTest::qWait(300);
    EXPECT_EQ(b.Position(), std::string(InitialPosition)) << "the computer does not move again";
}

TEST_F(ShellTest, TakeBackAndImportAreRefusedOnline) {
    Start();
    BoardWidget& b = *form->board;
    ASSERT_TRUE(b.MakeMove(E2, E4));
    // Online is set directly on the session state; all three commands then refuse, and the board
    // keeps e4.
    form->Session().State().OnlineActive = true;
    EXPECT_FALSE(form->playerCommands->TakeBack());
    EXPECT_EQ(form->statusLabel->text(), "Não no jogo on-line");
    EXPECT_FALSE(form->playerCommands->SetUpFenText(kStartFen));
    EXPECT_FALSE(form->playerCommands->ImportPgnText("1. e4 *"));
    EXPECT_EQ(b.Game().Board()[E4], 'P');
    // Cleared again so nothing after this line runs in online mode.
    form->Session().State().OnlineActive = false;
}

TEST_F(ShellTest, FlipTurnsTheViewOnly) {
    Start();
    BoardWidget& b = *form->board;
    const bool whiteOnTop = b.WhiteOnTop();
    // Flipping turns only the view; WhiteOnTop, the stored orientation, keeps its value, and a
    // second flip through Flip() restores it.
    form->playerCommands->flipButton->click();
    EXPECT_TRUE(b.Flipped());
    EXPECT_EQ(b.WhiteOnTop(), whiteOnTop);
    form->playerCommands->Flip();
    EXPECT_FALSE(b.Flipped());
}

TEST_F(ShellTest, PromotionChooserOfflineAndTheBoardsPieceOnline) {
    Start();
    BoardWidget& b = *form->board;
    int asked = 0;
    // Stands in for the promotion dialog: it counts calls, expects to be asked for white, and
    // answers a knight.
    form->playerCommands->ChoosePromotion = [&](bool white) {
        ++asked;
        EXPECT_TRUE(white);
        return 'N';
    };
    // White pawn on e7, black king on h8, white rook a2 and king a1, so e7-e8 is a promotion.
    const std::string position =
        Board({"       k", "    P   ", "        ", "        ", "        ", "        ", "R       ", "K       "});
    SetUpPosition(position, true, false, false);
    b.SetClickToMove(true);
    form->Session().Display().SanMoveList = true;
    // Click-to-move: a click on the pawn, then a click on the target square.
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, b.SquareRect(E7).center());
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, b.SquareRect(E8).center());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(b.Game().Board()[E8], 'N');
    // Lets queued events run before the move list is read.
    QTest::qWait(50);
    EXPECT_EQ(ListLines(), QStringList{"1. e8=N"}) << "the list names the chosen piece";
    form->Session().Display().SanMoveList = false;

    // Online the board's own promotion piece stays, and nobody is asked.
    SetUpPosition(position, true, false, false);
    form->Session().State().OnlineActive = true;
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, b.SquareRect(E7).center());
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, b.SquareRect(E8).center());
    form->Session().State().OnlineActive = false;
    EXPECT_EQ(asked, 1);
    // Online the chooser is not called (asked stays 1), and the board's own piece, a queen, is
    // placed.
    EXPECT_EQ(b.Game().Board()[E8], 'Q');
}

TEST_F(ShellTest, PgnExportedAndImportedThroughTheSession) {
    Start();
    BoardWidget& b = *form->board;
    SessionState& s = form->Session().State();
    s.LocalNick = "Rui";
    s.OpponentNick = "Bia";
    for (auto [from, to] : {std::pair{E2, E4}, {E7, E5}, {G1, F3}}) ASSERT_TRUE(b.MakeMove(from, to));

    QTemporaryDir dir;
    const QString path = dir.filePath("partida.pgn");
    QString suggested;
    // Records the suggested file name, built from the two nicks, and answers with the temporary
    // path.
    form->playerCommands->ChooseExportFile = [&](const QString& s) {
        suggested = s;
        return path;
    };
    form->playerCommands->ExportPgn();
    EXPECT_TRUE(suggested.endsWith("Rui x Bia.pgn")) << suggested.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[White \"Rui\"]"));
    EXPECT_TRUE(text.contains("[Black \"Bia\"]"));
    EXPECT_TRUE(text.contains("1. e4 e5 2. Nf3 *"));
    // Writing into a folder that does not exist fails and shows exactly one box.
    EXPECT_FALSE(form->playerCommands->ExportPgnTo(dir.filePath("no/such/folder/x.pgn")));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.startsWith("Não foi possível gravar"));

    // Back in, against the computer: the player takes the side to move (black) at the bottom.
    form->playerCommands->ChooseImportMode = [] { return std::optional(ImportMode::AgainstComputer); };
    b.NewGame();
    // After 1. e4 e5 2. Nf3 black is to move, so the player takes black and the computer white,
    // white is shown on top, and g1-f3 is marked.
    ASSERT_TRUE(form->playerCommands->ImportPgnText(text));
    EXPECT_EQ(b.Game().Board()[F3], 'N');
    EXPECT_FALSE(b.WhiteToMove());
    EXPECT_TRUE(b.ComputerPlaysWhite());
    EXPECT_FALSE(b.ComputerPlaysBlack());
    EXPECT_TRUE(b.WhiteOnTop());
    EXPECT_EQ(ListLines().size(), 3);
    EXPECT_EQ(b.LastMoveSquares(), std::make_pair(Square(G1), Square(F3)));

    // Between two players, with the file's names; a broken file changes nothing.
    form->playerCommands->ChooseImportMode = [] { return std::optional(ImportMode::TwoPlayers); };
    // After 4. O-O the white king stands on g1; the nicks come from the White and Black tags.
    const QString game = "[White \"Ana\"]\n[Black \"Lia\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. O-O Nf6 *\n";
    ASSERT_TRUE(form->playerCommands->ImportPgnText(game));
    EXPECT_EQ(b.Game().Board()[G1], 'K');
    EXPECT_FALSE(b.ComputerPlaysWhite() || b.ComputerPlaysBlack());
    EXPECT_EQ(s.LocalNick, "Ana");
    EXPECT_EQ(s.OpponentNick, "Lia");
    // A refused move: the moves before it are loaded and the box names it.
    ASSERT_TRUE(form->playerCommands->ImportPgnText("1. e4 e5 2. Ke3 *"));
    // Import still succeeds up to the refused move: the king on e1 cannot reach e3, so 1. e4 e5 is
    // loaded and white is to move.
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_TRUE(answerer.boxes[1].text.contains("Lance 2 ilegal: Ke3")) << answerer.boxes[1].text.toStdString();
    EXPECT_EQ(ListLines().size(), 2);
    EXPECT_TRUE(b.WhiteToMove());

    // Against the computer afterwards, the player is the player again, not the file's White.
    WriteSetting(keys::PlayerNameKey, "Teo");
    // The local nick now comes from the stored player name and the opponent's from the computer,
    // not from the earlier file's tags.
    form->playerCommands->ChooseImportMode = [] { return std::optional(ImportMode::AgainstComputer); };
    ASSERT_TRUE(form->playerCommands->ImportPgnText("1. e4 *"));
    EXPECT_EQ(s.LocalNick, "Teo");
    EXPECT_TRUE(s.OpponentNick.startsWith("CPU")) << s.OpponentNick.toStdString();
}

TEST_F(ShellTest, ExportKeepsTheRecordsNumberingTagsAndTheFreshGamesDate) {
    Start();
    BoardWidget& b = *form->board;
    form->playerCommands->ChooseImportMode = [] { return std::optional(ImportMode::TwoPlayers); };
    QString copied;
    form->playerCommands->SetClipboardText = [&](const QString& t) { copied = t; };
    QTemporaryDir dir;
    const QString path = dir.filePath("x.pgn");
    // Exports to the same path each time and returns the file's text, reading the latest state.
    auto exported = [&] {
        EXPECT_TRUE(form->playerCommands->ExportPgnTo(path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    };

    // A pasted position keeps its move number, side and clock in the copy and the export.
    const QString fen = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 17";
    // Black to move, halfmove clock 4, move 17: castling e8-g8 must be written as "17... O-O"
    // under a FEN tag that repeats the pasted position.
    ASSERT_TRUE(form->playerCommands->SetUpFenText(fen));
    form->playerCommands->CopyFen();
    EXPECT_EQ(copied, fen);
    ASSERT_TRUE(b.MakeMove(E8, G8));
    QString text = exported();
    EXPECT_TRUE(text.contains("[FEN \"" + fen + "\"]")) << text.toStdString();
    EXPECT_TRUE(text.contains("17... O-O *")) << text.toStdString();

    // An imported game's tags survive; a fresh game gets the date and the program's event.
    const QString game =
        "[Event \"Torneio\"]\n[Site \"Lisboa\"]\n[Date \"1999.05.01\"]\n[Round \"3\"]\n[White \"Ana\"]\n"
        "[Black \"Lia\"]\n[Result \"*\"]\n\n1. e4 e5 *\n";
    // Tags read from an imported game are kept and written again on export.
    ASSERT_TRUE(form->playerCommands->ImportPgnText(game));
    text = exported();
    for (const char* tag : {"[Event \"Torneio\"]", "[Site \"Lisboa\"]", "[Date \"1999.05.01\"]", "[Round \"3\"]",
                            "[White \"Ana\"]", "[Black \"Lia\"]"})
        EXPECT_TRUE(text.contains(tag)) << tag;
    // A restarted game drops the imported tags; being a two-player game, it gets today's date and
    // the two-player event.
    form->Session().RestartGame();
    text = exported();
    EXPECT_TRUE(text.contains("[Date \"" + QDate::currentDate().toString("yyyy.MM.dd") + "\"]")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Event \"Partida entre dois jogadores\"]")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Site \"Velmora\"]")) << text.toStdString();
}

TEST_F(ShellTest, ALoadedGameThatIsOverSaysHowItEnded) {
    Start();
    BoardWidget& b = *form->board;
    struct Case {
        const char* text;
        bool pgn;
        const char* status;
        QStringList lastLines;  // the end of the move list
    };
    // Each case gives the status text and the tail of the list: the mate and the draw append lines
    // after a blank one, while the unfinished game ends on its last move.
    const Case cases[] = {
        {"1. f3 e5 2. g4 Qh4# 0-1", true, "Xeque Mate!", {"", "Xeque Mate!"}},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, "Jogo empatado!",
         {"", "Jogo empatado", "Afogamento"}},
        {"1. f3 e5 2. g4 *", true, "Partida importada", {"2. G2-G4"}},
    };
    // Both import modes run every case, since either mode decides who moves next.
    for (const ImportMode mode : {ImportMode::AgainstComputer, ImportMode::TwoPlayers}) {
        form->playerCommands->ChooseImportMode = [mode] { return std::optional(mode); };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (mode == ImportMode::TwoPlayers ? " (two players)" : ""));
            ASSERT_TRUE(c.pgn ? form->playerCommands->ImportPgnText(c.text)
                              : form->playerCommands->SetUpFenText(c.text));
            EXPECT_EQ(form->statusLabel->text(), c.status);
            const QStringList lines = ListLines();
            ASSERT_GE(lines.size(), c.lastLines.size());
            EXPECT_EQ(lines.mid(lines.size() - c.lastLines.size()), c.lastLines) << lines.join(" | ").toStdString();
            QTest::qWait(50);
            // No search starts after loading: the finished games have no move left, and in the
            // unfinished one the player takes the side to move.
            EXPECT_FALSE(b.Thinking());
        }
    }
}

TEST_F(ShellTest, FenCopiedAndPasted) {
    Start();
    BoardWidget& b = *form->board;
    QString copied;
    form->playerCommands->SetClipboardText = [&](const QString& t) { copied = t; };
    form->playerCommands->CopyFen();
    // A fresh game copies as the standard start position and reports it in the status label.
    EXPECT_EQ(copied, kStartFen);
    EXPECT_EQ(form->statusLabel->text(), "FEN copiado");

    form->playerCommands->ChooseImportMode = [] { return std::optional(ImportMode::AgainstComputer); };
    // A trailing newline from the clipboard is accepted.
    form->playerCommands->ClipboardText = [] { return QString("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\n"); };
    form->playerCommands->PasteFen();
    EXPECT_EQ(b.Game().Board()[E2], 'P');
    EXPECT_FALSE(b.WhiteToMove());
    // Black is to move, so against the computer the player takes black and the computer white.
    EXPECT_TRUE(b.ComputerPlaysWhite());

    const std::string before = b.Position();
    // Empty text, text that is not a position, and a board without kings are each refused with one
    // box, and the position stays as it was.
    for (const char* bad : {"", "not a position", "8/8/8/8/8/8/8/8 w - - 0 1"}) {
        SCOPED_TRACE(bad);
        answerer.boxes.clear();
        EXPECT_FALSE(form->playerCommands->SetUpFenText(bad));
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_TRUE(answerer.boxes[0].text.startsWith("Não foi possível usar a posição."));
        EXPECT_EQ(b.Position(), before);
    }
    // The chooser cancelled: nothing happens.
    form->playerCommands->ChooseImportMode = [] { return std::optional<ImportMode>(); };
    // An empty optional from the chooser means cancel: even a valid position is refused and
    // nothing changes.
    EXPECT_FALSE(form->playerCommands->SetUpFenText(kStartFen));
    EXPECT_EQ(b.Position(), before);
}

}  // namespace
}  // namespace velmora::test
