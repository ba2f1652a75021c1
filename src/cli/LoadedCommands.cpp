// The subcommands as the program runs them: from its library tessaran-commands, loaded only
// when the command line asks for one, so that the window's start loads none of it.

#include "cli/LoadedCommands.h"

#include <iostream>

#include "platform/ProgramData.h"
#include "platform/RunTimeError.h"

namespace tessaran::cli {

int runLoadedCommand(const Command& command, Streams& streams) {
    using Run = int (*)(const Command*, Streams*);
    try {
        const auto run = reinterpret_cast<Run>(files::programLibraryFunction(
            QStringLiteral("tessaran-commands.so"), "tessaran_run_command"));
        return run(&command, &streams);
    } catch (const RunTimeError& error) {
        printFailure(streams.err, error.description());
        return status::FileFailed;
    }
}

}  // namespace tessaran::cli
