#pragma once
// The subcommands, each over the core libraries the window uses. Each returns its exit status
// and throws Failure for anything that stops it.

#include "cli/CommandLine.h"
#include "cli/Run.h"

namespace tessaran::cli {

int runExport(const Command& command, Streams& streams);
int runDownload(const Command& command, Streams& streams);
int runSummary(const Command& command, Streams& streams);
int runCsv(const Command& command, Streams& streams);

}  // namespace tessaran::cli
