// FileVersion.cpp - the version text of a program file.
#include "FileVersion.h"

#include "FileVersionResource.h"

#include <QFile>

#include <algorithm>
#include <filesystem>

// The version record of this program file. FileVersionText finds it by its marker, which the
// code below spells only backwards, so the record is the one place the marker appears.
extern "C" {
[[gnu::used]] const char velmora_file_version_record[] = "\001VelmoraFileVersion:" VELMORA_VERSION_TEXT "\001";
}

namespace velmora {

QString FileVersionText(const QString& path) {
    // The system's own record first (Windows' version resource), then the program's.
    if (const auto numbers = platform::ReadFileVersionResource(std::filesystem::path(path.toStdU16String())))
        return QString::asprintf("%d.%d.%d.%d", int(numbers->major), int(numbers->minor), int(numbers->release),
                                 int(numbers->build));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray marker(":noisreVeliFaromleV\001");
    std::reverse(marker.begin(), marker.end());
    // The file is mapped, not read: the search touches its pages without copying them to the
    // heap, so a program that looks at its own file stays small.
    constexpr qint64 limit = qint64(512) << 20;
    const qint64 size = std::min(file.size(), limit);
    if (size <= 0) return {};
    const uchar* mapped = file.map(0, size);
    if (!mapped) return {};
    const QByteArrayView data(reinterpret_cast<const char*>(mapped), size);
    const qsizetype at = data.indexOf(marker);
    if (at < 0) return {};
    const qsizetype from = at + marker.size();
    const qsizetype end = data.indexOf('\001', from);
    if (end < 0 || end - from > 256) return {};
    const QList<QByteArray> parts = data.sliced(from, end - from).toByteArray().split('.');
    if (parts.size() != 4) return {};
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || numbers[i] < 0 || numbers[i] > 65535) return {};
    }
    return QString::asprintf("%d.%d.%d.%d", numbers[0], numbers[1], numbers[2], numbers[3]);
}

}  // namespace velmora
