// StopRequests.h - requests from outside to end the program, handed to code that tidies up before it ends.
#pragma once

#include <functional>

namespace velmora::platform {

// Runs on a thread of its own, never inside a signal handler: it may lock, allocate and wait.
// When it returns, the process ends the way the request would have ended it.
using StopHandler = std::function<void()>;

// From now on a request to end the program calls handler once and then ends the process. The
// requests: on Linux SIGTERM and SIGINT; on Windows the console's Ctrl+C and Ctrl+Break, its
// closing, the user's logoff and the system's shutdown. Once per process: a later call changes
// nothing and answers false, as does a system that refused.
bool CatchStopRequests(StopHandler handler);

}  // namespace velmora::platform
