// SocketWaitTest.cpp - waiting for a datagram on a loopback UDP socket: time-out when none came, at once when one did.
#include "SocketWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// On Windows this starts Winsock 2.2 when constructed and calls WSACleanup when the test body
// ends, so the sockets calls below work there; elsewhere the struct is empty and the test body
// stays the same.
struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};
void CloseSocket(velmora::platform::SocketHandle s) { closesocket(SOCKET(s)); }
#else
struct Winsock {};
void CloseSocket(velmora::platform::SocketHandle s) { ::close(int(s)); }
#endif

TEST(SocketWait, TimesOutWithoutADatagramAndWakesForOne) {
    Winsock winsock;
    // The handle is cast back to the native socket type (SOCKET on Windows, int elsewhere) through
    // decltype of ::socket before every sockets call below.
    const auto s = velmora::platform::SocketHandle(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zero-initialised address leaves the port at 0, so the system picks a free loopback port.
    ASSERT_EQ(::bind(decltype(::socket(0, 0, 0))(s), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    // getsockname reads the chosen port back into address, so sendto can send to the socket
    // itself.
    ASSERT_EQ(::getsockname(decltype(::socket(0, 0, 0))(s), reinterpret_cast<sockaddr*>(&address), &length), 0);

    // Only a lower bound of 100 ms is checked against the 150 ms time-out, so a slow machine does
    // not fail the test.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(velmora::platform::WaitReadable(s, 150));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << "it waited";

    const char datagram[] = "ping";
    // sizeof includes the terminating NUL, so 5 bytes go out and 5 must be reported sent.
    ASSERT_EQ(::sendto(decltype(::socket(0, 0, 0))(s), datagram, int(sizeof datagram), 0,
                       reinterpret_cast<sockaddr*>(&address), sizeof address),
              int(sizeof datagram));
    // A datagram is already queued, so this should return true at once; the 5000 ms only bounds a
    // failing wait.
    EXPECT_TRUE(velmora::platform::WaitReadable(s, 5000));
    CloseSocket(s);
}

}  // namespace
