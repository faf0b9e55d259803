// MemoryStore.cpp - the waiting list kept in this process, guarded by one mutex.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Store.h"

namespace velmora::server {
namespace {

// Keeps the waiting list as a map of slots keyed by entry key, plus three indexes that every
// mutation keeps in step: byTime_ orders keys by last refresh, nicks_ maps a nick to its keys, and
// hosts_ counts entries per address. Every public method takes mutex_ for its whole body. Each
// change that alters what callers would see sets stale_, so Touch rebuilds the shared newest_ list
// only when needed.
class MemoryStore final : public WaitingStore {
public:
    // Sweeps expired entries, then registers or refreshes the caller, then returns a copy of the
    // caller's entry and the shared newest list. The full and addressFull refusals apply only to a
    // key not yet listed, so an entry that is already listed can always refresh.
    TouchResult Touch(const Entry& caller, bool renew, std::int64_t nowMs, std::int64_t ttlMs, std::size_t scan,
                      std::size_t maxEntries, std::size_t maxPerAddress) override {
        std::lock_guard lock(mutex_);
        // Entries last refreshed before nowMs - ttlMs go; with now 100000 and ttl 30000, any score
        // below 70000 is removed. Sweeping first frees room before the capacity checks below.
        Sweep(nowMs - ttlMs);
        TouchResult result;
        auto it = entries_.find(caller.key);
        if (it == entries_.end()) {
            if (entries_.size() >= maxEntries) {
                result.full = true;
                return result;
            }
            // An address missing from hosts_ counts as zero entries.
            auto perHost = hosts_.find(caller.host);
            if (perHost != hosts_.end() && perHost->second >= maxPerAddress) {
                result.addressFull = true;
                return result;
            }
            // The count goes up only after both checks pass, so a refused caller leaves no trace;
            // Erase and Sweep undo it through UncountHost.
            ++hosts_[caller.host];
            Slot slot{caller, nowMs, {}, {}};
            // Reach and ticket are never taken from the caller: only SetReach and ClaimRelay set
            // them.
            slot.entry.reach = Reach::Unknown;
            slot.entry.ticket = {};
            it = entries_.emplace(caller.key, std::move(slot)).first;
            nicks_[caller.nick].insert(caller.key);
            byTime_.insert({nowMs, caller.key});
            result.newRegistration = true;
            stale_ = true;
        } else {
            Entry& e = it->second.entry;
            // On a nick change the key moves from the old nick's set to the new one, so RemoveOwn
            // and RemovePair find it under the nick now in use.
            if (e.nick != caller.nick) {
                UnindexNick(e.nick, e.key);
                nicks_[caller.nick].insert(caller.key);
            }
            if (e.nick != caller.nick || e.compat != caller.compat || e.localAddr != caller.localAddr ||
                e.relayCapable != caller.relayCapable) {
                e.nick = caller.nick;
                e.compat = caller.compat;
                e.localAddr = caller.localAddr;
                e.relayCapable = caller.relayCapable;
                stale_ = true;
            }
            // Renewing takes the caller's registration and forgets the reach. A later SetReach
            // carrying the old registration then no longer matches and is ignored.
            if (renew) {
                e.registration = caller.registration;
                e.reach = Reach::Unknown;
                result.newRegistration = true;
                stale_ = true;
            }
            // A refresh of the newest entry that stays the newest leaves the order as it was.
            const bool wasNewest = byTime_.rbegin()->second == caller.key;
            auto node = byTime_.extract({it->second.score, caller.key});
            node.value().first = nowMs;
            byTime_.insert(std::move(node));
            it->second.score = nowMs;
            // The cached list is reused only when an entry that was newest is still newest after
            // the move.
            if (!wasNewest || byTime_.rbegin()->second != caller.key) stale_ = true;
        }
        result.self = it->second.entry;
        // Rebuilds when something changed, when nothing was built yet, or when this caller asks
        // for a different scan length.
        if (stale_ || !newest_ || newestScan_ != scan) {
            // The caller's own entry may be among them, so one more than `scan` is kept.
            auto list = std::make_shared<std::vector<Entry>>();
            list->reserve(std::min(scan + 1, byTime_.size()));
            // Walks newest first and stops at scan + 1 entries; with scan 2 at most 3 are copied.
            for (auto r = byTime_.rbegin(); r != byTime_.rend() && list->size() <= scan; ++r) {
                // Every key in byTime_ is also in entries_, so at() does not throw here.
                list->push_back(entries_.at(r->second).entry);
            }
            newest_ = std::move(list);
            newestScan_ = scan;
            stale_ = false;
        }
        // Callers share one immutable vector. A later rebuild swaps in a new vector and leaves the
        // old one alive for whoever still holds it.
        result.newest = newest_;
        return result;
    }

