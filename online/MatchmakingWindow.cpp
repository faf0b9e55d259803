// MatchmakingWindow.cpp - the "Jogar on-line" window and its search for an opponent.
#include "MatchmakingWindow.h"

#include "DialogStyle.h"
#include "DialogTitleStrip.h"
#include "LocalAddresses.h"
#include "MatchmakingHost.h"
#include "PeerLink.h"
#include "PortMapper.h"
#include "RelaySeatLink.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TrayParking.h"
#include "Waiting.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

namespace mm = matchmaking;

// The program's version as the service compares it.
constexpr int kMajor = 5, kMinor = 8, kRelease = 6;

// How many times the greeting is repeated after the first try before the search gives up.
constexpr int kGreetingRetries = 20;

// Texts break lines with "\r" the way the service's notices do; Qt breaks them with "\n".
QString Lines(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'); }

bool g_noticeShown = false;  // a non-blocking notice came in this run of the program

void PlainBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Velmora"), Lines(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setStyleSheet(DialogStyleSheet());
    box.exec();
}

bool YesNoBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Velmora"), Lines(text), QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setStyleSheet(DialogStyleSheet());
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

bool MatchmakingWindow::NoticeShownThisRun() { return g_noticeShown; }
void MatchmakingWindow::ForgetNoticeShown() { g_noticeShown = false; }

MatchmakingWindow::MatchmakingWindow(MatchmakingHost& host, const Options& options, QWidget* parent)
    : BorderlessDialog(parent), host_(host), options_(options), client_(options.baseAddress, this) {
    setWindowTitle(QStringLiteral("Orbelin - Velmora  (Conectar...)"));
    auto* strip = new DialogTitleStrip(windowTitle(), this);

    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusLabel->setMinimumHeight(70);
    waitLabel = new QLabel(QStringLiteral("Aguarde......"), this);
    waitLabel->hide();
    // Gold, readable on the dark frame (the default link blue is not).
    trayLink =
        new QLabel(QStringLiteral("<a href=\"#\"><span style=\"color:#f6dea0;\">Aguardar Minimizado</span></a>"), this);
    trayLink->setTextFormat(Qt::RichText);
    trayLink->setCursor(Qt::PointingHandCursor);
    connect(trayLink, &QLabel::linkActivated, this, [this] { ParkInTray(); });
    cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    connect(cancelButton, &QPushButton::clicked, this, [this] { Cancel(); });

    auto* body = new QVBoxLayout;
    body->addWidget(statusLabel, 1);
    body->addWidget(waitLabel);
    auto* row = new QHBoxLayout;
    row->addWidget(trayLink);
    row->addStretch(1);
    row->addWidget(cancelButton);
    body->addLayout(row);
    SetFrameLayout(strip, body);
    setFixedSize(421, 198);

    closeTick_ = new QTimer(this);
    closeTick_->setInterval(Scaled(500));
    connect(closeTick_, &QTimer::timeout, this, [this] { OnCloseTick(); });
    watchdog_ = new QTimer(this);
    watchdog_->setSingleShot(true);
    watchdog_->setInterval(Scaled(30000));
    connect(watchdog_, &QTimer::timeout, this, [this] { OnWatchdog(); });
    safetyClose_ = new QTimer(this);
    safetyClose_->setSingleShot(true);
    connect(safetyClose_, &QTimer::timeout, this, [this] { SafetyClose(); });
    tray_ = new TrayParking(this);
    relay_ = new RelaySeatLink(this);
    connect(relay_, &RelaySeatLink::Joined, this, [this](QTcpSocket* socket, const QByteArray& firstBytes) {
        const bool accepting = relay_->Seat().accepting;
        if (host_.TakeRelayedConnection(socket, firstBytes, relay_->Seat())) relayedAccepting_ = accepting;
    });

    inform = [this](const QString& text) { PlainBox(this, text); };
    confirm = [this](const QString& text) { return YesNoBox(this, text); };
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    endProgram = [](int code) { QCoreApplication::exit(code); };
}

