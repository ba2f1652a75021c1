// The library of the subcommands, loaded by the program when its command line asks for one.

#include "cli/Run.h"

extern "C" Q_DECL_EXPORT int tessaran_run_command(const tessaran::cli::Command* command,
                                                  tessaran::cli::Streams* streams) {
    return tessaran::cli::runCommand(*command, *streams);
}
