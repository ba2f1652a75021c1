// The download without its screen, as the command line runs it: the real serial control
// against the simulated logger, what it reports while it runs, how it stops and fails.

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <functional>
#include <thread>

#include "acquire/Download.h"
#include "datafile/DataFile.h"
#include "platform/Files.h"
#include "platform/testing/FixedClock.h"
#include "support/FaultHook.h"
#include "support/SimulatedLogger.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using acquire::DownloadFailure;
using acquire::FailureClass;
using acquire::FailureKind;
using testing::oneChip;
using testing::SimulatedLogger;

constexpr const char* kDataName = "Tessaran 21May04 10-20-30.txt";

const std::array<std::string, 13> kMonths = datafile::monthNameTable();

class Recorder final : public acquire::DownloadObserver {
  public:
    void identified(const acquire::Identification& id, int blocks) override {
        chips = id.chipCount;
        blocksInAll = blocks;
    }
    void blockReceived(int done, int blocks, long long bytes) override {
        lastBlockAt = std::chrono::steady_clock::now();
        EXPECT_EQ(done, ++blocksDone);
        EXPECT_EQ(blocks, blocksInAll);
        EXPECT_EQ(bytes, 256LL * done);
        if (onBlock) {
            onBlock(done);
        }
    }
    void failed(const DownloadFailure& failure) override { failures.push_back(failure); }

    int chips = 0;
    int blocksInAll = 0;
    int blocksDone = 0;
    std::chrono::steady_clock::time_point lastBlockAt{};
    std::vector<DownloadFailure> failures;
    std::function<void(int)> onBlock;
};

class DownloadCore : public ::testing::Test {
  protected:
    DownloadCore() { serial.setTimeOutUnit(kUnit); }

    // A download from a faulty logger, which must end in `kind` with the window's words in
    // time and leave no data file, then one from a sound logger through the same control.
    void faultThenRecovery(loggersim::Options faulty, FailureKind kind,
                           std::chrono::milliseconds allowed) {
        // These loggers never answer "S": a short pause keeps the sweep quick.
        acquire::DownloadOptions quick;
        quick.settleTime = std::chrono::milliseconds(10);
        const int goodBlocks = faulty.dropAtBlock > 0     ? faulty.dropAtBlock - 1
                               : faulty.muteFromBlock > 0 ? faulty.muteFromBlock - 1
                                                          : 0;
        {
            SimulatedLogger logger(faulty);
            recorder = {};
            const auto started = std::chrono::steady_clock::now();
            const auto failure = run(quick);
            const auto ended = std::chrono::steady_clock::now();

            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind, kind);
            EXPECT_EQ(failure->message,
                      kind == FailureKind::NotIdentified ? kNotReady : kIncomplete);
            EXPECT_EQ(recorder.blocksDone, goodBlocks);
            // Counted from the last good block, or from the start when there was none.
            const auto from = goodBlocks > 0 ? recorder.lastBlockAt : started;
            EXPECT_LE(ended - from, allowed + kSlack);
            EXPECT_FALSE(work.exists(kDataName));
            if (kind == FailureKind::IncompleteBlock) {
                EXPECT_EQ(work.read("store.txt"),
                          faulty.memory.substr(0, 256 * goodBlocks) + "\r\n");
            }
        }
        SimulatedLogger sound(oneChip(3));
        recorder = {};
        EXPECT_EQ(run(quick), std::nullopt);
        EXPECT_EQ(recorder.blocksDone, 128);
        EXPECT_TRUE(work.exists(kDataName));
        QFile::remove(work.pathOf(kDataName));
    }

    // One second of the control's time-outs, shortened; the time a loaded machine (or a
    // sanitizer build) may add to a deadline.
    static constexpr std::chrono::milliseconds kUnit{200};
    static constexpr std::chrono::milliseconds kSlack{1500};
    static constexpr const char* kNotReady =
        "Ready not received from PIC... Check that the PIC is connected and running !";
    static constexpr const char* kIncomplete =
        "For some reason, we didn't receive a complete block of data";

    std::optional<DownloadFailure> run(acquire::DownloadOptions options = {}) {
        acquire::Download download(serial, clock, kMonths, std::move(options));
        recorder.onBlock = [&, stopAt = stopAtBlock](int done) {
            if (done == stopAt) {
                download.stop();
            }
        };
        auto failure = download.run(recorder);
        dataPath = download.dataPath();
        EXPECT_FALSE(serial.isOpen());
        return failure;
    }

    testing::WorkFolder work;
    testing::FixedClock clock;
    QtSerialControl serial;
    Recorder recorder;
    int stopAtBlock = 0;
    std::string dataPath;
};