MatchmakingWindow::~MatchmakingWindow() {
    client_.CancelPending();
    if (options_.portMapper) options_.portMapper->Unmap();
}

int MatchmakingWindow::Scaled(int ms) const { return std::max(1, int(std::lround(ms * options_.timeScale))); }

bool MatchmakingWindow::Run() {
    exec();
    // A search suspended in one of its waits unwinds before the window goes away.
    while (searching_) WaitMs(10);
    return host_.OnlineActive();
}

void MatchmakingWindow::showEvent(QShowEvent* e) {
    BorderlessDialog::showEvent(e);
    if (activatedOnce_) return;
    // Fresh state for this showing; the search starts once the window is on screen.
    listAction_.clear();
    cancelRequested_ = false;
    finished_ = false;
    cancelButton->setText(QStringLiteral("&Cancelar"));
    cancelButton->setEnabled(true);
    activatedOnce_ = true;
    QTimer::singleShot(0, this, [this] { Search(false); });
}

void MatchmakingWindow::Status(const QString& text) {
    if (listAction_ != QLatin1String(mm::kActionLeave)) {
        statusLabel->setText(Lines(text));
        if (statusShown) statusShown(Lines(text));
    }
    QCoreApplication::processEvents();
}

bool MatchmakingWindow::Stopping() const { return cancelRequested_ || listAction_ == QLatin1String(mm::kActionLeave); }

// Waits while every handler runs; true when the search was stopped meanwhile.
bool MatchmakingWindow::WaitStopped(int ms) {
    WaitMs(Scaled(ms));
    return Stopping();
}

// Where the search stands after a wait: a connection came up, it was stopped, or it goes on.
MatchmakingWindow::Outcome MatchmakingWindow::Check() const {
    if (host_.Connection() != ConnectionState::None) return Outcome::Connected;
    if (listAction_ == QLatin1String(mm::kActionLeave)) return Outcome::Stopped;
    return Outcome::Continue;
}

// A pause of the search: every handler runs meanwhile, and it ends early when a connection comes
// up or the search is stopped.
MatchmakingWindow::Outcome MatchmakingWindow::Pause(int ms) {
    QElapsedTimer clock;
    clock.start();
    const qint64 length = Scaled(ms);
    for (;;) {
        QCoreApplication::processEvents();
        const Outcome outcome = Check();
        if (outcome != Outcome::Continue) return outcome;
        const qint64 left = length - clock.elapsed();
        if (left <= 0) return Outcome::Continue;
        WaitMs(int(std::min<qint64>(25, left)));
    }
}

QString MatchmakingWindow::AnnouncedAddress() const {
    if (!options_.announceLocalIp) return {};
    const QStringList addresses = LocalAddresses();
    if (addresses.isEmpty()) return {};
    QString first = addresses.first();
    const qsizetype suffix = first.indexOf(u' ');
    return suffix < 0 ? first : first.left(suffix);
}

void MatchmakingWindow::Listen() {
    host_.ListenForOpponents();
    const quint16 port = host_.Listener().ListeningPort();
    if (options_.portMapper && port != 0) options_.portMapper->Map(port);
}

void MatchmakingWindow::CloseLinks() {
    relay_->Abandon();
    if (host_.Listener().IsOpen()) host_.Listener().Close();
    if (host_.Dialer().IsOpen()) host_.Dialer().Close();
}

void MatchmakingWindow::Search(bool resume) {
    if (searching_ || finished_) return;
    searching_ = true;
    watchdog_->stop();
    relayedAccepting_ = false;
    Outcome outcome = resume ? Outcome::Continue : Greet();
    if (outcome == Outcome::Continue) outcome = ListCycle();
    if (outcome == Outcome::Connected) OnConnected();
    searching_ = false;
}

