// WaitingProbeScreen.h - holds the connections a listening endpoint took in until their first
// message. The matchmaking service checks that a waiting player can be reached by connecting and
// asking "Na espera?"; that question is answered "To na espera" here and the connection never
// reaches the game. Any other first arrival (an opponent's opening message) hands its connection
// on, with the bytes already read.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QTcpSocket;
class QTimer;

namespace velmora {

class WaitingProbeScreen : public QObject {
    Q_OBJECT

public:
    // At most this many connections are held at once; a newer one pushes the oldest out.
    static constexpr int kMaxHeld = 8;
    // A held connection that sends nothing for this long is dropped.
    static constexpr int kSilenceMs = 30000;

    explicit WaitingProbeScreen(QObject* parent = nullptr);
    ~WaitingProbeScreen() override;

    // Takes a connection just accepted; the screen owns it until it hands it on or drops it.
    void Hold(QTcpSocket* socket);
    // Drops every connection held.
    void Clear();
    // How many connections are held.
    int HeldCount() const { return int(held_.size()); }

signals:
    // A held connection began with something other than the probe. The receiver owns the socket
    // from here on (it has no parent and nothing of the screen's is connected to it any more);
    // firstBytes is everything it sent so far.
    void Arrived(QTcpSocket* socket, const QByteArray& firstBytes);

private:
    struct Held {
        QTcpSocket* socket = nullptr;
        QTimer* silence = nullptr;
        QByteArray bytes;  // a part of the probe, while it is still coming
    };
    void OnReadyRead(QTcpSocket* socket);
    void Drop(QTcpSocket* socket);
    qsizetype IndexOf(QTcpSocket* socket) const;
    Held Release(qsizetype index);

    QList<Held> held_;
};

}  // namespace velmora
