// ServiceTest.cpp - the running service over real HTTP on loopback: every action against both
// stores, expiry, the caller's address, the limits, and two instances sharing one Redis.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "Service.h"
#include "ServiceHarness.h"

namespace velmora::server {
namespace {

using test::Candidates;
using test::ExtractField;
using test::From;
using test::HttpGet;
using test::HttpReply;
using test::kStart;
using test::ListQuery;
using test::MemoryBackend;
using test::RedisBackend;
using test::ServiceHarness;
using test::TestConfig;
using test::UniquePrefix;

template <class Backend>
class StoreServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Start(TestConfig()); }

    // (Re)starts the service with `config` on a list of its own.
    void Start(Config config) {
        std::string why;
        prefix_ = UniquePrefix();
        auto store = Backend::Make(prefix_, &why);
        if (!store) GTEST_SKIP() << "Redis tests skipped: " << why;
        service_.reset();
        service_ = std::make_unique<ServiceHarness>(std::move(config), std::move(store), &now_);
    }

    // The candidates `nick` at `from` gets for a list query with `action`.
    std::vector<std::string> List(const std::string& nick, const std::string& from, int port,
                                  const std::string& action = "", const std::string& extra = "") {
        std::string body = service_->Body(ListQuery(nick, action, port, extra), from);
        EXPECT_EQ(ExtractField(body, "**", 1), from + ":" + std::to_string(port)) << body;
        EXPECT_NE(body.find("**!!"), std::string::npos) << body;
        return Candidates(body);
    }

    std::atomic<std::int64_t> now_{kStart};
    std::string prefix_;
    std::unique_ptr<ServiceHarness> service_;
};

TYPED_TEST_SUITE(StoreServiceTest, test::Backends, test::BackendNames);

using Addresses = std::vector<std::string>;

TYPED_TEST(StoreServiceTest, ListsOtherWaitingPlayersNewestFirstAndOnlyOfTheSameLevel) {
    EXPECT_EQ(this->List("Ana", "10.0.0.1", 2001, "Adicionar"), Addresses{});
    EXPECT_EQ(this->List("Bia", "10.0.0.2", 2002, "Adicionar"), Addresses{"10.0.0.1:2001"});
    this->now_ += 1000;
    EXPECT_EQ(this->List("Caio", "10.0.0.3", 2003, "Adicionar"), (Addresses{"10.0.0.2:2002", "10.0.0.1:2001"}));
    // Another compatibility level neither sees nor is seen.
    std::string other = this->service_->Body(
        "/html/listarusuarios.php?NomeUsuario=Duda&prog=Velmora&Acao=Adicionar&versao=6.0.0"
        "&p=2004&compatibilidade=3",
        "10.0.0.4");
    EXPECT_EQ(Candidates(other), Addresses{});
    this->now_ += 1000;
    EXPECT_EQ(this->List("Ana", "10.0.0.1", 2001, ""), (Addresses{"10.0.0.3:2003", "10.0.0.2:2002"}));
    // The same name on another port of the same address is another waiting player.
    EXPECT_EQ(this->List("Ana", "10.0.0.1", 2005, "Atualizar"),
              (Addresses{"10.0.0.1:2001", "10.0.0.3:2003", "10.0.0.2:2002"}));
}

