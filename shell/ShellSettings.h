// ShellSettings.h - how the shell's windows read and write their stored settings.
#pragma once

#include <QString>

#include <functional>

namespace velmora {

// WriteSetting, and then tells the observer (if any) which value was written.
void WriteShellSetting(const QString& name, const QString& text);
// Lets a test watch every value the shell writes, in order; an empty function stops watching.
void SetSettingObserver(std::function<void(const QString& name, const QString& text)> observer);

// A setting that holds a whole number from low to high; anything else (missing, not a number,
// out of range) reads as the default.
int ReadWholeSetting(const QString& name, int defaultValue, int low, int high);

}  // namespace velmora
