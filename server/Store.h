// Store.h - the list of waiting players, behind one interface with two implementations:
// in memory (one process) and Redis (several processes sharing one list).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::server {

// What the service learned by connecting back to a waiting player's listening port.
enum class Reach : std::uint8_t { Unknown = 0, Reachable = 1, Unreachable = 2 };

// A seat on the relay handed to one waiting player: where to connect, with which one-time
// token, and which side of the game to take. Empty token: none.
struct RelayTicket {
    std::string token;
    std::string role;  // "Servidor" (waits for the opening message) or "Cliente" (sends it)
    std::string host;  // relay address the player connects to
    int port = 0;
    std::int64_t expiresMs = 0;
    std::string partner;  // the listed address of the other player of the pair

    bool LiveAt(std::int64_t nowMs) const { return !token.empty() && expiresMs > nowMs; }
};

struct Entry {
    std::string key;   // the address as listed, "host:port"; unique on the list
    std::string host;  // the caller's address as the service saw it
    int port = 0;      // the port the caller listens on
    std::string nick;
    std::string compat;     // the caller's compatibility level; only equal levels meet
    std::string localAddr;  // LAN address the caller announced, offered to its neighbours only
    bool relayCapable = false;
    // Changed by the store, kept across refreshes of one registration:
    std::uint64_t registration = 0;  // a new number for every registration
    Reach reach = Reach::Unknown;
    RelayTicket ticket;
};

struct TouchResult {
    bool full = false;             // the caller was not listed and the list is full: not added
    bool addressFull = false;      // the caller was not listed and its address holds its share
    bool newRegistration = false;  // the caller was not on the list, or renewed its registration
    Entry self;                    // the caller's entry as stored now
    // Waiting players, the most recently refreshed first: up to `scan` others, and possibly the
    // caller's own entry among them (skip it by key). Never changed once handed out, so that a
    // store can hand the same list to every caller until it changes.
    std::shared_ptr<const std::vector<Entry>> newest;
};

// Thrown when the store cannot be reached; the service then asks the caller to try again.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How many of the entries last given to a player in list answers are remembered (at least).
inline constexpr std::size_t kGivenRemembered = 64;

// A relay seat on a store shared by several processes lasts only while the process that can
// join its pair renews it: at most this long after its last renewal (about every second).
inline constexpr std::int64_t kSeatLeaseMs = 4000;

class WaitingStore {
public:
    virtual ~WaitingStore() = default;

    // Puts the caller on the list or refreshes its entry (score: nowMs), drops every entry not
    // refreshed since nowMs - ttlMs, and returns up to `scan` other entries, newest first
    // (TouchResult::newest).
    // renew starts a new registration (caller.registration) with the reach unknown again; a
    // caller that was not on the list starts one too. A live relay ticket survives both.
    // A caller not yet listed is refused (full) when `maxEntries` are listed already, and
    // (addressFull) when `maxPerAddress` entries of its host are listed already.
    virtual TouchResult Touch(const Entry& caller, bool renew, std::int64_t nowMs, std::int64_t ttlMs, std::size_t scan,
                              std::size_t maxEntries, std::size_t maxPerAddress) = 0;

    // Removes the entries of `nick` listed from `host`. Returns how many went. A removed entry
    // that held a relay ticket ends its pairing: the partner's ticket goes too, and the removed
    // ticket's token is added to `tokens` (when given) so that the relay can drop the pair.
    // The same holds for an entry that expires.
    virtual int RemoveOwn(const std::string& host, const std::string& nick,
                          std::vector<std::string>* tokens = nullptr) = 0;

    // The game is on between the caller (`nick` from `host`) and `opponent`: removes the caller's
    // entries as RemoveOwn does, and those entries of `opponent` that the service itself put
    // together with one of them: given to it, or it given to them, in a list answer (see
    // NoteGiven), or paired with it on the relay. Any other player of that name stays listed.
    virtual int RemovePair(const std::string& host, const std::string& nick, const std::string& opponent,
                           std::vector<std::string>* tokens = nullptr) = 0;

    // `key` was just given `given` in a list answer. Each entry remembers at least the last
    // kGivenRemembered entries it was given, for as long as it stays listed.
    virtual void NoteGiven(const std::string& key, const std::vector<std::string>& given, std::int64_t nowMs,
                           std::int64_t ttlMs) = 0;

    // The holder of `key` has been told its ticket `token`: both tickets of the pair now expire
    // at `expiresMs`. False when `key` no longer holds that ticket.
    virtual bool ConfirmTicket(const std::string& key, const std::string& token, std::int64_t expiresMs) = 0;

    // Records a probe's result, if `key` still holds that registration.
    virtual void SetReach(const std::string& key, std::uint64_t registration, Reach reach) = 0;

    // Hands both tickets out at once, only if both entries are still listed (refreshed after
    // cutoffMs), neither holds a live ticket, and their registrations are the ones given.
    virtual bool ClaimRelay(const Entry& a, const RelayTicket& ta, const Entry& b, const RelayTicket& tb,
                            std::int64_t nowMs, std::int64_t cutoffMs) = 0;

    // The seats `seats` ("address\ttoken"), handed out by this process, stay good `leaseMs`
    // more; a seat not renewed is taken back from both players of its pair. Only stores shared
    // by several processes need this; a store in memory dies with its relay.
    virtual void RenewSeats(const std::vector<std::string>& /*seats*/, std::int64_t /*leaseMs*/) {}

    // Number of listed entries (not yet swept); for tests and the log.
    virtual std::size_t Size() = 0;
};

std::unique_ptr<WaitingStore> MakeMemoryStore();

struct RedisOptions {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string prefix = "velmora:";
    int timeoutMs = 500;
};
std::unique_ptr<WaitingStore> MakeRedisStore(const RedisOptions& options);

}  // namespace velmora::server
