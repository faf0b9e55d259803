// DialogsTest.cpp - the save and open dialogs driven offscreen against a real main board.
#include "BoardWidget.h"
#include "MessageBox.h"
#include "OpenGameDialog.h"
#include "SaveGameDialog.h"
#include "SavedGames.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

using namespace velmora;

namespace {

// Each position is 64 characters, one per square: 16 + 32 + 16 here, and 16 + 20 + 1 + 11 + 16 in
// AfterE4.
const QString Initial = QString("rnbqkbnrpppppppp") + QString(32, ' ') + "PPPPPPPPRNBQKBNR";
// After 1.e4: black to move.
const QString AfterE4 = QString("rnbqkbnrpppppppp") + QString(20, ' ') + "P" + QString(11, ' ') + "PPPP PPPRNBQKBNR";

// Answers the input and message boxes that the dialogs open, in order, from a script. A box that
// nobody expected is recorded and closed, so no test can hang on it.
class ModalAnswerer {
public:
    using Action = std::function<void(QDialog*)>;
    // Poll runs every 10 ms from whatever event loop is running, including a modal box's own loop,
    // so a box opened during a simulated click is answered before that click returns.
    ModalAnswerer() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    // Actions are used first in, first out, one for each box that Poll finds.
    void Then(Action a) { m_script.push_back(std::move(a)); }
    // Types a text into the input box and confirms.
    void Type(const QString& text) {
        // It records "title|text|prefilled value" before overwriting the value, which is how the
        // tests see the name that was offered.
        Then([this, text](QDialog* d) {
            auto* box = qobject_cast<MessageBox*>(d);
            ASSERT_TRUE(box && box->BoxForm() == MessageBox::Form::TextInput);
            m_seen << box->windowTitle() + "|" + box->Text() + "|" + box->TextValue();
            box->SetTextValue(text);
            box->accept();
        });
    }
    // Closes the next box with its "cancel" answer, recording what it showed.
    void Dismiss() {
        // Poll hands over only MessageBox dialogs; an input box records its prefilled value, a
        // message box its text.
        Then([this](QDialog* d) {
            if (auto* box = qobject_cast<MessageBox*>(d))
                m_seen << (box->BoxForm() == MessageBox::Form::TextInput ? box->TextValue() : box->Text());
            d->reject();
        });
    }
    // Seen collects the scripted boxes in the order they were answered; Unexpected collects the
    // unscripted ones.
    const QStringList& Seen() const { return m_seen; }
    const QStringList& Unexpected() const { return m_unexpected; }
    bool Done() const { return m_script.empty(); }

private:
    // Only a visible MessageBox that is the active modal widget is answered, so a dialog under
    // test, even one run with exec, is never touched.
    void Poll() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !qobject_cast<MessageBox*>(d) || !d->isVisible()) return;
        if (m_script.empty()) {
            auto* box = qobject_cast<MessageBox*>(d);
            m_unexpected << (box->BoxForm() == MessageBox::Form::TextInput ? box->windowTitle() : box->Text());
            d->reject();
            return;
        }
        // The action is taken off the queue before it runs, so a box it opens, answered by a
        // nested Poll, gets the next entry and not this one again.
        Action a = std::move(m_script.front());
        m_script.pop_front();
        a(d);
    }
    QTimer m_timer;
    std::deque<Action> m_script;
    QStringList m_seen, m_unexpected;
};

