// OptionsTest.cpp - the options dialog (at once, with "OK", and closed without it) and the about box.
#include "AboutDialog.h"
#include "ImageButton.h"
#include "OptionsDialog.h"
#include "ShellFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace velmora::test {
namespace {

const CoordSet kWestNorth = CoordSet(CoordBit(West) | CoordBit(North));

TEST_F(ShellTest, OptionsCoordinatesAndLinesChangeTheBoardAtOnce) {
    Start();
    OptionsDialog& o = *form->OptionsWindow();
    const DisplaySettings& s = form->Session().Display();
    EXPECT_FALSE(o.coordinatesCheck->isChecked());
    EXPECT_TRUE(o.gridLinesCheck->isChecked());
    EXPECT_TRUE(o.soundCheck->isChecked());
    EXPECT_EQ(o.animationSlider->value(), 1);

    o.show();
    o.coordinatesCheck->click();
    EXPECT_EQ(form->board->DisplayCoords(), kWestNorth);
    EXPECT_TRUE(s.CoordsOn);
    o.gridLinesCheck->click();
    EXPECT_FALSE(form->board->BoardLines());
    EXPECT_TRUE(s.LinesOn);  // stored only by "OK"
    o.animationSlider->setValue(4);
    o.soundCheck->click();

    // Closed without "OK": the board keeps what the boxes did, sound and speed stay as they were.
    o.close();
    EXPECT_TRUE(s.CoordsOn);
    EXPECT_TRUE(s.LinesOn);
    EXPECT_FALSE(form->board->BoardLines());
    EXPECT_TRUE(s.SoundOn);
    EXPECT_EQ(s.AnimationSetting, 1);
    EXPECT_EQ(form->board->AnimationDelay(), 1);

    // Shown again, the boxes are as the player left them; "OK" takes everything over.
    o.show();
    EXPECT_TRUE(o.coordinatesCheck->isChecked());
    EXPECT_FALSE(o.gridLinesCheck->isChecked());
    EXPECT_FALSE(o.soundCheck->isChecked());
    EXPECT_EQ(o.animationSlider->value(), 4);
    o.okButton->click();
    EXPECT_FALSE(o.isVisible());
    EXPECT_FALSE(s.LinesOn);
    EXPECT_FALSE(s.SoundOn);
    EXPECT_EQ(s.AnimationSetting, 4);
    EXPECT_EQ(form->board->AnimationDelay(), 4);
    EXPECT_EQ(form->board->DisplayCoords(), kWestNorth);

    // Unticking the coordinates clears them at once.
    o.show();
    o.coordinatesCheck->click();
    EXPECT_EQ(form->board->DisplayCoords(), 0);
    o.close();
}

TEST_F(ShellTest, OptionsItemOpensTheDialogModally) {
    Start();
    bool opened = false;
    answerer.onDialog = [&](QWidget* modal) {
        opened = modal == form->OptionsWindow();
        form->OptionsWindow()->animationSlider->setValue(0);
        form->OptionsWindow()->okButton->click();
    };
    form->ShowOptions();
    EXPECT_TRUE(opened);
    EXPECT_EQ(form->Session().Display().AnimationSetting, 0);
    ASSERT_FALSE(player.requests.empty());
    EXPECT_EQ(player.requests[0].file, "Click.wav");
    EXPECT_EQ(player.requests[0].manner, SoundManner::Sync);
}

TEST_F(ShellTest, AboutBoxShowsTheVersionAndCloses) {
    Start();
    AboutDialog& a = *form->AboutWindow();
    EXPECT_EQ(a.titleLabel->text(), "Orbelin Velmora 5.8.6.0");
    EXPECT_EQ(a.windowTitle(), "Sobre o  Velmora");
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    // clang-format off
    const Case cases[] = {
        {"OK", [&] { a.okButton->click(); }},
        {"picture", [&] { emit a.picture->Clicked(); }},
        {"Escape", [&] { QTest::keyClick(&a, Qt::Key_Escape); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        form->ShowAbout();  // not modal
        EXPECT_TRUE(a.isVisible()) << c.name;
        EXPECT_FALSE(a.isModal()) << c.name;
        c.close();
        EXPECT_FALSE(a.isVisible()) << c.name;
    }
}

}  // namespace
}  // namespace velmora::test
