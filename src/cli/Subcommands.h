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
int runVoltage(const Command& command, Streams& streams);

int runArchiveAdd(const Command& command, Streams& streams);
int runArchiveList(const Command& command, Streams& streams);
int runArchiveCsv(const Command& command, Streams& streams);
int runArchiveSummary(const Command& command, Streams& streams);
int runArchiveCopy(const Command& command, Streams& streams);
// archive remove, move and redate.
int runArchiveChange(const Command& command, Streams& streams);
int runArchiveVoltage(const Command& command, Streams& streams);

// The archive a command works on: --archive, else TESSARAN_ARCHIVE, else the archive file in
// the working folder.
QString archiveLocation(const Command& command);
// Adds a data file the download wrote to the archive; the line that says what it did or why it
// could not. Never throws: the download has succeeded whatever happens here.
std::string addDownloadToArchive(const Command& command, const QString& dataFile,
                                 std::int64_t momentMs);

}  // namespace tessaran::cli
