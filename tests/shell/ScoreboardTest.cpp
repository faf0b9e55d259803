// ScoreboardTest.cpp - player panels for every seating, image menus with hover, skins, and the
// turn marker with the thinking indicator.
#include "ImageCtl.h"
#include "ShellFixture.h"
#include "UnitOPC.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>

namespace velmora::test {
namespace {

bool Shows(const QLabel* label, const QPixmap& picture) {
    return label->pixmap().toImage() == picture.toImage();
}

TEST_F(ShellTest, ScoreboardForEverySeating) {
    struct Case {
        const char* name;
        bool whiteOnTop, computerWhite, computerBlack, online;
        int level;
        QString stUp, stDown, nameUp, nameDown, ptUp, ptDown, opponentAfter;
        bool whiteEmblemOnTop;
    };
    // LocalNick "Ana", OpponentNick "Rui", LocalWins 1, OpponentWins 2 in every case.
    const Case cases[] = {
        {"computer black on top, level 6", false, false, true, false, 6, "CPU", "", "Nivel Master", "Ana", "2", "1",
         "CPU - Nivel Master", false},
        {"computer black below (white on top)", true, false, true, false, 3, "", "CPU", "Ana", "Nivel Médio", "1", "2",
         "CPU - Nivel Médio", true},
        {"computer white below: the player has black, white below", false, true, false, false, 1, "", "CPU", "Ana",
         "Nivel Principiante", "1", "2", "CPU - Nivel Principiante", false},
        {"computer white on top", true, true, false, false, 5, "CPU", "", "Nivel Profissional", "Ana", "2", "1",
         "CPU - Nivel Profissional", true},
        {"level outside 1..6 keeps the old name", false, false, true, false, 0, "CPU", "", "old", "Ana", "2", "1",
         "CPU - old", false},
        {"two players", false, false, false, false, 2, "", "", "Rui", "Ana", "2", "1", "Rui", false},
        {"online", true, false, false, true, 2, "Online", "", "Rui", "Ana", "2", "1", "Rui", true},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellState& s = form->State();
        s.LocalNick = "Ana";
        s.OpponentNick = "Rui";
        s.LocalWins = 1;
        s.OpponentWins = 2;
        s.Level = c.level;
        s.OnlineActive = c.online;
        // What an earlier computer game left in the labels.
        form->LBST_UP->setText("CPU");
        form->LBST_Down->setText("CPU");
        form->LbNome_UP->setText("old");
        form->LbNome_Down->setText("old");
        TChessBrd& b = *form->ChessBrd1;
        b.SetComputerPlaysWhite(false);
        b.SetComputerPlaysBlack(false);
        b.SetWhiteOnTop(c.whiteOnTop);
        b.SetWhiteToMove(!c.computerWhite);  // keep the engine from starting
        b.SetComputerPlaysWhite(c.computerWhite);
        b.SetComputerPlaysBlack(c.computerBlack);
        b.SetWhiteToMove(!c.computerWhite);
        form->ExibePlacar();
        EXPECT_EQ(form->LBST_UP->text(), c.stUp);
        EXPECT_EQ(form->LBST_Down->text(), c.stDown);
        EXPECT_EQ(form->LbNome_UP->text(), c.nameUp);
        EXPECT_EQ(form->LbNome_Down->text(), c.nameDown);
        EXPECT_EQ(form->LBPT_UP->text(), c.ptUp);
        EXPECT_EQ(form->LBPT_Down->text(), c.ptDown);
        EXPECT_EQ(s.OpponentNick, c.opponentAfter);
        EXPECT_TRUE(Shows(form->Img_UP, c.whiteEmblemOnTop ? form->ImgBranca : form->ImgPreta));
        EXPECT_TRUE(Shows(form->Img_Down, c.whiteEmblemOnTop ? form->ImgPreta : form->ImgBranca));
    }
}

TEST_F(ShellTest, NamesAreShownAsPlainText) {
    Start();
    form->State().LocalNick = "<b>Ana</b>";
    form->State().OpponentNick = "<img src=x>";
    form->ExibePlacar();
    for (const QLabel* label : {form->LbNome_UP, form->LbNome_Down, form->LBST_UP, form->LBPT_UP, form->Label1})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(form->LbNome_Down->text(), "<b>Ana</b>");

    // The winner's name in the result box.
    answerer.boxes.clear();
    form->ShowMessage("<i>x</i> Ganhou");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "<i>x</i> Ganhou");
    EXPECT_EQ(answerer.boxes[0].format, Qt::PlainText);
}

TEST_F(ShellTest, OfflineMenuHover) {
    Start();
    auto pictures = [&] {
        QString shown;
        for (int i = 0; i < 6; ++i)
            shown += Shows(form->img_menu[i], form->img_menu_b[i]) ? 'b'
                     : Shows(form->img_menu[i], form->img_menu_a[i]) ? 'a' : '?';
        return shown;
    };
    // The stand-in pictures of a build without artwork are all alike; make them tell apart.
    for (int i = 0; i < 6; ++i) {
        form->img_menu_b[i] = QPixmap(form->img_menu_a[i].size());
        form->img_menu_b[i].fill(QColor(200, 20 * i, 0));
        form->img_menu_a[i].fill(QColor(10, 20 * i, 90));
    }
    form->AjeitaMenuOff(100);
    EXPECT_EQ(pictures(), "aaaaaa");
    emit form->img_menu[0]->MouseMove();
    EXPECT_EQ(pictures(), "baaaaa");
    emit form->img_menu[1]->MouseMove();  // the first item gets its picture back first
    EXPECT_EQ(pictures(), "abaaaa");
    EXPECT_EQ(form->State().MenuHover, 2);
    emit form->img_menu[5]->MouseMove();
    EXPECT_EQ(pictures(), "aaaaab");
    emit form->Image2->MouseMove();  // the background clears the hover
    EXPECT_EQ(pictures(), "aaaaaa");
    EXPECT_EQ(form->State().MenuHover, 0);
}

TEST_F(ShellTest, OnlineMenuHoverOnlyOnTheLocalTurn) {
    Start();
    for (int i = 0; i < 3; ++i) {
        form->Img_Menu_Online_b[i] = QPixmap(form->Img_Menu_Online_a[i].size());
        form->Img_Menu_Online_b[i].fill(QColor(200, 40 * i, 0));
        form->Img_Menu_Online_a[i].fill(QColor(10, 40 * i, 90));
        if (i < 2) {
            form->Img_Menu_Online_disabled[i] = QPixmap(form->Img_Menu_Online_a[i].size());
            form->Img_Menu_Online_disabled[i].fill(QColor(60, 60, 60 + i));
        }
    }
    auto pictures = [&] {
        QString shown;
        for (int i = 0; i < 3; ++i) {
            const QLabel* item = form->Img_Menu_Online[i];
            shown += Shows(item, form->Img_Menu_Online_b[i])                 ? 'b'
                     : Shows(item, form->Img_Menu_Online_a[i])               ? 'a'
                     : i < 2 && Shows(item, form->Img_Menu_Online_disabled[i]) ? 'd'
                                                                             : '?';
        }
        return shown;
    };
    form->State().OnlineActive = true;
    form->HabilitaObj(true);
    form->AjeitaMenuOnline(100);
    EXPECT_EQ(pictures(), "aaa");
    emit form->Img_Menu_Online[0]->MouseMove();
    EXPECT_EQ(pictures(), "baa");
    emit form->Img_Menu_Online[1]->MouseMove();
    EXPECT_EQ(pictures(), "aba");
    emit form->Image2->MouseMove();
    EXPECT_EQ(pictures(), "aaa");

    // The opponent's turn: resign and draw are disabled and do not light up.
    form->HabilitaObj(false);
    EXPECT_EQ(pictures(), "dda");
    emit form->Img_Menu_Online[0]->MouseMove();
    emit form->Img_Menu_Online[1]->MouseMove();
    EXPECT_EQ(pictures(), "dda");
    emit form->Img_Menu_Online[2]->MouseMove();
    EXPECT_EQ(pictures(), "dda");  // with the board disabled even "leave" keeps its picture
    EXPECT_EQ(form->State().MenuHover, 3);
    form->HabilitaObj(true);
    EXPECT_EQ(pictures(), "aaa");
}

TEST_F(ShellTest, OptionsItemDoesNothingOnline) {
    Start();
    form->State().OnlineActive = true;
    form->img_menu_3Click();
    EXPECT_TRUE(player.requests.empty());
    EXPECT_FALSE(form->FrmOpc->isVisible());
}

TEST_F(ShellTest, SkinsSetTheSquareTextures) {
    Start();
    struct Case {
        int n;
        const QPixmap* light;
        const QPixmap* dark;
    };
    form->bb1 = QPixmap(41, 41);
    form->bb1.fill(Qt::red);
    form->bb2 = QPixmap(41, 41);
    form->bb2.fill(Qt::darkRed);
    form->bc1 = QPixmap(41, 41);
    form->bc1.fill(Qt::green);
    form->bc2 = QPixmap(41, 41);
    form->bc2.fill(Qt::darkGreen);
    form->ba1 = QPixmap(41, 41);
    form->ba1.fill(Qt::blue);
    form->ba2 = QPixmap(41, 41);
    form->ba2.fill(Qt::darkBlue);
    const Case cases[] = {{0, &form->bb1, &form->bb2}, {1, &form->bc1, &form->bc2}, {2, &form->ba1, &form->ba2},
                          {3, &form->ba1, &form->ba2}, {0, &form->bb1, &form->bb2}, {7, &form->bb1, &form->bb2},
                          {-1, &form->bb1, &form->bb2}};
    for (const Case& c : cases) {
        form->AplicaSkin(c.n);
        EXPECT_EQ(form->ChessBrd1->SquareLight().pixel(0, 0), c.light->toImage().pixel(0, 0)) << c.n;
        EXPECT_EQ(form->ChessBrd1->SquareDark().pixel(0, 0), c.dark->toImage().pixel(0, 0)) << c.n;
    }
}

TEST_F(ShellTest, TurnMarkerAndThinkingIndicator) {
    Start();
    form->TimerPG->stop();
    TChessBrd& b = *form->ChessBrd1;
    b.SetWhiteOnTop(false);
    SetUpPosition(std::string(InitialPosition), true, false, true);
    b.SetWhiteToMove(false);  // the engine stays halted

    // Black (on top) is to move and the computer plays it: the upper shape bounces on its track.
    int lowest = 1000, highest = -1000;
    for (int tick = 0; tick < 60; ++tick) {
        form->TimerPGTimer();
        lowest = std::min(lowest, form->PgRemoto->x());
        highest = std::max(highest, form->PgRemoto->x());
    }
    EXPECT_FALSE(form->ImgVez2->isHidden());
    EXPECT_TRUE(form->ImgVez1->isHidden());
    EXPECT_FALSE(form->PgRemoto->isHidden());
    EXPECT_TRUE(form->PgLocal->isHidden());
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, form->SBRemoto->width() - form->PgRemoto->width());

    // White to move with white on top: the marker is on top again; nobody thinks for white.
    b.SetComputerPlaysBlack(false);
    b.SetWhiteOnTop(true);
    b.SetWhiteToMove(true);
    form->TimerPGTimer();
    EXPECT_FALSE(form->ImgVez2->isHidden());
    EXPECT_TRUE(form->PgRemoto->isHidden());
    EXPECT_TRUE(form->PgLocal->isHidden());
    b.SetWhiteOnTop(false);
    form->TimerPGTimer();
    EXPECT_FALSE(form->ImgVez1->isHidden());
    EXPECT_TRUE(form->ImgVez2->isHidden());
}

}  // namespace
}  // namespace velmora::test
