// Relay.cpp - one epoll thread splices the pairs; tokens are minted by the request threads.
#include "Relay.h"

#include "SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace velmora::server {
namespace {

// Accept closes any new connection beyond this many that have not yet sent a token line that
// matched.
constexpr std::size_t kMaxPending = 1024;  // connections that have not shown a token
// Counted per peer address, as PeerAddress prints it, by scanning pending_ on each accept.
constexpr int kMaxPendingPerAddress = 16;
// Accept stores now plus this as the Pending deadline, and Sweep closes the connection once that
// time has passed.
constexpr std::int64_t kTokenLineMs = 10000;  // to send the token line after connecting
// Prepended to each side's outgoing buffer at splicing, so each peer reads this line before any
// byte from its partner.
constexpr std::string_view kReady = "OK\n";

std::int64_t NowMs() {
    using namespace std::chrono;
    // Uses the steady clock, so deadlines and idle times do not move when the wall clock is set.
    // The values are only compared with each other.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string NewToken() {
    // Half as many random bytes as the token has characters, because each byte becomes two hex
    // digits. For example, 0x3c gives '3' from c >> 4 and 'c' from c & 15.
    unsigned char raw[Relay::kTokenChars / 2];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop keeps calling it until the
    // buffer is full.
    while (got < sizeof raw) {
        ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// An IPv4-mapped IPv6 peer is printed as plain dotted IPv4, so one host counts the same for the
// per-address limit on either socket family. Other families give an empty string.
std::string PeerAddress(const sockaddr_storage& ss) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (ss.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
    } else if (ss.ss_family == AF_INET6) {
        const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&ss);
        if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) {
            inet_ntop(AF_INET, &a6->sin6_addr.s6_addr[12], buf, sizeof buf);
        } else {
            inet_ntop(AF_INET6, &a6->sin6_addr, buf, sizeof buf);
        }
    }
    return buf;
}

}  // namespace

Relay::Relay(RelayLimits limits) : limits_(limits) {}

