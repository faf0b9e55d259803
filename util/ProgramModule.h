// ProgramModule.h - parts of the program built as modules and loaded on first use.
#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// The entry point `symbol` of the module `baseName` in the program's module folder (beside the
// program in a build, its installed library folder otherwise; see ProgramFiles.h), named without
// the system's prefix and suffix: "velmora-audio" is "libvelmora-audio.so" on Linux. The module
// stays loaded for the rest of the run. Null when it cannot be loaded; then *problem says why.
QFunctionPointer ProgramModuleEntry(const QString& baseName, const char* symbol, QString* problem = nullptr);

// The same from a given folder.
QFunctionPointer ModuleEntryIn(const QString& folder, const QString& baseName, const char* symbol,
                               QString* problem = nullptr);

}  // namespace velmora
