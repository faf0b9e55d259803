// SocketAddress.h - an IP literal and a port as a socket address, for binding and connecting.
#pragma once

#include <sys/socket.h>

#include <string>

namespace velmora::server {

// Fills `out` with the IPv4 or IPv6 address `host` (a literal, never a name to look up) and
// `port`; returns the address's length, or 0 when `host` is not an IP literal.
socklen_t SocketAddress(const std::string& host, int port, sockaddr_storage& out);

}  // namespace velmora::server
