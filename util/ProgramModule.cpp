// ProgramModule.cpp - parts of the program built as modules and loaded on first use.
#include "ProgramModule.h"

#include "ProgramFiles.h"

#include <QLibrary>

namespace velmora {

QFunctionPointer ModuleEntryIn(const QString& folder, const QString& baseName, const char* symbol, QString* problem) {
    // A QLibrary going out of scope leaves the module loaded.
    QLibrary module(folder + QLatin1Char('/') + baseName);
    const QFunctionPointer entry = module.resolve(symbol);
    if (!entry && problem) *problem = module.errorString();
    return entry;
}

QFunctionPointer ProgramModuleEntry(const QString& baseName, const char* symbol, QString* problem) {
    return ModuleEntryIn(ProgramModuleFolder(), baseName, symbol, problem);
}

}  // namespace velmora
