// ReachRelayTest.cpp - the reachability check against players that answer, stay silent or do
// not listen, and two players nobody can reach paired through the relay, on both stores.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "Relay.h"
#include "ServiceHarness.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;
using test::Candidates;
using test::ExtractField;
using test::ListQuery;
using test::ServiceHarness;
using test::Socket;
using Addresses = std::vector<std::string>;

// A player's listening port: counts the connections it gets and what they said; answers the
// waiting probe when `answers` is set, otherwise keeps silent.
class FakePlayer {
public:
    explicit FakePlayer(bool answers) : answers_(answers), thread_([this] { Run(); }) {}
    ~FakePlayer() {
        stop_ = true;
        thread_.join();
    }
    int port() const { return listener_.port(); }
    int Connections() {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    std::string Heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    void Run() {
        while (!stop_) {
            int fd = listener_.Accept(50);
            if (fd < 0) continue;
            {
                std::lock_guard lock(mutex_);
                ++connections_;
            }
            Socket s(fd, true);
            std::string said = s.Receive(10, 5000);
            {
                std::lock_guard lock(mutex_);
                heard_ += said;
            }
            if (answers_ && said == "Na espera?") {
                s.SendAll("To na espera");
                s.ClosedByPeer(5000);
            } else {
                s.ClosedByPeer(5000);  // silent until the service gives up
            }
        }
    }

    test::Listener listener_;
    const bool answers_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    int connections_ = 0;
    std::string heard_;
    std::thread thread_;
};

// Repeats `step` until it returns true, for at most 20 s.
template <class Step>
bool Eventually(Step step) {
    for (int i = 0; i < 400; ++i) {
        if (step()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string RelayField(const std::string& answer) {
    for (int i = 1;; ++i) {
        std::string f = ExtractField(answer, "**", i);
        if (f.empty()) return "";
        if (f.rfind("@@Ponte:", 0) == 0) return f;
    }
}

template <class Backend>
class ReachRelayTest : public ::testing::Test {
public:
    void Start(Config config) {
        std::string why;
        auto store = Backend::Make(test::UniquePrefix(), &why);
        if (!store) GTEST_SKIP() << "Redis tests skipped: " << why;
        service_ = std::make_unique<ServiceHarness>(std::move(config), std::move(store), &now_);
    }
    std::string Query(const std::string& nick, const std::string& action, int port,
                      const std::string& extra = "&relay=1", const std::string& from = "") {
        return service_->Body(ListQuery(nick, action, port, extra), from);
    }

    std::atomic<std::int64_t> now_{test::kStart};
    std::unique_ptr<ServiceHarness> service_;
};
TYPED_TEST_SUITE(ReachRelayTest, test::Backends, test::BackendNames);

Config ProbingConfig() {
    Config c = test::TestConfig();
    c.probe = ProbeMode::Announced;
    c.probeTimeoutMs = 500;
    return c;
}

TYPED_TEST(ReachRelayTest, ReachablePlayersComeFirstAndEachRegistrationIsProbedOnce) {
    this->Start(ProbingConfig());
    if (this->IsSkipped()) return;
    FakePlayer silent(false), listening(true);
    const int closed = test::FreeLoopbackPort();
    this->Query("Sil", "Adicionar", silent.port());
    this->now_ += 10;
    this->Query("Lis", "Adicionar", listening.port());
    this->now_ += 10;
    this->Query("Fec", "Adicionar", closed);
    this->now_ += 10;
    const std::string l = "127.0.0.1:" + std::to_string(listening.port());
    const std::string s = "127.0.0.1:" + std::to_string(silent.port());
    const std::string x = "127.0.0.1:" + std::to_string(closed);
    // Newest first, but the one that answered ahead of the two that did not.
    EXPECT_TRUE(Eventually([&] {
        return Candidates(this->Query("Ver", "Adicionar", 1, "")) == Addresses{l, x, s};
    })) << this->Query("Ver", "", 1, "");
    EXPECT_EQ(listening.Heard(), "Na espera?");
    EXPECT_EQ(silent.Heard(), "Na espera?");

    // Refreshes do not probe again; a renewed registration does (probes run in order, so the
    // renewal's probe comes after any the refreshes would have caused).
    for (int i = 0; i < 3; ++i) this->Query("Lis", "", listening.port());
    this->Query("Lis", "Atualizar", listening.port());
    EXPECT_TRUE(Eventually([&] { return listening.Connections() >= 2; }));
    EXPECT_EQ(listening.Connections(), 2);
}

TYPED_TEST(ReachRelayTest, OnlyTheCallersOwnAddressIsProbedAndOnlyWhenItAsked) {
    this->Start(ProbingConfig());
    if (this->IsSkipped()) return;
    FakePlayer oldGame(true), elsewhere(true), marker(true);
    // A game that did not announce relay=1 is not probed.
    this->Query("Velho", "Adicionar", oldGame.port(), "");
    // A registration relayed from 127.0.0.2 is probed there, never at 127.0.0.1 where a
    // listener waits on the same port.
    this->Query("Outro", "Adicionar", elsewhere.port(), "&relay=1&prt=127.0.0.1", "127.0.0.2");
    this->Query("Marca", "Adicionar", marker.port());
    EXPECT_TRUE(Eventually([&] { return marker.Connections() == 1; }));
    EXPECT_EQ(oldGame.Connections(), 0);
    EXPECT_EQ(elsewhere.Connections(), 0);
}

// The relay's address in a seat is the service's own, whatever Host the asking player sent.
TYPED_TEST(ReachRelayTest, TheSeatNamesTheRelayTheServiceWasGivenNotTheAskersHost) {
    Config config = ProbingConfig();
    config.relayPort = test::FreeLoopbackPort();
    this->Start(config);
    if (this->IsSkipped()) return;
    const int portA = test::FreeLoopbackPort(), portB = test::FreeLoopbackPort();
    auto askFromEvilHost = [&](const std::string& nick, const std::string& action, int port) {
        std::string raw = test::RawExchange(this->service_->service().Port(),
                                            "GET " + ListQuery(nick, action, port, "&relay=1") +
                                                " HTTP/1.1\r\nHost: attacker.example:8080\r\nConnection: close\r\n\r\n");
        auto body = raw.find("\r\n\r\n");
        return body == std::string::npos ? std::string() : raw.substr(body + 4);
    };
    askFromEvilHost("Ana", "Adicionar", portA);
    askFromEvilHost("Bia", "Adicionar", portB);
    std::string fieldA;
    ASSERT_TRUE(Eventually([&] {
        fieldA = RelayField(askFromEvilHost("Ana", "", portA));
        return !fieldA.empty();
    }));
    EXPECT_EQ(ExtractField(fieldA + ":", ":", 5), "127.0.0.1") << fieldA;
    EXPECT_EQ(ExtractField(RelayField(askFromEvilHost("Bia", "", portB)) + ":", ":", 5), "127.0.0.1");
}

TYPED_TEST(ReachRelayTest, TwoUnreachablePlayersArePairedThroughTheRelay) {
    Config config = ProbingConfig();
    config.relayPort = test::FreeLoopbackPort();
    config.relayHost = "127.0.0.1";
    this->Start(config);
    if (this->IsSkipped()) return;
    const int portA = test::FreeLoopbackPort(), portB = test::FreeLoopbackPort();
    this->Query("Ana", "Adicionar", portA);
    this->Query("Bia", "Adicionar", portB);
    // Once both probes have failed, the next list answer gives the asker a seat.
    std::string fieldA;
    ASSERT_TRUE(Eventually([&] {
        fieldA = RelayField(this->Query("Ana", "", portA));
        return !fieldA.empty();
    }));
    std::string fieldB = RelayField(this->Query("Bia", "", portB));
    ASSERT_FALSE(fieldB.empty());
    // "@@Ponte:" role ":" token ":" port ":" host
    EXPECT_EQ(ExtractField(fieldA, ":", 2), "Servidor");
    EXPECT_EQ(ExtractField(fieldB, ":", 2), "Cliente");
    const std::string tokenA = ExtractField(fieldA, ":", 3), tokenB = ExtractField(fieldB, ":", 3);
    EXPECT_EQ(tokenA.size(), Relay::kTokenChars);
    EXPECT_NE(tokenA, tokenB);
    EXPECT_EQ(ExtractField(fieldA, ":", 4), std::to_string(config.relayPort));
    EXPECT_EQ(ExtractField(fieldA, ":", 5), "127.0.0.1");
    EXPECT_EQ(RelayField(this->Query("Ana", "", portA)), fieldA);  // the seat is kept
    // A game that takes the pause hint finds it before the seat, which stays the last field.
    const std::string paced = this->Query("Ana", "", portA, "&relay=1&pausa=1");
    EXPECT_NE(paced.find("**@@Pausa:2**" + fieldA), std::string::npos) << paced;
    EXPECT_EQ(this->Query("Ana", "", portA).find("@@Pausa"), std::string::npos);
    // Old games never get a seat, and do not see the pair any more.
    std::string old = this->Query("Caio", "Adicionar", 2003, "");
    EXPECT_EQ(RelayField(old), "");
    EXPECT_EQ(Candidates(old), Addresses{});

    const int relay = this->service_->service().RelayPort();
    Socket a(relay);
    ASSERT_TRUE(a.SendAll(tokenA + "\n"));
    Socket forged(relay);
    forged.SendAll(std::string(Relay::kTokenChars, 'f') + "\n");
    EXPECT_TRUE(forged.ClosedByPeer(5000));
    Socket b(relay);
    ASSERT_TRUE(b.SendAll(tokenB + "\n"));
    EXPECT_EQ(a.Receive(3), "OK\n");
    EXPECT_EQ(b.Receive(3), "OK\n");
    // The game runs on top, byte for byte, both ways.
    const std::string opening = "Nick:Bia|||5|||A";
    const std::string reply = "Config:Ana(#!)1(#!)2(#!)5(#!)A";
    ASSERT_TRUE(b.SendAll(opening));
    EXPECT_EQ(a.Receive(opening.size()), opening);
    ASSERT_TRUE(a.SendAll(reply));
    EXPECT_EQ(b.Receive(reply.size()), reply);
    // A token works once.
    Socket again(relay);
    again.SendAll(tokenA + "\n");
    EXPECT_TRUE(again.ClosedByPeer(5000));
    // When one side leaves, the other is closed.
    ::shutdown(b.fd(), SHUT_RDWR);
    EXPECT_TRUE(a.ClosedByPeer(5000));
}

// Two unreachable players paired, the first told its seat at once; the second not yet asked.
template <class Test>
bool PairTwo(Test* t, int portA, int portB, std::string* fieldA) {
    t->Query("Ana", "Adicionar", portA);
    t->Query("Bia", "Adicionar", portB);
    return Eventually([&] {
        *fieldA = RelayField(t->Query("Ana", "", portA));
        return !fieldA->empty();
    });
}

Config RelayConfig() {
    Config config = ProbingConfig();
    config.relayPort = test::FreeLoopbackPort();
    config.relayHost = "127.0.0.1";
    return config;
}

// A pairing holds until the second player has been told its seat, however long its own search
// keeps it from asking, and the seat is good at the relay then.
TYPED_TEST(ReachRelayTest, ASeatWaitsUntilTheSecondPlayerWasTold) {
    this->Start(RelayConfig());
    if (this->IsSkipped()) return;
    const int portA = test::FreeLoopbackPort(), portB = test::FreeLoopbackPort();
    std::string fieldA;
    ASSERT_TRUE(PairTwo(this, portA, portB, &fieldA));
    // Well past the relay's wait, within the list's expiry.
    this->now_ += 170'000;
    EXPECT_EQ(RelayField(this->Query("Ana", "", portA)), fieldA);
    const std::string fieldB = RelayField(this->Query("Bia", "", portB));
    ASSERT_EQ(ExtractField(fieldB, ":", 2), "Cliente");
    const int relay = this->service_->service().RelayPort();
    Socket a(relay), b(relay);
    ASSERT_TRUE(a.SendAll(ExtractField(fieldA, ":", 3) + "\n"));
    ASSERT_TRUE(b.SendAll(ExtractField(fieldB, ":", 3) + "\n"));
    EXPECT_EQ(a.Receive(3), "OK\n");
    EXPECT_EQ(b.Receive(3), "OK\n");
}

// Whoever of a pair leaves (cancelling, or expiring from the list), the other loses its seat at
// once: its next answer carries none, and a side already waiting at the relay is let go.
TYPED_TEST(ReachRelayTest, APlayerWhoLeavesEndsThePairingForBoth) {
    this->Start(RelayConfig());
    if (this->IsSkipped()) return;
    const int relay = this->service_->service().RelayPort();
    struct Case {
        const char* how;
        bool servidorLeaves;
    };
    for (const Case c : {Case{"Deletar", false}, Case{"Deletar", true}, Case{"expiry", false}}) {
        SCOPED_TRACE(std::string(c.how) + (c.servidorLeaves ? " by Servidor" : " by Cliente"));
        const int portA = test::FreeLoopbackPort(), portB = test::FreeLoopbackPort();
        std::string fieldA;
        ASSERT_TRUE(PairTwo(this, portA, portB, &fieldA));
        Socket waiting(relay);
        if (!c.servidorLeaves) ASSERT_TRUE(waiting.SendAll(ExtractField(fieldA, ":", 3) + "\n"));
        if (std::string(c.how) == "expiry") {
            this->now_ += 100'000;
            EXPECT_EQ(RelayField(this->Query("Ana", "", portA)), fieldA);
            this->now_ += 81'000;  // Bia has not asked for 181 s
            EXPECT_EQ(RelayField(this->Query("Ana", "", portA)), "");
        } else {
            const std::string leaver = c.servidorLeaves ? "Ana" : "Bia";
            this->service_->Body("/html/listarusuarios.php?NomeUsuario=" + leaver +
                                 "&prog=Velmora&Acao=Deletar&versao=5.8.6");
            if (c.servidorLeaves) {
                EXPECT_EQ(RelayField(this->Query("Bia", "", portB)), "");
            } else {
                EXPECT_TRUE(waiting.ClosedByPeer(5000));
                EXPECT_EQ(RelayField(this->Query("Ana", "", portA)), "");
            }
        }
        this->service_->Body("/html/listarusuarios.php?NomeUsuario=Ana&prog=Velmora&Acao=Deletar");
        this->service_->Body("/html/listarusuarios.php?NomeUsuario=Bia&prog=Velmora&Acao=Deletar");
        this->now_ += 1000;
    }
}

// Seats kept in a shared Redis live only as long as the instance that can join them: once it
// is gone, both players are free again within seconds, through any other instance.
TEST(RedisRelayTest, SeatsOfAnInstanceThatStoppedAreTakenBackSoon) {
    std::string why;
    test::RedisServer* redis = test::SharedRedis(&why);
    if (!redis) GTEST_SKIP() << "Redis tests skipped: " << why;
    std::atomic<std::int64_t> now{test::kStart};
    const std::string prefix = test::UniquePrefix();
    auto store = [&] { return MakeRedisStore({"127.0.0.1", redis->port(), prefix, 2000}); };
    auto one = std::make_unique<ServiceHarness>(RelayConfig(), store(), &now);
    ServiceHarness two(RelayConfig(), store(), &now);
    const int portA = test::FreeLoopbackPort(), portB = test::FreeLoopbackPort();
    auto query = [&](ServiceHarness& via, const std::string& nick, const std::string& action, int port) {
        return via.Body(ListQuery(nick, action, port, "&relay=1"));
    };
    query(*one, "Ana", "Adicionar", portA);
    query(*one, "Bia", "Adicionar", portB);
    std::string fieldA;
    ASSERT_TRUE(Eventually([&] {
        fieldA = RelayField(query(*one, "Ana", "", portA));
        return !fieldA.empty();
    }));
    // While the instance runs, its seats hold however long the second player takes to ask.
    const auto past = std::chrono::milliseconds(kSeatLeaseMs + 500);
    std::this_thread::sleep_for(past);
    EXPECT_EQ(Candidates(two.Body(ListQuery("Caio", "Adicionar", 2003, ""))), Addresses{});
    EXPECT_EQ(RelayField(query(*one, "Ana", "", portA)), fieldA);
    one.reset();
    std::this_thread::sleep_for(past);
    now += 1000;
    const std::vector<std::string> freed = Candidates(two.Body(ListQuery("Caio", "", 2003, "")));
    EXPECT_EQ(std::set<std::string>(freed.begin(), freed.end()),
              (std::set<std::string>{"127.0.0.1:" + std::to_string(portA), "127.0.0.1:" + std::to_string(portB)}));
    // A live instance pairs them again, on its own relay.
    const std::string fieldB = RelayField(query(two, "Bia", "", portB));
    EXPECT_EQ(ExtractField(fieldB, ":", 4), std::to_string(two.service().RelayPort())) << fieldB;
}

// The relay on its own: both tokens or nothing, and its limits.
TEST(RelayTest, SplicesOnlyWithBothTokensAndKeepsItsLimits) {
    RelayLimits limits;
    limits.pairsPerAddress = 2;
    limits.bytesPerPair = 4096;
    limits.bufferBytes = 1024;
    Relay relay(limits);
    std::string error;
    ASSERT_TRUE(relay.Start("127.0.0.1", 0, &error)) << error;

    auto first = relay.Mint("10.0.0.1", "10.0.0.2");
    auto second = relay.Mint("10.0.0.1", "10.0.0.3");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(relay.Mint("10.0.0.1", "10.0.0.4"));  // 10.0.0.1 has its two pairs
    relay.Forget(*second);
    auto third = relay.Mint("10.0.0.4", "10.0.0.1");
    ASSERT_TRUE(third);

    // One token presented twice is not a pair: the second is refused, the first waits.
    Socket a(relay.Port()), twice(relay.Port());
    a.SendAll(first->accepting + "\n");
    EXPECT_EQ(a.Receive(1, 200), "");
    twice.SendAll(first->accepting + "\n");
    EXPECT_TRUE(twice.ClosedByPeer(5000));
    // A malformed line is refused.
    Socket junk(relay.Port());
    junk.SendAll("GET / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(junk.ClosedByPeer(5000));

    // Bytes sent before the partner arrived are delivered after "OK\n"; a fast sender to a
    // slow reader is held back by the bounded buffer and nothing is lost.
    Socket b(relay.Port());
    b.SendAll(first->connecting + "\nNick:Bia");
    EXPECT_EQ(a.Receive(3 + 8), "OK\nNick:Bia");
    EXPECT_EQ(b.Receive(3), "OK\n");
    std::string chunk(3000, 'x');
    ASSERT_TRUE(a.SendAll(chunk));
    EXPECT_EQ(b.Receive(chunk.size()), chunk);
    // Past the pair's byte allowance both sides are closed.
    a.SendAll(std::string(2000, 'y'));
    EXPECT_TRUE(b.ClosedByPeer(5000));
    EXPECT_TRUE(a.ClosedByPeer(5000));
    EXPECT_TRUE(Eventually([&] { return relay.Snapshot().pairs == 1; }));  // the third is left
}

}  // namespace
}  // namespace velmora::server