TEST_F(DownloadCore, ANamedDeviceGivesProgressForEveryBlockAndTheDataFile) {
    qunsetenv("TESSARAN_COM1");
    SimulatedLogger logger(oneChip(), false);
    acquire::DownloadOptions options;
    options.device = logger.path();

    EXPECT_EQ(run(options), std::nullopt);

    EXPECT_EQ(recorder.chips, 1);
    EXPECT_EQ(recorder.blocksDone, 128);
    EXPECT_TRUE(recorder.failures.empty());
    EXPECT_EQ(dataPath, work.pathOf(kDataName).toStdString());
    EXPECT_EQ(work.read("store.txt").size(), 32770u);
    EXPECT_TRUE(work.exists(kDataName));
    // The device stood for the port only while it opened.
    EXPECT_FALSE(qEnvironmentVariableIsSet("TESSARAN_COM1"));
}

TEST_F(DownloadCore, ALoggerThatAnswersTheStartRequestIsStillIdentified) {
    // Its "OK" must be gone before the identification is read, however late within reason.
    for (const int delayMs : {0, 5, 50}) {
        SCOPED_TRACE(delayMs);
        recorder = {};
        loggersim::Options options = oneChip();
        options.answerStartAfterMs = delayMs;
        SimulatedLogger logger(options);

        EXPECT_EQ(run(), std::nullopt);

        EXPECT_EQ(recorder.blocksDone, 128);
        EXPECT_EQ(work.read("store.txt"), options.memory + "\r\n");
        EXPECT_TRUE(work.exists(kDataName));
    }
}

TEST_F(DownloadCore, AStopBetweenBlocksClosesThePortAndLeavesNoDataFile) {
    SimulatedLogger logger(oneChip());
    stopAtBlock = 10;

    const auto failure = run();

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::Stopped);
    EXPECT_EQ(failure->failureClass(), FailureClass::Stopped);
    EXPECT_EQ(logger.blocksServed(), 10);  // no block asked for after the stop
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_FALSE(work.exists(kDataName));
    EXPECT_FALSE(work.exists("store1.txt"));
}

TEST_F(DownloadCore, AStopWhileTheLoggerIsAwaitedIsAStop) {
    loggersim::Options options = oneChip();
    options.silent = true;
    SimulatedLogger logger(options);
    acquire::Download download(serial, clock, kMonths);
    std::thread interrupt([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        download.stop();
    });

    const auto failure = download.run(recorder);
    interrupt.join();

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::Stopped);
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0].kind, FailureKind::Stopped);
    EXPECT_FALSE(serial.isOpen());
}

