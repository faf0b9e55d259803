// PolishTest.cpp - the program's message boxes, its help window, the level names and the keys.
#include "HelpWindow.h"
#include "LevelNames.h"
#include "MessageBox.h"
#include "MoveListColumns.h"
#include "NewGameDialog.h"
#include "ShellFixture.h"
#include "Sounds.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace velmora::test {
namespace {

// Runs the box modally and presses a key in it once it is up; the exec() result.
int PressIn(MessageBox& box, Qt::Key key) {
    // A zero-delay single shot runs only once exec() has started its own event loop, so the key
    // reaches a box that is already shown; a key sent before exec() would be lost and exec() would
    // then wait with no answer.
    QTimer::singleShot(0, &box, [&box, key] {
        // The text-input form must take the key in its field so Enter is handled as the field sees
        // it; the other forms have a null input, so the box itself gets the key.
        QWidget* target = box.input ? static_cast<QWidget*>(box.input) : &box;
        QTest::keyClick(target, key);
    });
    return box.exec();
}

// Each form is run twice, once with its accept key and once with Escape. The test expects Return,
// or Enter for the text-input form, to give Accepted and Escape to give Rejected, so six modal
// runs cover the table.
TEST(MessageBoxTest, EnterAndEscapeAnswerEveryForm) {
    struct Case {
        MessageBox::Form form;
        Qt::Key key;
        int result;
    };
    // clang-format off
    const Case cases[] = {
        {MessageBox::Form::Information, Qt::Key_Return, QDialog::Accepted},
        {MessageBox::Form::Information, Qt::Key_Escape, QDialog::Rejected},
        {MessageBox::Form::Question, Qt::Key_Return, QDialog::Accepted},
        {MessageBox::Form::Question, Qt::Key_Escape, QDialog::Rejected},
        {MessageBox::Form::TextInput, Qt::Key_Enter, QDialog::Accepted},
        {MessageBox::Form::TextInput, Qt::Key_Escape, QDialog::Rejected},
    };
    // clang-format on
    QWidget owner;
    // The owner is shown at a known place so the centring check has a fixed centre to measure
    // against.
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    for (const Case& c : cases) {
        // The form and the key are folded into one traced number so a failure shows which row of
        // the table it came from.
        SCOPED_TRACE(static_cast<int>(c.form) * 100 + c.key);
        MessageBox box(c.form, "Velmora", "Pergunta?", &owner);
        EXPECT_EQ(PressIn(box, c.key), c.result);
        // Centred on its owner, frameless.
        EXPECT_LE((box.geometry().center() - owner.geometry().center()).manhattanLength(), 2);
        EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    }
}

// The question text holds HTML tags and a carriage return. The box must show the tags literally,
// and Text() must return the \r as \n.
TEST(MessageBoxTest, ShowsPeerTextAsWrittenAndQuestionSaysSimNao) {
    MessageBox box(MessageBox::Form::Question, "Velmora", "<b>Rui</b> Ganhou\rfim", nullptr);
    EXPECT_EQ(box.messageLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(box.Text(), "<b>Rui</b> Ganhou\nfim");
    EXPECT_EQ(box.acceptButton->text(), "Sim");
    EXPECT_EQ(box.rejectButton->text(), QString::fromUtf8("Não"));

    // The prefilled value is selected before typing, so "Final" replaces "Game5" instead of being
    // appended to it, and Return then accepts from inside the field.
    MessageBox input(MessageBox::Form::TextInput, "Salvar", "Informe um nome descritivo:", nullptr);
    input.SetTextValue("Game5");
    QTimer::singleShot(0, &input, [&input] {
        input.input->selectAll();
        QTest::keyClicks(input.input, "Final");
        QTest::keyClick(input.input, Qt::Key_Return);
    });
    EXPECT_EQ(input.exec(), QDialog::Accepted);
    EXPECT_EQ(input.TextValue(), "Final");
}

TEST(HelpWindowTest, ShowsTheIndexFollowsALinkAndLoadsItsPictures) {
    HelpWindow window(nullptr);
    // The index page is looked up in the program folder, so this test depends on the help files
    // lying beside the executable.
    const QUrl index = QUrl::fromLocalFile(ProgramFolder() + "velmora.html");
    window.ShowPage(index);
    EXPECT_EQ(window.CurrentPage(), index);
    EXPECT_TRUE(window.browser->toPlainText().contains("Bem-vindo ao Velmora"));
    // The index's picture and style sheet resolve beside the page.
    EXPECT_FALSE(window.browser->loadResource(QTextDocument::ImageResource, QUrl("velmora-ajuda/janela.png")).isNull());

    // Click the link "Níveis do computador" as a player would.
    window.show();
    QTextCursor link = window.browser->document()->find(QString::fromUtf8("Níveis do computador"));
    ASSERT_FALSE(link.isNull());
    // The cursor is moved two characters into the found text, which collapses the selection, so
    // the click point lies inside the link and not on its edge.
    link.setPosition(link.selectionStart() + 2);
    window.browser->ensureCursorVisible();
    window.browser->setTextCursor(link);
    // The cursor is scrolled into view once it has been set, so cursorRect gives a point on the
    // visible viewport; the viewport is the widget that takes mouse clicks.
    window.browser->ensureCursorVisible();
    const QPoint at = window.browser->cursorRect(link).center();
    QTest::mouseClick(window.browser->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(window.CurrentPage().toLocalFile().endsWith("velmora-ajuda/niveis.html"));
    EXPECT_TRUE(window.browser->toPlainText().contains("Principiante"));
    // The back button is enabled only once the window has followed a link, and pressing it returns
    // to the exact index URL.
    EXPECT_TRUE(window.backButton->isEnabled());
    window.backButton->click();
    EXPECT_EQ(window.CurrentPage(), index);

    HelpWindow missing(nullptr);
    // A missing page must produce a notice inside the browser rather than an empty view; the shown
    // text is printed if the phrase is not found.
    missing.ShowPage(QUrl::fromLocalFile(ProgramFolder() + "nao-existe.html"));
    EXPECT_TRUE(missing.browser->toPlainText().contains(QString::fromUtf8("não foram encontradas")))
        << missing.browser->toPlainText().toStdString();
}

TEST_F(ShellTest, OneSetOfLevelNamesInTheDialogAndThePanel) {
    const QStringList names = {"Principiante", "Amador",       QString::fromUtf8("Intermediário"),
                               "Experiente",   "Profissional", "Master"};
    Start();
    QComboBox* combo = form->newGameDialog->levelCombo;
    // The dialog's combo indices run from 0 to 5 for levels 1 to 6, so level 3 is item 2,
    // "Intermediário", and its caption is "Nível Intermediário".
    ASSERT_EQ(combo->count(), 6);
    for (int level = 1; level <= 6; ++level) {
        EXPECT_EQ(combo->itemText(level - 1), names[level - 1]);
        EXPECT_EQ(LevelCaption(level), QString::fromUtf8("Nível ") + names[level - 1]);
    }
    // Levels outside 1 to 6, here 0 and 7, give an empty name.
    EXPECT_EQ(LevelName(0), "");
    EXPECT_EQ(LevelName(7), "");
}

TEST(MoveListColumnsTest, SplitsNumberWhiteAndBlack) {
    struct Case {
        QString line, number, white, black, note;
    };
    // clang-format off
    const Case cases[] = {
        {"1. E2-E4", "1.", "E2-E4", "", ""},
        {"      D7-D5", "", "", "D7-D5", ""},
        {"12. O-O-O", "12.", "O-O-O", "", ""},
        {"   E7xD8=Q", "", "", "E7xD8=Q", ""},
        {"Xeque Mate!", "", "", "", "Xeque Mate!"},
        {"Tempo: 00:12:34 hs", "", "", "", "Tempo: 00:12:34 hs"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The table shows how a line is split: a leading number such as "12." puts the move in
        // white, leading spaces put it in black, and any other line is kept whole as a note.
        const MoveListColumns::Cells cells = MoveListColumns::Split(c.line);
        EXPECT_EQ(cells.number, c.number) << c.line.toStdString();
        EXPECT_EQ(cells.white, c.white) << c.line.toStdString();
        EXPECT_EQ(cells.black, c.black) << c.line.toStdString();
        EXPECT_EQ(cells.note, c.note) << c.line.toStdString();
    }
}

}  // namespace
}  // namespace velmora::test
