// OnlineFixture.cpp - main windows playing online over loopback, with every box answered.
#include "OnlineFixture.h"

#include "Help.h"
#include "ImageButton.h"
#include "MatchmakingWindow.h"
#include "MessageBox.h"
#include "NewGameDialog.h"
#include "ProgramStart.h"
#include "Random.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace velmora::test {

// Builds the windows as the program does, then takes the online session found under the main
// window and replaces its Ask with a scripted one; the session is then not given a client or port
// mapper, and its play-by-IP port is set to zero.
Player::Player(const ProgramOptions& options) {
    window = CreateProgramWindows(options);
    online = window->findChild<OnlineSession*>();
    // No address query and no router: nothing leaves loopback.
    online->SetClient(nullptr);
    online->SetPortMapper(nullptr);
    online->playByIpPort = 0;  // the host takes a free port; the guest is told it
    // Each question is recorded first. With realQuestions set, it is shown in a real box that
    // BoxAnswerer closes; otherwise answers are taken from the front of the queue, so with answers
    // {true, false} the first question gets Yes, the second No, and any later question No.
    online->Ask = [this](const QString& question) {
        questions << question;
        if (realQuestions) return online->AskInBox(question);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    };
    // EndProgram becomes a no-op, so a call to it during a test does nothing.
    Session().EndProgram = [](int) {};
}

// Destroys the window before the other members, so anything it runs while closing, such as Ask,
// still finds answers, questions and the hold callbacks alive.
Player::~Player() { window.reset(); }

QStringList Player::ChatLines() const {
    // removeAll drops the empty lines, including the one after a trailing newline.
    QStringList lines = window->chatPanel->log->toPlainText().split('\n');
    lines.removeAll(QString());
    return lines;
}

// Listening on port zero lets the system pick the port; the probe closes on return, so the port is
// free only as of that moment.
quint16 FreeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

ProgramOptions MatchmakingOptions(const QString& server, double timeScale) {
    ProgramOptions options;
    options.matchmakingServer = server;
    options.matchmakingTimeScale = timeScale;
    options.mapPorts = false;
    return options;
}

// StartGame returns only after the matchmaking window closes, so OnlineActive then holds the
// outcome.
bool Player::StartViaMatchmaking(const QString& nick) {
    NewGameChoice choice;
    choice.mode = GameMode::Matchmaking;
    choice.matchmakingNick = nick;
    Session().StartGame(choice, [] {});
    return State().OnlineActive;
}

MatchmakingWindow* Player::ShownMatchmakingWindow() {
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (auto* shown = dynamic_cast<MatchmakingWindow*>(dialog); shown && shown->isVisible()) return shown;
    return nullptr;
}

bool Player::StartByIp(bool create, const QString& nick) {
    NewGameChoice choice;
    choice.mode = GameMode::ByIp;
    choice.ipNick = nick;
    choice.createGame = create;
    Session().StartGame(choice, [] {});
    return State().OnlineActive;
}

// Modal boxes run their own event loops; a 5 ms timer still fires inside them, which is how they
// get answered.
BoxAnswerer::BoxAnswerer() {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::Tick);
    m_timer.start();
}

// The owner is the player whose main window is the modal's parent; boxes of other windows are
// closed without being recorded.
void BoxAnswerer::Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    Player* owner = nullptr;
    for (Player* p : players)
        if (p && modal->parentWidget() == p->window.get()) owner = p;
    if (auto* box = qobject_cast<MessageBox*>(modal)) {
        // A held box is listed once and left open; its text is recorded only on a later tick, once
        // holdBox no longer accepts it.
        if (owner && owner->holdBox && owner->holdBox(box->Text())) {
            if (!owner->heldBoxes.contains(box)) owner->heldBoxes << box;
            return;
        }
        if (owner) owner->boxes << box->Text();
        box->done(QDialog::Accepted);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (owner) owner->boxes << box->text();
        box->done(QMessageBox::Ok);
    } else if (auto* dialog = qobject_cast<NewGameDialog*>(modal)) {
        if (owner) {
            ++owner->newGameDialogs;
            owner->newGameLeaveTexts << dialog->leaveButton->text();
        }
        dialog->done(QDialog::Rejected);
        // From its own turn: this tick does not come again until it has returned.
        if (owner && owner->afterNewGameDialog)
            QTimer::singleShot(0, owner->window.get(), std::exchange(owner->afterNewGameDialog, {}));
    }
}

void OnlineTest::SetUp() {
    ClearSettings();
    // A fixed random state makes each side draw the same colours in every run.
    ProgramRandom().SetState(0);
    SetSoundPlayer(&sounds);
    SetUrlOpener([](const QUrl&) { return true; });
}

void OnlineTest::TearDown() {
    // Players are unlisted before they are destroyed, so a tick during teardown does not reach
    // freed players.
    answerer.players.clear();
    guest.reset();
    host.reset();
    SetSoundPlayer(nullptr);
    SetUrlOpener({});
}

void OnlineTest::ConnectWindows() {
    host = std::make_unique<Player>();
    guest = std::make_unique<Player>();
    answerer.players = {host.get(), guest.get()};
    // The guest joins from inside the host's wait, as a second program would.
    QTimer joiner;
    joiner.setInterval(5);
    bool joining = false;
    QObject::connect(&joiner, &QTimer::timeout, [&] {
        // The guest's StartByIp blocks inside this callback, which itself runs inside the host's
        // wait; joining keeps it from starting twice.
        if (joining || !host->Online().Primary().ListeningPort()) return;
        joining = true;
        guest->online->playByIpPort = host->Online().Primary().ListeningPort();
        PlayByIpDialog* window = guest->Online().PlayByIpWindow();
        // Deferred, so the address is typed and the button clicked only once the guest's window
        // loop is running.
        QTimer::singleShot(0, window, [window] {
            window->addressEdit->setText("127.0.0.1 (Local)");
            window->connectButton->click();
        });
        guest->StartByIp(false, "Bia");
    });
    joiner.start();
    ASSERT_TRUE(host->StartByIp(true, "Ana"));
    joiner.stop();
    ASSERT_TRUE(guest->State().OnlineActive);
}

bool OnlineTest::Move(Player& p, int from, int to) { return p.Board().MakeMove(Square(from), Square(to)); }

}  // namespace velmora::test
