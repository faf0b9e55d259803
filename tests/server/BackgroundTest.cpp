// BackgroundTest.cpp - the service's background helpers on their own: the request log's writer
// thread and the heap trimmer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AccessLog.h"
#include "HeapTrimmer.h"

namespace velmora::server {
namespace {

class AccessLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("velmora-access-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    std::vector<std::string> Lines() const {
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path path_;
};

// Several threads write many batches; with no room at all in the queue, every hand-over waits
// for the disk. Nothing may be lost, and each thread's lines keep their order.
TEST_F(AccessLogTest, EveryThreadsLinesArriveCompleteAndInOrder) {
    constexpr int kThreads = 4;
    constexpr int kLines = 20000;  // several batches per thread
    for (std::size_t room : {AccessLog::kMaxQueuedBytes, std::size_t{0}}) {
        std::filesystem::remove(path_);
        {
            AccessLog log(path_.string(), room);
            ASSERT_TRUE(log.Ok());
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&log, t] {
                    for (int n = 0; n < kLines; ++n) log.Write("t" + std::to_string(t) + " " + std::to_string(n));
                });
            }
            for (auto& th : threads) th.join();
        }  // the log writes out what it still holds when it goes
        std::map<int, int> next;
        int total = 0;
        for (const std::string& line : Lines()) {
            // "2026-12-16T21:31:31.123Z t2 17"
            std::istringstream fields(line);
            std::string stamp, thread;
            int n = -1;
            fields >> stamp >> thread >> n;
            ASSERT_EQ(stamp.size(), 24u) << line;
            ASSERT_EQ(stamp.back(), 'Z') << line;
            int t = std::stoi(thread.substr(1));
            ASSERT_EQ(n, next[t]) << "room " << room << ": " << line;
            ++next[t];
            ++total;
        }
        EXPECT_EQ(total, kThreads * kLines) << "room " << room;
    }
}

// A line written while the log stays open reaches the file on its own.
TEST_F(AccessLogTest, ALoneLineIsWrittenOutWithoutMoreLinesOrAStop) {
    AccessLog log(path_.string());
    log.Write("only " + AccessLog::Quote("caf\xc3\xa9\"x\""));
    std::vector<std::string> lines;
    for (int i = 0; i < 3000 && lines.empty(); ++i) {  // up to half a minute, not a measure
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = Lines();
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(25), "only \"caf\\xc3\\xa9\\x22x\\x22\"");
}

// ---------------------------------------------------------------------------------------------

class Trims {
public:
    void operator()() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // Waits (up to half a minute, a bound rather than a measure) until `n` trims happened.
    int WaitFor(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= n; });
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(HeapTrimmerTest, TrimsOnceAfterEachBurstAndStopsWhileOneIsDue) {
    Trims trims;
    {
        HeapTrimmer trimmer(std::chrono::milliseconds(1), 3, [&] { trims(); });
        for (int i = 0; i < 3; ++i) trimmer.Activity();
        EXPECT_EQ(trims.WaitFor(1), 1);
        for (int i = 0; i < 3; ++i) trimmer.Activity();
        EXPECT_EQ(trims.WaitFor(2), 2);
    }
    // Stopping does not wait out the quiet spell of a trim that is due.
    HeapTrimmer patient(std::chrono::hours(1), 1, [&] { trims(); });
    patient.Activity();
}

}  // namespace
}  // namespace velmora::server
