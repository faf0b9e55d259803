// PlayByIpDialog.cpp - "Online por IP": the host's address list and wait, the guest's address entry.
#include "PlayByIpDialog.h"

#include "Centring.h"
#include "DialogTitleStrip.h"
#include "GameSession.h"
#include "LocalAddresses.h"
#include "MatchmakingClient.h"
#include "OnlineSession.h"
#include "PortMapper.h"
#include "SessionState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace velmora {

namespace {

// Runs the "Online por IP" dialog for whichever role the session holds: a host panel and a guest
// panel share one rectangle, and Run shows one of them. For the host, showEvent defers
// StartHosting, which lists the public and local addresses, listens on playByIpPort, starts the
// spinner and asks the port mapper to forward the port. For the guest, Connect drives the
// session's primary PeerLink. Either way the dialog closes through Finish: with true when the
// session reports GameEstablished, with false on Cancel or Escape. m_attempt grows with each run
// and each finish, so deferred or still-running host setup from an older run stops itself.
constexpr int kClientWidth = 396;
constexpr int kClientHeight = 143;
constexpr int kStripHeight = 28;

QLabel* Text(const QString& text, QWidget* parent, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A line copied from the host's list may still carry its " (Local)" or " (Internet)".
QString HostOf(const QString& typed) {
    // Trimmed again after the suffix is chopped, so blanks on either side of the address go,
    // whichever side of the suffix they were on.
    QString host = typed.trimmed();
    for (const char* suffix : {kLocalAddressSuffix, kInternetAddressSuffix})
        if (host.endsWith(QLatin1String(suffix))) host.chop(int(qstrlen(suffix)));
    return host.trimmed();
}

}  // namespace

PlayByIpDialog::PlayByIpDialog(OnlineSession& online, QWidget* owner) : BorderlessDialog(owner), m_online(online) {
    setWindowTitle("Online por IP");
    // The client area plus a one-pixel border on each side, 398 by 173; every child below is
    // placed from offset 1,1.
    setFixedSize(kClientWidth + 2, kStripHeight + kClientHeight + 2);
    titleStrip = new DialogTitleStrip("Online por IP", this);
    titleStrip->setGeometry(1, 1, kClientWidth, kStripHeight);
    body = new QWidget(this);
    body->setObjectName("PlayByIpBody");
    body->setGeometry(1, 1 + kStripHeight, kClientWidth, kClientHeight);
    body->setStyleSheet(
        "QLabel { font-size: 11px; } QLabel#MappingLine { font-size: 9px; color: #b8a888; }"
        "QLabel#HelpLink { color: #e8d8a8; text-decoration: underline; }"
        // the buttons are narrow: room for "Cancelar" and "Conectar" in bold
        "QPushButton { padding: 4px 4px; }");

    // The host part and the guest panel occupy the same place; only one is visible per run.
    hostPart = new QWidget(body);
    hostPart->setGeometry(0, 0, kClientWidth, 112);
    Text("Você pode convidar um amigo para jogar com você através da internet ou rede local;", hostPart,
         QRect(8, 4, 220, 42));
    Text("Informe o seu IP, que é listado ao lado, para o seu amigo e aguarde a entrada dele no jogo.", hostPart,
         QRect(8, 46, 220, 44));
    waitText = Text("Convide um amigo e aguarde...", hostPart, QRect(8, 94, 188, 16));
    spinner = Text("|", hostPart, QRect(198, 94, 16, 16));
    addressList = new QListWidget(hostPart);
    addressList->setGeometry(234, 4, 156, 64);
    mappingLine = Text("", hostPart, QRect(234, 70, 156, 42));
    mappingLine->setObjectName("MappingLine");

    // The help link sits on the body, outside both panels, so both roles see it; its clicks are
    // caught in eventFilter.
    helpLink = Text("Ajuda", body, QRect(10, 120, 44, 16));
    helpLink->setObjectName("HelpLink");
    helpLink->setCursor(Qt::PointingHandCursor);
    helpLink->installEventFilter(this);
    cancelButton = new QPushButton("Cancelar", body);
    cancelButton->setGeometry(306, 114, 84, 24);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &PlayByIpDialog::Cancel);

