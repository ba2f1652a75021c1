#pragma once
// How the desktop knows the program's windows: the desktop entry they belong to (which gives
// them their name and icon in docks and task bars) and the window icon.

namespace tessaran {

// Ties the windows to the installed desktop entry and gives them the program's icon; the window
// path calls it once, before the first window shows.
void presentAsDesktopProgram();

}  // namespace tessaran