MatchmakingWindow::Outcome MatchmakingWindow::Greet() {
    Status(QStringLiteral("Conectando ao servidor"));
    repaint();
    waitLabel->show();
    int attempt = 0;
    for (;;) {
        if (WaitStopped(300)) return Outcome::Stopped;
        const MatchmakingResult result = client_.Greet(options_.nick);
        if (Stopping()) return Outcome::Stopped;

        bool accepted = false;
        if (result.ok()) {
            const mm::GreetingAnswer answer = mm::ParseGreeting(result.body, options_.nick);
            if (answer.missingData) {
                waitLabel->hide();
                trayLink->hide();
                Status(QStringLiteral("Conectando ao servidor"));
                inform(mm::Error23Text());
                cancelButton->setText(QStringLiteral("Sair"));
                return Outcome::Stopped;
            }
            accepted = answer.accepted;
            if (accepted) {
                Status(QStringLiteral("Autenticando e verificando atualizações"));
                if (WaitStopped(500)) return Outcome::Stopped;
            }
            if (!answer.newestVersion.isEmpty()) {
                WaitMs(Scaled(400));
                // An update is offered only where the download address is safe to open; a version
                // text that is not a number offers nothing and the search goes on.
                const QUrl download = mm::UpdateDownloadUrl(options_.baseAddress);
                if (mm::CheckUpdate(answer.newestVersion, kMajor, kMinor, kRelease) == mm::UpdateCheck::Offered &&
                    download.isValid() && mm::IsSafeUpdateAddress(download) &&
                    confirm(
                        QStringLiteral("Existe uma atualização para o Velmora.\r\rDeseja fazer o download da versão ") +
                        answer.newestVersion + QStringLiteral(" agora?"))) {
                    inform(
                        QStringLiteral("O Download da cópia mais recente será iniciado automaticamente.\r\r"
                                       "O Velmora será fechado para que você possa proceder o download e "
                                       "instalação da nova copia"));
                    openUrl(download);
                    WaitMs(Scaled(1000));
                    listAction_ = QLatin1String(mm::kActionLeave);
                    cancelRequested_ = true;
                    CloseLinks();
                    endProgram(1);
                    done(Rejected);
                    return Outcome::Stopped;
                }
            }
            WriteSetting(keys::SuggestedPortKey, answer.suggestedPort);
            if (answer.hasNotice) {
                Status(QStringLiteral("Autenticando e verificando atualizações"));
                if (WaitStopped(500)) return Outcome::Stopped;
                if (!g_noticeShown || answer.noticeBlocking) {
                    if (answer.noticeBlocking) CloseLinks();
                    inform(answer.noticeText);
                    g_noticeShown = true;
                    if (answer.noticeBlocking) {
                        listAction_ = QLatin1String(mm::kActionLeave);
                        cancelRequested_ = true;
                        host_.SetOnlineRequested(false);
                        done(Rejected);
                        return Outcome::Stopped;
                    }
                }
            }
            if (accepted) {
                Status(QStringLiteral("OK"));
                if (WaitStopped(500)) return Outcome::Stopped;
                Status(QStringLiteral("Verificando lista..."));
                listAction_ = QLatin1String(mm::kActionRegister);
                Listen();
                return host_.Connection() != ConnectionState::None ? Outcome::Connected : Outcome::Continue;
            }
        }

        ++attempt;
        if (attempt > kGreetingRetries) {
            trayLink->hide();
            waitLabel->hide();
            Status(result.ok() ? QStringLiteral("Não foi possível estabelecer uma conexão.")
                               : QStringLiteral("Não foi possível estabelecer uma conexão.\r"
                                                "O servidor de partidas não respondeu."));
            cancelButton->setText(QStringLiteral("Sair"));
            if (isMinimized()) showNormal();
            return Outcome::Stopped;
        }
        const QString count = QStringLiteral("Tentativa %1 de %2").arg(attempt).arg(kGreetingRetries);
        Status(result.ok() ? count : QStringLiteral("Sem resposta do servidor de partidas.\r") + count);
        if (WaitStopped(1000)) return Outcome::Stopped;
    }
}

