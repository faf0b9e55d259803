// Settings.h - the settings store: string values kept per user, and the two port settings.
#pragma once

#include <QString>

namespace velmora {

// String values of organisation "Orbelin", application "Velmora" (the registry key
// HKCU\Software\Orbelin\Velmora on Windows, an ini file in the user's config folder elsewhere).
// Value names are matched without regard to case. Reading never creates the key or the file.
QString ReadSetting(const QString& name, const QString& defaultText);
void WriteSetting(const QString& name, const QString& text);

// While one lives, written values are seen by ReadSetting at once, and the file is written once,
// when the outermost one ends: a group of writes then costs one write of the file, not one each.
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
};

// The port the matchmaking service suggested last (2001 by default) and the port to listen on
// (the suggested port by default). Anything that is not a whole number from 1 to 65535 falls
// back to the default.
int ReadSuggestedPort();
int ReadLocalPort();

}  // namespace velmora
