// SocketAddress.cpp - an IP literal and a port as a socket address.
#include "SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

namespace velmora::server {

socklen_t SocketAddress(const std::string& host, int port, sockaddr_storage& out) {
    // Zeroing first leaves the unset fields (IPv6 flow info and scope id among them) at zero, and
    // leaves `out` all zero when neither parse succeeds.
    out = {};
    auto* a4 = reinterpret_cast<sockaddr_in*>(&out);
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&out);
    // IPv4 is tried before IPv6; the 16-bit cast keeps only the port's low bits, so 70000 becomes
    // 4464.
    if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) == 1) {
        a4->sin_family = AF_INET;
        a4->sin_port = htons(static_cast<std::uint16_t>(port));
        return sizeof *a4;
    }
    if (inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) == 1) {
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(static_cast<std::uint16_t>(port));
        return sizeof *a6;
    }
    // A host name or malformed literal ends here, with `out` still zeroed.
    return 0;
}

}  // namespace velmora::server
