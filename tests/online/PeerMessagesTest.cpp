// PeerMessagesTest.cpp - the peer messages as they are written, and how arrivals are split and read.
#include "PeerMessages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora::peer;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// A short description of what a splitter produced, for readable comparisons.
std::string Describe(const QList<Message>& messages) {
    std::string out;
    for (const Message& m : messages) {
        if (!out.empty()) out += " | ";
        switch (m.kind) {
        case Kind::WaitingProbe: out += "probe"; break;
        case Kind::WaitingAnswer: out += "waiting"; break;
        case Kind::Opening: out += "nick:" + S(m.payload); break;
        case Kind::HandshakeReply: out += "config:" + S(m.payload); break;
        case Kind::SecondOpening: out += "comeca:" + S(m.payload); break;
        case Kind::Start: out += "start"; break;
        case Kind::Connected: out += "connected"; break;
        case Kind::Chat: out += "chat:" + S(m.payload); break;
        case Kind::Move: out += "move " + std::to_string(m.from) + "-" + std::to_string(m.to); break;
        case Kind::BadMove: out += "badmove:" + S(m.text); break;
        case Kind::Resign: out += "resign"; break;
        case Kind::ResignAck: out += "resign-ok"; break;
        case Kind::DrawOffer: out += "draw?"; break;
        case Kind::DrawAccepted: out += "draw-yes"; break;
        case Kind::DrawDeclined: out += "draw-no"; break;
        case Kind::DrawClosedAccepted: out += "draw-closed-yes"; break;
        case Kind::DrawClosedDeclined: out += "draw-closed-no"; break;
        case Kind::VersionQuery: out += "info"; break;
        case Kind::Unknown: out += "unknown:" + S(m.text); break;
        }
    }
    return out;
}

std::string Feed(Splitter& splitter, const QByteArray& arrival) {
    const Splitter::Result r = splitter.Feed(arrival);
    return r.rejected ? "REJECTED" : Describe(r.messages);
}

}  // namespace

TEST(PeerMessageFormat, EachOutgoingMessageIsWrittenExactly) {
    EXPECT_EQ(FormatOpening("Ana", 5), "Nick:Ana|||5|||A");
    EXPECT_EQ(FormatOpening("Ana", 5, false), "Nick:Ana|||5");
    EXPECT_EQ(FormatHandshakeReply("Bruno", 2, 5), "Config:Bruno(#!)2(#!)2(#!)5(#!)A");
    EXPECT_EQ(FormatMove(53, 37), "Jogada:>:>:53(/)37");  // e2-e4
    EXPECT_EQ(FormatChat("olá, tudo bem?"), "mensagem:olá, tudo bem?");
    EXPECT_EQ(FormatVersionAnswer(5, 8, 6, ""), "mensagem:5.8.6 ::: ");
    EXPECT_EQ(FormatSecondOpening("x"), "Comeca:x");
    // A separator inside a nick would shift the peer's fields; it never travels.
    EXPECT_EQ(FormatOpening("a|||b", 5), "Nick:ab|||5|||A");
    EXPECT_EQ(FormatHandshakeReply("a(#!)b", 1, 5), "Config:ab(#!)1(#!)2(#!)5(#!)A");
    EXPECT_EQ(ParseOpening(FormatOpening("a||", 5)).nick, "a");
    EXPECT_EQ(ParseOpening(FormatOpening("a||", 5)).majorVersion, 5);
    EXPECT_EQ(ParseHandshakeReply(FormatHandshakeReply("x(#!", 1, 5)).peerSide, "1");
    // Windows-1252 on the wire.
    EXPECT_EQ(Encode("mensagem:ação €"), QByteArray("mensagem:a\xe7\xe3o \x80"));
}

