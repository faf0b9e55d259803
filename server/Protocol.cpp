// Protocol.cpp - reading matchmaking queries and writing their answers.
#include "Protocol.h"

#include <arpa/inet.h>

#include <charconv>

namespace velmora::server {
namespace {

// Flags bytes below 0x20 and 0x7f; bytes from 0x80 up, as in UTF-8 text, pass.
bool HasControl(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// "5.8.6": digits and dots, starting and ending with a digit.
bool ValidVersion(std::string_view text) {
    // "5.8.6" passes, while ".5", "5." and anything longer than 20 bytes fail; dots in the middle
    // are not checked further, so "5..6" also passes.
    if (text.empty() || text.size() > 20) return false;
    if (text.front() == '.' || text.back() == '.') return false;
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '.') return false;
    }
    return true;
}

}  // namespace

// Declared ahead so ParseRequest can call it; it is defined below.
template <class Lookup>
std::variant<Request, std::string> ParseFields(Lookup& lookup);

std::string_view ActionName(Action action) {
    switch (action) {
    case Action::Greeting: return "greeting";
    case Action::Register: return "register";
    case Action::Refresh: return "refresh";
    case Action::Renew: return "renew";
    case Action::Leave: return "leave";
    case Action::Connected: return "connected";
    case Action::OwnAddress: return "getip";
    }
    // Reached only for a value outside the listed actions.
    return "?";
}

bool ValidNick(std::string_view nick) {
    // For example "a*b" passes, while "*ab", "ab*" and "a**b" fail.
    if (nick.empty() || nick.size() > kMaxNickBytes || HasControl(nick)) return false;
    if (nick.find("**") != std::string_view::npos) return false;
    return nick.front() != '*' && nick.back() != '*';
}

