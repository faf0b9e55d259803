// RateLimiter.h - slows down a caller that floods: a token bucket per client address.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmora::server {

class RateLimiter {
public:
    // ratePerSecond 0 switches the limit off. burst: requests allowed at once after a quiet spell.
    RateLimiter(double ratePerSecond, double burst);

    // True when `address` may make one more request at nowMs (and counts it).
    bool Allow(const std::string& address, std::int64_t nowMs);

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t lastMs = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
        std::int64_t lastPruneMs = 0;
    };
    static constexpr std::size_t kShards = 16;
    static constexpr std::size_t kPruneAbove = 4096;  // buckets per shard before full ones go

    double rate_;
    double burst_;
    std::array<Shard, kShards> shards_;
};

}  // namespace velmora::server
