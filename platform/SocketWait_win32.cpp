// SocketWait_win32.cpp - waiting for a readable socket with Winsock's select().
#include "SocketWait.h"

#include <winsock2.h>

namespace velmora::platform {

bool WaitReadable(SocketHandle socket, int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = 0;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(SOCKET(socket), &readable);
    timeval wait{};
    wait.tv_sec = timeoutMs / 1000;
    wait.tv_usec = (timeoutMs % 1000) * 1000;
    // The first argument is ignored by Winsock: a set holds sockets, not numbers below a bound.
    return ::select(0, &readable, nullptr, nullptr, &wait) > 0 && FD_ISSET(SOCKET(socket), &readable);
}

}  // namespace velmora::platform
