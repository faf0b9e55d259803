// ReactionsTest.cpp - the main window's answers to the board: moves, captures, checks, mates,
// draws, refused drags, the time line, stepping through the game.
#include "PlayerCommands.h"
#include "ShellFixture.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace velmora::test {
namespace {

// Back-rank mates: white's rook a1-a8, or black's rook a8-a1.
const std::string kWhiteMates =
    Board({"       k", "      pp", "        ", "        ", "        ", "        ", "        ", "R     K "});
// The mirror of the white mate: black's rook on a8 drops to a1, where white's king on h1 is shut
// in by its own pawns on g2 and h2.
const std::string kBlackMates =
    Board({"r     k ", "        ", "        ", "        ", "        ", "        ", "      PP", "       K"});

// Only keeps each item of files that is also in wanted, in the order and with the repeats found in
// files. Comparing its result with wanted therefore checks the order of those sounds while
// ignoring any others.
QStringList Only(const QStringList& files, const QStringList& wanted) {
    QStringList kept;
    for (const QString& f : files)
        if (wanted.contains(f)) kept << f;
    return kept;
}

// For each seating, a mate must bring up exactly one result box naming the winner and hinting at
// Ctrl+E. It must also end the move list with the mate lines, add the win to the right side, and
// start the next game at once with the same sides.
TEST_F(ShellTest, MateAnnouncesTheWinnerCountsAndRestarts) {
    struct Case {
        const char* name;
        const std::string* position;
        bool whiteMoves, computerWhite, computerBlack;
        bool engineMoves;  // the computer finds the mate itself
        QString winnerText;
        int localWins, opponentWins;
    };
    // clang-format off
    const Case cases[] = {
        {"player (white) mates the computer", &kWhiteMates, true, false, true, false, "Rui Ganhou", 1, 0},
        {"player (black) mates the computer", &kBlackMates, false, true, false, false, "Rui Ganhou", 1, 0},
        {"two players: white is mated", &kBlackMates, false, false, false, false, "Bia Ganhou", 0, 1},
        {"two players: black is mated", &kWhiteMates, true, false, false, false, "Rui Ganhou", 1, 0},
        {"the computer (black) mates the player", &kBlackMates, false, false, true, true,
         "CPU - Nível Amador Ganhou", 0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are cleared and the form is rebuilt for each case, so the scores and sides of
        // one case do not carry over into the next.
        ClearSettings();
        Start();
        SessionState& s = form->Session().State();
        s.LocalNick = "Rui";
        s.OpponentNick = "Bia";
        s.Level = 2;
        // The expected time line "00:05:30" and the new start time "10:05:30" both follow from
        // this start time and the fixture clock.
        s.GameStartTime = "10:00:00";
        BoardWidget& b = *form->board;
        b.SetWhiteOnTop(false);
        // In the engine case the computer is left off black during setup, so no search starts
        // before the depth is set; it is switched on a few lines below.
        SetUpPosition(*c.position, c.whiteMoves, c.computerWhite, c.computerBlack && !c.engineMoves);
        const Square from = c.whiteMoves ? A1 : A8;
        const Square to = c.whiteMoves ? A8 : A1;
        if (c.engineMoves) {
            b.SetSearchDepth(3);
            b.SetComputerPlaysBlack(true);       // black to move: the computer starts searching
            form->Session().UpdateScoreboard();  // names the computer "CPU - Nível Amador"
            // The search runs through the event loop, so the test waits up to 60 seconds for the
            // result box to appear.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 60000));
        } else {
            form->Session().UpdateScoreboard();
            ASSERT_TRUE(b.MakeMove(from, to));
        }

        ASSERT_EQ(answerer.boxes.size(), 1u);
        const BoxSeen& box = answerer.boxes[0];
        // The winner's line comes first and is followed by a blank line before the rest of the
        // message.
        EXPECT_TRUE(box.text.startsWith(c.winnerText + "\n\n")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("Ctrl+E")) << box.text.toStdString();
        EXPECT_EQ(box.status, "Xeque Mate!");
        ASSERT_GE(box.list.size(), 4);
        EXPECT_EQ(box.list.mid(box.list.size() - 3), (QStringList{"", "Xeque Mate!", "Tempo: 00:05:30 hs"}));
        // Black's move is written without a number, behind 14 spaces, the layout that
        // MoveListColumns reads as the black column.
        EXPECT_TRUE(box.list.contains(c.whiteMoves ? "1. A1-A8" : "              A8-A1"));

        // The move sound must come before the mate sound, and the mate sound before the restart
        // click, whatever other sounds play in between.
        EXPECT_EQ(Only(player.Files(), {"PjdSom1.wav", "mate.wav", "Click.wav"}),
                  (QStringList{"PjdSom1.wav", "mate.wav", "Click.wav"}));
        // The first request is the move sound, played so that a missing file stays silent.
        EXPECT_EQ(player.requests.front().manner, SoundManner::SyncSilentWhenMissing);
        for (const SoundRequest& r : player.requests) {
            if (r.file == "Click.wav") {
                EXPECT_EQ(r.manner, SoundManner::Sync);  // the restart's click
            }
        }

        // The next game has begun: same players and sides, counters on the scoreboard. When
        // the computer plays white it may already have opened it.
        if (c.computerWhite) {
            // With the computer on white it may already have made its first move, so the list can
            // hold one line.
            EXPECT_LE(form->moveList->count(), 1);
        } else {
            EXPECT_EQ(form->statusLabel->text(), "Jogo Reiniciado");
            EXPECT_EQ(form->moveList->count(), 0);
            EXPECT_EQ(b.Position(), std::string(InitialPosition));
            EXPECT_TRUE(b.WhiteToMove());
        }
        EXPECT_EQ(b.ComputerPlaysWhite(), c.computerWhite);
        EXPECT_EQ(b.ComputerPlaysBlack(), c.computerBlack);
        EXPECT_EQ(s.LocalWins, c.localWins);
        EXPECT_EQ(s.OpponentWins, c.opponentWins);
        // White sits at the bottom here, so the lower seat belongs to the computer when it plays
        // white and shows the opponent's wins; in the other cases it shows the local player's
        // wins.
        EXPECT_EQ(form->scoreboard->lowerWins->text(), QString::number(c.computerWhite ? c.opponentWins : c.localWins));
        // The restart takes the current clock time as the new game's start time.
        EXPECT_EQ(s.GameStartTime, "10:05:30");
        EXPECT_TRUE(form->scoreboard->turnTimer->isActive());
        answerer.boxes.clear();
        player.requests.clear();
        if (c.computerWhite) b.SetComputerPlaysWhite(false);  // the computer would open the next game
        form.reset();
    }
}

TEST_F(ShellTest, OfflineDrawSaysWhyAndTheGameStaysAvailable) {
    Start();
    SessionState& s = form->Session().State();
    s.LocalWins = 2;
    s.GameStartTime = "09:59:00";
    // Qc2-c7 leaves the black king on a8 without a move: stalemate.
    SetUpPosition(
        Board({"k       ", "        ", " K      ", "        ", "        ", "        ", "  Q     ", "        "}), true,
        false, true);
    ASSERT_TRUE(form->board->MakeMove(C2, C7));

    // This reason must appear word for word after "Jogo empatado: " in the box.
    const QString stalemate = "afogamento, o rei não está em xeque e não há lance possível";
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.startsWith("Jogo empatado: " + stalemate + ".")) << answerer.boxes[0].text.toStdString();
    // The elapsed time is 00:06:30, running from 09:59:00 to the fixture clock's 10:05:30.
    EXPECT_EQ(answerer.boxes[0].list, (QStringList{"1. C2-C7", "", "Jogo empatado", "Afogamento", "Tempo: 00:06:30 hs"}));
    EXPECT_EQ(Only(player.Files(), {"PjdSom1.wav", "Empate.wav", "Click.wav"}),
              (QStringList{"PjdSom1.wav", "Empate.wav", "Click.wav"}));
    // The restart click is the last request, and it records the status as "Jogo empatado!", so it
    // plays before the label changes to "Jogo Reiniciado".
    const SoundRequest& restartClick = player.requests.back();
    EXPECT_EQ(restartClick.status, "Jogo empatado!");
    EXPECT_EQ(form->statusLabel->text(), "Jogo Reiniciado");
    EXPECT_EQ(form->moveList->count(), 0);
    // A draw adds nothing to either score.
    EXPECT_EQ(s.LocalWins, 2);
    EXPECT_EQ(s.OpponentWins, 0);

    // The drawn game is still what the export writes and what "Salvar" stores, until the next
    // game's first move.
    QTemporaryDir dir;
    const QString path = dir.filePath("empate.pgn");
    ASSERT_TRUE(form->playerCommands->ExportPgnTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[Result \"1/2-1/2\"]")) << text.toStdString();
    EXPECT_TRUE(text.contains("1. Qc7 1/2-1/2")) << text.toStdString();
    // Rank 7 is row 1 of the position string and file c is column 2, so index 10 must hold the
    // queen that moved to c7.
    EXPECT_EQ(form->Session().CurrentGame().position.at(1 * 8 + 2), QChar('Q'));
    // The computer is taken off black so that e4 gets no reply, which would add a second move to
    // the exported game.
    form->board->SetComputerPlaysBlack(false);
    ASSERT_TRUE(form->board->MakeMove(E2, E4));
    ASSERT_TRUE(form->playerCommands->ExportPgnTo(path));
    // The file is closed and opened again so that the rewritten file is read from its start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains("1. e4 *"));
    EXPECT_EQ(form->Session().CurrentGame().position.toStdString(), form->board->Position());
}

TEST_F(ShellTest, OnlineResultSwapsTheColoursAndTheScoreboardFollows) {
    struct Case {
        const char* name;
        std::string position;
        Square from, to;
        QStringList lastLines;
        int localWins;
    };
    // clang-format off
    const Case cases[] = {
        {"mate by the local player", kWhiteMates, A1, A8, {"", "Xeque Mate!", "Tempo: 00:05:30 hs"}, 1},
        {"stalemate", Board({"k       ", "        ", " K      ", "        ", "        ", "        ", "  Q     ",
                             "        "}),
         C2, C7, {"Jogo empatado", "Afogamento", "Tempo: 00:05:30 hs"}, 0},
    };
    // clang-format on
    auto shows = [](const QLabel* label, const QPixmap& picture) {
        // The pixmaps are compared as images, that is by their pixels.
        return label->pixmap().toImage() == picture.toImage();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Start();
        SessionState& s = form->Session().State();
        QStringList sent;
        form->Session().SetOnlinePlay(&online);
        // The online link is replaced by a recorder that keeps each outgoing move in the "Jogada"
        // message form, with the two squares as numbers.
        online.onSendMove = [&](int from, int to) { sent << QString("Jogada:>:>:%1(/)%2").arg(from).arg(to); };
        s.OnlineActive = true;
        s.LocalNick = "Ana";
        s.OpponentNick = "Rui";
        s.GameStartTime = "10:00:00";
        BoardWidget& b = *form->board;
        b.SetWhiteOnTop(false);  // the local player has white, at the bottom
        SetUpPosition(c.position, true, false, false);
        form->Session().SetLocalTurn(true);
        form->Session().UpdateScoreboard();
        // Precondition: the local player's white emblem is at the bottom before the move.
        ASSERT_TRUE(shows(form->scoreboard->lowerEmblem, form->scoreboard->whiteEmblem));

        ASSERT_TRUE(b.MakeMove(c.from, c.to));

        // Exactly one message must be sent, holding the move's two square numbers.
        EXPECT_EQ(sent, QStringList{QString("Jogada:>:>:%1(/)%2").arg(c.from).arg(c.to)});
        // Online, the result produces no message box.
        EXPECT_TRUE(answerer.boxes.empty());
        EXPECT_EQ(ListLines().mid(ListLines().size() - 3), c.lastLines);  // kept until the next move
        EXPECT_EQ(s.LocalWins, c.localWins);
        EXPECT_EQ(s.OpponentWins, 0);
        // Next game: the colours change sides, white (now on top, the peer) moves first.
        EXPECT_TRUE(b.WhiteOnTop());
        EXPECT_EQ(b.Position(), std::string(InitialPosition));
        EXPECT_FALSE(form->boardFrame->isEnabled());
        EXPECT_TRUE(form->isEnabled());
        EXPECT_TRUE(form->scoreboard->turnTimer->isActive());
        EXPECT_TRUE(shows(form->scoreboard->upperEmblem, form->scoreboard->whiteEmblem));
        EXPECT_TRUE(shows(form->scoreboard->lowerEmblem, form->scoreboard->blackEmblem));
        EXPECT_EQ(form->scoreboard->lowerWins->text(), QString::number(c.localWins));
        // The upper seat shows "Online" for the peer.
        EXPECT_EQ(form->scoreboard->upperSeat->text(), "Online");
        form.reset();
    }
}

TEST_F(ShellTest, EachMoveShowsTheTextOfItsLastEvent) {
    struct Case {
        const char* name;
        std::string position;
        Square from, to;
        QString status;
        QStringList sounds;  // after the move sound
    };
    // clang-format off
    const Case cases[] = {
        {"a quiet move", std::string(InitialPosition), E2, E4, "", {}},
        {"a capture", Board({"    k   ", "        ", "        ", "   p    ", "    P   ", "        ", "        ",
                             "    K   "}),
         E4, D5, "Captura!", {"Captura.wav"}},
        {"a capture that gives check", Board({"    k   ", "        ", "    p   ", "        ", "        ",
                                              "        ", "        ", "    R K "}),
         E1, E6, "Xeque!", {"Captura.wav", "Cheque.wav"}},
        {"a promotion", Board({"        ", "P       ", "       k", "        ", "        ", "        ",
                               "        ", "    K   "}),
         A7, A8, "Peão Promovido!", {"Bell.wav"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Start();
        SetUpPosition(c.position, true, false, false);
        // The label is set to some text first, so the quiet move proves the label is cleared to ""
        // rather than left as it was.
        form->statusLabel->setText("old text");
        ASSERT_TRUE(form->board->MakeMove(c.from, c.to));
        EXPECT_EQ(form->statusLabel->text(), c.status);
        // The move sound always comes first. A capture that gives check then adds the capture
        // sound followed by the check sound, while the status shows only the last event, "Xeque!".
        EXPECT_EQ(player.Files(), QStringList{"PjdSom1.wav"} + c.sounds);
        EXPECT_EQ(ListLines(), QStringList{QString("1. %1-%2")
                                               .arg(QString::fromStdString(SquareName(c.from)),
                                                    QString::fromStdString(SquareName(c.to)))});
        // The new line is selected, so the list follows the game.
        EXPECT_EQ(form->moveList->currentRow(), 0);  // the last line is selected
        player.requests.clear();
        form.reset();
    }
}

TEST_F(ShellTest, RefusedDragsExplainOnceThenSayNotAllowed) {
    struct Case {
        const char* name;
        bool droppedBefore;
        bool whiteToMove;
        QStringList statuses;  // after each of two refused drags
        QString box;           // the instructions, or nothing
    };
    const QString intro =
        "Para jogar, clique na peça, arraste para o local desejado e então solte\n\n"
        "Serão aceitos somente movimentos válidos";
    // clang-format off
    const Case cases[] = {
        {"first refusal of the run", false, true, {"Clique e arraste!", "Não permitido!"},
         "Suas peças são as Brancas\n\n" + intro},
        {"black to move", false, false, {"Clique e arraste!", "Não permitido!"}, "Suas peças são as Pretas\n\n" + intro},
        {"after a piece was dropped", true, true, {"Não permitido!", "Não permitido!"}, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Start();
        BoardWidget& b = *form->board;
        b.SetWhiteToMove(c.whiteToMove);
        // A drop at 0, 0 counts as a piece already dropped in this run, after which refusals no
        // longer show the instructions.
        if (c.droppedBefore) b.OnDragDrop(0, 0);
        QStringList statuses;
        for (int i = 0; i < 2; ++i) {
            // Two refusals in a row: only the first can explain; the second always says "Não
            // permitido!".
            b.Events().OnIllegalMove(E2);
            statuses << form->statusLabel->text();
        }
        EXPECT_EQ(statuses, c.statuses);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(answerer.boxes.empty());
        } else {
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_EQ(answerer.boxes[0].text, c.box);
            // The box records the status shown while it was open, so the status changes before the
            // instructions appear.
            EXPECT_EQ(answerer.boxes[0].status, "Clique e arraste!");
        }
        answerer.boxes.clear();
        form.reset();
    }
}

TEST_F(ShellTest, ElapsedTimeLine) {
    struct Case {
        QString start;
        QTime now;
        QString line;
    };
    // clang-format off
    const Case cases[] = {
        {"10:00:00", QTime(10, 5, 30), "Tempo: 00:05:30 hs"},
        {"23:59:00", QTime(0, 1, 30), "Tempo: 00:02:30 hs"},  // across midnight
        {"12:00:00", QTime(12, 0, 0), "Tempo: 00:00:00 hs"},
        {"", QTime(12, 0, 0), ""},
        {"meio-dia", QTime(12, 0, 0), ""},
    };
    // clang-format on
    Start();
    for (const Case& c : cases) {
        form->Session().State().GameStartTime = c.start;
        // The fixture clock stands in for the current time that ElapsedLine reads.
        clock = c.now;
        EXPECT_EQ(form->Session().ElapsedLine(), c.line) << c.start.toStdString();
    }
}

TEST_F(ShellTest, SteppingBackAndForwardRebuildsTheList) {
    Start();
    SetUpPosition(std::string(InitialPosition), true, false, false);
    BoardWidget& b = *form->board;
    ASSERT_TRUE(b.MakeMove(E2, E4));
    ASSERT_TRUE(b.MakeMove(E7, E5));
    const QStringList full = {"1. E2-E4", "              E7-E5"};
    EXPECT_EQ(ListLines(), full);
    player.requests.clear();

    // Stepping back leaves the list in full but clears its selection, and the status counts the
    // half-moves being reviewed.
    form->Session().StepBack();
    EXPECT_EQ(ListLines(), full);
    EXPECT_TRUE(form->moveList->selectedItems().isEmpty());
    EXPECT_FALSE(b.WhiteToMove());
    EXPECT_EQ(form->statusLabel->text(), "Revendo: 1 lance atrás");
    form->Session().StepBack();
    EXPECT_EQ(form->statusLabel->text(), "Revendo: 2 lances atrás");
    EXPECT_TRUE(b.WhiteToMove());
    EXPECT_EQ(b.Position(), std::string(InitialPosition));
    // The list is emptied so that the next step can only show lines rebuilt from the board's
    // history.
    form->moveList->clear();  // the list is rebuilt from the board's history
    form->Session().StepForward();
    EXPECT_EQ(ListLines(), full);
    EXPECT_TRUE(form->moveList->selectedItems().isEmpty());
    EXPECT_FALSE(b.WhiteToMove());
    // Three clicks were played, one for each step so far: two back and one forward.
    EXPECT_EQ(player.Files(), QStringList(3, "Click.wav"));
    EXPECT_EQ(form->statusLabel->text(), "Revendo: 1 lance atrás");
    form->Session().StepForward();
    EXPECT_EQ(form->statusLabel->text(), "Posição atual");

    // Online the buttons only click.
    form->Session().State().OnlineActive = true;
    const std::string shown = b.Position();
    const bool whiteShown = b.WhiteToMove();
    form->Session().StepBack();
    EXPECT_EQ(b.Position(), shown);
    EXPECT_EQ(b.WhiteToMove(), whiteShown);
}

TEST_F(ShellTest, RestartKeepsPlayersSidesAndScore) {
    Start();
    SessionState& s = form->Session().State();
    s.LocalWins = 1;
    s.OpponentWins = 2;
    SetUpPosition(std::string(InitialPosition), true, false, true);
    ASSERT_TRUE(form->board->MakeMove(E2, E4));
    // The engine's reply to e4 is stopped, and the frame is disabled, so the test can show that
    // RestartGame enables the frame again.
    form->board->StopThinking();
    form->boardFrame->setEnabled(false);
    form->Session().RestartGame();
    EXPECT_TRUE(form->boardFrame->isEnabled());
    EXPECT_EQ(form->board->Position(), std::string(InitialPosition));
    EXPECT_TRUE(form->board->ComputerPlaysBlack());
    EXPECT_EQ(form->statusLabel->text(), "Jogo Reiniciado");
    EXPECT_EQ(form->moveList->count(), 0);
    EXPECT_EQ(s.LocalWins, 1);
    EXPECT_EQ(s.OpponentWins, 2);
}

}  // namespace
}  // namespace velmora::test
