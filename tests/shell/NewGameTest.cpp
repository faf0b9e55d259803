// NewGameTest.cpp - "JOGAR" in each mode, leaving the dialog, the port switch, the hidden switch.
#include "ImageButton.h"
#include "NewGameDialog.h"
#include "Settings.h"
#include "ShellFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace velmora::test {
namespace {

// The setting names written by every JOGAR, in this order. The cases below expect "T_J" in front
// of them, and the online cases expect a second "T_J" after them. A shown port field adds
// "PortaLocal" first.
const QStringList kCommonWrites = {"Nivel", "JogarComAsBrancas", "BrancasEmbaixo", "NickIP", "NickNet", "Jog1", "Jog2",
                                   "Edit3"};

// One row per mode. `mode` is 1-based and is clicked as modeButtons[mode - 1]. `fill` runs after
// that click, so it edits the chosen mode's panel. The rest is what Play is expected to leave:
// board sides, nicks, the ordered write names and whether the dialog hides.
struct ModeCase {
    const char* name;
    int mode;
    std::function<void(NewGameDialog&)> fill;
    bool whiteOnTop, computerWhite, computerBlack;  // the online modes leave the side as it was
    QString localNick, opponentNick;                // after the scoreboard has run
    QStringList writes;                             // names of the settings written, in order
    // Compared with !d.isVisible() after Play. It is false for the online modes, whose connection
    // window closes without a game here.
    bool dialogCloses;
};

// Each case starts from cleared settings and a fresh form that carries traces of an earlier game:
// computer on black, three wins, one move and some chat. The local modes (1 and 2) are expected to
// wipe these traces, while the online modes (3 and 4) keep them.
TEST_F(ShellTest, JogarLeavesEachModesBoardStateAndSettings) {
    // clang-format off
    const ModeCase cases[] = {
        {"computer, player white, white below", 1,
         [](NewGameDialog& d) {
             d.nameEdit->setText("Rui");
             // With index 5 the opponent is expected to read "CPU - Nível Master".
             d.levelCombo->setCurrentIndex(5);
         },
         false, false, true, "Rui", "CPU - Nível Master", QStringList{"T_J"} + kCommonWrites, true},
        {"computer, empty name, white on top", 1,
         [](NewGameDialog& d) {
             // A name of blanks falls back to "Jogador". A padded name such as " Ana " is kept as
             // typed, as JogarWritesTheDialogValues checks.
             d.nameEdit->setText("   ");
             d.whiteBelowCheck->setChecked(false);
             d.levelCombo->setCurrentIndex(2);
         },
         true, false, true, "Jogador", "CPU - Nível Intermediário", QStringList{"T_J"} + kCommonWrites, true},
        {"two players: white always below", 2,
         [](NewGameDialog& d) {
             // In two-player mode the unchecked box is expected to have no effect, so whiteOnTop
             // stays false.
             d.whiteBelowCheck->setChecked(false);
             // An empty white name stays empty: the expected LocalNick is "".
             d.whiteNameEdit->setText("");
             d.blackNameEdit->setText("Bia");
         },
         false, false, false, "", "Bia", QStringList{"T_J"} + kCommonWrites, true},
        {"matchmaking without the online windows", 3,
         [](NewGameDialog& d) {
             d.matchmakingNickEdit->setText("Nick Net");
             // Showing the field is what makes Play write "PortaLocal" ahead of "T_J" in this
             // case's expected list.
             d.TogglePortField();  // shows the port field
             d.portEdit->setText("2345");
         },
         true, false, true, "", "CPU - Nível Principiante",
         QStringList{"PortaLocal", "T_J"} + kCommonWrites + QStringList{"T_J"}, false},
        {"by IP without the online windows", 4, [](NewGameDialog& d) { d.ipNickEdit->setText("Zé"); },
         true, false, true, "", "CPU - Nível Principiante", QStringList{"T_J"} + kCommonWrites + QStringList{"T_J"},
         false},
    };
    // clang-format on
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are cleared before Start so each case's form reads the same stored values. The
        // online cases then expect "T_J" to read "1" despite writing it twice.
        ClearSettings();
        Start();
        NewGameDialog& d = *form->newGameDialog;
        form->board->SetComputerPlaysBlack(true);  // left over from an earlier game
        form->Session().State().LocalWins = 3;
        form->moveList->addItem("1. E2-E4");
        form->chatPanel->log->setPlainText("old chat");
        // The mode is clicked before `fill`, so the fields filled belong to that mode's panel.
        QTest::mouseClick(d.modeButtons[c.mode - 1], Qt::LeftButton);
        c.fill(d);
        d.show();
        // Writes are cleared and watched only now, so `names` holds just the writes made by Play.
        writes.clear();
        WatchWrites();
        d.Play();

        const BoardWidget& b = *form->board;
        const SessionState& s = form->Session().State();
        EXPECT_EQ(b.WhiteOnTop(), c.whiteOnTop);
        EXPECT_EQ(b.ComputerPlaysWhite(), c.computerWhite);
        EXPECT_EQ(b.ComputerPlaysBlack(), c.computerBlack);
        EXPECT_EQ(s.LocalNick, c.localNick);
        EXPECT_EQ(s.OpponentNick, c.opponentNick);
        QStringList names;
        for (const auto& w : writes) names << w.first;
        EXPECT_EQ(names, c.writes);
        // Modes 1 and 2 are played on this machine and start a new game at once.
        if (c.mode <= 2) {
            EXPECT_EQ(s.LocalWins, 0);
            EXPECT_EQ(s.OpponentWins, 0);
            EXPECT_TRUE(form->chatPanel->log->toPlainText().isEmpty());
            EXPECT_EQ(form->moveList->count(), 0);
            EXPECT_EQ(ReadSetting("T_J", ""), QString::number(c.mode));
        } else {
            // No connection was made: the earlier game goes on as it was, stored mode included.
            EXPECT_EQ(s.LocalWins, 3);
            EXPECT_EQ(form->chatPanel->log->toPlainText(), "old chat");
            EXPECT_EQ(form->moveList->count(), 1);
            EXPECT_EQ(ReadSetting("T_J", ""), "1");
        }
        EXPECT_EQ(d.isVisible(), !c.dialogCloses);
        // The turn timer is expected to run after Play in every mode, whether or not a game began.
        EXPECT_TRUE(form->scoreboard->turnTimer->isActive());
        EXPECT_FALSE(s.OnlineActive);
        EXPECT_FALSE(form->stepBackButton->isHidden());
        if (c.mode <= 2) {
            // The local board is 464 px inside a frame 466 px wide, one pixel on each side. The
            // online test expects 368 inside 370.
            EXPECT_EQ(form->boardFrame->geometry(), QRect(163, 98, 466, 466));
            EXPECT_EQ(form->board->geometry(), QRect(1, 1, 464, 464));
        } else {
            // The connection window closed without a game: the dialog stays.
            EXPECT_TRUE(answerer.boxes.empty());
            EXPECT_FALSE(s.ViaMatchmaking);
        }
        // The boxes are cleared and the form destroyed so the next case starts from a new window
        // and an empty answerer.
        answerer.boxes.clear();
        form.reset();
    }
}

