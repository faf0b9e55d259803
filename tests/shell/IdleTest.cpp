// IdleTest.cpp - a program nobody touches runs no timer: before the first game, with the new-game
// dialog open and its name field focused, and after a game ended; the text cursor rests lit.
#include "CursorBlinkRest.h"
#include "HiddenWindowRelease.h"
#include "NewGameDialog.h"
#include "OptionsDialog.h"
#include "Pictures.h"
#include "RestingPicture.h"
#include "ShellFixture.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

namespace velmora::test {
namespace {

// The timers that objects of the program's windows have registered, as readable lines.
QStringList WindowTimers() {
    QStringList found;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QObject*> objects = top->findChildren<QObject*>();
        objects.prepend(top);
        for (QObject* o : objects)
            for (const QAbstractEventDispatcher::TimerInfo& t : dispatcher->registeredTimers(o))
                found << QString("%1 '%2' in %3, every %4 ms")
                             .arg(o->metaObject()->className(), o->objectName(), top->metaObject()->className())
                             .arg(t.interval);
    }
    return found;
}

// The text cursors' blink timers among them.
QStringList CursorTimers() { return WindowTimers().filter("QWidgetLineControl"); }

TEST_F(ShellTest, BeforeTheFirstGameTheFocusedNameFieldRestsAndNoTimerRuns) {
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    ASSERT_GT(flashTime, 0);
    Start();
    CursorBlinkRest rest(kCursorRestMs);
    QStringList blinking, resting, wokenByKey;
    QImage wokenPicture, restingPicture;
    bool restedFlashTime = false;
    answerer.onDialog = [&](QWidget* modal) {
        auto* d = qobject_cast<NewGameDialog*>(modal);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->nameEdit->hasFocus(); }));
        blinking = CursorTimers();  // the name field's cursor blinks at first
        // Right after focus the cursor is lit; resting keeps it so.
        wokenPicture = d->nameEdit->grab().toImage();
        rest.Rest();
        restedFlashTime = QGuiApplication::styleHints()->cursorFlashTime() == 0;
        // Views that lay themselves out again once do so; nothing keeps running.
        (void)QTest::qWaitFor([] { return WindowTimers().isEmpty(); });
        resting = WindowTimers();
        restingPicture = d->nameEdit->grab().toImage();
        // A key typed in the field brings the blinking back.
        QTest::keyClick(d->nameEdit, Qt::Key_End);
        (void)QTest::qWaitFor([&] { return CursorTimers() == blinking; });
        wokenByKey = CursorTimers();
        d->OfferCancel(true);
        d->Leave();
    };
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blinking.isEmpty() || !resting.isEmpty(); }));

    EXPECT_FALSE(blinking.isEmpty());
    EXPECT_TRUE(restedFlashTime);
    EXPECT_EQ(resting, QStringList{});
    EXPECT_EQ(restingPicture, wokenPicture);
    EXPECT_FALSE(rest.Resting());
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    EXPECT_EQ(wokenByKey, blinking);
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(ShellTest, AfterAGameEndedNoTimerRunsWhileThePlayerIsToMove) {
    Start();
    CursorBlinkRest rest(kCursorRestMs);
    BoardWidget& b = *form->board;
    form->Session().State().LocalNick = "Rui";
    // White's rook mates on the back rank; the computer plays black.
    const std::string rookMates =
        Board({"       k", "      pp", "        ", "        ", "        ", "        ", "        ", "R     K "});
    SetUpPosition(rookMates, true, false, true);
    form->show();
    form->Session().UpdateScoreboard();
    ASSERT_TRUE(b.MakeMove(A1, A8));  // mate; the next game starts with the player to move
    ASSERT_EQ(answerer.boxes.size(), 1u);
    ASSERT_TRUE(b.WhiteToMove());
    // The turn marker's first tick sees nobody thinking and stops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->scoreboard->turnTimer->isActive(); }));
    rest.Rest();
    (void)QTest::qWaitFor([] { return WindowTimers().isEmpty(); });
    EXPECT_EQ(WindowTimers(), QStringList{});
}

TEST_F(ShellTest, AHiddenDialogLetsGoOfItsWindowAndComesBackDrawnTheSame) {
    Start();
    HiddenWindowRelease release;
    QDialog* dialog = form->OptionsWindow();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QImage shown = dialog->grab().toImage();

    // Hidden and shown again before the release runs: the window stays.
    QWindow* window = dialog->windowHandle();
    dialog->hide();
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->windowHandle(), window);
    EXPECT_NE(dialog->backingStore(), nullptr);

    // Hidden, or closed as its buttons close it: window and drawing buffer go.
    for (bool byDone : {false, true}) {
        if (byDone) {
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            dialog->done(QDialog::Accepted);
        } else {
            dialog->hide();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->backingStore() == nullptr; })) << byDone;
        EXPECT_EQ(dialog->windowHandle(), nullptr);
    }

    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->grab().toImage(), shown);
    dialog->hide();
}

TEST(RestingPictureTest, ReadWhenDrawnLetGoAtRestAndDrawnTheSameAgain) {
    const QImage expected = LoadPictureImage(":/images/skin.png").convertToFormat(QImage::Format_RGB32);
    RestingPicture picture(nullptr, ":/images/skin.png", 0, 0, 800, 600, 20);
    EXPECT_FALSE(picture.Holding());
    const QImage first = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(first, expected);
    EXPECT_TRUE(picture.Holding());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture.Holding(); }));
    EXPECT_EQ(picture.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);

    RestingPicture missing(nullptr, ":/images/none.png", 0, 0, 4, 3, 20);
    EXPECT_EQ(missing.grab().toImage().pixelColor(2, 1), QColor(24, 23, 23));
}

}  // namespace
}  // namespace velmora::test