TEST_F(DownloadCore, FailuresAreToldApartInTheWindowsWords) {
    const std::string store = work.pathOf("store.txt").toStdString();
    const std::string data = work.pathOf(kDataName).toStdString();
    struct Case {
        const char* name;
        std::function<void(loggersim::Options&)> fault;
        int fileFault;  // a Create (store.txt) or Commit (the data file) failure
        FailureKind kind;
        FailureClass failureClass;
        std::string line;
    };
    const Case cases[] = {
        {"silence", [](auto& o) { o.silent = true; }, 0, FailureKind::NotIdentified,
         FailureClass::LoggerNotFound,
         "Ready not received from PIC... Check that the PIC is connected and running !"},
        {"no chips", [](auto& o) { o.chipDigit = '0'; }, 0, FailureKind::NoChips,
         FailureClass::LoggerNotFound,
         "You do not appear to have any memory chips installed Download has been aborted"},
        {"line dropped at block 40", [](auto& o) { o.dropAtBlock = 40; }, 0,
         FailureKind::IncompleteBlock, FailureClass::TransferFailed,
         "For some reason, we didn't receive a complete block of data"},
        {"bad block end", [](auto& o) { o.badEndBlock = 3; }, 0, FailureKind::BadBlockEnd,
         FailureClass::TransferFailed, "We didn't get the <CR> + <LF> at the end of the packet"},
        {"store.txt cannot be created", [](auto&) {}, 1, FailureKind::File,
         FailureClass::FileFailed, store + ": Disk full"},
        {"the data file cannot be written", [](auto&) {}, 2, FailureKind::File,
         FailureClass::FileFailed, data + ": Disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        loggersim::Options options = oneChip();
        c.fault(options);
        SimulatedLogger logger(options);
        std::optional<acquire::DownloadFailure> failure;
        {
            const testing::FaultHookGuard faults(
                [&](files::Operation operation, const QString& path) {
                    const bool hit = (c.fileFault == 1 && operation == files::Operation::Create &&
                                      path.endsWith("store.txt")) ||
                                     (c.fileFault == 2 && operation == files::Operation::Commit &&
                                      path.endsWith(kDataName));
                    return hit ? err::DiskFull : 0;
                });
            failure = run();
        }

        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, c.kind);
        EXPECT_EQ(failure->failureClass(), c.failureClass);
        EXPECT_EQ(failure->line(), c.line);
        EXPECT_EQ(failure->dataFile, c.fileFault == 2);
        EXPECT_EQ(failure->error.has_value(), c.fileFault != 0);
        ASSERT_EQ(recorder.failures.size(), 1u);
        EXPECT_EQ(recorder.failures[0].line(), c.line);
        EXPECT_FALSE(work.exists(kDataName));
    }
}

TEST_F(DownloadCore, APortThatCannotBeOpenedNamesItsDevice) {
    acquire::DownloadOptions options;
    options.device = "/nonexistent/ttyUSB9";

    const auto failure = run(options);

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::Serial);
    EXPECT_EQ(failure->failureClass(), FailureClass::LoggerNotFound);
    ASSERT_TRUE(failure->error);
    EXPECT_EQ(failure->message, failure->error->description());
    EXPECT_EQ(failure->path, "/nonexistent/ttyUSB9");
    // The line names the device once, whether the description names it or not.
    const std::string line = failure->line();
    const auto first = line.find("/nonexistent/ttyUSB9");
    ASSERT_NE(first, std::string::npos) << line;
    EXPECT_EQ(line.find("/nonexistent/ttyUSB9", first + 1), std::string::npos) << line;
    EXPECT_EQ(work.read("store.txt"), "");
}

// Serial faults: each ends with its message within the deadline of the reply it hit (a block's
// 2 s, the identification's 5 s, shortened here), leaves no data file, and the next download
// works.
TEST_F(DownloadCore, TheLineDroppedAtEveryEighthBlockEndsInTimeAndTheNextDownloadWorks) {
    for (int block = 8; block <= 128; block += 8) {
        SCOPED_TRACE(block);
        loggersim::Options options = oneChip();
        options.dropAtBlock = block;
        faultThenRecovery(options, FailureKind::IncompleteBlock, 2 * kUnit);
    }
}

TEST_F(DownloadCore, ALoggerFallingMuteEndsAtTheBlocksTimeOutAndTheNextDownloadWorks) {
    for (const int block : {1, 64, 128}) {
        SCOPED_TRACE(block);
        loggersim::Options options = oneChip();
        options.muteFromBlock = block;
        faultThenRecovery(options, FailureKind::IncompleteBlock, 2 * kUnit);
    }
}

TEST_F(DownloadCore, ABabblingLoggerEndsAtTheIdentificationsTimeOutAndTheNextDownloadWorks) {
    loggersim::Options options = oneChip();
    options.babble = true;
    // The identification's time-out at most.
    faultThenRecovery(options, FailureKind::NotIdentified, 5 * kUnit);
}

}  // namespace
}  // namespace tessaran
