// StopRequests_posix.cpp - SIGTERM and SIGINT on Linux: the signal handler only writes to a pipe, a watcher thread does the rest.
#include "StopRequests.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

int g_stopPipe[2] = {-1, -1};

// Runs inside the signal, so it does nothing but write(2), which is async-signal-safe; the write
// end never blocks, and the interrupted code finds errno as it left it.
extern "C" void OnStopSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!write(g_stopPipe[1], &byte, 1);
    errno = savedErrno;
}

// Ends the process as the signal would have, had nobody caught it.
[[noreturn]] void EndBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void WatchStopPipe(const StopHandler& handler) {
    unsigned char signal = 0;
    ssize_t got = 0;
    do {
        got = read(g_stopPipe[0], &signal, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return;
    if (handler) handler();
    EndBySignal(signal);
}

}  // namespace

bool CatchStopRequests(StopHandler handler) {
    static std::atomic<bool> caught{false};
    if (caught.exchange(true)) return false;
    if (pipe2(g_stopPipe, O_CLOEXEC) != 0) return false;
    const int flags = fcntl(g_stopPipe[1], F_GETFL);
    if (flags < 0 || fcntl(g_stopPipe[1], F_SETFL, flags | O_NONBLOCK) != 0) return false;
    try {
        // Lives as long as the process; blocked in read(2) until a signal comes.
        std::thread([handler = std::move(handler)] { WatchStopPipe(handler); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (int signal : {SIGTERM, SIGINT}) installed = sigaction(signal, &action, nullptr) == 0 && installed;
    return installed;
}

}  // namespace velmora::platform
