// RelaySeatLink.cpp - connecting to the relay, the token line and the relay's "OK".
#include "RelaySeatLink.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace velmora {

namespace {

// The relay's answer once both players of a seat are there.
const QByteArray kJoined = QByteArrayLiteral("OK\n");
// The relay's answer, after a game, when the other player closed its connection.
const QByteArray kPartnerLeft = QByteArrayLiteral("Saiu\n");

}  // namespace

RelaySeatLink::RelaySeatLink(QObject* parent) : QObject(parent) {
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] { Fail(); });
}

RelaySeatLink::~RelaySeatLink() {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
    }
}

void RelaySeatLink::Take(const matchmaking::RelaySeat& seat) {
    Abandon();
    seat_ = seat;
    answer_.clear();
    state_ = State::Connecting;
    socket_ = new QTcpSocket(this);
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QTcpSocket::connected, this, &RelaySeatLink::OnConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &RelaySeatLink::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &RelaySeatLink::Fail);
    connect(socket_, &QTcpSocket::errorOccurred, this, &RelaySeatLink::Fail);
    deadline_->start(kConnectMs);
    socket_->connectToHost(seat.host, seat.port);
}

void RelaySeatLink::OnConnected() {
    if (state_ != State::Connecting) return;
    state_ = State::Waiting;
    deadline_->start(kJoinMs);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The token line alone, in one write: 32 characters and a line feed.
    socket_->write(seat_.token.toLatin1() + '\n');
    socket_->flush();
}

void RelaySeatLink::OnReadyRead() {
    if (state_ != State::Waiting) {
        // Nothing is due before the token was sent.
        if (state_ == State::Connecting) Fail();
        return;
    }
    answer_ += socket_->read(kJoined.size() - answer_.size());
    if (!kJoined.startsWith(answer_)) {
        Fail();
        return;
    }
    if (answer_.size() < kJoined.size()) return;
    // Joined: what follows in this read is already the other player's.
    const QByteArray rest = socket_->readAll();
    QTcpSocket* socket = socket_;
    Release();
    state_ = State::Joined;
    emit Joined(socket, rest);
}

// Hands the socket out of this object's care.
void RelaySeatLink::Release() {
    deadline_->stop();
    socket_->disconnect(this);
    socket_->setParent(nullptr);
    socket_ = nullptr;
}

void RelaySeatLink::Fail() {
    if (!Pending()) return;
    QTcpSocket* socket = socket_;
    Release();
    socket->abort();
    socket->deleteLater();
    state_ = State::Lost;
    emit Lost();
}

void RelaySeatLink::Abandon() {
    if (!Pending()) return;
    QTcpSocket* socket = socket_;
    Release();
    socket->abort();
    socket->deleteLater();
    state_ = State::Idle;
}

void AskWhetherPartnerLeft(const matchmaking::RelaySeat& seat, QObject* context, std::function<void(bool)> done,
                           int timeoutMs) {
    auto* socket = new QTcpSocket(context);
    socket->setProxy(QNetworkProxy::NoProxy);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    auto answer = std::make_shared<QByteArray>();
    // Ends the question once: the answer so far decides.
    auto finish = [socket, answer, done = std::move(done)]() mutable {
        if (!done) return;
        auto report = std::exchange(done, nullptr);
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        report(*answer == kPartnerLeft);
    };
    auto shared = std::make_shared<decltype(finish)>(std::move(finish));
    QObject::connect(timer, &QTimer::timeout, socket, [shared] { (*shared)(); });
    QObject::connect(socket, &QTcpSocket::connected, socket,
                     [socket, token = seat.token.toLatin1()] { socket->write(token + "?\n"); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer, shared] {
        *answer += socket->read(kPartnerLeft.size() + 1 - answer->size());
        if (!kPartnerLeft.startsWith(*answer) || *answer == kPartnerLeft) (*shared)();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [shared] { (*shared)(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [shared] { (*shared)(); });
    timer->start(timeoutMs);
    socket->connectToHost(seat.host, seat.port);
}

}  // namespace velmora
