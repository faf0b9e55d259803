// OnlineModule.cpp - the entry point of the online-play module, which the program loads when the
// player first asks for an online game.
#include "OnlineWiring.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT velmora::OnlinePlay* VelmoraWireOnlinePlay(velmora::MainWindow& main,
                                                                    const velmora::ProgramOptions& options) {
    return velmora::WireOnlinePlay(main, options);
}
