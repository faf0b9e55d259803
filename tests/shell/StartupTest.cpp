// StartupTest.cpp - start-up and closing: settings read and written, the first dialog, the
// splash, the engine-assist switch, the drag strips.
#include "ImageCtl.h"
#include "ShellFixture.h"
#include "ShellSettings.h"
#include "UniSplash.h"
#include "UnitFunc.h"
#include "UnitNovo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace velmora::test {
namespace {

TEST_F(ShellTest, FirstRunUsesTheDefaults) {
    Start();
    const ShellState& s = form->State();
    const TChessBrd& b = *form->ChessBrd1;
    // "BrancasEmbaixo" reads as "False" here, but as "True" in the new-game dialog.
    EXPECT_TRUE(b.WhiteOnTop());
    EXPECT_TRUE(form->FrmNovoJogo->ChkBrancasembaixo->isChecked());
    EXPECT_TRUE(form->FrmNovoJogo->ChkJogarcomasBrancas->isChecked());
    EXPECT_EQ(b.DisplayCoords(), 0);
    EXPECT_TRUE(b.BoardLines());
    EXPECT_TRUE(s.SoundOn);
    EXPECT_EQ(b.AnimationDelay(), 1);
    EXPECT_EQ(s.Level, 1);
    EXPECT_EQ(b.SearchDepth(), 1);
    EXPECT_TRUE(form->ImgRamdom->isHidden());
    EXPECT_EQ(form->LBPT_UP->text(), "0");
    EXPECT_EQ(form->LBPT_Down->text(), "0");
    EXPECT_EQ(form->LbNome_UP->text(), "");
    EXPECT_EQ(form->FrmNovoJogo->ModeTab(), 1);
    EXPECT_EQ(form->FrmNovoJogo->ComboBox4->currentIndex(), 0);
    EXPECT_EQ(form->FrmNovoJogo->Edit3->text(), "Jogador");
    EXPECT_EQ(form->FrmNovoJogo->EdNick->text(), "Jogador");
    EXPECT_EQ(form->FrmNovoJogo->Edit1->text(), "Jogador 1");
    EXPECT_EQ(form->FrmNovoJogo->Edit2->text(), "Jogador 2");
    EXPECT_TRUE(form->FrmNovoJogo->TxtPorta->isHidden());
    EXPECT_EQ(s.ProgramVersion, (std::array<int, 3>{5, 8, 6}));
}

TEST_F(ShellTest, StoredSettingsAreReadAndBadNumbersFallBackToTheirDefaults) {
    struct Case {
        const char* animation;
        const char* level;
        int expectedAnimation, expectedLevel;
    };
    const Case cases[] = {
        {"3", "4", 3, 4}, {"abc", "2", 1, 2}, {"2", "x", 2, 1}, {"0", "9", 0, 1},
        {"1.5", "0", 1, 1}, {"7", "6", 1, 6}, {"", "", 1, 1},
    };
    for (const Case& c : cases) {
        ClearSettings();
        WriteSetting("AnimationDelay", c.animation);
        WriteSetting("Nivel", c.level);
        // Everything read after the numbers must still be read.
        WriteSetting("Coordenadas", "1");
        WriteSetting("Linhas", "0");
        WriteSetting("Som", "0");
        WriteSetting("Jog2", "Ana");
        WriteSetting("brancasembaixo", "True");
        WriteSetting("T_J", "2");
        Start();
        const ShellState& s = form->State();
        SCOPED_TRACE(std::string("AnimationDelay ") + c.animation + ", Nivel " + c.level);
        EXPECT_EQ(s.AnimationSetting, c.expectedAnimation);
        EXPECT_EQ(form->ChessBrd1->AnimationDelay(), c.expectedAnimation);
        EXPECT_EQ(s.Level, c.expectedLevel);
        EXPECT_EQ(form->FrmNovoJogo->ComboBox4->currentIndex(), c.expectedLevel - 1);
        EXPECT_TRUE(s.CoordsOn);
        EXPECT_EQ(form->ChessBrd1->DisplayCoords(), CoordSet(CoordBit(West) | CoordBit(North)));
        EXPECT_FALSE(form->ChessBrd1->BoardLines());
        EXPECT_FALSE(s.SoundOn);
        EXPECT_EQ(s.Jog2, "Ana");
        EXPECT_FALSE(form->ChessBrd1->WhiteOnTop());
        EXPECT_EQ(form->FrmNovoJogo->ModeTab(), 2);
        form.reset();
    }
}

TEST_F(ShellTest, EngineAssistImageOnlyForTheExactWord) {
    for (const char* value : {"wexA", "WEXA", "wexa", "wexA ", "False"}) {
        ClearSettings();
        WriteSetting("RJ", value);
        Start();
        EXPECT_EQ(!form->ImgRamdom->isHidden(), QString(value) == "wexA") << value;
        form.reset();
    }
}

TEST_F(ShellTest, EngineAssistTakesTheSideAtTheBottom) {
    Start();
    TChessBrd& b = *form->ChessBrd1;
    b.SetWhiteOnTop(false);
    b.SetWhiteToMove(false);  // the engine must not start searching in this test
    form->ImgRamdomDblClick();
    EXPECT_TRUE(form->State().EngineAssist);
    EXPECT_TRUE(b.ComputerPlaysWhite());
    EXPECT_FALSE(b.ComputerPlaysBlack());
    form->ImgRamdomDblClick();
    EXPECT_FALSE(form->State().EngineAssist);
    EXPECT_FALSE(b.ComputerPlaysWhite());
    EXPECT_FALSE(b.ComputerPlaysBlack());
}

TEST_F(ShellTest, ClosingWritesExactlyTheFourDisplaySettings) {
    WriteSetting("AnimationDelay", "3");
    WriteSetting("Coordenadas", "yes");
    Start();
    form->State().SoundOn = false;
    WatchWrites();
    form->Image9Click();
    const std::vector<std::pair<QString, QString>> expected = {
        {"AnimationDelay", "3"}, {"Coordenadas", "1"}, {"Linhas", "1"}, {"Som", "0"}};
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(ShellTest, DragStripsIncludeTheirEdges) {
    Start();
    struct Case {
        QWidget* strip;
        QPoint inside[2];
        QPoint outside[2];
    };
    const Case cases[] = {
        {form->ImageAreaMove, {{-16, 0}, {663, 85}}, {{664, 85}, {663, 86}}},
        {form->FrmNovoJogo->ImageAreaMove, {{-1, 0}, {559, 65}}, {{560, 65}, {559, 66}}},
    };
    for (const Case& c : cases) {
        for (QPoint p : c.inside) EXPECT_TRUE(c.strip->geometry().contains(p)) << p.x() << "," << p.y();
        for (QPoint p : c.outside) EXPECT_FALSE(c.strip->geometry().contains(p)) << p.x() << "," << p.y();
    }
}

TEST_F(ShellTest, ProgramStartShowsTheSplashThenTheNewGameDialogAndSairEndsWithoutSaving) {
    WatchWrites();
    bool splashSeen = false;
    QString splashVersion;
    // The splash is up while the program waits; look at it from inside the wait.
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<TFrmSplash*>(w); splash && splash->isVisible()) {
                splashSeen = true;
                splashVersion = splash->LblVersao->text();
            }
    });
    probe.start();

    bool mainVisible = false, splashGone = true;
    answerer.onDialog = [&](QWidget* modal) {
        auto* dialog = qobject_cast<TFrmNovoJogo*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TForm1*>(w)) mainVisible = w->isVisible();
            if (qobject_cast<TFrmSplash*>(w) && w->isVisible()) splashGone = false;
        }
        EXPECT_EQ(dialog->Label8->text(), "Sair");
        dialog->Label8Click();
    };
    const int code = RunProgram(50);
    probe.stop();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(splashSeen);
    EXPECT_EQ(splashVersion, "5.8.6.0");
    EXPECT_TRUE(mainVisible);
    EXPECT_TRUE(splashGone);
    EXPECT_TRUE(writes.empty());
}

}  // namespace
}  // namespace velmora::test
