// ThreadPriorityTest.cpp - thread priorities: set from another thread, seen by that thread alone.
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using velmora::platform::ThreadPriority;
namespace platform = velmora::platform;

namespace {

// A thread that names itself, waits until its priority was set, and reports what it sees.
ThreadPriority SeenByAThreadSetTo(ThreadPriority priority, bool* set) {
    std::mutex mutex;
    std::condition_variable cv;
    std::uint64_t id = 0;
    bool done = false;
    ThreadPriority seen = ThreadPriority::Normal;
    std::thread thread([&] {
        std::unique_lock lock(mutex);
        id = platform::CurrentThreadId();
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
        seen = platform::CurrentThreadPriority();
    });
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return id != 0; });
        *set = platform::SetThreadPriority(id, priority);
        done = true;
    }
    cv.notify_all();
    thread.join();
    return seen;
}

TEST(ThreadPriority, SetFromAnotherThreadForThatThreadAlone) {
    // Lower levels only: every user may lower a priority, raising one may need privileges.
    for (ThreadPriority p : {ThreadPriority::Normal, ThreadPriority::Lower, ThreadPriority::Lowest, ThreadPriority::Idle}) {
        bool set = false;
        EXPECT_EQ(SeenByAThreadSetTo(p, &set), p) << int(p);
        EXPECT_TRUE(set) << int(p);
    }
    EXPECT_EQ(platform::CurrentThreadPriority(), ThreadPriority::Normal) << "the calling thread is untouched";
}

TEST(ThreadPriority, ThreadsHaveDistinctIds) {
    const std::uint64_t mine = platform::CurrentThreadId();
    std::uint64_t other = 0;
    std::thread([&] { other = platform::CurrentThreadId(); }).join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, 0u);
    EXPECT_NE(mine, other);
}

}  // namespace
