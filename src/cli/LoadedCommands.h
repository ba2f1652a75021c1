#pragma once
// The program's runner of the subcommands, for commandLineMain.

#include "cli/Run.h"

namespace tessaran::cli {

int runLoadedCommand(const Command& command, Streams& streams);

}  // namespace tessaran::cli