    guestPanel = new QWidget(body);
    guestPanel->setObjectName("GuestPanel");
    guestPanel->setGeometry(0, 0, kClientWidth, 112);
    Text("Insira o IP do Servidor e clique em Conectar:", guestPanel, QRect(10, 10, 376, 18));
    addressEdit = new QLineEdit(guestPanel);
    addressEdit->setGeometry(10, 34, 272, 24);
    connectButton = new QPushButton("&Conectar", guestPanel);
    connectButton->setGeometry(290, 34, 96, 24);
    connectButton->setDefault(true);
    connect(connectButton, &QPushButton::clicked, this, &PlayByIpDialog::Connect);
    guestLine = Text("", guestPanel, QRect(10, 66, 376, 40));

    spinnerTimer = new QTimer(this);
    spinnerTimer->setInterval(100);
    connect(spinnerTimer, &QTimer::timeout, this, &PlayByIpDialog::Spin);

    // The session outlives the dialog, so an established game is acted on only while the dialog is
    // showing.
    connect(&online, &OnlineSession::GameEstablished, this, [this] {
        if (isVisible()) Finish(true);
    });
    connect(&online.Primary(), &PeerLink::ConnectFailed, this, [this] {
        // The failure text is written only for the guest; a host never calls ConnectTo from here.
        if (isVisible() && !guestPanel->isHidden())
            guestLine->setText("Não foi possível conectar a " + HostOf(addressEdit->text()) +
                               ". Confira o endereço e se o seu amigo está aguardando.");
    });
}

bool PlayByIpDialog::Run() {
    // A new run makes any StartHosting still pending from an earlier run see a different attempt
    // and return.
    ++m_attempt;
    const bool guest = m_online.Shell().NetRole == RoleName(NetRole::Client);
    guestPanel->setVisible(guest);
    hostPart->setVisible(!guest);
    addressList->clear();
    addressList->addItem("Aguarde..");
    mappingLine->clear();
    guestLine->clear();
    spinner->setText("|");
    waitText->setText("Convide um amigo e aguarde...");
    // Mapper status is followed only for this run; after exec the connection is dropped, and when
    // there is no mapper it stays a default connection.
    QMetaObject::Connection mapping;
    if (PortMapper* mapper = m_online.Mapper())
        mapping = connect(mapper, &PortMapper::StatusChanged, this,
                          [this, mapper](PortMapper::State state, const QString& line) {
                              mappingLine->setText(line);
                              if (state == PortMapper::State::Mapped) ShowRouterAddress(mapper->ExternalAddress());
                          });
    if (guest) addressEdit->setFocus();
    const int result = exec();
    disconnect(mapping);
    // An accepted dialog counts only if the session is really established.
    return result == QDialog::Accepted && m_online.Established();
}

void PlayByIpDialog::showEvent(QShowEvent* event) {
    CentreOnOwner(this);
    BorderlessDialog::showEvent(event);
    // The host's list is filled once the window is up, so the player sees it waiting.
    const quint64 attempt = m_attempt;
    // Only the host part has setup to do; the guest waits for Connect.
    if (guestPanel->isHidden())
        QTimer::singleShot(0, this, [this, attempt] {
            if (attempt == m_attempt && isVisible()) StartHosting(attempt);
        });
}

