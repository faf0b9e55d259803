// RedisStore.cpp - the waiting list kept in Redis, so that several service processes share it.
//
// Layout, under a key prefix:
//   waiting     sorted set: listed address -> time of its last refresh (ms); expiry is one
//               ZREMRANGEBYSCORE below the cut-off
//   e:<address> the entry: "nick\tcompat\tlocal\trelay\nregistration\treach\ttoken\trole\t
//               relay host\trelay port\texpiry\tpartner", with a generous TTL of its own so that
//               nothing outlives the list for long (entries written before the partner field
//               existed end at the expiry and are read as having none)
//   g:<address> sorted set: the entries given to that entry in its last list answers -> when
//               (ms), the newest kGivenRemembered of them, lasting as long as the entry
//   seats       sorted set: "address\ttoken" of a relay seat -> until when (ms, Redis's own
//               clock) it is good; the process that handed it out renews it, and a seat not
//               renewed in time is taken back from its holder at the next list query
//   n:<nick>    set of addresses listed under a name (for "leave" and "pairing became a game")
//   h:<host>    set of addresses listed from one host (its share of the list); members that
//               left the list are dropped when the share is next counted
// Every operation is one Lua script, so that it is atomic and costs one round trip. Each
// worker thread has its own synchronous connection with a time-out.
#include <hiredis/hiredis.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "Protocol.h"
#include "Store.h"

