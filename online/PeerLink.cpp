// PeerLink.cpp - listening, accepting, connecting, sending and receiving on one TCP endpoint.
#include "PeerLink.h"

#include "WaitingProbeScreen.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace velmora {

namespace {

// Bounds what the socket buffers between two reads; a larger arrival is refused anyway.
constexpr qint64 kReadBufferBytes = 4 * peer::kMaxArrivalBytes;

}  // namespace

PeerLink::PeerLink(QObject* parent) : QObject(parent) {
    gapTimer_ = new QTimer(this);
    gapTimer_->setSingleShot(true);
    gapTimer_->setInterval(kSendGapMs);
    connect(gapTimer_, &QTimer::timeout, this, &PeerLink::WriteNext);
}

PeerLink::~PeerLink() {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
    }
}

PeerLink::State PeerLink::CurrentState() const {
    if (socket_) {
        switch (socket_->state()) {
        case QAbstractSocket::ConnectedState: return State::Connected;
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState: return State::Connecting;
        default: break;
        }
    }
    if (server_ && server_->isListening()) return State::Listening;
    return State::Closed;
}

void PeerLink::SetListenAddress(const QHostAddress& address) { listenAddress_ = address; }

bool PeerLink::Listen(quint16 port) {
    Close();
    server_ = new QTcpServer(this);
    server_->setProxy(QNetworkProxy::NoProxy);
    connect(server_, &QTcpServer::newConnection, this, &PeerLink::OnNewConnection);
    if (answersProbe_ && !screen_) {
        screen_ = new WaitingProbeScreen(this);
        connect(screen_, &WaitingProbeScreen::Arrived, this, &PeerLink::OnScreened);
    }
    if (!listenAddress_.isNull()) {
        if (server_->listen(listenAddress_, port)) return true;
    } else if (server_->listen(QHostAddress::Any, port) || server_->listen(QHostAddress::AnyIPv4, port)) {
        // Any is dual-stack where the machine has IPv6; without IPv6 it falls back to IPv4 alone.
        return true;
    }
    delete server_;
    server_ = nullptr;
    return false;
}

quint16 PeerLink::ListeningPort() const { return server_ && server_->isListening() ? server_->serverPort() : 0; }

void PeerLink::OnNewConnection() {
    if (answersProbe_ && screen_) {
        // Offered once its first message shows it is not the service's probe.
        while (server_ && server_->hasPendingConnections()) screen_->Hold(server_->nextPendingConnection());
        return;
    }
    ++inRequest_;
    emit ConnectionRequested();
    --inRequest_;
    // Whatever was not taken is dropped at once: one endpoint carries one game.
    while (server_ && server_->hasPendingConnections()) {
        QTcpSocket* extra = server_->nextPendingConnection();
        extra->abort();
        extra->deleteLater();
    }
}

void PeerLink::OnScreened(QTcpSocket* socket, const QByteArray& firstBytes) {
    if (!server_) {  // no longer listening: nobody is waiting for it
        socket->abort();
        socket->deleteLater();
        return;
    }
    offered_ = socket;
    offeredBytes_ = firstBytes;
    ++inRequest_;
    emit ConnectionRequested();
    --inRequest_;
    if (offered_) {  // not taken
        offered_->abort();
        offered_->deleteLater();
        offered_ = nullptr;
    }
    offeredBytes_.clear();
}

bool PeerLink::Accept() {
    if (inRequest_ == 0 || !server_) return false;
    QTcpSocket* socket = nullptr;
    QByteArray firstBytes;
    if (offered_) {
        socket = std::exchange(offered_, nullptr);
        firstBytes = std::exchange(offeredBytes_, {});
    } else if (server_->hasPendingConnections()) {
        socket = server_->nextPendingConnection();
    } else {
        return false;
    }
    socket->setParent(nullptr);
    // Stop listening; further requests waiting in the queue go with the server.
    QTcpServer* server = server_;
    server_ = nullptr;
    server->close();
    server->deleteLater();
    if (screen_) screen_->Clear();
    Adopt(socket);
    if (!firstBytes.isEmpty()) FeedLater(firstBytes);
    return true;
}

void PeerLink::TakeConnected(QTcpSocket* socket, const QByteArray& firstBytes) {
    Close();
    Adopt(socket);
    everConnected_ = true;
    if (!firstBytes.isEmpty()) FeedLater(firstBytes);
    // Whatever came meanwhile is already waiting in the socket.
    if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(this, &PeerLink::OnReadyRead, Qt::QueuedConnection);
}

// Bytes read before this endpoint took the connection: delivered once the caller has returned to
// the event loop (it claims the connection first), and always ahead of what arrives later.
void PeerLink::FeedLater(const QByteArray& bytes) {
    peer::Splitter::Result result = splitter_.Feed(bytes);
    if (result.rejected) {
        const quint64 carrying = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, carrying] {
                if (generation_ != carrying || !socket_) return;
                queue_.clear();
                DropSocket(false);
                emit InputRejected();
            },
            Qt::QueuedConnection);
        return;
    }
    queue_.append(std::move(result.messages));
    ScheduleDelivery();
}