Relay::~Relay() {
    // The stop flag is set under mutex_ and the eventfd is written so that epoll_wait returns and
    // Run sees stop_ after taking the lock.
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        std::uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    // The ids are copied first because ClosePair erases from pairs_, which would invalidate a loop
    // over it.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, pair] : pairs_) ids.push_back(id);
    for (auto id : ids) ClosePair(id);
    for (const auto& [fd, p] : pending_) close(fd);
    if (listenFd_ >= 0) close(listenFd_);
    if (epollFd_ >= 0) close(epollFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool Relay::Start(const std::string& listen, int port, std::string* error) {
    sockaddr_storage ss;
    socklen_t len = SocketAddress(listen, port, ss);
    if (len == 0) {
        *error = "relay: not an IP address: " + listen;
        return false;
    }
    listenFd_ = socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(listenFd_, 256) != 0) {
        *error = "relay: cannot listen on port " + std::to_string(port);
        return false;
    }
    len = sizeof ss;
    // The bound port is read back so that port_ holds the port the system chose when port is 0.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len);
    port_ = ntohs(ss.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&ss)->sin_port
                                          : reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Both descriptors are registered level-triggered, and data.fd is what Run dispatches on.
    for (int fd : {listenFd_, wakeFd_}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

std::optional<Relay::Tokens> Relay::Mint(const std::string& hostA, const std::string& hostB, std::int64_t holdMs) {
    std::lock_guard lock(mutex_);
    // Refuses to mint when the relay holds maxPairs pairs, or when either host already has
    // pairsPerAddress of them.
    if (pairs_.size() >= static_cast<std::size_t>(limits_.maxPairs)) return std::nullopt;
    for (const auto& host : {hostA, hostB}) {
        auto it = pairsPerAddress_.find(host);
        if (it != pairsPerAddress_.end() && it->second >= limits_.pairsPerAddress) {
            return std::nullopt;
        }
    }
    Tokens tokens{NewToken(), NewToken()};
    std::uint64_t id = nextPair_++;
    Pair& pair = pairs_[id];
    pair.token[0] = tokens.accepting;
    pair.token[1] = tokens.connecting;
    pair.host[0] = hostA;
    pair.host[1] = hostB;
    pair.deadline = NowMs() + (holdMs > 0 ? holdMs : limits_.waitSeconds * 1000LL);
    tokens_[tokens.accepting] = {id, 0};
    tokens_[tokens.connecting] = {id, 1};
    ++pairsPerAddress_[hostA];
    // A pair from one host to itself counts once; ClosePair decrements once in the same case, so
    // the counts stay balanced.
    if (hostB != hostA) ++pairsPerAddress_[hostB];
    if (pairs_.size() == 1) {
        std::uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);  // the thread may sleep without a timer
    }
    return tokens;
}

void Relay::Forget(const Tokens& tokens) {
    std::lock_guard lock(mutex_);
    // Looks up by the accepting token, which tokens_ keeps only until it is presented. After that
    // the pair is left alone.
    auto it = tokens_.find(tokens.accepting);
    if (it != tokens_.end()) ClosePair(it->second.pair);
}

std::vector<std::string> Relay::OpenTokens() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> open;
    open.reserve(pairs_.size() * 2);
    // Both tokens of every pair, spliced or not.
    for (const auto& [id, pair] : pairs_) open.insert(open.end(), std::begin(pair.token), std::end(pair.token));
    return open;
}

void Relay::Hold(const std::string& token, std::int64_t holdMs) {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(token);
    if (it == tokens_.end()) return;
    // Every entry in tokens_ names a live pair, because ClosePair erases both of a pair's tokens
    // with it, so at() finds it.
    Pair& pair = pairs_.at(it->second.pair);
    // Only a pair still waiting gets the new deadline. A spliced pair is timed by idleness in
    // Sweep.
    if (!pair.spliced) pair.deadline = NowMs() + holdMs;
}

void Relay::Drop(const std::string& token) {
    std::lock_guard lock(mutex_);
    // A token already presented is no longer looked up by tokens_; the pair still names it.
    for (auto& [id, pair] : pairs_) {
        if (pair.token[0] == token || pair.token[1] == token) {
            // A spliced pair keeps running.
            if (!pair.spliced) ClosePair(id);
            return;
        }
    }
}

Relay::Stats Relay::Snapshot() {
    std::lock_guard lock(mutex_);
    Stats s;
    s.pairs = pairs_.size();
    for (const auto& [id, pair] : pairs_) s.spliced += pair.spliced ? 1 : 0;
    s.bytes = bytes_;
    return s;
}

void Relay::Run() {
    epoll_event events[128];
    std::int64_t lastSweep = NowMs();
    // With no pair and no connection waiting for its token there is nothing to time out: sleep
    // without a timer (Mint wakes the thread for the first pair).
    int waitMs = -1;
    for (;;) {
        int n = epoll_wait(epollFd_, events, 128, waitMs);
        // The lock is taken only after the wait, so request threads can mint and hold while this
        // thread sleeps. All event handling below is serialised with them.
        std::lock_guard lock(mutex_);
        if (stop_) return;
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == listenFd_) {
                Accept();
            } else if (fd == wakeFd_) {
                std::uint64_t count;
                (void)!read(wakeFd_, &count, sizeof count);
            } else if (pending_.count(fd)) {
                OnPending(fd);
            } else if (auto it = sides_.find(fd); it != sides_.end()) {
                OnSide(it->second.pair, it->second.side, events[i].events);
            }
        }
        std::int64_t now = NowMs();
        // Sweep runs at most once every 250 ms, whatever the event rate.
        if (now - lastSweep >= 250) {
            lastSweep = now;
            Sweep();
        }
        // With no timer, only a socket event or Mint's eventfd write wakes the thread.
        waitMs = pairs_.empty() && pending_.empty() ? -1 : 250;
    }
}

void Relay::Accept() {
    for (;;) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        // Accepts until accept4 fails, which includes EAGAIN on the non-blocking socket, so the
        // whole backlog is drained per wake-up.
        int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string address = PeerAddress(ss);
        int fromAddress = 0;
        for (const auto& [other, p] : pending_) fromAddress += p.address == address ? 1 : 0;
        if (pending_.size() >= kMaxPending || fromAddress >= kMaxPendingPerAddress) {
            close(fd);
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
        // The head buffer is empty here, and the deadline is kTokenLineMs away.
        pending_[fd] = Pending{address, {}, NowMs() + kTokenLineMs};
    }
}

