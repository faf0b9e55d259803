// ServerOption.h - where the matchmaking service is: the command line's "--servidor URL", else the
// stored setting, else the service started on this machine by the README's command.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The base address used when neither the command line nor the settings name one.
inline constexpr char kDefaultMatchmakingServer[] = "http://127.0.0.1:8080";

// The base address from the program's arguments ("--servidor URL" or "--servidor=URL"), else the
// setting "ServidorPartidas", else the default. Only http and https addresses with a host count;
// anything else falls back to the next source. A trailing "/" is dropped. An option without a
// value or with an unusable one is described in problem (for the terminal), when given.
QString MatchmakingServerAddress(const QStringList& arguments, QString* problem = nullptr);

}  // namespace velmora
