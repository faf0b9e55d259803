// Config.cpp - option parsing, the settings file and the help text.
#include "Config.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "Protocol.h"

namespace velmora::server {
namespace {

// Parses the whole text as a base-10 integer within lo..hi inclusive. from_chars takes no leading
// space or '+', so "80x" stops at 'x' and fails the end check, and a value too large for long long
// sets ec and fails too.
bool ToInt(const std::string& text, long long lo, long long hi, long long* out) {
    long long v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// stod skips leading whitespace and takes forms such as "1e3". The used-count check rejects
// trailing text ("5/s"), and the exceptions stod throws when nothing converts or the value
// overflows become false. *out is written only on success.
bool ToDouble(const std::string& text, double lo, double hi, double* out) {
    try {
        std::size_t used = 0;
        double v = std::stod(text, &used);
        if (used != text.size() || v < lo || v > hi) return false;
        *out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Only these exact lowercase spellings count, so "Yes" or "TRUE" is an error. The comma
// expressions store the value and then return true.
bool ToBool(const std::string& text, bool* out) {
    if (text == "1" || text == "true" || text == "yes" || text == "on") return *out = true, true;
    if (text == "0" || text == "false" || text == "no" || text == "off") return *out = false, true;
    return false;
}

// Strips spaces, tabs and carriage returns at both ends, so a settings file with CRLF endings
// parses like one with LF. An all-blank string gives "", e.g. " a b \r" becomes "a b".
std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Options that take no value on the command line; ParseConfig gives them "yes".
// "--notice-blocking=no" still works through the '=' form.
bool IsFlag(const std::string& name) { return name == "help" || name == "notice-blocking"; }

}  // namespace

// Compares the name against each known option in turn and stores into the matching field. A
// repeated name simply overwrites the field, so the last value applied wins. Any other name is an
// error naming the option.
bool ApplySetting(Config* c, const std::string& name, const std::string& value, std::string* error) {
    long long n = 0;
    // Checks the range before the cast, and every bound passed fits its field's type, so the cast
    // keeps the value. n is shared with the enclosing function. The field is untouched on failure.
    auto integer = [&](long long lo, long long hi, auto* field) {
        if (!ToInt(value, lo, hi, &n)) {
            *error = "--" + name + ": expected a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", got \"" + value + "\"";
            return false;
        }
        *field = static_cast<std::remove_pointer_t<decltype(field)>>(n);
        return true;
    };
    auto real = [&](double lo, double hi, double* field) {
        if (!ToDouble(value, lo, hi, field)) {
            *error = "--" + name + ": expected a number, got \"" + value + "\"";
            return false;
        }
        return true;
    };
    if (name == "listen") {
        // Host names are refused here; only a literal address can be bound.
        if (!IsIpLiteral(value)) return *error = "--listen: expected an IP address", false;
        c->listen = value;
        return true;
    }
    // 0 is accepted and means the system picks a free port.
    if (name == "port") return integer(0, 65535, &c->port);
    if (name == "threads") return integer(0, 256, &c->threads);
    if (name == "idle-timeout") return integer(1, 3600, &c->idleTimeoutSeconds);
    if (name == "head-timeout") return integer(1, 3600, &c->headTimeoutSeconds);
    if (name == "head-limit") return integer(1024, 1 << 20, &c->headLimitBytes);
    if (name == "per-address-connections") return integer(0, 100000, &c->perAddressConnections);
    if (name == "max-connections") return integer(1, 1000000, &c->maxConnections);
    if (name == "rate-limit") return real(0, 1e9, &c->rateLimit);
    if (name == "rate-burst") return real(1, 1e9, &c->rateBurst);
    // Clears first, so the value replaces the default list instead of adding to it. "none", and
    // also an empty value (which yields no items), leaves the list empty. A trailing comma adds no
    // item, because getline fails at the end of the stream.
    if (name == "trusted-proxy") {
        c->trustedProxies.clear();
        if (value == "none") return true;
        std::stringstream in(value);
        std::string item;
        while (std::getline(in, item, ',')) {
            item = Trim(item);
            if (!IsIpLiteral(item)) return *error = "--trusted-proxy: not an IP address: " + item, false;
            c->trustedProxies.push_back(item);
        }
        return true;
    }
    // Any text is taken, including "-" for standard error and "" for no log.
    if (name == "log") return c->logPath = value, true;
    if (name == "expiry") return integer(1, 86400, &c->expirySeconds);
    if (name == "pause") return integer(1, 60, &c->pauseSeconds);
    if (name == "list-max") return integer(1, 200, &c->listMax);
    if (name == "max-waiting") return integer(1, 100000000, &c->maxWaiting);
    if (name == "entries-per-address") return integer(1, 100000, &c->entriesPerAddress);
    if (name == "suggested-port") return integer(1, 65535, &c->suggestedPort);
    if (name == "newest-version") {
        // Checks only the length (1 to 20) and the characters used, not where the dots fall.
        bool ok = !value.empty() && value.size() <= 20 && value.find_first_not_of("0123456789.") == std::string::npos;
        if (!ok) return *error = "--newest-version: expected digits and dots, e.g. 5.8.6", false;
        c->newestVersion = value;
        return true;
    }
    if (name == "notice") return c->notice = value, true;
    if (name == "notice-blocking") {
        // ToBool leaves the field unchanged when the text is not a known spelling.
        if (!ToBool(value, &c->noticeBlocking)) return *error = "--notice-blocking: yes or no", false;
        return true;
    }
    if (name == "store") {
        if (value == "memory") return c->store = StoreKind::Memory, true;
        if (value == "redis") return c->store = StoreKind::Redis, true;
        return *error = "--store: memory or redis", false;
    }
    if (name == "redis-host") return c->redisHost = value, true;
    if (name == "redis-port") return integer(1, 65535, &c->redisPort);
    if (name == "redis-prefix") return c->redisPrefix = value, true;
    if (name == "redis-timeout") return integer(10, 60000, &c->redisTimeoutMs);
    if (name == "probe") {
        if (value == "off") return c->probe = ProbeMode::Off, true;
        if (value == "announced") return c->probe = ProbeMode::Announced, true;
        if (value == "all") return c->probe = ProbeMode::All, true;
        return *error = "--probe: off, announced or all", false;
    }
    if (name == "probe-timeout") return integer(100, 30000, &c->probeTimeoutMs);
    if (name == "probe-queue") return integer(1, 1000000, &c->probeQueue);
    if (name == "relay-port") return integer(0, 65535, &c->relayPort);
    if (name == "relay-host") return c->relayHost = value, true;
    if (name == "relay-listen") {
        if (!IsIpLiteral(value)) return *error = "--relay-listen: expected an IP address", false;
        c->relayListen = value;
        return true;
    }
    if (name == "relay-wait") return integer(5, 3600, &c->relayWaitSeconds);
    if (name == "relay-idle") return integer(5, 86400, &c->relayIdleSeconds);
    // 1LL keeps the shift in long long; this bound needs the field's long long type.
    if (name == "relay-bytes") return integer(1024, 1LL << 40, &c->relayBytesPerPair);
    if (name == "relay-pairs-per-address") return integer(1, 100000, &c->relayPairsPerAddress);
    if (name == "relay-max-pairs") return integer(1, 1000000, &c->relayMaxPairs);
    if (name == "relay-buffer") return integer(512, 1 << 24, &c->relayBufferBytes);
    *error = "unknown option --" + name + " (see --help)";
    return false;
}

const std::string& RelayHost(const Config& c) {
    if (!c.relayHost.empty()) return c.relayHost;
    return c.relayListen.empty() ? c.listen : c.relayListen;
}

// Runs after both sources are applied, because these checks depend on several settings together.
bool ValidateConfig(const Config& c, std::string* error) {
    if (!c.notice.empty()) {
        const auto& t = c.notice;
        // The non-empty check above makes front() and back() valid. "*hi" and "a**b" are rejected,
        // while "a*b" passes.
        if (t.find("**") != std::string::npos || t.front() == '*' || t.back() == '*') {
            return *error = "--notice must not hold \"**\" nor begin or end with \"*\"", false;
        }
        for (unsigned char ch : t) {
            // Bytes below 0x20, tab and newline included, are rejected. Reading through unsigned
            // char lets bytes of 0x80 and above pass instead of going negative.
            if (ch < 0x20) return *error = "--notice: use \";\" for a line break", false;
        }
    }
    // Only the explicit setting is checked here; a derived host comes from the address settings,
    // which ApplySetting already limits to IP literals.
    if (c.relayHost.find_first_of(" \t\r\n*") != std::string::npos) {
        return *error = "--relay-host: a host name or address", false;
    }
    const std::string& relayHost = RelayHost(c);
    // The wildcard check applies only when the relay is on. For example, listen "::" with
    // relay-port 8081 and no relay-host fails, since players cannot connect to "::".
    if (c.relayPort != 0 && (relayHost == "0.0.0.0" || relayHost == "::")) {
        return *error = "--relay-host: needed when the relay listens on every address (the address players connect to)",
               false;
    }
    return true;
}

// Collects the command line first, applies the settings file on top of *config's current values,
// then the collected options, then validates. This order lets the command line override the file
// even when --config comes last.
bool ParseConfig(int argc, char** argv, Config* config, bool* help, std::string* error) {
    *help = false;
    std::vector<std::pair<std::string, std::string>> options;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Only "-h" is mapped; any other argument not starting with "--" is an error.
        if (arg == "-h") arg = "--help";
        if (arg.rfind("--", 0) != 0) return *error = "unexpected argument: " + arg, false;
        std::string name = arg.substr(2), value;
        // The "--name=value" form allows an empty value, e.g. "--log=" for no log. Without '=',
        // the next argument is taken as the value even when it begins with "--", so "--log --port"
        // sets the log path to "--port".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        } else if (IsFlag(name)) {
            value = "yes";
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return *error = "--" + name + " needs a value", false;
        }
        // Returns at once: later arguments are not checked, and the file is neither read nor
        // validated.
        if (name == "help") {
            *help = true;
            return true;
        }
        // Only the last --config is kept. It never reaches ApplySetting, so a "config" line inside
        // the file is an unknown option.
        if (name == "config") {
            file = value;
        } else {
            options.emplace_back(name, value);
        }
    }
    if (!file.empty()) {
        std::ifstream in(file);
        if (!in) return *error = "cannot read the settings file " + file, false;
        std::string line;
        // Counts every line, including blank and comment lines, so that error messages point at
        // the right line of the file.
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            line = Trim(line);
            if (line.empty() || line[0] == '#') continue;
            // Splits at the first '=', so the value may hold more, e.g. "notice = a=b" sets the
            // notice to "a=b". Flags need a value here as well ("notice-blocking = yes").
            auto eq = line.find('=');
            if (eq == std::string::npos) {
                return *error = file + ":" + std::to_string(number) + ": expected name = value", false;
            }
            std::string message;
            if (!ApplySetting(config, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), &message)) {
                return *error = file + ":" + std::to_string(number) + ": " + message, false;
            }
        }
    }
    // Applied after the file, so a command-line option overwrites the same setting from the file.
    for (const auto& [name, value] : options) {
        if (!ApplySetting(config, name, value, error)) return false;
    }
    // Validates only once both sources are applied.
    return ValidateConfig(*config, error);
}

