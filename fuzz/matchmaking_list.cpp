// matchmaking_list.cpp - fuzz target: the answers the matchmaking client reads (the list answer
// with its relay seat, the own-address answer, the greeting), one body per input.
//
// Properties: a candidate is never empty, never the caller's own entry or nick, never a repeat of
// the one before; a list the service writes from those candidates reads back the same; a relay
// seat is well formed and reads back from its own writing; an own address is an address; what is
// shown of a body is bounded and masked addresses keep no digit.
#include <QHostAddress>

#include "FuzzCheck.h"
#include "MatchmakingAnswers.h"
#include "PeerMessages.h"
#include "Protocol.h"
#include "TextFields.h"

using namespace velmora;
using namespace velmora::matchmaking;

namespace {

const QString kNick = QStringLiteral("Jogador");

std::string Utf8(const QString& text) { return text.toStdString(); }

void CheckList(const QString& body) {
    const WaitingList list = ParseWaitingList(body, kNick);
    for (qsizetype i = 0; i < list.candidates.size(); ++i) {
        const QString& c = list.candidates[i];
        FUZZ_REQUIRE(!c.isEmpty() && c != list.ownEntry && c != kNick, "a candidate is another player: " + Utf8(c));
        FUZZ_REQUIRE(i == 0 || c != list.candidates[i - 1], "no candidate twice in a row: " + Utf8(c));
        FUZZ_REQUIRE(!c.contains(QLatin1String("**")), "a candidate is one field");
        const Candidate split = SplitCandidate(c, 2001);
        FUZZ_REQUIRE(!split.port.isEmpty(), "a candidate has a port to try");
    }
    // The same players written by the service read back in the same order.
    if (list.ownEntry.isEmpty() || list.ownEntry.contains(u'*') || list.ownEntry.startsWith(QLatin1String("!!")))
        return;
    std::vector<std::string> entries;
    for (const QString& c : list.candidates) {
        if (c.contains(u'*')) return;
        entries.push_back(ToAnsi(c).toStdString());
    }
    const QString written = FromAnsi(QByteArray::fromStdString(
        server::ListAnswer(ToAnsi(list.ownEntry).toStdString(), entries)));
    FUZZ_REQUIRE(ClassifyListAnswer(written) == ListAnswer::List, "the service's list is a list");
    const WaitingList again = ParseWaitingList(written, kNick);
    FUZZ_REQUIRE(again.ownEntry == list.ownEntry && again.candidates == list.candidates,
                 "a list written by the service reads back: " + Utf8(written));
}

void CheckSeat(const QString& body) {
    const std::optional<RelaySeat> seat = ParseRelaySeat(body);
    if (!seat) return;
    FUZZ_REQUIRE(seat->token.size() == 32 && seat->port >= 1 && !seat->host.isEmpty(), "a seat is well formed");
    const QString field = QStringLiteral("@@Ponte:%1:%2:%3:%4")
                              .arg(seat->accepting ? "Servidor" : "Cliente", seat->token)
                              .arg(seat->port)
                              .arg(seat->host);
    const std::optional<RelaySeat> again = ParseRelaySeat(QStringLiteral("a:1**!!a:1**") + field);
    FUZZ_REQUIRE(again && again->accepting == seat->accepting && again->token == seat->token &&
                     again->port == seat->port && again->host == seat->host,
                 "a seat reads back from its writing: " + Utf8(field));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return -1;
    const QString body = FromAnsi(QByteArrayView(data, qsizetype(size)));

    if (ClassifyListAnswer(body) == ListAnswer::List) CheckList(body);
    CheckSeat(body);

    const QString own = ParseOwnAddress(body);
    FUZZ_REQUIRE(own.isEmpty() || !QHostAddress(own).isNull(), "an own address is an address: " + Utf8(own));

    const QString masked = MaskDigits(body);
    FUZZ_REQUIRE(masked.size() == body.size(), "masking keeps the length");
    for (QChar c : masked) FUZZ_REQUIRE(!(c >= u'0' && c <= u'9'), "a masked text has no digit");

    FUZZ_REQUIRE(Error22Text(body).size() <= Error22Text(QString()).size() + peer::kMaxChatChars,
                 "an error shows at most a bounded part of the body");

    const GreetingAnswer greeting = ParseGreeting(body, kNick);
    if (!greeting.newestVersion.isEmpty()) CheckUpdate(greeting.newestVersion, 5, 8, 6);
    FUZZ_REQUIRE(CheckUpdate(QStringLiteral("5.8.6"), 5, 8, 6) == UpdateCheck::NotNewer, "our own version is not newer");
    return 0;
}
