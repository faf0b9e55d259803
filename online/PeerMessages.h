// PeerMessages.h - the messages two copies of the game exchange: formatting, and splitting and
// parsing what arrives. Pure text handling, no sockets.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::peer {

// Fixed messages and prefixes, exactly as they travel.
inline constexpr char kWaitingProbe[] = "Na espera?";
inline constexpr char kWaitingAnswer[] = "To na espera";
inline constexpr char kOpeningPrefix[] = "Nick:";
inline constexpr char kReplyPrefix[] = "Config:";
inline constexpr char kSecondOpeningPrefix[] = "Comeca:";
inline constexpr char kStart[] = "Iniciar";
inline constexpr char kConnected[] = "Conectado";
inline constexpr char kChatPrefix[] = "mensagem:";  // matched without regard to case
inline constexpr char kMovePrefix[] = "Jogada:>:>:";
inline constexpr char kResign[] = "Desisto";
inline constexpr char kResignAck[] = "Desiste:OK";
inline constexpr char kDrawOffer[] = "PedirEmpate";
inline constexpr char kDrawYes[] = "Empate:sim";
inline constexpr char kDrawNo[] = "Empate:nao";
inline constexpr char kDrawClosedYes[] = "Empate:Terminate:Sim";
inline constexpr char kDrawClosedNo[] = "Empate:Terminate:Nao";
inline constexpr char kVersionQuery[] = "Informacao";

// Field separators of the multi-field messages.
inline constexpr char kOpeningSeparator[] = "|||";
inline constexpr char kReplySeparator[] = "(#!)";
inline constexpr char kMoveSeparator[] = "(/)";

// The protocol compatibility level sent in the handshake reply (and to the matchmaking service).
inline constexpr char kCompatibility[] = "2";

// An arrival, or a held part of a message, longer than this is refused and the connection closed.
inline constexpr qsizetype kMaxArrivalBytes = 64 * 1024;
// How much of a peer's nick and of a chat line is shown.
inline constexpr qsizetype kMaxNickChars = 40;
inline constexpr qsizetype kMaxChatChars = 500;

// What a received message is.
enum class Kind {
    WaitingProbe,        // "Na espera?"
    WaitingAnswer,       // "To na espera"
    Opening,             // "Nick:" ... (free text to the end of its arrival)
    HandshakeReply,      // "Config:" ... (free text)
    SecondOpening,       // "Comeca:" ... (free text)
    Start,               // "Iniciar"
    Connected,           // "Conectado"
    Chat,                // "mensagem:" in any letter case ... (free text)
    Move,                // "Jogada:>:>:" from "(/)" to, both squares valid
    BadMove,             // "Jogada:>:>:" whose squares are not numbers or lie outside 1..64
    Resign,              // "Desisto"
    ResignAck,           // "Desiste:OK"
    DrawOffer,           // "PedirEmpate"
    DrawAccepted,        // "Empate:sim"
    DrawDeclined,        // "Empate:nao"
    DrawClosedAccepted,  // "Empate:Terminate:Sim"
    DrawClosedDeclined,  // "Empate:Terminate:Nao"
    VersionQuery,        // "Informacao"
    Unknown,             // anything else (a wrong-case keyword, say): ignored by the receiver
};

// One received message.
struct Message {
    Kind kind = Kind::Unknown;
    QString text;     // the whole message as received (decoded)
    QString payload;  // the text after the prefix for Opening, HandshakeReply, SecondOpening, Chat
    int from = 0;     // Move: the squares, 1 = a8 ... 64 = h1
    int to = 0;
};

// Fields of an opening message "Nick:" nick "|||" major "|||A".
struct Opening {
    QString nick;                     // as sent (not yet cut for display)
    std::optional<int> majorVersion;  // absent when field 2 is empty or not a number
    bool sidesAgreed = false;         // field 3 is the mark "A"
};

// Fields of a handshake reply "Config:" nick "(#!)" side "(#!)" compatibility "(#!)" major "(#!)A".
struct HandshakeReply {
    QString nick;
    QString peerSide;                                          // "1": the replying side has white; anything else: black
    QString compatibility;                                     // field 3, kept but not used
    std::optional<int> majorVersion;                           // absent when field 4 is empty or not a number
    bool sidesAgreed = false;                                  // field 5 is the mark "A"
    int LocalSide() const { return peerSide == "1" ? 2 : 1; }  // the colour left for the receiver
};

// --- Sending --------------------------------------------------------------------------------

// "Nick:" nick "|||" major, then "|||A" when withMark (every copy of this program sends the mark).
QString FormatOpening(const QString& localNick, int majorVersion, bool withMark = true);
// "Config:" nick "(#!)" side "(#!)2(#!)" major "(#!)A"; side 1 = white, 2 = black.
QString FormatHandshakeReply(const QString& localNick, int localSide, int majorVersion);
// "Jogada:>:>:" from "(/)" to.
QString FormatMove(int from, int to);
// "mensagem:" text.
QString FormatChat(const QString& text);
// The answer to the version query: "mensagem:" major "." minor "." release " ::: " ownerText.
QString FormatVersionAnswer(int major, int minor, int release, const QString& ownerText);
// "Comeca:" text (the second opening sequence; this program answers it but never starts it).
QString FormatSecondOpening(const QString& text);

// A message as the bytes that travel (Windows-1252).
QByteArray Encode(const QString& message);

// --- Receiving ------------------------------------------------------------------------------

// Parses the fields of an opening message (with or without its "Nick:" prefix).
Opening ParseOpening(const QString& message);
// Parses the fields of a handshake reply (with or without its "Config:" prefix).
HandshakeReply ParseHandshakeReply(const QString& message);

// Splits what arrives on one connection into messages. The protocol has no delimiter: fixed
// keywords and complete moves are read off the front of an arrival one after the other; a
// message of free text (chat, "Nick:", "Config:", "Comeca:") and a text that starts with no known
// keyword run to the end of their arrival; a move cut at the end of an arrival is held and
// joined with the next one.
class Splitter {
public:
    // What one arrival gave.
    struct Result {
        QList<Message> messages;  // in arrival order
        bool rejected = false;    // over kMaxArrivalBytes: nothing was read, close the connection
    };

    // Feeds one arrival (the bytes one read gave).
    Result Feed(const QByteArray& arrival);
    // The part of a move held until the next arrival (empty when none).
    const QString& Held() const { return held_; }
    // Forgets a held part (a new connection starts clean).
    void Reset() { held_.clear(); }

private:
    QString held_;
};

// --- Display --------------------------------------------------------------------------------

// Removes control characters other than line breaks and cuts to maxChars characters.
QString SanitiseForDisplay(const QString& text, qsizetype maxChars);
// A peer's nick for display: one line, no control characters, at most kMaxNickChars characters.
QString DisplayNick(const QString& nick);
// A received chat line for display: no control characters but line breaks, at most kMaxChatChars.
QString DisplayChat(const QString& text);

}  // namespace velmora::peer