std::string HelpText(const char* program) {
    std::string p = program;
    // The program name is placed in the usage line; the rest is a raw string literal, so its
    // quotes and backslashes appear as written.
    return "Usage: " + p + R"( [options]

The matchmaking service of Velmora: keeps the list of players waiting for an online game
and answers the game's queries on http://LISTEN:PORT/html/listarusuarios.php.

  --config FILE              read settings from FILE ("name = value" lines, names as below)
  --listen ADDRESS           address to bind (default 127.0.0.1; 0.0.0.0 or :: for all)
  --port N                   HTTP port (default 8080; 0 picks a free port)
  --threads N                worker threads (default: one per two processors; four per
                             processor with --store redis)
  --log FILE                 request log, one line per request ("-" = standard error,
                             the default; "" = none)

Answers:
  --expiry SECONDS           a waiting player who stops refreshing leaves the list (180)
  --pause SECONDS            pause between list queries asked of games that send pausa=1 (2)
  --list-max N               players offered in one list answer (20)
  --max-waiting N            players on the list at most; a newcomer beyond is asked to try
                             again (100000)
  --entries-per-address N    players listed from one address at most (each game on its own
                             port); a newcomer beyond is asked to try again (4)
  --suggested-port N         port suggested in the greeting (2001)
  --newest-version X.Y.Z     newest version of the game (default: this build's own)
  --notice TEXT              notice shown by the game after the greeting (";" = new line)
  --notice-blocking          the notice closes the game's search window

Limits:
  --rate-limit R             requests per second per client address (5; 0 = off)
  --rate-burst B             requests allowed at once after a quiet spell (20)
  --per-address-connections N  open connections per client address (16; 0 = off)
  --max-connections N        open connections in all (4096)
  --idle-timeout SECONDS     close a connection idle this long (5)
  --head-timeout SECONDS     close a connection whose request line and headers take longer
                             than this to arrive, counted from the connection or from the
                             previous answer (10)
  --head-limit BYTES         largest request line plus headers (8192)
  --trusted-proxy A[,B...]   proxies whose X-Real-IP / X-Forwarded-For give the client's
                             address (default 127.0.0.1,::1; "none" trusts nobody)

Store:
  --store memory|redis       where the list lives (memory)
  --redis-host HOST          (127.0.0.1)
  --redis-port N             (6379)
  --redis-prefix TEXT        key prefix, so that several lists can share one Redis (velmora:)
  --redis-timeout MS         connect and command time-out (500)

Reachability check and relay:
  --probe off|announced|all  connect back to a registering player's port to see whether it
                             can be reached (players who can be reached are listed first,
                             and only players who cannot are paired through the relay);
                             "announced": only players whose game says it understands the
                             check (relay=1) (announced)
  --probe-timeout MS         (2000)
  --probe-queue N            checks waiting to be made at most; a player registering beyond
                             is listed without one (1024)
  --relay-port N             TCP port of the relay for players nobody can reach (8081; 0 = off)
  --relay-listen ADDRESS     address the relay binds (default: as --listen)
  --relay-host HOST          address the players are told to connect to for the relay
                             (default: the address the relay binds; needed when that is
                             0.0.0.0 or ::)
  --relay-wait SECONDS       how long a relay ticket stays valid (120)
  --relay-idle SECONDS       close a relayed game silent this long (1800)
  --relay-bytes N            bytes one relayed game may carry (4194304)
  --relay-pairs-per-address N  relayed games per client address (4)
  --relay-max-pairs N        relayed games in all (1000)
  --relay-buffer BYTES       buffered bytes per direction of a relayed game (16384)

  --help                     this text
)";
}

}  // namespace velmora::server
