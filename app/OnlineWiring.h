// OnlineWiring.h - online play joined to the main window's game session: the peer links, the
// play-by-IP window, the matchmaking client and window, the router's port mapping.
#pragma once

namespace velmora {

class MainWindow;
class OnlinePlay;
struct ProgramOptions;

// Makes online play for the main window's session and hands it to the session; returns it. The
// new-game dialog exists already.
OnlinePlay* WireOnlinePlay(MainWindow& main, const ProgramOptions& options);

// What CreateProgramWindows calls once the new-game dialog exists. Tests and tools that make the
// program's windows in their own process wire online play at once; the program itself gives the
// session a stand-in that loads online play (and the network libraries) when the player first
// asks for an online game.
void InstallOnlinePlay(MainWindow& main, const ProgramOptions& options);

}  // namespace velmora
