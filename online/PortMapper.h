// PortMapper.h - asks the home router to forward the port the program listens on (UPnP IGD or
// NAT-PMP), keeps the mapping's lease alive while it is wanted and removes it afterwards.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QTimer;

namespace velmora {

namespace portmap {
struct MapOutcome;
}

class PortMapper : public QObject {
    Q_OBJECT

public:
    // Where a request to the router stands.
    enum class State {
        Idle,          // nothing asked, or the mapping was removed
        Mapping,       // asking the router
        Mapped,        // the router forwards the port: ExternalAddress():ExternalPort()
        NotAvailable,  // no router that speaks UPnP IGD or NAT-PMP answered
        Failed,        // a router answered but did not open the port
    };
    Q_ENUM(State)

    // How to reach the router; the defaults are what the program uses.
    struct Options {
        QUrl upnpDescriptionUrl;      // the IGD's root description; empty: SSDP discovery
        bool useUpnp = true;          // try UPnP IGD
        bool useNatPmp = true;        // try NAT-PMP
        QHostAddress natPmpGateway;   // NAT-PMP gateway (IPv4); null: the default gateway
        int discoveryMs = 2000;       // how long finding a router may take
        int answerMs = 3000;          // after this the attempt is reported NotAvailable
        // Lease asked for, renewed halfway while wanted: a mapping left behind by a program that
        // was killed ends within minutes.
        quint32 leaseSeconds = 600;
        int removeWaitMs = 1000;      // how long the destructor waits for the removal
    };

    // A mapper with the program's defaults.
    explicit PortMapper(QObject* parent = nullptr);
    // A mapper with the given options (tests point it at a stand-in router).
    explicit PortMapper(const Options& options, QObject* parent = nullptr);
    // Removes a mapping that is still held, waiting at most Options::removeWaitMs.
    ~PortMapper() override;

    // From now on SIGTERM and SIGINT (on Windows the console's stop events) remove what the
    // routers hold for every mapper (waiting at most Options::removeWaitMs each) before the
    // program ends as the request asks. The program's
    // own mapper (the constructor without options) does this; once per process.
    static void RemoveMappingsOnStopSignals();

    // Asks the router to forward TCP port (same port outside); call when listening starts.
    // StatusChanged(Mapping) comes at once, the answer later; a previous mapping is removed first.
    void Map(quint16 port);
    // Removes the mapping (in the background); call when the game or the search ends.
    void Unmap();

    // The current state.
    State CurrentState() const { return state_; }
    // The port asked for by the last Map(); 0 after Unmap().
    quint16 Port() const { return port_; }
    // The router's public address when Mapped (empty when the router did not say).
    QString ExternalAddress() const { return externalAddress_; }
    // The port opened on the router when Mapped (always Port()); when Failed, a port the router
    // offered instead (0: none).
    quint16 ExternalPort() const { return externalPort_; }
    // One short Portuguese line for the window; empty when Idle.
    QString StatusLine() const { return StatusLine(state_, port_, externalPort_); }

    // The line shown for a state and port (a Failed line names externalPort when it differs).
    static QString StatusLine(State state, quint16 port, quint16 externalPort = 0);

signals:
    // The state changed; statusLine is StatusLine() for it.
    void StatusChanged(velmora::PortMapper::State state, const QString& statusLine);

private:
    struct Worker;

    void OnOutcome(quint64 attempt, bool renewal, const portmap::MapOutcome& outcome);
    void OnAnswerDeadline();
    void Renew();
    void SetState(State state);
    void StopWorker();  // removes what is held and lets the worker end; the mapper idles after

    Options options_;
    std::shared_ptr<Worker> worker_;
    QTimer* answerDeadline_ = nullptr;
    QTimer* renewTimer_ = nullptr;
    State state_ = State::Idle;
    quint64 attempt_ = 0;  // counts Map() and Unmap() calls; late answers of an older one are dropped
    quint16 port_ = 0;
    QString externalAddress_;
    quint16 externalPort_ = 0;
    bool renewing_ = false;  // a renewal failed; it is tried again every kRenewRetryMs
    static constexpr int kRenewRetryMs = 10000;
};

}  // namespace velmora
