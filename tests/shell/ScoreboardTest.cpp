// ScoreboardTest.cpp - player panels for every seating, image menus with hover, skins, and the
// turn marker with the thinking indicator.
#include "ImageButton.h"
#include "OptionsDialog.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>

namespace velmora::test {
namespace {

// Compares a label's pixmap with a picture pixel by pixel, the only way the menus here can tell
// which picture an item shows.
bool Shows(const QLabel* label, const QPixmap& picture) { return label->pixmap().toImage() == picture.toImage(); }

// One form is used for all seatings. The labels are reset before each case, so each case must
// prove what UpdateScoreboard writes over them or clears.
TEST_F(ShellTest, ScoreboardForEverySeating) {
    struct Case {
        const char* name;
        bool whiteOnTop, computerWhite, computerBlack, online;
        int level;
        QString stUp, stDown, nameUp, nameDown, ptUp, ptDown, opponentAfter;
        bool whiteEmblemOnTop;
    };
    // LocalNick "Ana", OpponentNick "Rui", LocalWins 1, OpponentWins 2 in every case.
    // clang-format off
    const Case cases[] = {
        {"computer black on top, level 6", false, false, true, false, 6, "CPU", "", "Nível Master", "Ana", "2", "1",
         "CPU - Nível Master", false},
        {"computer black below (white on top)", true, false, true, false, 3, "", "CPU", "Ana", "Nível Intermediário", "1", "2",
         "CPU - Nível Intermediário", true},
        {"computer white below: the player has black, white below", false, true, false, false, 1, "", "CPU", "Ana",
         "Nível Principiante", "1", "2", "CPU - Nível Principiante", false},
        {"computer white on top", true, true, false, false, 5, "CPU", "", "Nível Profissional", "Ana", "2", "1",
         "CPU - Nível Profissional", true},
        {"level outside 1..6 keeps the old name", false, false, true, false, 0, "CPU", "", "old", "Ana", "2", "1",
         "CPU - old", false},
        {"two players", false, false, false, false, 2, "", "", "Rui", "Ana", "2", "1", "Rui", false},
        {"online", true, false, false, true, 2, "Online", "", "Rui", "Ana", "2", "1", "Rui", true},
    };
    // clang-format on
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionState& s = form->Session().State();
        s.LocalNick = "Ana";
        s.OpponentNick = "Rui";
        s.LocalWins = 1;
        s.OpponentWins = 2;
        s.Level = c.level;
        s.OnlineActive = c.online;
        // What an earlier computer game left in the labels.
        form->scoreboard->upperSeat->setText("CPU");
        form->scoreboard->lowerSeat->setText("CPU");
        form->scoreboard->upperName->setText("old");
        form->scoreboard->lowerName->setText("old");
        BoardWidget& b = *form->board;
        // Both computer flags are cleared before the sides are changed, so that no side is left as
        // the computer's from the case before.
        b.SetComputerPlaysWhite(false);
        b.SetComputerPlaysBlack(false);
        b.SetWhiteOnTop(c.whiteOnTop);
        b.SetWhiteToMove(!c.computerWhite);  // keep the engine from starting
        b.SetComputerPlaysWhite(c.computerWhite);
        b.SetComputerPlaysBlack(c.computerBlack);
        b.SetWhiteToMove(!c.computerWhite);
        form->Session().UpdateScoreboard();
        EXPECT_EQ(form->scoreboard->upperSeat->text(), c.stUp);
        EXPECT_EQ(form->scoreboard->lowerSeat->text(), c.stDown);
        EXPECT_EQ(form->scoreboard->upperName->text(), c.nameUp);
        EXPECT_EQ(form->scoreboard->lowerName->text(), c.nameDown);
        EXPECT_EQ(form->scoreboard->upperWins->text(), c.ptUp);
        EXPECT_EQ(form->scoreboard->lowerWins->text(), c.ptDown);
        // In computer games OpponentNick is rewritten as "CPU - " plus the name shown, for example
        // "CPU - Nível Master" at level 6. In two-player and online games it keeps the nick.
        EXPECT_EQ(s.OpponentNick, c.opponentAfter);
        // The white emblem sits on top exactly when white is on top, whoever plays it.
        EXPECT_TRUE(Shows(form->scoreboard->upperEmblem,
                          c.whiteEmblemOnTop ? form->scoreboard->whiteEmblem : form->scoreboard->blackEmblem));
        EXPECT_TRUE(Shows(form->scoreboard->lowerEmblem,
                          c.whiteEmblemOnTop ? form->scoreboard->blackEmblem : form->scoreboard->whiteEmblem));
    }
}

TEST_F(ShellTest, NamesAreShownAsPlainText) {
    Start();
    form->Session().State().LocalNick = "<b>Ana</b>";
    form->Session().State().OpponentNick = "<img src=x>";
    form->Session().UpdateScoreboard();
    // Every label that can carry a nick is plain text, so markup typed into a nick is shown as
    // characters.
    for (const QLabel* label : {form->scoreboard->upperName, form->scoreboard->lowerName, form->scoreboard->upperSeat,
                                form->scoreboard->upperWins, form->statusLabel})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(form->scoreboard->lowerName->text(), "<b>Ana</b>");

    // The winner's name in the result box.
    answerer.boxes.clear();
    // The result box must show the winner's name as typed too, not as markup.
    form->Session().ShowMessage("<i>x</i> Ganhou");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "<i>x</i> Ganhou");
    EXPECT_EQ(answerer.boxes[0].format, Qt::PlainText);
}