std::optional<int> ParsePort(std::string_view text) {
    // At most five digits, so the value always fits in an int. "00080" gives 80, while "0" and
    // "65536" fail the range check.
    if (!AllDigits(text) || text.size() > 5) return std::nullopt;
    int port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

// 45 bytes is the longest IPv6 text form, one with an IPv4 tail.
bool IsIpLiteral(std::string_view text) {
    // The conversion below reads up to a NUL: a value with one would pass on its first part.
    if (text.empty() || text.size() > 45 || HasControl(text)) return false;
    // Copied to get the terminating NUL that inet_pton needs.
    std::string s(text);
    unsigned char buf[16];
    return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

std::variant<Request, std::string> ParseRequest(const QueryLookup& query) {
    const std::string listError(kMissingData);
    // No value the service reads may hold a control byte (a NUL above all): such a value would
    // reach other players' answers and the log as something other than what was checked.
    bool control = false;
    // Wraps the caller's lookup so that every value actually read is checked for control bytes;
    // keys never read are not checked.
    auto lookup = [&](std::string_view key) {
        auto value = query(key);
        if (value && HasControl(*value)) control = true;
        return value;
    };
    auto parsed = ParseFields(lookup);
    auto* request = std::get_if<Request>(&parsed);
    // A query that already failed keeps its own error. A parsed one containing a control byte gets
    // the error matching its action.
    if (!control || !request) return parsed;
    return request->action == Action::Greeting ? std::string(kMissingGreetingData) : listError;
}

template <class Lookup>
std::variant<Request, std::string> ParseFields(Lookup& lookup) {
    const std::string listError(kMissingData);
    // A getip key takes precedence over every other key; its value must be exactly "getip".
    if (auto getip = lookup("getip")) {
        if (*getip != "getip") return listError;
        Request r;
        r.action = Action::OwnAddress;
        return r;
    }

    auto acao = lookup("Acao");
    // Only this action value selects the greeting error text; a missing or other action uses the
    // list error.
    const bool greeting = acao && *acao == "ValidarX";
    const std::string error = greeting ? std::string(kMissingGreetingData) : listError;
    // Without an action key the query is refused with the list error.
    if (!acao) return error;

    auto prog = lookup("prog");
    if (!prog || *prog != kProgramName) return error;
    auto nick = lookup("NomeUsuario");
    if (!nick || !ValidNick(*nick)) return error;

    Request r;
    r.nick = *nick;
    if (auto v = lookup("versao")) {
        if (!ValidVersion(*v)) return error;
        r.version = *v;
    }
    if (auto c = lookup("compatibilidade")) {
        if (!AllDigits(*c) || c->size() > 4) return error;
        r.compat = *c;
    }
    if (auto relay = lookup("relay")) {
        if (*relay != "1" && *relay != "0") return error;
        r.relay = *relay == "1";
    }
    if (auto pause = lookup("pausa")) {
        if (*pause != "1" && *pause != "0") return error;
        r.pauseHint = *pause == "1";
    }

    // A greeting needs both version and compat, but no port.
    if (greeting) {
        if (r.version.empty() || r.compat.empty()) return error;
        r.action = Action::Greeting;
        return r;
    }
    if (*acao == "Adicionar" || acao->empty() || *acao == "Atualizar") {
        // An empty action value means Refresh. All three list actions need version, compat and a
        // valid port.
        r.action = *acao == "Adicionar" ? Action::Register : acao->empty() ? Action::Refresh : Action::Renew;
        if (r.version.empty() || r.compat.empty()) return error;
        auto p = lookup("p");
        if (!p) return error;
        auto port = ParsePort(*p);
        if (!port) return error;
        r.port = *port;
        if (auto prt = lookup("prt")) {
            if (!IsIpLiteral(*prt)) return error;
            r.localAddr = *prt;
        }
        return r;
    }
    if (*acao == "Deletar") {
        r.action = Action::Leave;
        return r;
    }
    if (*acao == "Deletar_Conectado") {
        r.action = Action::Connected;
        // An empty wPlayer is treated as absent, which leaves opponent empty so RemovePair removes
        // only the caller's own entries.
        if (auto w = lookup("wPlayer"); w && !w->empty()) {
            if (!ValidNick(*w)) return error;
            r.opponent = *w;
        }
        return r;
    }
    return error;
}

std::string GreetingAnswer(std::string_view nick, const std::optional<Notice>& notice, int suggestedPort,
                           std::string_view newestVersion) {
    // For nick "Ana", no notice, port 5000 and version "1.2.3" the answer is
    // "Ana********Porta:5000****v1.2.3".
    std::string out(nick);
    out += "**";
    if (notice) {
        out += "Notificame:**";
        out += notice->text;
        out += "**";
        // A blocking notice writes "False", a non-blocking one "True".
        out += notice->blocking ? "False" : "True";
    } else {
        out += "****";
    }
    out += "**Porta:";
    out += std::to_string(suggestedPort);
    out += "****v";
    out += newestVersion;
    return out;
}

std::string ListAnswerHead(std::string_view own, std::size_t room) {
    std::string out;
    // Covers own twice, the four bytes of "**!!" and the caller's estimate of what follows, so
    // appending seldom reallocates.
    out.reserve(2 * own.size() + 4 + room);
    out += own;
    out += "**!!";
    out += own;
    return out;
}

void AppendListEntry(std::string& answer, std::string_view entry) {
    answer += "**!!";
    answer += entry;
}

void AppendListField(std::string& answer, std::string_view field) {
    answer += "**";
    answer += field;
}

std::string ListAnswer(std::string_view own, const std::vector<std::string>& entries,
                       const std::vector<std::string>& extraFields) {
    std::size_t room = 0;
    // Each entry adds its size plus 4 for "**!!", each field its size plus 2 for "**". Own "Ana"
    // and one entry "x" give "Ana**!!Ana**!!x".
    for (const auto& e : entries) room += 4 + e.size();
    for (const auto& f : extraFields) room += 2 + f.size();
    std::string out = ListAnswerHead(own, room);
    for (const auto& e : entries) AppendListEntry(out, e);
    for (const auto& f : extraFields) AppendListField(out, f);
    return out;
}

std::string AddressAnswer(std::string_view address) {
    std::string out = "I_P##";
    out += address;
    return out;
}

std::string EntryAddress(std::string_view host, int port) {
    std::string out;
    if (host.find(':') != std::string_view::npos) {
        out = "[";
        out += host;
        out += "]";
    } else {
        out = host;
    }
    out += ":";
    out += std::to_string(port);
    return out;
}

}  // namespace velmora::server
