#include "cli/Run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <iostream>
#include <variant>

#include "cli/DataInput.h"
#include "cli/Subcommands.h"
#include "cli/WorkingFolder.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace tessaran::cli {

namespace {

std::atomic<bool> interruptRequested{false};

// The first Ctrl+C asks the download to stop at its next block; a second one ends the
// program at once, as Ctrl+C usually does.
extern "C" void onInterrupt(int) {
    interruptRequested = true;
    std::signal(SIGINT, SIG_DFL);
}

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
        case Action::OpenWindow:
            break;
    }
    throw Failure(status::Usage, "the window is not opened from here");
}

void printFailure(std::ostream& err, const std::string& text) {
    err << "tessaran: " << oneLine(text) << '\n';
}

void printUsageError(const UsageError& error, std::ostream& err) {
    err << "tessaran: " << error.message.toStdString() << '\n' << usageText(error.subcommand);
}

}  // namespace

void printFailureLine(std::ostream& err, const std::string& text) {
    printFailure(err, text);
}

std::string utf8(std::string_view cp1252) {
    return toQString(cp1252).toStdString();
}

int runCommand(const Command& command, Streams& streams) {
    try {
        const int exitStatus = dispatch(command, streams);
        // A full disk or a closed pipe behind standard output is a failed write like any other.
        streams.out.flush();
        if (!streams.out) {
            throw Failure(status::FileFailed,
                          "standard output: " + errorDescription(err::DeviceIo));
        }
        return exitStatus;
    } catch (const Failure& failure) {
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

std::optional<int> commandLineMain(int argc, char** argv, WindowStart& window) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const Parsed parsed = parseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        printUsageError(*error, std::cerr);
        return status::Usage;
    }
    const Command& command = std::get<Command>(parsed);

    if (command.action == Action::OpenWindow) {
        const StartPlace place = startPlaceOfProcess();
        window.fromMenu = command.fromMenu;
        std::string failure;
        if (!command.file.isEmpty()) {
            // Taken from where the program was started, before it moves to its working folder.
            const QFileInfo file(QDir(place.startFolder), command.file);
            window.file = QDir::cleanPath(file.absoluteFilePath());
            if (!file.exists()) {
                failure = fileMessage(command.file, errorDescription(err::FileNotFound));
            } else if (!file.isFile()) {
                failure = fileMessage(command.file, "not a data file (a folder or a device)");
            }
        }
        const WorkingFolder folder = chooseWorkingFolder(command, place);
        if (failure.empty()) {
            try {
                enterWorkingFolder(folder);
            } catch (const RunTimeError& error) {
                failure = fileMessage(folder.path, error.description());
            }
        }
        if (!failure.empty()) {
            printFailure(std::cerr, failure);
            window.failure = failure;
            return status::FileFailed;
        }
        return std::nullopt;
    }

    Streams streams{std::cout, std::cerr, isatty(2) != 0, &interruptRequested};
    if (command.action == Action::ShowHelp || command.action == Action::ShowVersion) {
        return runCommand(command, streams);  // no application: they work without a display
    }
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    if (command.action == Action::Download) {
        std::signal(SIGINT, onInterrupt);  // the others end at Ctrl+C as any program does
    }
    const int exitStatus = runCommand(command, streams);
    std::cout.flush();
    return exitStatus;
}

}  // namespace tessaran::cli
