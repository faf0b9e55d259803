// ProgramFiles.cpp - where the program's own files are: beside the program in a build, in its data
// and module folders once installed.
#include "ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmora {

namespace {

// The installed folder at `relative` from programDir when it is there, else programDir.
QString InstalledOrBeside(const QString& programDir, const char* relative) {
    const QString installed = QDir::cleanPath(programDir + QLatin1Char('/') + QLatin1String(relative));
    return QFileInfo(installed).isDir() ? installed : QDir::cleanPath(programDir);
}

}  // namespace

QString DataFolderFor(const QString& programDir) { return InstalledOrBeside(programDir, VELMORA_DATA_FROM_PROGRAM); }

QString ModuleFolderFor(const QString& programDir) {
    return InstalledOrBeside(programDir, VELMORA_MODULES_FROM_PROGRAM);
}

// The program does not move while it runs: each folder is looked up once.
QString ProgramDataFolder() {
    static const QString folder = DataFolderFor(QCoreApplication::applicationDirPath());
    return folder;
}

QString ProgramModuleFolder() {
    static const QString folder = ModuleFolderFor(QCoreApplication::applicationDirPath());
    return folder;
}

}  // namespace velmora
