// StandInRouter.h - stand-in home routers for the port-mapping tests, each on its own thread so
// they answer while the test's thread is blocked: a UPnP IGD (description and SOAP control over
// HTTP on loopback) and a NAT-PMP gateway (UDP on a loopback address), both recording requests.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <mutex>

namespace velmora::test {

// A UPnP IGD with one WANIPConnection service.
class StandInIgd : public QThread {
public:
    // One SOAP action received: its name and its "New..." arguments.
    struct Action {
        QString name;
        QMap<QString, QString> args;
    };
    struct Behaviour {
        bool silent = false;               // accept connections and never answer
        int addPortMappingError = 0;       // UPnP error code for every AddPortMapping; 0: accept
        bool permanentLeasesOnly = false;  // refuse a lease other than 0 with error 725
    };

    explicit StandInIgd(const Behaviour& behaviour);
    ~StandInIgd() override;
    // The root description's address.
    QUrl DescriptionUrl() const;
    // The actions received so far, in order.
    QList<Action> Actions() const;
    // The names of the actions received so far.
    QStringList ActionNames() const;

    static constexpr char kExternalAddress[] = "203.0.113.7";

protected:
    void run() override;

private:
    QByteArray Answer(const QByteArray& request);

    Behaviour behaviour_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    quint16 port_ = 0;
    bool started_ = false;
    QList<Action> actions_;
};

// A NAT-PMP gateway on a loopback address at the NAT-PMP port.
class StandInNatPmp : public QThread {
public:
    // One request received.
    struct Request {
        int opcode = 0;  // 0: public address; 2: TCP mapping
        quint16 privatePort = 0;
        quint16 publicPort = 0;
        quint32 lifetime = 0;
    };

    // silent: receive and never answer. mappedPort: the outside port granted (0: as asked).
    StandInNatPmp(bool silent, quint16 mappedPort);
    ~StandInNatPmp() override;
    // The gateway's address; null when no loopback address could be bound.
    QHostAddress Address() const { return address_; }
    // The requests received so far, in order.
    QList<Request> Requests() const;

    static constexpr char kExternalAddress[] = "198.51.100.9";

protected:
    void run() override;

private:
    bool silent_;
    quint16 mappedPort_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    QHostAddress address_;
    QList<Request> requests_;
};

// A loopback address where nothing answers NAT-PMP (its port refuses).
QHostAddress UnusedLoopbackGateway();

}  // namespace velmora::test
