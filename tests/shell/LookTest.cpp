// LookTest.cpp - the main window's look: the move list's cells, the player panels after a
// flip, controls that do not overlap, icons drawn for the screen's density, and the framed
// dialogs of the player's commands.
#include "DialogTitleStrip.h"
#include "ImageButton.h"
#include "MessageBox.h"
#include "MoveListColumns.h"
#include "PlayerCommands.h"
#include "PromotionChooser.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace velmora::test {
namespace {

// Pixels clearly brighter than the list's black background.
int Ink(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::max({qRed(c), qGreen(c), qBlue(c)}) > 40) ++ink;
        }
    return ink;
}

// One line of the move list drawn by the list's own delegate at its place, into an image as
// wide as the part of the list the player sees (left of the scroll bar).
QImage DrawnRow(QListWidget* list, int row) {
    const QRect rect = list->visualItemRect(list->item(row));
    QImage image(list->viewport()->width(), rect.height(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.translate(0, -rect.top());
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = rect;
    option.font = list->font();
    option.fontMetrics = QFontMetrics(list->font());
    option.widget = list;
    option.state = QStyle::State_Enabled;
    list->itemDelegate()->paint(&p, option, list->model()->index(row, 0));
    return image;
}

// The same texts drawn whole, apart from each other, in the list's font.
QImage WholeTexts(const QFont& font, const QStringList& texts) {
    QImage image(600, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(0xec, 0xe8, 0xe0));
    int x = 4;
    for (const QString& text : texts) {
        p.drawText(QPoint(x, 28), text);
        x += QFontMetrics(font).horizontalAdvance(text) + 20;
    }
    return image;
}

TEST_F(ShellTest, MoveListShowsTheWidestMovesWholeBesideTheScrollBar) {
    Start();
    form->show();
    QListWidget* list = form->moveList;
    // clang-format off
    const QStringList lines = {
        "118. Qexg6#", "              Rxg3+",
        "120. g8=Q+",  "              exd8=Q#",
        "121. Qh4xe1#", "              Qh4xe1#",
        "999. E7-E8", "              D2-D1",
        "12. O-O-O+",  "              O-O-O#",
    };
    // clang-format on
    list->addItems(lines);
    // Enough short moves below for the scroll bar to come up.
    for (int i = 0; i < 30; ++i) list->addItem(i % 2 ? "              Nf6" : QString::number(i + 1) + ". e4");
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->horizontalScrollBar()->isVisible(), false);
    for (int row = 0; row < lines.size(); ++row) {
        SCOPED_TRACE(lines[row].toStdString());
        const MoveListColumns::Cells cells = MoveListColumns::Split(lines[row]);
        QStringList texts;
        for (const QString& text : {cells.number, cells.white, cells.black})
            if (!text.isEmpty()) texts << text;
        // Cut letters leave less ink than the whole texts (a cut move loses a fifth or more).
        EXPECT_GE(Ink(DrawnRow(list, row)), 0.95 * Ink(WholeTexts(list->font(), texts)));
    }
}

TEST_F(ShellTest, PlayerPanelsFollowTheirPiecesWhenTheBoardIsTurned) {
    Start();
    SessionState& s = form->Session().State();
    s.LocalNick = "Ana";     // white
    s.OpponentNick = "Bia";  // black
    BoardWidget& b = *form->board;
    b.SetWhiteOnTop(false);
    SetUpPosition(b.Position(), true, false, false);
    form->Session().UpdateScoreboard();
    Scoreboard& panels = *form->scoreboard;
    auto nameShownAt = [&](int y) {
        return panels.upperName->y() == y ? panels.upperName->text() : panels.lowerName->text();
    };
    const int top = panels.upperName->y(), bottom = panels.lowerName->y();
    ASSERT_LT(top, bottom);
    EXPECT_EQ(nameShownAt(bottom), "Ana");
    for (bool flipped : {true, false}) {
        SCOPED_TRACE(flipped ? "turned" : "turned back");
        form->playerCommands->Flip();
        ASSERT_EQ(b.Flipped(), flipped);
        // White (to move) is shown at the top once turned: its name, emblem, wins and lit frame.
        EXPECT_EQ(nameShownAt(flipped ? top : bottom), "Ana");
        EXPECT_EQ(nameShownAt(flipped ? bottom : top), "Bia");
        const QLabel* whiteEmblem = panels.lowerEmblem;  // the lower player has white
        EXPECT_EQ(whiteEmblem->y() < panels.upperEmblem->y(), flipped);
        EXPECT_EQ(panels.lowerWins->y() < panels.upperWins->y(), flipped);
        EXPECT_EQ(panels.lowerThinkingTrack->y() < panels.upperThinkingTrack->y(), flipped);
        EXPECT_EQ(panels.upperTurnFrame->isVisibleTo(form.get()), flipped);
        EXPECT_EQ(panels.lowerTurnFrame->isVisibleTo(form.get()), !flipped);
    }
}

// Run once at the ordinary density and once under QT_SCALE_FACTOR=2 (see CMakeLists.txt).
TEST_F(ShellTest, ControlsBesideTheBoardDoNotOverlap) {
    Start();
    form->show();
    Scoreboard& panels = *form->scoreboard;
    // Both lit frames, as either may be lit; the panels' own labels sit inside them.
    panels.lowerTurnFrame->show();
    panels.upperTurnFrame->show();
    const PlayerCommands& commands = *form->playerCommands;
    const std::pair<const char*, QWidget*> controls[] = {
        {"menu", commands.menuButton},
        {"flip", commands.flipButton},
        {"take back", commands.takeBackButton},
        {"status", form->statusLabel},
        {"step back", form->stepBackButton},
        {"step forward", form->stepForwardButton},
        {"lower frame", panels.lowerTurnFrame},
        {"upper frame", panels.upperTurnFrame},
        {"board", form->boardFrame},
        {"move list", form->moveList},
        {"help", form->helpLink},
    };
    for (const auto& [name, control] : controls) {
        EXPECT_TRUE(control->isVisibleTo(form.get())) << name;
        EXPECT_TRUE(form->rect().contains(control->geometry())) << name;
    }
    for (std::size_t i = 0; i < std::size(controls); ++i)
        for (std::size_t j = i + 1; j < std::size(controls); ++j)
            EXPECT_FALSE(controls[i].second->geometry().intersects(controls[j].second->geometry()))
                << controls[i].first << " overlaps " << controls[j].first;
}

TEST_F(ShellTest, IconsAreDrawnForTheScreensDensity) {
    Start();
    form->show();
    const PlayerCommands& commands = *form->playerCommands;
    const qreal screenDensity = form->devicePixelRatioF();
    for (QToolButton* button : {commands.menuButton, commands.flipButton, commands.takeBackButton, form->stepBackButton,
                                form->stepForwardButton}) {
        SCOPED_TRACE(button->toolTip().toStdString());
        const QSize size = button->iconSize();
        for (qreal density : {1.0, 2.0, screenDensity}) {
            const QPixmap pixmap = button->icon().pixmap(size, density);
            EXPECT_EQ(pixmap.size(), size * density) << "density " << density;
            EXPECT_EQ(pixmap.devicePixelRatio(), density);
        }
        // Drawn anew, not stretched: the doubled picture has lines as thin as the plain one's,
        // so more of its pixels are fully covered than a stretched copy would have.
        const QImage plain = button->icon().pixmap(size, 1.0).toImage();
        const QImage dense = button->icon().pixmap(size, 2.0).toImage();
        const QImage stretched = plain.scaled(dense.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        auto partlyCovered = [](const QImage& image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const int alpha = qAlpha(image.pixel(x, y));
                    if (alpha > 0 && alpha < 255) ++count;
                }
            return count;
        };
        EXPECT_LT(partlyCovered(dense), partlyCovered(stretched));
    }
}

// Runs `dialog` modally and types `keys` into what has the focus once it is up.
void TypeInModal(QDialog& dialog, const std::vector<Qt::Key>& keys) {
    QTimer::singleShot(0, &dialog, [&dialog, keys] {
        for (Qt::Key key : keys) {
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target && dialog.isAncestorOf(target) ? target : &dialog, key);
        }
    });
    dialog.exec();
}

