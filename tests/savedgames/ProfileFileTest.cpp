// ProfileFileTest.cpp - the profile-file reader/writer against the rules of the Windows profile functions.
#include "ProfileFile.h"

#include <gtest/gtest.h>

using velmora::ProfileFile;

namespace {

struct ReadCase {
    const char* name;
    QByteArray file;
    QString section, key;
    QString expected;  // "<none>" when the key must be missing
};

TEST(ProfileFileTest, ReadsAsWindowsDoes) {
    // No row expects this literal text, so it can mark a missing key without a separate flag.
    const QString none = "<none>";
    // clang-format off
    const ReadCase cases[] = {
        {"crlf", "[Save]\r\nGame0=Um\r\n", "Save", "Game0", "Um"},
        {"lf only", "[Save]\nGame0=Um\n", "Save", "Game0", "Um"},
        {"no final line end", "[Save]\r\nGame0=Um", "Save", "Game0", "Um"},
        {"section case", "[save]\r\nGame0=Um\r\n", "Save", "Game0", "Um"},
        {"key case", "[SAVE]\r\ngAmE0=Um\r\n", "Save", "Game0", "Um"},
        {"blanks dropped", "  [ Save ]  \r\n \t Game0 \t=  Um dois \t\r\n", "Save", "Game0", "Um dois"},
        {"double quotes dropped", "[S]\r\nk=\" a b \"\r\n", "S", "k", " a b "},
        {"single quotes dropped", "[S]\r\nk='x'\r\n", "S", "k", "x"},
        {"unmatched quote kept", "[S]\r\nk=\"x\r\n", "S", "k", "\"x"},
        {"lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        {"equals in value", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
        {"first duplicate key wins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        {"first duplicate section wins", "[S]\r\na=1\r\n[s]\r\nb=2\r\n", "S", "b", none},
        {"keys before any section ignored", "k=1\r\n[S]\r\n", "S", "k", none},
        {"comment is no key", "[S]\r\n;k=1\r\n", "S", ";k", none},
        {"missing section", "[T]\r\nk=1\r\n", "S", "k", none},
        {"windows-1252 accents", "[Game]\r\nJ\xfalio=Concei\xe7\xe3o\r\n", "game", QString::fromUtf8("JÚLIO"),
         QString::fromUtf8("Conceição")},
        {"empty file", "", "S", "k", none},
    };
    // clang-format on
    for (const ReadCase& c : cases) {
        // SCOPED_TRACE tags any failure with the row's name, since one loop runs every row.
        SCOPED_TRACE(c.name);
        ProfileFile f = ProfileFile::FromBytes(c.file);
        // A missing key is checked through both Contains and the default of Value. A reader that
        // returned "" for absent keys would fail here, while the "empty value" row still expects
        // "" for a key that is present.
        if (c.expected == none) {
            EXPECT_FALSE(f.Contains(c.section, c.key));
            EXPECT_EQ(f.Value(c.section, c.key, "dflt"), "dflt");
        } else {
            EXPECT_TRUE(f.Contains(c.section, c.key));
            EXPECT_EQ(f.Value(c.section, c.key), c.expected);
        }
    }
}

// Each value is read back twice: straight after SetValue, and after ToBytes and a fresh parse.
// Blanks at either end, quotes and "=" must therefore survive the written form. Each CR and each
// LF turns into one space, so "two\r\nlines" reads back as "two" plus two spaces plus "lines".
TEST(ProfileFileTest, ValuesSurviveWriteAndRead) {
    const struct {
        QString written, readBack;
    } cases[] = {
        {"simples", "simples"},
        {" blank before", " blank before"},
        {"blank after  ", "blank after  "},
        {"   ", "   "},
        {"\"quoted\"", "\"quoted\""},
        {"'quoted'", "'quoted'"},
        {"\"half", "\"half"},
        {"a=b;c[d]", "a=b;c[d]"},
        {"two\r\nlines", "two  lines"},
        {QString::fromUtf8("Ação à vista"), QString::fromUtf8("Ação à vista")},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        ProfileFile f;
        f.SetValue(u"Game", u"k", c.written);
        EXPECT_EQ(f.Value(u"Game", u"k"), c.readBack);
        ProfileFile again = ProfileFile::FromBytes(f.ToBytes());
        EXPECT_EQ(again.Value(u"Game", u"k"), c.readBack);
    }
}

// The untouched file must come back byte for byte. After the edits, only the lines they touch may
// differ.
TEST(ProfileFileTest, ChangesKeepEverythingElseByteForByte) {
    const QByteArray original =
        "; comentario\r\n"
        "solto\r\n"
        "[Outro]\r\n"
        "  Chave = valor  \r\n"
        "\r\n"
        "[save]\r\n"
        "GAME0=Um\r\n"
        "linha sem igual\r\n"
        "\r\n";
    ProfileFile f = ProfileFile::FromBytes(original);
    // The comment line, the line without '=' before any section, blank lines and the padded key
    // all reappear exactly as read.
    EXPECT_EQ(f.ToBytes(), original);

    f.SetValue(u"Save", u"Game0", "Dois");  // existing key: its spelling stays
    f.SetValue(u"Save", u"Game1", "Tres");  // new key: after the section's last line of text
    f.SetValue(u"Game", u"Dois", "x");      // new section: at the end, after a blank line
    // The names here differ in case from the file's "[Outro]" and "Chave" but still match.
    // Removing the key drops its whole padded line and leaves the blank line after it.
    f.Remove(u"outro", u"chave");
    EXPECT_EQ(f.ToBytes(), QByteArray("; comentario\r\n"
                                      "solto\r\n"
                                      "[Outro]\r\n"
                                      "\r\n"
                                      "[save]\r\n"
                                      "GAME0=Dois\r\n"
                                      "linha sem igual\r\n"
                                      "Game1=Tres\r\n"
                                      "\r\n"
                                      "[Game]\r\n"
                                      "Dois=x\r\n"));

    // A file built from nothing writes its first section with no blank line before it, spelled as
    // passed to SetValue.
    ProfileFile fresh;
    fresh.SetValue(u"save", u"Game3", QString::fromUtf8("Júlio"));
    EXPECT_EQ(fresh.ToBytes(), QByteArray("[save]\r\nGame3=J\xfalio\r\n"));
}

}  // namespace
