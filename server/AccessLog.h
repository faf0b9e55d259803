// AccessLog.h - one line per request. Request threads append to a buffer of their own; a
// background thread writes the buffers out in batches, so that a request never waits for the
// disk, for whatever reads the log, nor for another request thread.
#pragma once

#include <atomic>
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
    // the disk (or the reader of a pipe) may fall behind before lines are dropped.
    explicit AccessLog(const std::string& path, std::size_t maxQueuedBytes = kMaxQueuedBytes);
    // Writes out every line written so far.
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    bool Ok() const { return ok_; }

    // Appends one line (a newline is added), prefixed with the UTC time. Never waits for the
    // disk: when it falls more than `maxQueuedBytes` behind, lines are dropped and counted, and
    // once the log drains a line says how many ("- - log dropped N lines"). The lines of one
    // thread keep their order; lines reach the file at the latest `kFlushDelay` after they were
    // written.
    void Write(std::string_view line);

    // Lines dropped so far.
    std::uint64_t Dropped() const { return droppedTotal_.load(std::memory_order_relaxed); }

    // Quotes a value that came from a caller: printable ASCII kept, anything else as \xHH.
    static std::string Quote(std::string_view value);
    static void AppendQuoted(std::string& out, std::string_view value);

    static constexpr std::size_t kBatchBytes = 64 << 10;  // a thread's lines handed over at once
    static constexpr std::size_t kMaxQueuedBytes = 16 << 20;  // beyond this, lines are dropped
    // How long a stopping log keeps trying to hand its last lines to a reader that takes none.
    static constexpr std::chrono::milliseconds kStopGrace{1000};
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
    // Writes bytes out; false when the log stops and the reader took nothing for kStopGrace.
    bool Put(std::string_view bytes);
    void CountDropped(std::string_view lines);  // under mutex_

    const std::uint64_t id_;  // tells this log from any other, also one later at the same address
    const std::size_t maxQueuedBytes_;
    FILE* file_ = nullptr;
    bool ownsFile_ = false;
    int fd_ = -1;           // where the lines go
    bool waitable_ = false;  // a pipe or socket, written without blocking
    bool socket_ = false;
    std::atomic<bool> stopping_{false};
    bool gaveUp_ = false;  // stopping, the reader took nothing for kStopGrace: the rest is dropped
    bool ok_ = true;

    // Lock order: a Buffer's mutex before mutex_.
    std::mutex buffersMutex_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::mutex mutex_;
    std::condition_variable wake_;     // the writer: a batch came, lines are waiting, or stop
    std::deque<std::string> queue_;    // batches handed over, in the order they came
    // Emptied batches kept for the next hand-over: allocating and freeing a batch each time
    // makes the allocator give its pages back and fault them in again.
    std::vector<std::string> spare_;
    std::size_t queuedBytes_ = 0;
    std::uint64_t dropped_ = 0;  // lines dropped and not yet reported in the log
    std::atomic<std::uint64_t> droppedTotal_{0};
    bool linesWaiting_ = false;  // some thread's buffer went from empty to not empty
    bool stop_ = false;
    std::thread writer_;
};

}  // namespace velmora::server
