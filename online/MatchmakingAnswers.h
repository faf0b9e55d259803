// MatchmakingAnswers.h - the matchmaking service's queries and answers as plain text: building
// each query, reading each answer, the update check and the texts shown for the service's errors.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmora::matchmaking {

// The path every query goes to on the service.
inline constexpr char kServicePath[] = "/html/listarusuarios.php";
// The program name sent with every query.
inline constexpr char kProgramName[] = "Velmora";
// Where the newest version is downloaded from, under the service's base address.
inline constexpr char kDownloadPath[] = "/arquivos/jogos/velmora.exe";
// The port suggested when the service suggests none.
inline constexpr char kDefaultSuggestedPort[] = "2001";

// Values of "Acao" in the list query.
inline constexpr char kActionRegister[] = "Adicionar";
inline constexpr char kActionRefresh[] = "";
inline constexpr char kActionRenew[] = "Atualizar";
inline constexpr char kActionLeave[] = "Deletar";

// One query: the query string (from "?") and how long to wait for its answer.
struct Query {
    QString query;
    int timeoutMs = 0;
};

// Fully percent-encodes a query value (Windows-1252 bytes; a blank becomes "%20").
QString EncodeValue(const QString& value);

// The greeting: "?NomeUsuario=" identity "&prog=Velmora&Acao=ValidarX&versao=" version "&compatibilidade=2"; 8 s.
Query GreetingQuery(const QString& identity, const QString& version);
// The list query; announcedAddress is sent as "prt" only when not empty; it always ends with
// "relay=1": this program takes part in the service's reachability check and relay; 6 s.
Query ListQuery(const QString& nick, const QString& action, const QString& announcedAddress, const QString& version,
                int listeningPort);
// Leaving the list ("Acao=Deletar"); 3 s.
Query LeaveQuery(const QString& nick, const QString& version);
// The pairing became a game ("Acao=Deletar_Conectado"); opponentNick empty on the connecting side; 3 s.
Query GameStartedQuery(const QString& nick, const QString& opponentNick);
// The caller's public address ("?getip=getip"); 4 s.
Query OwnAddressQuery();

// The whole address of a query on the service at baseAddress (e.g. "http://127.0.0.1:8080").
QUrl QueryUrl(const QString& baseAddress, const Query& query);

// What a greeting answer says.
struct GreetingAnswer {
    bool missingData = false;                       // the body is "Faltam dadosXX": error 23, stop
    bool accepted = false;                          // field 1 echoes the identity
    bool hasNotice = false;                         // field 2 is "Notificame:"
    QString noticeText;                             // field 3, each ";" a line break
    bool noticeBlocking = false;                    // field 4 is "False": the window closes after the notice
    QString suggestedPort = kDefaultSuggestedPort;  // from field 5 "Porta:" port
    QString newestVersion;                          // field 7 after its "v"; empty when field 7 does not start with "v"
};
GreetingAnswer ParseGreeting(const QString& body, const QString& identity);

// A version text as one number: every "." becomes "0" ("5.9.0" -> 50900); none when not a number.
std::optional<qint64> VersionNumber(const QString& version);
// What the update check found.
enum class UpdateCheck { NotNewer, Offered, Unreadable };
// An update is offered when the offered version's number is greater than our own (major "0"
// minor "0" release), and it is also newer part by part (so "4.99.0" never passes for 5.8.6).
UpdateCheck CheckUpdate(const QString& offeredVersion, int major, int minor, int release);
// The download address of an update; empty when the service is neither https nor http to this machine.
QUrl UpdateDownloadUrl(const QString& baseAddress);
// An address the program may send the player to: https, or http to a loopback address.
bool IsSafeUpdateAddress(const QUrl& url);

// What a list answer is.
enum class ListAnswer {
    TryAgain,     // "Tentar Novamente": retry after a pause
    MissingData,  // "Faltam dados": error 23b
    Empty,        // nothing came back: the search ends quietly
    Invalid,      // no "**!!" in it: error 22
    List,         // a list of waiting players
};
ListAnswer ClassifyListAnswer(const QString& body);

// A list answer read: the caller's own entry and the other waiting players.
struct WaitingList {
    QString ownEntry;
    QStringList candidates;  // each "host" or "host:port"
};
// Reads a list answer: field 1 ("**" separated) is the caller's own entry; the fields after it
// that start with "!!" are candidates, except the own entry, the caller's nick and a repeat of
// the one before. An empty field ends the list.
WaitingList ParseWaitingList(const QString& answer, const QString& localNick);

// A seat on the service's relay, from the field "@@Ponte:" role ":" token ":" port ":" host that
// ends a list answer when the service pairs two players who cannot accept connections.
struct RelaySeat {
    bool accepting = false;  // role "Servidor": wait for the opening message; "Cliente": send it
    QString token;           // 32 characters 0-9a-f, sent once to the relay
    quint16 port = 0;        // the relay's port, 1..65535
    QString host;            // a name, an IPv4 address or an IPv6 address (no brackets)
};
// The seat in a list answer's last field; none when that field is not a well-formed seat.
std::optional<RelaySeat> ParseRelaySeat(const QString& answer);

// The pause in seconds the service asks for between list queries ("@@Pausa:" field, 1..60);
// 0 when the answer carries none, and the game keeps its own longer pauses.
int ParsePauseHint(const QString& answer);

// A candidate's host and port; the suggested port when it names none. "[v6]:port" is understood,
// and a bare IPv6 address is taken whole.
struct Candidate {
    QString host;
    QString port;
};
Candidate SplitCandidate(const QString& entry, int suggestedPort);

// Replaces every digit by "?", so an address is never shown whole.
QString MaskDigits(const QString& text);

// The public address in a getip answer "I_P##address"; empty when there is none or it is no address.
QString ParseOwnAddress(const QString& body);

// Texts shown for the service's errors.
QString Error23Text();                     // greeting answered "Faltam dadosXX"
QString Error23bText();                    // list answered "Faltam dados"
QString Error22Text(const QString& body);  // list answer without "**!!"; body shown as given
QString Error22Status();                   // the status line with error 22

}  // namespace velmora::matchmaking
