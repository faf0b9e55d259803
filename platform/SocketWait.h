// SocketWait.h - waiting for an answer on a socket that a network library opened and reads itself.
#pragma once

#include <cstdint>

namespace velmora::platform {

// A socket as the system names it: a file descriptor on Linux, a SOCKET on Windows.
using SocketHandle = std::uintptr_t;

// Waits until the socket has something to read, or timeoutMs (0 or more) have passed.
// True when it is readable; false on time-out or error.
bool WaitReadable(SocketHandle socket, int timeoutMs);

}  // namespace velmora::platform
