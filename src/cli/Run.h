#pragma once
// Runs what the command line asks for, without a window: the help, the version and the
// subcommands. The window itself is main's.

#include <QStringList>
#include <atomic>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/WorkingFolder.h"

namespace tessaran::cli {

// The exit statuses of the program.
namespace status {
inline constexpr int Success = 0;
inline constexpr int Usage = 2;
inline constexpr int NoLogger = 3;        // not found, or it did not identify
inline constexpr int TransferFailed = 4;  // part way through the blocks
inline constexpr int FileFailed = 5;      // a file could not be read or written
inline constexpr int Refused = 6;         // the archive refused a file (another logger's)
inline constexpr int Interrupted = 130;   // Ctrl+C: 128 + SIGINT, as for every stopping signal
inline constexpr int BrokenPipe = 141;    // standard output was closed (128 + SIGPIPE)
}  // namespace status

// A subcommand's failure: its exit status and the one line the user reads.
class Failure : public std::runtime_error {
  public:
    Failure(int exitStatus, const std::string& message)
        : std::runtime_error(message), status_(exitStatus) {}
    int exitStatus() const { return status_; }

  private:
    int status_;
};

// Where a subcommand writes: results on `out`, progress and failures on `err`.
struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
    // The signal that asks a download to stop (SIGINT, SIGTERM, SIGHUP), set by its handler;
    // 0 until one comes.
    const std::atomic<int>* interrupted = nullptr;
    // The system's error number of a failed write on `out`, where it is known.
    const int* outError = nullptr;
};

// Thrown where a subcommand finds `out` failed; runCommand reports it by its cause.
struct OutputFailed {};

// Prints a failure's line, "tessaran: " and the text, on one line.
void printFailure(std::ostream& err, const std::string& text);

// A Windows-1252 text as UTF-8, for the terminal.
std::string utf8(std::string_view cp1252);

// Runs a parsed command that is not the window and gives its exit status. A failure prints one
// line on `err` and never escapes. Subcommands that reach a serial port need a
// QCoreApplication.
int runCommand(const Command& command, Streams& streams);

// What the window's start needs from the command line.
struct WindowStart {
    bool fromMenu = false;
    QString file{};         // the data file to open, absolute; empty for none
    std::string failure{};  // a menu start that could not begin: the line it printed
    // The menu's own folder when it is not there yet: made and entered only once a display is
    // there to open the window on (enterFolderToMake), so that a start that cannot show a
    // window leaves nothing behind.
    std::optional<WorkingFolder> folderToMake{};
};

// Makes and enters the folder a menu start left to make. On failure prints its one line and
// keeps it in `window.failure`, and gives the exit status.
std::optional<int> enterFolderToMake(WindowStart& window);

// What runs a parsed command that is not the window: runCommand, or the program's way to it.
using RunCommand = int (*)(const Command& command, Streams& streams);

// The command line of the process. Gives the exit status when the program is done without a
// window (help, version, a usage error, a subcommand through `run`, a window start that cannot
// begin), or nothing when the window must open: its working folder has then been entered.
// `window` tells the window's start what it was asked for.
std::optional<int> commandLineMain(int argc, char** argv, WindowStart& window,
                                   RunCommand run = runCommand);

}  // namespace tessaran::cli
