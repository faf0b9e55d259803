// ThreadPriority_win32.cpp - thread priorities on Windows: the priority level of one thread.
#include "ThreadPriority.h"

#include <windows.h>

namespace velmora::platform {

namespace {

int LevelOf(ThreadPriority p) {
    switch (p) {
    case ThreadPriority::Idle: return THREAD_PRIORITY_IDLE;
    case ThreadPriority::Lowest: return THREAD_PRIORITY_LOWEST;
    case ThreadPriority::Lower: return THREAD_PRIORITY_BELOW_NORMAL;
    case ThreadPriority::Normal: return THREAD_PRIORITY_NORMAL;
    case ThreadPriority::Higher: return THREAD_PRIORITY_ABOVE_NORMAL;
    case ThreadPriority::Highest: return THREAD_PRIORITY_HIGHEST;
    case ThreadPriority::TimeCritical: return THREAD_PRIORITY_TIME_CRITICAL;
    }
    return THREAD_PRIORITY_NORMAL;
}

}  // namespace

std::uint64_t CurrentThreadId() { return GetCurrentThreadId(); }

bool SetThreadPriority(std::uint64_t threadId, ThreadPriority priority) {
    // OpenThread asks only for the right to set the priority. The id is cut to a DWORD, which is
    // what CurrentThreadId produced on Windows. The handle is closed whether or not the change
    // took.
    HANDLE thread = OpenThread(THREAD_SET_INFORMATION, FALSE, DWORD(threadId));
    if (!thread) return false;
    // The leading :: reaches the Windows function, not this namespace's function of the same name.
    const bool set = ::SetThreadPriority(thread, LevelOf(priority)) != 0;
    CloseHandle(thread);
    return set;
}

// The levels run from IDLE (-15) through LOWEST (-2) and HIGHEST (2) to TIME_CRITICAL (15). The
// two ends are tested first, then the steps in between. For example, -7 is not idle but is at most
// -2, so it gives Lowest; -1 gives Lower.
ThreadPriority CurrentThreadPriority() {
    const int level = GetThreadPriority(GetCurrentThread());
    // When the priority cannot be read, the answer falls back to Normal rather than failing.
    if (level == THREAD_PRIORITY_ERROR_RETURN) return ThreadPriority::Normal;
    if (level <= THREAD_PRIORITY_IDLE) return ThreadPriority::Idle;
    if (level >= THREAD_PRIORITY_TIME_CRITICAL) return ThreadPriority::TimeCritical;
    if (level <= THREAD_PRIORITY_LOWEST) return ThreadPriority::Lowest;
    if (level >= THREAD_PRIORITY_HIGHEST) return ThreadPriority::Highest;
    if (level < 0) return ThreadPriority::Lower;
    if (level > 0) return ThreadPriority::Higher;
    return ThreadPriority::Normal;
}

}  // namespace velmora::platform