TYPED_TEST(StoreServiceTest, LeavingAndPairingTakePlayersOffTheList) {
    this->List("Ana", "10.0.0.1", 2001, "Adicionar");
    this->List("Bia", "10.0.0.2", 2002, "Adicionar");
    this->List("Caio", "10.0.0.3", 2003, "Adicionar");
    auto body = [&](const std::string& q, const std::string& from) {
        return this->service_->Body("/html/listarusuarios.php?" + q, from);
    };
    // Leaving works only from the address the player registered from.
    body("NomeUsuario=Bia&prog=Velmora&Acao=Deletar&versao=5.8.6", "10.0.0.9");
    EXPECT_EQ(this->List("Eva", "10.0.0.5", 2005, "Adicionar"),
              (Addresses{"10.0.0.3:2003", "10.0.0.2:2002", "10.0.0.1:2001"}));
    body("NomeUsuario=Bia&prog=Velmora&Acao=Deletar&versao=5.8.6", "10.0.0.2");
    EXPECT_EQ(this->List("Eva", "10.0.0.5", 2005), (Addresses{"10.0.0.3:2003", "10.0.0.1:2001"}));
    // The accepting side reports the game with its opponent's name: both leave the list.
    body("NomeUsuario=Ana&prog=Velmora&Acao=Deletar_Conectado&wPlayer=Caio", "10.0.0.1");
    EXPECT_EQ(this->List("Eva", "10.0.0.5", 2005), Addresses{});
    // The connecting side reports it without a name: only itself leaves.
    this->List("Ana", "10.0.0.1", 2001, "Adicionar");
    body("NomeUsuario=Eva&prog=Velmora&Acao=Deletar_Conectado&wPlayer=", "10.0.0.5");
    EXPECT_EQ(this->List("Caio", "10.0.0.3", 2003, "Adicionar"), Addresses{"10.0.0.1:2001"});
}

// Reporting a game takes the named opponent off the list only if the service put the two
// together; naming anyone else removes only the caller.
TYPED_TEST(StoreServiceTest, AReportedGameRemovesOnlyAPairTheServiceMade) {
    auto connected = [&](const std::string& nick, const std::string& from, const std::string& opponent) {
        this->service_->Body("/html/listarusuarios.php?NomeUsuario=" + nick +
                                 "&prog=Velmora&Acao=Deletar_Conectado&wPlayer=" + opponent,
                             from);
    };
    auto sameLevel = [&] { return this->List("Lia", "10.0.0.12", 2012, "Atualizar"); };
    this->List("Ana", "10.0.0.1", 2001, "Adicionar");  // given nobody
    this->List("Bia", "10.0.0.2", 2002, "Adicionar");  // given Ana
    // Another level: given nobody, shown to nobody.
    this->service_->Body("/html/listarusuarios.php?NomeUsuario=Duda&prog=Velmora&Acao=Adicionar&versao=6.0.0"
                         "&p=2004&compatibilidade=3",
                         "10.0.0.4");
    // Names of players the service never put together with the caller stay listed.
    connected("Duda", "10.0.0.4", "Ana");     // Duda goes, Ana stays
    connected("Eva", "10.0.0.5", "Bia");      // not listed at all: nothing goes
    connected("Ana", "10.0.0.7", "Bia");      // Ana's name from another address: nothing goes
    EXPECT_EQ(sameLevel(), (Addresses{"10.0.0.2:2002", "10.0.0.1:2001"}));
    // A player listed before the caller registered: the service gave the caller to it.
    connected("Ana", "10.0.0.1", "Bia");
    EXPECT_EQ(sameLevel(), Addresses{});
    // A player from the caller's own list, named by the side that connected to it.
    this->List("Caio", "10.0.0.3", 2003, "Adicionar");  // given Lia
    this->List("Gil", "10.0.0.8", 2008, "Adicionar");   // given Caio and Lia
    connected("Gil", "10.0.0.8", "Caio");
    EXPECT_EQ(this->List("Rui", "10.0.0.9", 2009, "Adicionar"), Addresses{"10.0.0.12:2012"});
}

