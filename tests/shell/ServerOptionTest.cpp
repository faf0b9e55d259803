// ServerOptionTest.cpp - where the matchmaking service is: "--servidor URL" on the command line,
// else the setting "ServidorPartidas", else the service on this machine.
#include "ServerOption.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

TEST(ServerOption, CommandLineThenSettingThenDefault) {
    const QString fallback = QString::fromLatin1(kDefaultMatchmakingServer);
    struct Case {
        QStringList arguments;  // after the program's name
        QString stored;         // the setting; empty: none
        QString want;
        bool problem;  // the command line's value is reported as unusable
    };
    // clang-format off
    const Case cases[] = {
        {{"--servidor", "http://jogo.example.org:9000"}, "http://10.0.0.5:8080", "http://jogo.example.org:9000", false},
        {{"--servidor=https://jogo.example.org/"}, "", "https://jogo.example.org", false},
        {{"--tela-cheia", "--servidor", "http://[::1]:8080"}, "", "http://[::1]:8080", false},
        // missing value
        {{"--servidor"}, "http://10.0.0.5:8080", "http://10.0.0.5:8080", true},
        {{"--servidor"}, "", fallback, true},
        {{"--servidor="}, "", fallback, true},
        // bad addresses
        {{"--servidor", "ftp://jogo.example.org"}, "", fallback, true},
        {{"--servidor", "jogo.example.org:8080"}, "", fallback, true},
        {{"--servidor", "http://"}, "https://partidas.example.org", "https://partidas.example.org", true},
        {{"--servidor", "http://jogo example.org"}, "", fallback, true},
        // no option: the setting, when it is usable
        {{}, "https://partidas.example.org/", "https://partidas.example.org", false},
        {{}, "partidas", fallback, false},
        {{"servidor", "http://jogo.example.org"}, "", fallback, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ClearSettings();
        if (!c.stored.isEmpty()) WriteSetting(keys::MatchmakingServerKey, c.stored);
        QString problem;
        const QString got = MatchmakingServerAddress(QStringList{"velmora"} + c.arguments, &problem);
        const std::string where = c.arguments.join(' ').toStdString() + " | setting " + c.stored.toStdString();
        EXPECT_EQ(got.toStdString(), c.want.toStdString()) << where;
        EXPECT_EQ(!problem.isEmpty(), c.problem) << where << " | " << problem.toStdString();
    }
    ClearSettings();
}

}  // namespace
}  // namespace velmora::test
