// AccessLog.cpp - buffered request log: a buffer per writing thread, a writer thread that writes
// whole batches, and no timer while nothing waits to be written.
#include "AccessLog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace velmora::server {
namespace {

std::atomic<std::uint64_t> nextLogId{1};
constexpr std::size_t kMaxSpares = 8;

// The buffer the calling thread used last, and the log it belongs to.
struct LastBuffer {
    std::uint64_t logId = 0;
    void* buffer = nullptr;
};
thread_local LastBuffer lastBuffer;

// "2026-12-16T21:31:31.123Z "; the date and time of day are formatted once a second per thread.
void AppendStamp(std::string& out, std::chrono::system_clock::time_point now) {
    thread_local std::int64_t formattedSecond = -1;
    thread_local char head[64] = "";
    thread_local std::size_t headSize = 0;
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::int64_t second = ms / 1000;
    if (second != formattedSecond) {
        std::time_t t = static_cast<std::time_t>(second);
        std::tm tm{};
        gmtime_r(&t, &tm);
        int n = std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d.", tm.tm_year + 1900, tm.tm_mon + 1,
                              tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        headSize = n > 0 ? std::min(static_cast<std::size_t>(n), sizeof head - 1) : 0;
        formattedSecond = second;
    }
    const int milli = static_cast<int>(ms % 1000);
    out.append(head, headSize);
    out += static_cast<char>('0' + milli / 100);
    out += static_cast<char>('0' + milli / 10 % 10);
    out += static_cast<char>('0' + milli % 10);
    out += "Z ";
}

}  // namespace

AccessLog::AccessLog(const std::string& path, std::size_t maxQueuedBytes)
    : id_(nextLogId.fetch_add(1)), maxQueuedBytes_(maxQueuedBytes) {
    if (path.empty()) return;
    if (path == "-") {
        file_ = stderr;
    } else {
        file_ = std::fopen(path.c_str(), "a");
        ownsFile_ = true;
        ok_ = file_ != nullptr;
    }
    if (!file_) return;
    fd_ = fileno(file_);
    struct stat st {};
    if (fstat(fd_, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        // A pipe or socket is written without blocking, so that a reader that stops reading
        // cannot hold the writer (and with it the service's stop) for ever. Standard error is
        // shared with other processes: it gets a description of its own rather than a changed one.
        waitable_ = true;
        socket_ = S_ISSOCK(st.st_mode);
        if (!socket_ && !ownsFile_) {
            const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (own >= 0) fd_ = own;
            else waitable_ = false;
        } else if (!socket_) {
            fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        }
    }
    writer_ = std::thread([this] { Run(); });
}

AccessLog::~AccessLog() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_ = true;
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
    if (file_ && fd_ != fileno(file_)) ::close(fd_);
    if (ownsFile_ && file_) std::fclose(file_);
}

AccessLog::Buffer& AccessLog::ThisThreadsBuffer() {
    if (lastBuffer.logId == id_) return *static_cast<Buffer*>(lastBuffer.buffer);
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(buffersMutex_);
    Buffer* found = nullptr;
    for (auto& b : buffers_) {
        if (b->owner == self) found = b.get();
    }
    if (!found) {
        buffers_.push_back(std::make_unique<Buffer>());
        found = buffers_.back().get();
        found->owner = self;
    }
    lastBuffer = {id_, found};
    return *found;
}

void AccessLog::Write(std::string_view line) {
    if (!file_) return;
    const auto now = std::chrono::system_clock::now();
    Buffer& buffer = ThisThreadsBuffer();
    bool first = false;
    bool handedOver = false;
    {
        std::lock_guard lock(buffer.mutex);
        first = buffer.lines.empty();
        AppendStamp(buffer.lines, now);
        buffer.lines += line;
        buffer.lines += '\n';
        if (buffer.lines.size() >= kBatchBytes) {
            // Handed over while this buffer is still locked, so that the writer, which takes the
            // queue and then the buffers, never puts this thread's later lines first.
            std::lock_guard queueLock(mutex_);
            if (queuedBytes_ + buffer.lines.size() > maxQueuedBytes_) {
                // The disk or the reader is far behind: drop these lines rather than wait.
                CountDropped(buffer.lines);
                buffer.lines.clear();
            } else {
                queuedBytes_ += buffer.lines.size();
                queue_.push_back(std::move(buffer.lines));
                handedOver = true;
                if (spare_.empty()) {
                    buffer.lines = std::string();
                    buffer.lines.reserve(kBatchBytes + 1024);
                } else {
                    buffer.lines = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
        }
    }
    if (handedOver) {
        wake_.notify_one();
    } else if (first) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            wake = !linesWaiting_;
            linesWaiting_ = true;
        }
        if (wake) wake_.notify_one();
    }
}

