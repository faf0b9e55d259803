// NewGameTest.cpp - "JOGAR" in each mode, leaving the dialog, the port switch, the hidden switch.
#include "ImageCtl.h"
#include "ShellFixture.h"
#include "UnitFunc.h"
#include "UnitNovo.h"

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

const QStringList kCommonWrites = {"Nivel", "JogarComAsBrancas", "BrancasEmbaixo", "NickIP",
                                   "NickNet", "Jog1", "Jog2", "Edit3"};

struct ModeCase {
    const char* name;
    int mode;
    std::function<void(TFrmNovoJogo&)> fill;
    bool whiteOnTop, computerWhite, computerBlack;  // the online modes leave the side as it was
    QString localNick, opponentNick;  // after the scoreboard has run
    QStringList writes;               // names of the settings written, in order
    bool dialogCloses;
};

TEST_F(ShellTest, JogarLeavesEachModesBoardStateAndSettings) {
    const ModeCase cases[] = {
        {"computer, player white, white below", 1,
         [](TFrmNovoJogo& d) {
             d.Edit3->setText("Rui");
             d.ComboBox4->setCurrentIndex(5);
         },
         false, false, true, "Rui", "CPU - Nivel Master", QStringList{"T_J"} + kCommonWrites, true},
        {"computer, empty name, white on top", 1,
         [](TFrmNovoJogo& d) {
             d.Edit3->setText("   ");
             d.ChkBrancasembaixo->setChecked(false);
             d.ComboBox4->setCurrentIndex(2);
         },
         true, false, true, "Jogador", "CPU - Nivel Médio", QStringList{"T_J"} + kCommonWrites, true},
        {"two players: white always below", 2,
         [](TFrmNovoJogo& d) {
             d.ChkBrancasembaixo->setChecked(false);
             d.Edit1->setText("");
             d.Edit2->setText("Bia");
         },
         false, false, false, "", "Bia", QStringList{"T_J"} + kCommonWrites, true},
        {"matchmaking without the online windows", 3,
         [](TFrmNovoJogo& d) {
             d.EdNick2->setText("Nick Net");
             d.FormKeyDown(Qt::Key_F5);  // shows the port field
             d.TxtPorta->setText("2345");
         },
         true, false, false, "Nick Net", "", QStringList{"PortaLocal", "T_J"} + kCommonWrites, false},
        {"by IP without the online windows", 4, [](TFrmNovoJogo& d) { d.EdNick->setText("Zé"); },
         true, false, false, "Zé", "", QStringList{"T_J"} + kCommonWrites, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Start();
        TFrmNovoJogo& d = *form->FrmNovoJogo;
        form->ChessBrd1->SetComputerPlaysBlack(true);  // left over from an earlier game
        form->State().LocalWins = 3;
        form->ListBox1->addItem("1. E2-E4");
        form->Memo1->setPlainText("old chat");
        d.img1Click(d.img[c.mode - 1]);
        c.fill(d);
        d.show();
        writes.clear();
        WatchWrites();
        d.Label7Click();

        const TChessBrd& b = *form->ChessBrd1;
        const ShellState& s = form->State();
        EXPECT_EQ(b.WhiteOnTop(), c.whiteOnTop);
        EXPECT_EQ(b.ComputerPlaysWhite(), c.computerWhite);
        EXPECT_EQ(b.ComputerPlaysBlack(), c.computerBlack);
        EXPECT_EQ(s.LocalNick, c.localNick);
        EXPECT_EQ(s.OpponentNick, c.opponentNick);
        EXPECT_EQ(s.LocalWins, 0);
        EXPECT_EQ(s.OpponentWins, 0);
        EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
        EXPECT_EQ(form->ListBox1->count(), 0);
        QStringList names;
        for (const auto& w : writes) names << w.first;
        EXPECT_EQ(names, c.writes);
        EXPECT_EQ(ReadSetting("T_J", ""), QString::number(c.mode));
        EXPECT_EQ(d.isVisible(), !c.dialogCloses);
        EXPECT_TRUE(form->TimerPG->isActive());
        EXPECT_FALSE(s.OnlineActive);
        EXPECT_FALSE(form->SpeedButton4->isHidden());
        if (c.mode <= 2) {
            EXPECT_EQ(form->Panel1->geometry(), QRect(163, 98, 466, 466));
            EXPECT_EQ(form->ChessBrd1->geometry(), QRect(1, 1, 464, 464));
        } else {
            // No online windows in this build: the player is told so, and the dialog stays.
            ASSERT_EQ(answerer.boxes.size(), 1u);
            EXPECT_TRUE(answerer.boxes[0].text.contains("on-line"));
            EXPECT_EQ(s.ViaMatchmaking, c.mode == 3);
        }
        answerer.boxes.clear();
        form.reset();
    }
}

TEST_F(ShellTest, JogarWritesTheDialogValues) {
    Start();
    TFrmNovoJogo& d = *form->FrmNovoJogo;
    d.img1Click(d.img[0]);
    d.Edit3->setText(" Ana ");
    d.ComboBox4->setCurrentIndex(3);
    d.ChkBrancasembaixo->setChecked(true);
    d.Label7Click();
    EXPECT_EQ(form->State().LocalNick, " Ana ");  // a name is used as typed
    EXPECT_EQ(ReadSetting("Nivel", ""), "4");
    EXPECT_EQ(ReadSetting("JogarComAsBrancas", ""), "True");
    EXPECT_EQ(ReadSetting("BrancasEmbaixo", ""), "True");
    EXPECT_EQ(ReadSetting("Edit3", ""), " Ana ");
    EXPECT_EQ(ReadSetting("Jog1", ""), "Jogador 1");
    EXPECT_EQ(form->Label1->text(), "Jogo iniciado");
    EXPECT_EQ(form->State().GameStartTime, "10:05:30");
    EXPECT_EQ(form->ChessBrd1->SearchDepth(), 4);  // the opening moves are searched at the level
    EXPECT_EQ(form->LbNome_UP->text(), "Nivel Experiente");
    EXPECT_EQ(form->LbNome_Down->text(), " Ana ");
}

TEST_F(ShellTest, PlayingBlackTheComputerOpensAtOnce) {
    Start();
    TFrmNovoJogo& d = *form->FrmNovoJogo;
    d.img1Click(d.img[0]);
    d.ChkJogarcomasBrancas->setChecked(false);
    d.show();
    d.Label7Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(form->ChessBrd1->ComputerPlaysWhite());
    EXPECT_FALSE(form->ChessBrd1->ComputerPlaysBlack());
    EXPECT_FALSE(form->ChessBrd1->WhiteOnTop());
    EXPECT_EQ(form->LBST_Down->text(), "CPU");
    EXPECT_EQ(form->LbNome_UP->text(), "Jogador");
    // The computer's first move arrives without a click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ListBox1->count() == 1; }, 30000));
    EXPECT_FALSE(form->ChessBrd1->WhiteToMove());
}

TEST_F(ShellTest, OnlineModesStartTheGameWhenTheConnectionWindowConnects) {
    struct Case {
        const char* name;
        int mode;
        bool joinGame;       // "Entrar no jogo"
        bool sidesAgreed;
        int localSide;
        bool whiteOnTop;
    };
    const Case cases[] = {
        {"created here: the server plays white", 4, false, false, 0, false},
        {"joined: the client plays black", 4, true, false, 0, true},
        {"agreed colours: local black", 3, false, true, 2, true},
        {"agreed colours: local white, although client", 4, true, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        Start();
        TFrmNovoJogo& d = *form->FrmNovoJogo;
        d.img1Click(d.img[c.mode - 1]);
        d.RB2->setChecked(c.joinGame);
        QString roleSeen;
        auto connect = [&] {
            roleSeen = form->State().NetRole;
            form->State().OnlineActive = true;
            form->State().PeerSidesAgreed = c.sidesAgreed;
            form->State().LocalSide = c.localSide;
        };
        form->Hooks().ShowPlayByIp = connect;
        form->Hooks().ShowMatchmaking = connect;
        d.show();
        d.Label7Click();

        EXPECT_EQ(roleSeen, c.mode == 3 ? "" : (c.joinGame ? "Cliente" : "Servidor"));
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(form->ChessBrd1->WhiteOnTop(), c.whiteOnTop);
        EXPECT_EQ(form->Panel1->isEnabled(), !c.whiteOnTop);  // white moves first
        EXPECT_EQ(form->Panel1->geometry(), QRect(209, 90, 370, 370));
        EXPECT_EQ(form->ChessBrd1->geometry(), QRect(1, 1, 368, 368));
        EXPECT_FALSE(form->Panel5->isHidden());
        EXPECT_FALSE(form->Panel_Menu_Online->isHidden());
        EXPECT_TRUE(form->Panel_Menu_off->isHidden());
        EXPECT_EQ(form->Panel_Menu_Online->geometry(), form->Panel_Menu_off->geometry());
        EXPECT_TRUE(form->SpeedButton4->isHidden());
        EXPECT_TRUE(form->SpeedButton5->isHidden());
        EXPECT_EQ(form->Label1->text(), "Jogo iniciado");
        EXPECT_EQ(form->LBST_UP->text(), "Online");
        EXPECT_TRUE(player.Files().contains("alarme.wav"));
        // On the opponent's turn the reset request stays pending until the next hover.
        EXPECT_EQ(form->State().MenuHover, c.whiteOnTop ? 100 : 0);
        player.requests.clear();
        form.reset();
    }
}

TEST_F(ShellTest, LeavingTheDialog) {
    Start();
    TFrmNovoJogo& d = *form->FrmNovoJogo;
    WatchWrites();

    // Cancelar returns to the running game.
    d.Label8->setText("Cancelar");
    form->TimerPG->stop();
    d.show();
    d.Label8Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(form->TimerPG->isActive());
    EXPECT_TRUE(exitCodes.empty());

    // Sair ends the program with code 1 and writes nothing.
    d.Label8->setText("Sair");
    d.show();
    d.Label8Click();
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(player.Files(), (QStringList{"Click.wav", "Click.wav"}));

    // Escape is no way out.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.hide();
}

TEST_F(ShellTest, NewGameMenuItemOffersCancelarUnlessAnOnlineGameWasJustLeft) {
    Start();
    for (bool leftOnline : {false, true}) {
        form->State().LeavingByChoice = leftOnline;
        QString caption;
        answerer.onDialog = [&](QWidget* modal) {
            auto* d = qobject_cast<TFrmNovoJogo*>(modal);
            ASSERT_NE(d, nullptr);
            caption = d->Label8->text();
            d->Label8->setText("Cancelar");
            d->Label8Click();
        };
        form->img_menu_1Click();
        EXPECT_EQ(caption, leftOnline ? "Sair" : "Cancelar");
        EXPECT_FALSE(form->State().LeavingByChoice);
    }
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ShellTest, F5TogglesThePortFieldAndRemembersIt) {
    Start();
    TFrmNovoJogo& d = *form->FrmNovoJogo;
    EXPECT_TRUE(d.TxtPorta->isHidden());
    EXPECT_EQ(d.TxtPorta->text(), "2001");
    QTest::keyClick(d.EdNick2, Qt::Key_F5);  // the dialog sees the key before the edit
    EXPECT_FALSE(d.TxtPorta->isHidden());
    EXPECT_FALSE(d.LblPorta->isHidden());
    EXPECT_EQ(ReadSetting("txtporta", ""), "True");
    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_TRUE(d.TxtPorta->isHidden());
    EXPECT_EQ(ReadSetting("txtporta", ""), "False");

    form.reset();
    WriteSetting("txtporta", "True");
    WriteSetting("PortaLocal", "3456");
    Start();
    EXPECT_FALSE(form->FrmNovoJogo->TxtPorta->isHidden());
    EXPECT_EQ(form->FrmNovoJogo->TxtPorta->text(), "3456");
}

TEST_F(ShellTest, ModeButtonsAndTheHiddenSwitch) {
    WriteSetting("T_J", "7");  // not a mode: the computer's panel
    Start();
    TFrmNovoJogo& d = *form->FrmNovoJogo;
    EXPECT_EQ(d.ModeTab(), 1);
    for (int mode : {3, 2, 4, 1}) {
        d.img1Click(d.img[mode - 1]);
        EXPECT_EQ(d.ModeTab(), mode);
        EXPECT_EQ(d.SB->pos(), QPoint(12, d.img[mode - 1]->y() - 5));
        int visible = 0;
        for (QWidget* panel : d.SBn) visible += panel->isHidden() ? 0 : 1;
        EXPECT_EQ(visible, 1);
    }
    d.img1Click(d.Label15);  // any other sender moves the frame but selects nothing
    EXPECT_EQ(d.ModeTab(), 1);

    EXPECT_TRUE(d.Label15->isHidden());
    d.Image4DblClick();
    EXPECT_TRUE(form->State().AnnounceLocalIp);
    EXPECT_FALSE(d.Label15->isHidden());
    d.Image4DblClick();
    EXPECT_FALSE(form->State().AnnounceLocalIp);
    EXPECT_TRUE(d.Label15->isHidden());
}

}  // namespace
}  // namespace velmora::test
