#include "acquire/Download.h"

#include <QDir>
#include <QFileInfo>
#include <thread>

#include "acquire/Conversion.h"
#include "acquire/WorkingFile.h"
#include "datafile/DataFile.h"
#include "platform/Files.h"
#include "platform/ScopeGuard.h"

namespace tessaran::acquire {

namespace {

constexpr const char* kNotReady =
    "Ready not received from PIC... Check that the PIC is connected and running !";
constexpr const char* kNoChips =
    "You do not appear to have any memory chips installed\r\r\nDownload has been aborted\r\r\n";
constexpr const char* kIncomplete = "For some reason, we didn't receive a complete block of data";
constexpr const char* kBadEnd = "We didn't get the <CR> + <LF> at the end of the packet";
constexpr const char* kStopped = "Download stopped";
// The lock a download holds on its working folder, beside the working files.
constexpr const char* kFolderLock = ".tessaran-download.lock";
constexpr std::chrono::milliseconds kFolderPoll{250};

void closePortQuietly(SerialControl& serial) {
    try {
        serial.setProperty(dispid::PortOpen, std::int32_t{0});
    } catch (...) {
        // Closing is best effort after a failure.
    }
}

std::string nativePathOf(std::string_view file) {
    return QDir::toNativeSeparators(files::nativePath(file)).toStdString();
}

DownloadFailure failure(FailureKind kind, std::string message, std::string path = {}) {
    DownloadFailure result;
    result.kind = kind;
    result.message = std::move(message);
    result.path = std::move(path);
    return result;
}

DownloadFailure runTimeFailure(FailureKind kind, const RunTimeError& error, std::string path) {
    DownloadFailure result = failure(kind, error.description(), std::move(path));
    result.error = error;
    return result;
}

}  // namespace

FailureClass DownloadFailure::failureClass() const {
    switch (kind) {
        case FailureKind::NotIdentified:
        case FailureKind::NoChips:
        case FailureKind::Serial:
            return FailureClass::LoggerNotFound;
        case FailureKind::IncompleteBlock:
        case FailureKind::BadBlockEnd:
            return FailureClass::TransferFailed;
        case FailureKind::File:
        case FailureKind::FolderBusy:
            return FailureClass::FileFailed;
        case FailureKind::Stopped:
            break;
    }
    return FailureClass::Stopped;
}

std::string DownloadFailure::line() const {
    std::string text;
    for (const char c : message) {
        // The no-chips text breaks its lines with CR CR LF; a terminal line has none.
        if (c == '\r' || c == '\n') {
            if (!text.empty() && text.back() != ' ') {
                text += ' ';
            }
        } else {
            text += c;
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    // A failure line names what failed first, then the cause; a serial error's description
    // may name its device already.
    if (!path.empty() && message.find(path) == std::string::npos) {
        text = path + ": " + text;
    }
    return text;
}

Download::Download(SerialControl& serial, const Clock& clock,
                   const std::array<std::string, 13>& monthNames, DownloadOptions options)
    : serial_(serial), clock_(clock), monthNames_(monthNames), options_(std::move(options)) {}

std::string Download::dataPath() const {
    return dataName_.empty() ? std::string() : nativePathOf(dataName_);
}

std::string Download::portLabel() const {
    return acquire::portLabel(options_.comPort);
}

std::string Download::device() const {
    return options_.device.empty() ? serialDeviceName(options_.comPort) : options_.device;
}

std::optional<DownloadFailure> Download::run(DownloadObserver& observer) {
    dataName_.clear();
    id_ = {};
    image_.clear();
    FolderLock lock(kFolderLock);
    if (auto failed = takeFolder(lock, observer)) {
        return failed;
    }
    if (auto failed = nameDataFile(observer)) {
        return failed;
    }
    observer.waitingForLogger();
    if (auto failed = transfer(observer)) {
        return failed;
    }
    return convertAndWrite(observer);
}

std::optional<DownloadFailure> Download::takeFolder(FolderLock& lock, DownloadObserver& observer) {
    using Lock = FolderLock::Result;
    // A folder that takes no lock file takes no working file either: the transfer meets the
    // same refusal at store.txt and names it there.
    if (lock.tryLock() != Lock::HeldByAnother) {
        return std::nullopt;
    }
    const std::string holder = lock.holder();
    if (!observer.folderBusy(holder)) {
        auto failed = failure(FailureKind::FolderBusy, folderBusyText(holder));
        observer.failed(failed);
        return failed;
    }
    while (lock.tryLock(kFolderPoll) == Lock::HeldByAnother) {
        observer.waitingForFolder();
        if (stopped()) {
            auto failed = failure(FailureKind::Stopped, kStopped);
            observer.failed(failed);
            return failed;
        }
    }
    return std::nullopt;
}

std::optional<DownloadFailure> Download::nameDataFile(DownloadObserver& observer) {
    // Two downloads in one second would give one name: the second waits for the next second
    // rather than replace the first one's file.
    for (;;) {
        const QDateTime moment = clock_.now();
        dataName_ = datafile::fileName(moment, monthNames_);
        momentMs_ = moment.toMSecsSinceEpoch();
        const QFileInfo existing(files::nativePath(dataName_));
        if (!existing.exists() && !existing.isSymLink()) {
            return std::nullopt;
        }
        if (stopped()) {
            auto failed = failure(FailureKind::Stopped, kStopped);
            observer.failed(failed);
            return failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 - moment.time().msec()));
    }
}

void Download::writeSettings() {
    serial_.setProperty(dispid::ReplyLength, static_cast<std::int32_t>(kIdentificationLength));
    serial_.setProperty(dispid::StopBits, std::int32_t{1});
    serial_.setProperty(dispid::PortNumber, static_cast<std::int16_t>(options_.comPort));
    serial_.setProperty(dispid::BitRate, std::int32_t{9600});
    serial_.setProperty(dispid::DataBits, std::int32_t{8});
    serial_.setProperty(dispid::TrailingGap, std::int32_t{3});
    serial_.setProperty(dispid::Parity, std::int32_t{1});
    serial_.setProperty(dispid::HardwareHandshake, false);
    serial_.setProperty(dispid::TextEvent, false);
    serial_.setProperty(dispid::TimeOut, std::int16_t{5});
    serial_.setDevice(options_.device);
    serial_.setProperty(dispid::PortOpen, std::int32_t{1});
}

void Download::handshake() {
    serial_.ClearInput();
    serial_.SendText("S");
    // A logger (or a USB adapter's latency) may answer "S" some tens of milliseconds later;
    // that answer must have arrived before the next ClearInput, or it would come in front
    // of the identification.
    std::this_thread::sleep_for(options_.settleTime);
    serial_.ClearInput();
    serial_.SendText("G");
    id_ = parseIdentification(serial_.ReceiveText());
}

DownloadFailure Download::unlessStopped(DownloadFailure failed) const {
    // A stop may end a wait early (a signal interrupts it); what follows is the stop.
    return stopped() ? failure(FailureKind::Stopped, kStopped) : failed;
}

std::optional<DownloadFailure> Download::transfer(DownloadObserver& observer) {
    auto reported = [&observer](DownloadFailure failed) {
        observer.failed(failed);
        return failed;
    };
    auto fileFailure = [](const FileError& error) {
        return runTimeFailure(FailureKind::File, error, nativePathOf(error.file()));
    };
    std::optional<WorkingFile> store;
    try {
        store.emplace(kStoreFile);
    } catch (const FileError& error) {
        return reported(fileFailure(error));
    }
    // However the transfer ends, the image file is closed and then the port, quietly: a failure
    // has been reported by then, or is about to be, and closing is best effort.
    AtScopeEnd closeBoth([&] {
        store.reset();
        closePortQuietly(serial_);
    });

    try {
        writeSettings();
        handshake();
        if (id_.result == Identified::NotReady) {
            // The box first; once it is closed, the files and the port.
            return reported(unlessStopped(failure(FailureKind::NotIdentified, kNotReady)));
        }
        if (id_.result == Identified::NoChips) {
            closeBoth.now();  // closed before the box
            return reported(failure(FailureKind::NoChips, kNoChips));
        }

        serial_.setProperty(dispid::ReplyLength, static_cast<std::int32_t>(kBlockReplyLength));
        serial_.setProperty(dispid::TextEvent, true);
        serial_.setProperty(dispid::TimeOut, std::int16_t{2});
        const int blocks = kBlocksPerChip * id_.chipCount;
        image_.reserve(static_cast<std::size_t>(blocks) * kBlockDataLength + 2);
        observer.identified(id_, blocks);

        // A stop ends the loop and is reported once the port and the file are closed; a bad
        // block is reported at once.
        std::optional<DownloadFailure> failed;
        for (int j = 1; j <= blocks && !stopped(); ++j) {
            serial_.SendText("B");
            const std::string reply = serial_.ReceiveText();
            const BlockCheck check = checkBlock(reply);
            if (check != BlockCheck::Whole) {
                // The box comes before the image file's end and the port's close.
                failed =
                    reported(unlessStopped(check == BlockCheck::BadLength
                                               ? failure(FailureKind::IncompleteBlock, kIncomplete)
                                               : failure(FailureKind::BadBlockEnd, kBadEnd)));
                break;
            }
            const std::string_view data = std::string_view(reply).substr(0, kBlockDataLength);
            store->write(data);
            image_ += data;
            observer.blockReceived(j, blocks, static_cast<long long>(kBlockDataLength) * j);
        }

        // Whether the blocks all came or not: the image's end, the port closed, the file closed,
        // each checked; a failure on the way is still closed quietly on the way out.
        store->write("\r\n");
        image_ += "\r\n";
        serial_.setProperty(dispid::PortOpen, std::int32_t{0});
        store->close();
        closeBoth.dismiss();
        if (!failed && stopped()) {
            return reported(failure(FailureKind::Stopped, kStopped));
        }
        return failed;
    } catch (const FileError& error) {
        store.reset();  // the files before the box, the port after it
        return reported(fileFailure(error));
    } catch (const RunTimeError& error) {
        // The port failed before the logger said a word (it could not be opened): an empty
        // image file would only stand for a download that never was.
        if (image_.empty()) {
            store->discard();
        }
        store.reset();
        return reported(unlessStopped(runTimeFailure(FailureKind::Serial, error, device())));
    }
}

std::optional<DownloadFailure> Download::convertAndWrite(DownloadObserver& observer) {
    const Progress progress{
        [&observer](long long maximum) { observer.stepMaximum(maximum); },
        [&observer](long long value) { observer.stepValue(value); },
    };
    auto fileFailure = [&](const FileError& error) {
        auto failed = runTimeFailure(FailureKind::File, error, nativePathOf(error.file()));
        failed.dataFile = error.file() == dataName_;
        observer.failed(failed);
        return failed;
    };
    observer.converting(id_.splitPoint);
    ConvertedImage converted;
    try {
        converted = convertToWorkingFiles(image_, id_.splitPoint, progress);
    } catch (const FileError& error) {
        return fileFailure(error);
    }
    if (stopped()) {
        auto failed = failure(FailureKind::Stopped, kStopped);
        observer.failed(failed);
        return failed;
    }
    observer.writingDataFile(dataName_);
    try {
        writeDataFile(dataName_, id_.chipCount, id_.price(), converted, progress);
    } catch (const FileError& error) {
        return fileFailure(error);
    }
    return std::nullopt;
}

}  // namespace tessaran::acquire
