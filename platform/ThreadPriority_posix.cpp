// ThreadPriority_posix.cpp - thread priorities on Linux: the nice value of one thread.
#include "ThreadPriority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

int NiceOf(ThreadPriority p) {
    switch (p) {
    case ThreadPriority::Idle: return 19;
    case ThreadPriority::Lowest: return 10;
    case ThreadPriority::Lower: return 5;
    case ThreadPriority::Normal: return 0;
    case ThreadPriority::Higher: return -5;
    case ThreadPriority::Highest: return -10;
    case ThreadPriority::TimeCritical: return -20;
    }
    return 0;
}

}  // namespace

std::uint64_t CurrentThreadId() { return std::uint64_t(syscall(SYS_gettid)); }

bool SetThreadPriority(std::uint64_t threadId, ThreadPriority priority) {
    // Linux keeps a nice value per thread: PRIO_PROCESS with a thread id changes that thread alone.
    return setpriority(PRIO_PROCESS, id_t(threadId), NiceOf(priority)) == 0;
}

ThreadPriority CurrentThreadPriority() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);  // 0: the calling thread
    if (nice == -1 && errno != 0) return ThreadPriority::Normal;
    if (nice >= 15) return ThreadPriority::Idle;
    if (nice >= 8) return ThreadPriority::Lowest;
    if (nice >= 3) return ThreadPriority::Lower;
    if (nice > -3) return ThreadPriority::Normal;
    if (nice > -8) return ThreadPriority::Higher;
    if (nice > -15) return ThreadPriority::Highest;
    return ThreadPriority::TimeCritical;
}

}  // namespace velmora::platform
