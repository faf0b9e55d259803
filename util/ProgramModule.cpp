// ProgramModule.cpp - parts of the program built as modules beside it and loaded on first use.
#include "ProgramModule.h"

#include <QCoreApplication>
#include <QLibrary>

namespace velmora {

QFunctionPointer ProgramModuleEntry(const QString& baseName, const char* symbol, QString* problem) {
    // A QLibrary going out of scope leaves the module loaded.
    QLibrary module(QCoreApplication::applicationDirPath() + QLatin1Char('/') + baseName);
    const QFunctionPointer entry = module.resolve(symbol);
    if (!entry && problem) *problem = module.errorString();
    return entry;
}

}  // namespace velmora