namespace velmora::server {
namespace {

// Every script starts with this: it gives the list a new version after a change to it. A missing
// counter (a new or restarted Redis) starts from the time in microseconds, so that a version
// handed out before a restart cannot come back after it.
constexpr const char* kBumpFunction = R"lua(
local function bump(p)
  if redis.call('INCR', p .. 'ver') == 1 then
    local t = redis.call('TIME')
    redis.call('SET', p .. 'ver', t[1] .. string.format('%06d', tonumber(t[2])))
  end
end
-- Redis's own clock in ms: seat leases are measured by it, the same for every instance.
local function clock()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
-- An entry as its profile line (with the line feed) and its state fields: registration, reach,
-- token, role, relay host, relay port, expiry, partner.
local function split(value)
  local nl = string.find(value, '\n', 1, true)
  local f = {}
  for x in string.gmatch(string.sub(value, nl + 1) .. '\t', '([^\t]*)\t') do f[#f + 1] = x end
  if f[8] == nil then f[8] = '' end
  return string.sub(value, 1, nl), f
end
local function join(head, f) return head .. table.concat(f, '\t', 1, 8) end
-- The entry `key` (stored as `value`) goes: its partner no longer holds a seat. Returns the
-- entry's token, or false when it held none.
local function unseat(p, key, value)
  if not value then return false end
  local _, f = split(value)
  if f[3] == '' then return false end
  local pk = p .. 'e:' .. f[8]
  local cur = f[8] ~= '' and redis.call('GET', pk)
  if cur then
    local head, g = split(cur)
    if g[8] == key then
      g[3], g[4], g[5], g[6], g[7], g[8] = '', '', '', '0', '0', ''
      redis.call('SET', pk, join(head, g), 'KEEPTTL')
    end
  end
  return f[3]
end
)lua";

constexpr const char* kTouchScript = R"lua(
local p, key, now, cutoff = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local z = p .. 'waiting'
local changed = false
local old = redis.call('ZRANGEBYSCORE', z, '-inf', '(' .. cutoff, 'LIMIT', 0, 500)
for i = 1, #old do
  unseat(p, old[i], redis.call('GET', p .. 'e:' .. old[i]))
  redis.call('DEL', p .. 'e:' .. old[i], p .. 'g:' .. old[i])
end
if #old > 0 then
  redis.call('ZREMRANGEBYSCORE', z, '-inf', '(' .. cutoff)
  changed = true
end
-- Seats whose process stopped renewing them: both players are free again.
local sk = p .. 'seats'
for _, m in ipairs(redis.call('ZRANGEBYSCORE', sk, '-inf', '(' .. clock(), 'LIMIT', 0, 500)) do
  local tab = string.find(m, '\t', 1, true)
  local sek = p .. 'e:' .. string.sub(m, 1, tab - 1)
  local held = redis.call('GET', sek)
  if held then
    local head, f = split(held)
    if f[3] == string.sub(m, tab + 1) then
      f[3], f[4], f[5], f[6], f[7], f[8] = '', '', '', '0', '0', ''
      redis.call('SET', sek, join(head, f), 'KEEPTTL')
      changed = true
    end
  end
  redis.call('ZREM', sk, m)
end
local ek = p .. 'e:' .. key
local cur = false
if redis.call('ZSCORE', z, key) then cur = redis.call('GET', ek) end
local isnew = 0
local value
if cur then
  local nl = string.find(cur, '\n', 1, true)
  local oldnick = string.match(string.sub(cur, 1, nl - 1), '^([^\t]*)')
  if oldnick ~= ARGV[10] then redis.call('SREM', p .. 'n:' .. oldnick, key) end
  local state = string.sub(cur, nl + 1)
  if ARGV[5] == '1' then
    local rest = string.match(state, '^[^\t]*\t[^\t]*\t(.*)$')
    state = string.match(ARGV[7], '^([^\t]*\t[^\t]*)\t') .. '\t' .. rest
    isnew = 1
  end
  value = ARGV[6] .. '\n' .. state
else
  if redis.call('ZCARD', z) >= tonumber(ARGV[11]) then return 0 end
  local hk = p .. 'h:' .. ARGV[13]
  local listed = 0
  for _, m in ipairs(redis.call('SMEMBERS', hk)) do
    local s = redis.call('ZSCORE', z, m)
    if s and tonumber(s) >= tonumber(cutoff) then listed = listed + 1 else redis.call('SREM', hk, m) end
  end
  if listed >= tonumber(ARGV[14]) then return 1 end
  redis.call('SADD', hk, key)
  value = ARGV[6] .. '\n' .. ARGV[7]
  isnew = 1
end
redis.call('PEXPIRE', p .. 'h:' .. ARGV[13], ARGV[9])
if value == cur then
  redis.call('PEXPIRE', ek, ARGV[9])
else
  redis.call('SET', ek, value, 'PX', ARGV[9])
  changed = true
end
-- A refresh of the newest entry that stays the newest leaves the order as it was.
local wasNewest = not changed and redis.call('ZREVRANGE', z, 0, 0)[1] == key
redis.call('ZADD', z, now, key)
if not (wasNewest and redis.call('ZREVRANGE', z, 0, 0)[1] == key) then changed = true end
local nk = p .. 'n:' .. ARGV[10]
if value ~= cur then redis.call('SADD', nk, key) end
redis.call('PEXPIRE', nk, ARGV[9])
if changed then bump(p) end
-- The list as it stands has a version; a caller that holds that version gets no copy.
local ver = redis.call('GET', p .. 'ver') or '0'
if ver == ARGV[12] then return {isnew, value, ver} end
local keys = redis.call('ZREVRANGEBYSCORE', z, '+inf', cutoff, 'LIMIT', 0, tonumber(ARGV[8]) + 1)
local out = {isnew, value, ver}
if #keys > 0 then
  local dkeys = {}
  for i = 1, #keys do dkeys[i] = p .. 'e:' .. keys[i] end
  local vals = redis.call('MGET', unpack(dkeys))
  for i = 1, #keys do
    if vals[i] then
      out[#out + 1] = keys[i]
      out[#out + 1] = vals[i]
    end
  end
end
return out
)lua";

// Removes the caller's entries (name ARGV[3], address prefix ARGV[2]) and, when ARGV[4] names an
// opponent, those of its entries that were put together with one of the caller's: given in a
// list answer either way, or paired on the relay.
constexpr const char* kRemoveScript = R"lua(
local p, prefix, nick, opp = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local function listed(name, own)
  local nk = p .. 'n:' .. name
  local found = {}
  for _, k in ipairs(redis.call('SMEMBERS', nk)) do
    local cur = redis.call('GET', p .. 'e:' .. k)
    if not cur or string.match(cur, '^([^\t]*)') ~= name then
      redis.call('SREM', nk, k)
    elseif not own or string.sub(k, 1, #prefix) == prefix then
      local _, f = split(cur)
      found[#found + 1] = {k, nk, f[8]}
    end
  end
  return found
end
local doomed = listed(nick, true)
local seen = {}
for _, d in ipairs(doomed) do seen[d[1]] = true end
if opp ~= '' then
  local own = #doomed
  for _, o in ipairs(listed(opp, false)) do
    if not seen[o[1]] then
      for i = 1, own do
        local m = doomed[i]
        if o[3] == m[1] or m[3] == o[1] or redis.call('ZSCORE', p .. 'g:' .. m[1], o[1])
            or redis.call('ZSCORE', p .. 'g:' .. o[1], m[1]) then
          doomed[#doomed + 1] = o
          seen[o[1]] = true
          break
        end
      end
    end
  end
end
local out = {0}
for _, d in ipairs(doomed) do
  local k = d[1]
  local token = unseat(p, k, redis.call('GET', p .. 'e:' .. k))
  if token then out[#out + 1] = token end
  redis.call('DEL', p .. 'e:' .. k, p .. 'g:' .. k)
  redis.call('ZREM', p .. 'waiting', k)
  redis.call('SREM', d[2], k)
  out[1] = out[1] + 1
end
if out[1] > 0 then bump(p) end
return out
)lua";

// The entry ARGV[2] was given the entries ARGV[6..] at time ARGV[3]: they join the set of those
// it was given, which keeps the newest ARGV[5] and lasts as long as the entry (ARGV[4] ms).
constexpr const char* kGivenScript = R"lua(
local p, key, now = ARGV[1], ARGV[2], ARGV[3]
if redis.call('EXISTS', p .. 'e:' .. key) == 0 then return 0 end
local gk = p .. 'g:' .. key
local args = {}
for i = 6, #ARGV do
  args[#args + 1] = now
  args[#args + 1] = ARGV[i]
end
redis.call('ZADD', gk, unpack(args))
redis.call('ZREMRANGEBYRANK', gk, 0, -tonumber(ARGV[5]) - 1)
redis.call('PEXPIRE', gk, ARGV[4])
return 1
)lua";

constexpr const char* kReachScript = R"lua(
local ek = ARGV[1] .. 'e:' .. ARGV[2]
local cur = redis.call('GET', ek)
if not cur then return 0 end
local nl = string.find(cur, '\n', 1, true)
local reg, rest = string.match(string.sub(cur, nl + 1), '^([^\t]*)\t[^\t]*\t(.*)$')
if reg ~= ARGV[3] then return 0 end
local value = string.sub(cur, 1, nl) .. reg .. '\t' .. ARGV[4] .. '\t' .. rest
if value == cur then return 1 end
redis.call('SET', ek, value, 'KEEPTTL')
bump(ARGV[1])
return 1
)lua";

constexpr const char* kClaimScript = R"lua(
local p = ARGV[1]
local z = p .. 'waiting'
local now, cutoff = tonumber(ARGV[8]), tonumber(ARGV[9])
local function load(key, reg)
  local s = redis.call('ZSCORE', z, key)
  if not s or tonumber(s) < cutoff then return nil end
  local cur = redis.call('GET', p .. 'e:' .. key)
  if not cur then return nil end
  local nl = string.find(cur, '\n', 1, true)
  local r, reach, tok, exp = string.match(string.sub(cur, nl + 1),
      '^([^\t]*)\t([^\t]*)\t([^\t]*)\t[^\t]*\t[^\t]*\t[^\t]*\t([^\t]*)')
  if r ~= reg then return nil end
  if tok ~= '' and tonumber(exp) > now then return nil end
  return string.sub(cur, 1, nl) .. r .. '\t' .. reach
end
if ARGV[2] == ARGV[5] then return 0 end
local a = load(ARGV[2], ARGV[3])
if not a then return 0 end
local b = load(ARGV[5], ARGV[6])
if not b then return 0 end
redis.call('SET', p .. 'e:' .. ARGV[2], a .. '\t' .. ARGV[4], 'KEEPTTL')
redis.call('SET', p .. 'e:' .. ARGV[5], b .. '\t' .. ARGV[7], 'KEEPTTL')
-- Each seat lasts while this process renews it.
local lease = clock() + tonumber(ARGV[10])
for _, i in ipairs({{2, 4}, {5, 7}}) do
  redis.call('ZADD', p .. 'seats', lease, ARGV[i[1]] .. '\t' .. string.match(ARGV[i[2]], '^([^\t]*)'))
end
bump(p)
return 1
)lua";

// Both tickets of a pair get a new expiry, if `key` still holds the ticket `token`.
constexpr const char* kConfirmScript = R"lua(
local p, key, token, exp = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local ek = p .. 'e:' .. key
local cur = redis.call('GET', ek)
if not cur or token == '' then return 0 end
local head, f = split(cur)
if f[3] ~= token then return 0 end
f[7] = exp
redis.call('SET', ek, join(head, f), 'KEEPTTL')
local pk = p .. 'e:' .. f[8]
local other = f[8] ~= '' and redis.call('GET', pk)
if other then
  local h, g = split(other)
  if g[8] == key then
    g[7] = exp
    redis.call('SET', pk, join(h, g), 'KEEPTTL')
  end
end
bump(p)
return 1
)lua";

// Seats this process still holds stay good ARGV[2] ms more; seats already taken back stay gone.
constexpr const char* kRenewScript = R"lua(
local lease = clock() + tonumber(ARGV[2])
for i = 3, #ARGV do redis.call('ZADD', ARGV[1] .. 'seats', 'XX', lease, ARGV[i]) end
return 1
)lua";

enum Script { kTouch, kRemove, kReach, kClaim, kConfirm, kGiven, kRenew, kScriptCount };
constexpr const char* kScripts[kScriptCount] = {kTouchScript,   kRemoveScript, kReachScript, kClaimScript,
                                                kConfirmScript, kGivenScript,  kRenewScript};

struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Splits `text` at `sep` into exactly N fields; false when there are more or fewer.
template <std::size_t N>
bool SplitExactly(std::string_view text, char sep, std::array<std::string_view, N>& fields) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < N; ++i) {
        auto pos = text.find(sep, start);
        if ((pos == std::string_view::npos) != (i + 1 == N)) return false;
        fields[i] = text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        start = pos + 1;
    }
    return true;
}

// A decimal number at the start of `text` (what follows it is ignored).
template <class Number>
bool ReadNumber(std::string_view text, Number& n) {
    return std::from_chars(text.data(), text.data() + text.size(), n).ec == std::errc();
}

std::string Profile(const Entry& e) {
    return e.nick + '\t' + e.compat + '\t' + e.localAddr + '\t' + (e.relayCapable ? "1" : "0");
}

std::string TicketFields(const RelayTicket& t) {
    return t.token + '\t' + t.role + '\t' + t.host + '\t' + std::to_string(t.port) + '\t' + std::to_string(t.expiresMs) +
           '\t' + t.partner;
}

std::string State(const Entry& e) {
    return std::to_string(e.registration) + '\t' + std::to_string(static_cast<int>(e.reach)) + '\t' +
           TicketFields(e.ticket);
}

// Splits "host:port" or "[v6]:port" back into its parts.
void SplitAddress(std::string_view key, Entry& e) {
    auto colon = key.rfind(':');
    if (colon == std::string_view::npos) return;
    std::string_view host = key.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    e.host = host;
    e.port = ParsePort(key.substr(colon + 1)).value_or(0);
}

bool ParseEntry(std::string_view key, std::string_view value, Entry& e) {
    auto nl = value.find('\n');
    if (nl == std::string_view::npos) return false;
    std::array<std::string_view, 4> profile;
    std::array<std::string_view, 8> state;
    if (!SplitExactly(value.substr(0, nl), '\t', profile)) return false;
    if (!SplitExactly(value.substr(nl + 1), '\t', state)) {
        // An entry written before the partner field existed.
        std::array<std::string_view, 7> older;
        if (!SplitExactly(value.substr(nl + 1), '\t', older)) return false;
        std::copy(older.begin(), older.end(), state.begin());
        state[7] = {};
    }
    int reach = 0;
    if (!ReadNumber(state[0], e.registration) || !ReadNumber(state[1], reach) || !ReadNumber(state[5], e.ticket.port) ||
        !ReadNumber(state[6], e.ticket.expiresMs)) {
        return false;
    }
    e.key = key;
    SplitAddress(key, e);
    e.nick = profile[0];
    e.compat = profile[1];
    e.localAddr = profile[2];
    e.relayCapable = profile[3] == "1";
    e.reach = reach == 1 ? Reach::Reachable : reach == 2 ? Reach::Unreachable : Reach::Unknown;
    e.ticket.token = state[2];
    e.ticket.role = state[3];
    e.ticket.host = state[4];
    e.ticket.partner = state[7];
    return true;
}

std::string_view ReplyView(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string_view(r->str, r->len)
                                                                                 : std::string_view();
}

std::string ReplyText(const redisReply* r) { return std::string(ReplyView(r)); }

class RedisStore final : public WaitingStore {
public:
    // How much longer than the list's expiry an entry's keys last in Redis, as a safety net.
    static constexpr std::int64_t kKeepMs = 10 * 60 * 1000;

