// HeapTrimmer.h - gives the memory that a burst of connections left free back to the system,
// once the service has gone quiet. glibc keeps freed memory in its arenas for reuse; after a
// burst of a thousand connections that is megabytes the service may not need again for hours.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::server {

class HeapTrimmer {
public:
    // Trims once no connection is open and none opened for `quiet`, if at least `burst`
    // connections opened since the last trim. `trim` does the work (default: malloc_trim).
    // The thread sleeps without a timer except while a trim is due.
    explicit HeapTrimmer(std::chrono::milliseconds quiet = std::chrono::seconds(1), std::uint64_t burst = 64,
                         std::function<void()> trim = {});
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    void Opened();
    void Closed();

private:
    void Run();

    const std::chrono::milliseconds quiet_;
    const std::uint64_t burst_;
    const std::function<void()> trim_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int open_ = 0;
    std::uint64_t opened_ = 0;         // connections opened since the start
    std::uint64_t openedAtTrim_ = 0;   // ... as of the last trim
    bool due_ = false;                 // the last connection of a burst closed
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace velmora::server
