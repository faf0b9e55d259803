// saved_games_file.cpp - fuzz target: the saved-games file as it lies on disk, written by this
// program, an older one or a hand with a text editor. The first three lines name a section, a key
// and a value; the rest is the file.
//
// Properties: writing a file read gives bytes that read as the same file and write again the same
// (nothing drifts from save to save); a value set reads back, also after the file is written and
// read again, and leaves the file's other entries as they were.
#include "FuzzCheck.h"
#include "ProfileFile.h"
#include "TextFields.h"

using namespace velmora;

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// What a reader gets back for a value that was set: line breaks and NUL characters became blanks.
QString Stored(QString value) {
    for (QChar& c : value)
        if (c == u'\r' || c == u'\n' || c == QChar(0)) c = u' ';
    return value;
}

bool Representable(const ProfileFile& file, const QString& text) {
    return file.TextEncoding() != ProfileFile::Encoding::Windows1252 || FromAnsi(ToAnsi(text)) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return -1;
    const std::vector<std::string> parts = fuzz::Lines(fuzz::AsText(data, size), 4);
    const QByteArray bytes = parts.size() == 4 ? QByteArray::fromStdString(parts[3]) : QByteArray();
    const QString section = parts.size() > 0 ? QString::fromStdString(parts[0]) : QString();
    const QString key = parts.size() > 1 ? QString::fromStdString(parts[1]) : QString();
    const QString value = parts.size() > 2 ? QString::fromStdString(parts[2]) : QString();

    const ProfileFile file = ProfileFile::FromBytes(bytes);
    const QByteArray written = file.ToBytes();
    const ProfileFile reread = ProfileFile::FromBytes(written);
    FUZZ_REQUIRE(reread.ToBytes() == written, "a file written reads back and writes the same bytes");
    FUZZ_REQUIRE(reread.TextEncoding() == file.TextEncoding(), "a file keeps its encoding");

    const bool usableSection = ProfileFile::IsUsableKey(section) && !section.contains(u']');
    if (!usableSection || !ProfileFile::IsUsableKey(key) || !Representable(file, section + key + value)) return 0;
    FUZZ_REQUIRE(reread.Value(section, key) == file.Value(section, key), "a value survives a save");

    ProfileFile changed = file;
    const QString other = key + QStringLiteral("x");
    const QString otherBefore = changed.Value(section, other, QStringLiteral("(none)"));
    changed.SetValue(section, key, value);
    FUZZ_REQUIRE(changed.Value(section, key) == Stored(value), "a value set reads back: " + Utf8(value));
    const ProfileFile saved = ProfileFile::FromBytes(changed.ToBytes());
    FUZZ_REQUIRE(saved.Value(section, key) == Stored(value),
                 "a value set reads back after a save: [" + Utf8(section) + "] " + Utf8(key) + "=" + Utf8(value));
    FUZZ_REQUIRE(saved.Value(section, other, QStringLiteral("(none)")) == otherBefore,
                 "setting a value leaves the others alone");
    changed.Remove(section, key);
    FUZZ_REQUIRE(!changed.Contains(section, key) || file.Contains(section, key), "a removed value is gone");
    return 0;
}