    explicit RedisStore(RedisOptions options) : options_(std::move(options)) {
        // Fail at start-up rather than at the first player's query.
        Connection& c = ConnectionForThisThread();
        LoadScripts(c);
    }

    ~RedisStore() override {
        for (auto& [id, c] : connections_) {
            if (c.ctx) redisFree(c.ctx);
        }
    }

    TouchResult Touch(const Entry& caller, bool renew, std::int64_t nowMs, std::int64_t ttlMs, std::size_t scan,
                      std::size_t maxEntries, std::size_t maxPerAddress) override {
        Entry fresh = caller;
        fresh.reach = Reach::Unknown;
        fresh.ticket = {};
        const std::int64_t keepMs = ttlMs + kKeepMs;
        // The list this service holds, if it was taken with the same `scan`: Redis sends the
        // list again only when it has changed since.
        std::shared_ptr<const std::vector<Entry>> held;
        std::string heldVersion;
        {
            std::lock_guard lock(listMutex_);
            if (list_ && listScan_ == scan) {
                held = list_;
                heldVersion = listVersion_;
            }
        }
        Reply r = Run(kTouch, {caller.key, std::to_string(nowMs), std::to_string(nowMs - ttlMs), renew ? "1" : "0",
                               Profile(caller), State(fresh), std::to_string(scan), std::to_string(keepMs), caller.nick,
                               std::to_string(maxEntries), heldVersion, caller.host, std::to_string(maxPerAddress)});
        if (r->type == REDIS_REPLY_INTEGER) {  // the list (0) or the address's share (1) is full
            TouchResult full;
            full.full = r->integer == 0;
            full.addressFull = r->integer == 1;
            return full;
        }
        if (r->type != REDIS_REPLY_ARRAY || r->elements < 3) throw StoreUnavailable("bad reply");
        TouchResult result;
        result.newRegistration = r->element[0]->integer == 1;
        if (!ParseEntry(caller.key, ReplyView(r->element[1]), result.self)) {
            throw StoreUnavailable("bad entry");
        }
        const std::string_view version = ReplyView(r->element[2]);
        if (r->elements == 3 && held && version == heldVersion) {
            result.newest = std::move(held);
            return result;
        }
        auto newest = std::make_shared<std::vector<Entry>>();
        newest->reserve((r->elements - 3) / 2);
        for (std::size_t i = 3; i + 1 < r->elements; i += 2) {
            Entry e;
            if (ParseEntry(ReplyView(r->element[i]), ReplyView(r->element[i + 1]), e)) {
                newest->push_back(std::move(e));
            }
        }
        {
            std::lock_guard lock(listMutex_);
            list_ = newest;
            listVersion_ = version;
            listScan_ = scan;
        }
        result.newest = std::move(newest);
        return result;
    }

