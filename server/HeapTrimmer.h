// HeapTrimmer.h - gives the memory that a burst of requests left free back to the system once
// the service has gone quiet. glibc keeps freed memory in its arenas for reuse; after a burst of
// a thousand connections that is megabytes the service may not need again for hours.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::server {

class HeapTrimmer {
public:
    // Trims once nothing happened for `quiet`, after at least `burst` requests or connections
    // since the last trim. `trim` does the work (default: malloc_trim). The thread sleeps
    // without a timer until a burst has been seen, and looks again only while one has.
    explicit HeapTrimmer(std::chrono::milliseconds quiet = std::chrono::seconds(1), std::uint64_t burst = 256,
                         std::function<void()> trim = {});
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    // A request or a connection; cheap enough for every request.
    void Activity();

private:
    void Run();

    const std::chrono::milliseconds quiet_;
    const std::uint64_t burst_;
    const std::function<void()> trim_;
    std::atomic<std::uint64_t> activity_{0};
    std::atomic<std::uint64_t> dueAt_;  // the count of Activity() that makes a trim due
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace velmora::server