// Two players paired on the relay were put together by the service, even if neither was ever
// shown the other.
TYPED_TEST(StoreServiceTest, ARelayPairIsAPairTheServiceMade) {
    std::string why;
    auto store = TypeParam::Make(UniquePrefix(), &why);
    ASSERT_TRUE(store) << why;
    const std::int64_t now = kStart, ttl = TestConfig().ExpiryMs();
    auto entry = [&](const std::string& nick, const std::string& host) {
        Entry e;
        e.host = host;
        e.port = 2001;
        e.key = host + ":2001";
        e.nick = nick;
        e.compat = "2";
        e.registration = 7;
        store->Touch(e, true, now, ttl, 40, 100, 4);
        return e;
    };
    const Entry ana = entry("Ana", "10.0.0.1"), bia = entry("Bia", "10.0.0.2");
    entry("Eva", "10.0.0.5");
    const RelayTicket ta{std::string(32, 'a'), "Servidor", "relay", 8081, now + ttl, bia.key};
    const RelayTicket tb{std::string(32, 'b'), "Cliente", "relay", 8081, now + ttl, ana.key};
    ASSERT_TRUE(store->ClaimRelay(ana, ta, bia, tb, now, now - ttl));
    EXPECT_EQ(store->RemovePair("10.0.0.5", "Eva", "Ana"), 1);  // Eva alone
    std::vector<std::string> tokens;
    EXPECT_EQ(store->RemovePair("10.0.0.2", "Bia", "Ana", &tokens), 2);
    EXPECT_EQ(tokens, std::vector<std::string>{tb.token});
    EXPECT_EQ(store->Size(), 0u);
}

TYPED_TEST(StoreServiceTest, WaitingPlayersExpireWhenTheyStopRefreshing) {
    const std::int64_t expiry = TestConfig().ExpiryMs();
    this->List("Ana", "10.0.0.1", 2001, "Adicionar");
    this->List("Bia", "10.0.0.2", 2002, "Adicionar");
    this->now_ += expiry - 1000;
    this->List("Ana", "10.0.0.1", 2001);  // Ana refreshes, Bia does not
    this->now_ += 2000;
    EXPECT_EQ(this->List("Caio", "10.0.0.3", 2003, "Adicionar"), Addresses{"10.0.0.1:2001"});
    this->now_ += expiry + 1;
    EXPECT_EQ(this->List("Duda", "10.0.0.4", 2004, "Adicionar"), Addresses{});
    // A refresh after expiry puts the player back, as a new registration.
    this->List("Ana", "10.0.0.1", 2001);
    EXPECT_EQ(this->List("Duda", "10.0.0.4", 2004), Addresses{"10.0.0.1:2001"});
}

TYPED_TEST(StoreServiceTest, NeighboursBehindOneAddressGetTheAnnouncedLocalAddress) {
    this->List("Ana", "10.0.0.1", 2001, "Adicionar", "&prt=192.168.0.5");
    EXPECT_EQ(this->List("Bia", "10.0.0.1", 2002, "Adicionar"), Addresses{"192.168.0.5:2001"});
    EXPECT_EQ(this->List("Caio", "10.0.0.3", 2003, "Adicionar"), (Addresses{"10.0.0.1:2002", "10.0.0.1:2001"}));
}

TYPED_TEST(StoreServiceTest, AFullListAsksNewcomersToTryAgain) {
    Config config = TestConfig();
    config.maxWaiting = 2;
    this->Start(config);
    this->List("Ana", "10.0.0.1", 2001, "Adicionar");
    this->List("Bia", "10.0.0.2", 2002, "Adicionar");
    EXPECT_EQ(this->service_->Body(ListQuery("Caio", "Adicionar", 2003), "10.0.0.3"), "Tentar Novamente");
    EXPECT_EQ(this->List("Ana", "10.0.0.1", 2001, "Atualizar"), Addresses{"10.0.0.2:2002"});
    // Room comes back when a player leaves.
    this->service_->Body("/html/listarusuarios.php?NomeUsuario=Bia&prog=Velmora&Acao=Deletar", "10.0.0.2");
    EXPECT_EQ(this->List("Caio", "10.0.0.3", 2003, "Adicionar"), Addresses{"10.0.0.1:2001"});
}

// One address holds a few places on the list; a newcomer from it beyond them is asked to try
// again until one of them leaves, while other addresses are not held up.
TYPED_TEST(StoreServiceTest, OneAddressHoldsOnlyItsShareOfTheList) {
    Config config = TestConfig();
    config.entriesPerAddress = 3;
    this->Start(config);
    for (int port = 3001; port <= 3003; ++port) this->List("Bot", "10.9.9.9", port, "Adicionar");
    EXPECT_EQ(this->service_->Body(ListQuery("Bot", "Adicionar", 3004), "10.9.9.9"), "Tentar Novamente");
    EXPECT_EQ(this->List("Ana", "10.0.0.1", 2001, "Adicionar").size(), 3u);
    // Those already listed go on refreshing; leaving frees a place.
    EXPECT_EQ(this->List("Bot", "10.9.9.9", 3001).size(), 3u);
    this->service_->Body("/html/listarusuarios.php?NomeUsuario=Bot&prog=Velmora&Acao=Deletar", "10.9.9.9");
    EXPECT_EQ(this->List("Bot", "10.9.9.9", 3004, "Adicionar"), Addresses{"10.0.0.1:2001"});
}

