// LevelNames.h - the names of the computer's six levels, the same in every window.
#pragma once

#include <QString>

namespace velmora {

// "Principiante", "Amador", "Intermediário", "Experiente", "Profissional", "Master" for the
// levels 1 to 6; empty for any other number.
inline QString LevelName(int level) {
    static const char* const names[] = {"Principiante", "Amador",       "Intermediário",
                                        "Experiente",   "Profissional", "Master"};
    return level >= 1 && level <= 6 ? QString::fromUtf8(names[level - 1]) : QString();
}

// The panel's line under the computer: "Nível " and the level's name.
inline QString LevelCaption(int level) {
    return level >= 1 && level <= 6 ? QString::fromUtf8("Nível ") + LevelName(level) : QString();
}

}  // namespace velmora