MatchmakingWindow::Outcome MatchmakingWindow::ListCycle() {
    int k = 0;  // waiting pauses since the registration was last renewed
    int pausedMs = 0;  // time waited in short paced pauses, counted as one long pause a minute
    // After a pause: the fourth one renews the registration on the next query.
    auto countPause = [&](bool reopenListening, int ms) {
        if (pauseHintMs_ > 0) {
            // Paced by the service: a minute of short pauses counts as one of the long ones.
            pausedMs += ms;
            if (pausedMs < 60000) {
                listAction_.clear();
                return;
            }
            pausedMs = 0;
        }
        if (++k == 4) {
            listAction_ = QLatin1String(mm::kActionRenew);
            if (reopenListening) Listen();
            k = 0;
        } else {
            listAction_.clear();
        }
    };
    for (;;) {
        closeTick_->start();
        QCoreApplication::processEvents();
        // Paced queries come every few seconds: the line keeps saying what the search waits for.
        if (pauseHintMs_ == 0) Status(QStringLiteral("Verificando lista..."));
        // A cancel handled while the window repainted has left the list already.
        if (Stopping()) return Outcome::Stopped;
        const MatchmakingResult result = FetchList();
        if (host_.Connection() != ConnectionState::None) return Outcome::Connected;
        if (Stopping()) return Outcome::Stopped;

        if (!result.ok()) {
            // The service did not answer: say so and ask again after a pause, still listening.
            Status(result.status == MatchmakingResult::Status::TimedOut
                       ? QStringLiteral("Sem resposta do servidor de partidas; tentando de novo...")
                       : QStringLiteral("Não foi possível falar com o servidor de partidas; tentando de novo..."));
            const Outcome outcome = Pause(4000);
            if (outcome != Outcome::Continue) return outcome;
            continue;
        }
        const QString body = result.body;
        switch (mm::ClassifyListAnswer(body)) {
        case mm::ListAnswer::TryAgain: {
            Status(QStringLiteral("Nova tentativa"));
            const Outcome outcome = Pause(4000);
            if (outcome != Outcome::Continue) return outcome;
            listAction_.clear();
            continue;
        }
        case mm::ListAnswer::MissingData:
            Status(QStringLiteral("Conectando ao servidor"));
            inform(mm::Error23bText());
            cancelButton->setText(QStringLiteral("Sair"));
            return Outcome::Stopped;
        case mm::ListAnswer::Empty:
            // Nothing to go on; the window stays, and an opponent who connects still gets a game.
            return Outcome::Stopped;
        case mm::ListAnswer::Invalid:
            Status(mm::Error22Status());
            inform(mm::Error22Text(body));
            if (isMinimized()) showNormal();
            Cancel();
            return Outcome::Stopped;
        case mm::ListAnswer::List: break;
        }
        pauseHintMs_ = mm::ParsePauseHint(body) * 1000;

        if (listAction_ == QLatin1String(mm::kActionRegister)) Status(QStringLiteral("Verificando lista."));
        QCoreApplication::processEvents();
        if (const Outcome outcome = Check(); outcome != Outcome::Continue || cancelRequested_)
            return outcome == Outcome::Continue ? Outcome::Stopped : outcome;
        if (const Outcome outcome = UseRelaySeat(body); outcome != Outcome::Continue) return outcome;
        QStringList queue = mm::ParseWaitingList(body, options_.nick).candidates;

        if (queue.isEmpty()) {
            Status(QStringLiteral("Os usuários que estão on-line já estão jogando.\r\rPor favor aguarde..."));
            const int ms = pauseHintMs_ > 0 ? pauseHintMs_ : host_.Listener().IsOpen() ? 60000 : 20000;
            const Outcome outcome = Pause(ms);
            if (outcome != Outcome::Continue) return outcome;
            countPause(false, ms);
            continue;
        }

        QStringList tried;  // in this pass, so that a refreshed list does not repeat them
        while (!queue.isEmpty()) {
            QCoreApplication::processEvents();
            if (const Outcome outcome = Check(); outcome != Outcome::Continue) return outcome;
            const QString entry = queue.takeFirst();
            tried.append(entry);
            const mm::Candidate candidate = mm::SplitCandidate(entry, ReadSuggestedPort());
            Status(QStringLiteral("Conectar a: ") + mm::MaskDigits(candidate.host) + u':' + candidate.port);
            host_.Dialer().Close();
            bool portOk = false;
            const uint port = candidate.port.toUInt(&portOk);
            if (portOk && port > 0 && port <= 65535) host_.Dialer().ConnectTo(candidate.host, quint16(port));
            QCoreApplication::processEvents();
            if (const Outcome outcome = Dial(&queue, tried); outcome != Outcome::Continue) return outcome;
            Status(QStringLiteral("Não foi possivel conectar a ") + mm::MaskDigits(entry));
            if (host_.Connection() != ConnectionState::None) return Outcome::Connected;
            WaitMs(Scaled(500));
            if (const Outcome outcome = Check(); outcome != Outcome::Continue) return outcome;
            if (pauseHintMs_ > 0 && sinceListQuery_.elapsed() >= Scaled(pauseHintMs_)) {
                // A long pass keeps the entry alive and learns of newcomers and seats on the way.
                const Outcome outcome = RefreshDuringPass(&queue, tried);
                if (outcome != Outcome::Continue) return outcome;
            }
            if (queue.isEmpty()) {
                Status(QStringLiteral("Aguarde um momento..."));
                const int ms = pauseHintMs_ > 0 ? pauseHintMs_ : 20000;
                if (const Outcome outcome = Pause(ms); outcome != Outcome::Continue) return outcome;
                countPause(true, ms);
            }
        }
    }
}