// A stand-in for the game session: a board, the name, seat and emblem labels, the move list.
class WidgetHost : public SavedGamesHost {
public:
    // It reads the flags and the position from the board and the level through the pointer, so
    // every pointer must be set (SetUp does this) before the save dialog asks for it.
    GameState CurrentGame() const override {
        GameState s;
        s.computerPlaysWhite = board->ComputerPlaysWhite();
        s.computerPlaysBlack = board->ComputerPlaysBlack();
        s.whiteOnTop = board->WhiteOnTop();
        s.whiteToMove = board->WhiteToMove();
        s.level = *level;
        s.position = QString::fromLatin1(board->Position().c_str());
        return s;
    }
    SeatNames PlayerNames() const override { return {upperName->text(), lowerName->text()}; }
    // NewGame resets the board before the stored flags and position are applied, and StartThinking
    // comes last, so the engine only sees the complete restored state.
    void OpenGame(const GameState& state, const SeatNames& names) override {
        board->NewGame();
        board->SetComputerPlaysWhite(state.computerPlaysWhite);
        board->SetComputerPlaysBlack(state.computerPlaysBlack);
        board->SetWhiteOnTop(state.whiteOnTop);
        board->SetWhiteToMove(state.whiteToMove);
        *level = state.level;
        // The emblems and seat labels follow whiteOnTop: with whiteOnTop false and
        // computerPlaysBlack true, black sits on top, so the upper seat reads "CPU" (first case of
        // OpenRestoresTheStoredGame).
        upperEmblem->setPixmap(state.whiteOnTop ? whiteEmblem : blackEmblem);
        lowerEmblem->setPixmap(state.whiteOnTop ? blackEmblem : whiteEmblem);
        board->SetPosition(state.position.toLatin1().toStdString());
        upperName->setText(names.upper);
        lowerName->setText(names.lower);
        upperSeat->clear();
        lowerSeat->clear();
        if (state.computerPlaysWhite) (state.whiteOnTop ? upperSeat : lowerSeat)->setText("CPU");
        if (state.computerPlaysBlack) (state.whiteOnTop ? lowerSeat : upperSeat)->setText("CPU");
        // Clearing the list drops the moves of the previous game; OpenRestoresTheStoredGame checks
        // that it ends up empty.
        moveList->clear();
        board->StartThinking();
    }

    // These point at widgets owned by the fixture's main window and at its level field; the host
    // owns none of them.
    BoardWidget* board = nullptr;
    QLabel* upperName = nullptr;
    QLabel* lowerName = nullptr;
    QLabel* upperSeat = nullptr;
    QLabel* lowerSeat = nullptr;
    QLabel* upperEmblem = nullptr;
    QLabel* lowerEmblem = nullptr;
    QPixmap whiteEmblem, blackEmblem;
    QListWidget* moveList = nullptr;
    int* level = nullptr;
};

// A stand-in for the main window with what the dialogs use of it.
class SavedGamesDialogs : public ::testing::Test {
protected:
    // Every widget is a child of mainWindow, so it goes when the fixture member does; the file at
    // path is not created here, so each test starts without one.
    void SetUp() override {
        // The width is odd, so the half-width in CentredOn rounds down: 799 / 2 = 399.
        mainWindow.setGeometry(100, 80, 799, 600);
        board = new BoardWidget(&mainWindow);
        for (QLabel** l :
             {&host.upperName, &host.lowerName, &host.upperSeat, &host.lowerSeat, &host.upperEmblem, &host.lowerEmblem})
            *l = new QLabel(&mainWindow);
        moves = new QListWidget(&mainWindow);
        // Two moves are listed in advance so the tests can see that opening a game clears them.
        moves->addItems({"1. e2-e4", "1. ... e7-e5"});
        // Plain white and black pixmaps let SameImage tell which emblem each label ended up with.
        QPixmap white(45, 51), black(45, 51);
        white.fill(Qt::white);
        black.fill(Qt::black);
        host.board = board;
        host.whiteEmblem = white;
        host.blackEmblem = black;
        host.moveList = moves;
        host.level = &level;
        path = dir.filePath("velmora.sav");
    }

