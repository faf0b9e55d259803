// PeerLink.h - one TCP endpoint of online play: it can listen for a peer, accept one, or connect
// to one, and it sends and receives peer messages. Every signal comes on the thread that owns it.
#pragma once

#include "PeerMessages.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTimer;
class QTcpSocket;

namespace velmora {

class WaitingProbeScreen;

class PeerLink : public QObject {
    Q_OBJECT

public:
    // Where the endpoint stands; callers test only IsOpen() and IsConnected().
    enum class State { Closed, Listening, Connecting, Connected };

    explicit PeerLink(QObject* parent = nullptr);
    ~PeerLink() override;

    // Closes whatever is open, then listens on port on every local address, IPv4 and IPv6
    // (port 0: any free port), or only on the address set with SetListenAddress. False when the
    // port cannot be taken.
    bool Listen(quint16 port);
    // Listens on this address alone from the next Listen on (a null address: every address).
    void SetListenAddress(const QHostAddress& address);
    // From the next Listen on, a connection is offered (ConnectionRequested) only once its first
    // message has come; the matchmaking service's reachability probe "Na espera?" is answered
    // "To na espera" without offering the connection at all.
    void SetAnswersWaitingProbe(bool answers) { answersProbe_ = answers; }
    // The port being listened on; 0 when not listening.
    quint16 ListeningPort() const;
    // Inside ConnectionRequested(): stops listening and takes the waiting peer; the endpoint is
    // then connected. A request not accepted before ConnectionRequested() returns is dropped.
    bool Accept();
    // Closes whatever is open, then connects to a host name, an IPv4 or an IPv6 address
    // ("[...]" allowed). Ends in Connected() or ConnectFailed().
    void ConnectTo(const QString& host, quint16 port);
    // Closes whatever is open, then carries a connection that is already up (one the relay
    // joined); firstBytes, already read from it, are its first arrival. The endpoint owns the
    // socket from here on. Neither Connected() nor ConnectionRequested() follows.
    void TakeConnected(QTcpSocket* socket, const QByteArray& firstBytes);
    // Sends one message with one write, pushed out at once (no delay) unless the previous
    // message left less than kSendGapMs ago: it then waits that long, so that two messages never
    // reach the peer as one arrival. False when not connected.
    bool Send(const QString& message);
    // The least time between two writes.
    static constexpr int kSendGapMs = 40;
    // Closes the connection (after writing what is queued) or stops listening; no PeerClosed().
    void Close();

    // Listening, connecting or connected.
    bool IsOpen() const { return CurrentState() != State::Closed; }
    // A connection is up.
    bool IsConnected() const { return CurrentState() == State::Connected; }
    // The current state.
    State CurrentState() const;
    // The local address of the connection (or the listening address), as text; empty when closed.
    QString LocalAddressText() const;
    // The peer's address as text; empty when not connected.
    QString PeerAddressText() const;

    // Grows with every connection this endpoint takes or drops: a received message, a close or a
    // refusal belongs to the connection of the generation that was current when it was reported.
    quint64 Generation() const { return generation_; }

signals:
    // MessageReceived(), InputRejected() and PeerClosed() are raised from their own turn of the
    // event loop, never from inside a socket's signal, so a handler may wait (show a box) while
    // the socket that raised them goes away.
    // A peer asks to connect to the listening endpoint; call Accept() from the handler to take it.
    void ConnectionRequested();
    // The outgoing connection is up.
    void Connected();
    // The outgoing connection could not be made (reason in English, for logs only).
    void ConnectFailed(const QString& reason);
    // One message from the peer, in the order they arrived.
    void MessageReceived(const velmora::peer::Message& message);
    // The peer sent more than the protocol allows in one go; the connection has been closed.
    void InputRejected();
    // The peer closed the connection (or it broke).
    void PeerClosed();

private:
    void OnNewConnection();
    void OnScreened(QTcpSocket* socket, const QByteArray& firstBytes);
    void Adopt(QTcpSocket* socket);
    void FeedLater(const QByteArray& bytes);
    void OnReadyRead();
    void OnDisconnected();
    void OnSocketError();
    void ScheduleDelivery();
    void DeliverQueued();
    void ReportLater(void (PeerLink::*signal)());
    void DropSocket(bool graceful);
    void WriteNext();

    QTcpServer* server_ = nullptr;
    WaitingProbeScreen* screen_ = nullptr;  // connections not yet offered (answersProbe_)
    QTcpSocket* offered_ = nullptr;         // the screened connection being offered
    QByteArray offeredBytes_;               // what it sent first
    QHostAddress listenAddress_;            // only this address; null: every address
    bool answersProbe_ = false;
    QPointer<QTcpSocket> socket_;
    int inRequest_ = 0;           // depth of ConnectionRequested() handlers running
    quint64 generation_ = 0;      // grows with every connection adopted or dropped
    bool everConnected_ = false;  // the current socket has been connected
    peer::Splitter splitter_;
    QList<peer::Message> queue_;  // received, not yet delivered
    bool deliveryScheduled_ = false;
    QList<QByteArray> outbox_;    // waiting for the gap after the previous write
    QTimer* gapTimer_ = nullptr;  // runs from one write until the next may leave
};

}  // namespace velmora
