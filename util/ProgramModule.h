// ProgramModule.h - parts of the program built as modules beside it and loaded on first use.
#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// The entry point `symbol` of the module `baseName` in the program's folder (named without the
// system's prefix and suffix: "velmora-audio" is "libvelmora-audio.so" on Linux). The module
// stays loaded for the rest of the run. Null when it cannot be loaded; then *problem says why.
QFunctionPointer ProgramModuleEntry(const QString& baseName, const char* symbol, QString* problem = nullptr);

}  // namespace velmora