bool WearsTheProgramsFrame(const QWidget* dialog) {
    return dialog->windowFlags().testFlag(Qt::FramelessWindowHint) && dialog->findChild<DialogTitleStrip*>() != nullptr;
}

TEST(FramedDialogsTest, PromotionChooserPicksTheHighlightedPieceWithEnter) {
    BoardWidget board;
    struct Case {
        std::vector<Qt::Key> keys;
        char choice;
    };
    // clang-format off
    const Case cases[] = {
        {{Qt::Key_Return}, 'Q'},
        {{Qt::Key_Right, Qt::Key_Enter}, 'R'},
        {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}, 'B'},
        {{Qt::Key_Left, Qt::Key_Return}, 'N'},
        {{Qt::Key_Right, Qt::Key_Escape}, '\0'},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.choice ? c.choice : '-'));
        PromotionChooser chooser(board, false, nullptr);
        EXPECT_TRUE(WearsTheProgramsFrame(&chooser));
        TypeInModal(chooser, c.keys);
        EXPECT_EQ(chooser.Choice(), c.choice);
    }
}

TEST(FramedDialogsTest, QuestionWithAnswersOfItsOwn) {
    const QStringList answers = {"Contra o computador", "Dois jogadores", "Cancelar"};
    struct Case {
        Qt::Key key;  // Qt::Key_unknown: the second answer is clicked
        int answer;
    };
    for (const Case& c : {Case{Qt::Key_Return, 0}, Case{Qt::Key_unknown, 1}, Case{Qt::Key_Escape, 2}}) {
        bool framed = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<MessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            framed = WearsTheProgramsFrame(box);
            ASSERT_EQ(box->answerButtons.size(), 3);
            EXPECT_EQ(box->answerButtons[1]->text(), "Dois jogadores");
            if (c.key == Qt::Key_unknown) box->answerButtons[1]->click();
            else QTest::keyClick(box, c.key);
        });
        EXPECT_EQ(MessageBox::Choose(nullptr, "Velmora", "Como jogar a partida a partir desta posição?", answers),
                  c.answer);
        EXPECT_TRUE(framed);
    }
}

