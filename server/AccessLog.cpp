// AccessLog.cpp - buffered request log with a writer thread.
#include "AccessLog.h"

#include <chrono>
#include <ctime>

namespace velmora::server {
namespace {
constexpr std::size_t kMaxPending = 16 << 20;
}

AccessLog::AccessLog(const std::string& path) {
    if (path.empty()) return;
    if (path == "-") {
        file_ = stderr;
    } else {
        file_ = std::fopen(path.c_str(), "a");
        ownsFile_ = true;
        ok_ = file_ != nullptr;
    }
    if (file_) writer_ = std::thread([this] { Run(); });
}

AccessLog::~AccessLog() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
    if (ownsFile_ && file_) std::fclose(file_);
}

void AccessLog::Write(std::string_view line) {
    if (!file_) return;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[96];
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    bool wake;
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() > kMaxPending) return;  // the log cannot keep up: drop, never grow
        wake = pending_.size() < 65536 && pending_.size() + line.size() >= 65536;
        pending_ += stamp;
        pending_ += line;
        pending_ += '\n';
    }
    if (wake) wake_.notify_one();
}

void AccessLog::Run() {
    std::string out;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stop_ || pending_.size() >= 65536; });
        out.swap(pending_);
        bool stop = stop_;
        lock.unlock();
        if (!out.empty()) {
            std::fwrite(out.data(), 1, out.size(), file_);
            std::fflush(file_);
            out.clear();
        }
        lock.lock();
        if (stop && pending_.empty()) return;
    }
}

std::string AccessLog::Quote(std::string_view value) {
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    out += '"';
    return out;
}

}  // namespace velmora::server
