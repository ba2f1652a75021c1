// The command line of the process: the window's start, or a subcommand handed to its runner.

#include "cli/Run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <array>
#include <csignal>
#include <iostream>
#include <variant>

#include "cli/DataInput.h"
#include "cli/WorkingFolder.h"
#include "platform/LocalPath.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif
#include <cerrno>

namespace tessaran::cli {

namespace {

std::atomic<int> interruptRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The first Ctrl+C asks the download to stop at its next block; a second one ends the
// program at once, as Ctrl+C usually does. SIGTERM and SIGHUP (timeout, systemctl stop, a
// closed SSH session) stop it the same way, so the port is closed and no data file is left.
extern "C" void onInterrupt(int signalNumber) {
    int none = 0;
    interruptRequested.compare_exchange_strong(none, signalNumber);
    std::signal(signalNumber, SIG_DFL);
}

constexpr std::array kStoppingSignals{SIGINT, SIGTERM,
#ifdef SIGHUP
                                      SIGHUP
#endif
};

// Standard output through the system's write(), keeping the error number of a failed write,
// which std::cout forgets: a full disk and a closed pipe end a subcommand differently.
class DescriptorOutput final : public std::streambuf {
  public:
    explicit DescriptorOutput(int descriptor) : descriptor_(descriptor) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    ~DescriptorOutput() override { sync(); }
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;
    const int* error() const { return &error_; }

  protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const char* next = pbase();
        while (next < pptr() && error_ == 0) {
            const auto left = static_cast<unsigned>(pptr() - next);
#ifdef _WIN32
            const auto written = ::_write(descriptor_, next, left);
#else
            const auto written = ::write(descriptor_, next, left);
#endif
            if (written < 0 && errno != EINTR) {
                error_ = errno;
            } else if (written > 0) {
                next += written;
            }
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0 ? 0 : -1;
    }

  private:
    int descriptor_;
    int error_ = 0;
    char buffer_[65536];
};

void printUsageError(const UsageError& error, std::ostream& err) {
    err << "tessaran: " << shownText(error.message) << '\n' << usageText(error.subcommand);
}

}  // namespace

void printFailure(std::ostream& err, const std::string& text) {
    err << "tessaran: " << oneLine(text) << '\n';
}

std::string utf8(std::string_view cp1252) {
    return toQString(cp1252).toStdString();
}

std::optional<int> enterFolderToMake(WindowStart& window) {
    if (!window.folderToMake) {
        return std::nullopt;
    }
    try {
        enterWorkingFolder(*window.folderToMake);
        return std::nullopt;
    } catch (const RunTimeError& error) {
        window.failure = fileMessage(window.folderToMake->path, error.description());
        printFailure(std::cerr, window.failure);
        return status::FileFailed;
    }
}

std::optional<int> commandLineMain(int argc, char** argv, WindowStart& window, RunCommand run) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << decodeLocalPath(argv[i]);  // a path keeps its very bytes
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
        if (failure.empty() && folder.createIfMissing && !QFileInfo::exists(folder.path)) {
            window.folderToMake = folder;
            return std::nullopt;
        }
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

    DescriptorOutput standardOutput(1);
    std::ostream out(&standardOutput);
    Streams streams{out, std::cerr, isatty(2) != 0, &interruptRequested, standardOutput.error()};
    if (command.action == Action::ShowHelp || command.action == Action::ShowVersion) {
        return run(command, streams);  // no application: they work without a display
    }
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    if (command.action == Action::Download) {
        for (const int signalNumber : kStoppingSignals) {
            std::signal(signalNumber, onInterrupt);  // the others end at Ctrl+C as any program does
        }
    }
    return run(command, streams);
}

}  // namespace tessaran::cli
