// BackgroundTest.cpp - the service's background helpers on their own: the request log's writer
// thread and the heap trimmer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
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

// Several threads write many batches; with no room at all in the queue, lines are dropped
// rather than waited for. Every line that arrives is complete, each thread's lines keep their
// order, and the lines that arrived plus those the log says it dropped are all that were written.
TEST_F(AccessLogTest, EveryThreadsLinesArriveCompleteAndInOrder) {
    constexpr int kThreads = 4;
    constexpr int kLines = 20000;  // several batches per thread
    for (std::size_t room : {AccessLog::kMaxQueuedBytes, std::size_t{0}}) {
        std::filesystem::remove(path_);
        std::uint64_t droppedCount = 0;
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
            droppedCount = log.Dropped();
        }  // the log writes out what it still holds when it goes
        std::map<int, int> next;
        int total = 0;
        std::uint64_t reported = 0;
        for (const std::string& line : Lines()) {
            // "2026-12-16T21:31:31.123Z t2 17", or "... - - log dropped 123 lines"
            std::istringstream fields(line);
            std::string stamp, thread;
            int n = -1;
            fields >> stamp >> thread;
            ASSERT_EQ(stamp.size(), 24u) << line;
            ASSERT_EQ(stamp.back(), 'Z') << line;
            if (thread == "-") {
                std::string dash, word, what;
                std::uint64_t count = 0;
                fields >> dash >> word >> what >> count;
                ASSERT_EQ(word + " " + what, "log dropped") << line;
                reported += count;
                continue;
            }
            fields >> n;
            int t = std::stoi(thread.substr(1));
            ASSERT_GE(n, next[t]) << "room " << room << ": " << line;
            next[t] = n + 1;
            ++total;
        }
        EXPECT_EQ(reported, droppedCount) << "room " << room;
        EXPECT_EQ(total + static_cast<int>(reported), kThreads * kLines) << "room " << room;
        if (room != 0) EXPECT_EQ(reported, 0u);
    }
}

// A reader that stops reading the log holds up neither the lines' writers nor the log's end:
// lines beyond the room are dropped and counted, and the count is written once the reader
// takes the log again.
TEST_F(AccessLogTest, AReaderThatStopsReadingHoldsNothingUp) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto drain = [reader](std::string* into) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(reader, buf, sizeof buf);
            if (n <= 0) return;
            if (into) into->append(buf, static_cast<std::size_t>(n));
        }
    };
    auto log = std::make_unique<AccessLog>(path_.string(), 256 << 10);
    ASSERT_TRUE(log->Ok());
    const std::string line(100, 'x');
    auto writing = std::async(std::launch::async, [&] {
        for (int i = 0; i < 50000; ++i) log->Write(line);  // 5 MB, far beyond the pipe and the room
    });
    const bool returned = writing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "writing lines waits for the reader";
    for (int i = 0; i < 100 && !returned && writing.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++i) {
        drain(nullptr);
    }
    writing.wait();
    EXPECT_GT(log->Dropped(), 0u);

    // The reader comes back: what was kept arrives, then the count of what was not.
    std::string read;
    for (int i = 0; i < 100 && read.find("log dropped") == std::string::npos; ++i) {
        drain(&read);
        log->Write("again");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(read.find(" - - log dropped "), std::string::npos);

    // Stopped while nobody reads, the log goes within moments, dropping what it still held.
    for (int i = 0; i < 50000; ++i) log->Write(line);
    auto stopping = std::async(std::launch::async, [&] { log.reset(); });
    const bool stopped = stopping.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(stopped) << "the log's end waits for the reader";
    while (stopping.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) drain(nullptr);
    ::close(reader);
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
