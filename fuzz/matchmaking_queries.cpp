// matchmaking_queries.cpp - fuzz target: the matchmaking service's queries, sent as real HTTP
// requests to a running service on loopback, one input line per query.
//
// Properties: every query gets an answer; an answer never carries a control character; every
// player entry in a list answer is a port and an address the caller can connect to.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "FuzzCheck.h"
#include "Service.h"
#include "Store.h"

using namespace velmora::server;
using velmora::fuzz::Lines;

namespace {

struct Reply {
    int status = 0;
    std::string body;
};

// The query as a request target: bytes that cannot stand in a request line travel percent-encoded,
// as a client would send them (the service decodes them again).
std::string Target(const std::string& query) {
    static const char hex[] = "0123456789ABCDEF";
    std::string target(kQueryPath);
    target += '?';
    for (unsigned char c : query) {
        if (c <= 0x20 || c >= 0x7F || c == '#') {
            target += '%';
            target += hex[c >> 4];
            target += hex[c & 15];
        } else {
            target += char(c);
        }
    }
    return target;
}

// libFuzzer's own timer signal may interrupt a call: the harness goes on where it was.
bool Connect(int fd, const sockaddr_in& addr) {
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return true;
    if (errno != EINTR) return false;
    pollfd p{fd, POLLOUT, 0};
    while (poll(&p, 1, 5000) < 0)
        if (errno != EINTR) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    errno = error;
    return error == 0;
}

Reply Get(int port, const std::string& target) {
    Reply reply;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    FUZZ_REQUIRE(fd >= 0, "a socket");
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FUZZ_REQUIRE(Connect(fd, addr), std::string("the service accepts: ") + std::strerror(errno));
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        FUZZ_REQUIRE(n > 0, std::string("the request is sent: ") + std::strerror(errno));
        sent += std::size_t(n);
    }
    std::string raw;
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            FUZZ_REQUIRE(n == 0, "the service answers within 5 s: " + target + ": " + std::strerror(errno));
            break;
        }
        raw.append(buf, std::size_t(n));
    }
    close(fd);
    const auto headEnd = raw.find("\r\n\r\n");
    if (raw.size() > 12 && raw.compare(0, 9, "HTTP/1.1 ") == 0 && headEnd != std::string::npos) {
        std::from_chars(raw.data() + 9, raw.data() + 12, reply.status);
        reply.body = raw.substr(headEnd + 4);
    }
    FUZZ_REQUIRE(reply.status != 0, "an HTTP answer to " + target);
    return reply;
}

bool ExactIpLiteral(const std::string& host) {
    unsigned char buf[16];
    if (host.find('\0') != std::string::npos) return false;
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// "host:port" with an IPv4 address, or "[v6]:port".
bool ConnectableEntry(std::string_view entry) {
    const auto colon = entry.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string host(entry.substr(0, colon));
    const std::string_view port = entry.substr(colon + 1);
    int number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) return false;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        return host.find(':') != std::string::npos && ExactIpLiteral(host);
    }
    return host.find(':') == std::string::npos && ExactIpLiteral(host);
}

void CheckAnswer(const std::string& query, const Reply& reply) {
    if (reply.status != 200) return;
    for (unsigned char c : reply.body)
        FUZZ_REQUIRE(c >= 0x20 && c != 0x7F, "no control character in the answer to " + query);
    // A list answer: own "**" "!!" own "**" "!!" entry ... (fields that start with "@@" are seats).
    if (reply.body.find("**!!") == std::string::npos) return;
    std::string_view rest = reply.body;
    while (!rest.empty()) {
        const auto cut = rest.find("**");
        const std::string_view field = rest.substr(0, cut);
        if (field.substr(0, 2) == "!!")
            FUZZ_REQUIRE(ConnectableEntry(field.substr(2)),
                         "a list entry is an address and a port: '" + std::string(field) + "' for " + query);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    const std::vector<std::string> queries = Lines(velmora::fuzz::AsText(data, size), 8);

    Config config;
    config.listen = "127.0.0.1";
    config.port = 0;
    config.threads = 1;
    config.logPath = "";
    config.rateLimit = 0;
    config.perAddressConnections = 0;
    config.probe = ProbeMode::Off;
    config.relayPort = 0;
    // A fresh service for each input, so that one input's players never meet the next one's.
    Service service(config, MakeMemoryStore(), [] { return std::int64_t(1'800'000'000'000); });
    std::string error;
    FUZZ_REQUIRE(service.Start(&error), "the service starts: " + error);
    for (const std::string& query : queries) CheckAnswer(query, Get(service.Port(), Target(query)));
    service.Stop();
    return 0;
}
