// Config.h - the service's settings, from command-line options and an optional file.
#pragma once

#include <string>
#include <vector>

namespace velmora::server {

enum class StoreKind { Memory, Redis };
enum class ProbeMode { Off, Announced, All };

struct Config {
    // HTTP
    std::string listen = "127.0.0.1";
    int port = 8080;
    int threads = 0;  // 0: one per two processors (four per processor with Redis)
    int idleTimeoutSeconds = 5;
    int headTimeoutSeconds = 10;     // a request's whole head must arrive within this
    int headLimitBytes = 8192;       // request line plus headers
    int perAddressConnections = 16;  // 0: no limit
    int maxConnections = 4096;
    double rateLimit = 5;  // requests per second per address; 0: off
    double rateBurst = 20;
    std::vector<std::string> trustedProxies = {"127.0.0.1", "::1"};
    std::string logPath = "-";  // "-": standard error; empty: no log

    // Answers
    int expirySeconds = 180;
    int listMax = 20;
    int pauseSeconds = 2;  // the pause between list queries asked of games that take the hint
    int maxWaiting = 100000;  // players on the list at most; more are asked to try again
    int entriesPerAddress = 4;  // players listed from one address (one per port) at most
    int suggestedPort = 2001;
    std::string newestVersion;  // empty: the program's own version
    std::string notice;         // empty: none
    bool noticeBlocking = false;

    // Store
    StoreKind store = StoreKind::Memory;
    std::string redisHost = "127.0.0.1";
    int redisPort = 6379;
    std::string redisPrefix = "velmora:";
    int redisTimeoutMs = 500;

    // Reachability check and relay
    ProbeMode probe = ProbeMode::Announced;
    int probeTimeoutMs = 2000;
    int probeQueue = 1024;
    int relayPort = 8081;        // 0: no relay
    std::string relayListen;     // address the relay binds; empty: the same as listen
    std::string relayHost;       // what players connect to; empty: the relay's own address
    int relayWaitSeconds = 120;  // a ticket's life: how long the first side may wait
    int relayIdleSeconds = 1800;
    long long relayBytesPerPair = 4 << 20;
    int relayPairsPerAddress = 4;
    int relayMaxPairs = 1000;
    int relayBufferBytes = 16384;

    long long ExpiryMs() const { return expirySeconds * 1000LL; }
    bool operator==(const Config&) const = default;
};

// Reads the options (and the file named by --config, whose lines are "name = value" with the
// options' names; command-line options win). Returns false with a message in *error; sets
// *help when --help was given.
bool ParseConfig(int argc, char** argv, Config* config, bool* help, std::string* error);

// Applies one "name value" setting; used for both sources.
bool ApplySetting(Config* config, const std::string& name, const std::string& value, std::string* error);

std::string HelpText(const char* program);

// The relay's host as players are told it: --relay-host, else the address the relay binds.
const std::string& RelayHost(const Config& config);

// Checks values that depend on each other; false with a message.
bool ValidateConfig(const Config& config, std::string* error);

}  // namespace velmora::server