    // Removes the nick's entries from this host and returns how many went. Relay tokens of the
    // removed entries are appended to tokens.
    int RemoveOwn(const std::string& host, const std::string& nick, std::vector<std::string>* tokens) override {
        std::lock_guard lock(mutex_);
        // The keys are copied out first because Erase changes the nicks_ set they came from.
        const std::vector<std::string> doomed = Listed(nick, host);
        for (const auto& key : doomed) Erase(key, tokens);
        return static_cast<int>(doomed.size());
    }

    // Removes the caller's own entries and any of the opponent's entries, from any host, that the
    // service had put together with one of them.
    int RemovePair(const std::string& host, const std::string& nick, const std::string& opponent,
                   std::vector<std::string>* tokens) override {
        std::lock_guard lock(mutex_);
        std::vector<std::string> doomed = Listed(nick, host);
        if (!opponent.empty()) {
            // Only the caller's own entries, the first `own` ones, are tested for pairing, not
            // opponent entries added on the way.
            const std::size_t own = doomed.size();
            for (const auto& key : Listed(opponent, {})) {
                // Skips a key already chosen, as when the opponent's nick matches the caller's and
                // the entry is from the same host.
                if (std::find(doomed.begin(), doomed.end(), key) != doomed.end()) continue;
                for (std::size_t i = 0; i < own; ++i) {
                    if (Paired(doomed[i], key)) {
                        doomed.push_back(key);
                        break;
                    }
                }
            }
        }
        // Erasing waits until all pairings are checked, because Paired reads both slots with at()
        // and would throw for one already erased.
        for (const auto& key : doomed) Erase(key, tokens);
        return static_cast<int>(doomed.size());
    }

    // Records which keys were handed to `key` in list answers; an unknown key is ignored.
    void NoteGiven(const std::string& key, const std::vector<std::string>& given, std::int64_t,
                   std::int64_t) override {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end()) return;
        Slot& slot = it->second;
        for (const auto& g : given) {
            // Only the newer generation is checked, so a key remembered only in givenBefore is
            // inserted into given again.
            if (slot.given.contains(g)) continue;
            if (slot.given.size() >= kGivenRemembered) {
                // The newer half stays whole: at least the last kGivenRemembered are known.
                slot.givenBefore = std::move(slot.given);
                slot.given.clear();
            }
            slot.given.insert(g);
        }
    }

    // The token must equal the entry's current ticket token; an empty token is refused so it
    // cannot match an entry that holds no ticket. The expiry is copied to the partner only when
    // the partner's ticket points back to this key.
    bool ConfirmTicket(const std::string& key, const std::string& token, std::int64_t expiresMs) override {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end() || token.empty() || it->second.entry.ticket.token != token) return false;
        RelayTicket& mine = it->second.entry.ticket;
        mine.expiresMs = expiresMs;
        auto partner = entries_.find(mine.partner);
        if (partner != entries_.end() && partner->second.entry.ticket.partner == key) {
            partner->second.entry.ticket.expiresMs = expiresMs;
        }
        stale_ = true;
        return true;
    }

