// AccessLog.h - one line per request. Request threads append to a buffer of their own; a
// background thread writes the buffers out in batches, so that a request never waits for the
// disk nor for another request thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::server {

class AccessLog {
public:
    // path "-" writes to standard error; an empty path writes nothing. `maxQueuedBytes`: how far
    // the disk may fall behind before writing threads wait for it.
    explicit AccessLog(const std::string& path, std::size_t maxQueuedBytes = kMaxQueuedBytes);
    // Writes out every line written so far.
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    bool Ok() const { return ok_; }

    // Appends one line (a newline is added), prefixed with the UTC time. No line is dropped:
    // when the disk falls far behind, the writing thread waits for it. The lines of one thread
    // keep their order; lines reach the file at the latest `kFlushDelay` after they were written.
    void Write(std::string_view line);

    // Quotes a value that came from a caller: printable ASCII kept, anything else as \xHH.
    static std::string Quote(std::string_view value);
    static void AppendQuoted(std::string& out, std::string_view value);

    static constexpr std::size_t kBatchBytes = 64 << 10;  // a thread's lines handed over at once
    static constexpr std::size_t kMaxQueuedBytes = 16 << 20;  // beyond this, writers wait
    static constexpr std::chrono::milliseconds kFlushDelay{200};

private:
    // The lines one thread wrote and has not handed over yet.
    struct Buffer {
        std::thread::id owner;
        std::mutex mutex;
        std::string lines;
    };

    Buffer& ThisThreadsBuffer();
    void Run();
    // Writes the batches out and keeps them as spares (under mutex_); returns their bytes.
    std::size_t WriteOut(std::deque<std::string>& batches);
    void Put(std::string_view bytes);

    const std::uint64_t id_;  // tells this log from any other, also one later at the same address
    const std::size_t maxQueuedBytes_;
    FILE* file_ = nullptr;
    bool ownsFile_ = false;
    bool ok_ = true;

    // Lock order: a Buffer's mutex before mutex_.
    std::mutex buffersMutex_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::mutex mutex_;
    std::condition_variable wake_;     // the writer: a batch came, lines are waiting, or stop
    std::condition_variable drained_;  // writers waiting for room in the queue
    std::deque<std::string> queue_;    // batches handed over, in the order they came
    // Emptied batches kept for the next hand-over: allocating and freeing a batch each time
    // makes the allocator give its pages back and fault them in again.
    std::vector<std::string> spare_;
    std::size_t queuedBytes_ = 0;
    bool linesWaiting_ = false;  // some thread's buffer went from empty to not empty
    bool stop_ = false;
    std::thread writer_;
};

}  // namespace velmora::server