TEST_F(ShellTest, OfflineMenuHover) {
    Start();
    // Builds one letter for each item: 'b' for its hover picture, 'a' for its normal picture, '?'
    // for neither.
    auto pictures = [&] {
        QString shown;
        for (int i = 0; i < 6; ++i)
            shown += Shows(form->sideMenus->offlineItems[i], form->sideMenus->offlineHover[i])    ? 'b'
                     : Shows(form->sideMenus->offlineItems[i], form->sideMenus->offlineNormal[i]) ? 'a'
                                                                                                  : '?';
        return shown;
    };
    // The stand-in pictures of a build without artwork are all alike; make them tell apart.
    for (int i = 0; i < 6; ++i) {
        form->sideMenus->offlineHover[i] = QPixmap(form->sideMenus->offlineNormal[i].size());
        form->sideMenus->offlineHover[i].fill(QColor(200, 20 * i, 0));
        form->sideMenus->offlineNormal[i].fill(QColor(10, 20 * i, 90));
    }
    // HoverOffline(100) leaves all six items at their normal pictures.
    form->sideMenus->HoverOffline(100);
    EXPECT_EQ(pictures(), "aaaaaa");
    emit form->sideMenus->offlineItems[0]->Hovered();
    EXPECT_EQ(pictures(), "baaaaa");
    emit form->sideMenus->offlineItems[1]->Hovered();  // the first item gets its picture back first
    EXPECT_EQ(pictures(), "abaaaa");
    // HoveredItem counts from 1, so the second item gives 2; 0 means no item, as after the
    // background hover below.
    EXPECT_EQ(form->sideMenus->HoveredItem(), 2);
    emit form->sideMenus->offlineItems[5]->Hovered();
    EXPECT_EQ(pictures(), "aaaaab");
    emit form->skin->Hovered();  // the background clears the hover
    EXPECT_EQ(pictures(), "aaaaaa");
    EXPECT_EQ(form->sideMenus->HoveredItem(), 0);
}