// Gives the outgoing connection attempt its time: 6 s, less when it is refused. Paced by the
// service, the search keeps asking meanwhile; a player who came since (the service lists those
// that can be reached first) ends the attempt, so that it is tried at once.
MatchmakingWindow::Outcome MatchmakingWindow::Dial(QStringList* queue, const QStringList& tried) {
    QElapsedTimer clock;
    clock.start();
    const qint64 length = Scaled(6000);
    for (;;) {
        QCoreApplication::processEvents();
        if (const Outcome outcome = Check(); outcome != Outcome::Continue) return outcome;
        if (host_.Dialer().CurrentState() == PeerLink::State::Closed || clock.elapsed() >= length)
            return Outcome::Continue;
        if (pauseHintMs_ > 0 && sinceListQuery_.elapsed() >= Scaled(pauseHintMs_)) {
            const QString next = queue->value(0);
            if (const Outcome outcome = RefreshDuringPass(queue, tried); outcome != Outcome::Continue) return outcome;
            if (!queue->isEmpty() && queue->first() != next) {
                host_.Dialer().Close();
                return Outcome::Continue;
            }
        }
        WaitMs(int(std::clamp<qint64>(length - clock.elapsed(), 1, 25)));
    }
}

MatchmakingResult MatchmakingWindow::FetchList() {
    sinceListQuery_.start();
    return client_.FetchList(options_.nick, listAction_, AnnouncedAddress(), host_.Listener().ListeningPort());
}

// A list query in the middle of a pass over the candidates: a seat is taken at once, and players
// not tried yet in this pass (newcomers first, as the service orders them) are tried next.
MatchmakingWindow::Outcome MatchmakingWindow::RefreshDuringPass(QStringList* queue, const QStringList& tried) {
    listAction_.clear();
    const MatchmakingResult result = FetchList();
    if (const Outcome outcome = Check(); outcome != Outcome::Continue) return outcome;
    if (!result.ok() || mm::ClassifyListAnswer(result.body) != mm::ListAnswer::List) return Outcome::Continue;
    pauseHintMs_ = mm::ParsePauseHint(result.body) * 1000;
    if (const Outcome outcome = UseRelaySeat(result.body); outcome != Outcome::Continue) return outcome;
    queue->clear();
    for (const QString& entry : mm::ParseWaitingList(result.body, options_.nick).candidates)
        if (!tried.contains(entry)) queue->append(entry);
    return Outcome::Continue;
}

