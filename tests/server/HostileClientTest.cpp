// HostileClientTest.cpp - the service against clients that do not play fair: crowds of idle
// connections, bursts and slow senders, one address filling the list, malformed queries.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ServiceHarness.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;
using test::ConnectFrom;
using test::HttpGet;
using test::kStart;
using test::ServiceHarness;
using test::Socket;
using test::TestConfig;

const std::string kGetip = "/html/listarusuarios.php?getip=getip";

// True once the service answers getip again, trying for up to `wait`.
bool AnswersWithin(int port, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        if (HttpGet(port, kGetip).body == "I_P##127.0.0.1") return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// True when the peer has closed the connection already (nothing is read from it).
bool AlreadyClosed(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

class HostileClientTest : public ::testing::Test {
protected:
    std::unique_ptr<ServiceHarness> Start(Config config) {
        return std::make_unique<ServiceHarness>(std::move(config), MakeMemoryStore(), &now_);
    }
    // Stops the service as SIGTERM does; false when that does not end within a few seconds
    // (the service is then left running, stuck, rather than hang the test).
    static bool StopsWithin(std::unique_ptr<ServiceHarness>& service, std::chrono::seconds wait) {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        ServiceHarness* raw = service.get();
        std::thread([raw, done] {
            raw->service().Stop();
            done->set_value();
        }).detach();
        if (future.wait_for(wait) != std::future_status::ready) {
            (void)service.release();
            return false;
        }
        return true;
    }
    std::atomic<std::int64_t> now_{kStart};
};

// More connections than the limit admits, from as many addresses: those beyond the limit are
// closed at once, and once the crowd has gone the service answers again and still stops.
TEST_F(HostileClientTest, AConnectionCrowdBeyondTheLimitIsRefusedAndLeavesTheServiceWorking) {
    Config config = TestConfig();
    config.maxConnections = 20;
    config.idleTimeoutSeconds = 2;
    auto service = Start(config);
    const int port = service->service().Port();
    std::vector<std::unique_ptr<Socket>> crowd;
    for (int i = 1; i <= 25; ++i) {
        const int fd = ConnectFrom("127.0.1." + std::to_string(i), port);
        ASSERT_GE(fd, 0) << i;
        crowd.push_back(std::make_unique<Socket>(fd, true));
    }
    std::this_thread::sleep_for(500ms);
    int refused = 0;
    for (auto& s : crowd) refused += AlreadyClosed(s->fd());
    EXPECT_EQ(refused, 5);
    crowd.clear();
    EXPECT_TRUE(AnswersWithin(port, 5s)) << "the service no longer answers after the crowd left";
    EXPECT_TRUE(StopsWithin(service, 10s)) << "stopping the service hangs";
}

// A burst of connections from one address gets its share and no more, and the share is free
// again as soon as they close.
TEST_F(HostileClientTest, ABurstFromOneAddressGetsItsShareAndNoMore) {
    Config config = TestConfig();
    config.perAddressConnections = 4;
    auto service = Start(config);
    const int port = service->service().Port();
    std::vector<std::unique_ptr<Socket>> burst;
    for (int i = 0; i < 30; ++i) {
        const int fd = ConnectFrom("127.0.2.1", port);
        ASSERT_GE(fd, 0) << i;
        burst.push_back(std::make_unique<Socket>(fd, true));
    }
    std::this_thread::sleep_for(500ms);
    int open = 0;
    for (auto& s : burst) open += !AlreadyClosed(s->fd());
    EXPECT_EQ(open, 4);
    // Others are not held up by it.
    EXPECT_EQ(HttpGet(port, kGetip).body, "I_P##127.0.0.1");
    burst.clear();
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 4; ++i) {
        Socket again(ConnectFrom("127.0.2.1", port), true);
        ASSERT_TRUE(again.SendAll("GET " + kGetip + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        EXPECT_NE(again.ReceiveUntil("I_P##").find("I_P##"), std::string::npos) << i;
    }
}

// A client that sends its request head one byte at a time never goes silent, yet is closed
// once the head has taken longer than allowed; a prompt client on the same service is not.
TEST_F(HostileClientTest, ASlowRequestHeadIsCutOffAtItsDeadline) {
    Config config = TestConfig();
    config.idleTimeoutSeconds = 5;
    config.headTimeoutSeconds = 2;
    auto service = Start(config);
    const int port = service->service().Port();
    Socket slow(port);
    const std::string head = "GET " + kGetip + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const auto started = std::chrono::steady_clock::now();
    bool closed = false;
    for (std::size_t i = 0; i < head.size() - 2 && !closed; ++i) {
        slow.SendAll(head.substr(i, 1));
        closed = slow.ClosedByPeer(700);
    }
    EXPECT_TRUE(closed) << "a trickling head is never cut off";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    // A kept-alive connection that asks again promptly is answered every time.
    Socket steady(port);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(steady.SendAll(head)) << i;
        EXPECT_NE(steady.ReceiveUntil("I_P##127.0.0.1").find("I_P##127.0.0.1"), std::string::npos) << i;
        std::this_thread::sleep_for(800ms);
    }
}

// Queries the protocol does not allow get its error answers and never reach anybody's list.
TEST_F(HostileClientTest, QueriesOutsideTheProtocolGetTheirErrorAnswers) {
    auto service = Start(TestConfig());
    const int port = service->service().Port();
    const std::string path = "/html/listarusuarios.php";
    std::string manyArguments;
    for (int i = 0; i < 130; ++i) manyArguments += "&a" + std::to_string(i) + "=1";
    struct Case {
        std::string target;
        std::string body;
    };
    const Case cases[] = {
        {test::ListQuery("Ana", "Adicionar", 2001, "&prt=1.1.1.1%00**!!6.6.6.6:7"), "Faltam dados"},
        {test::ListQuery("Ana", "Adicionar", 2001, "&prt=10.0.0.1%0A"), "Faltam dados"},
        {test::ListQuery("Ana", "Deletar_Conectado", 2001, "&wPlayer=Bia%00x"), "Faltam dados"},
        {path + "?NomeUsuario=Ana&prog=Velmora%00&Acao=ValidarX&versao=5.8.6&compatibilidade=2", "Faltam dadosXX"},
        {path + "?getip=getip%00", "Faltam dados"},
        {path + "?getip=getip" + manyArguments, "Faltam dados"},
        {test::ListQuery("Ana", "Adicionar", 2001, manyArguments), "Faltam dados"},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        test::HttpReply r = HttpGet(port, c.target);
        EXPECT_EQ(r.status, 200) << c.target;
        EXPECT_EQ(r.body, c.body) << c.target;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.target;
    }
    // Nobody got listed by any of them.
    EXPECT_EQ(test::Candidates(service->Body(test::ListQuery("Bia", "Adicionar", 2002), "10.0.0.2")),
              std::vector<std::string>{});
    // A query with a body is answered 400 at once, and the connection closed.
    const std::string withBody = test::RawExchange(
        port, "GET " + kGetip + " HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 3000);
    EXPECT_EQ(withBody.rfind("HTTP/1.1 400", 0), 0u) << withBody;
    const std::string chunked = test::RawExchange(
        port, "GET " + kGetip + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 3000);
    EXPECT_EQ(chunked.rfind("HTTP/1.1 400", 0), 0u) << chunked;
    EXPECT_EQ(HttpGet(port, kGetip).body, "I_P##127.0.0.1");
}

}  // namespace
}  // namespace velmora::server