    int RemoveOwn(const std::string& host, const std::string& nick, std::vector<std::string>* tokens) override {
        std::string prefix = EntryAddress(host, 0);
        prefix.resize(prefix.size() - 1);  // "host:" without the port
        return Removed(Run(kRemove, {prefix, nick, ""}), tokens);
    }

    int RemovePair(const std::string& host, const std::string& nick, const std::string& opponent,
                   std::vector<std::string>* tokens) override {
        std::string prefix = EntryAddress(host, 0);
        prefix.resize(prefix.size() - 1);
        return Removed(Run(kRemove, {prefix, nick, opponent}), tokens);
    }

    void NoteGiven(const std::string& key, const std::vector<std::string>& given, std::int64_t nowMs,
                   std::int64_t ttlMs) override {
        if (given.empty()) return;
        std::vector<std::string> args{key, std::to_string(nowMs), std::to_string(ttlMs + kKeepMs),
                                      std::to_string(std::max(kGivenRemembered, given.size()))};
        args.insert(args.end(), given.begin(), given.end());
        Run(kGiven, std::move(args));
    }

    bool ConfirmTicket(const std::string& key, const std::string& token, std::int64_t expiresMs) override {
        return Run(kConfirm, {key, token, std::to_string(expiresMs)})->integer == 1;
    }