void PlayByIpDialog::StartHosting(quint64 attempt) {
    // Drawn and flushed before the address query, which may take a while, so "Aguarde.." shows
    // during it.
    addressList->repaint();
    QCoreApplication::processEvents();
    QString publicAddress;
    if (MatchmakingClient* client = m_online.Client()) publicAddress = client->FetchOwnAddress();
    // The query let events run: the player may have cancelled, or even started another wait.
    if (attempt != m_attempt || !isVisible()) return;
    addressList->clear();
    // The public address, when the service gave one, heads the list.
    if (!publicAddress.isEmpty()) addressList->addItem(publicAddress + kInternetAddressSuffix);
    const QStringList local = LocalAddresses();
    for (const QString& address : local) addressList->addItem(address + kLocalAddressSuffix);
    // A machine without a network still plays a second copy of the game on itself.
    if (local.isEmpty()) addressList->addItem(QStringLiteral("127.0.0.1") + kLocalAddressSuffix);
    const quint16 port = m_online.playByIpPort;
    // When the port cannot be taken, the wait text says so, the spinner is emptied and neither the
    // spinner timer nor the mapping starts.
    if (!m_online.ListenForOpponents(port)) {
        waitText->setText(QString("A porta %1 já está em uso.").arg(port));
        spinner->clear();
        return;
    }
    spinnerTimer->start();
    if (PortMapper* mapper = m_online.Mapper()) {
        // The current status is shown at once; later changes arrive through the StatusChanged
        // connection made in Run.
        mapper->Map(port);
        mappingLine->setText(mapper->StatusLine());
    }
}

// The public address as the router tells it, listed when the service could not tell one.
void PlayByIpDialog::ShowRouterAddress(const QString& address) {
    if (address.isEmpty() || QHostAddress(address).isNull()) return;
    for (int i = 0; i < addressList->count(); ++i) {
        const QString item = addressList->item(i)->text();
        // Nothing is added when an Internet entry already exists, or while "Aguarde.." is still
        // listed, since StartHosting clears the list before filling it and would lose the entry.
        if (item.endsWith(kInternetAddressSuffix) || item == QLatin1String("Aguarde..")) return;
    }
    addressList->insertItem(0, address + kInternetAddressSuffix);
}

void PlayByIpDialog::Spin() {
    // Each tick moves one frame on, "|" to "/" to "-" to "\\" and back; a text that is no frame
    // stays as it is.
    static const QString frames[] = {"|", "/", "-", "\\"};
    const QString now = spinner->text();
    for (int i = 0; i < 4; ++i)
        if (now == frames[i]) {
            spinner->setText(frames[(i + 1) % 4]);
            return;
        }
}

void PlayByIpDialog::Connect() {
    const QString host = HostOf(addressEdit->text());
    if (host.isEmpty()) return;
    guestLine->setText("Conectando a " + host + "...");
    // A second press drops the first attempt before the next starts.
    PeerLink& link = m_online.Primary();
    if (link.IsOpen()) link.Close();
    link.ConnectTo(host, m_online.playByIpPort);
}

void PlayByIpDialog::Cancel() { Finish(false); }

// Escape and the window's close go through Cancel, so the same cleanup in Finish runs.
void PlayByIpDialog::reject() { Cancel(); }

void PlayByIpDialog::Finish(bool established) {
    // Ends the attempt, so a StartHosting returning from its address query afterwards does
    // nothing.
    ++m_attempt;
    spinnerTimer->stop();
    // The router no longer needs to forward the port: the wait is over either way.
    if (PortMapper* mapper = m_online.Mapper())
        if (mapper->CurrentState() != PortMapper::State::Idle) mapper->Unmap();
    // On success the link stays open for the game; only an abandoned wait or connection attempt is
    // closed.
    if (!established && m_online.Primary().IsOpen()) m_online.Primary().Close();
    // The result code reaches the exec call in Run, which also checks that the session is
    // established.
    done(established ? QDialog::Accepted : QDialog::Rejected);
}

bool PlayByIpDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == helpLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The release on the link is consumed here; every other event goes to the base filter.
        m_online.Session().OpenHelp();
        return true;
    }
    return BorderlessDialog::eventFilter(watched, event);
}

}  // namespace velmora
