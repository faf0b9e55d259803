// peer_messages.cpp - fuzz target: what a peer sends on a connection, cut into arrivals at each
// NUL byte, through the message splitter and parser; and the handshake fields written and read back.
//
// Properties: the splitter loses and invents nothing (the messages' texts and the held part are
// exactly what arrived); the held part stays bounded; each message reads the same on its own; a move
// names two squares 1..64 and reads back from its own formatting; a nick sent in a handshake is
// the nick read; what is shown of a nick or a chat line is bounded and has no control characters.
#include "FuzzCheck.h"
#include "PeerMessages.h"
#include "TextFields.h"

using namespace velmora;
using namespace velmora::peer;

namespace {

// A message read on its own, from a fresh connection.
Message ReadAlone(const QString& text) {
    Splitter alone;
    const Splitter::Result result = alone.Feed(Encode(text));
    FUZZ_REQUIRE(result.messages.size() == 1 && alone.Held().isEmpty(),
                 "a message read on its own is one message: " + text.toStdString());
    return result.messages.front();
}

std::string Utf8(const QString& text) { return text.toStdString(); }

void CheckDisplayed(const QString& shown, qsizetype maxChars, bool lineBreaks) {
    FUZZ_REQUIRE(shown.size() <= maxChars, "a shown text is at most " + std::to_string(maxChars) + " characters");
    for (QChar c : shown) {
        if (lineBreaks && (c == u'\n' || c == u'\r')) continue;
        FUZZ_REQUIRE(c.category() != QChar::Other_Control, "a shown text has no control characters: " + Utf8(shown));
    }
}

void CheckHandshakeFields(const QString& nick) {
    // Names with the separators' characters in them are made safe by the sender; the rest pass whole.
    for (QChar c : nick)
        if (c == u'|' || c == u'(' || c == u'#' || c == u'!' || c == u')') return;
    if (FromAnsi(ToAnsi(nick)) != nick || nick.contains(u' ') || nick.isEmpty()) return;
    const Opening opening = ParseOpening(FromAnsi(Encode(FormatOpening(nick, 5))));
    FUZZ_REQUIRE(opening.nick == nick && opening.majorVersion == 5 && opening.sidesAgreed,
                 "an opening reads back: " + Utf8(nick));
    const HandshakeReply reply = ParseHandshakeReply(FromAnsi(Encode(FormatHandshakeReply(nick, 2, 5))));
    FUZZ_REQUIRE(reply.nick == nick && reply.LocalSide() == 1 && reply.majorVersion == 5 && reply.sidesAgreed,
                 "a handshake reply reads back: " + Utf8(nick));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 3 * kMaxArrivalBytes) return -1;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    Splitter splitter;
    for (const QByteArray& arrival : input.split('\0')) {
        const QString before = splitter.Held();
        const QString text = FromAnsi(arrival);
        const Splitter::Result result = splitter.Feed(arrival);
        FUZZ_REQUIRE(splitter.Held().size() <= kMaxArrivalBytes, "the held part is bounded");
        if (result.rejected) {
            FUZZ_REQUIRE(result.messages.isEmpty() && splitter.Held().isEmpty(), "a refused arrival gives nothing");
            FUZZ_REQUIRE(before.size() + text.size() > kMaxArrivalBytes, "only an arrival too long is refused");
            continue;
        }
        QString read;
        for (const Message& m : result.messages) {
            FUZZ_REQUIRE(!m.text.isEmpty(), "no empty message");
            read += m.text;
            const Message again = ReadAlone(m.text);
            FUZZ_REQUIRE(again.kind == m.kind && again.text == m.text && again.payload == m.payload,
                         "a message reads the same on its own: " + Utf8(m.text));
            if (m.kind == Kind::Move) {
                FUZZ_REQUIRE(m.from >= 1 && m.from <= 64 && m.to >= 1 && m.to <= 64, "a move names two squares");
                FUZZ_REQUIRE(again.from == m.from && again.to == m.to, "a move classifies with its squares");
                const Message formatted = ReadAlone(FormatMove(m.from, m.to));
                FUZZ_REQUIRE(formatted.kind == Kind::Move && formatted.from == m.from && formatted.to == m.to,
                             "a move reads back from its formatting");
            }
            CheckDisplayed(DisplayChat(m.payload), kMaxChatChars, true);
        }
        read += splitter.Held();
        FUZZ_REQUIRE(read == text || read == before + text, "the messages are what arrived, nothing lost or added");
    }
    const QString whole = FromAnsi(input);
    CheckDisplayed(DisplayNick(whole), kMaxNickChars, false);
    CheckHandshakeFields(whole.left(60));
    return 0;
}