// When more players wait than one answer holds, each address gets places in turn: the players
// of a crowded address do not push the others out of a newcomer's list.
TYPED_TEST(StoreServiceTest, ACrowdedListGivesEveryAddressAPlace) {
    Config config = TestConfig();
    config.listMax = 5;
    this->Start(config);
    this->List("Ana", "10.0.0.1", 2001, "Adicionar");
    this->List("Bia", "10.0.0.2", 2002, "Adicionar");
    this->now_ += 1000;
    for (int port = 3001; port <= 3004; ++port) this->List("Bot", "10.9.9.9", port, "Adicionar");
    this->now_ += 1000;
    this->List("Caio", "10.0.0.3", 2003, "Adicionar");
    // Newest first, as always, and at most the list's length.
    EXPECT_EQ(this->List("Eva", "10.0.0.5", 2005, "Adicionar"),
              (Addresses{"10.0.0.3:2003", "10.9.9.9:3004", "10.9.9.9:3003", "10.0.0.2:2002", "10.0.0.1:2001"}));
}

// ---------------------------------------------------------------------------------------------

class ServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<ServiceHarness> Start(Config config) {
        return std::make_unique<ServiceHarness>(std::move(config), MakeMemoryStore(), &now_);
    }
    std::atomic<std::int64_t> now_{kStart};
};

TEST_F(ServiceTest, GreetingEchoesTheIdentityAndCarriesTheConfiguredNotice) {
    Config config = TestConfig();
    config.notice = "Manutenção às 22h;Volte logo";
    config.noticeBlocking = true;
    config.suggestedPort = 2100;
    config.newestVersion = "5.9.0";
    auto service = Start(config);
    // A fully percent-encoded name comes back as the player typed it.
    std::string body = service->Body(
        "/html/listarusuarios.php?NomeUsuario=Ana%20%26%3D%23%2B%25%C3%A9&prog=Velmora"
        "&Acao=ValidarX&versao=5.8.6&compatibilidade=2");
    EXPECT_EQ(ExtractField(body, "**", 1), "Ana &=#+%\xC3\xA9");
    EXPECT_EQ(ExtractField(body, "**", 2), "Notificame:");
    EXPECT_EQ(ExtractField(body, "**", 3), config.notice);
    EXPECT_EQ(ExtractField(body, "**", 4), "False");
    EXPECT_EQ(ExtractField(body, "**", 5), "Porta:2100");
    EXPECT_EQ(ExtractField(body, "**", 7), "v5.9.0");

    auto plain = Start(TestConfig());
    body = plain->Body(
        "/html/listarusuarios.php?NomeUsuario=Bia&prog=Velmora&Acao=ValidarX"
        "&versao=5.8.6&compatibilidade=2");
    EXPECT_EQ(body, "Bia********Porta:2001****v5.8.6");
}

