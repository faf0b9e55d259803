// ThreadPriority.h - how much of the processor a thread of this program may take, set through the operating system.
#pragma once

#include <cstdint>

namespace velmora::platform {

// From idle time only to ahead of everything else on the machine; the levels of Windows, which
// Linux maps onto nice values.
enum class ThreadPriority : std::uint8_t { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// Names the calling thread for SetThreadPriority from another thread of this process. Never 0.
std::uint64_t CurrentThreadId();

// Sets the priority of a thread of this process, named by CurrentThreadId() on that thread.
// Best effort: raising a priority may need privileges. False when the system refused.
bool SetThreadPriority(std::uint64_t threadId, ThreadPriority priority);

// The priority of the calling thread, as the system holds it now (the nearest level).
ThreadPriority CurrentThreadPriority();

}  // namespace velmora::platform