TEST_F(ShellTest, OnlineMenuHoverOnlyOnTheLocalTurn) {
    Start();
    // Only the first two online items get a dimmed picture, the ones that are disabled on the
    // opponent's turn.
    for (int i = 0; i < 3; ++i) {
        form->sideMenus->onlineHover[i] = QPixmap(form->sideMenus->onlineNormal[i].size());
        form->sideMenus->onlineHover[i].fill(QColor(200, 40 * i, 0));
        form->sideMenus->onlineNormal[i].fill(QColor(10, 40 * i, 90));
        if (i < 2) {
            form->sideMenus->onlineDimmed[i] = QPixmap(form->sideMenus->onlineNormal[i].size());
            form->sideMenus->onlineDimmed[i].fill(QColor(60, 60, 60 + i));
        }
    }
    auto pictures = [&] {
        QString shown;
        for (int i = 0; i < 3; ++i) {
            const QLabel* item = form->sideMenus->onlineItems[i];
            shown += Shows(item, form->sideMenus->onlineHover[i])             ? 'b'
                     : Shows(item, form->sideMenus->onlineNormal[i])          ? 'a'
                     : i < 2 && Shows(item, form->sideMenus->onlineDimmed[i]) ? 'd'
                                                                              : '?';
        }
        return shown;
    };
    form->Session().State().OnlineActive = true;
    form->Session().SetLocalTurn(true);
    form->sideMenus->HoverOnline(100);
    EXPECT_EQ(pictures(), "aaa");
    emit form->sideMenus->onlineItems[0]->Hovered();
    EXPECT_EQ(pictures(), "baa");
    emit form->sideMenus->onlineItems[1]->Hovered();
    EXPECT_EQ(pictures(), "aba");
    emit form->skin->Hovered();
    EXPECT_EQ(pictures(), "aaa");
    // Leaving the menu ends the hover too, also for a box opening over it after a click (the
    // pointer may then come back over anything), and while the online game is being ended.
    form->Session().ApplyLayout();
    for (bool stillActive : {true, false}) {
        emit form->sideMenus->onlineItems[0]->Hovered();
        EXPECT_EQ(pictures(), "baa");
        form->Session().State().OnlineActive = stillActive;
        // A Leave event sent straight to the panel acts as the pointer leaving the menu.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form->sideMenus->onlinePanel, &leave);
        EXPECT_EQ(pictures(), "aaa") << stillActive;
        // The flag is set again before the next pass, so each pass starts from an active online
        // game.
        form->Session().State().OnlineActive = true;
    }

    // The opponent's turn: resign and draw are disabled and do not light up.
    form->Session().SetLocalTurn(false);
    // On the opponent's turn the first two items switch to their dimmed pictures without any
    // hover.
    EXPECT_EQ(pictures(), "dda");
    emit form->sideMenus->onlineItems[0]->Hovered();
    emit form->sideMenus->onlineItems[1]->Hovered();
    EXPECT_EQ(pictures(), "dda");
    emit form->sideMenus->onlineItems[2]->Hovered();
    EXPECT_EQ(pictures(), "dda");  // with the board disabled even "leave" keeps its picture
    // The hovered item is still recorded as 3, though the third item's picture does not change.
    EXPECT_EQ(form->sideMenus->HoveredItem(), 3);
    form->Session().SetLocalTurn(true);
    // Giving the turn back restores every item to its normal picture.
    EXPECT_EQ(pictures(), "aaa");
}

TEST_F(ShellTest, OptionsItemDoesNothingOnline) {
    Start();
    form->Session().State().OnlineActive = true;
    form->ShowOptions();
    // Online the options item plays no sound and opens no window.
    EXPECT_TRUE(player.requests.empty());
    EXPECT_FALSE(form->OptionsWindow()->isVisible());
}

