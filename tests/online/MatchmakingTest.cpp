// MatchmakingTest.cpp - the matchmaking queries and answers, and the client against a stand-in service.
#include "MatchmakingClient.h"
#include "StandInHttpServer.h"

#include <gtest/gtest.h>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::matchmaking;

namespace {

// Converts to std::string so EXPECT_EQ can compare against char literals and print a readable
// value when a check fails.
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

// Each row is checked for its full query text and its time-out. For example, GreetingQuery("Ana
// Maria") writes the space as %20 and carries 8 s, which becomes 8000 ms. The two list rows show
// that an empty address leaves out "prt=" entirely, while an empty opponent still writes
// "wPlayer=" with nothing after it.
TEST(MatchmakingQueries, EachQueryIsWrittenExactlyWithItsTimeOut) {
    struct Case {
        Query query;
        const char* expected;
        int seconds;
    };
    // clang-format off
    const Case cases[] = {
        {GreetingQuery("Ana Maria", "5.8.6"),
         "?NomeUsuario=Ana%20Maria&prog=Velmora&Acao=ValidarX&versao=5.8.6&compatibilidade=2", 8},
        {ListQuery("Ana", kActionRegister, "", "5.8.6", 2001),
         "?NomeUsuario=Ana&prog=Velmora&Acao=Adicionar&versao=5.8.6&p=2001&compatibilidade=2&relay=1&pausa=1", 6},
        {ListQuery("Ana", kActionRefresh, "192.168.0.5", "5.8.6", 2100),
         "?NomeUsuario=Ana&prog=Velmora&Acao=&prt=192.168.0.5&versao=5.8.6&p=2100&compatibilidade=2&relay=1&pausa=1", 6},
        {LeaveQuery("Ana", "5.8.6"), "?NomeUsuario=Ana&prog=Velmora&Acao=Deletar&versao=5.8.6", 3},
        {GameStartedQuery("Ana", "Bruno B"), "?NomeUsuario=Ana&prog=Velmora&Acao=Deletar_Conectado&wPlayer=Bruno%20B", 3},
        {GameStartedQuery("Ana", ""), "?NomeUsuario=Ana&prog=Velmora&Acao=Deletar_Conectado&wPlayer=", 3},
        {OwnAddressQuery(), "?getip=getip", 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The whole string is compared, so the order of the parameters is part of what is checked.
        EXPECT_EQ(S(c.query.query), c.expected);
        // Streaming the expected text names the failing row, since the Case has no other label.
        EXPECT_EQ(c.query.timeoutMs, c.seconds * 1000) << c.expected;
    }
}

// Only letters, digits and "-_.~" pass through unchanged. "&" and "=" are encoded, so a nick
// cannot add a parameter. A literal "%20" becomes "%2520", because the "%" itself is encoded.
// Letters outside ASCII become single bytes: é becomes %E9, not a UTF-8 pair.
TEST(MatchmakingQueries, EveryValueIsFullyPercentEncoded) {
    struct Case {
        const char* value;
        const char* encoded;
    };
    // clang-format off
    const Case cases[] = {
        {"a&Acao=Deletar", "a%26Acao%3DDeletar"},
        {"x#y+z%20", "x%23y%2Bz%2520"},
        {"José Ávila", "Jos%E9%20%C1vila"},  // Windows-1252 bytes
        {"a/b?c", "a%2Fb%3Fc"},
        {"Ana-M_1.~", "Ana-M_1.~"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(S(EncodeValue(QString::fromUtf8(c.value))), c.encoded) << c.value;
    // FullyEncoded output must keep the already-encoded %26; otherwise "a&b" would reach the
    // service as two parameters. The base address's trailing slash is not doubled before "html/".
    EXPECT_EQ(QueryUrl("http://127.0.0.1:8080/", GreetingQuery("a&b", "5.8.6")).toString(QUrl::FullyEncoded),
              "http://127.0.0.1:8080/html/listarusuarios.php?NomeUsuario=a%26b&prog=Velmora&Acao=ValidarX&versao=5.8.6"
              "&compatibilidade=2");
}

// Fields are split on "**". The first field must equal the nick for the answer to be accepted.
// After "Notificame:", the notice text has ";" turned into a newline. A flag of "False" marks the
// notice as blocking and "True" as not blocking. The version is read only when it carries the "v"
// prefix.
TEST(MatchmakingAnswers, GreetingAnswersAreRead) {
    GreetingAnswer a = ParseGreeting("Ana**Notificame:**Linha 1;Linha 2**False**Porta:2100**x**v5.9.0", "Ana");
    EXPECT_TRUE(a.accepted);
    EXPECT_FALSE(a.missingData);
    EXPECT_TRUE(a.hasNotice);
    EXPECT_EQ(a.noticeText, "Linha 1\nLinha 2");
    EXPECT_TRUE(a.noticeBlocking);
    EXPECT_EQ(a.suggestedPort, "2100");
    EXPECT_EQ(a.newestVersion, "5.9.0");

    // "Porta:" with nothing after it yields the default "2001". "5.9.0" without a leading "v" is
    // not taken as a version.
    a = ParseGreeting("Ana**Notificame:**Aviso**True**Porta:**x**5.9.0", "Ana");
    EXPECT_TRUE(a.hasNotice);
    EXPECT_FALSE(a.noticeBlocking);
    EXPECT_EQ(a.suggestedPort, "2001");
    EXPECT_EQ(a.newestVersion, "");

    // The nick does not match, so the answer is not accepted. Because the first field is not
    // "Notificame:", no notice is read. 99999 is above 65535, so the port falls back to 2001.
    a = ParseGreeting("Bruno**x**y**z**Porta:99999", "Ana");
    EXPECT_FALSE(a.accepted);
    EXPECT_FALSE(a.hasNotice);
    EXPECT_EQ(a.suggestedPort, "2001");  // not a port
    // "Faltam dados" is recognised as a prefix, even with trailing characters. An empty answer
    // with an empty nick is still not accepted.
    EXPECT_TRUE(ParseGreeting("Faltam dadosXX", "Ana").missingData);
    EXPECT_FALSE(ParseGreeting("", "").accepted);
}

TEST(MatchmakingAnswers, AnUpdateIsOfferedOnlyForANewerVersionFromASafeAddress) {
    struct Case {
        const char* offered;
        UpdateCheck expected;
    };
    // clang-format off
    const Case cases[] = {
        {"5.8.6", UpdateCheck::NotNewer}, {"5.9.0", UpdateCheck::Offered},  {"5.8.7", UpdateCheck::Offered},
        {"5.8.5", UpdateCheck::NotNewer}, {"6.0.0", UpdateCheck::Offered},  {"5.10.0", UpdateCheck::Offered},
        {"5.8.10", UpdateCheck::Offered}, {"4.99.0", UpdateCheck::NotNewer}, {"5.8.06", UpdateCheck::NotNewer},
        {"5.8.6.1", UpdateCheck::Offered}, {"5.9.x", UpdateCheck::Unreadable}, {"", UpdateCheck::Unreadable},
        {"99999999999999999999", UpdateCheck::Unreadable},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(CheckUpdate(c.offered, 5, 8, 6), c.expected) << c.offered;
    // Worked example of the packing: 5*10000 + 9*100 + 0 = 50900.
    EXPECT_EQ(VersionNumber("5.9.0"), 50900);

    // The fixed path is appended whether or not the base ends in "/". A plain-http base that is
    // not loopback yields an empty URL, so no download is offered from it.
    EXPECT_EQ(UpdateDownloadUrl("https://jogos.example.org/").toString(),
              "https://jogos.example.org/arquivos/jogos/velmora.exe");
    EXPECT_EQ(UpdateDownloadUrl("http://127.0.0.1:8080").toString(),
              "http://127.0.0.1:8080/arquivos/jogos/velmora.exe");
    EXPECT_TRUE(UpdateDownloadUrl("http://jogos.example.org").isEmpty());
    // https is accepted for any host. http is accepted only for loopback: localhost, ::1 and any
    // 127.x address. A domain that merely starts with "127.0.0.1." is rejected, as are LAN http,
    // ftp and file.
    for (const char* url : {"http://localhost:8080/x", "http://[::1]/x", "http://127.0.0.2/x", "https://a.example/x"})
        EXPECT_TRUE(IsSafeUpdateAddress(QUrl(url))) << url;
    for (const char* url :
         {"http://192.168.0.1/x", "ftp://127.0.0.1/x", "file:///tmp/x", "http://127.0.0.1.evil.example/x"})
        EXPECT_FALSE(IsSafeUpdateAddress(QUrl(url))) << url;
}

// Only the exact service texts map to TryAgain and MissingData. HTML is Invalid, and a body with
// "**!!" entries is a List.
TEST(MatchmakingAnswers, ListAnswersAreClassifiedAndTheCandidatesRead) {
    EXPECT_EQ(ClassifyListAnswer("Tentar Novamente"), ListAnswer::TryAgain);
    EXPECT_EQ(ClassifyListAnswer("Faltam dados"), ListAnswer::MissingData);
    EXPECT_EQ(ClassifyListAnswer(""), ListAnswer::Empty);
    EXPECT_EQ(ClassifyListAnswer("<html>erro</html>"), ListAnswer::Invalid);
    EXPECT_EQ(ClassifyListAnswer("x**!!a"), ListAnswer::List);

    // The rows show that the caller's own entry and the nick are never candidates. A repeat
    // directly after the same entry collapses into one, while a later repeat of it is kept. A "!!"
    // with no address after it adds nobody.
    struct Case {
        const char* answer;
        QStringList candidates;
    };
    // clang-format off
    const Case cases[] = {
        {"x**!!a:2100****!!b", {"a:2100", "b"}},
        {"1.2.3.4:2001**!!1.2.3.4:2001", {}},                   // only the caller itself
        {"x**!!Ana**!!c**!!c**!!d**!!c", {"c", "d", "c"}},       // the nick, and a repeated neighbour
        {"x**!!a******!!b", {"a"}},                             // an empty field ends the list
        {"x**y**!!a", {"a"}},                                   // fields without "!!" are skipped
        {"x**!!**!!b", {"b"}},                                  // a "!!" without an address is nobody
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(ParseWaitingList(c.answer, "Ana").candidates, c.candidates) << c.answer;
    // The first field, before any "!!" entry, is the caller's own entry.
    EXPECT_EQ(ParseWaitingList("x**!!a", "Ana").ownEntry, "x");

    struct Split {
        const char* entry;
        const char* host;
        const char* port;
    };
    // clang-format off
    const Split splits[] = {
        {"a:2100", "a", "2100"}, {"b", "b", "2001"},        {"10.0.0.1:", "10.0.0.1", "2001"},
        {"[::1]:2100", "::1", "2100"}, {"[::1]", "::1", "2001"}, {"2001:db8::1", "2001:db8::1", "2001"},
    };
    // clang-format on
    for (const Split& s : splits) {
        // The default port is used when there is no port or it is empty. Brackets are stripped
        // from [::1]. A bare IPv6 address such as 2001:db8::1 is kept whole as the host rather
        // than split at its last colon.
        const Candidate c = SplitCandidate(s.entry, 2001);
        EXPECT_EQ(S(c.host), s.host) << s.entry;
        EXPECT_EQ(S(c.port), s.port) << s.entry;
    }
    // Each digit becomes "?" while dots and colons stay, so the address keeps its shape but not
    // its value.
    EXPECT_EQ(MaskDigits("Conectar a: 192.168.0.12:2001"), "Conectar a: ???.???.?.??:????");
}

// A seat is read only from a final field "@@Ponte:role:token:port:host". The role must be exactly
// "Servidor" (accepting) or "Cliente". The port must be decimal 1..65535 with no sign or leading
// zero. The host must be non-empty, with no brackets, spaces, "/" or control characters. The host
// is everything after the port's colon, so an IPv6 address fits. A seat as the whole answer, with
// no list before it, is refused.
TEST(MatchmakingAnswers, ARelaySeatIsReadOnlyFromAWellFormedLastField) {
    // The token is 32 lowercase hex characters. The refused rows shorten it, lengthen it,
    // upper-case it or end it with a non-hex "g".
    const QString token = "3f0c9a2e6b1d4f7a8c5e0b2d9a6f1c3e";
    const QString list = "203.0.113.5:2001**!!203.0.113.5:2001**";
    struct Case {
        QString answer;
        bool read;
        // These defaults let the refused rows list only the answer and false.
        bool accepting = false;
        int port = 0;
        const char* host = "";
    };
    // clang-format off
    const Case cases[] = {
        {list + "@@Ponte:Servidor:" + token + ":8081:jogo.example.org", true, true, 8081, "jogo.example.org"},
        {list + "@@Ponte:Cliente:" + token + ":1:203.0.113.9", true, false, 1, "203.0.113.9"},
        {list + "@@Ponte:Cliente:" + token + ":65535:2001:db8::1", true, false, 65535, "2001:db8::1"},
        {"x**!!a:2100**!!b**@@Ponte:Servidor:" + token + ":8081:127.0.0.1", true, true, 8081, "127.0.0.1"},
        // Not the last field, or not a seat at all.
        {list + "@@Ponte:Servidor:" + token + ":8081:h**!!c", false},
        {list + "!!c", false},
        {"@@Ponte:Servidor:" + token + ":8081:h", false},
        // Role, token, port and host each checked.
        {list + "@@Ponte:servidor:" + token + ":8081:h", false},
        {list + "@@Ponte:Árbitro:" + token + ":8081:h", false},
        {list + "@@Ponte:Cliente:" + token.left(31) + ":8081:h", false},
        {list + "@@Ponte:Cliente:" + token + "0:8081:h", false},
        {list + "@@Ponte:Cliente:" + token.toUpper() + ":8081:h", false},
        {list + "@@Ponte:Cliente:" + token.left(31) + "g:8081:h", false},
        {list + "@@Ponte:Cliente:" + token + ":0:h", false},
        {list + "@@Ponte:Cliente:" + token + ":65536:h", false},
        {list + "@@Ponte:Cliente:" + token + ":+81:h", false},
        {list + "@@Ponte:Cliente:" + token + ":008081:h", false},
        {list + "@@Ponte:Cliente:" + token + "::h", false},
        {list + "@@Ponte:Cliente:" + token + ":8081:", false},
        {list + "@@Ponte:Cliente:" + token + ":8081", false},
        {list + "@@Ponte:Cliente:" + token + ":8081:[::1]", false},
        {list + "@@Ponte:Cliente:" + token + ":8081:jogo example", false},
        {list + "@@Ponte:Cliente:" + token + ":8081:h/x", false},
        {list + "@@Ponte:Cliente:" + token + ":8081:h\n", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.answer));
        const std::optional<RelaySeat> seat = ParseRelaySeat(c.answer);
        // ASSERT ends the test at the first mismatch, so the fields of a seat that should not
        // exist are never dereferenced.
        ASSERT_EQ(seat.has_value(), c.read);
        if (!seat) continue;
        EXPECT_EQ(seat->accepting, c.accepting);
        EXPECT_EQ(seat->token, token);
        EXPECT_EQ(seat->port, c.port);
        EXPECT_EQ(S(seat->host), c.host);
    }
    // The seat field is no candidate.
    EXPECT_EQ(ParseWaitingList(cases[3].answer, "Ana").candidates, (QStringList{"a:2100", "b"}));
}

// The hint "@@Pausa:n" is honoured only for n from 1 to 60. Anything else, including a missing
// hint, gives 0, which leaves the pacing to the game's own pauses. The hint is still read when a
// seat field follows it.
TEST(MatchmakingAnswers, ThePauseHintIsReadBeforeASeatAndIsNoCandidate) {
    const QString seat = "**@@Ponte:Cliente:3f0c9a2e6b1d4f7a8c5e0b2d9a6f1c3e:8081:h";
    const struct {
        QString answer;
        int seconds;
    } cases[] = {
        {"me**!!me**!!a:2100**@@Pausa:2", 2},
        {"me**!!me**@@Pausa:60" + seat, 60},
        {"me**!!me**!!a:2100", 0},  // an older service: the game's own pauses
        {"me**!!me**@@Pausa:0", 0},
        {"me**!!me**@@Pausa:61", 0},
        {"me**!!me**@@Pausa:-1", 0},
        {"me**!!me**@@Pausa:", 0},
        {"me**!!me**@@Pausa:1x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.answer));
        EXPECT_EQ(ParsePauseHint(c.answer), c.seconds);
    }
    // The pause field is not taken as a candidate.
    EXPECT_EQ(ParseWaitingList(cases[0].answer, "Ana").candidates, QStringList{"a:2100"});
    // A pause field before the seat does not stop the seat from being read as the last field.
    EXPECT_TRUE(ParseRelaySeat(cases[1].answer).has_value());
}

TEST(MatchmakingAnswers, OwnAddressAndErrorTexts) {
    // The text after "I_P##" is returned only when it is an IPv4 or IPv6 address. Markup or a
    // missing prefix gives "".
    EXPECT_EQ(ParseOwnAddress("I_P##203.0.113.7"), "203.0.113.7");
    EXPECT_EQ(ParseOwnAddress("I_P##2001:db8::7"), "2001:db8::7");
    EXPECT_EQ(ParseOwnAddress("I_P##<b>oi</b>"), "");
    EXPECT_EQ(ParseOwnAddress("erro"), "");
    EXPECT_EQ(Error23Text(), "Erro n 23 : Não foi possível manter a conexão");
    EXPECT_EQ(Error23bText(), "Erro n 23b : Não foi possível manter a conexão");
    // The control character \x01 in the service's message does not appear in the text shown, which
    // ends with "falha".
    const QString e22 = Error22Text("falha\x01");
    EXPECT_TRUE(e22.startsWith("Erro codigo interno 22\n\nNão foi possível conectar a outro jogador"));
    EXPECT_TRUE(e22.endsWith("seguinte: falha\n\nPor favor tente mais tarde."));
}

// The client against a real HTTP service standing in for the matchmaking one.
class MatchmakingService : public ::testing::Test {
protected:
    // Members are built in declaration order, so the service must be declared first to be
    // listening before the client takes its address.
    test::StandInHttpServer service;
    MatchmakingClient client{service.BaseAddress()};
};

// The body is sent as Windows-1252 bytes (\xe9, \xc1, \xed) and must arrive as the same accented
// letters. The nick's "=#+%" must reach the server percent-encoded and unchanged.
TEST_F(MatchmakingService, AnswersArriveDecodedAndTheQueryTravelsUnchanged) {
    service.Script(
        QByteArray("Jos\xe9 \xc1vila & c\xed"
                   "a**x**y**z**Porta:2100"));
    const QString nick = QString::fromUtf8("José Ávila & cía=#+%");
    const MatchmakingResult r = client.Fetch(GreetingQuery(nick, "5.8.6"));
    ASSERT_EQ(r.status, MatchmakingResult::Status::Ok);
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_TRUE(r.body.startsWith(QString::fromUtf8("José Ávila & cía**"))) << S(r.body);
    ASSERT_EQ(service.Targets().size(), 1);
    EXPECT_EQ(S(service.Targets()[0]),
              "/html/listarusuarios.php?NomeUsuario=Jos%E9%20%C1vila%20%26%20c%EDa%3D%23%2B%25&prog=Velmora"
              "&Acao=ValidarX&versao=5.8.6&compatibilidade=2");
}

TEST_F(MatchmakingService, FailuresTimeOutsAndCancelAreTold) {
    // An HTTP error.
    service.Script({500, "Tentar Novamente", false});
    // A 500 is Failed and its body is dropped, even though the service sent text.
    MatchmakingResult r = client.Fetch(OwnAddressQuery());
    EXPECT_EQ(r.status, MatchmakingResult::Status::Failed);
    EXPECT_EQ(r.httpStatus, 500);
    EXPECT_TRUE(r.body.isEmpty());

    // A service that never answers: the query's time-out ends it.
    service.Script({200, "", true});
    Query slow = OwnAddressQuery();
    // This shortens the 4 s time-out, so the hanging answer ends the fetch quickly.
    slow.timeoutMs = 200;
    r = client.Fetch(slow);
    EXPECT_EQ(r.status, MatchmakingResult::Status::TimedOut);
    // After a time-out, no request is left pending to answer later.
    EXPECT_FALSE(client.HasPending());

    // Cancelled while waiting, from a handler that runs during the wait.
    service.Script({200, "", true});
    // Fetch runs the event loop while it waits, so this timer fires inside Fetch and its cancel
    // ends that same fetch.
    QTimer::singleShot(100, &client, [this] { client.CancelPending(); });
    r = client.Fetch(ListQuery("Ana", kActionRegister, "", "5.8.6", 2001));
    EXPECT_EQ(r.status, MatchmakingResult::Status::Cancelled);

    // Nobody listening at all.
    quint16 port = 0;
    {
        // The probe takes a free port and releases it when it leaves this scope, so nothing is
        // listening there afterwards.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    MatchmakingClient nowhere(QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(nowhere.Fetch(OwnAddressQuery()).status, MatchmakingResult::Status::Failed);
    // FetchOwnAddress reports a failed query as an empty address.
    EXPECT_EQ(nowhere.FetchOwnAddress(), "");
}

// Scripted answers are served one per request, in order. The three targets show that renew writes
// "Atualizar" and that leaving carries no port or compatibility. All three carry the client's
// version.
TEST_F(MatchmakingService, TheListQueriesCarryTheProgramsVersion) {
    EXPECT_EQ(client.VersionText(), "5.8.6");
    service.Script("x**!!a:2100");
    service.Script("");
    service.Script("Faltam dadosXX");
    EXPECT_EQ(client.FetchList("Ana", kActionRenew, "", 2001).body, "x**!!a:2100");
    EXPECT_EQ(client.LeaveList("Ana").body, "");
    EXPECT_TRUE(ParseGreeting(client.Greet("Ana").body, "Ana").missingData);
    EXPECT_EQ(service.Targets(),
              (QStringList{"/html/listarusuarios.php?NomeUsuario=Ana&prog=Velmora&Acao=Atualizar&versao=5.8.6&p=2001"
                           "&compatibilidade=2&relay=1&pausa=1",
                           "/html/listarusuarios.php?NomeUsuario=Ana&prog=Velmora&Acao=Deletar&versao=5.8.6",
                           "/html/listarusuarios.php?NomeUsuario=Ana&prog=Velmora&Acao=ValidarX&versao=5.8.6"
                           "&compatibilidade=2"}));
}

TEST_F(MatchmakingService, OwnAddressAndTheGameReport) {
    service.Script("I_P##203.0.113.7");
    EXPECT_EQ(client.FetchOwnAddress(), "203.0.113.7");

    // ReportGameStarted does not wait for an answer; the spy counts the Finished signals that mark
    // each report's end.
    QSignalSpy finished(&client, &MatchmakingClient::Finished);
    service.Script("ok");
    service.Script("ok");
    client.ReportGameStarted("Ana", "Bruno B", NetRole::Server);
    client.ReportGameStarted("Ana", "Bruno B", NetRole::Client);
    // qWaitFor keeps the event loop running for up to 10 s so that both reports can complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 10000));
    ASSERT_EQ(service.Targets().size(), 3);
    // mid(1) skips the own-address query. The list is sorted because the two reports may reach the
    // service in either order, and one of them carries no opponent.
    QStringList reports = service.Targets().mid(1);
    reports.sort();
    EXPECT_EQ(reports,
              (QStringList{
                  "/html/listarusuarios.php?NomeUsuario=Ana&prog=Velmora&Acao=Deletar_Conectado&wPlayer=",
                  "/html/listarusuarios.php?NomeUsuario=Ana&prog=Velmora&Acao=Deletar_Conectado&wPlayer=Bruno%20B",
              }));
}