TEST_F(ServiceTest, BadRequestsGetErrorAnswersAndTheServiceCarriesOn) {
    auto service = Start(TestConfig());
    const std::string path = "/html/listarusuarios.php";
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    // clang-format off
  const Case cases[] = {
      {path + "?NomeUsuario=Ana&prog=Velmora&Acao=ValidarX", 200, "Faltam dadosXX"},
      {path + "?NomeUsuario=A%00a&prog=Velmora&Acao=ValidarX&versao=5.8.6&compatibilidade=2",
       200, "Faltam dadosXX"},
      {ListQuery("Ana", "Adicionar", 70000), 200, "Faltam dados"},
      {ListQuery(std::string(200, 'x'), "Adicionar", 2001), 200, "Faltam dados"},
      {ListQuery("Ana%2A%2Ab", "", 2001), 200, "Faltam dados"},
      {ListQuery("Ana", "Sair", 2001), 200, "Faltam dados"},
      {path, 200, "Faltam dados"},
      {path + "?getip=1", 200, "Faltam dados"},
      {path + "?%zz=%%", 200, "Faltam dados"},
      {"/html/outro.php?getip=getip", 404, ""},
  };
    // clang-format on
    for (const auto& c : cases) {
        HttpReply r = service->Get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        if (!c.body.empty()) {
            EXPECT_EQ(r.body, c.body) << c.target;
        }
    }
    std::string post =
        test::RawExchange(service->service().Port(),
                          "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc");
    EXPECT_EQ(post.rfind("HTTP/1.1 405", 0), 0u) << post;
    EXPECT_EQ(service->Body(path + "?getip=getip"), "I_P##127.0.0.1");
}

TEST_F(ServiceTest, ForwardedAddressIsBelievedOnlyFromATrustedProxy) {
    auto service = Start(TestConfig());
    const std::string getip = "/html/listarusuarios.php?getip=getip";
    EXPECT_EQ(service->Body(getip), "I_P##127.0.0.1");
    EXPECT_EQ(HttpGet(service->service().Port(), getip, "X-Real-IP: 203.0.113.9\r\n").body, "I_P##203.0.113.9");
    EXPECT_EQ(HttpGet(service->service().Port(), getip, "X-Forwarded-For: 203.0.113.7, 198.51.100.2\r\n").body,
              "I_P##198.51.100.2");
    EXPECT_EQ(HttpGet(service->service().Port(), getip, "X-Real-IP: ::ffff:198.51.100.3\r\n").body,
              "I_P##198.51.100.3");
    EXPECT_EQ(HttpGet(service->service().Port(), getip, "X-Real-IP: not-an-address\r\n").body, "I_P##127.0.0.1");

    Config untrusting = TestConfig();
    untrusting.trustedProxies.clear();
    auto direct = Start(untrusting);
    EXPECT_EQ(HttpGet(direct->service().Port(), getip, "X-Real-IP: 203.0.113.9\r\n").body, "I_P##127.0.0.1");
}

TEST_F(ServiceTest, AFloodingAddressIsAskedToTryAgain) {
    Config config = TestConfig();
    config.rateLimit = 1;
    config.rateBurst = 3;
    auto service = Start(config);
    const std::string query = ListQuery("Ana", "Adicionar", 2001);
    for (int i = 0; i < 3; ++i) EXPECT_NE(service->Body(query, "10.0.0.1"), "Tentar Novamente");
    EXPECT_EQ(service->Body(query, "10.0.0.1"), "Tentar Novamente");
    EXPECT_NE(service->Body(query, "10.0.0.2"), "Tentar Novamente");  // others are not slowed
    now_ += 1000;
    EXPECT_NE(service->Body(query, "10.0.0.1"), "Tentar Novamente");
    EXPECT_EQ(service->Body(query, "10.0.0.1"), "Tentar Novamente");
}

