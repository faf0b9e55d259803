// RateLimiter.cpp - token buckets per address, in shards so that threads rarely meet.
#include "RateLimiter.h"

#include <algorithm>
#include <functional>

namespace velmora::server {

RateLimiter::RateLimiter(double ratePerSecond, double burst) : rate_(ratePerSecond), burst_(std::max(1.0, burst)) {}

bool RateLimiter::Allow(const std::string& address, std::int64_t nowMs) {
    if (rate_ <= 0) return true;
    Shard& shard = shards_[std::hash<std::string>{}(address) % kShards];
    std::lock_guard lock(shard.mutex);
    if (shard.buckets.size() > kPruneAbove && nowMs - shard.lastPruneMs > 1000) {
        // A bucket that has refilled completely carries no information: forget it.
        shard.lastPruneMs = nowMs;
        std::erase_if(shard.buckets, [&](const auto& kv) {
            return kv.second.tokens + (nowMs - kv.second.lastMs) * rate_ / 1000.0 >= burst_;
        });
    }
    auto [it, inserted] = shard.buckets.try_emplace(address, Bucket{burst_, nowMs});
    Bucket& b = it->second;
    if (!inserted && nowMs > b.lastMs) {
        b.tokens = std::min(burst_, b.tokens + (nowMs - b.lastMs) * rate_ / 1000.0);
        b.lastMs = nowMs;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace velmora::server