    // The old file is removed first because QFile::copy does not overwrite, and the copy is made
    // owner-writable so saving into it can succeed.
    void UseFixture() {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(SAVEDGAMES_FIXTURES "/windows.sav", path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // A missing or unreadable file gives an empty array, so before and after comparisons still
    // work.
    QByteArray FileBytes() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList Lines(const QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }
    // It clicks the centre of the row in viewport coordinates, as a user would, so the dialogs get
    // their selection signals.
    static void Select(QListWidget* list, int row) {
        QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The plain click selects the row first, then the double click acts on it.
    static void DoubleClick(QListWidget* list, int row) {
        QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Centred as the program does it: the two centres agree to the pixel, rounding down.
    static bool CentredOn(const QWidget& w, const QWidget& on) {
        const QRect m = on.frameGeometry(), o = w.frameGeometry();
        return o.topLeft() ==
               QPoint(m.left() + m.width() / 2 - o.width() / 2, m.top() + m.height() / 2 - o.height() / 2);
    }
    // The pixels are compared through QImage.
    static bool SameImage(const QLabel* label, const QPixmap& pixmap) {
        return label->pixmap().toImage() == pixmap.toImage();
    }

    // Members are destroyed in reverse order, so the widgets under mainWindow go before the
    // temporary folder is removed.
    QTemporaryDir dir;
    QString path;
    QWidget mainWindow;
    BoardWidget* board = nullptr;
    QListWidget* moves = nullptr;
    int level = 2;
    WidgetHost host;
};

// The fixture file already names some slots, and the others are listed as "Vazio"; the save offers
// "Game" plus the slot number counted from 1.
TEST_F(SavedGamesDialogs, SaveOffersANameAndStoresTheGame) {
    UseFixture();
    board->SetPosition(AfterE4.toStdString());
    board->SetWhiteToMove(false);
    board->SetComputerPlaysWhite(true);  // black (a person) to move: the engine waits
    board->SetWhiteOnTop(true);
    level = 5;
    host.upperName->setText("CPU");
    host.lowerName->setText(QString::fromUtf8("Conceição"));

    SaveGameDialog dlg(host, &mainWindow);
    dlg.Store() = SavedGamesStore(path);
    dlg.show();
    // The Save list has SlotCount lines, one per slot, named or not.
    QStringList expected(SlotCount, "Vazio");
    expected[0] = "Abertura italiana";
    expected[2] = "Final de torre";
    expected[3] = QString::fromUtf8("Partida com Júlio");
    expected[5] = "Sem jogo";
    EXPECT_EQ(Lines(dlg.slotList), expected);
    EXPECT_EQ(dlg.saveButton->text(), "Salvar");
    EXPECT_EQ(dlg.cancelButton->text(), "&Cancelar");
    EXPECT_TRUE(CentredOn(dlg, mainWindow));

    ModalAnswerer answers;
    answers.Dismiss();      // first offer, cancelled: nothing written, dialog stays
    answers.Type("Game5");  // the fourth "Vazio" line is slot 4
    Select(dlg.slotList, 4);
    // The bytes are taken before the first click so the cancelled offer can be shown to leave the
    // file unchanged.
    const QByteArray before = FileBytes();
    QTest::mouseClick(dlg.saveButton, Qt::LeftButton);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(dlg.saveButton, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    // Dismiss records the offered value "Game5"; Type then records the title, the prompt and the
    // same prefilled value.
    EXPECT_EQ(answers.Seen(), QStringList({"Game5", "Salvar|Informe um nome descritivo:|Game5"}));

    SavedGamesStore store(path);
    QStringList names;
    ASSERT_TRUE(store.SlotNames(names));
    EXPECT_EQ(names[4], "Game5");
    SavedGame game;
    ASSERT_TRUE(store.Game("Game5", game));
    // The expected text has one letter per flag in the order CurrentGame fills them (computer
    // plays white T, black F, white on top T, white to move F), then level 5 and the 64 squares.
    EXPECT_EQ(game.stateText, "TFTF5" + AfterE4);
    EXPECT_EQ(game.upperName, "CPU");
    EXPECT_EQ(game.lowerName, QString::fromUtf8("Conceição"));
}

// No file exists here; each refused name takes two script entries, the input box and the message
// that follows it.
TEST_F(SavedGamesDialogs, SaveRefusesWhatItCannotStoreAndStaysOpen) {
    SaveGameDialog dlg(host, &mainWindow);
    dlg.Store() = SavedGamesStore(path);
    dlg.show();
    ModalAnswerer answers;

    QTest::mouseClick(dlg.saveButton, Qt::LeftButton);  // nothing selected: nothing happens
    QTest::qWait(50);

    answers.Type("a=b");
    answers.Dismiss();  // the message about the name
    answers.Type(" Vazio");
    answers.Dismiss();
    // The double click makes the first attempt ("a=b") and the click on Salvar the second ("
    // Vazio"), so four boxes are seen: entries 1 and 3 are the messages.
    DoubleClick(dlg.slotList, 0);  // a double click acts like "Salvar"
    Select(dlg.slotList, 0);
    QTest::mouseClick(dlg.saveButton, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    // Neither refused name creates the file.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(answers.Seen().size(), 4);
    EXPECT_TRUE(answers.Seen()[1].contains("\"=\""));
    EXPECT_TRUE(answers.Seen()[3].contains(QString::fromUtf8("espaços")));

    // A file that cannot be written: the player is told, nothing changes, the dialog stays.
    ASSERT_TRUE(SavedGamesStore(path).Save(1, "Antigo", SavedGame{"FFFT1" + Initial, "A", "B"}));
    // With write permission removed, the third attempt reaches the store, and its failure message
    // is the sixth box seen.
    QFile::setPermissions(path, QFile::ReadOwner);
    const QByteArray before = FileBytes();
    answers.Type("Novo");
    answers.Dismiss();
    Select(dlg.slotList, 0);
    QTest::mouseClick(dlg.saveButton, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(FileBytes(), before);
    ASSERT_EQ(answers.Seen().size(), 6);
    EXPECT_TRUE(answers.Seen()[5].startsWith(QString::fromUtf8("O jogo não foi salvo.")))
        << answers.Seen()[5].toStdString();
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();

    QTest::mouseClick(dlg.cancelButton, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// A slot saved under the name "Vazio" looks like an empty slot in the Save list, and saving there
// offers "Game3" as for any empty slot, while the Open list shows that name.
TEST_F(SavedGamesDialogs, NamedVazioLooksEmptyToSaveButIsListedToOpen) {
    ASSERT_TRUE(SavedGamesStore(path).Save(2, "Vazio", SavedGame{"FFFT1" + Initial, "A", "B"}));
    SaveGameDialog save(host, &mainWindow);
    save.Store() = SavedGamesStore(path);
    save.show();
    EXPECT_EQ(Lines(save.slotList), QStringList(SlotCount, "Vazio"));
    ModalAnswerer answers;
    answers.Dismiss();
    Select(save.slotList, 2);
    QTest::mouseClick(save.saveButton, Qt::LeftButton);
    EXPECT_EQ(answers.Seen(), QStringList{"Game3"});
    save.reject();

    OpenGameDialog open(host, &mainWindow);
    open.Store() = SavedGamesStore(path);
    open.show();
    EXPECT_EQ(Lines(open.slotList), QStringList{"Vazio"});
}

// Every game of a file written on Windows opens exactly as it was stored.
TEST_F(SavedGamesDialogs, OpenRestoresTheStoredGame) {
    UseFixture();
    const struct {
        int row;
        QString position;
        bool cw, cb, top, white;
        int level;
        const char *up, *down, *cpuUp, *cpuDown;
    } cases[] = {
        {0, "r bqkbnrpppp ppp  n         p     B P        N  PPPP PPPRNBQK  R", false, true, false, false, 3, "Você",
         "Computador", "CPU", ""},
        {1, "k" + QString(53, ' ') + "r     K  R", true, true, true, true, 6, "CPU branca", "CPU preta", "CPU", "CPU"},
        {2, QString("    k   ") + QString(40, ' ') + "    P       K   ", true, false, true, true, 5, "Júlio",
         "Conceição", "CPU", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Seat texts of "x" and an extra move are put in place before each case so that OpenGame's
        // clearing shows.
        board->NewGame();
        host.upperSeat->setText("x");
        host.lowerSeat->setText("x");
        moves->addItem("1. d2-d4");
        OpenGameDialog dlg(host, &mainWindow);
        dlg.Store() = SavedGamesStore(path);
        dlg.show();
        ASSERT_EQ(Lines(dlg.slotList), QStringList({"Abertura italiana", "Final de torre",
                                                    QString::fromUtf8("Partida com Júlio"), "Sem jogo"}));
        EXPECT_FALSE(dlg.openButton->isEnabled());
        EXPECT_FALSE(dlg.deleteButton->isEnabled());
        EXPECT_EQ(dlg.preview->size(), QSize(296, 296));
        EXPECT_EQ(dlg.preview->SizeOfSquare(), 31);
        EXPECT_EQ(dlg.preview->DisplayCoords(), 0);
        EXPECT_TRUE(CentredOn(dlg, mainWindow));

        // Selecting a row enables both buttons and shows that game's position in the preview.
        Select(dlg.slotList, c.row);
        EXPECT_TRUE(dlg.openButton->isEnabled());
        EXPECT_TRUE(dlg.deleteButton->isEnabled());
        EXPECT_EQ(QString::fromStdString(dlg.preview->Position()), c.position);

        // The computer may be to move: look at the board before any event lets it play.
        QTest::mouseClick(dlg.openButton, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(QString::fromStdString(board->Position()), c.position);
        EXPECT_EQ(board->ComputerPlaysWhite(), c.cw);
        EXPECT_EQ(board->ComputerPlaysBlack(), c.cb);
        EXPECT_EQ(board->WhiteOnTop(), c.top);
        EXPECT_EQ(board->WhiteToMove(), c.white);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(host.upperName->text(), QString::fromUtf8(c.up));
        EXPECT_EQ(host.lowerName->text(), QString::fromUtf8(c.down));
        EXPECT_EQ(host.upperSeat->text(), c.cpuUp);
        EXPECT_EQ(host.lowerSeat->text(), c.cpuDown);
        EXPECT_TRUE(SameImage(host.upperEmblem, c.top ? host.whiteEmblem : host.blackEmblem));
        EXPECT_TRUE(SameImage(host.lowerEmblem, c.top ? host.blackEmblem : host.whiteEmblem));
        EXPECT_EQ(moves->count(), 0);
        // With neither side played by the computer, the engine cannot move while the next case
        // sets up.
        board->SetComputerPlaysWhite(false);  // park the engine before the next case
        board->SetComputerPlaysBlack(false);
    }
}

// An opened game goes on with the stored side to move, for the player and for the computer.
TEST_F(SavedGamesDialogs, OpenedGameContinuesWithTheSideToMove) {
    const struct { bool computerBlack; } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.computerBlack);
        QFile::remove(path);
        ASSERT_TRUE(SavedGamesStore(path).Save(
            0, "Preto joga",
            SavedGame{GameStateText(GameState{false, c.computerBlack, false, false, 1, AfterE4}), "A", "B"}));
        board->NewGame();
        OpenGameDialog dlg(host, &mainWindow);
        dlg.Store() = SavedGamesStore(path);
        dlg.show();
        Select(dlg.slotList, 0);
        QTest::mouseClick(dlg.openButton, Qt::LeftButton);
        ASSERT_FALSE(board->WhiteToMove());
        if (c.computerBlack) {
            // The computer plays black's move by itself.
            QDeadlineTimer deadline(60000);
            while (!board->WhiteToMove() && !deadline.hasExpired()) QTest::qWait(20);
            EXPECT_TRUE(board->WhiteToMove());
            // Every black piece stands in the first 16 characters, so any black move changes them.
            EXPECT_NE(QString::fromStdString(board->Position()).left(16), AfterE4.left(16));
            board->SetComputerPlaysBlack(false);
        } else {
            EXPECT_FALSE(board->MakeMove(E2, E4));  // white may not move
            EXPECT_TRUE(board->MakeMove(E7, E5));
            EXPECT_TRUE(board->WhiteToMove());
        }
    }
}

// "Quebrado" gets a state text far shorter than a full game, so it is listed but cannot be read;
// it lands on row 4 after the four names from the fixture.
TEST_F(SavedGamesDialogs, DamagedOrMissingGamesOpenNothing) {
    UseFixture();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Quebrado=TFFT9rnbqkbnr\r\n");
    f.close();
    ASSERT_TRUE(SavedGamesStore(path).Save(6, "Quebrado", SavedGame{"TFFT9rnbqkbnr", "A", "B"}));
    board->SetPosition(AfterE4.toStdString());
    host.upperName->setText("antes");

    OpenGameDialog dlg(host, &mainWindow);
    dlg.Store() = SavedGamesStore(path);
    dlg.show();
    Select(dlg.slotList, 0);
    const std::string preview = dlg.preview->Position();
    ModalAnswerer answers;
    answers.Dismiss();
    Select(dlg.slotList, 4);  // "Quebrado": the preview stays, the buttons are enabled
    // Selecting a game that cannot be read keeps the previous preview rather than clearing it.
    EXPECT_EQ(dlg.preview->Position(), preview);
    EXPECT_TRUE(dlg.openButton->isEnabled());
    QTest::mouseClick(dlg.openButton, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(answers.Seen().size(), 1);
    EXPECT_TRUE(answers.Seen()[0].contains("danificado"));
    // The failed open leaves the board and the names as they were before the dialog.
    EXPECT_EQ(QString::fromStdString(board->Position()), AfterE4);
    EXPECT_EQ(host.upperName->text(), "antes");

    Select(dlg.slotList, 3);  // "Sem jogo": no game entry; opening only closes the dialog
    EXPECT_EQ(dlg.preview->Position(), preview);
    DoubleClick(dlg.slotList, 3);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(QString::fromStdString(board->Position()), AfterE4);
    EXPECT_EQ(host.upperName->text(), "antes");
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
}

// With no file, the preview shows 64 blank squares and a note that no game is saved.
TEST_F(SavedGamesDialogs, PreviewSaysWhatToDoUntilAGameIsChosen) {
    OpenGameDialog dlg(host, &mainWindow);
    dlg.Store() = SavedGamesStore(path);
    dlg.show();
    const std::string empty(64, ' ');
    EXPECT_EQ(dlg.preview->Position(), empty);
    EXPECT_TRUE(dlg.previewNote->isVisible());
    EXPECT_EQ(dlg.previewNote->text(), "Nenhum jogo salvo");
    dlg.reject();

    ASSERT_TRUE(SavedGamesStore(path).Save(1, "Treino", SavedGame{"FFFT1" + AfterE4, "A", "B"}));
    // Showing the same dialog again reads the store again, so the note now asks for a choice.
    dlg.show();
    EXPECT_EQ(dlg.preview->Position(), empty);
    EXPECT_EQ(dlg.previewNote->text(), "Escolha um jogo na lista");
    EXPECT_TRUE(dlg.previewNote->isVisible());
    Select(dlg.slotList, 0);
    EXPECT_EQ(QString::fromStdString(dlg.preview->Position()), AfterE4);
    EXPECT_FALSE(dlg.previewNote->isVisible());
    // The deleted game leaves the preview.
    QTest::mouseClick(dlg.deleteButton, Qt::LeftButton);
    EXPECT_EQ(dlg.preview->Position(), empty);
    EXPECT_TRUE(dlg.previewNote->isVisible());
}

// Slots 3 and 8 share the name "Treino"; deleting from the second "Treino" row still empties slot
// 3, the first with that name, and slot 8 keeps it.
TEST_F(SavedGamesDialogs, DeleteEmptiesTheFirstSlotWithTheName) {
    SavedGamesStore store(path);
    ASSERT_TRUE(store.Save(1, "Outro", SavedGame{"FFFT1" + Initial, "A", "B"}));
    ASSERT_TRUE(store.Save(3, "Treino", SavedGame{"FFFT1" + Initial, "C", "D"}));
    ASSERT_TRUE(store.Save(8, "Treino", SavedGame{"FFFT1" + Initial, "C", "D"}));
    OpenGameDialog dlg(host, &mainWindow);
    dlg.Store() = SavedGamesStore(path);
    dlg.show();
    ASSERT_EQ(Lines(dlg.slotList), QStringList({"Outro", "Treino", "Treino"}));
    Select(dlg.slotList, 2);
    QTest::mouseClick(dlg.deleteButton, Qt::LeftButton);
    EXPECT_EQ(Lines(dlg.slotList), QStringList({"Outro", "Treino"}));
    EXPECT_FALSE(dlg.openButton->isEnabled());
    EXPECT_FALSE(dlg.deleteButton->isEnabled());
    EXPECT_TRUE(dlg.isVisible());
    QStringList names;
    ASSERT_TRUE(store.SlotNames(names));
    // The emptied slot's name becomes "", while the game stored under "Treino" keeps its names but
    // loses its state text.
    EXPECT_EQ(names[3], "");
    EXPECT_EQ(names[8], "Treino");
    SavedGame game;
    ASSERT_TRUE(store.Game("Treino", game));
    EXPECT_EQ(game.stateText, "");
    EXPECT_EQ(game.upperName, "C");
}

// Pressing at (40, 10) and releasing at (70, 30) must move the dialog by (30, 20).
TEST_F(SavedGamesDialogs, DialogsAreDraggedByTheirTopStrip) {
    OpenGameDialog dlg(host, &mainWindow);
    dlg.Store() = SavedGamesStore(path);
    dlg.show();
    const QPoint start = dlg.pos();
    QWidget* strip = reinterpret_cast<QWidget*>(dlg.titleStrip);
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseMove(strip, QPoint(70, 30));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(70, 30));
    EXPECT_EQ(dlg.pos(), start + QPoint(30, 20));
}

// Both timers are parented to dlg, so they fire inside exec's loop: the first selects slot 0 and
// clicks Salvar, and the answerer types the name into the box that follows.
TEST_F(SavedGamesDialogs, SaveDialogRunsModally) {
    SaveGameDialog dlg(host, &mainWindow);
    dlg.Store() = SavedGamesStore(path);
    ModalAnswerer answers;
    answers.Type("Partida");
    QTimer::singleShot(0, &dlg, [&] {
        Select(dlg.slotList, 0);
        QTest::mouseClick(dlg.saveButton, Qt::LeftButton);
    });
    QTimer::singleShot(10000, &dlg, [&] { dlg.reject(); });  // never hang
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    QStringList names;
    ASSERT_TRUE(SavedGamesStore(path).SlotNames(names));
    EXPECT_EQ(names[0], "Partida");
}

}  // namespace
