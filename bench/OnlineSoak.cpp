// OnlineSoak.cpp - two main windows of the game play each other online for hundreds of games over
// loopback, through a proxy that cuts the connection at random moments; both sides are checked
// after every game. A benchmark to run by hand, not a test:
//   QT_QPA_PLATFORM=offscreen online_soak [games] [seed]
#include "BoardWidget.h"
#include "ChatPanel.h"
#include "GameSession.h"
#include "Help.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "NewGameDialog.h"
#include "OnlineSession.h"
#include "PlayByIpDialog.h"
#include "ProgramStart.h"
#include "SessionState.h"
#include "SideMenus.h"
#include "Sounds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_SOAK_ASAN 1
#endif
#endif
#if VELMORA_SOAK_ASAN
// From the sanitizer runtime (its header comes with clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace velmora;

namespace {

QRandomGenerator g_random;

int Chance(int percent) { return int(g_random.bounded(100)) < percent; }

class SilentPlayer : public SoundPlayer {
public:
    void Play(const QString&, SoundManner) override {}
};

// Bytes the program holds on the heap now (allocated and not yet freed): what the sanitizer's
// allocator counts under AddressSanitizer, else what glibc's allocator reports.
std::int64_t LiveHeapBytes() {
#if VELMORA_SOAK_ASAN
    return std::int64_t(__sanitizer_get_current_allocated_bytes());
#else
    return std::int64_t(mallinfo2().uordblks);
#endif
}

// Resident memory of the process, in KiB (both windows live in it).
long ResidentKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One main window with its online session, as the program wires it, without the service.
struct Side {
    explicit Side(const char* name) : nick(name) {
        window = CreateProgramWindows(ProgramOptions{.matchmakingServer = {}, .mapPorts = false});
        online = window->findChild<OnlineSession*>();
        online->SetClient(nullptr);
        online->SetPortMapper(nullptr);
        online->playByIpPort = 0;
        online->Ask = [this](const QString& question) {
            // The draw question: yes or no at random; the questions come up as boxes sometimes.
            return question.contains("empate") ? Chance(50) != 0 : false;
        };
        window->Session().EndProgram = [](int) {};
        window->board->SetAnimateMoves(false);  // the moves slide for the eye only
    }
    SessionState& State() { return window->Session().State(); }
    BoardWidget& Board() { return *window->board; }
    QStringList Moves() const {
        QStringList lines;
        window->board->GetMoveList(lines);
        return lines;
    }

    // The objects the window owns (itself, its dialogs, timers, sockets, boxes).
    int OwnedObjects() const { return int(window->findChildren<QObject*>().size()) + 1; }

    QString nick;
    std::unique_ptr<MainWindow> window;
    OnlineSession* online = nullptr;
    std::int64_t heapBytes = 0;  // net heap growth charged to this window (see HeapLedger)
    std::int64_t heapAtStart = 0;
    int objectsAtStart = 0;
    int leftBoxes = 0;       // "... saiu do jogo." boxes shown
    int newGameDialogs = 0;  // new-game dialogs shown
    int boxes = 0;
};

// Charges each change of the heap to the window whose objects were handling an event (a socket's
// arrival, a timer, a queued delivery, a box) or that the soak was driving at the time; nested
// handling is charged to the innermost window only. Since both windows live in one process, this
// is how the memory of each side is told apart. The split is close, not exact: an event a window
// posts is freed by the event loop once delivered, outside any window's charge; the windows and
// the rest add up to the process's heap.
class HeapLedger {
public:
    static HeapLedger& Get() {
        static HeapLedger ledger;
        return ledger;
    }
    void SetSides(Side* a, Side* b) {
        sides[0] = a;
        sides[1] = b;
    }
    Side* SideOf(const QObject* object) const {
        for (const QObject* o = object; o; o = o->parent())
            for (Side* s : sides)
                if (s && o == s->window.get()) return s;
        return nullptr;
    }
    // What changed since the last settling is charged to side (none: the soak itself).
    void SettleTo(Side* side) {
        Side* previous = std::exchange(current, side);
        Settle();
        current = previous;
    }
    // Everything until the matching Leave() is charged to side (none: the soak itself).
    Side* Enter(Side* side) {
        Settle();
        return std::exchange(current, side);
    }
    void Leave(Side* previous) {
        Settle();
        current = previous;
    }
    std::int64_t unattributedBytes = 0;

private:
    void Settle() {
        const std::int64_t now = LiveHeapBytes();
        (current ? current->heapBytes : unattributedBytes) += now - mark;
        mark = now;
    }
    Side* sides[2] = {};
    Side* current = nullptr;
    std::int64_t mark = LiveHeapBytes();
};

// Runs the rest of a scope on behalf of one side.
class ChargedTo {
public:
    explicit ChargedTo(Side* side) : previous(HeapLedger::Get().Enter(side)) {}
    ~ChargedTo() { HeapLedger::Get().Leave(previous); }
    ChargedTo(const ChargedTo&) = delete;
    ChargedTo& operator=(const ChargedTo&) = delete;

private:
    Side* previous;
};

// Delivers every event charged to the window that owns its receiver.
class LedgerApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        Side* side = HeapLedger::Get().SideOf(receiver);
        if (!side) return QApplication::notify(receiver, event);
        ChargedTo charged(side);
        return QApplication::notify(receiver, event);
    }
};