    void SetReach(const std::string& key, std::uint64_t registration, Reach reach) override {
        Run(kReach, {key, std::to_string(registration), std::to_string(static_cast<int>(reach))});
    }

    bool ClaimRelay(const Entry& a, const RelayTicket& ta, const Entry& b, const RelayTicket& tb, std::int64_t nowMs,
                    std::int64_t cutoffMs) override {
        return Run(kClaim,
                   {a.key, std::to_string(a.registration), TicketFields(ta), b.key, std::to_string(b.registration),
                    TicketFields(tb), std::to_string(nowMs), std::to_string(cutoffMs), std::to_string(kSeatLeaseMs)})
                   ->integer == 1;
    }

    void RenewSeats(const std::vector<std::string>& seats, std::int64_t leaseMs) override {
        if (seats.empty()) return;
        std::vector<std::string> args{std::to_string(leaseMs)};
        args.insert(args.end(), seats.begin(), seats.end());
        Run(kRenew, std::move(args));
    }

    std::size_t Size() override {
        Connection& c = ConnectionForThisThread();
        std::string z = options_.prefix + "waiting";
        Reply r(static_cast<redisReply*>(redisCommand(c.ctx, "ZCARD %b", z.data(), z.size())));
        if (!r) Fail(c, "ZCARD failed");
        return static_cast<std::size_t>(r->integer);
    }

private:
    // The remove script's answer: the count, then the tokens of the tickets that went.
    static int Removed(const Reply& r, std::vector<std::string>* tokens) {
        if (r->type != REDIS_REPLY_ARRAY || r->elements < 1) throw StoreUnavailable("bad reply");
        for (std::size_t i = 1; tokens && i < r->elements; ++i) tokens->push_back(ReplyText(r->element[i]));
        return static_cast<int>(r->element[0]->integer);
    }

