/*
 * Turns a parsed command into an exit status: the help and version texts are written here, and the
 * other actions go to their subcommand functions. Errors travel upwards as exceptions, and
 * runCommand is the one place that turns them into a printed line and a status. Results go to the
 * shared `out` stream, whose state is checked once the action has returned, so a subcommand can
 * finish and the run still end as a failed write.
 */
#include "cli/Run.h"

#include <iostream>

#include "cli/DataInput.h"
#include "cli/Subcommands.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

#include <cerrno>

namespace tessaran::cli {

namespace {

int dispatch(const Command& command, Streams& streams) {
    switch (command.action) {
        case Action::ShowHelp:
            streams.out << helpText(command.helpTopic);
            return status::Success;
        case Action::ShowVersion:
            streams.out << versionText();
            return status::Success;
        case Action::Export:
            return runExport(command, streams);
        case Action::Download:
            return runDownload(command, streams);
        case Action::Summary:
            return runSummary(command, streams);
        case Action::Csv:
            return runCsv(command, streams);
        case Action::Voltage:
            return runVoltage(command, streams);
        case Action::ArchiveAdd:
            return runArchiveAdd(command, streams);
        case Action::ArchiveList:
            return runArchiveList(command, streams);
        case Action::ArchiveCsv:
            return runArchiveCsv(command, streams);
        case Action::ArchiveSummary:
            return runArchiveSummary(command, streams);
        case Action::ArchiveCopy:
            return runArchiveCopy(command, streams);
        // These three share one function, which gets the whole command and so can still tell them
        // apart by its action.
        case Action::ArchiveRemove:
        case Action::ArchiveMove:
        case Action::ArchiveRedate:
            return runArchiveChange(command, streams);
        case Action::ArchiveVoltage:
            return runArchiveVoltage(command, streams);
        case Action::Archive:
        case Action::OpenWindow:
            break;
    }
    // Reached by the two actions above and by a value that matches no case; runCommand turns it
    // into a failure line and status 2.
    throw Failure(status::Usage, "the window is not opened from here");
}

// A failed write on standard output: a closed pipe (the reader had enough, as `| head` does)
// ends quietly with the status a SIGPIPE gives; anything else is a failure line.
int outputFailure(Streams& streams) {
    // A null pointer and a stored 0 both mean that the cause is unknown, which is reported as a
    // device I/O error with status 5.
    const int cause = streams.outError != nullptr ? *streams.outError : 0;
    if (cause == EPIPE) {
        return status::BrokenPipe;
    }
    const int number = cause != 0 ? errorNumberForErrno(cause, true) : err::DeviceIo;
    printFailure(streams.err, "standard output: " + errorDescription(number));
    return status::FileFailed;
}

}  // namespace

int runCommand(const Command& command, Streams& streams) {
    try {
        const int exitStatus = dispatch(command, streams);
        // A full disk or a closed pipe behind standard output is a failed write like any other.
        streams.out.flush();
        // Buffered text may fail only at the flush, so the test must follow it. A failure here
        // replaces the subcommand's own status: 0 becomes 141 for EPIPE, otherwise 5.
        if (!streams.out) {
            return outputFailure(streams);
        }
        return exitStatus;
    } catch (const OutputFailed&) {
        // OutputFailed has no base class, so without this handler it would end in the catch-all
        // below and lose its cause.
        return outputFailure(streams);
    } catch (const Failure& failure) {
        // Failure derives from std::runtime_error, so it must be caught before std::exception or
        // its own exit status would become 5.
        printFailure(streams.err, failure.what());
        return failure.exitStatus();
    } catch (const RunTimeError& error) {
        printFailure(streams.err, error.description());
        return status::FileFailed;
    } catch (const std::exception& failure) {
        printFailure(streams.err, failure.what());
        return status::FileFailed;
    } catch (...) {
        printFailure(streams.err, errorDescription(0));
        return status::FileFailed;
    }
}

}  // namespace tessaran::cli
