// ProfileFile.cpp - reading, changing and writing profile ("ini") files the way Windows does.
#include "ProfileFile.h"

#include "TextFields.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace velmora {

namespace {

// Names compare without regard to case, so "[Game]" and "[GAME]" name the same section.
bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsQuote(QChar c) { return c == u'"' || c == u'\''; }

// What a reader of the profile functions gets for the text after "=".
QString ReadValue(QStringView text) {
    QStringView v = text.trimmed();
    // After trimming, one pair of matching quotes is taken off. For example, `  "a b "  ` reads as
    // `a b `, while `"a'` stays as it is.
    if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) v = v.mid(1, v.size() - 2);
    return v.toString();
}

bool IsBlankLine(const QString& raw) { return raw.trimmed().isEmpty(); }

// Each mark ties the file's encoding to its byte-order mark and the Qt converter for it.
struct Mark {
    ProfileFile::Encoding encoding;
    QByteArrayView bytes;
    QStringConverter::Encoding converter;
};
// clang-format off
const Mark Marks[] = {
    {ProfileFile::Encoding::Utf8, "\xEF\xBB\xBF", QStringConverter::Utf8},
    {ProfileFile::Encoding::Utf16LE, "\xFF\xFE", QStringConverter::Utf16LE},
    {ProfileFile::Encoding::Utf16BE, "\xFE\xFF", QStringConverter::Utf16BE},
};
// clang-format on

// The text of a file's bytes: after a byte-order mark in the encoding it names, else Windows-1252.
QString DecodeText(QByteArrayView bytes, ProfileFile::Encoding* encoding) {
    // The UTF-8 mark and the two UTF-16 marks do not share a first byte, so at most one of them
    // matches.
    for (const Mark& m : Marks) {
        if (bytes.startsWith(m.bytes)) {
            *encoding = m.encoding;
            // The mark is already sliced off. With ConvertInitialBom, a second U+FEFF that follows
            // is kept as text instead of being swallowed.
            QStringDecoder decode(m.converter, QStringConverter::Flag::ConvertInitialBom);
            return decode(bytes.sliced(m.bytes.size()));
        }
    }
    *encoding = ProfileFile::Encoding::Windows1252;
    // The encoding found is stored, so ToBytes writes the file back the same way.
    return FromAnsi(bytes);
}

QByteArray EncodeText(const QString& text, ProfileFile::Encoding encoding) {
    for (const Mark& m : Marks) {
        if (m.encoding == encoding) {
            QStringEncoder encode(m.converter, QStringConverter::Flag::ConvertInitialBom);
            // The mark is written by hand in front of the encoded text.
            return m.bytes.toByteArray() + QByteArray(encode(text));
        }
    }
    // Windows-1252 has no entry in Marks, so it is written without a mark.
    return ToAnsi(text);
}

}  // namespace

ProfileFile::ProfileFile() {
    // Because this first, headerless section always exists, m_sections is never empty. FromBytes
    // and SetValue rely on that when they call back().
    m_sections.push_back(Section{});  // the lines before the first section
}

ProfileFile ProfileFile::FromBytes(QByteArrayView bytes) {
    ProfileFile file;
    const QString text = DecodeText(bytes, &file.m_encoding);
    // Splitting on '\n' and dropping a trailing '\r' reads both CRLF and LF files. ToBytes always
    // writes CRLF.
    QStringList rows = text.split(u'\n');
    // "a\nb\n" splits into "a", "b" and "", and the last is dropped, so writing the file back adds
    // no blank line.
    if (!rows.isEmpty() && rows.back().isEmpty()) rows.removeLast();  // the final line end
    for (QString& raw : rows) {
        if (raw.endsWith(u'\r')) raw.chop(1);
        const QStringView t = QStringView(raw).trimmed();
        if (t.startsWith(u'[')) {
            qsizetype close = t.indexOf(u']');
            // The name runs to the first ']', or to the end of the line without one. "[ Game ] ;x"
            // gives "Game". The raw line is kept so it is written back unchanged.
            QStringView name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
            Section s;
            s.name = name.trimmed().toString();
            s.hasHeader = true;
            s.header = raw;
            file.m_sections.push_back(std::move(s));
            continue;
        }
        Line line;
        line.raw = raw;
        qsizetype eq = t.indexOf(u'=');
        // Lines starting with ';', lines without '=', and lines starting with '=' keep only their
        // raw text and are never found as entries. "a = b" gives key "a" and value "b".
        if (!t.startsWith(u';') && eq > 0) {
            line.key = t.left(eq).trimmed().toString();
            line.value = ReadValue(t.mid(eq + 1));
            line.isEntry = !line.key.isEmpty();
        }
        // Each line joins the latest section, or the headerless first one before any header.
        file.m_sections.back().lines.push_back(std::move(line));
    }
    return file;
}