// When the service paired us with another player who cannot accept connections either, the
// answer carries a seat on its relay: take it and wait there for the other player. A seat that is
// lost (expired, refused, or given up by the other player) leaves the search to go on.
MatchmakingWindow::Outcome MatchmakingWindow::UseRelaySeat(const QString& answer) {
    const std::optional<mm::RelaySeat> seat = mm::ParseRelaySeat(answer);
    if (!seat || relayTokensTried_.contains(seat->token)) return Outcome::Continue;
    relayTokensTried_.append(seat->token);
    if (relayTokensTried_.size() > 16) relayTokensTried_.removeFirst();
    Status(QStringLiteral("Conectar à ponte do servidor: ") + mm::MaskDigits(seat->host) + u':' +
           QString::number(seat->port));
    relayedAccepting_ = false;
    relay_->Take(*seat);
    bool presented = false;
    bool partnerLeft = false;
    for (;;) {
        QCoreApplication::processEvents();
        if (const Outcome outcome = Check(); outcome != Outcome::Continue) return outcome;
        if (!relay_->Pending()) break;
        if (!presented && relay_->CurrentState() == RelaySeatLink::State::Waiting) {
            presented = true;
            Status(QStringLiteral("Conectado à ponte do servidor.\r\rAguardando o outro jogador..."));
        }
        if (pauseHintMs_ > 0 && sinceListQuery_.elapsed() >= Scaled(pauseHintMs_)) {
            // Waiting keeps the entry alive; an answer without this seat means the other player
            // gave up the pairing.
            listAction_.clear();
            const MatchmakingResult result = FetchList();
            if (const Outcome outcome = Check(); outcome != Outcome::Continue) return outcome;
            if (!relay_->Pending()) break;
            if (result.ok() && mm::ClassifyListAnswer(result.body) == mm::ListAnswer::List) {
                const std::optional<mm::RelaySeat> now = mm::ParseRelaySeat(result.body);
                if (!now || now->token != seat->token) {
                    partnerLeft = true;
                    relay_->Abandon();
                    break;
                }
            }
        }
        WaitMs(25);
    }
    if (const Outcome outcome = Check(); outcome != Outcome::Continue) return outcome;
    // The seat was lost: say why, long enough to read, and go on searching.
    if (partnerLeft || relay_->CurrentState() == RelaySeatLink::State::Lost) {
        Status(partnerLeft ? QStringLiteral("O outro jogador desistiu antes de a partida começar.\r\r"
                                            "Procurando outro adversário...")
                           : QStringLiteral("Não foi possível jogar pela ponte do servidor: o outro jogador "
                                            "não chegou ou a ponte recusou a vaga.\r\r"
                                            "Procurando outro adversário..."));
        return Pause(3000);
    }
    WaitMs(Scaled(500));
    return Check();
}

void MatchmakingWindow::OnConnected() {
    const bool accepted = host_.Connection() == ConnectionState::OnPrimary;
    Status(accepted || relayedAccepting_ ? QStringLiteral("Conectado.\r\rEstabelecendo parametros para iniciar o jogo")
                                         : QStringLiteral("Conectado.\r\rRecebendo parametros para iniciar o jogo"));
    QCoreApplication::processEvents();
    // A connection that is not the relay's ends the wait for a seat.
    if (relay_->Pending()) relay_->Abandon();
    PeerLink& other = accepted ? host_.Dialer() : host_.Listener();
    if (other.IsOpen()) other.Close();
    watchdog_->start();
    waitLabel->hide();
    trayLink->hide();
    closeTick_->start();
}