void Relay::OnPending(int fd) {
    Pending& p = pending_[fd];
    // Read the token line only; anything after it belongs to the game and is read once spliced.
    // A "?" after the token asks how a finished game ended, one byte longer.
    const bool query = p.head.size() > kTokenChars && p.head[kTokenChars] == '?';
    // recv is asked for no more than the rest of the line. Normally that is the token plus '\n'.
    // Once a '?' has been read at kTokenChars, one more byte is allowed for its newline.
    const std::size_t lineMax = kTokenChars + (query ? 2 : 1);
    char buf[kTokenChars + 2];
    // Game bytes after the newline therefore stay in the socket until the pair is spliced.
    ssize_t n = recv(fd, buf, lineMax - p.head.size(), 0);
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        ClosePending(fd);
        return;
    }
    p.head.append(buf, static_cast<std::size_t>(n));
    auto newline = p.head.find('\n');
    if (newline == std::string::npos) {
        // With no newline yet, a head longer than the token is only acceptable as the token
        // followed by '?'.
        if (p.head.size() > kTokenChars && !(p.head.size() == kTokenChars + 1 && p.head[kTokenChars] == '?'))
            ClosePending(fd);
        return;
    }
    if (newline == kTokenChars + 1 && p.head[kTokenChars] == '?') {
        AnswerEndQuery(fd, p.head.substr(0, kTokenChars));
        return;
    }
    auto token = tokens_.find(p.head.substr(0, newline));
    // The newline must fall exactly at kTokenChars. A shorter or longer line, or an unknown token,
    // closes the connection.
    if (newline != kTokenChars || token == tokens_.end()) {
        ClosePending(fd);
        return;
    }
    TokenRef ref = token->second;
    tokens_.erase(token);  // one use only
    pending_.erase(fd);
    Pair& pair = pairs_.at(ref.pair);
    pair.side[ref.side].fd = fd;
    sides_[fd] = ref;
    // Recorded as registered so that UpdateInterest issues EPOLL_CTL_MOD only when the mask really
    // changes.
    pair.side[ref.side].mask = EPOLLIN | EPOLLRDHUP;  // as registered on accept
    if (pair.side[1 - ref.side].fd < 0) {
        // While waiting, the socket is watched for EPOLLRDHUP alone, and OnSide treats any event
        // then as a hang-up.
        UpdateInterest(pair);  // wait for the partner, watching only for a hang-up
        return;
    }
    // Both tokens arrived: tell both sides, then copy.
    pair.spliced = true;
    pair.lastActive = NowMs();
    // Each side's buffer is sent to the other side, so this puts kReady in front of anything
    // either peer receives.
    pair.side[0].pending = std::string(kReady) + pair.side[0].pending;
    pair.side[1].pending = std::string(kReady) + pair.side[1].pending;
    Flush(pair, 0);
    Flush(pair, 1);
    UpdateInterest(pair);
}

void Relay::OnSide(std::uint64_t id, int index, std::uint32_t events) {
    Pair& pair = pairs_.at(id);
    // An unspliced pair closes with -1, so it records no partnerLeft_ answer.
    if (!pair.spliced || (events & EPOLLERR)) {
        // A waiting side that hangs up ends its pair; so does any socket error.
        ClosePair(id, pair.spliced ? index : -1);
        return;
    }
    Side& me = pair.side[index];
    if (events & EPOLLOUT) {
        // EPOLLOUT on this socket means it can take more, so the partner's backlog (1 - index) is
        // flushed into it.
        if (!Flush(pair, 1 - index)) return ClosePair(id, index);
    }
    if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) && !me.eof) {
        // Reading is bounded by the space left in this side's buffer. For example, bufferBytes
        // 65536 with 60000 queued gives a room of 5536. When room is 0, UpdateInterest drops
        // EPOLLIN until the other side drains it.
        std::size_t room = static_cast<std::size_t>(limits_.bufferBytes) -
                           std::min(me.pending.size(), static_cast<std::size_t>(limits_.bufferBytes));
        if (room > 0) {
            static thread_local char scratch[65536];
            ssize_t n = recv(me.fd, scratch, std::min(room, sizeof scratch), 0);
            if (n == 0) {
                me.eof = true;
            } else if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK) return ClosePair(id, index);
            } else {
                pair.bytes += n;
                bytes_ += static_cast<std::uint64_t>(n);
                pair.lastActive = NowMs();
                // Passing bytesPerPair closes both sides with no leaver recorded.
                if (pair.bytes > limits_.bytesPerPair) return ClosePair(id);
                me.pending.append(scratch, static_cast<std::size_t>(n));
                // A failed send here is the partner's socket failing, so the partner is named as
                // the side that left.
                if (!Flush(pair, index)) return ClosePair(id, 1 - index);
            }
        }
    }
    // A side that ended, once everything it sent has been delivered, ends the pair.
    for (int i = 0; i < 2; ++i) {
        // Closing with i as the leaver lets the other side's later "?" query learn that its
        // partner left.
        if (pair.side[i].eof && pair.side[i].pending.empty()) return ClosePair(id, i);
    }
    if (events & EPOLLHUP) return ClosePair(id, index);
    UpdateInterest(pair);
}

