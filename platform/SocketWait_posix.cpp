// SocketWait_posix.cpp - waiting for a readable socket with poll().
#include "SocketWait.h"

#include <cerrno>

#include <poll.h>

namespace velmora::platform {

bool WaitReadable(SocketHandle socket, int timeoutMs) {
    pollfd entry{};
    entry.fd = int(socket);
    entry.events = POLLIN;
    int ready;
    do ready = ::poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & POLLIN) != 0;
}

}  // namespace velmora::platform
