// ServerTestSupport.cpp - socket helpers, the private redis-server and the field extractor.
#include "ServerTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

// environ is handed to posix_spawnp, so redis-server runs with the test process's environment.
extern char** environ;

namespace velmora::server::test {
namespace {

int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    // TCP_NODELAY sends small writes, such as a token line, at once instead of holding them to
    // coalesce.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Reads until EOF or waitMs without data.
std::string ReadAll(int fd, int waitMs) {
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // waitMs bounds each wait, not the whole call, so a steady trickle of data can keep
        // ReadAll going longer.
        if (poll(&p, 1, waitMs) <= 0) break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace

// The constructor connects at once. fd_ is -1 on failure, so callers check fd(), and the
// destructor closes only a valid descriptor.
Socket::Socket(int port) : fd_(Connect(port)) {}
Socket::~Socket() {
    if (fd_ >= 0) close(fd_);
}

bool Socket::SendAll(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may write only part of the buffer, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error that returns false instead of raising SIGPIPE.
        ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Socket::Receive(std::size_t count, int waitMs) {
    std::string out;
    char buf[65536];
    while (out.size() < count) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) break;
        // Each recv is capped at the bytes still wanted, so anything past count stays queued for
        // the next read. For example, Receive(3) on "OK\nNick:Bia" returns "OK\n" and leaves
        // "Nick:Bia". A timeout or EOF returns a shorter string, which callers compare against
        // what they expect.
        ssize_t n = recv(fd_, buf, std::min(sizeof buf, count - out.size()), 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::string Socket::ReceiveUntil(const std::string& marker, int waitMs) {
    std::string out;
    char buf[4096];
    // Reads come in whole chunks, so the result may run past the marker.
    while (out.find(marker) == std::string::npos) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) break;
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// ClosedByPeer returns true only when recv reports EOF or an error before the deadline. Data
// arriving meanwhile is thrown away and the wait goes on. The remaining time is recomputed each
// pass, so the whole call stays within waitMs, and waitMs of 0 returns false at once.
bool Socket::ClosedByPeer(int waitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buf[4096];
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return true;
    }
}

// The listener binds loopback port 0 so the kernel picks a free port, which getsockname then reads
// back into port_.
Listener::Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 16);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

Listener::~Listener() { close(fd_); }

// Accept returns -1 after waitMs without a connection, which lets FakePlayer's loop check its stop
// flag every 50 ms.
int Listener::Accept(int waitMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// HttpGet sends one GET with "Connection: close" and reads until the server closes or stays silent
// for 10 s. Each header in extraHeaders must end in CRLF because it is placed before "Connection".
// If connecting, sending or parsing fails, the reply is returned untouched.
HttpReply HttpGet(int port, const std::string& target, const std::string& extraHeaders) {
    HttpReply reply;
    Socket s(port);
    if (s.fd() < 0) return reply;
    std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "Connection: close\r\n\r\n";
    if (!s.SendAll(request)) return reply;
    std::string raw = ReadAll(s.fd(), 10000);
    auto headEnd = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.", 0) != 0 || headEnd == std::string::npos) return reply;
    // The status code starts at offset 9: "HTTP/1.1 200 OK" gives atoi("200 OK") = 200.
    reply.status = std::atoi(raw.c_str() + 9);
    reply.body = raw.substr(headEnd + 4);
    return reply;
}

// RawExchange sends the bytes as given, with no framing, and returns everything read, or "" when
// connecting fails. This lets a test choose its own request line and headers.
std::string RawExchange(int port, const std::string& bytes, int waitMs) {
    Socket s(port);
    if (s.fd() < 0) return "";
    s.SendAll(bytes);
    return ReadAll(s.fd(), waitMs);
}

// Binding the source address before connect makes the server see that address as the peer. Any
// failure closes the socket and returns -1.
int ConnectFrom(const std::string& source, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// The port is free only while the Listener exists; it closes on return, and the caller binds the
// port later.
int FreeLoopbackPort() {
    Listener l;
    return l.port();
}

// Start polls PING up to 100 times, 50 ms apart. It gives up early if waitpid shows the child has
// exited, and then clears pid_ so the destructor does not signal a reaped process. On timeout,
// server is destroyed with pid_ still set, so its destructor kills the child.
std::unique_ptr<RedisServer> RedisServer::Start(std::string* why) {
    std::unique_ptr<RedisServer> server(new RedisServer);
    server->port_ = FreeLoopbackPort();
    std::string port = std::to_string(server->port_);
    // "--save" with an empty value and "--appendonly no" make the server write no data files.
    const char* argv[] = {"redis-server", "--port", port.c_str(),  "--bind", "127.0.0.1",  "--save",  "",
                          "--appendonly", "no",     "--daemonize", "no",     "--loglevel", "warning", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&server->pid_, "redis-server", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        server->pid_ = -1;
        *why = "redis-server could not be started (" + std::string(std::strerror(rc)) +
               "); install it with scripts/setup.sh";
        return nullptr;
    }
    for (int i = 0; i < 100; ++i) {
        Socket probe(server->port_);
        if (probe.fd() >= 0 && probe.SendAll("PING\r\n") && probe.Receive(7, 1000) == "+PONG\r\n") {
            return server;
        }
        int status = 0;
        if (waitpid(server->pid_, &status, WNOHANG) == server->pid_) {
            server->pid_ = -1;
            *why = "redis-server exited at start-up";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *why = "redis-server did not answer on port " + port;
    return nullptr;
}

// Kill reaps the child after SIGKILL, and resetting pid_ makes later calls, including the
// destructor's, no-ops.
void RedisServer::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

RedisServer::~RedisServer() { Kill(); }

// SharedRedis starts one server per process on the first call, under the mutex. Every later call
// returns the same pointer, or null with the same failure text, because a failed start is never
// retried.
RedisServer* SharedRedis(std::string* why) {
    static std::mutex mutex;
    static std::unique_ptr<RedisServer> server;
    static std::string failure;
    static bool tried = false;
    std::lock_guard lock(mutex);
    if (!tried) {
        tried = true;
        server = RedisServer::Start(&failure);
    }
    *why = failure;
    return server.get();
}

// n is 1-based. The text is wrapped in sep at both ends, then n-1 separators are skipped. Tracing
// ("a**b", "**", 2): t becomes "**a**b**", then "**b**", then "b**", and the result is "b". A
// missing field and an empty one both give "".
std::string ExtractField(const std::string& text, const std::string& sep, int n) {
    std::string t = text;
    if (t.rfind(sep, 0) != 0) t = sep + t;
    if (t.size() < sep.size() || t.compare(t.size() - sep.size(), sep.size(), sep) != 0) t += sep;
    for (int i = 1; i < n; ++i) {
        t = t.substr(sep.size());
        auto next = t.find(sep);
        if (next == std::string::npos) return "";
        t = t.substr(next);
    }
    t = t.substr(sep.size());
    auto end = t.find(sep);
    return end == std::string::npos ? "" : t.substr(0, end);
}

std::vector<std::string> Candidates(const std::string& answer) {
    std::string text = answer;
    // Searching again from pos collapses longer runs, so "******" becomes "**". Collapsing matters
    // because the loop below stops at the first empty field, and an empty field would otherwise
    // hide the entries after it.
    for (auto pos = text.find("****"); pos != std::string::npos; pos = text.find("****", pos)) {
        text.replace(pos, 4, "**");
    }
    std::string own = ExtractField(text, "**", 1);
    std::vector<std::string> out;
    std::string last;
    for (int i = 1;; ++i) {
        std::string f = ExtractField(text, "**", i);
        if (f.empty()) return out;
        if (f.rfind("!!", 0) == 0) {
            std::string e = f.substr(2);
            // Entries equal to field 1 (the asker's own address) or to the previous entry are
            // dropped. The bare "!!" mark yields an empty entry that matches the initial empty
            // last, so it is skipped too.
            if (e != own && e != last) {
                out.push_back(e);
                last = e;
            }
        }
    }
}

// extra goes right after the action value, so it must start with '&', and no value is URL-encoded.
// For example, ("Ana", "Adicionar", 2001, "&relay=1") gives
// ...Acao=Adicionar&relay=1&versao=5.8.6&p=2001&compatibilidade=2.
std::string ListQuery(const std::string& nick, const std::string& action, int port, const std::string& extra) {
    return "/html/listarusuarios.php?NomeUsuario=" + nick + "&prog=Velmora&Acao=" + action + extra +
           "&versao=5.8.6&p=" + std::to_string(port) + "&compatibilidade=2";
}

}  // namespace velmora::server::test