// Forwards one connection to the host's listening port and cuts both halves when told.
class CuttingProxy : public QObject {
public:
    quint16 Listen() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, &CuttingProxy::Accept);
        return server.serverPort();
    }
    void Cut() {
        if (inbound) inbound->abort();
        if (outbound) outbound->abort();
    }
    bool Carrying() const { return inbound && inbound->state() == QAbstractSocket::ConnectedState; }

    quint16 target = 0;
    QTcpServer server;

private:
    void Accept() {
        while (server.hasPendingConnections()) {
            QTcpSocket* in = server.nextPendingConnection();
            auto* out = new QTcpSocket(in);
            inbound = in;
            outbound = out;
            // What comes before the host's side is up waits in the socket.
            connect(out, &QTcpSocket::connected, in, [in, out] {
                if (in->bytesAvailable()) out->write(in->readAll());
            });
            connect(in, &QTcpSocket::readyRead, out, [in, out] {
                if (out->state() == QAbstractSocket::ConnectedState) out->write(in->readAll());
            });
            connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
            connect(in, &QTcpSocket::disconnected, in, [in, out] {
                out->disconnectFromHost();
                in->deleteLater();
            });
            connect(out, &QTcpSocket::disconnected, in, [in] { in->disconnectFromHost(); });
            out->connectToHost(QHostAddress::LocalHost, target);
        }
    }
    QPointer<QTcpSocket> inbound, outbound;
};

// Answers every box of both windows after a short while, as players would.
class Answerer : public QObject {
public:
    Answerer(Side& a, Side& b) : sides{&a, &b} {
        timer.setInterval(3);
        connect(&timer, &QTimer::timeout, this, &Answerer::Tick);
        timer.start();
    }

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        Side* owner = nullptr;
        for (Side* s : sides)
            if (modal->parentWidget() == s->window.get()) owner = s;
        ChargedTo charged(owner);
        if (auto* box = qobject_cast<MessageBox*>(modal)) {
            if (owner) {
                ++owner->boxes;
                if (box->Text().endsWith(" saiu do jogo.")) ++owner->leftBoxes;
            }
            box->done(Chance(50) ? QDialog::Accepted : QDialog::Rejected);
        } else if (auto* dialog = qobject_cast<NewGameDialog*>(modal)) {
            if (owner) ++owner->newGameDialogs;
            dialog->done(QDialog::Rejected);
        }
    }
    Side* sides[2];
    QTimer timer;
};

struct Figures {
    int connections = 0, games = 0, results = 0, moves = 0, chats = 0, drawOffers = 0, resignations = 0;
    int cuts = 0, cutsReportedToBoth = 0, desyncs = 0, stalls = 0, failedStarts = 0;
    int cutsAt[3] = {};  // between moves, after a draw offer, after a resignation
};

class Soak {
public:
    Soak(Side& host, Side& guest, CuttingProxy& proxy) : host(host), guest(guest), proxy(proxy) {}

