// AccessLog.h - one line per request, written by a background thread so that request threads
// only append to a buffer.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace velmora::server {

class AccessLog {
public:
    // path "-" writes to standard error; an empty path writes nothing.
    explicit AccessLog(const std::string& path);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    bool Ok() const { return ok_; }

    // Appends one line (a newline is added), prefixed with the UTC time.
    void Write(std::string_view line);

    // Quotes a value that came from a caller: printable ASCII kept, anything else as \xHH.
    static std::string Quote(std::string_view value);

private:
    void Run();

    FILE* file_ = nullptr;
    bool ownsFile_ = false;
    bool ok_ = true;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    bool stop_ = false;
    std::thread writer_;
};

}  // namespace velmora::server
