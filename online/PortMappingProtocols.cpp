// PortMappingProtocols.cpp - UPnP IGD through libminiupnpc and NAT-PMP through libnatpmp.
#include "PortMappingProtocols.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>

#include "SocketWait.h"

#include <QtEndian>

#include <algorithm>
#include <string>

namespace velmora::portmap {
namespace {

// Shown in the router's list of mappings.
constexpr char kMappingDescription[] = "Velmora";
// UPnP error: the router only keeps mappings without a lease.
constexpr int kOnlyPermanentLeases = 725;

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

class UpnpProtocol final : public MappingProtocol {
public:
    explicit UpnpProtocol(const QUrl& descriptionUrl) : descriptionUrl_(descriptionUrl) {}
    ~UpnpProtocol() override {
        if (found_) FreeUPNPUrls(&urls_);
    }

    MapOutcome Add(quint16 port, quint32 leaseSeconds, Clock::time_point deadline) override {
        MapOutcome outcome;
        if (!found_ && !Discover(deadline)) return outcome;  // NoRouter
        const std::string portText = std::to_string(port);
        int result = AddMapping(portText, leaseSeconds);
        if (result == kOnlyPermanentLeases && leaseSeconds != 0) {
            leaseSeconds = 0;
            result = AddMapping(portText, 0);
        }
        if (result != UPNPCOMMAND_SUCCESS) {
            outcome.kind = MapOutcome::Kind::Refused;
            return outcome;
        }
        mappedPort_ = portText;
        outcome.kind = MapOutcome::Kind::Mapped;
        outcome.externalPort = port;
        outcome.leaseSeconds = leaseSeconds;
        char external[64] = {};
        if (UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, external) == UPNPCOMMAND_SUCCESS)
            outcome.externalAddress = QString::fromLatin1(external);
        return outcome;
    }

    void Remove(Clock::time_point) override {
        if (!found_ || mappedPort_.empty()) return;
        UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, mappedPort_.c_str(), "TCP", nullptr);
        mappedPort_.clear();
    }

private:
    // Finds the router and its WANIPConnection (or WANPPPConnection) control address.
    bool Discover(Clock::time_point deadline) {
        int found = 0;
        if (descriptionUrl_.isValid()) {
            const QByteArray url = descriptionUrl_.toEncoded();
            found = UPNP_GetIGDFromUrl(url.constData(), &urls_, &data_, lanAddress_, sizeof lanAddress_);
        } else {
            int error = 0;
            const int waitMs = std::max(100, MillisecondsUntil(deadline));
            UPNPDev* devices = upnpDiscover(waitMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
            if (devices) {
                found = UPNP_GetValidIGD(devices, &urls_, &data_, lanAddress_, sizeof lanAddress_);
                freeUPNPDevlist(devices);
                // 1: a connected IGD; 2: an IGD that says it is not connected (worth a try);
                // 3: some other UPnP device, which cannot forward ports.
                if (found == 3) {
                    FreeUPNPUrls(&urls_);
                    found = 0;
                }
            }
        }
        found_ = found != 0 && urls_.controlURL && urls_.controlURL[0] != '\0' && lanAddress_[0] != '\0';
        if (found != 0 && !found_) FreeUPNPUrls(&urls_);
        return found_;
    }

    int AddMapping(const std::string& port, quint32 leaseSeconds) {
        const std::string lease = std::to_string(leaseSeconds);
        return UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, port.c_str(), port.c_str(), lanAddress_,
                                   kMappingDescription, "TCP", nullptr, lease.c_str());
    }

    QUrl descriptionUrl_;
    bool found_ = false;
    UPNPUrls urls_{};
    IGDdatas data_{};
    char lanAddress_[64] = {};
    std::string mappedPort_;
};

class NatPmpProtocol final : public MappingProtocol {
public:
    explicit NatPmpProtocol(const QHostAddress& gateway) {
        bool ok = false;
        const quint32 ipv4 = gateway.toIPv4Address(&ok);
        if (ok) {
            forcedGateway_ = true;
            gateway_ = qToBigEndian(ipv4);
        }
    }

