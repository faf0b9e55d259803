// settings.cpp - fuzz target: the settings file as the player's disk holds it (edited by hand or
// by another version), read through the program's settings readers. The first line is a value to
// store; the rest is the file.
//
// Properties: every setting reads without harm; the two ports are always usable ports; a value the
// program stores reads back exactly, under its name in any letter case.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "FuzzCheck.h"
#include "SettingKeys.h"
#include "Settings.h"

using namespace velmora;

namespace {

QTemporaryDir* g_folder = nullptr;
int g_round = 0;

const char* const kNames[] = {
    keys::AnimationSpeedKey,  keys::CoordinatesKey,    keys::GridLinesKey,         keys::SoundKey,
    keys::WhiteBelowKey,      keys::LevelKey,          keys::PlayWhiteKey,         keys::PlayerNameKey,
    keys::IpNickKey,          keys::MatchmakingNickKey, keys::WhitePlayerKey,      keys::BlackPlayerKey,
    keys::GameModeKey,        keys::PortFieldShownKey, keys::EngineAssistKey,      keys::SuggestedPortKey,
    keys::LocalPortKey,       keys::MatchmakingServerKey, keys::TrayNoticeShownKey, keys::LastMoveMarkKey,
    keys::LegalTargetsKey,    keys::ClickToMoveKey,    keys::PromotionChoiceKey,   keys::SanMoveListKey,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory when the system offers it: storing a setting syncs the file to disk.
    const bool inMemory = QDir(QStringLiteral("/dev/shm")).exists();
    g_folder = inMemory ? new QTemporaryDir(QStringLiteral("/dev/shm/velmora-fuzz-settings-XXXXXX")) : new QTemporaryDir;
    std::atexit([] { delete g_folder; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    const std::vector<std::string> parts = fuzz::Lines(fuzz::AsText(data, size), 2);
    const QString value = QString::fromStdString(parts[0]);
    const QByteArray file = parts.size() > 1 ? QByteArray::fromStdString(parts[1]) : QByteArray();

    // A folder of its own for each input: the settings library keeps what it read per file name.
    const QString folder = g_folder->filePath(QString::number(g_round++));
    QDir().mkpath(folder + "/Orbelin");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    {
        QFile out(folder + "/Orbelin/Velmora.ini");
        FUZZ_REQUIRE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size(), "the settings file is written");
    }

    for (const char* name : kNames) ReadSetting(QString::fromLatin1(name), QStringLiteral("padrão"));
    const int suggested = ReadSuggestedPort();
    const int local = ReadLocalPort();
    FUZZ_REQUIRE(suggested >= 1 && suggested <= 65535, "the suggested port is a port");
    FUZZ_REQUIRE(local >= 1 && local <= 65535, "the local port is a port");

    const QString name = QString::fromLatin1(kNames[size % std::size(kNames)]);
    WriteSetting(name, value);
    FUZZ_REQUIRE(ReadSetting(name.toUpper(), QStringLiteral("(none)")) == value,
                 "a stored value reads back: " + parts[0]);
    WriteSetting(keys::LocalPortKey, value);
    const int port = ReadLocalPort();
    FUZZ_REQUIRE(port >= 1 && port <= 65535, "a stored local port reads as a port");

    QDir(folder).removeRecursively();
    return 0;
}
