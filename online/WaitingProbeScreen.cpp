// WaitingProbeScreen.cpp - answering the service's reachability probe before a connection is
// offered to the game.
#include "WaitingProbeScreen.h"

#include "PeerMessages.h"

#include <QTcpSocket>
#include <QTimer>

namespace velmora {

namespace {

// What the screen reads from one connection before it is handed on or found to be the probe; the
// probe is much shorter, and the endpoint that takes the connection bounds what follows.
constexpr qint64 kReadBufferBytes = 4 * peer::kMaxArrivalBytes;

}  // namespace

WaitingProbeScreen::WaitingProbeScreen(QObject* parent) : QObject(parent) {}

WaitingProbeScreen::~WaitingProbeScreen() {
    // The sockets and timers are children of the screen and go with it.
    for (const Held& h : std::as_const(held_)) {
        h.socket->disconnect(this);
        h.socket->abort();
    }
}

void WaitingProbeScreen::Hold(QTcpSocket* socket) {
    while (held_.size() >= kMaxHeld) Drop(held_.front().socket);
    socket->setParent(this);
    socket->setReadBufferSize(kReadBufferBytes);
    Held h;
    h.socket = socket;
    h.silence = new QTimer(this);
    h.silence->setSingleShot(true);
    connect(h.silence, &QTimer::timeout, this, [this, socket] { Drop(socket); });
    h.silence->start(kSilenceMs);
    held_.append(h);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (socket->state() != QAbstractSocket::ConnectedState) Drop(socket);
    });
    // Bytes may already be waiting: the peer wrote as soon as its connection came up.
    if (socket->bytesAvailable() > 0) OnReadyRead(socket);
}

qsizetype WaitingProbeScreen::IndexOf(QTcpSocket* socket) const {
    for (qsizetype i = 0; i < held_.size(); ++i)
        if (held_[i].socket == socket) return i;
    return -1;
}

WaitingProbeScreen::Held WaitingProbeScreen::Release(qsizetype index) {
    Held h = held_.takeAt(index);
    h.silence->stop();
    h.silence->deleteLater();
    h.socket->disconnect(this);
    h.socket->setParent(nullptr);
    return h;
}

void WaitingProbeScreen::OnReadyRead(QTcpSocket* socket) {
    const qsizetype index = IndexOf(socket);
    if (index < 0) return;
    Held& h = held_[index];
    h.bytes += socket->readAll();
    const QByteArray probe(peer::kWaitingProbe);
    if (h.bytes == probe) {
        // Reachable: say so. The service closes the connection; whatever else comes next is
        // screened the same way.
        h.bytes.clear();
        h.silence->start(kSilenceMs);
        socket->write(peer::kWaitingAnswer);
        socket->flush();
        return;
    }
    if (probe.startsWith(h.bytes)) return;  // the probe is still coming (or nothing came)
    const Held released = Release(index);
    emit Arrived(released.socket, released.bytes);
}

void WaitingProbeScreen::Drop(QTcpSocket* socket) {
    const qsizetype index = IndexOf(socket);
    if (index < 0) return;
    Held h = Release(index);
    h.socket->abort();
    h.socket->deleteLater();
}

void WaitingProbeScreen::Clear() {
    while (!held_.isEmpty()) Drop(held_.front().socket);
}

}  // namespace velmora