TEST_F(ShellTest, MoveListGoesOnWithTheRecordsMoveNumbers) {
    Start();
    form->playerCommands->ChooseImportMode = [] { return std::optional(ImportMode::TwoPlayers); };
    const QString pgn =
        "[FEN \"8/6Pk/6p1/8/4Q3/r5N1/8/6K1 b - - 0 118\"]\n\n118... Rxg3+ 119. Kf2 Ra3 120. g8=Q+ Kh6 *\n";
    for (bool san : {true, false}) {
        SCOPED_TRACE(san ? "algebraic" : "squares");
        form->Session().Display().SanMoveList = san;
        ASSERT_TRUE(form->playerCommands->ImportPgnText(pgn));
        const QStringList lines = ListLines();
        ASSERT_EQ(lines.size(), 5) << lines.join("|").toStdString();
        EXPECT_EQ(lines[1], san ? "119. Kf2" : "119. G1-F2");
        EXPECT_EQ(lines[3], san ? "120. g8=Q+" : "120. G7-G8");
        EXPECT_EQ(MoveListColumns::Split(lines[4]).black, san ? "Kh6" : "H7-H6");
        EXPECT_EQ(MoveListColumns::Split(lines[0]).black, san ? "Rxg3+" : "A3-G3");
    }
}

TEST(MoveListColumnsTest, LinesFitTheirCellsAndBlacksColumnStaysRightOfWhites) {
    QFont font("Arial");
    font.setPixelSize(12);
    const QRect row(2, 0, 82, 16);  // the main window's list without its scroll bar
    struct Case {
        const char* line;
        bool fullSize;  // drawn in the list's font
    };
    // clang-format off
    const Case cases[] = {
        {"118. Qexg6#", true},
        {"              exd8=Q#", true},
        {"              Nf6", true},
        {"9999. Qh4xe1#", false},
        {"Xeque Mate!", true},
        {"Tempo: 00:12:34 hs", false},
        {"Jogo empatado", false},
        {"Repetição", true},
        {"Afogamento", true},
        {"Material insuficiente", false},
    };
    // clang-format on
    const MoveListColumns::Placement usual = MoveListColumns::Place(MoveListColumns::Split("1. e4"), row, font);
    EXPECT_GT(usual.black.left(), usual.white.left() + 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const MoveListColumns::Cells cells = MoveListColumns::Split(c.line);
        const MoveListColumns::Placement place = MoveListColumns::Place(cells, row, font);
        const QFontMetrics fm(place.font);
        EXPECT_EQ(place.font.pixelSize() == 12, c.fullSize);
        const std::pair<QString, QRect> drawn[] = {{cells.number, place.number},
                                                   {cells.white, place.white},
                                                   {cells.black, place.black},
                                                   {cells.note, place.note}};
        for (const auto& [text, rect] : drawn) {
            if (text.isEmpty()) continue;
            EXPECT_LE(fm.horizontalAdvance(text), rect.width()) << text.toStdString();
            EXPECT_TRUE(row.contains(rect)) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace velmora::test
