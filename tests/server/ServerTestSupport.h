// ServerTestSupport.h - what the service tests share: a small HTTP client on a plain socket, a
// free loopback port, a private redis-server, and the game's field extractor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::server::test {

struct HttpReply {
    int status = 0;  // 0: no answer (connection refused, closed or timed out)
    std::string body;
};

// One GET on a fresh connection to 127.0.0.1:port, with "Connection: close".
HttpReply HttpGet(int port, const std::string& target, const std::string& extraHeaders = "");

// Sends raw bytes on a fresh connection and returns everything the server sent back until it
// closed the connection (or nothing happened for `waitMs`).
std::string RawExchange(int port, const std::string& bytes, int waitMs = 5000);

// A TCP connection opened to 127.0.0.1:port (or -1); closed by the destructor.
class Socket {
public:
    explicit Socket(int port);
    explicit Socket(int fd, bool adopt) : fd_(fd) { (void)adopt; }
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    bool SendAll(const std::string& bytes);
    // Reads until `count` bytes arrived, the peer closed, or waitMs of silence.
    std::string Receive(std::size_t count, int waitMs = 5000);
    // Reads until `marker` has arrived (returns all read so far), the peer closed, or waitMs of
    // silence.
    std::string ReceiveUntil(const std::string& marker, int waitMs = 5000);
    // True when the peer closes the connection within waitMs (reading and dropping any data).
    bool ClosedByPeer(int waitMs);

private:
    int fd_ = -1;
};

// A listening socket on 127.0.0.1 with a kernel-chosen port.
class Listener {
public:
    Listener();
    ~Listener();
    int port() const { return port_; }
    int fd() const { return fd_; }
    // Accepts one connection within waitMs; -1 when none came.
    int Accept(int waitMs);

private:
    int fd_ = -1;
    int port_ = 0;
};

int FreeLoopbackPort();

// A connection to 127.0.0.1:port made from the loopback address `source` (any of 127.0.0.0/8),
// so that one test can be many clients; -1 when it cannot be made.
int ConnectFrom(const std::string& source, int port);

// A redis-server child on a free loopback port, stopped by the destructor.
class RedisServer {
public:
    // Empty pointer with *why set when redis-server cannot be started here.
    static std::unique_ptr<RedisServer> Start(std::string* why);
    ~RedisServer();
    int port() const { return port_; }
    void Kill();

private:
    RedisServer() = default;
    int pid_ = -1;
    int port_ = 0;
};

// The redis-server the tests of one process share, started on first use; nullptr (and *why)
// when it cannot start.
RedisServer* SharedRedis(std::string* why);

// The game's field extractor: field n (from 1) of text split by a multi-character separator.
std::string ExtractField(const std::string& text, const std::string& separator, int n);

// The candidates a game takes from a list answer: every "!!" entry that differs from the own
// entry (field 1) and from the entry before it.
std::vector<std::string> Candidates(const std::string& answer);

// A query string for the list actions.
std::string ListQuery(const std::string& nick, const std::string& action, int port, const std::string& extra = "");

}  // namespace velmora::server::test
