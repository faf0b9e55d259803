// Protocol.h - the matchmaking queries the game sends and the text answers it parses.
//
// Every query is a GET of kQueryPath with a query string; every answer is a short text body.
// This file only reads queries and writes answers; it keeps no state and does no I/O.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::server {

inline constexpr std::string_view kQueryPath = "/html/listarusuarios.php";
inline constexpr std::string_view kProgramName = "Velmora";

// Fixed answers.
inline constexpr std::string_view kMissingData = "Faltam dados";            // bad list query
inline constexpr std::string_view kMissingGreetingData = "Faltam dadosXX";  // bad greeting
inline constexpr std::string_view kTryAgain = "Tentar Novamente";           // busy or slowed down

inline constexpr std::size_t kMaxNickBytes = 40;

enum class Action {
    Greeting,    // Acao=ValidarX
    Register,    // Acao=Adicionar: join the waiting list
    Refresh,     // Acao= (empty): stay on the list, fetch it
    Renew,       // Acao=Atualizar: stay on the list as a fresh registration
    Leave,       // Acao=Deletar
    Connected,   // Acao=Deletar_Conectado: a pairing became a game
    OwnAddress,  // getip=getip
};

// Short lower-case name of an action, for the log.
std::string_view ActionName(Action action);

struct Request {
    Action action = Action::Greeting;
    std::string nick;       // NomeUsuario, percent-decoded
    std::string version;    // versao
    std::string compat;     // compatibilidade
    int port = 0;           // p: the port the caller listens on (list actions)
    std::string localAddr;  // prt: the caller's own LAN address, when announced
    std::string opponent;   // wPlayer
    bool relay = false;     // relay=1: the caller understands probes and relay tickets
    bool pauseHint = false;  // pausa=1: the caller paces its list queries by the answer's hint
};

// Looks up a decoded query value by key; nullopt when the key is absent.
using QueryLookup = std::function<std::optional<std::string>(std::string_view key)>;

// Reads and validates a query. On a bad query returns the error answer to send.
std::variant<Request, std::string> ParseRequest(const QueryLookup& lookup);

// A name fits an answer field: 1..kMaxNickBytes bytes, no control characters, no "**" and no
// "*" at either end (which would merge with the "**" around the field).
bool ValidNick(std::string_view nick);

struct Notice {
    std::string text;       // ";" stands for a line break on the player's screen
    bool blocking = false;  // a blocking notice closes the player's search window
};

// Greeting: identity ** notice mark ** notice ** "False" when blocking ** Porta:p ** - ** vX.Y.Z
std::string GreetingAnswer(std::string_view nick, const std::optional<Notice>& notice, int suggestedPort,
                           std::string_view newestVersion);

// List: own ** !!own ** !!entry ... ; own is repeated as a "!!" entry so that even an answer
// with nobody else waiting carries "**!!". extraFields are appended as they are (relay tickets).
std::string ListAnswer(std::string_view own, const std::vector<std::string>& entries,
                       const std::vector<std::string>& extraFields = {});
// The same answer written piece by piece: the head (own ** !!own), then each entry, then each
// extra field. `room` is a guess of the bytes still to come.
std::string ListAnswerHead(std::string_view own, std::size_t room = 0);
void AppendListEntry(std::string& answer, std::string_view entry);
void AppendListField(std::string& answer, std::string_view field);

// Own public address: I_P##address
std::string AddressAnswer(std::string_view address);

// "host:port", with an IPv6 host in brackets.
std::string EntryAddress(std::string_view host, int port);

// Parses a decimal port 1..65535 written without sign or leading blanks.
std::optional<int> ParsePort(std::string_view text);

// True for a literal IPv4 or IPv6 address.
bool IsIpLiteral(std::string_view text);

}  // namespace velmora::server
