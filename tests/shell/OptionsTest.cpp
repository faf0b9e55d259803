// OptionsTest.cpp - the options dialog (at once, with "OK", and closed without it) and the about box.
#include "ImageCtl.h"
#include "ShellFixture.h"
#include "UnSobre.h"
#include "UnitOPC.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace velmora::test {
namespace {

const CoordSet kWestNorth = CoordSet(CoordBit(West) | CoordBit(North));

TEST_F(ShellTest, OptionsCoordinatesAndLinesChangeTheBoardAtOnce) {
    Start();
    TFrmOpc& o = *form->FrmOpc;
    const ShellState& s = form->State();
    EXPECT_FALSE(o.CheckBox1->isChecked());
    EXPECT_TRUE(o.CheckBox5->isChecked());
    EXPECT_TRUE(o.CheckBox3->isChecked());
    EXPECT_EQ(o.TrackBar1->value(), 1);

    o.show();
    o.CheckBox1->click();
    EXPECT_EQ(form->ChessBrd1->DisplayCoords(), kWestNorth);
    EXPECT_TRUE(s.CoordsOn);
    o.CheckBox5->click();
    EXPECT_FALSE(form->ChessBrd1->BoardLines());
    EXPECT_TRUE(s.LinesOn);  // stored only by "OK"
    o.TrackBar1->setValue(4);
    o.CheckBox3->click();

    // Closed without "OK": the board keeps what the boxes did, sound and speed stay as they were.
    o.close();
    EXPECT_TRUE(s.CoordsOn);
    EXPECT_TRUE(s.LinesOn);
    EXPECT_FALSE(form->ChessBrd1->BoardLines());
    EXPECT_TRUE(s.SoundOn);
    EXPECT_EQ(s.AnimationSetting, 1);
    EXPECT_EQ(form->ChessBrd1->AnimationDelay(), 1);

    // Shown again, the boxes are as the player left them; "OK" takes everything over.
    o.show();
    EXPECT_TRUE(o.CheckBox1->isChecked());
    EXPECT_FALSE(o.CheckBox5->isChecked());
    EXPECT_FALSE(o.CheckBox3->isChecked());
    EXPECT_EQ(o.TrackBar1->value(), 4);
    o.SpeedButton11->click();
    EXPECT_FALSE(o.isVisible());
    EXPECT_FALSE(s.LinesOn);
    EXPECT_FALSE(s.SoundOn);
    EXPECT_EQ(s.AnimationSetting, 4);
    EXPECT_EQ(form->ChessBrd1->AnimationDelay(), 4);
    EXPECT_EQ(form->ChessBrd1->DisplayCoords(), kWestNorth);

    // Unticking the coordinates clears them at once.
    o.show();
    o.CheckBox1->click();
    EXPECT_EQ(form->ChessBrd1->DisplayCoords(), 0);
    o.close();
}

TEST_F(ShellTest, OptionsItemOpensTheDialogModally) {
    Start();
    bool opened = false;
    answerer.onDialog = [&](QWidget* modal) {
        opened = modal == form->FrmOpc;
        form->FrmOpc->TrackBar1->setValue(0);
        form->FrmOpc->SpeedButton11->click();
    };
    form->img_menu_3Click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(form->State().AnimationSetting, 0);
    ASSERT_FALSE(player.requests.empty());
    EXPECT_EQ(player.requests[0].file, "Click.wav");
    EXPECT_EQ(player.requests[0].manner, SoundManner::Sync);
}

TEST_F(ShellTest, AboutBoxShowsTheVersionAndCloses) {
    Start();
    TFrmSobre& a = *form->FrmSobre;
    EXPECT_EQ(a.LblTitulo->text(), "Orbelin Velmora 5.8.6.0");
    EXPECT_EQ(a.windowTitle(), "Sobre o  Velmora");
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"OK", [&] { a.Button1Click(); }},
        {"picture", [&] { emit a.Image3->Click(); }},
        {"Escape", [&] { QTest::keyClick(&a, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        form->Image1Click();  // not modal
        EXPECT_TRUE(a.isVisible()) << c.name;
        EXPECT_FALSE(a.isModal()) << c.name;
        c.close();
        EXPECT_FALSE(a.isVisible()) << c.name;
    }
}

}  // namespace
}  // namespace velmora::test
