// UtilTest.cpp - settings store, port fallbacks, text fields, Windows-1252 text, waiting.
#include "FileVersion.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFields.h"
#include "Waiting.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QTimer>

using namespace velmora;

namespace {

QString SettingsFile() {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Orbelin", "Velmora");
    return s.fileName();
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override { test::ClearSettings(); }
};

}  // namespace

TEST_F(Settings, LiveInThePrivateTestFolder) {
    EXPECT_TRUE(SettingsFile().startsWith(test::ConfigDir())) << SettingsFile().toStdString();
}

TEST_F(Settings, ReadingAMissingValueGivesTheDefaultAndCreatesNothing) {
    EXPECT_EQ(ReadSetting("PortaLocal", "2001"), "2001");
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(Settings, WrittenTextReadsBackAndAnEmptyValueIsNotTheDefault) {
    WriteSetting("NickIP", "Ana Maria, da Silva");
    WriteSetting("RJ", "");
    EXPECT_EQ(ReadSetting("NickIP", "Jogador"), "Ana Maria, da Silva");
    EXPECT_EQ(ReadSetting("RJ", "False"), "");
    EXPECT_TRUE(QFileInfo::exists(SettingsFile()));
}

TEST_F(Settings, NamesMatchWithoutRegardToCase) {
    WriteSetting("BrancasEmbaixo", "True");
    EXPECT_EQ(ReadSetting("Brancasembaixo", "False"), "True");
    WriteSetting("BRANCASEMBAIXO", "False");  // the same value, not a second one
    EXPECT_EQ(ReadSetting("BrancasEmbaixo", "True"), "False");
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Orbelin", "Velmora");
    EXPECT_EQ(s.childKeys(), QStringList{"BrancasEmbaixo"});
}

TEST_F(Settings, PortsFallBackWhenNotAWholeNumberFrom1To65535) {
    struct Case {
        const char* suggested;
        const char* local;
        int wantSuggested;
        int wantLocal;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, nullptr, 2001, 2001},  // nothing stored
        {"3000", nullptr, 3000, 3000},   // local follows the suggestion
        {"abc", nullptr, 2001, 2001},
        {"3000", "", 3000, 3000},        // empty local: the suggested port
        {"3000", "4000", 3000, 4000},
        {"3000", "x12", 3000, 3000},
        {"0", "70000", 2001, 2001},      // out of range counts as not a number
        {"65535", "-5", 65535, 65535},
        {"1", "1", 1, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        test::ClearSettings();
        if (c.suggested) WriteSetting("PortaSugerida", c.suggested);
        if (c.local) WriteSetting("PortaLocal", c.local);
        SCOPED_TRACE(std::string(c.suggested ? c.suggested : "-") + " / " + (c.local ? c.local : "-"));
        EXPECT_EQ(ReadSuggestedPort(), c.wantSuggested);
        EXPECT_EQ(ReadLocalPort(), c.wantLocal);
    }
}

TEST(ExtractField, Fields) {
    struct Case {
        const char* text;
        const char* sep;
        const char* f1;
        const char* f2;
        const char* f3;
        const char* f4;
    };
    // clang-format off
    const Case cases[] = {
        {"a|b|c", "|", "a", "b", "c", ""},
        {"|a|b|", "|", "a", "b", "", ""},
        {"a||c", "|", "a", "", "c", ""},
        {"Nick:Ana|||5|||A", "|||", "Nick:Ana", "5", "A", ""},
        {"Nick:Ana|||5", "|||", "Nick:Ana", "5", "", ""},
        {"x**!!h1:2001**!!h2", "**", "x", "!!h1:2001", "!!h2", ""},
        {"I_P##200.1.2.3", "##", "I_P", "200.1.2.3", "", ""},
        {"whole text", "|", "whole text", "", "", ""},
        {"", "|", "", "", "", ""},
        {"aXbxc", "x", "aXb", "c", "", ""},    // the separator is matched with its case
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExtractField(c.text, c.sep, 1), c.f1);
        EXPECT_EQ(ExtractField(c.text, c.sep, 2), c.f2);
        EXPECT_EQ(ExtractField(c.text, c.sep, 3), c.f3);
        EXPECT_EQ(ExtractField(c.text, c.sep, 4), c.f4);
    }
    EXPECT_EQ(ExtractField("a|b", "|", 0), "");
}

TEST(TextHelpers, ReplaceLeftRight) {
    EXPECT_EQ(ReplaceAll("Ana Maria", " ", "%20"), "Ana%20Maria");
    EXPECT_EQ(ReplaceAll("ABab", "a", "x"), "xBxb");
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // replaced text is never scanned again
    EXPECT_EQ(ReplaceAll("aaaa", "aa", "b"), "bb");     // no overlapping matches
    EXPECT_EQ(ReplaceAll("", "a", "b"), "");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");

    EXPECT_EQ(RightText("Config:x", 1), "x");
    EXPECT_EQ(RightText("ab", 5), "ab");
    EXPECT_EQ(RightText("ab", 0), "");
    EXPECT_EQ(RightText("ab", -3), "");
    EXPECT_EQ(LeftText("ab", 0), "");
    EXPECT_EQ(LeftText("abc", 2), "ab");
    EXPECT_EQ(LeftText("ab", 9), "ab");
}

TEST(Ansi, RoundTripsPortugueseTextAsWindows1252) {
    const QString text = QString::fromUtf8("Peão Promovido! Intermediário – € ç");
    const QByteArray bytes = ToAnsi(text);
    EXPECT_EQ(bytes.size(), text.size());  // one byte per character
    EXPECT_EQ(quint8(bytes.at(2)), 0xE3);  // ã
    EXPECT_EQ(FromAnsi(bytes), text);
    EXPECT_EQ(FromAnsi(QByteArray("\x80\xe9", 2)), QString::fromUtf8("€é"));
}

TEST(FileVersion, OwnFileAndFilesWithout) {
    EXPECT_EQ(FileVersionText(QCoreApplication::applicationFilePath()), "5.8.6.0");
    QTemporaryFile plain;
    ASSERT_TRUE(plain.open());
    plain.write("no version information here\n");
    plain.close();
    EXPECT_EQ(FileVersionText(plain.fileName()), "");
    EXPECT_EQ(FileVersionText("/no/such/file"), "");
}

TEST(Waiting, WaitMsLastsLongerThanAskedAndLetsHandlersRun) {
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    WaitMs(300);
    EXPECT_GT(clock.elapsed(), 300);
    EXPECT_TRUE(fired);

    bool posted = false;
    QTimer::singleShot(0, [&] { posted = true; });
    WaitMs(0);  // even a zero wait lets pending events run
    EXPECT_TRUE(posted);
}

TEST(Waiting, SecondsOfDayIsWithinADay) {
    const int s = SecondsOfDay();
    EXPECT_GE(s, 0);
    EXPECT_LE(s, 86399);
}