bool Relay::Flush(Pair& pair, int from) {
    Side& src = pair.side[from];
    Side& dst = pair.side[1 - from];
    while (!src.pending.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        ssize_t n = send(dst.fd, src.pending.data(), src.pending.size(), MSG_NOSIGNAL);
        if (n < 0) {
            // On EAGAIN the rest stays queued, and UpdateInterest then adds EPOLLOUT on the
            // destination.
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return false;
        }
        src.pending.erase(0, static_cast<std::size_t>(n));
    }
    // Once a buffer is drained, any capacity above 256 bytes is released.
    if (src.pending.empty() && src.pending.capacity() > 256) std::string().swap(src.pending);
    return true;
}

void Relay::UpdateInterest(Pair& pair) {
    for (int i = 0; i < 2; ++i) {
        Side& s = pair.side[i];
        if (s.fd < 0) continue;
        std::uint32_t mask = 0;
        if (!pair.spliced) {
            mask = EPOLLRDHUP;
        } else {
            // A side is read only while it is open and its outgoing buffer is under bufferBytes.
            if (!s.eof && s.pending.size() < static_cast<std::size_t>(limits_.bufferBytes)) {
                mask |= EPOLLIN | EPOLLRDHUP;
            }
            if (!pair.side[1 - i].pending.empty()) mask |= EPOLLOUT;
        }
        if (mask != s.mask) {
            epoll_event ev{};
            ev.events = mask;
            ev.data.fd = s.fd;
            epoll_ctl(epollFd_, EPOLL_CTL_MOD, s.fd, &ev);
            s.mask = mask;
        }
    }
}

void Relay::ClosePair(std::uint64_t id, int leftSide) {
    auto it = pairs_.find(id);
    if (it == pairs_.end()) return;
    Pair& pair = it->second;
    // Known before the other side sees its connection close, so its question finds the answer.
    if (pair.spliced && leftSide >= 0) partnerLeft_[pair.token[1 - leftSide]] = NowMs() + kEndAnswerMs;
    for (Side& s : pair.side) {
        if (s.fd >= 0) {
            epoll_ctl(epollFd_, EPOLL_CTL_DEL, s.fd, nullptr);
            close(s.fd);
            sides_.erase(s.fd);
        }
    }
    // Erasing a token that was already presented and removed does nothing.
    for (const auto& t : pair.token) tokens_.erase(t);
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && pair.host[1] == pair.host[0]) break;
        auto a = pairsPerAddress_.find(pair.host[i]);
        if (a != pairsPerAddress_.end() && --a->second <= 0) pairsPerAddress_.erase(a);
    }
    pairs_.erase(it);
}

void Relay::AnswerEndQuery(int fd, const std::string& token) {
    auto it = partnerLeft_.find(token);
    if (it != partnerLeft_.end()) {
        // A fresh connection's send buffer takes these few bytes at once.
        (void)!send(fd, kOtherLeft.data(), kOtherLeft.size(), MSG_NOSIGNAL);
        partnerLeft_.erase(it);
    }
    ClosePending(fd);
}

void Relay::ClosePending(int fd) {
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    // The Pending reference held by OnPending is invalid after this, so its callers return at
    // once.
    pending_.erase(fd);
}

void Relay::Sweep() {
    std::int64_t now = NowMs();
    // Descriptors and ids are collected first because ClosePending and ClosePair erase from the
    // maps being walked.
    std::vector<int> late;
    for (const auto& [fd, p] : pending_) {
        if (now >= p.deadline) late.push_back(fd);
    }
    for (int fd : late) ClosePending(fd);
    std::erase_if(partnerLeft_, [now](const auto& entry) { return now >= entry.second; });
    std::vector<std::uint64_t> done;
    for (const auto& [id, pair] : pairs_) {
        bool expired = !pair.spliced && now >= pair.deadline;
        // lastActive changes only when bytes are received, so a spliced pair is closed after
        // idleSeconds with no traffic. It is closed with no leaver recorded.
        bool idle = pair.spliced && now - pair.lastActive >= limits_.idleSeconds * 1000LL;
        if (expired || idle) done.push_back(id);
    }
    for (auto id : done) ClosePair(id);
}

}  // namespace velmora::server
