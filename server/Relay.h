// Relay.h - pairs two players that cannot accept connections: each connects to the relay port
// with a one-time token, and once both tokens of a pair have arrived the relay answers "OK\n"
// to both and copies the two TCP streams into each other byte for byte.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace velmora::server {

struct RelayLimits {
    int waitSeconds = 120;   // a pair's tokens are valid this long
    int idleSeconds = 1800;  // a spliced pair silent this long is closed
    long long bytesPerPair = 4 << 20;
    int pairsPerAddress = 4;  // pending or running pairs an address takes part in
    int maxPairs = 1000;
    int bufferBytes = 16384;  // bytes held per direction when the reader is slower
};

class Relay {
public:
    explicit Relay(RelayLimits limits);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Binds and starts the relay thread; port 0 picks a free port.
    bool Start(const std::string& listen, int port, std::string* error);
    int Port() const { return port_; }

    struct Tokens {
        std::string accepting;   // for the side that waits for the opening message
        std::string connecting;  // for the side that sends it
    };
    // A new pair for two players at these addresses, whose tokens stay valid for `holdMs`
    // (0: the configured wait); nullopt when a limit says no.
    std::optional<Tokens> Mint(const std::string& hostA, const std::string& hostB, std::int64_t holdMs = 0);
    // Drops a pair that was minted but could not be handed out.
    void Forget(const Tokens& tokens);
    // The tokens of the pair holding `token`, not yet joined, stay valid `holdMs` from now.
    void Hold(const std::string& token, std::int64_t holdMs);
    // Ends the pair holding `token` unless it already carries a game: a side waiting for its
    // partner is closed.
    void Drop(const std::string& token);

    // The tokens of every pair not yet ended, waiting or carrying a game, used or not.
    std::vector<std::string> OpenTokens();

    struct Stats {
        std::size_t pairs = 0;    // pending or running
        std::size_t spliced = 0;  // running
        std::uint64_t bytes = 0;  // carried since the start, both directions
    };
    Stats Snapshot();

    static constexpr std::size_t kTokenChars = 32;
    // After a game ended, a player may connect again and send its token followed by "?\n": the
    // relay answers "Saiu\n" when the other player closed its connection, and closes without a
    // word when the relay ended the pair itself (idle, byte limit) or does not know the token.
    // The answer is kept this long after the end.
    static constexpr std::int64_t kEndAnswerMs = 60000;
    static constexpr std::string_view kOtherLeft = "Saiu\n";

private:
    struct Side {
        int fd = -1;
        std::string pending;  // bytes read from this side, not yet written to the other
        bool eof = false;
        std::uint32_t mask = 0;  // events asked of epoll
    };
    struct Pair {
        std::string token[2];
        std::string host[2];
        Side side[2];
        bool spliced = false;
        std::int64_t deadline = 0;  // of the tokens, until spliced
        std::int64_t lastActive = 0;
        long long bytes = 0;
    };
    struct Pending {
        std::string address;
        std::string head;
        std::int64_t deadline = 0;
    };
    struct TokenRef {
        std::uint64_t pair;
        int side;
    };

    void Run();
    void Accept();
    void OnPending(int fd);
    void OnSide(std::uint64_t id, int index, std::uint32_t events);
    bool Flush(Pair& pair, int from);  // false: the other side failed
    void UpdateInterest(Pair& pair);
    // leftSide: the side whose connection ended the game (it closed, reset or failed), or -1
    // when the relay itself ends the pair.
    void ClosePair(std::uint64_t id, int leftSide = -1);
    void AnswerEndQuery(int fd, const std::string& token);
    void ClosePending(int fd);
    void Sweep();

    RelayLimits limits_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    bool stop_ = false;
    std::thread thread_;

    std::mutex mutex_;  // guards everything below; the relay thread and Mint/Forget share it
    std::uint64_t nextPair_ = 1;
    std::uint64_t bytes_ = 0;
    std::unordered_map<std::uint64_t, Pair> pairs_;
    std::unordered_map<std::string, TokenRef> tokens_;
    std::unordered_map<std::string, int> pairsPerAddress_;
    std::unordered_map<int, Pending> pending_;
    std::unordered_map<int, TokenRef> sides_;  // fd -> its pair and side
    // Tokens of players whose partner left a running game -> until when that is told.
    std::unordered_map<std::string, std::int64_t> partnerLeft_;
};

}  // namespace velmora::server
