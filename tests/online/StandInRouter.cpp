// StandInRouter.cpp - the stand-in UPnP IGD and NAT-PMP gateway.
#include "StandInRouter.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

namespace velmora::test {
namespace {

constexpr char kServiceType[] = "urn:schemas-upnp-org:service:WANIPConnection:1";
constexpr quint16 kNatPmpPort = 5351;

QByteArray Description() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\"?>\r\n"
        "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
        "<specVersion><major>1</major><minor>0</minor></specVersion>"
        "<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
        "<friendlyName>Stand-in router</friendlyName>"
        "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
        "<serviceList><service>"
        "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
        "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>"
        "<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL>"
        "<SCPDURL>/WANCfg.xml</SCPDURL></service></serviceList>"
        "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
        "<serviceList><service>"
        "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
        "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
        "<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL>"
        "<SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList>"
        "</device></deviceList></device></deviceList></device></root>\r\n");
}

QByteArray Envelope(const QByteArray& body) {
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
           body + "</s:Body></s:Envelope>\r\n";
}

QByteArray HttpAnswer(int status, const QByteArray& body) {
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Internal Server Error";
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
           "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray Fault(int code) {
    return HttpAnswer(500, Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                                    "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                                    QByteArray::number(code) +
                                    "</errorCode><errorDescription>Refused</errorDescription></UPnPError>"
                                    "</detail></s:Fault>"));
}

// The whole request once its headers and body have arrived; empty while more is due.
QByteArray CompleteRequest(const QByteArray& buffer) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return {};
    static const QRegularExpression length(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
    const auto match = length.match(QString::fromLatin1(buffer.left(headerEnd)));
    const qsizetype bodyLength = match.hasMatch() ? match.captured(1).toLongLong() : 0;
    if (buffer.size() < headerEnd + 4 + bodyLength) return {};
    return buffer.left(headerEnd + 4 + bodyLength);
}

}  // namespace

StandInIgd::StandInIgd(const Behaviour& behaviour) : behaviour_(behaviour) {
    start();
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
}

StandInIgd::~StandInIgd() {
    quit();
    wait();
    // The router's thread last wrote the list under the lock; emptying it under the lock orders
    // that before the list goes (a thread's end is not seen as such by ThreadSanitizer).
    std::lock_guard lock(mutex_);
    actions_.clear();
}

QUrl StandInIgd::DescriptionUrl() const {
    std::lock_guard lock(mutex_);
    return QUrl(QStringLiteral("http://127.0.0.1:%1/rootDesc.xml").arg(port_));
}

QList<StandInIgd::Action> StandInIgd::Actions() const {
    // A deep copy made under the lock: a shallow copy would share the list with the router's
    // thread, which may append to it while the test reads.
    std::lock_guard lock(mutex_);
    QList<Action> copy;
    copy.reserve(actions_.size());
    for (const Action& action : actions_) copy.append(action);
    return copy;
}

QStringList StandInIgd::ActionNames() const {
    QStringList names;
    for (const Action& action : Actions()) names.append(action.name);
    return names;
}

void StandInIgd::run() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setParent(&server);
            if (behaviour_.silent) continue;
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const QByteArray request = CompleteRequest(*buffer);
                if (request.isEmpty()) return;
                buffer->clear();
                socket->write(Answer(request));
                socket->disconnectFromHost();
            });
        }
    });
    {
        std::lock_guard lock(mutex_);
        port_ = server.serverPort();
        started_ = true;
        ready_.notify_all();  // under the lock, so the waiter is done with it before it goes away
    }
    exec();
    // All this thread read of the router is ordered before the destructor, which takes the lock.
    std::lock_guard lock(mutex_);
}

QByteArray StandInIgd::Answer(const QByteArray& request) {
    if (request.startsWith("GET /rootDesc.xml")) return HttpAnswer(200, Description());
    if (!request.startsWith("POST /ctl/IPConn")) return HttpAnswer(404, {});

    static const QRegularExpression soapAction(QStringLiteral("(?im)^soapaction:\\s*\"?[^#\"]*#(\\w+)"));
    static const QRegularExpression argument(QStringLiteral("<(New\\w+)>([^<]*)</\\1>"));
    const QString text = QString::fromUtf8(request);
    Action action;
    action.name = soapAction.match(text).captured(1);
    for (auto it = argument.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        action.args.insert(match.captured(1), match.captured(2));
    }
    {
        std::lock_guard lock(mutex_);
        actions_.append(action);
    }
    const QByteArray response = "u:" + action.name.toLatin1() + "Response xmlns:u=\"" + kServiceType + "\"";
    if (action.name == "AddPortMapping") {
        if (behaviour_.addPortMappingError != 0) return Fault(behaviour_.addPortMappingError);
        if (behaviour_.permanentLeasesOnly && action.args.value("NewLeaseDuration") != "0") return Fault(725);
        return HttpAnswer(200, Envelope("<" + response + "/>"));
    }
    if (action.name == "DeletePortMapping") return HttpAnswer(200, Envelope("<" + response + "/>"));
    if (action.name == "GetExternalIPAddress")
        return HttpAnswer(200, Envelope("<" + response + "><NewExternalIPAddress>" + kExternalAddress +
                                        "</NewExternalIPAddress></u:GetExternalIPAddressResponse>"));
    return Fault(401);
}