    struct Connection {
        redisContext* ctx = nullptr;
        std::chrono::steady_clock::time_point retryAfter{};
    };

    Connection& ConnectionForThisThread() {
        // The connection this thread used last, if it belongs to this store.
        thread_local std::pair<std::uint64_t, Connection*> last{0, nullptr};
        Connection* c = last.first == id_ ? last.second : nullptr;
        if (!c) {
            std::lock_guard lock(mutex_);
            c = &connections_[std::this_thread::get_id()];
            last = {id_, c};
        }
        if (c->ctx) return *c;
        auto now = std::chrono::steady_clock::now();
        if (now < c->retryAfter) throw StoreUnavailable("Redis unreachable");
        timeval tv{options_.timeoutMs / 1000, (options_.timeoutMs % 1000) * 1000};
        redisContext* ctx = redisConnectWithTimeout(options_.host.c_str(), options_.port, tv);
        if (!ctx || ctx->err) {
            std::string why = ctx ? ctx->errstr : "out of memory";
            if (ctx) redisFree(ctx);
            c->retryAfter = now + std::chrono::seconds(1);
            throw StoreUnavailable("cannot connect to Redis at " + options_.host + ":" + std::to_string(options_.port) +
                                   ": " + why);
        }
        redisSetTimeout(ctx, tv);
        c->ctx = ctx;
        return *c;
    }