TEST(PeerMessageFormat, HandshakeFieldsAreReadWithAndWithoutTheMark) {
    struct Case {
        const char* message;
        const char* nick;
        std::optional<int> major;
        bool agreed;
    };
    // clang-format off
    const Case cases[] = {
        {"Nick:Ana|||5|||A", "Ana", 5, true},
        {"Nick:Ana|||5", "Ana", 5, false},
        {"Nick:Ana", "Ana", std::nullopt, false},
        {"Nick:Ana|||cinco|||A", "Ana", std::nullopt, true},  // a field that is no number is ignored
        {"Nick:|||5|||A", "", 5, true},
        {"Nick:Ana|||5|||a", "Ana", 5, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Opening o = ParseOpening(QString::fromUtf8(c.message));
        EXPECT_EQ(S(o.nick), c.nick) << c.message;
        EXPECT_EQ(o.majorVersion, c.major) << c.message;
        EXPECT_EQ(o.sidesAgreed, c.agreed) << c.message;
    }

    HandshakeReply r = ParseHandshakeReply("Config:Bruno(#!)1(#!)2(#!)5(#!)A");
    EXPECT_EQ(r.nick, "Bruno");
    EXPECT_EQ(r.LocalSide(), 2);
    EXPECT_EQ(r.compatibility, "2");
    EXPECT_EQ(r.majorVersion, 5);
    EXPECT_TRUE(r.sidesAgreed);
    r = ParseHandshakeReply("Config:Bruno(#!)2(#!)2(#!)x");
    EXPECT_EQ(r.LocalSide(), 1);
    EXPECT_EQ(r.majorVersion, std::nullopt);
    EXPECT_FALSE(r.sidesAgreed);
}

// One arrival at a time from a fresh splitter: what it is read as.
TEST(PeerMessageSplit, ArrivalsAreReadAsTheShapesAllow) {
    struct Case {
        const char* arrival;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        // Every message alone, as a peer sends it.
        {"Na espera?", "probe"},
        {"To na espera", "waiting"},
        {"Nick:Ana|||5|||A", "nick:Ana|||5|||A"},
        {"Config:Ana(#!)1(#!)2(#!)5(#!)A", "config:Ana(#!)1(#!)2(#!)5(#!)A"},
        {"Comeca:qualquer", "comeca:qualquer"},
        {"Iniciar", "start"},
        {"Conectado", "connected"},
        {"mensagem:oi", "chat:oi"},
        {"Jogada:>:>:53(/)37", "move 53-37"},
        {"Desisto", "resign"},
        {"Desiste:OK", "resign-ok"},
        {"PedirEmpate", "draw?"},
        {"Empate:sim", "draw-yes"},
        {"Empate:nao", "draw-no"},
        {"Empate:Terminate:Sim", "draw-closed-yes"},
        {"Empate:Terminate:Nao", "draw-closed-no"},
        {"Informacao", "info"},
        // The chat prefix in any letter case; every other keyword only as written.
        {"MENSAGEM:oi", "chat:oi"},
        {"MenSagem:", "chat:"},
        {"desisto", "unknown:desisto"},
        {"jogada:>:>:53(/)37", "unknown:jogada:>:>:53(/)37"},
        {"empate:Sim", "unknown:empate:Sim"},
        {"Ola", "unknown:Ola"},
        // Coalesced: keywords and moves come off the front one after the other.
        {"ConectadoJogada:>:>:53(/)37", "connected | move 53-37"},
        {"Jogada:>:>:12(/)28Desisto", "move 12-28 | resign"},
        {"DesistoDesiste:OK", "resign | resign-ok"},
        {"Empate:naoEmpate:Terminate:Nao", "draw-no | draw-closed-no"},
        {"Jogada:>:>:53(/)37mensagem:oi Desisto", "move 53-37 | chat:oi Desisto"},
        // Free text runs to the end of its arrival, whatever it holds.
        {"mensagem:Desisto", "chat:Desisto"},
        {"Nick:AnaConectado", "nick:AnaConectado"},
        // An unknown front: nothing after it is certain, the rest of the arrival goes with it.
        {"xDesisto", "unknown:xDesisto"},
        {"DesistoOla", "resign | unknown:Ola"},
        // Moves whose squares are no numbers or lie outside 1..64.
        {"Jogada:>:>:0(/)37", "badmove:Jogada:>:>:0(/)37"},
        {"Jogada:>:>:53(/)65", "badmove:Jogada:>:>:53(/)65"},
        {"Jogada:>:>:53(/)999999999999", "badmove:Jogada:>:>:53(/)999999999999"},
        {"Jogada:>:>:a(/)b", "badmove:Jogada:>:>:a(/)b"},
        {"Jogada:>:>:-5(/)37", "badmove:Jogada:>:>:-5(/)37"},
        {"Jogada:>:>:53/37", "badmove:Jogada:>:>:53/37"},
        {"Jogada:>:>:53(/)x", "badmove:Jogada:>:>:53(/)x"},
        {"Jogada:>:>:053(/)037", "move 53-37"},
        {"", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        Splitter splitter;
        EXPECT_EQ(Feed(splitter, QByteArray(c.arrival)), c.expected) << c.arrival;
    }
}

TEST(PeerMessageSplit, AMoveCutAcrossArrivalsIsJoined) {
    struct Case {
        std::vector<const char*> arrivals;
        const char* expected;  // everything the arrivals gave, in order
    };
    // clang-format off
    const Case cases[] = {
        {{"Jogada:>:>:5", "3(/)37"}, "move 53-37"},
        {{"Jogada:>:>:53(", "/)37"}, "move 53-37"},
        {{"Jogada:>:>:53(/)", "37"}, "move 53-37"},
        {{"Jog", "ada:>:>:53(/)37"}, "move 53-37"},
        {{"Desisto", "Jogada:>:>:", "53(/)37", "Desiste:OK"}, "resign | move 53-37 | resign-ok"},
        {{"Jogada:>:>:1(/)2Jogada:>:", ">:3(/)4"}, "move 1-2 | move 3-4"},
        // The end of an arrival ends the squares: a peer sends a whole move in one send.
        {{"Jogada:>:>:5", "3", "(/", ")", "3", "7"}, "move 53-3 | unknown:7"},
        // A held piece of the keyword that does not go on as a move is no move: the next arrival
        // is read on its own.
        {{"Jog", "Desisto"}, "resign"},
        // A held move that goes on as no move is a broken move.
        {{"Jogada:>:>:53", "Desisto"}, "badmove:Jogada:>:>:53Desisto"},
    };
    // clang-format on
    for (const Case& c : cases) {
        Splitter splitter;
        std::string all;
        for (const char* arrival : c.arrivals) {
            const std::string part = Feed(splitter, QByteArray(arrival));
            if (!part.empty()) all += (all.empty() ? "" : " | ") + part;
        }
        EXPECT_EQ(all, c.expected) << c.arrivals.front();
        EXPECT_TRUE(splitter.Held().isEmpty());
    }
}

TEST(PeerMessageSplit, TooMuchInOneGoIsRefused) {
    Splitter splitter;
    EXPECT_EQ(Feed(splitter, "mensagem:" + QByteArray(kMaxArrivalBytes - 9, 'x')),
              "chat:" + std::string(kMaxArrivalBytes - 9, 'x'));
    EXPECT_EQ(Feed(splitter, "mensagem:" + QByteArray(kMaxArrivalBytes, 'x')), "REJECTED");
    // A held partial that keeps growing is refused as well.
    EXPECT_EQ(Feed(splitter, "Jogada:>:>:" + QByteArray(40 * 1024, '1')), "");
    EXPECT_EQ(Feed(splitter, QByteArray(30 * 1024, '1')), "REJECTED");
    EXPECT_TRUE(splitter.Held().isEmpty());
    EXPECT_EQ(Feed(splitter, "Desisto"), "resign");
}

TEST(PeerMessageSplit, WindowsAnsiIsDecoded) {
    Splitter splitter;
    EXPECT_EQ(Feed(splitter, QByteArray("mensagem:a\xe7\xe3o \x80")), "chat:ação €");
}

TEST(PeerMessageDisplay, PeerTextIsCutAndHasNoControlCharacters) {
    EXPECT_EQ(DisplayChat("linha 1\r\nlinha\t2\x01\x1b[31m"), "linha 1\r\nlinha2[31m");
    EXPECT_EQ(DisplayNick("Ana\r\nMaria\x07"), "AnaMaria");
    EXPECT_EQ(DisplayNick(QString(100, u'é')).size(), kMaxNickChars);
    EXPECT_EQ(DisplayChat(QString(2000, u'x')).size(), kMaxChatChars);
    // A character outside the basic plane is never cut in half.
    const QString smiles = QString(39, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(DisplayNick(smiles), QString(39, u'a'));
    EXPECT_EQ(DisplayNick(QString::fromUtf8("Jo\xC3\xA3o \xF0\x9F\x98\x80")),
              QString::fromUtf8("Jo\xC3\xA3o \xF0\x9F\x98\x80"));
}
