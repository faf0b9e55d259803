// PeerMessages.cpp - formatting, splitting and parsing of the messages between two copies of the game.
#include "PeerMessages.h"

#include "TextFields.h"

#include <QStringView>

namespace velmora::peer {

namespace {

// A field for a multi-field message: the separator cannot travel inside a field, so it is dropped.
QString Field(const QString& text, const char* separator) {
    QString field = text;
    field.remove(QLatin1String(separator));
    // Nor may the field end in a piece of it, which would join the separator that follows.
    const QLatin1String sep(separator);
    for (qsizetype n = sep.size() - 1; n > 0; --n)
        if (field.endsWith(sep.left(n))) {
            field.chop(n);
            break;
        }
    return field;
}

std::optional<int> Number(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A square number of a move: decimal digits only, 1..64; 0 otherwise.
int Square(QStringView digits) {
    if (digits.isEmpty() || digits.size() > 9) return 0;
    int value = 0;
    for (QChar c : digits) value = value * 10 + (c.unicode() - '0');
    return value >= 1 && value <= 64 ? value : 0;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// How the front of a text reads as a move.
struct MoveRead {
    enum { Complete, Partial, Bad } status = Bad;
    qsizetype length = 0;  // Complete: how many characters the move took
    int from = 0;          // Complete: 0 for a square outside 1..64
    int to = 0;
};

// `text` starts with the move prefix or with a part of it.
MoveRead ReadMove(QStringView text) {
    const QLatin1StringView prefix(kMovePrefix);
    const QLatin1StringView separator(kMoveSeparator);
    MoveRead read;
    if (text.size() < prefix.size()) {
        read.status = MoveRead::Partial;
        return read;
    }
    qsizetype i = prefix.size();
    qsizetype j = i;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j == text.size()) {
        read.status = MoveRead::Partial;
        return read;
    }
    if (j == i) return read;
    const QStringView afterFrom = text.mid(j);
    if (afterFrom.size() < separator.size()) {
        read.status = separator.startsWith(afterFrom) ? MoveRead::Partial : MoveRead::Bad;
        return read;
    }
    if (!afterFrom.startsWith(separator)) return read;
    const qsizetype k = j + separator.size();
    if (k == text.size()) {
        read.status = MoveRead::Partial;
        return read;
    }
    qsizetype m = k;
    while (m < text.size() && IsDigit(text[m])) ++m;
    if (m == k) return read;
    read.status = MoveRead::Complete;
    read.length = m;
    read.from = Square(text.mid(i, j - i));
    read.to = Square(text.mid(k, m - k));
    return read;
}

struct Keyword {
    const char* text;
    Kind kind;
};

// Messages that are one fixed keyword, longest first so that no keyword hides a longer one.
// clang-format off
constexpr Keyword kFixedKeywords[] = {
    {kDrawClosedYes, Kind::DrawClosedAccepted},
    {kDrawClosedNo, Kind::DrawClosedDeclined},
    {kWaitingAnswer, Kind::WaitingAnswer},
    {kDrawOffer, Kind::DrawOffer},
    {kWaitingProbe, Kind::WaitingProbe},
    {kResignAck, Kind::ResignAck},
    {kDrawYes, Kind::DrawAccepted},
    {kDrawNo, Kind::DrawDeclined},
    {kVersionQuery, Kind::VersionQuery},
    {kConnected, Kind::Connected},
    {kStart, Kind::Start},
    {kResign, Kind::Resign},
};
// clang-format on

// Messages whose text after the prefix runs to the end of the arrival.
// clang-format off
constexpr Keyword kFreeTextPrefixes[] = {
    {kOpeningPrefix, Kind::Opening},
    {kReplyPrefix, Kind::HandshakeReply},
    {kSecondOpeningPrefix, Kind::SecondOpening},
};
// clang-format on

}  // namespace

QString FormatOpening(const QString& localNick, int majorVersion, bool withMark) {
    QString text = QLatin1String(kOpeningPrefix) + Field(localNick, kOpeningSeparator) +
                   QLatin1String(kOpeningSeparator) + QString::number(majorVersion);
    if (withMark) text += QLatin1String(kOpeningSeparator) + QLatin1String("A");
    return text;
}

QString FormatHandshakeReply(const QString& localNick, int localSide, int majorVersion) {
    const QLatin1String sep(kReplySeparator);
    return QLatin1String(kReplyPrefix) + Field(localNick, kReplySeparator) + sep + QString::number(localSide) + sep +
           QLatin1String(kCompatibility) + sep + QString::number(majorVersion) + sep + QLatin1String("A");
}

QString FormatMove(int from, int to) {
    return QLatin1String(kMovePrefix) + QString::number(from) + QLatin1String(kMoveSeparator) + QString::number(to);
}

QString FormatChat(const QString& text) { return QLatin1String(kChatPrefix) + text; }

QString FormatVersionAnswer(int major, int minor, int release, const QString& ownerText) {
    return FormatChat(QStringLiteral("%1.%2.%3 ::: ").arg(major).arg(minor).arg(release) + ownerText);
}

QString FormatSecondOpening(const QString& text) { return QLatin1String(kSecondOpeningPrefix) + text; }

QByteArray Encode(const QString& message) { return ToAnsi(message); }

Opening ParseOpening(const QString& message) {
    QString text = message;
    if (text.startsWith(QLatin1String(kOpeningPrefix))) text.remove(0, int(qstrlen(kOpeningPrefix)));
    const QString sep = QLatin1String(kOpeningSeparator);
    // An empty nick leaves the separator at the very start, where it would delimit no field:
    // a stand-in keeps the later fields in their places.
    const bool emptyNick = text.startsWith(sep);
    if (emptyNick) text.prepend(QLatin1Char(' '));
    Opening opening;
    if (!emptyNick) opening.nick = ExtractField(text, sep, 1);
    opening.majorVersion = Number(ExtractField(text, sep, 2));
    opening.sidesAgreed = ExtractField(text, sep, 3) == QLatin1String("A");
    return opening;
}

HandshakeReply ParseHandshakeReply(const QString& message) {
    QString text = message;
    if (text.startsWith(QLatin1String(kReplyPrefix))) text.remove(0, int(qstrlen(kReplyPrefix)));
    const QString sep = QLatin1String(kReplySeparator);
    const bool emptyNick = text.startsWith(sep);
    if (emptyNick) text.prepend(QLatin1Char(' '));
    HandshakeReply reply;
    if (!emptyNick) reply.nick = ExtractField(text, sep, 1);
    reply.peerSide = ExtractField(text, sep, 2);
    reply.compatibility = ExtractField(text, sep, 3);
    reply.majorVersion = Number(ExtractField(text, sep, 4));
    reply.sidesAgreed = ExtractField(text, sep, 5) == QLatin1String("A");
    return reply;
}

Splitter::Result Splitter::Feed(const QByteArray& arrival) {
    Result result;
    if (arrival.size() > kMaxArrivalBytes || held_.size() + arrival.size() > kMaxArrivalBytes) {
        held_.clear();
        result.rejected = true;
        return result;
    }
    QString text = FromAnsi(arrival);
    if (!held_.isEmpty()) {
        const QLatin1StringView prefix(kMovePrefix);
        QString joined = held_ + text;
        held_.clear();
        // A held piece of the keyword alone joins only when the keyword goes on in this arrival;
        // otherwise it was no move, and this arrival is read on its own.
        if (joined.startsWith(prefix) || prefix.startsWith(joined)) text = std::move(joined);
    }

    const QLatin1StringView movePrefix(kMovePrefix);
    const QLatin1StringView chatPrefix(kChatPrefix);
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QStringView rest = QStringView(text).mid(pos);
        Message message;
        qsizetype length = rest.size();  // free text and unknown text run to the end

        bool matched = false;
        for (const Keyword& k : kFreeTextPrefixes) {
            if (rest.startsWith(QLatin1StringView(k.text))) {
                message.kind = k.kind;
                message.payload = rest.mid(qstrlen(k.text)).toString();
                matched = true;
                break;
            }
        }
        if (!matched && rest.size() >= chatPrefix.size() &&
            rest.left(chatPrefix.size()).compare(chatPrefix, Qt::CaseInsensitive) == 0) {
            message.kind = Kind::Chat;
            message.payload = rest.mid(chatPrefix.size()).toString();
            matched = true;
        }
        if (!matched && (rest.startsWith(movePrefix) || movePrefix.startsWith(rest))) {
            const MoveRead read = ReadMove(rest);
            if (read.status == MoveRead::Partial) {
                held_ = rest.toString();
                break;
            }
            matched = true;
            message.kind = Kind::BadMove;
            if (read.status == MoveRead::Complete) {
                length = read.length;
                if (read.from != 0 && read.to != 0) {
                    message.kind = Kind::Move;
                    message.from = read.from;
                    message.to = read.to;
                }
            }
        }
        if (!matched) {
            for (const Keyword& k : kFixedKeywords) {
                if (rest.startsWith(QLatin1StringView(k.text))) {
                    message.kind = k.kind;
                    length = qsizetype(qstrlen(k.text));
                    break;
                }
            }
        }
        message.text = rest.left(length).toString();
        result.messages.append(std::move(message));
        pos += length;
    }
    return result;
}

QString SanitiseForDisplay(const QString& text, qsizetype maxChars) {
    QString clean;
    clean.reserve(qMin(text.size(), maxChars));
    for (QChar c : text) {
        if (clean.size() >= maxChars) break;
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\r') continue;
        clean.append(c);
    }
    if (!clean.isEmpty() && clean.back().isHighSurrogate()) clean.chop(1);
    return clean;
}

QString DisplayNick(const QString& nick) {
    QString oneLine = nick;
    oneLine.remove(u'\r').remove(u'\n');
    return SanitiseForDisplay(oneLine, kMaxNickChars);
}

QString DisplayChat(const QString& text) { return SanitiseForDisplay(text, kMaxChatChars); }

}  // namespace velmora::peer