    // The guest joins through the proxy from inside the host's wait, as a second program would.
    bool Connect() {
        QTimer joiner;
        joiner.setInterval(5);
        bool joining = false;
        QObject::connect(&joiner, &QTimer::timeout, [&] {
            const quint16 port = host.online->Primary().ListeningPort();
            if (joining || !port) return;
            joining = true;
            proxy.target = port;
            guest.online->playByIpPort = proxy.server.serverPort();
            PlayByIpDialog* window = guest.online->PlayByIpWindow();
            QTimer::singleShot(0, window, [window] {
                window->addressEdit->setText("127.0.0.1");
                window->connectButton->click();
            });
            Start(guest, false);
        });
        joiner.start();
        Start(host, true);
        joiner.stop();
        return host.State().OnlineActive && guest.State().OnlineActive;
    }

    // Plays on one connection until it is cut (or desyncs); returns when both sides are back at
    // the new-game dialog.
    void PlayConnection(int gamesWanted) {
        ++f.connections;
        int movesHere = 0;
        // Each game is cut or not on its own draw: a fixed share of the games, at a random move,
        // and sometimes just after a resignation or a draw offer has left.
        int gameDrawn = -1;
        bool cutThisGame = false;
        int cutAtMove = 0;
        CutMoment moment = CutMoment::BetweenMoves;
        int movesAtGameStart = 0;
        QElapsedTimer stall;
        stall.start();
        while (host.State().OnlineActive && guest.State().OnlineActive) {
            QTest::qWait(1);
            if (f.games >= gamesWanted) {
                LeaveByMenu();
                return;
            }
            if (gameDrawn != f.games) {
                gameDrawn = f.games;
                cutThisGame = Chance(kCutPercent) != 0;
                cutAtMove = int(g_random.bounded(0, 40));
                moment = CutMoment(g_random.bounded(3));
                movesAtGameStart = movesHere;
            }
            CountRules();
            Side* mover = Mover();
            if (!mover) {
                if (stall.elapsed() > 15000) {
                    ++f.stalls;
                    LeaveByMenu();
                    return;
                }
                continue;
            }
            Side& other = mover == &host ? guest : host;
            // Both boards must show the same game before the next move.
            if (mover->Board().Position() != other.Board().Position() || mover->Moves() != other.Moves()) {
                if (stall.elapsed() > 3000) {
                    ++f.desyncs;
                    std::fprintf(stderr, "desync after %d moves\n", movesHere);
                    LeaveByMenu();
                    return;
                }
                continue;
            }
            stall.restart();
            if (cutThisGame && movesHere - movesAtGameStart >= cutAtMove) {
                ChargedTo charged(mover);
                if (moment == CutMoment::AfterDrawOffer) mover->online->OfferDraw();
                if (moment == CutMoment::AfterResignation) mover->online->Resign();
                // The cut comes before, while or after the peer reads it.
                if (moment != CutMoment::BetweenMoves) QTest::qWait(int(g_random.bounded(0, 300)));
                CutAndCheck(moment);
                return;
            }
            ChargedTo charged(mover);
            ActOnce(*mover, other, movesHere);
        }
        // One side ended the connection on its own (a fault it saw): the other must follow.
        ++f.desyncs;
        std::fprintf(stderr, "connection ended by itself\n");
    }

    Figures f;
    // The share of games cut by the proxy, in percent.
    static constexpr int kCutPercent = 30;

private:
    enum class CutMoment { BetweenMoves, AfterDrawOffer, AfterResignation };

    static void Start(Side& side, bool create) {
        NewGameChoice choice;
        choice.mode = GameMode::ByIp;
        choice.ipNick = side.nick;
        choice.createGame = create;
        ChargedTo charged(&side);
        side.window->Session().StartGame(choice, [] {});
    }

    Side* Mover() {
        for (Side* s : {&host, &guest})
            if (s->window->isEnabled() && s->window->Session().LocalTurn() && !QApplication::activeModalWidget())
                return s;
        return nullptr;
    }

