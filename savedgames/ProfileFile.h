// ProfileFile.h - an in-memory profile ("ini") file with the rules of the Windows profile functions.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace velmora {

// A profile file as the Windows profile functions see it, read from and written back to
// Windows-1252 bytes with CRLF line ends (or, for a file that starts with a byte-order mark,
// UTF-8 or UTF-16 with that mark, as the file came):
// - section and key names are compared without regard to letter case; when a section or a
//   key appears more than once, the first one counts;
// - blanks around section names, keys and values are dropped, and a value enclosed in a pair
//   of matching single or double quotes loses them;
// - lines before the first section, comments and lines without "=" are kept as they are.
// Lines that are not changed are written back byte for byte, so other programs' entries and
// comments survive a save.
class ProfileFile {
public:
    enum class Encoding { Windows1252, Utf8, Utf16LE, Utf16BE };  // the Unicode ones with their mark

    ProfileFile();  // an empty file, in Windows-1252
    static ProfileFile FromBytes(QByteArrayView bytes);
    QByteArray ToBytes() const;
    // The encoding the file was read in, which ToBytes() writes again.
    Encoding TextEncoding() const { return m_encoding; }
    void SetTextEncoding(Encoding encoding) { m_encoding = encoding; }

    bool Contains(QStringView section, QStringView key) const;
    QString Value(QStringView section, QStringView key, const QString& fallback = QString()) const;
    // Creates the section (as spelt here) and the key when they are missing; an existing key
    // keeps its spelling. Line breaks in the value become blanks, and a value that would lose
    // blanks or quotes when read back is written inside a pair of double quotes.
    void SetValue(QStringView section, QStringView key, const QString& value);
    // Removes the key's line; nothing happens when there is none.
    void Remove(QStringView section, QStringView key);

    // Whether a text can be a key: not empty, no "=", no line break, no blanks around it, not
    // starting with "[" or ";". (Used to check names before they become keys.)
    static bool IsUsableKey(QStringView key);

private:
    struct Line {
        QString raw;    // the line as read or as last written, without its line end
        QString key;    // empty for lines that are not entries
        QString value;  // the value as a reader sees it
        bool isEntry = false;
    };
    struct Section {
        QString name;  // empty for the lines before the first section
        bool hasHeader = false;
        QString header;  // the header line as read or written
        std::vector<Line> lines;
    };

    std::vector<Section> m_sections;
    Encoding m_encoding = Encoding::Windows1252;

    const Section* FindSection(QStringView name) const;
    Section* FindSection(QStringView name);
    static int FindEntry(const Section& section, QStringView key);
    static QString EncodeValue(const QString& value);
};

}  // namespace velmora