    // A result for an older registration, or one that changes nothing, leaves the list untouched.
    void SetReach(const std::string& key, std::uint64_t registration, Reach reach) override {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it != entries_.end() && it->second.entry.registration == registration && it->second.entry.reach != reach) {
            it->second.entry.reach = reach;
            stale_ = true;
        }
    }

    // Seats two entries on the relay only if both exist, are distinct, refreshed at or after
    // cutoffMs, hold no ticket live at nowMs, and still carry the registrations given. All the
    // checks and both writes happen under one lock, so one entry cannot be seated by two claims at
    // once.
    bool ClaimRelay(const Entry& a, const RelayTicket& ta, const Entry& b, const RelayTicket& tb, std::int64_t nowMs,
                    std::int64_t cutoffMs) override {
        std::lock_guard lock(mutex_);
        auto ia = entries_.find(a.key);
        auto ib = entries_.find(b.key);
        // ia == ib when a and b have the same key.
        if (ia == entries_.end() || ib == entries_.end() || ia == ib) return false;
        for (auto* slot : {&ia->second, &ib->second}) {
            if (slot->score < cutoffMs || slot->entry.ticket.LiveAt(nowMs)) return false;
        }
        if (ia->second.entry.registration != a.registration || ib->second.entry.registration != b.registration) {
            return false;
        }
        ia->second.entry.ticket = ta;
        ib->second.entry.ticket = tb;
        stale_ = true;
        return true;
    }

    std::size_t Size() override {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    struct Slot {
        Entry entry;
        std::int64_t score = 0;  // time of the last refresh
        // Entries given to this one in list answers: the newest ones, and the ones before them.
        std::unordered_set<std::string> given, givenBefore;

        // Looks in both generations, so a key rotated out of given is still known until the next
        // rotation.
        bool WasGiven(const std::string& key) const { return given.contains(key) || givenBefore.contains(key); }
    };

    // The listed entries of `nick`, only those from `host` unless it is empty.
    std::vector<std::string> Listed(const std::string& nick, const std::string& host) const {
        std::vector<std::string> keys;
        auto n = nicks_.find(nick);
        if (n == nicks_.end()) return keys;
        for (const auto& key : n->second) {
            // An empty host matches every address.
            if (host.empty() || entries_.at(key).entry.host == host) keys.push_back(key);
        }
        return keys;
    }

    // Whether the service put `a` and `b` together: in a list answer either way, or on the relay.
    bool Paired(const std::string& a, const std::string& b) const {
        // The test holds in either direction; both keys must be listed, or at() throws.
        const Slot& sa = entries_.at(a);
        const Slot& sb = entries_.at(b);
        return sa.WasGiven(b) || sb.WasGiven(a) || sa.entry.ticket.partner == b || sb.entry.ticket.partner == a;
    }

    // An unknown key is a no-op. Unseat runs first, while the entry's ticket is still intact, and
    // byTime_ is erased by the slot's stored score.
    void Erase(const std::string& key, std::vector<std::string>* tokens) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return;
        Unseat(it->second.entry, tokens);
        byTime_.erase({it->second.score, key});
        UnindexNick(it->second.entry.nick, key);
        UncountHost(it->second.entry.host);
        entries_.erase(it);
        stale_ = true;
    }

    // byTime_ is ascending by score, so the oldest entry comes first and the loop stops at the
    // first one not older than cutoffMs. Tokens of expired entries are not collected.
    void Sweep(std::int64_t cutoffMs) {
        while (!byTime_.empty() && byTime_.begin()->first < cutoffMs) {
            // The key is copied because the set element it came from is erased on the next line.
            auto key = byTime_.begin()->second;
            byTime_.erase(byTime_.begin());
            auto it = entries_.find(key);
            Unseat(it->second.entry, nullptr);
            UnindexNick(it->second.entry.nick, key);
            UncountHost(it->second.entry.host);
            entries_.erase(it);
            stale_ = true;
        }
    }

    // An entry that goes ends its pairing: its partner no longer holds a seat either.
    void Unseat(const Entry& leaving, std::vector<std::string>* tokens) {
        if (leaving.ticket.token.empty()) return;
        if (tokens) tokens->push_back(leaving.ticket.token);
        auto partner = entries_.find(leaving.ticket.partner);
        // Only a partner whose ticket points back is cleared. The partner stays listed and loses
        // only its ticket.
        if (partner != entries_.end() && partner->second.entry.ticket.partner == leaving.key) {
            partner->second.entry.ticket = {};
            stale_ = true;
        }
    }

    void UnindexNick(const std::string& nick, const std::string& key) {
        auto n = nicks_.find(nick);
        if (n == nicks_.end()) return;
        n->second.erase(key);
        // Empty sets are dropped, so nicks_ holds only nicks with at least one entry.
        if (n->second.empty()) nicks_.erase(n);
    }

    void UncountHost(const std::string& host) {
        auto h = hosts_.find(host);
        // The count is dropped at zero, so hosts_ holds only addresses with entries.
        if (h != hosts_.end() && --h->second == 0) hosts_.erase(h);
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Slot> entries_;
    // Two entries refreshed in the same millisecond are ordered by key.
    std::set<std::pair<std::int64_t, std::string>> byTime_;
    std::unordered_map<std::string, std::unordered_set<std::string>> nicks_;
    std::unordered_map<std::string, std::size_t> hosts_;  // listed entries per address
    // The newest entries as last handed out; rebuilt only after the list changed (an entry came,
    // went, changed or moved), so that the same list is not copied again for every caller.
    std::shared_ptr<const std::vector<Entry>> newest_;
    // The scan length newest_ was built for; a caller asking for another length forces a rebuild.
    std::size_t newestScan_ = 0;
    bool stale_ = true;
};

}  // namespace

std::unique_ptr<WaitingStore> MakeMemoryStore() { return std::make_unique<MemoryStore>(); }

}  // namespace velmora::server