    // A draw by the rules shows on the status line during the pause; mates and resignations
    // count in the scores.
    void CountRules() {
        const QString status = host.window->statusLabel->text();
        if (status == lastStatus) return;
        lastStatus = status;
        if (status == "Jogo empatado!" || status == "Xeque Mate!") {
            ++f.games;
            ++f.results;
            // Both sides are in the pause after the result, on the same final position.
            const bool same = QTest::qWaitFor([&] { return guest.window->statusLabel->text() == status; }, 3000) &&
                              host.Board().Position() == guest.Board().Position() && host.Moves() == guest.Moves();
            if (!same) {
                ++f.desyncs;
                std::fprintf(stderr, "the sides differ after %s\n", qPrintable(status));
            }
        }
    }

    void ActOnce(Side& mover, Side& other, int& movesHere) {
        if (Chance(3)) {
            mover.window->chatPanel->input->setText(QString("linha %1 de %2").arg(f.chats).arg(mover.nick));
            mover.window->Session().SendChat();
            ++f.chats;
        }
        if (Chance(1)) mover.online->QueryPeerVersion();
        if (Chance(2)) {
            ++f.drawOffers;
            const int before = Played(other);
            mover.online->OfferDraw();
            // Accepted: a new game on the same connection.
            if (QTest::qWaitFor([&] { return mover.window->Session().LocalTurn() || Played(other) != before ||
                                             !mover.State().OnlineActive; },
                                5000) &&
                mover.State().OnlineActive && mover.Board().Position() == kInitialPosition && before > 0) {
                ++f.games;
                ++f.results;
            }
            return;
        }
        // A long game ends by a resignation, as a player would end it.
        if (Chance(2) || Played(mover) > 160) {
            ++f.resignations;
            mover.online->Resign();
            ++f.games;
            ++f.results;
            (void)QTest::qWaitFor([&] { return !mover.State().OnlineActive || mover.Board().Position() == kInitialPosition; },
                            5000);
            return;
        }
        if (PlayRandomMove(mover)) {
            ++f.moves;
            ++movesHere;
        }
    }

    static int Played(Side& s) { return int(s.Moves().size()); }

    static bool PlayRandomMove(Side& side) {
        BoardWidget& board = side.Board();
        const std::string position = board.Position();
        const bool white = board.WhiteToMove();
        std::vector<std::pair<int, int>> moves;
        for (int from = 1; from <= 64; ++from) {
            const char piece = position[from - 1];
            if (piece == ' ' || (std::isupper(static_cast<unsigned char>(piece)) != 0) != white) continue;
            for (int to = 1; to <= 64; ++to)
                if (board.IsLegalMove(Square(from), Square(to))) moves.emplace_back(from, to);
        }
        if (moves.empty()) return false;
        const auto [from, to] = moves[g_random.bounded(int(moves.size()))];
        return board.MakeMove(Square(from), Square(to));
    }

    // The proxy cuts the connection: both players must be told and get the new-game dialog.
    void CutAndCheck(CutMoment moment) {
        ++f.cuts;
        ++f.cutsAt[int(moment)];
        ++f.games;
        const int hostLeft = host.leftBoxes, guestLeft = guest.leftBoxes;
        const int hostDialogs = host.newGameDialogs, guestDialogs = guest.newGameDialogs;
        proxy.Cut();
        const bool told = QTest::qWaitFor(
            [&] {
                return host.leftBoxes > hostLeft && guest.leftBoxes > guestLeft && host.newGameDialogs > hostDialogs &&
                       guest.newGameDialogs > guestDialogs && !host.State().OnlineActive &&
                       !guest.State().OnlineActive;
            },
            20000);
        if (told) ++f.cutsReportedToBoth;
        else std::fprintf(stderr, "cut not reported to both\n");
        (void)QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 5000);
    }

    void LeaveByMenu() {
        ChargedTo charged(&host);
        auto ask = host.online->Ask;
        host.online->Ask = [](const QString&) { return true; };
        host.window->Session().OnlineMenuClicked(OnlineItem::Leave);
        host.online->Ask = ask;
        (void)QTest::qWaitFor([&] { return !guest.State().OnlineActive && !QApplication::activeModalWidget(); }, 20000);
    }

    static inline const std::string kInitialPosition =
        "rnbqkbnrpppppppp" + std::string(32, ' ') + "PPPPPPPPRNBQKBNR";

    Side& host;
    Side& guest;
    CuttingProxy& proxy;
    QString lastStatus;
};

}  // namespace

