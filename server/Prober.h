// Prober.h - the reachability check: connects back to a registering player's listening port,
// sends the waiting probe "Na espera?" and expects "To na espera". One thread, non-blocking
// sockets, a bounded queue; request threads only enqueue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Store.h"

namespace velmora::server {

class Prober {
public:
    struct Job {
        std::string key;  // the entry to update
        std::uint64_t registration = 0;
        std::string host;  // always the address the registration came from
        int port = 0;
    };
    // Called on the prober's thread with each result.
    using Report = std::function<void(const Job&, Reach)>;

    Prober(int timeoutMs, std::size_t queueLimit, Report report);
    ~Prober();
    Prober(const Prober&) = delete;
    Prober& operator=(const Prober&) = delete;

    // Queues a probe; false (and nothing happens) when the queue is full.
    bool Enqueue(Job job);

private:
    void Run();

    const int timeoutMs_;
    const std::size_t queueLimit_;
    Report report_;
    std::mutex mutex_;
    std::deque<Job> queue_;
    bool stop_ = false;
    int wakeFd_ = -1;
    std::thread thread_;
};

}  // namespace velmora::server
