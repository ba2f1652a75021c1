// tessaran download: the window's download and conversion, without the window, into the
// working folder; the data file then becomes the current file in the settings, as the
// window's closing steps make it.

#include <QDir>
#include <QFileInfo>
#include <chrono>

#include "acquire/Download.h"
#include "cli/DataInput.h"
#include "cli/Progress.h"
#include "cli/Subcommands.h"
#include "cli/WorkingFolder.h"
#include "datafile/DataFile.h"
#include "persist/Settings.h"
#include "platform/Files.h"
#include "platform/LocalPath.h"
#include "platform/SerialControl.h"

namespace tessaran::cli {

namespace {

// The settings file of the working folder, read as start-up reads it, so that writing it
// back changes only the current slot.
struct StoredSettings {
    AppState state;
    persist::StoredChoices choices;
};

StoredSettings readStoredSettings() {
    StoredSettings stored;
    AppState& state = stored.state;
    setStartFileDefaults(state);
    state.MonthNames = datafile::monthNameTable();
    try {
        files::probe(persist::kSettingsFile);
    } catch (const RunTimeError& error) {
        // A FIFO or a device at the name: said before the logger is asked anything, since the
        // settings could never take the download as their current file.
        if (error.number() == err::PathFileAccess) {
            throw Failure(
                status::FileFailed,
                fileMessage(QDir::toNativeSeparators(files::nativePath(persist::kSettingsFile)),
                            error.description()));
        }
    }
    if (files::canRead(persist::kSettingsFile)) {
        try {
            persist::readSettings(state, stored.choices);
        } catch (const RunTimeError&) {
            // A short file: the lines read are kept and the rest keep their defaults, as at
            // start-up.
        }
    }
    if (state.ComPort != 1 && state.ComPort != 2) {
        state.ComPort = 1;
    }
    return stored;
}

void storeCurrentFile(StoredSettings& stored, const std::string& dataName) {
    AppState& state = stored.state;
    checkedAt(state.SlotPath, state.CurrentSlot) = dataName;
    checkedAt(state.SlotName, state.CurrentSlot) = dataName;
    persist::SettingsControls controls;
    controls.historyBoxText = state.HistoryText;
    controls.volts230Selected = stored.choices.voltsChoice.value_or("True") == "True";
    controls.currencySymbol =
        stored.choices.currencySymbol.value_or(persist::kDefaultCurrencySymbol);
    persist::SaveDefaults(state, controls);
}

acquire::DownloadOptions optionsFor(const Command& command, int storedPort) {
    acquire::DownloadOptions options;
    options.comPort = storedPort;
    if (command.port == QLatin1String("1") || command.port == QLatin1String("2")) {
        options.comPort = command.port.toInt();
    } else if (!command.port.isEmpty()) {
        options.device = command.port.toStdString();
    }
    return options;
}

int stopSignal(const Streams& streams) {
    return streams.interrupted != nullptr ? streams.interrupted->load() : 0;
}

int exitStatusOf(const acquire::DownloadFailure& failure) {
    switch (failure.failureClass()) {
        case acquire::FailureClass::LoggerNotFound:
            return status::NoLogger;
        case acquire::FailureClass::TransferFailed:
            return status::TransferFailed;
        case acquire::FailureClass::FileFailed:
            return status::FileFailed;
        case acquire::FailureClass::Stopped:
            break;
    }
    return status::Interrupted;
}

// Shows the download's steps on standard error and passes Ctrl+C on to it.
class TerminalObserver final : public acquire::DownloadObserver {
  public:
    TerminalObserver(Streams& streams, acquire::Download& download, bool deviceGiven)
        : streams_(streams), download_(download), deviceGiven_(deviceGiven) {}