// Level index 3 is stored as "Nivel" = "4" and gives a search depth of 4, so the stored level is
// the index plus one.
TEST_F(ShellTest, JogarWritesTheDialogValues) {
    Start();
    NewGameDialog& d = *form->newGameDialog;
    QTest::mouseClick(d.modeButtons[0], Qt::LeftButton);
    d.nameEdit->setText(" Ana ");
    d.levelCombo->setCurrentIndex(3);
    d.whiteBelowCheck->setChecked(true);
    d.Play();
    EXPECT_EQ(form->Session().State().LocalNick, " Ana ");  // a name is used as typed
    EXPECT_EQ(ReadSetting("Nivel", ""), "4");
    EXPECT_EQ(ReadSetting("JogarComAsBrancas", ""), "True");
    EXPECT_EQ(ReadSetting("BrancasEmbaixo", ""), "True");
    EXPECT_EQ(ReadSetting("Edit3", ""), " Ana ");
    // "Jog1" is written as "Jogador 1" even in the computer mode, where only the single name field
    // was filled.
    EXPECT_EQ(ReadSetting("Jog1", ""), "Jogador 1");
    EXPECT_EQ(form->statusLabel->text(), "Jogo iniciado");
    EXPECT_EQ(form->Session().State().GameStartTime, "10:05:30");
    EXPECT_EQ(form->board->SearchDepth(), 4);  // the opening moves are searched at the level
    EXPECT_EQ(form->scoreboard->upperName->text(), "Nível Experiente");
    EXPECT_EQ(form->scoreboard->lowerName->text(), " Ana ");
}

