// ProgramFiles.h - where the program's own files are: beside the program in a build, in its data
// and module folders once installed.
#pragma once

#include <QString>

namespace velmora {

// The folder of sounds, help pages and the pictures for high-density screens, for a program that
// lies in programDir: the installed data folder (share/velmora, found relative to the program so
// that any installation prefix works) when it exists, else programDir itself (a build, or a copy
// with everything beside the program). No trailing separator.
QString DataFolderFor(const QString& programDir);

// The folder of the modules loaded on first use (libvelmora-audio.so, libvelmora-online.so) for a
// program in programDir: the installed module folder (lib/velmora or the system's library folder
// with velmora/ below it, relative to the program) when it exists, else programDir.
QString ModuleFolderFor(const QString& programDir);

// The same for the running program (QCoreApplication::applicationDirPath()).
QString ProgramDataFolder();
QString ProgramModuleFolder();

}  // namespace velmora
