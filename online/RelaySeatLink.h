// RelaySeatLink.h - takes a seat on the matchmaking service's relay for two players who cannot
// accept connections: connects to the relay, presents the seat's one-time token, and once the
// relay answers "OK" (the other player presented its token too) hands the connection on; from
// then on it carries the game exactly as a direct connection would.
#pragma once

#include "MatchmakingAnswers.h"

#include <QByteArray>
#include <QObject>

#include <functional>

class QTcpSocket;
class QTimer;

namespace velmora {

class RelaySeatLink : public QObject {
    Q_OBJECT

public:
    enum class State {
        Idle,        // no seat taken
        Connecting,  // connecting to the relay
        Waiting,     // the token was sent; waiting for the other player
        Joined,      // the relay joined the two; the connection was handed on
        Lost,        // the relay refused or closed the seat, or could not be reached
    };
    // Bounds of the two waits; the relay itself ends a seat after its own wait (two minutes).
    static constexpr int kConnectMs = 10000;
    static constexpr int kJoinMs = 150000;

    explicit RelaySeatLink(QObject* parent = nullptr);
    ~RelaySeatLink() override;

    // Takes the seat, leaving any earlier one.
    void Take(const matchmaking::RelaySeat& seat);
    // Leaves the seat being taken (nothing happens to a connection already handed on).
    void Abandon();

    State CurrentState() const { return state_; }
    // Connecting or waiting for the other player.
    bool Pending() const { return state_ == State::Connecting || state_ == State::Waiting; }
    const matchmaking::RelaySeat& Seat() const { return seat_; }

signals:
    // The other player is there. The receiver owns the socket from here on (no parent, nothing
    // of this object connected to it); firstBytes came after the relay's "OK" and are already the
    // other player's.
    void Joined(QTcpSocket* socket, const QByteArray& firstBytes);
    // The seat is gone; the search goes on without it.
    void Lost();

private:
    void OnConnected();
    void OnReadyRead();
    void Fail();
    void Release();

    matchmaking::RelaySeat seat_;
    State state_ = State::Idle;
    QTcpSocket* socket_ = nullptr;
    QTimer* deadline_ = nullptr;
    QByteArray answer_;  // the relay's answer so far
};

// After a game through the relay ended, asks the relay of its seat whether the other player
// closed its connection (done(true)) or the relay or the service dropped the game (done(false):
// the relay denies it, closes without a word, cannot be reached, or stays silent for timeoutMs).
// done runs once, on the UI thread, unless context is destroyed first.
void AskWhetherPartnerLeft(const matchmaking::RelaySeat& seat, QObject* context, std::function<void(bool)> done,
                           int timeoutMs = 3000);

}  // namespace velmora