    [[noreturn]] void Fail(Connection& c, const std::string& why) {
        std::string detail = c.ctx && c.ctx->err ? std::string(": ") + c.ctx->errstr : "";
        if (c.ctx) redisFree(c.ctx);
        c.ctx = nullptr;
        c.retryAfter = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        throw StoreUnavailable(why + detail);
    }

    void LoadScripts(Connection& c) {
        std::lock_guard lock(shaMutex_);
        for (int i = 0; i < kScriptCount; ++i) {
            const std::string script = std::string(kBumpFunction) + kScripts[i];
            Reply r(static_cast<redisReply*>(redisCommand(c.ctx, "SCRIPT LOAD %b", script.data(), script.size())));
            if (!r) Fail(c, "SCRIPT LOAD failed");
            if (r->type != REDIS_REPLY_STRING) {
                throw StoreUnavailable("Redis refused a script: " + ReplyText(r.get()) +
                                       std::string(r->type == REDIS_REPLY_ERROR ? r->str : ""));
            }
            shas_[i] = ReplyText(r.get());
        }
    }

    Reply Run(Script script, std::vector<std::string> args) {
        Connection& c = ConnectionForThisThread();
        char sha[64] = "";  // a SHA-1 in hex: 40 characters
        auto copySha = [&] {
            std::lock_guard lock(shaMutex_);
            sha[shas_[script].copy(sha, sizeof sha - 1)] = '\0';
        };
        copySha();
        std::vector<const char*> argv;
        std::vector<std::size_t> lens;
        argv.reserve(args.size() + 4);
        lens.reserve(args.size() + 4);
        argv = {"EVALSHA", sha, "0", options_.prefix.data()};
        lens = {7, std::strlen(sha), 1, options_.prefix.size()};
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        for (int attempt = 0;; ++attempt) {
            Reply r(static_cast<redisReply*>(
                redisCommandArgv(c.ctx, static_cast<int>(argv.size()), argv.data(), lens.data())));
            if (!r) Fail(c, "Redis command failed");
            if (r->type == REDIS_REPLY_ERROR) {
                // A restarted Redis forgot the scripts: load them again once.
                if (attempt == 0 && std::strncmp(r->str, "NOSCRIPT", 8) == 0) {
                    LoadScripts(c);
                    copySha();
                    lens[1] = std::strlen(sha);
                    continue;
                }
                throw StoreUnavailable(std::string("Redis error: ") + r->str);
            }
            return r;
        }
    }

    static inline std::atomic<std::uint64_t> nextId_{1};
    const std::uint64_t id_ = nextId_.fetch_add(1);  // tells this store from any later one
    RedisOptions options_;
    std::mutex mutex_;
    std::unordered_map<std::thread::id, Connection> connections_;
    std::mutex shaMutex_;
    std::string shas_[kScriptCount];
    // The newest entries as Redis last sent them, with the list's version at that moment; every
    // change to the list (an entry came, went, changed or moved) gives it a new version.
    std::mutex listMutex_;
    std::shared_ptr<const std::vector<Entry>> list_;
    std::string listVersion_;
    std::size_t listScan_ = 0;
};

}  // namespace

std::unique_ptr<WaitingStore> MakeRedisStore(const RedisOptions& options) {
    return std::make_unique<RedisStore>(options);
}

}  // namespace velmora::server