void MatchmakingWindow::OnWatchdog() {
    watchdog_->stop();
    if (host_.OnlineActive() || finished_) return;
    // The connection never finished its handshake: drop it, listen again and go back to the list.
    client_.CancelPending();
    CloseLinks();
    host_.DropUnfinishedConnection();
    closeTick_->stop();
    waitLabel->show();
    trayLink->show();
    Listen();
    Search(true);
}

void MatchmakingWindow::OnCloseTick() {
    if (finished_) return;
    const bool active = host_.OnlineActive();
    if (active || cancelRequested_) RestoreWindows();
    if (active) {
        closeTick_->stop();
        watchdog_->stop();
        host_.SetOnlineRequested(true);
        accept();
    } else if (cancelRequested_) {
        closeTick_->stop();
        host_.SetOnlineRequested(false);
        CloseLinks();
        done(Rejected);
    }
}

void MatchmakingWindow::Cancel() {
    if (finished_ || cancelRequested_ || !cancelButton->isEnabled()) return;
    // Set before the window repaints: a second click that arrives meanwhile does nothing, so the
    // list is left once.
    cancelRequested_ = true;
    Status(QStringLiteral("Cancelando"));
    QCoreApplication::processEvents();
    listAction_ = QLatin1String(mm::kActionLeave);
    closeTick_->start();
    watchdog_->stop();
    safetyClose_->start(Scaled(8000));

    client_.CancelPending();
    CloseLinks();

    cancelButton->setEnabled(false);
    RestoreWindows();
    QCoreApplication::processEvents();

    if (cancelButton->text() != QLatin1String("Sair")) {
        client_.LeaveList(options_.nick);
        if (!finished_) safetyClose_->start(Scaled(500));
    }
    if (!finished_) done(Rejected);
}

void MatchmakingWindow::SafetyClose() {
    listAction_ = QLatin1String(mm::kActionLeave);
    cancelRequested_ = true;
    watchdog_->stop();
    client_.CancelPending();
    CloseLinks();
    if (!finished_) done(Rejected);
}

void MatchmakingWindow::reject() {
    // Escape or the window manager's close: the same as the cancel button while the search runs.
    if (!finished_ && !cancelRequested_ && !host_.OnlineActive() && cancelButton->isEnabled()) {
        Cancel();
        return;
    }
    if (!finished_) done(Rejected);
}

void MatchmakingWindow::done(int result) {
    if (finished_) return;
    finished_ = true;
    watchdog_->stop();
    safetyClose_->stop();
    closeTick_->stop();
    tray_->Restore();
    relay_->Abandon();
    if (options_.portMapper) options_.portMapper->Unmap();
    if (!host_.OnlineActive()) host_.SetOnlineRequested(false);
    BorderlessDialog::done(result);
}

void MatchmakingWindow::RestoreWindows() {
    tray_->Restore();
    for (QWidget* w : {options_.mainWindow, options_.newGameDialog, static_cast<QWidget*>(this)}) {
        if (w && w->isMinimized()) w->showNormal();
        QCoreApplication::processEvents();
    }
}

void MatchmakingWindow::ParkInTray() {
    if (!tray_->Park({options_.mainWindow, options_.newGameDialog, this})) {
        // Without a notification area there is nowhere to wait hidden: the window stays.
        inform(
            QStringLiteral("A área de notificação do sistema não está disponível.\r\r"
                           "A janela de conexão continua aberta enquanto o Velmora procura um adversário."));
        return;
    }
    if (ReadSetting(keys::TrayNoticeShownKey, QString()) != QLatin1String("True")) {
        inform(
            QStringLiteral("A tela do Velmora será restaurada quando estabelecer uma conexão\r\r"
                           "Você pode restaurar a tela a qualquer momento clicando no ícone do Velmora "
                           "perto do relógio do Windows"));
        WriteSetting(keys::TrayNoticeShownKey, QStringLiteral("True"));
    }
}

}  // namespace velmora