TEST_F(ServiceTest, ConnectionsArePerAddressLimitedIdleClosedAndHeadsCapped) {
    Config config = TestConfig();
    config.perAddressConnections = 2;
    config.idleTimeoutSeconds = 2;
    auto service = Start(config);
    const int port = service->service().Port();
    const std::string getip = "GET /html/listarusuarios.php?getip=getip HTTP/1.1\r\nHost: x\r\n\r\n";

    // Two kept-alive connections, each answered once, fill this address's share.
    test::Socket first(port), second(port);
    for (auto* s : {&first, &second}) {
        ASSERT_TRUE(s->SendAll(getip));
        EXPECT_NE(s->ReceiveUntil("I_P##127.0.0.1").find("I_P##127.0.0.1"), std::string::npos);
    }
    EXPECT_EQ(HttpGet(port, "/html/listarusuarios.php?getip=getip").status, 0);
    // Idle connections are closed by the service, which frees the share.
    EXPECT_TRUE(first.ClosedByPeer(15000));
    EXPECT_TRUE(second.ClosedByPeer(15000));
    // (The service counts a connection out just after closing it, so allow it a moment.)
    std::string answer;
    for (int i = 0; i < 100 && answer.empty(); ++i) {
        answer = HttpGet(port, "/html/listarusuarios.php?getip=getip").body;
        if (answer.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(answer, "I_P##127.0.0.1");

    // A request head beyond the cap is refused without an answer to the query.
    HttpReply big =
        HttpGet(port, "/html/listarusuarios.php?getip=getip", "X-Padding: " + std::string(20000, 'a') + "\r\n");
    EXPECT_NE(big.status, 200);
    std::string endless = test::RawExchange(
        port, "GET /html/listarusuarios.php?getip=getip HTTP/1.1\r\nX-Long: " + std::string(64 * 1024, 'b'));
    EXPECT_EQ(endless.find("I_P##"), std::string::npos);
    EXPECT_EQ(HttpGet(port, "/html/listarusuarios.php?getip=getip").body, "I_P##127.0.0.1");
}

// Clients that connect all at once are each handed to a worker and answered, by one worker and
// by a pool; once stopped, the service no longer listens. Starting says nothing but its line.
TEST_F(ServiceTest, ABurstOfConnectionsIsAnsweredAndAStoppedServiceNoLongerListens) {
    const std::string getip = "GET /html/listarusuarios.php?getip=getip HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int threads : {1, 2}) {
        SCOPED_TRACE("threads=" + std::to_string(threads));
        const std::string logPath = testing::TempDir() + "velmora-burst-" + std::to_string(threads) + ".log";
        std::remove(logPath.c_str());
        Config config = TestConfig();
        config.threads = threads;
        config.perAddressConnections = 0;
        config.logPath = logPath;
        auto service = Start(config);
        const int port = service->service().Port();
        std::vector<std::unique_ptr<test::Socket>> clients;
        for (int i = 0; i < 300; ++i) {
            clients.push_back(std::make_unique<test::Socket>(port));
            ASSERT_GE(clients.back()->fd(), 0) << "connection " << i;
            ASSERT_TRUE(clients.back()->SendAll(getip));
        }
        int answered = 0;
        for (auto& c : clients)
            answered += c->ReceiveUntil("I_P##127.0.0.1").find("I_P##127.0.0.1") != std::string::npos;
        EXPECT_EQ(answered, 300);

        service->service().Stop();
        EXPECT_LT(test::Socket(port).fd(), 0);
        service.reset();  // the log is written out
        std::ifstream log(logPath);
        std::string line, notes;
        int starts = 0;
        while (std::getline(log, line)) {
            if (line.find(" - - start ") != std::string::npos) {
                ++starts;
                EXPECT_NE(line.find(" threads=" + std::to_string(threads) + " "), std::string::npos) << line;
            } else if (line.find(" - - ") != std::string::npos) {
                notes += line + "\n";
            }
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(notes, "");
        std::remove(logPath.c_str());
    }
}

TEST(RedisServiceTest, TwoInstancesOnOneRedisShareOneList) {
    std::string why;
    test::RedisServer* redis = test::SharedRedis(&why);
    if (!redis) GTEST_SKIP() << "Redis tests skipped: " << why;
    std::atomic<std::int64_t> now{kStart};
    const std::string prefix = UniquePrefix();
    ServiceHarness one(TestConfig(), MakeRedisStore({"127.0.0.1", redis->port(), prefix, 2000}), &now);
    ServiceHarness two(TestConfig(), MakeRedisStore({"127.0.0.1", redis->port(), prefix, 2000}), &now);
    EXPECT_EQ(Candidates(one.Body(ListQuery("Ana", "Adicionar", 2001), "10.0.0.1")), Addresses{});
    EXPECT_EQ(Candidates(two.Body(ListQuery("Bia", "Adicionar", 2002), "10.0.0.2")), Addresses{"10.0.0.1:2001"});
    EXPECT_EQ(Candidates(one.Body(ListQuery("Ana", "", 2001), "10.0.0.1")), Addresses{"10.0.0.2:2002"});
    two.Body(
        "/html/listarusuarios.php?NomeUsuario=Bia&prog=Velmora&Acao=Deletar_Conectado"
        "&wPlayer=Ana",
        "10.0.0.2");
    EXPECT_EQ(Candidates(one.Body(ListQuery("Caio", "Adicionar", 2003), "10.0.0.3")), Addresses{});
}

// Each instance keeps the list Redis last sent it and is sent it again only after a change;
// every change made through another instance (an entry coming, moving, changing or going)
// reaches it at its next query.
TEST(RedisServiceTest, AListHeldByOneInstanceFollowsChangesMadeThroughAnother) {
    std::string why;
    test::RedisServer* redis = test::SharedRedis(&why);
    if (!redis) GTEST_SKIP() << "Redis tests skipped: " << why;
    const std::string prefix = UniquePrefix();
    auto one = MakeRedisStore({"127.0.0.1", redis->port(), prefix, 2000});
    auto two = MakeRedisStore({"127.0.0.1", redis->port(), prefix, 2000});
    constexpr std::int64_t kTtl = 180000;
    std::int64_t now = kStart;
    auto entry = [](const std::string& nick, const std::string& host, int port) {
        Entry e;
        e.key = host + ":" + std::to_string(port);
        e.host = host;
        e.port = port;
        e.nick = nick;
        e.compat = "2";
        e.registration = static_cast<std::uint64_t>(port);
        return e;
    };
    const Entry ana = entry("Ana", "10.0.0.1", 2001), bia = entry("Bia", "10.0.0.2", 2002),
                caio = entry("Caio", "10.0.0.3", 2003);
    auto keys = [](const TouchResult& t) {
        std::vector<std::string> k;
        for (const Entry& e : *t.newest) k.push_back(e.key);
        return k;
    };
    auto touch = [&](WaitingStore& store, const Entry& e) { return store.Touch(e, false, now += 10, kTtl, 40, 100, 100); };

    touch(*one, ana);
    touch(*two, bia);
    const TouchResult held = touch(*one, ana);  // Ana moved to the top
    EXPECT_EQ(keys(held), (std::vector<std::string>{ana.key, bia.key}));
    // Nothing changed: the same list, not a new copy.
    EXPECT_EQ(touch(*one, ana).newest, held.newest);

    touch(*two, caio);  // comes
    EXPECT_EQ(keys(touch(*one, ana)), (std::vector<std::string>{ana.key, caio.key, bia.key}));
    touch(*two, bia);  // moves
    EXPECT_EQ(keys(touch(*one, ana)), (std::vector<std::string>{ana.key, bia.key, caio.key}));
    two->SetReach(caio.key, caio.registration, Reach::Reachable);  // changes
    const TouchResult changed = touch(*one, ana);
    ASSERT_EQ(changed.newest->size(), 3u);
    EXPECT_EQ(changed.newest->at(2).reach, Reach::Reachable);
    EXPECT_EQ(two->RemoveOwn("10.0.0.2", "Bia"), 1);  // goes
    EXPECT_EQ(keys(touch(*one, ana)), (std::vector<std::string>{ana.key, caio.key}));
    now += kTtl;  // Caio expires; Ana, refreshing, stays
    EXPECT_EQ(keys(touch(*one, ana)), (std::vector<std::string>{ana.key}));
}

TEST(RedisServiceTest, AnUnreachableRedisAsksPlayersToTryAgain) {
    std::string why;
    auto redis = test::RedisServer::Start(&why);
    if (!redis) GTEST_SKIP() << "Redis tests skipped: " << why;
    std::atomic<std::int64_t> now{kStart};
    ServiceHarness service(TestConfig(), MakeRedisStore({"127.0.0.1", redis->port(), "v:", 500}), &now);
    const std::string query = ListQuery("Ana", "Adicionar", 2001);
    EXPECT_EQ(Candidates(service.Body(query, "10.0.0.1")), Addresses{});
    redis->Kill();
    EXPECT_EQ(service.Body(query, "10.0.0.1"), "Tentar Novamente");
    EXPECT_EQ(service.Body("/html/listarusuarios.php?getip=getip", "10.0.0.1"), "I_P##10.0.0.1");
}

TEST(ConfigTest, ReadsTheFileThenTheCommandLine) {
    std::string path = ::testing::TempDir() + "velmora-matchmaker-test.conf";
    {
        std::ofstream file(path);
        file << "# settings\nport = 9000\nstore = redis\nnotice = Oi;tudo bem\n"
                "trusted-proxy = 10.0.0.1, ::1\n";
    }
    std::string config = "--config=" + path;
    const char* argv[] = {"velmora-matchmaker", config.c_str(),  "--port", "9100",
                          "--notice-blocking",  "--rate-limit=0"};
    Config c;
    bool help = false;
    std::string error;
    ASSERT_TRUE(ParseConfig(6, const_cast<char**>(argv), &c, &help, &error)) << error;
    EXPECT_EQ(c.port, 9100);
    EXPECT_EQ(c.store, StoreKind::Redis);
    EXPECT_EQ(c.notice, "Oi;tudo bem");
    EXPECT_TRUE(c.noticeBlocking);
    EXPECT_EQ(c.rateLimit, 0);
    EXPECT_EQ(c.trustedProxies, (std::vector<std::string>{"10.0.0.1", "::1"}));

    for (std::vector<const char*> bad : std::vector<std::vector<const char*>>{{"x", "--port", "70000"},
                                                                              {"x", "--listen", "localhost"},
                                                                              {"x", "--store", "disk"},
                                                                              {"x", "--frobnicate", "1"},
                                                                              {"x", "--notice", "a**b"},
                                                                              {"x", "--port"}}) {
        Config d;
        EXPECT_FALSE(ParseConfig(static_cast<int>(bad.size()), const_cast<char**>(bad.data()), &d, &help, &error))
            << bad[1];
    }
    const char* helpArgs[] = {"x", "--help"};
    ASSERT_TRUE(ParseConfig(2, const_cast<char**>(helpArgs), &c, &help, &error));
    EXPECT_TRUE(help);
}

// The settings file the package installs in /etc shows every option of --help, commented out with
// its default: uncommenting every line changes nothing. A new option or a changed default that
// the file does not follow fails here.
TEST(ConfigTest, TheInstalledSettingsFileListsEveryOptionWithItsDefault) {
    std::ifstream shipped(VELMORA_MATCHMAKER_CONF);
    ASSERT_TRUE(shipped) << VELMORA_MATCHMAKER_CONF;
    const std::regex commentedSetting(R"(^#([a-z-]+) =( (.*))?$)");
    std::set<std::string> inFile;
    std::ostringstream uncommented;
    for (std::string line; std::getline(shipped, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, commentedSetting)) continue;
        inFile.insert(m[1]);
        uncommented << m[1] << " = " << m[3] << "\n";
    }
    std::set<std::string> inHelp;
    const std::string help = HelpText("velmora-matchmaker");
    const std::regex option(R"(--([a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        inHelp.insert((*it)[1]);
    inHelp.erase("config");
    inHelp.erase("help");
    EXPECT_EQ(inFile, inHelp);

    const std::string path = ::testing::TempDir() + "velmora-matchmaker-defaults.conf";
    std::ofstream(path) << uncommented.str();
    const std::string config = "--config=" + path;
    const char* argv[] = {"velmora-matchmaker", config.c_str()};
    Config read;
    bool helpAsked = false;
    std::string error;
    ASSERT_TRUE(ParseConfig(2, const_cast<char**>(argv), &read, &helpAsked, &error)) << error;
    // Two defaults are "the same as another": the file spells out what they come to.
    Config expected;
    expected.newestVersion = VELMORA_VERSION_SHORT;
    expected.relayListen = expected.listen;
    EXPECT_TRUE(read == expected);
}

}  // namespace
}  // namespace velmora::server