TEST_F(ShellTest, PlayingBlackTheComputerOpensAtOnce) {
    Start();
    NewGameDialog& d = *form->newGameDialog;
    QTest::mouseClick(d.modeButtons[0], Qt::LeftButton);
    // Unchecking "play white" gives white to the computer and puts white below, with the computer
    // in the lower seat.
    d.playWhiteCheck->setChecked(false);
    d.show();
    d.Play();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(form->board->ComputerPlaysWhite());
    EXPECT_FALSE(form->board->ComputerPlaysBlack());
    EXPECT_FALSE(form->board->WhiteOnTop());
    EXPECT_EQ(form->scoreboard->lowerSeat->text(), "CPU");
    EXPECT_EQ(form->scoreboard->upperName->text(), "Jogador");
    // The computer's first move arrives without a click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->moveList->count() == 1; }, 30000));
    EXPECT_FALSE(form->board->WhiteToMove());
}

// A fake connection stands in for the connection window. By IP (mode 4), the join radio decides
// the role: "Cliente" if checked, else "Servidor". Matchmaking (mode 3) leaves the role empty.
// Without agreed colours, the server plays white below and the client plays black with white on
// top. With agreed colours, LocalSide decides: 2 is black, so white goes on top, and 1 is white,
// so white stays below.
TEST_F(ShellTest, OnlineModesStartTheGameWhenTheConnectionWindowConnects) {
    struct Case {
        const char* name;
        int mode;
        bool joinGame;  // "Entrar no jogo"
        bool sidesAgreed;
        int localSide;
        bool whiteOnTop;
    };
    // clang-format off
    const Case cases[] = {
        {"created here: the server plays white", 4, false, false, 0, false},
        {"joined: the client plays black", 4, true, false, 0, true},
        {"agreed colours: local black", 3, false, true, 2, true},
        {"agreed colours: local white, although client", 4, true, true, 1, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Start();
        NewGameDialog& d = *form->newGameDialog;
        QTest::mouseClick(d.modeButtons[c.mode - 1], Qt::LeftButton);
        d.joinRadio->setChecked(c.joinGame);
        QString roleSeen;
        auto connect = [&] {
            roleSeen = form->Session().State().NetRole;
            form->Session().State().OnlineActive = true;
            form->Session().State().PeerSidesAgreed = c.sidesAgreed;
            form->Session().State().LocalSide = static_cast<LocalSide>(c.localSide);
        };
        // The fake hooks must be installed before Play, as Play calls them in place of a real
        // connection.
        form->Session().SetOnlinePlay(&online);
        online.onPlayByIp = connect;
        online.onMatchmaking = connect;
        d.show();
        d.Play();

        EXPECT_EQ(roleSeen, c.mode == 3 ? "" : (c.joinGame ? "Cliente" : "Servidor"));
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(form->board->WhiteOnTop(), c.whiteOnTop);
        // The board takes clicks only when the local player has white, since white moves first.
        EXPECT_EQ(form->boardFrame->isEnabled(), !c.whiteOnTop);  // white moves first
        EXPECT_EQ(form->boardFrame->geometry(), QRect(209, 90, 370, 370));
        EXPECT_EQ(form->board->geometry(), QRect(1, 1, 368, 368));
        EXPECT_FALSE(form->chatPanel->frame->isHidden());
        EXPECT_FALSE(form->sideMenus->onlinePanel->isHidden());
        EXPECT_TRUE(form->sideMenus->offlinePanel->isHidden());
        EXPECT_EQ(form->sideMenus->onlinePanel->geometry(), form->sideMenus->offlinePanel->geometry());
        EXPECT_TRUE(form->stepBackButton->isHidden());
        EXPECT_TRUE(form->stepForwardButton->isHidden());
        EXPECT_EQ(form->statusLabel->text(), "Jogo iniciado");
        EXPECT_EQ(form->scoreboard->upperSeat->text(), "Online");
        EXPECT_TRUE(player.Files().contains("alarme.wav"));
        // On the opponent's turn the reset request stays pending until the next hover.
        EXPECT_EQ(form->sideMenus->HoveredItem(), c.whiteOnTop ? 100 : 0);
        player.requests.clear();
        form.reset();
    }
}

TEST_F(ShellTest, LeavingTheDialog) {
    Start();
    NewGameDialog& d = *form->newGameDialog;
    WatchWrites();

    // Cancelar returns to the running game.
    d.OfferCancel(true);
    form->scoreboard->turnTimer->stop();
    d.show();
    d.Leave();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(form->scoreboard->turnTimer->isActive());
    EXPECT_TRUE(exitCodes.empty());

    // Sair ends the program with code 1 and writes nothing.
    d.OfferCancel(false);
    d.show();
    d.Leave();
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_TRUE(writes.empty());
    // Each Leave plays one click sound, hence two.
    EXPECT_EQ(player.Files(), (QStringList{"Click.wav", "Click.wav"}));

    // Escape is no way out.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.hide();
}

TEST_F(ShellTest, NewGameMenuItemOffersCancelarUnlessAnOnlineGameWasJustLeft) {
    Start();
    for (bool leftOnline : {false, true}) {
        // A just-left online game makes the menu offer "Sair"; otherwise it offers "Cancelar".
        // ShowNewGame resets the flag to false in both cases.
        form->Session().State().LeavingByChoice = leftOnline;
        QString caption;
        // The modal dialog is answered from inside: the caption is read, then the dialog is left
        // with Cancelar so ShowNewGame returns.
        answerer.onDialog = [&](QWidget* modal) {
            auto* d = qobject_cast<NewGameDialog*>(modal);
            ASSERT_NE(d, nullptr);
            caption = d->leaveButton->text();
            d->OfferCancel(true);
            d->Leave();
        };
        form->Session().ShowNewGame();
        EXPECT_EQ(caption, leftOnline ? "Sair" : "Cancelar");
        EXPECT_FALSE(form->Session().State().LeavingByChoice);
    }
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ShellTest, F5TogglesThePortFieldAndRemembersIt) {
    Start();
    NewGameDialog& d = *form->newGameDialog;
    // The port field starts hidden and holds "2001". Each F5 flips it and stores the new state as
    // "True" or "False" under "txtporta".
    EXPECT_TRUE(d.portEdit->isHidden());
    EXPECT_EQ(d.portEdit->text(), "2001");
    QTest::keyClick(d.matchmakingNickEdit, Qt::Key_F5);  // the dialog sees the key before the edit
    EXPECT_FALSE(d.portEdit->isHidden());
    EXPECT_FALSE(d.portLabel->isHidden());
    EXPECT_EQ(ReadSetting("txtporta", ""), "True");
    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_TRUE(d.portEdit->isHidden());
    EXPECT_EQ(ReadSetting("txtporta", ""), "False");

    // The form is destroyed before the settings are written, so the next Start reads both the
    // shown state and the port "3456".
    form.reset();
    WriteSetting("txtporta", "True");
    WriteSetting("PortaLocal", "3456");
    Start();
    EXPECT_FALSE(form->newGameDialog->portEdit->isHidden());
    EXPECT_EQ(form->newGameDialog->portEdit->text(), "3456");
}

TEST_F(ShellTest, ModeButtonsAndTheHiddenSwitch) {
    // A stored mode outside 1 to 4 is expected to open the dialog in mode 1.
    WriteSetting("T_J", "7");  // not a mode: the computer's panel
    Start();
    NewGameDialog& d = *form->newGameDialog;
    EXPECT_EQ(static_cast<int>(d.Mode()), 1);
    for (int mode : {3, 2, 4, 1}) {
        QTest::mouseClick(d.modeButtons[mode - 1], Qt::LeftButton);
        EXPECT_EQ(static_cast<int>(d.Mode()), mode);
        // The highlight sits at x 12, five pixels above the chosen button. Exactly one mode panel
        // is shown at a time.
        EXPECT_EQ(d.modeHighlight->pos(), QPoint(12, d.modeButtons[mode - 1]->y() - 5));
        int visible = 0;
        for (QWidget* panel : d.modePanels) visible += panel->isHidden() ? 0 : 1;
        EXPECT_EQ(visible, 1);
    }

    EXPECT_TRUE(d.announceIpMark->isHidden());
    // ToggleAnnounceIp flips the session flag, and its mark shows only while the flag is set.
    d.ToggleAnnounceIp();
    EXPECT_TRUE(form->Session().State().AnnounceLocalIp);
    EXPECT_FALSE(d.announceIpMark->isHidden());
    d.ToggleAnnounceIp();
    EXPECT_FALSE(form->Session().State().AnnounceLocalIp);
    EXPECT_TRUE(d.announceIpMark->isHidden());
}

}  // namespace
}  // namespace velmora::test
