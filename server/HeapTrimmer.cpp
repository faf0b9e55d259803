// HeapTrimmer.cpp - malloc_trim once the service went quiet after a burst.
#include "HeapTrimmer.h"

#include <algorithm>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora::server {

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds quiet, std::uint64_t burst, std::function<void()> trim)
    : quiet_(quiet), burst_(std::max<std::uint64_t>(1, burst)), trim_(trim ? std::move(trim) : [] {
#if defined(__GLIBC__)
          malloc_trim(0);
#endif
      }),
      dueAt_(burst_) {
    thread_ = std::thread([this] { Run(); });
}

HeapTrimmer::~HeapTrimmer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void HeapTrimmer::Activity() {
    const std::uint64_t count = activity_.fetch_add(1, std::memory_order_relaxed) + 1;
    std::uint64_t due = dueAt_.load(std::memory_order_relaxed);
    // Only the call that crosses the mark wakes the thread; the others see "never".
    if (count >= due && dueAt_.compare_exchange_strong(due, std::numeric_limits<std::uint64_t>::max())) {
        {
            std::lock_guard lock(mutex_);
            due_ = true;
        }
        wake_.notify_one();
    }
}

void HeapTrimmer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || due_; });
        // Busy: look again after each quiet spell until one passes with nothing happening.
        std::uint64_t seen;
        do {
            if (stop_) return;
            seen = activity_.load(std::memory_order_relaxed);
            if (wake_.wait_for(lock, quiet_, [this] { return stop_; })) return;
        } while (activity_.load(std::memory_order_relaxed) != seen);
        due_ = false;
        dueAt_.store(seen + burst_, std::memory_order_relaxed);
        lock.unlock();
        trim_();
        lock.lock();
    }
}

}  // namespace velmora::server
