// Prober.cpp - probes run concurrently on one epoll thread, each bounded by the time-out.
#include "Prober.h"

#include "SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace velmora::server {
namespace {

// Sent once after the connection completes; the reply is checked against kAnswer below.
constexpr std::string_view kQuestion = "Na espera?";
// Only the first kAnswer.size() bytes heard are compared, so anything after them is ignored.
constexpr std::string_view kAnswer = "To na espera";
// Caps the sockets open at once; further jobs wait in queue_.
constexpr std::size_t kMaxInFlight = 256;

// Uses the steady clock, so deadlines are not moved by wall-clock changes; only differences
// between values matter.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Starts a non-blocking connect; -1 when it failed at once.
int StartConnect(const std::string& host, int port) {
    sockaddr_storage ss;
    // A zero length means the host and port could not be made into an address.
    const socklen_t len = SocketAddress(host, port, ss);
    if (len == 0) return -1;
    int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // EINPROGRESS is the usual result of a non-blocking connect; its outcome arrives later as
    // EPOLLOUT and is read through SO_ERROR.
    if (connect(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Prober::Prober(int timeoutMs, std::size_t queueLimit, Report report)
    : timeoutMs_(timeoutMs), queueLimit_(queueLimit), report_(std::move(report)) {
    // Created before the thread starts, so Run always sees the descriptor.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

// Sets stop_, then wakes Run out of epoll_wait, and joins before closing wakeFd_, which the thread
// still reads. Queued jobs and probes still in flight get no report.
Prober::~Prober() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    std::uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    thread_.join();
    close(wakeFd_);
}

bool Prober::Enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        // Refuses while stopping or when queueLimit_ jobs are already waiting.
        if (stop_ || queue_.size() >= queueLimit_) return false;
        queue_.push_back(std::move(job));
    }
    std::uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    return true;
}

void Prober::Run() {
    // deadline is absolute; sent marks that the question went out and the socket now waits for
    // input; heard gathers the reply across reads.
    struct Probe {
        Job job;
        std::int64_t deadline = 0;
        bool sent = false;
        std::string heard;
    };
    int ep = epoll_create1(EPOLL_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wakeFd_;
    epoll_ctl(ep, EPOLL_CTL_ADD, wakeFd_, &wake);
    std::unordered_map<int, Probe> probes;

    // The job is moved out before erase destroys the Probe, and report_ runs only after the fd is
    // off epoll, closed and out of the map.
    auto finish = [&](int fd, Reach reach) {
        auto it = probes.find(fd);
        epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        Job job = std::move(it->second.job);
        probes.erase(it);
        report_(job, reach);
    };

    for (;;) {
        // Start queued probes while there is room.
        bool stop;
        {
            std::lock_guard lock(mutex_);
            stop = stop_;
            // Takes jobs only while fewer than kMaxInFlight probes are open; the rest stay queued
            // for a later pass.
            while (!stop && !queue_.empty() && probes.size() < kMaxInFlight) {
                Job job = std::move(queue_.front());
                queue_.pop_front();
                int fd = StartConnect(job.host, job.port);
                if (fd < 0) {
                    // The lock is released around the report, so other threads can enqueue
                    // meanwhile; a report that calls Enqueue would otherwise deadlock.
                    mutex_.unlock();
                    report_(job, Reach::Unreachable);
                    mutex_.lock();
                    continue;
                }
                epoll_event ev{};
                ev.events = EPOLLOUT;
                ev.data.fd = fd;
                epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
                // One deadline covers connect, send and reply together.
                probes.emplace(fd, Probe{std::move(job), NowMs() + timeoutMs_, false, {}});
            }
        }
        if (stop) break;

        // Asleep until a job or an answer comes, or the nearest probe's time is up; with no probe
        // out, no timer at all.
        int waitMs = -1;
        if (!probes.empty()) {
            std::int64_t nearest = probes.begin()->second.deadline;
            for (const auto& [fd, p] : probes) nearest = std::min(nearest, p.deadline);
            // With the nearest deadline at 5200 and now at 5000, the wait is 200 ms. A deadline
            // already past gives 0, and no wait is longer than 60 s.
            waitMs = static_cast<int>(std::clamp<std::int64_t>(nearest - NowMs(), 0, 60'000));
        }
        epoll_event events[64];
        // On failure n is -1, the loop is skipped, and time-outs are still checked below.
        int n = epoll_wait(ep, events, 64, waitMs);
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            // Reading the counter resets it, so the level-triggered wake does not fire again until
            // the next write.
            if (fd == wakeFd_) {
                std::uint64_t count;
                (void)!read(wakeFd_, &count, sizeof count);
                continue;
            }
            auto it = probes.find(fd);
            // An event whose fd is no longer a probe is skipped.
            if (it == probes.end()) continue;
            Probe& p = it->second;
            if (!p.sent) {
                int err = 0;
                socklen_t len = sizeof err;
                // The first event after connect is EPOLLOUT; SO_ERROR holds whether the connection
                // succeeded.
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err != 0 || (events[i].events & (EPOLLERR | EPOLLHUP))) {
                    finish(fd, Reach::Unreachable);
                    continue;
                }
                // The probe is one send of the question, as a peer's message would be.
                if (send(fd, kQuestion.data(), kQuestion.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(kQuestion.size())) {
                    finish(fd, Reach::Unreachable);
                    continue;
                }
                // Once the question is out, the socket waits for input or for the peer closing.
                p.sent = true;
                epoll_event ev{};
                ev.events = EPOLLIN | EPOLLRDHUP;
                ev.data.fd = fd;
                epoll_ctl(ep, EPOLL_CTL_MOD, fd, &ev);
                continue;
            }
            char buf[64];
            ssize_t got = recv(fd, buf, sizeof buf, 0);
            // A zero return (the peer closed before the full answer) and an error both count as
            // unreachable.
            if (got <= 0) {
                finish(fd, Reach::Unreachable);
                continue;
            }
            p.heard.append(buf, static_cast<std::size_t>(got));
            // With the full length heard, the prefix decides the result.
            if (p.heard.size() >= kAnswer.size()) {
                finish(fd, std::string_view(p.heard).substr(0, kAnswer.size()) == kAnswer ? Reach::Reachable
                                                                                          : Reach::Unreachable);
            } else if (kAnswer.substr(0, p.heard.size()) != p.heard) {
                // Fails as soon as the bytes heard so far stop being a prefix of kAnswer, without
                // waiting for the time-out.
                finish(fd, Reach::Unreachable);
            }
        }
        // Time-outs.
        std::int64_t now = NowMs();
        // Late fds are gathered first because finish erases from probes, which would break the
        // loop over it.
        std::vector<int> late;
        for (const auto& [fd, p] : probes) {
            if (now >= p.deadline) late.push_back(fd);
        }
        for (int fd : late) finish(fd, Reach::Unreachable);
    }
    // On stop, sockets still open are closed without a report.
    for (auto& [fd, p] : probes) close(fd);
    close(ep);
}

}  // namespace velmora::server