void AccessLog::CountDropped(std::string_view lines) {
    const auto n = static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
    dropped_ += n;
    droppedTotal_.fetch_add(n, std::memory_order_relaxed);
}

bool AccessLog::Put(std::string_view bytes) {
    // Straight to the file: no copy through the stdio buffer.
    auto waitedSince = std::chrono::steady_clock::time_point::max();
    if (gaveUp_) return false;
    while (!bytes.empty()) {
        ssize_t n = socket_ ? ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                            : ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && waitable_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The reader is behind. While the log runs, wait for it (requests are not held up:
            // they drop lines meanwhile); once it stops, only for a moment.
            const auto now = std::chrono::steady_clock::now();
            if (stopping_) {
                if (waitedSince == std::chrono::steady_clock::time_point::max()) waitedSince = now;
                if (now - waitedSince >= kStopGrace) {
                    gaveUp_ = true;
                    return false;
                }
            }
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;  // nothing more can be done about a failing disk here
        bytes.remove_prefix(static_cast<std::size_t>(n));
        waitedSince = std::chrono::steady_clock::time_point::max();
    }
    return true;
}

std::size_t AccessLog::WriteOut(std::deque<std::string>& batches) {
    std::size_t bytes = 0;
    std::uint64_t lost = 0;
    for (auto& b : batches) {
        if (!Put(b)) lost += static_cast<std::uint64_t>(std::count(b.begin(), b.end(), '\n'));
        bytes += b.size();
        b.clear();
    }
    if (lost) droppedTotal_.fetch_add(lost, std::memory_order_relaxed);
    if (!batches.empty()) {
        std::lock_guard lock(mutex_);
        for (auto& b : batches) {
            if (spare_.size() < kMaxSpares) spare_.push_back(std::move(b));
        }
    }
    batches.clear();
    return bytes;
}

void AccessLog::Run() {
    std::unique_lock lock(mutex_);
    // When lines that are not handed over yet get collected from the threads' buffers.
    constexpr auto kNotSet = std::chrono::steady_clock::time_point::max();
    auto collectAt = kNotSet;
    for (;;) {
        bool collect = stop_;
        if (!stop_ && queue_.empty()) {
            if (!linesWaiting_) {
                // Nothing to write: let the spares go and sleep until a line comes, however long
                // that is.
                spare_.clear();
                spare_.shrink_to_fit();
                wake_.wait(lock, [this] { return stop_ || !queue_.empty() || linesWaiting_; });
                continue;
            }
            if (collectAt == kNotSet) collectAt = std::chrono::steady_clock::now() + kFlushDelay;
            if (wake_.wait_until(lock, collectAt, [this] { return stop_ || !queue_.empty(); })) continue;
            collect = true;
        }
        const bool stopping = stop_;
        if (collect) {
            linesWaiting_ = false;
            collectAt = kNotSet;
        }
        std::deque<std::string> batches;
        batches.swap(queue_);
        lock.unlock();
        std::size_t fromQueue = WriteOut(batches);
        if (collect) {
            std::vector<Buffer*> buffers;
            {
                std::lock_guard buffersLock(buffersMutex_);
                for (auto& b : buffers_) buffers.push_back(b.get());
            }
            for (Buffer* b : buffers) {
                std::string lines;
                {
                    // This thread's batches handed over meanwhile go before its newer lines.
                    std::lock_guard bufferLock(b->mutex);
                    std::lock_guard queueLock(mutex_);
                    batches.swap(queue_);
                    if (!b->lines.empty()) {
                        // A busy thread goes on with a spare of the same size rather than with a
                        // buffer that has to grow again; a quiet one keeps no buffer at all.
                        if (b->lines.size() >= kBatchBytes / 4 && !spare_.empty()) {
                            lines = std::move(spare_.back());
                            spare_.pop_back();
                        }
                        lines.swap(b->lines);
                    }
                }
                fromQueue += WriteOut(batches);
                if (!lines.empty()) {
                    batches.push_back(std::move(lines));
                    WriteOut(batches);
                }
            }
        }
        lock.lock();
        queuedBytes_ -= fromQueue;
        if (dropped_ != 0 && queue_.empty()) {
            // Caught up: say how many lines were lost meanwhile.
            std::string note;
            AppendStamp(note, std::chrono::system_clock::now());
            note += "- - log dropped ";
            note += std::to_string(dropped_);
            note += " lines\n";
            dropped_ = 0;
            lock.unlock();
            Put(note);
            lock.lock();
        }
        if (stopping) return;
    }
}

void AccessLog::AppendQuoted(std::string& out, std::string_view value) {
    out += '"';
    for (unsigned char c : value) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out += '"';
}

std::string AccessLog::Quote(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    AppendQuoted(out, value);
    return out;
}

}  // namespace velmora::server
