// ProtocolTest.cpp - queries the service accepts or refuses, and answers read the way the game
// reads them.
#include <gtest/gtest.h>

#include <map>

#include "Protocol.h"
#include "ServerTestSupport.h"

namespace velmora::server {
namespace {

using test::Candidates;
using test::ExtractField;
using Query = std::map<std::string, std::string>;

// Parse adapts a plain map to ParseRequest's lookup callback. A key absent from the map gives
// std::nullopt, while a key present with an empty value gives an empty string, so the cases can
// tell a missing field from an empty one. The result holds either the parsed Request or the
// refusal text to send back.
std::variant<Request, std::string> Parse(const Query& q) {
    return ParseRequest([&](std::string_view key) -> std::optional<std::string> {
        auto it = q.find(std::string(key));
        if (it == q.end()) return std::nullopt;
        return it->second;
    });
}

// Listing builds a complete, accepted list query for one action, with port 2001 in "p". Each
// refusal case below derives from it by adding, changing or removing a single key.
Query Listing(std::string action) {
    return {{"NomeUsuario", "Ana"}, {"prog", "Velmora"}, {"Acao", std::move(action)},
            {"versao", "5.8.6"},    {"p", "2001"},       {"compatibilidade", "2"}};
}

// Unlike Listing, a greeting carries no "p" and still parses, so a greeting needs no port.
Query Greeting() {
    return {{"NomeUsuario", "Ana"},
            {"prog", "Velmora"},
            {"Acao", "ValidarX"},
            {"versao", "5.8.6"},
            {"compatibilidade", "2"}};
}

// An empty "Acao" value reads as Refresh, while a missing "Acao" is refused in the next test. The
// Deletar, Deletar_Conectado and getip cases parse without the port and compatibility keys.
TEST(ProtocolTest, ReadsEveryAction) {
    struct Case {
        Query query;
        Action action;
    };
    // clang-format off
  const Case cases[] = {
      {Greeting(), Action::Greeting},
      {Listing("Adicionar"), Action::Register},
      {Listing(""), Action::Refresh},
      {Listing("Atualizar"), Action::Renew},
      {{{"NomeUsuario", "Ana"}, {"prog", "Velmora"}, {"Acao", "Deletar"}, {"versao", "5.8.6"}},
       Action::Leave},
      {{{"NomeUsuario", "Ana"}, {"prog", "Velmora"}, {"Acao", "Deletar_Conectado"},
        {"wPlayer", ""}},
       Action::Connected},
      {{{"getip", "getip"}}, Action::OwnAddress},
  };
    // clang-format on
    for (const auto& c : cases) {
        auto parsed = Parse(c.query);
        // gtest streams the message only when the assertion fails, so std::get<std::string> runs
        // only when parsed holds the refusal text it prints.
        ASSERT_TRUE(std::holds_alternative<Request>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<Request>(parsed).action, c.action);
    }
    // A Register query with the optional "prt" and "relay=1" keys yields the numeric port from
    // "p", "prt" as localAddr, and relay set.
    auto listed = std::get<Request>(Parse([] {
        auto q = Listing("Adicionar");
        q["prt"] = "192.168.0.5";
        q["relay"] = "1";
        return q;
    }()));
    EXPECT_EQ(listed.port, 2001);
    EXPECT_EQ(listed.localAddr, "192.168.0.5");
    EXPECT_TRUE(listed.relay);
}

TEST(ProtocolTest, RefusesBadQueriesWithTheGamesErrorAnswers) {
    struct Case {
        const char* what;
        Query query;
        const char* answer;
    };
    // with and without take the query by value, so each case edits its own copy of the base query.
    auto with = [](Query q, const std::string& key, const std::string& value) {
        q[key] = value;
        return q;
    };
    auto without = [](Query q, const std::string& key) {
        q.erase(key);
        return q;
    };
    // longNick is one byte past kMaxNickBytes.
    const std::string longNick(kMaxNickBytes + 1, 'a');
    // clang-format off
  const Case cases[] = {
      {"greeting without a name", without(Greeting(), "NomeUsuario"), "Faltam dadosXX"},
      {"greeting with an empty name", with(Greeting(), "NomeUsuario", ""), "Faltam dadosXX"},
      {"greeting of another program", with(Greeting(), "prog", "Outro"), "Faltam dadosXX"},
      {"greeting without a version", without(Greeting(), "versao"), "Faltam dadosXX"},
      {"greeting with a bad version", with(Greeting(), "versao", "5.8.x"), "Faltam dadosXX"},
      {"greeting name too long", with(Greeting(), "NomeUsuario", longNick), "Faltam dadosXX"},
      {"name with the separator", with(Greeting(), "NomeUsuario", "a**b"), "Faltam dadosXX"},
      {"name ending in a star", with(Greeting(), "NomeUsuario", "ab*"), "Faltam dadosXX"},
      {"name with a control byte", with(Greeting(), "NomeUsuario", std::string("a\0b", 3)),
       "Faltam dadosXX"},
      {"list without a port", without(Listing("Adicionar"), "p"), "Faltam dados"},
      {"port 0", with(Listing(""), "p", "0"), "Faltam dados"},
      {"port 65536", with(Listing(""), "p", "65536"), "Faltam dados"},
      {"signed port", with(Listing(""), "p", "+2001"), "Faltam dados"},
      {"port with letters", with(Listing(""), "p", "20a1"), "Faltam dados"},
      {"port with many digits", with(Listing(""), "p", "0000002001"), "Faltam dados"},
      {"list without compatibility", without(Listing(""), "compatibilidade"), "Faltam dados"},
      {"local address not an address", with(Listing(""), "prt", "evil.example"),
       "Faltam dados"},
      {"unknown action", Listing("Apagar"), "Faltam dados"},
      {"action in the wrong case", Listing("adicionar"), "Faltam dados"},
      {"no action", without(Listing(""), "Acao"), "Faltam dados"},
      {"list of another program", with(Listing(""), "prog", "velmora"), "Faltam dados"},
      {"bad opponent name", with(Listing("Deletar_Conectado"), "wPlayer", "x**y"),
       "Faltam dados"},
      {"relay flag not 0 or 1", with(Listing(""), "relay", "yes"), "Faltam dados"},
      {"getip with another value", {{"getip", "x"}}, "Faltam dados"},
      {"empty query", {}, "Faltam dados"},
  };
    // clang-format on
    for (const auto& c : cases) {
        // Every case must be refused. The greeting cases expect "Faltam dadosXX" and all others
        // "Faltam dados", so the answer depends on the query's shape. "0000002001" is refused
        // although its value is 2001, so the digit count is checked as well as the range.
        auto parsed = Parse(c.query);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.what;
        EXPECT_EQ(std::get<std::string>(parsed), c.answer) << c.what;
    }
}

TEST(ProtocolTest, GreetingFieldsReadTheWayTheGameReadsThem) {
    // Fields are "**"-separated. Field 2 is "Notificame:" when a notice exists and field 3 is its
    // text, with ';' and accented bytes kept. Field 4 is "False" for a notice whose flag is true,
    // the reverse of the flag. Field 5 is "Porta:<port>" and field 7 is the version with a "v"
    // prefix.
    auto answer = GreetingAnswer("Ana Maria", Notice{"Manutenção às 22h;Volte logo", true}, 2100, "5.9.0");
    EXPECT_EQ(ExtractField(answer, "**", 1), "Ana Maria");
    EXPECT_EQ(ExtractField(answer, "**", 2), "Notificame:");
    EXPECT_EQ(ExtractField(answer, "**", 3), "Manutenção às 22h;Volte logo");
    EXPECT_EQ(ExtractField(answer, "**", 4), "False");
    EXPECT_EQ(ExtractField(ExtractField(answer, "**", 5), ":", 1), "Porta");
    EXPECT_EQ(ExtractField(ExtractField(answer, "**", 5), ":", 2), "2100");
    EXPECT_EQ(ExtractField(answer, "**", 7), "v5.9.0");

    // With no notice, fields 2 and 4 read empty, yet "Porta" still lands in field 5, so every
    // field keeps its position.
    auto plain = GreetingAnswer("Ana", std::nullopt, 2001, "5.8.6");
    EXPECT_EQ(ExtractField(plain, "**", 1), "Ana");
    EXPECT_EQ(ExtractField(plain, "**", 2), "");
    EXPECT_EQ(ExtractField(plain, "**", 4), "");
    EXPECT_EQ(ExtractField(plain, "**", 5), "Porta:2001");
    EXPECT_EQ(ExtractField(plain, "**", 7), "v5.8.6");

    auto gentle = GreetingAnswer("Ana", Notice{"Oi", false}, 2001, "5.8.6");
    EXPECT_EQ(ExtractField(gentle, "**", 4), "True");
}

// The "**!!" mark is present even with no entries, and Candidates then yields nothing.
TEST(ProtocolTest, ListAnswerAlwaysCarriesTheMarkAndYieldsOnlyOthers) {
    auto alone = ListAnswer("1.2.3.4:2001", {});
    EXPECT_NE(alone.find("**!!"), std::string::npos);
    EXPECT_TRUE(Candidates(alone).empty());

    // EntryAddress brackets an IPv6 host, so ("2001:db8::1", 2003) lists as "[2001:db8::1]:2003".
    auto some = ListAnswer("1.2.3.4:2001", {"5.6.7.8:2002", EntryAddress("2001:db8::1", 2003)});
    EXPECT_EQ(Candidates(some), (std::vector<std::string>{"5.6.7.8:2002", "[2001:db8::1]:2003"}));
    EXPECT_EQ(AddressAnswer("1.2.3.4"), "I_P##1.2.3.4");
    // With the "##" separator, field 1 is "I_P" and field 2 is the address.
    EXPECT_EQ(ExtractField(AddressAnswer("1.2.3.4"), "##", 2), "1.2.3.4");
}

}  // namespace
}  // namespace velmora::server
