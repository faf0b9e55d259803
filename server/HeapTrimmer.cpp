// HeapTrimmer.cpp - malloc_trim once the service went quiet after a burst.
#include "HeapTrimmer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora::server {

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds quiet, std::uint64_t burst, std::function<void()> trim)
    : quiet_(quiet), burst_(burst), trim_(trim ? std::move(trim) : [] {
#if defined(__GLIBC__)
          malloc_trim(0);
#endif
      }) {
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

void HeapTrimmer::Opened() {
    std::lock_guard lock(mutex_);
    ++open_;
    ++opened_;
}

void HeapTrimmer::Closed() {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (open_ > 0) --open_;
        if (open_ == 0 && !due_ && opened_ - openedAtTrim_ >= burst_) wake = due_ = true;
    }
    if (wake) wake_.notify_one();
}

void HeapTrimmer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || due_; });
        if (stop_) return;
        const std::uint64_t seen = opened_;
        if (wake_.wait_for(lock, quiet_, [this] { return stop_; })) return;
        if (open_ > 0) {
            due_ = false;  // busy again: the last connection to close makes it due again
            continue;
        }
        if (opened_ != seen) continue;  // connections came and went: wait for a quiet spell
        due_ = false;
        openedAtTrim_ = opened_;
        lock.unlock();
        trim_();
        lock.lock();
    }
}

}  // namespace velmora::server