    bool folderBusy(const std::string& /*holder*/) override {
        line(acquire::kWaitingForFolderText);
        checkInterrupt();
        return true;
    }
    void waitingForFolder() override { checkInterrupt(); }
    void waitingForLogger() override {
        // A device named on the command line is no numbered port: its name alone says it.
        line(acquire::waitingText(deviceGiven_
                                      ? download_.device()
                                      : download_.portLabel() + " on " + download_.device()));
        checkInterrupt();
    }
    void identified(const acquire::Identification& id, int /*blocks*/) override {
        line(acquire::chipsText(id.chipCount));
        identified_ = true;
        started_ = std::chrono::steady_clock::now();
        checkInterrupt();
    }
    void blockReceived(int done, int blocks, long long bytes) override {
        if (streams_.errIsTerminal) {
            const auto left = timeLeft(done, blocks, std::chrono::steady_clock::now() - started_);
            streams_.err << '\r' << progressBar(done, blocks, bytes, left) << "\x1b[K"
                         << std::flush;
            barShown_ = done < blocks;
            if (!barShown_) {
                streams_.err << '\n';
            }
        } else if (const int tenths = tenthsDone(done, blocks); tenths > tenthsShown_) {
            tenthsShown_ = tenths;
            line(tenthLine(tenths, done, blocks, bytes));
        }
        checkInterrupt();
    }
    void converting(int splitPoint) override {
        line(std::string(acquire::kSplittingText) + ", split at memory count " +
             std::to_string(splitPoint));
        checkInterrupt();
    }
    void writingDataFile(const std::string& name) override { line(acquire::outputtingText(name)); }
    void failed(const acquire::DownloadFailure& /*failure*/) override { endBar(); }
    bool identifiedOnce() const { return identified_; }

  private:
    void line(const std::string& text) {
        endBar();
        streams_.err << text << '\n' << std::flush;
    }
    void endBar() {
        if (barShown_) {
            streams_.err << '\n';
            barShown_ = false;
        }
    }
    void checkInterrupt() {
        if (stopSignal(streams_) != 0) {
            download_.stop();
        }
    }

    Streams& streams_;
    acquire::Download& download_;
    bool deviceGiven_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    int tenthsShown_ = 0;
    bool barShown_ = false;
    bool identified_ = false;
};

// A transfer that failed once the logger had answered, on a device that is no longer there:
// a USB adapter pulled out mid-transfer.
bool deviceWentAway(const acquire::DownloadFailure& failure, const std::string& device,
                    bool identified) {
    const bool inTransfer = failure.kind == acquire::FailureKind::IncompleteBlock ||
                            failure.kind == acquire::FailureKind::BadBlockEnd ||
                            failure.kind == acquire::FailureKind::Serial;
    return identified && inTransfer && !device.empty() &&
           !QFileInfo::exists(QString::fromStdString(device));
}

}  // namespace

int runDownload(const Command& command, Streams& streams) {
    const WorkingFolder folder = chooseWorkingFolder(command, startPlaceOfProcess());
    try {
        enterWorkingFolder(folder);
    } catch (const RunTimeError& error) {
        throw Failure(status::FileFailed, fileMessage(folder.path, error.description()));
    }
    StoredSettings stored = readStoredSettings();

    QtSerialControl serial;
    SystemClock clock;
    const acquire::DownloadOptions options = optionsFor(command, stored.state.ComPort);
    acquire::Download download(serial, clock, stored.state.MonthNames, options);
    TerminalObserver observer(streams, download, !options.device.empty());
    if (const auto failure = download.run(observer)) {
        // Ctrl+C while the logger is awaited ends the wait as a failure; it is still a stop.
        if (const int signalNumber = stopSignal(streams); signalNumber != 0) {
            throw Failure(128 + signalNumber, "Download stopped");
        }
        // The texts are ASCII and the paths native (UTF-8): no conversion.
        if (deviceWentAway(*failure, download.device(), observer.identifiedOnce())) {
            printFailure(streams.err, failure->line());
            throw Failure(exitStatusOf(*failure), "the device " + download.device() +
                                                      " went away during the transfer: is the "
                                                      "adapter still plugged in?");
        }
        throw Failure(exitStatusOf(*failure), failure->line());
    }

    try {
        storeCurrentFile(stored, download.dataName());
    } catch (const RunTimeError& error) {
        // The data file is whole; only the settings could not take it as the current file.
        streams.out << shownText(QString::fromStdString(download.dataPath())) << '\n';
        throw Failure(
            status::FileFailed,
            fileMessage(QDir::toNativeSeparators(files::nativePath(persist::kSettingsFile)),
                        error.description()));
    }
    streams.out << shownText(QString::fromStdString(download.dataPath())) << '\n';
    if (!command.noArchive) {
        streams.err << addDownloadToArchive(command, QString::fromStdString(download.dataPath()),
                                            download.momentMs())
                    << '\n';
    }
    return status::Success;
}

}  // namespace tessaran::cli