TEST_F(ShellTest, SkinsSetTheSquareTextures) {
    Start();
    // The three pairs are the program's own pictures.
    const char* const names[3] = {"bb", "bc", "ba"};
    for (int i = 0; i < 3; ++i)
        for (int n = 1; n <= 2; ++n) {
            // Each pair is read from the resource ":/images/<name><n>.png", with 1 as the light
            // square and 2 as the dark. Both sides are converted to RGB32 so that differences in
            // pixel format do not count.
            const QImage expected = QImage(QString(":/images/%1%2.png").arg(QLatin1String(names[i])).arg(n));
            const QPixmap& loaded = n == 1 ? form->squareTextures[i].light : form->squareTextures[i].dark;
            ASSERT_FALSE(expected.isNull());
            EXPECT_EQ(loaded.toImage().convertToFormat(QImage::Format_RGB32),
                      expected.convertToFormat(QImage::Format_RGB32))
                << names[i] << n;
        }
    struct Case {
        int n;
        const QPixmap* light;
        const QPixmap* dark;
    };
    // Solid colours make each pair recognisable from a single pixel.
    form->squareTextures[0].light = QPixmap(41, 41);
    form->squareTextures[0].light.fill(Qt::red);
    form->squareTextures[0].dark = QPixmap(41, 41);
    form->squareTextures[0].dark.fill(Qt::darkRed);
    form->squareTextures[1].light = QPixmap(41, 41);
    form->squareTextures[1].light.fill(Qt::green);
    form->squareTextures[1].dark = QPixmap(41, 41);
    form->squareTextures[1].dark.fill(Qt::darkGreen);
    form->squareTextures[2].light = QPixmap(41, 41);
    form->squareTextures[2].light.fill(Qt::blue);
    form->squareTextures[2].dark = QPixmap(41, 41);
    form->squareTextures[2].dark.fill(Qt::darkBlue);
    // clang-format off
    const Case cases[] = {{0, &form->squareTextures[0].light, &form->squareTextures[0].dark}, {1, &form->squareTextures[1].light, &form->squareTextures[1].dark}, {2, &form->squareTextures[2].light, &form->squareTextures[2].dark},
                          {3, &form->squareTextures[2].light, &form->squareTextures[2].dark}, {0, &form->squareTextures[0].light, &form->squareTextures[0].dark}, {7, &form->squareTextures[0].light, &form->squareTextures[0].dark},
                          {-1, &form->squareTextures[0].light, &form->squareTextures[0].dark}};
    // clang-format on
    for (const Case& c : cases) {
        // Indices 0 to 2 pick their own pair; the table also expects 3 to give pair 2, and both 7
        // and -1 to give pair 0.
        form->ApplySquareTextures(c.n);
        EXPECT_EQ(form->board->SquareLight().pixel(0, 0), c.light->toImage().pixel(0, 0)) << c.n;
        EXPECT_EQ(form->board->SquareDark().pixel(0, 0), c.dark->toImage().pixel(0, 0)) << c.n;
    }
}

TEST_F(ShellTest, TurnMarkerAndThinkingIndicator) {
    Start();
    // The timer is stopped, so the marker moves only on the explicit UpdateTurnMarker calls below.
    form->scoreboard->turnTimer->stop();
    BoardWidget& b = *form->board;
    b.SetWhiteOnTop(false);
    SetUpPosition(std::string(InitialPosition), true, false, true);
    b.SetWhiteToMove(false);  // the engine stays halted

    // Black (on top) is to move and the computer plays it: the upper shape bounces on its track.
    int lowest = 1000, highest = -1000;
    // Sixty updates must carry the marker across its whole track, from x = 0 to the track width
    // minus the marker width.
    for (int tick = 0; tick < 60; ++tick) {
        form->scoreboard->UpdateTurnMarker(*form->board);
        lowest = std::min(lowest, form->scoreboard->upperThinkingMarker->x());
        highest = std::max(highest, form->scoreboard->upperThinkingMarker->x());
    }
    EXPECT_FALSE(form->scoreboard->upperTurnFrame->isHidden());
    EXPECT_TRUE(form->scoreboard->lowerTurnFrame->isHidden());
    EXPECT_FALSE(form->scoreboard->upperThinkingMarker->isHidden());
    EXPECT_TRUE(form->scoreboard->lowerThinkingMarker->isHidden());
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, form->scoreboard->upperThinkingTrack->width() - form->scoreboard->upperThinkingMarker->width());

    // White to move with white on top: the marker is on top again; nobody thinks for white.
    b.SetComputerPlaysBlack(false);
    b.SetWhiteOnTop(true);
    b.SetWhiteToMove(true);
    form->scoreboard->UpdateTurnMarker(*form->board);
    EXPECT_FALSE(form->scoreboard->upperTurnFrame->isHidden());
    EXPECT_TRUE(form->scoreboard->upperThinkingMarker->isHidden());
    EXPECT_TRUE(form->scoreboard->lowerThinkingMarker->isHidden());
    b.SetWhiteOnTop(false);
    // With white moved to the bottom, the turn frame moves down with it.
    form->scoreboard->UpdateTurnMarker(*form->board);
    EXPECT_FALSE(form->scoreboard->lowerTurnFrame->isHidden());
    EXPECT_TRUE(form->scoreboard->upperTurnFrame->isHidden());
}

}  // namespace
}  // namespace velmora::test