int main(int argc, char** argv) {
    // Settings and saved games of this run stay in a folder of their own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    LedgerApplication app(argc, argv);
    const int gamesWanted = argc > 1 ? std::atoi(argv[1]) : 200;
    g_random.seed(argc > 2 ? quint32(std::atoi(argv[2])) : 1);

    SilentPlayer silent;
    SetSoundPlayer(&silent);
    SetUrlOpener([](const QUrl&) { return true; });

    // Each window is charged what making it took.
    HeapLedger& ledger = HeapLedger::Get();
    ledger.SettleTo(nullptr);
    Side host("Ana");
    ledger.SettleTo(&host);
    Side guest("Bia");
    ledger.SettleTo(&guest);
    ledger.SetSides(&host, &guest);
    Answerer answerer(host, guest);
    CuttingProxy proxy;
    proxy.Listen();
    Soak soak(host, guest, proxy);

    QElapsedTimer clock;
    clock.start();
    long rssBefore = -1;
    std::int64_t heapBefore = 0;
    while (soak.f.games < gamesWanted) {
        if (!soak.Connect()) {
            ++soak.f.failedStarts;
            std::fprintf(stderr, "a game could not be started\n");
            if (soak.f.failedStarts > 5) break;
            QTest::qWait(200);
            continue;
        }
        // The start of the measure: once ten games have warmed every path up (windows, boxes,
        // dialogs and sockets made at least once).
        if (rssBefore < 0 && soak.f.games >= 10) {
            rssBefore = ResidentKiB();
            heapBefore = LiveHeapBytes();
            for (Side* s : {&host, &guest}) {
                s->heapAtStart = s->heapBytes;
                s->objectsAtStart = s->OwnedObjects();
            }
        }
        soak.PlayConnection(gamesWanted);
        std::fprintf(stderr, "\r%d games, %d moves, %d cuts", soak.f.games, soak.f.moves, soak.f.cuts);
    }
    const long rssAfter = ResidentKiB();
    const Figures& f = soak.f;
    std::printf("\nconnections %d, games %d (results %d, ended by a cut %d), moves %d\n", f.connections, f.games,
                f.results, f.cuts, f.moves);
    std::printf("chat lines %d, draw offers %d, resignations %d\n", f.chats, f.drawOffers, f.resignations);
    std::printf("cuts %d (between moves %d, after a draw offer %d, after a resignation %d), reported to both "
                "players %d, desyncs %d, stalls %d, failed starts %d\n",
                f.cuts, f.cutsAt[0], f.cutsAt[1], f.cutsAt[2], f.cutsReportedToBoth, f.desyncs, f.stalls,
                f.failedStarts);
    std::printf("resident memory (both windows, one process): %ld KiB after ten games, %ld KiB at the end\n",
                rssBefore, rssAfter);
    // Settles what the last events left, once both windows are idle.
    QTest::qWait(500);
    { ChargedTo settle(nullptr); }
    for (Side* s : {&host, &guest})
        std::printf("%s's window: heap charged to it %.1f KiB after ten games, %.1f KiB at the end (%+.1f KiB); "
                    "objects it owns %d then %d\n",
                    qPrintable(s->nick), s->heapAtStart / 1024.0, s->heapBytes / 1024.0,
                    (s->heapBytes - s->heapAtStart) / 1024.0, s->objectsAtStart, s->OwnedObjects());
    std::printf("heap held by the whole process %.1f KiB after ten games, %.1f KiB at the end, of which not charged to a window (the "
                "proxy, the soak itself, and the event loop freeing the events a window posted) %+.1f KiB\n",
                heapBefore / 1024.0, LiveHeapBytes() / 1024.0, HeapLedger::Get().unattributedBytes / 1024.0);
    std::printf("time %.1f s\n", clock.elapsed() / 1000.0);
    SetSoundPlayer(nullptr);
    const bool clean = f.desyncs == 0 && f.stalls == 0 && f.cutsReportedToBoth == f.cuts && f.failedStarts == 0;
    return clean ? 0 : 1;
}