QByteArray ProfileFile::ToBytes() const {
    QString text;
    for (const Section& s : m_sections) {
        if (s.hasHeader) text += s.header + QStringLiteral("\r\n");
        // Every line is rewritten from raw, so untouched lines keep their comments and spacing.
        for (const Line& line : s.lines) text += line.raw + QStringLiteral("\r\n");
    }
    return EncodeText(text, m_encoding);
}

const ProfileFile::Section* ProfileFile::FindSection(QStringView name) const {
    for (const Section& s : m_sections)
        if (s.hasHeader && SameName(s.name, name)) return &s;
    return nullptr;
}

ProfileFile::Section* ProfileFile::FindSection(QStringView name) {
    // The non-const overload shares the const search.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

int ProfileFile::FindEntry(const Section& section, QStringView key) {
    for (size_t i = 0; i < section.lines.size(); ++i)
        if (section.lines[i].isEntry && SameName(section.lines[i].key, key)) return int(i);
    return -1;
}

bool ProfileFile::Contains(QStringView section, QStringView key) const {
    const Section* s = FindSection(section);
    return s && FindEntry(*s, key) >= 0;
}

QString ProfileFile::Value(QStringView section, QStringView key, const QString& fallback) const {
    const Section* s = FindSection(section);
    if (!s) return fallback;
    int i = FindEntry(*s, key);
    return i < 0 ? fallback : s->lines[size_t(i)].value;
}

// Line breaks and NULs would split or cut the line, so they become spaces. The value is quoted
// when ReadValue would otherwise trim it or strip its quotes: " x" is stored as "\" x\"" and reads
// back as " x".
QString ProfileFile::EncodeValue(const QString& value) {
    QString v = value;
    for (QChar& c : v)
        if (c == u'\r' || c == u'\n' || c == QChar(0)) c = u' ';
    bool losesBlanks = v != QStringView(v).trimmed();
    bool losesQuotes = v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front();
    if (losesBlanks || losesQuotes) v = u'"' + v + u'"';
    return v;
}

void ProfileFile::SetValue(QStringView section, QStringView key, const QString& value) {
    Section* s = FindSection(section);
    if (!s) {
        Section& last = m_sections.back();
        // When the file already holds text, a blank line is put before the new header, unless the
        // last line is already blank. An empty file starts with the header.
        bool anyText = last.hasHeader || !last.lines.empty() || m_sections.size() > 1;
        if (anyText && (last.lines.empty() || !IsBlankLine(last.lines.back().raw))) last.lines.push_back(Line{});
        Section fresh;
        fresh.name = section.toString();
        fresh.hasHeader = true;
        fresh.header = u'[' + fresh.name + u']';
        m_sections.push_back(std::move(fresh));
        s = &m_sections.back();
    }
    const QString encoded = EncodeValue(value);
    int i = FindEntry(*s, key);
    if (i >= 0) {
        Line& line = s->lines[size_t(i)];
        // The existing key keeps its spelling. The whole line is rebuilt, so its old spacing is
        // not kept.
        line.raw = line.key + u'=' + encoded;
        line.value = ReadValue(encoded);
        return;
    }
    // A new key goes after the section's last line of text, before the blank lines that part it
    // from the next section.
    size_t at = s->lines.size();
    while (at > 0 && IsBlankLine(s->lines[at - 1].raw)) --at;
    Line line;
    line.key = key.toString();
    line.raw = line.key + u'=' + encoded;
    line.value = ReadValue(encoded);
    line.isEntry = true;
    s->lines.insert(s->lines.begin() + std::ptrdiff_t(at), std::move(line));
}

void ProfileFile::Remove(QStringView section, QStringView key) {
    Section* s = FindSection(section);
    if (!s) return;
    int i = FindEntry(*s, key);
    // Only the first matching entry is removed; a repeated key stays.
    if (i >= 0) s->lines.erase(s->lines.begin() + i);
}

// A usable key reads back as itself. Surrounding blanks would be trimmed, '[' would start a
// header, ';' a comment, '=' would split the key, and control characters would break the line.
bool ProfileFile::IsUsableKey(QStringView key) {
    if (key.isEmpty() || key != key.trimmed()) return false;
    if (key.startsWith(u'[') || key.startsWith(u';')) return false;
    for (QChar c : key)
        if (c == u'=' || c.category() == QChar::Other_Control) return false;
    return true;
}

}  // namespace velmora
