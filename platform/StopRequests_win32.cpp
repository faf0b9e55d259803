// StopRequests_win32.cpp - the console's stop events on Windows: Ctrl+C, Ctrl+Break, close, logoff and shutdown.
#include "StopRequests.h"

#include <atomic>
#include <mutex>

#include <windows.h>

namespace velmora::platform {

namespace {

StopHandler g_stopHandler;

// The system calls this on a thread it starts for the event. The first event tidies up; one that
// comes meanwhile waits for that to finish. Then the next handler in the chain, the system's own,
// ends the process as it would have without us (on close, logoff and shutdown the system ends it
// anyway once this returns).
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
    }
    static std::once_flag tidied;
    std::call_once(tidied, [] {
        if (g_stopHandler) g_stopHandler();
    });
    return FALSE;
}

}  // namespace

bool CatchStopRequests(StopHandler handler) {
    static std::atomic<bool> caught{false};
    if (caught.exchange(true)) return false;
    g_stopHandler = std::move(handler);
    return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

}  // namespace velmora::platform
