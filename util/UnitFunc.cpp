// UnitFunc.cpp - settings store, port settings, text helpers, Windows-1252 text, waiting, file version.
#include "UnitFunc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

// The version record of this program file. FileVersionText finds it by its marker, which the
// code below spells only backwards, so the record is the one place the marker appears.
extern "C" {
[[gnu::used]] const char velmora_file_version_record[] = "\001VelmoraFileVersion:" VELMORA_VERSION_TEXT "\001";
}

namespace velmora {

namespace {

std::unique_ptr<QSettings> OpenSettings() {
#ifdef _WIN32
    return std::make_unique<QSettings>("HKEY_CURRENT_USER\\Software\\Orbelin\\Velmora", QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Orbelin", "Velmora");
#endif
}

// The stored spelling of a value name, matched without regard to case; empty when absent.
QString StoredName(const QSettings& s, const QString& name) {
    const QStringList keys = s.childKeys();
    for (const QString& k : keys)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return k;
    return {};
}

// A port number from a setting's text, or 0 when it is not a whole number from 1 to 65535.
int PortFromText(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value >= 1 && value <= 65535 ? value : 0;
}

}  // namespace

QString ReadSetting(const QString& name, const QString& defaultText) {
    auto s = OpenSettings();
    const QString stored = StoredName(*s, name);
    if (stored.isEmpty()) return defaultText;
    const QVariant v = s->value(stored);
    // The ini format reads "a, b" written by hand as a list; the program only ever stores text.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(", ");
    return v.toString();
}

void WriteSetting(const QString& name, const QString& text) {
    auto s = OpenSettings();
    const QString stored = StoredName(*s, name);
    s->setValue(stored.isEmpty() ? name : stored, text);
    s->sync();
}

int ReadSuggestedPort() {
    const int port = PortFromText(ReadSetting("PortaSugerida", "2001"));
    return port ? port : 2001;
}

int ReadLocalPort() {
    const int suggested = ReadSuggestedPort();
    const int port = PortFromText(ReadSetting("PortaLocal", QString::number(suggested)));
    return port ? port : suggested;
}

QString FileVersionText(const QString& path) {
#ifdef _WIN32
    const std::wstring wpath = path.toStdWString();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(wpath.c_str(), &handle);
    if (size == 0) return {};
    QByteArray data(int(size), '\0');
    if (!GetFileVersionInfoW(wpath.c_str(), 0, size, data.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info) return {};
    return QString::asprintf("%d.%d.%d.%d", int(HIWORD(info->dwFileVersionMS)), int(LOWORD(info->dwFileVersionMS)),
                             int(HIWORD(info->dwFileVersionLS)), int(LOWORD(info->dwFileVersionLS)));
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray marker(":noisreVeliFaromleV\001");
    std::reverse(marker.begin(), marker.end());
    constexpr qint64 chunk = 1 << 20;
    constexpr qint64 limit = qint64(512) << 20;
    QByteArray window;
    qint64 consumed = 0;
    while (consumed < limit) {
        const QByteArray more = file.read(chunk);
        if (more.isEmpty()) break;
        consumed += more.size();
        window += more;
        const qsizetype at = window.indexOf(marker);
        if (at >= 0) {
            qsizetype end = window.indexOf('\001', at + marker.size());
            while (end < 0 && !file.atEnd() && window.size() - at < 256) {
                window += file.read(256);
                end = window.indexOf('\001', at + marker.size());
            }
            if (end < 0) return {};
            const QList<QByteArray> parts = window.mid(at + marker.size(), end - at - marker.size()).split('.');
            if (parts.size() != 4) return {};
            int numbers[4];
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                numbers[i] = parts[i].toInt(&ok);
                if (!ok || numbers[i] < 0 || numbers[i] > 65535) return {};
            }
            return QString::asprintf("%d.%d.%d.%d", numbers[0], numbers[1], numbers[2], numbers[3]);
        }
        // Keep a tail so a marker split across two reads is still found.
        window = window.right(marker.size());
    }
    return {};
#endif
}

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty()) return text;
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(oldText, from, Qt::CaseInsensitive);
        if (at < 0) break;
        result += QStringView(text).mid(from, at - from);
        result += newText;
        from = at + oldText.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString LeftText(const QString& text, int n) { return n <= 0 ? QString() : text.left(n); }

QString RightText(const QString& text, int n) { return n <= 0 ? QString() : text.right(n); }

QString ExtractField(const QString& text, const QString& separator, int n) {
    if (n < 1 || text.isEmpty()) return {};
    if (separator.isEmpty()) return n == 1 ? text : QString();
    QString rest = text;
    if (!rest.startsWith(separator, Qt::CaseSensitive)) rest.prepend(separator);
    if (!rest.endsWith(separator, Qt::CaseSensitive)) rest.append(separator);
    qsizetype pos = 0;  // the leading separator of the current field starts here
    for (int i = 1; i < n; ++i) {
        const qsizetype next = rest.indexOf(separator, pos + separator.size(), Qt::CaseSensitive);
        if (next < 0) return {};
        pos = next;
    }
    const qsizetype start = pos + separator.size();
    if (start >= rest.size()) return {};
    const qsizetype end = rest.indexOf(separator, start, Qt::CaseSensitive);
    return end < 0 ? QString() : rest.mid(start, end - start);
}

void WaitMs(int ms) {
    QElapsedTimer clock;
    clock.start();
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0) + 1));
        return;
    }
    // Let pending events run at least once, then sleep on the event queue until the deadline;
    // handlers (timers, sockets, clicks) keep running meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (clock.elapsed() <= ms) {
        const qint64 remaining = ms - clock.elapsed() + 1;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(std::max<qint64>(remaining, 1)));
        loop.exec(QEventLoop::AllEvents);
        if (QCoreApplication::closingDown()) break;
    }
}

int SecondsOfDay() { return QTime::currentTime().msecsSinceStartOfDay() / 1000; }

QByteArray ToAnsi(const QString& text) {
    QStringEncoder encoder("windows-1252", QStringEncoder::Flag::Stateless);
    if (!encoder.isValid()) return text.toLatin1();
    return encoder.encode(text);
}

QString FromAnsi(QByteArrayView bytes) {
    QStringDecoder decoder("windows-1252", QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) return QString::fromLatin1(bytes.data(), bytes.size());
    return decoder.decode(bytes);
}

}  // namespace velmora
