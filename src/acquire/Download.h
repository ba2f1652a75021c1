#pragma once
// The whole download without widgets: the handshake with the logger over a serial control,
// every block into store.txt, the memory image conversion and the data file. The download
// screen and the command line both run it; they differ only in how they show what it
// reports through its observer.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "acquire/Protocol.h"
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "platform/RunTimeError.h"
#include "platform/SerialControl.h"

namespace tessaran::acquire {

enum class FailureKind {
    NotIdentified,    // no reply to "G", a short one or another device's
    NoChips,          // the logger reports no memory chips
    IncompleteBlock,  // a block reply of the wrong length: the line dropped or went quiet
    BadBlockEnd,      // a block reply that does not end in CR LF
    Serial,           // the serial control failed: the port cannot be opened, a setting refused
    File,             // a working file or the data file cannot be created, written or read
    Stopped,          // the caller stopped the download
    FolderBusy,       // another download holds the working folder
};

// The three ways a download fails that a caller tells apart, and a stop.
enum class FailureClass { LoggerNotFound, TransferFailed, FileFailed, Stopped };

struct DownloadFailure {
    FailureKind kind = FailureKind::NotIdentified;
    // The words the download screen shows for it (for a run-time error its description).
    std::string message;
    // The file or device it concerns: the native path of a file, the device of the port.
    std::string path;
    // For Serial and File: the run-time error as it was thrown.
    std::optional<RunTimeError> error;
    // For File: the data file itself failed (working files were written).
    bool dataFile = false;

    FailureClass failureClass() const;
    // One line for a terminal: "PATH: message" when there is a path that the message does not
    // name already, else the message.
    std::string line() const;
};

// What a download tells its caller while it runs. Every call comes from the thread that runs
// the download, in the order of the steps; the default of each does nothing.
class DownloadObserver {
  public:
    virtual ~DownloadObserver() = default;
    // Another download holds the working folder; `holder` names it. Returning true waits for
    // it to end (waitingForFolder() is then called about every quarter second); false gives
    // up with a FolderBusy failure.
    virtual bool folderBusy(const std::string& /*holder*/) { return false; }
    virtual void waitingForFolder() {}
    // The port is about to be opened and the logger asked to identify itself.
    virtual void waitingForLogger() {}
    // The logger identified itself; `blocks` blocks follow.
    virtual void identified(const Identification& /*id*/, int /*blocks*/) {}
    // Block `done` of `blocks` arrived whole and was stored; `bytes` data bytes so far.
    virtual void blockReceived(int /*done*/, int /*blocks*/, long long /*bytes*/) {}
    // The memory image conversion starts.
    virtual void converting(int /*splitPoint*/) {}
    // The data file is about to be written.
    virtual void writingDataFile(const std::string& /*name*/) {}
    // Progress inside the conversion and the data file's write: a new maximum, then values.
    virtual void stepMaximum(long long /*maximum*/) {}
    virtual void stepValue(long long /*value*/) {}
    // The download failed, at the point where the screen shows its box: for a missing
    // identification while the port is still open, for no chips after it closed, for a bad
    // block before store.txt is ended, for a run-time error after store.txt is closed and
    // before the port is. Once per download, but for a file error while store.txt is ended
    // after a bad block, which comes second.
    virtual void failed(const DownloadFailure& /*failure*/) {}
};

// The words of the download's steps, which the screen shows and the command line prints.
inline std::string waitingText(const std::string& port) {
    return "Waiting for data from PIC via serial port " + port;
}
inline std::string inputtingText(const std::string& port) {
    return "Inputting data from PIC via serial port " + port;
}
inline std::string chipsText(int chipCount) {
    return "Memory chips detected = " + std::to_string(chipCount);
}
inline constexpr const char* kWaitingForFolderText =
    "waiting for the download in progress in this folder";
inline std::string folderBusyText(const std::string& holder) {
    return "Another download is in progress in this folder (" + holder +
           "). Click Start again when it has ended.";
}
inline constexpr const char* kSplittingText = "Splitting binary data into numerical time sequence";
inline std::string outputtingText(const std::string& dataName) {
    return "Outputting data to " + dataName;
}

struct DownloadOptions {
    // The port number given to the serial control (1 or 2).
    int comPort = 1;
    // A serial device to use for that port instead of the one the port number names.
    std::string device;
    // The pause after "S", so that any answer to it has arrived before the input is cleared.
    std::chrono::milliseconds settleTime{100};
};

class Download {
  public:
    Download(SerialControl& serial, const Clock& clock,
             const std::array<std::string, 13>& monthNames, DownloadOptions options = {});
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Runs every step to the data file, or to the first failure, which the observer hears of
    // and which is returned. The port is closed on every return, and no data file is left
    // unless it succeeded. The working folder is held from the transfer to the data file, so
    // that two downloads into one folder run one after the other; the data file is named from
    // the moment the folder was had, and never replaces a file of that name.
    std::optional<DownloadFailure> run(DownloadObserver& observer);

    // Stops a running download before its next block (or before the conversion or the data
    // file); a wait that ends early or fails meanwhile counts as the stop. Safe to call from
    // a signal handler, another thread or the observer.
    void stop() { stopRequested_.store(true); }

    // The data file's bare name, from the moment the transfer started, and its native path.
    const std::string& dataName() const { return dataName_; }
    // That moment (UTC ms): the name's wall time says it only to the second, and twice in the
    // hour the clocks go back.
    std::int64_t momentMs() const { return momentMs_; }
    std::string dataPath() const;
    // What the logger said of itself; valid once identified() was called.
    const Identification& identification() const { return id_; }
    // The port label of the status texts: "h3F8 (COM1)" or "h278 (COM2)".
    std::string portLabel() const;
    // The serial device the port stands for.
    std::string device() const;

  private:
    std::optional<DownloadFailure> takeFolder(FolderLock& lock, DownloadObserver& observer);
    std::optional<DownloadFailure> nameDataFile(DownloadObserver& observer);
    std::optional<DownloadFailure> transfer(DownloadObserver& observer);
    std::optional<DownloadFailure> convertAndWrite(DownloadObserver& observer);
    void writeSettings();
    void handshake();
    bool stopped() const { return stopRequested_.load(); }
    DownloadFailure unlessStopped(DownloadFailure failed) const;

    SerialControl& serial_;
    const Clock& clock_;
    const std::array<std::string, 13>& monthNames_;
    DownloadOptions options_;
    std::string dataName_;
    std::int64_t momentMs_ = 0;
    Identification id_;
    // The memory image as received, with its closing CR LF: what store.txt holds, kept so that
    // the conversion never reads back a file another program may have changed meanwhile.
    std::string image_;
    std::atomic<bool> stopRequested_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace tessaran::acquire
