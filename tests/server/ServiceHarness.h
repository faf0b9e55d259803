// ServiceHarness.h - a running service for the tests: a free loopback port, a clock the test
// moves by hand, and the two stores behind one type parameter.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "ServerTestSupport.h"
#include "Service.h"

namespace velmora::server::test {

inline constexpr std::int64_t kStart = 1'800'000'000'000;  // a fixed wall-clock time, in ms

inline Config TestConfig() {
    Config c;
    c.port = 0;
    c.threads = 2;
    c.logPath = "";
    c.rateLimit = 0;
    c.probe = ProbeMode::Off;
    c.relayPort = 0;
    return c;
}

// A header that makes a request from loopback count as coming from `address`.
inline std::string From(const std::string& address) { return "X-Real-IP: " + address + "\r\n"; }

inline std::string UniquePrefix() {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("test:") + info->name() + ":" + std::to_string(counter++) + ":";
}

struct MemoryBackend {
    static std::unique_ptr<WaitingStore> Make(const std::string&, std::string*) { return MakeMemoryStore(); }
};

struct RedisBackend {
    static std::unique_ptr<WaitingStore> Make(const std::string& prefix, std::string* why) {
        test::RedisServer* redis = test::SharedRedis(why);
        if (!redis) return nullptr;
        return MakeRedisStore({"127.0.0.1", redis->port(), prefix, 2000});
    }
};

// A service on a free loopback port whose clock the test moves by hand.
class ServiceHarness {
public:
    ServiceHarness(Config config, std::unique_ptr<WaitingStore> store, std::atomic<std::int64_t>* clock)
        : service_(std::move(config), std::move(store), [clock] { return clock->load(); }) {
        std::string error;
        started_ = service_.Start(&error);
        EXPECT_TRUE(started_) << error;
    }
    HttpReply Get(const std::string& target, const std::string& from = "") {
        return HttpGet(service_.Port(), target, from.empty() ? "" : From(from));
    }
    std::string Body(const std::string& target, const std::string& from = "") {
        HttpReply r = Get(target, from);
        EXPECT_EQ(r.status, 200) << target;
        return r.body;
    }
    Service& service() { return service_; }

private:
    Service service_;
    bool started_ = false;
};

using Backends = ::testing::Types<MemoryBackend, RedisBackend>;
class BackendNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryBackend> ? "Memory" : "Redis";
    }
};

}  // namespace velmora::server::test