    MapOutcome Add(quint16 port, quint32 leaseSeconds, Clock::time_point deadline) override {
        MapOutcome outcome;
        natpmp_t session;
        if (initnatpmp(&session, forcedGateway_ ? 1 : 0, gateway_) != 0) return outcome;
        natpmpresp_t response{};
        const int answer =
            sendpublicaddressrequest(&session) < 0 ? NATPMP_ERR_SENDERR : Await(&session, &response, deadline);
        if (answer != 0) {
            closenatpmp(&session);
            // A result code from the gateway itself means a router is there but says no.
            if (answer >= NATPMP_ERR_OUTOFRESOURCES && answer <= NATPMP_ERR_UNDEFINEDERROR)
                outcome.kind = MapOutcome::Kind::Refused;
            return outcome;
        }
        // Once the gateway has answered, keep asking that same one.
        forcedGateway_ = true;
        gateway_ = session.gateway;
        // The address comes in network byte order.
        outcome.externalAddress = QHostAddress(qFromBigEndian(quint32(response.pnu.publicaddress.addr.s_addr))).toString();

        // The gateway has answered once; a mapping request gets a little more time if needed.
        const Clock::time_point mapDeadline = std::max(deadline, Clock::now() + std::chrono::milliseconds(750));
        int result = sendnewportmappingrequest(&session, NATPMP_PROTOCOL_TCP, port, port, leaseSeconds);
        if (result >= 0) result = Await(&session, &response, mapDeadline);
        closenatpmp(&session);
        if (result != 0) {
            outcome.kind = MapOutcome::Kind::Refused;
            return outcome;
        }
        mappedPort_ = port;
        outcome.kind = MapOutcome::Kind::Mapped;
        outcome.externalPort = response.pnu.newportmapping.mappedpublicport;
        outcome.leaseSeconds = response.pnu.newportmapping.lifetime;
        return outcome;
    }

    void Remove(Clock::time_point deadline) override {
        if (mappedPort_ == 0) return;
        natpmp_t session;
        if (initnatpmp(&session, 1, gateway_) == 0) {
            // A lifetime of 0 (and no suggested outside port) deletes the mapping.
            if (sendnewportmappingrequest(&session, NATPMP_PROTOCOL_TCP, mappedPort_, 0, 0) >= 0) {
                natpmpresp_t response{};
                Await(&session, &response, deadline);
            }
            closenatpmp(&session);
        }
        mappedPort_ = 0;
    }

private:
    // Waits for the answer to the pending request, resending on libnatpmp's schedule, until the
    // deadline. Returns 0 or a libnatpmp error (NATPMP_TRYAGAIN when the deadline passed).
    static int Await(natpmp_t* session, natpmpresp_t* response, Clock::time_point deadline) {
        for (;;) {
            timeval wait{};
            if (getnatpmprequesttimeout(session, &wait) < 0) return NATPMP_ERR_NOPENDINGREQ;
            const int leftMs = MillisecondsUntil(deadline);
            const long waitMs = std::min<long>(leftMs, wait.tv_sec * 1000L + wait.tv_usec / 1000L);
            platform::WaitReadable(platform::SocketHandle(session->s), int(waitMs));
            const int result = readnatpmpresponseorretry(session, response);
            if (result != NATPMP_TRYAGAIN) return result;
            if (MillisecondsUntil(deadline) == 0) return NATPMP_TRYAGAIN;
        }
    }

    bool forcedGateway_ = false;
    quint32 gateway_ = 0;  // network byte order, as libnatpmp takes it
    quint16 mappedPort_ = 0;
};

}  // namespace

std::unique_ptr<MappingProtocol> MakeUpnpProtocol(const QUrl& descriptionUrl) {
    return std::make_unique<UpnpProtocol>(descriptionUrl);
}

std::unique_ptr<MappingProtocol> MakeNatPmpProtocol(const QHostAddress& gateway) {
    return std::make_unique<NatPmpProtocol>(gateway);
}

}  // namespace velmora::portmap