StandInNatPmp::StandInNatPmp(bool silent, quint16 mappedPort) : silent_(silent), mappedPort_(mappedPort) {
    start();
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
}

StandInNatPmp::~StandInNatPmp() {
    quit();
    wait();
    // The router's thread last wrote the list under the lock; emptying it under the lock orders
    // that before the list goes (a thread's end is not seen as such by ThreadSanitizer).
    std::lock_guard lock(mutex_);
    requests_.clear();
}

QList<StandInNatPmp::Request> StandInNatPmp::Requests() const {
    // A deep copy under the lock, for the same reason as StandInIgd::Actions.
    std::lock_guard lock(mutex_);
    QList<Request> copy;
    copy.reserve(requests_.size());
    for (const Request& request : requests_) copy.append(request);
    return copy;
}

void StandInNatPmp::run() {
    QUdpSocket socket;
    QHostAddress bound;
    // The NAT-PMP port is fixed, so each gateway takes its own loopback address.
    for (int tries = 0; tries < 20 && bound.isNull(); ++tries) {
        const QHostAddress candidate(quint32(0x7F000000u | QRandomGenerator::global()->bounded(0x10000u, 0xFFFF00u)));
        if (socket.bind(candidate, kNatPmpPort)) bound = candidate;
    }
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this, &socket] {
        while (socket.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 fromPort = 0;
            QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(datagram.data(), datagram.size(), &from, &fromPort);
            if (datagram.size() < 2) continue;
            const auto* bytes = reinterpret_cast<const uchar*>(datagram.constData());
            Request request;
            request.opcode = bytes[1];
            if (request.opcode != 0 && datagram.size() >= 12) {
                request.privatePort = qFromBigEndian<quint16>(bytes + 4);
                request.publicPort = qFromBigEndian<quint16>(bytes + 6);
                request.lifetime = qFromBigEndian<quint32>(bytes + 8);
            }
            {
                std::lock_guard lock(mutex_);
                requests_.append(request);
            }
            if (silent_) continue;
            QByteArray answer(request.opcode == 0 ? 12 : 16, '\0');
            auto* out = reinterpret_cast<uchar*>(answer.data());
            out[1] = uchar(128 + request.opcode);
            qToBigEndian<quint32>(1000, out + 4);  // seconds since the gateway started
            if (request.opcode == 0) {
                qToBigEndian<quint32>(QHostAddress(QString::fromLatin1(kExternalAddress)).toIPv4Address(), out + 8);
            } else {
                const quint16 granted = request.lifetime == 0 ? 0 : mappedPort_ ? mappedPort_ : request.publicPort;
                qToBigEndian<quint16>(request.privatePort, out + 8);
                qToBigEndian<quint16>(granted, out + 10);
                qToBigEndian<quint32>(request.lifetime, out + 12);
            }
            socket.writeDatagram(answer, from, fromPort);
        }
    });
    {
        std::lock_guard lock(mutex_);
        address_ = bound;
        started_ = true;
        ready_.notify_all();  // under the lock, so the waiter is done with it before it goes away
    }
    exec();
    // All this thread read of the router is ordered before the destructor, which takes the lock.
    std::lock_guard lock(mutex_);
}

QHostAddress UnusedLoopbackGateway() {
    // Nothing listens on the NAT-PMP port of this address, so requests are refused at once.
    QUdpSocket probe;
    for (int tries = 0; tries < 20; ++tries) {
        const QHostAddress candidate(quint32(0x7F000000u | QRandomGenerator::global()->bounded(0x10000u, 0xFFFF00u)));
        if (probe.bind(candidate, kNatPmpPort)) return candidate;  // free now; released on return
    }
    return {};
}

}  // namespace velmora::test
