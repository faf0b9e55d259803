// UtilTest.cpp - settings store, port fallbacks, text fields, Windows-1252 text, waiting.
#include "FileVersion.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFields.h"
#include "Waiting.h"

#include <cstring>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <functional>
#include <string>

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

// Whatever sits at the settings file's name, start-up goes on: a pipe (whose open would wait
// for a writer for ever), a folder or a file far too large is not read, the options keep their
// defaults, what is written stays in memory, one line on standard error says why, and the thing
// at the name is left as it was.
TEST_F(Settings, APipeAFolderOrAHugeFileGiveDefaultsAtOnce) {
    const QByteArray path = QFile::encodeName(SettingsFile());
    const struct {
        const char* name;
        std::function<bool()> make;
        std::function<void()> remove;
        const char* says;
    } cases[] = {
        {"pipe", [&] { return mkfifo(path, 0600) == 0; }, [&] { unlink(path); }, "arquivo comum"},
        {"folder", [&] { return mkdir(path, 0700) == 0; }, [&] { rmdir(path); }, "arquivo comum"},
        {"huge file", [&] { return truncate(path, 0) == 0 || (close(open(path, O_CREAT | O_WRONLY, 0600)), true); },
         [&] { unlink(path); }, "MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ClearSettings();
        QDir().mkpath(QFileInfo(SettingsFile()).path());
        ASSERT_TRUE(c.make()) << std::strerror(errno);
        if (std::string(c.name) == "huge file") {
            ASSERT_EQ(truncate(path, 64LL * 1024 * 1024), 0);
        }
        // In a child process, so that a read that blocks can be ended; its standard error and
        // answers come back through one pipe.
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(out[1], 2);
            WriteSetting("Edit3", "Ana");
            const std::string answers = ReadSetting("PortaLocal", "2001").toStdString() + "|" +
                                        ReadSetting("edit3", "Jogador").toStdString() + "\n";
            (void)!write(2, answers.data(), answers.size());
            _exit(0);
        }
        close(out[1]);
        int status = 0;
        pid_t done = 0;
        for (int waited = 0; waited < 5000 && (done = waitpid(child, &status, WNOHANG)) == 0; waited += 10) usleep(10000);
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_EQ(done, child) << "the settings store blocked";
        std::string said;
        char buffer[512];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
        close(out[0]);
        EXPECT_NE(said.find("2001|Ana"), std::string::npos) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;  // one line about the file
        struct stat st {};
        ASSERT_EQ(stat(path, &st), 0);
        if (std::string(c.name) == "huge file") EXPECT_EQ(st.st_size, 64LL * 1024 * 1024);
        else EXPECT_FALSE(S_ISREG(st.st_mode));
        c.remove();
    }
}

// One store serves the process, and still a second copy of the program that changes the file
// is seen at the next read; a write that changes nothing leaves the file alone, and a write
// keeps the other copy's values.
TEST_F(Settings, ChangesOfAnotherCopyAreSeenAndUnchangedWritesTouchNothing) {
    WriteSetting("Edit3", "Ana");
    const QString path = SettingsFile();
    struct stat before {}, after {};
    ASSERT_EQ(stat(QFile::encodeName(path), &before), 0);
    WriteSetting("EDIT3", "Ana");
    ASSERT_EQ(stat(QFile::encodeName(path), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // The other copy replaces the file, as QSettings does.
    {
        QFile other(path + ".novo");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[General]\nEdit3=Bia\nNickIP=Caio\n");
    }
    ASSERT_EQ(rename(QFile::encodeName(path + ".novo"), QFile::encodeName(path)), 0);
    EXPECT_EQ(ReadSetting("Edit3", "Jogador"), "Bia");
    EXPECT_EQ(ReadSetting("nickip", "Jogador"), "Caio");
    WriteSetting("Edit3", "Dora");
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Orbelin", "Velmora");
    EXPECT_EQ(s.value("Edit3").toString(), "Dora");
    EXPECT_EQ(s.value("NickIP").toString(), "Caio");

    // A batch of writes is read back at once and reaches the file once, at its end.
    ASSERT_EQ(stat(QFile::encodeName(path), &before), 0);
    {
        const SettingsBatch batch;
        WriteSetting("Nivel", "3");
        WriteSetting("Edit3", "Eva");
        EXPECT_EQ(ReadSetting("nivel", "1"), "3");
        ASSERT_EQ(stat(QFile::encodeName(path), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    QSettings fresh(QSettings::IniFormat, QSettings::UserScope, "Orbelin", "Velmora");
    EXPECT_EQ(fresh.value("Nivel").toString(), "3");
    EXPECT_EQ(fresh.value("Edit3").toString(), "Eva");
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
