// Acceptor.h - takes connections off the listening socket on a thread of its own and hands each
// to the HTTP workers. A worker that accepts for itself takes only a few connections per pass
// through its ready sockets, so when a thousand clients connect at once most of them wait in
// the kernel's queue, their requests unread, while the worker answers the ones it has.
#pragma once

#include <sys/socket.h>

#include <functional>
#include <string>
#include <thread>

namespace velmora::server {

class Acceptor {
public:
    // Receives each accepted socket (non-blocking) and owns it from then on.
    using Handover = std::function<void(int fd, const sockaddr* address, socklen_t length)>;

    // Takes over `listenFd` (a listening socket) and closes it when stopped.
    Acceptor(int listenFd, Handover handover);
    ~Acceptor();
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

    bool Start(std::string* error);
    // Stops accepting; the listening socket stays open. Connections already handed over stay.
    void StopAccepting();
    // Stops accepting and closes the listening socket: only once no worker of libmicrohttpd can
    // still be looking at it (they drop it from their polling set in their own time).
    void Stop();

private:
    void Run();

    int listenFd_;
    int wakeFd_ = -1;
    Handover handover_;
    std::thread thread_;
};

}  // namespace velmora::server