void PeerLink::ConnectTo(const QString& host, quint16 port) {
    Close();
    QString name = host.trimmed();
    if (name.startsWith(u'[') && name.endsWith(u']')) name = name.mid(1, name.size() - 2);
    auto* socket = new QTcpSocket;
    socket->setProxy(QNetworkProxy::NoProxy);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket != socket_) return;
        everConnected_ = true;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit Connected();
    });
    Adopt(socket);
    socket->connectToHost(name, port);
}

void PeerLink::Adopt(QTcpSocket* socket) {
    splitter_.Reset();
    queue_.clear();
    outbox_.clear();
    gapTimer_->stop();
    socket_ = socket;
    ++generation_;
    deliveryScheduled_ = false;
    everConnected_ = socket->state() == QAbstractSocket::ConnectedState;
    socket->setParent(this);
    socket->setReadBufferSize(kReadBufferBytes);
    if (socket->state() == QAbstractSocket::ConnectedState) socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &PeerLink::OnReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &PeerLink::OnDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &PeerLink::OnSocketError);
}

bool PeerLink::Send(const QString& message) {
    if (!IsConnected()) return false;
    const QByteArray bytes = peer::Encode(message);
    if (gapTimer_->isActive() || !outbox_.isEmpty()) {
        // Written at once, it would reach the peer in the same arrival as the previous message.
        outbox_.append(bytes);
        return true;
    }
    if (socket_->write(bytes) != bytes.size()) return false;
    // Out now, as one piece: queued writes would otherwise leave together with the next message.
    socket_->flush();
    gapTimer_->start();
    return true;
}

void PeerLink::WriteNext() {
    if (outbox_.isEmpty() || !IsConnected()) {
        outbox_.clear();
        return;
    }
    socket_->write(outbox_.takeFirst());
    socket_->flush();
    gapTimer_->start();
}

void PeerLink::Close() {
    queue_.clear();
    deliveryScheduled_ = false;
    ++generation_;  // nothing of what came before is reported any more
    splitter_.Reset();
    if (screen_) screen_->Clear();
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
    if (socket_) DropSocket(true);
}

void PeerLink::DropSocket(bool graceful) {
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    ++generation_;
    everConnected_ = false;
    deliveryScheduled_ = false;
    socket->disconnect(this);
    gapTimer_->stop();
    const QList<QByteArray> unsent = std::exchange(outbox_, {});
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        // What was sent last (a resignation, say) still goes out before the connection ends.
        for (const QByteArray& bytes : unsent) socket->write(bytes);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void PeerLink::OnReadyRead() {
    if (!IsConnected()) return;
    const QByteArray arrival = socket_->readAll();
    if (arrival.isEmpty()) return;
    peer::Splitter::Result result = splitter_.Feed(arrival);
    if (result.rejected) {
        queue_.clear();
        DropSocket(false);
        ReportLater(&PeerLink::InputRejected);
        return;
    }
    queue_.append(std::move(result.messages));
    ScheduleDelivery();
}

// Handlers of a message may open a box, whose event loop would otherwise run inside the socket's
// signal, and the socket may be closed and deleted meanwhile: they run from their own turn.
void PeerLink::ScheduleDelivery() {
    if (deliveryScheduled_ || queue_.isEmpty()) return;
    deliveryScheduled_ = true;
    const quint64 carrying = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, carrying] {
            if (generation_ != carrying) return;
            deliveryScheduled_ = false;
            DeliverQueued();
        },
        Qt::QueuedConnection);
}

// The end of the connection of the current generation, reported once the socket's signal has
// returned; not at all when another connection has been taken meanwhile.
void PeerLink::ReportLater(void (PeerLink::*signal)()) {
    const quint64 ended = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, ended, signal] {
            if (generation_ == ended) emit(this->*signal)();
        },
        Qt::QueuedConnection);
}

void PeerLink::DeliverQueued() {
    // A handler may wait while events run (a message box), and a later arrival is then delivered
    // from inside it; taking from one queue keeps the peer's order all the same.
    const quint64 carrying = generation_;
    while (!queue_.isEmpty() && generation_ == carrying) {
        const peer::Message message = queue_.takeFirst();
        emit MessageReceived(message);
    }
}

void PeerLink::OnDisconnected() {
    if (!socket_) return;
    DropSocket(false);
    queue_.clear();
    ReportLater(&PeerLink::PeerClosed);
}

void PeerLink::OnSocketError() {
    if (!socket_) return;
    const QAbstractSocket::SocketState state = socket_->state();
    if (everConnected_) {
        // A broken connection normally ends in disconnected(); this covers one that does not.
        if (state == QAbstractSocket::UnconnectedState) OnDisconnected();
        return;
    }
    const QString reason = socket_->errorString();
    DropSocket(false);
    emit ConnectFailed(reason);
}

QString PeerLink::LocalAddressText() const {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) return socket_->localAddress().toString();
    if (server_ && server_->isListening()) return server_->serverAddress().toString();
    return {};
}

QString PeerLink::PeerAddressText() const { return IsConnected() ? socket_->peerAddress().toString() : QString(); }

}  // namespace velmora
