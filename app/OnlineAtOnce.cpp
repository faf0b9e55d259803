// OnlineAtOnce.cpp - online play wired when the windows are made (tests and tools).
#include "OnlineWiring.h"

namespace velmora {

void InstallOnlinePlay(MainWindow& main, const ProgramOptions& options) { WireOnlinePlay(main, options); }

}  // namespace velmora
