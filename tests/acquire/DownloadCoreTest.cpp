// The download without its screen, as the command line runs it: the real serial control
// against the simulated logger, what it reports while it runs, how it stops and fails.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <chrono>
#include <functional>
#include <thread>

#include "Reference.h"
#include "acquire/Download.h"
#include "datafile/DataFile.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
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

// Keeps what a download reports and lets a test act at a chosen moment through the hooks. The
// counts run on from one download to the next, so a test assigns a fresh recorder before it runs a
// second one.
class Recorder final : public acquire::DownloadObserver {
  public:
    void identified(const acquire::Identification& id, int blocks) override {
        chips = id.chipCount;
        blocksInAll = blocks;
    }
    void blockReceived(int done, int blocks, long long bytes) override {
        // A steady clock, so that a change of the system time cannot distort the deadline measured
        // from the last good block.
        lastBlockAt = std::chrono::steady_clock::now();
        // Counting up inside the check proves that the blocks are reported one by one from 1, with
        // no gap or repeat. After 128 blocks without a reset, the next download's first block
        // would be compared with 129.
        EXPECT_EQ(done, ++blocksDone);
        EXPECT_EQ(blocks, blocksInAll);
        // The byte count is the running total, not the size of this block: 2560 after block 10.
        EXPECT_EQ(bytes, 256LL * done);
        if (onBlock) {
            onBlock(done);
        }
    }
    void failed(const DownloadFailure& failure) override { failures.push_back(failure); }
    bool folderBusy(const std::string& holder) override {
        busyHolders.push_back(holder);
        // True makes the download wait for the folder, and false, the default, ends it as
        // FolderBusy.
        return waitForFolder;
    }
    void waitingForFolder() override { ++folderWaits; }
    void converting(int /*splitPoint*/) override {
        if (onConverting) {
            onConverting();
        }
    }
    void writingDataFile(const std::string& /*name*/) override {
        if (onWritingDataFile) {
            onWritingDataFile();
        }
    }

    int chips = 0;
    int blocksInAll = 0;
    int blocksDone = 0;
    std::chrono::steady_clock::time_point lastBlockAt{};
    std::vector<DownloadFailure> failures;
    std::function<void(int)> onBlock;
    std::vector<std::string> busyHolders;
    bool waitForFolder = false;
    int folderWaits = 0;
    std::function<void()> onConverting;
    std::function<void()> onWritingDataFile;
};

// The moment of a fixed clock moving on with real time: a download waiting for the next
// second gets it.
class RunningClock final : public Clock {
  public:
    // The start moment plus the real time gone by: 1.5 s after construction the clock reads
    // 10:20:31.5.
    QDateTime now() const override { return start_.addMSecs(elapsed_.elapsed()); }

  private:
    // The moment that kDataName spells, so the first name a download tries is one the test can
    // have taken beforehand.
    QDateTime start_{QDate(2004, 5, 21), QTime(10, 20, 30)};
    // The timer has to be started here, because the elapsed time of a timer that was never started
    // is undefined.
    QElapsedTimer elapsed_ = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
};

constexpr const char* kFolderLock = ".tessaran-download.lock";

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
        // The blocks that arrive before the fault: a drop at block 40 leaves 39. A fault position
        // of 0 means that fault is not set, and with neither set no block is expected at all.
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
            // For a block's time-out this is 2 * 200 + 1500 = 1900 ms. When no block arrived, the
            // span also holds the opening and the identification, which the slack has to cover.
            EXPECT_LE(ended - from, allowed + kSlack);
            EXPECT_FALSE(work.exists(kDataName));
            // The blocks received before the fault stay in store.txt, closed by CR LF: seven
            // blocks give 1792 bytes and the line end. With the fault at block 1 the line end
            // stands alone.
            if (kind == FailureKind::IncompleteBlock) {
                EXPECT_EQ(work.read("store.txt"),
                          faulty.memory.substr(0, 256 * goodBlocks) + "\r\n");
            }
        }
        // The second download uses the same serial control, so a port left open or bytes left over
        // from the fault would make it fail.
        SimulatedLogger sound(oneChip(3));
        recorder = {};
        EXPECT_EQ(run(quick), std::nullopt);
        EXPECT_EQ(recorder.blocksDone, 128);
        EXPECT_TRUE(work.exists(kDataName));
        // Each round gets the same name from the clock, so the file has to go before the next
        // round checks that its faulty download left none.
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

    // Runs one download through the fixture's control, clock and recorder, and checks after
    // success and failure alike that the port is closed.
    std::optional<DownloadFailure> run(acquire::DownloadOptions options = {}) {
        acquire::Download download(serial, clock, kMonths, std::move(options));
        // The hook refers to the local download, so it is good only until this call returns; the
        // next call puts a new one in its place. The stop block is copied, so a test sets
        // stopAtBlock before calling. Blocks count from 1, so the default 0 never stops.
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
    // With the variable unset, the device option is the only way to the logger.
    qunsetenv("TESSARAN_COM1");
    SimulatedLogger logger(oneChip(), false);
    acquire::DownloadOptions options;
    options.device = logger.path();

    EXPECT_EQ(run(options), std::nullopt);

    EXPECT_EQ(recorder.chips, 1);
    EXPECT_EQ(recorder.blocksDone, 128);
    EXPECT_TRUE(recorder.failures.empty());
    EXPECT_EQ(dataPath, work.pathOf(kDataName).toStdString());
    // 128 blocks of 256 bytes are 32768, and the closing CR LF makes 32770.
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
        QFile::remove(work.pathOf(kDataName));  // a download never replaces a data file
        loggersim::Options options = oneChip();
        options.answerStartAfterMs = delayMs;
        SimulatedLogger logger(options);

        EXPECT_EQ(run(), std::nullopt);

        EXPECT_EQ(recorder.blocksDone, 128);
        // Comparing the whole image shows that no byte of the late answer slipped in among the
        // data.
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
    // A failure is both returned and reported to the observer, and reported just once.
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_FALSE(work.exists(kDataName));
    // The stop comes before the conversion, so its working file is not there either.
    EXPECT_FALSE(work.exists("store1.txt"));
}

TEST_F(DownloadCore, AStopWhileTheLoggerIsAwaitedIsAStop) {
    loggersim::Options options = oneChip();
    options.silent = true;
    SimulatedLogger logger(options);
    acquire::Download download(serial, clock, kMonths);
    // run() holds this thread until the download ends, so the stop has to come from another. At
    // 300 ms it falls within the identification's time-out of 5 * 200 = 1000 ms, which would
    // otherwise end the download as NotIdentified.
    std::thread interrupt([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        download.stop();
    });

    const auto failure = download.run(recorder);
    // Joined before the first ASSERT: a failed one returns from the test at once, and destroying a
    // thread that is still joinable ends the whole program.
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
    // The kind tells apart failures that share a class: silence and a logger without chips are
    // both LoggerNotFound, a short block and a bad block end are both TransferFailed. The last two
    // cases use a sound logger and fail in the file system instead.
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
                    // The hook is given whole paths, so the names are matched at their end. Every
                    // other operation gets 0 and goes ahead, which lets the second file case run
                    // through to the data file's commit.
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
        // Both file cases have the kind File; this flag alone says whether the data file or a
        // working file failed.
        EXPECT_EQ(failure->dataFile, c.fileFault == 2);
        // Only the file cases carry a run-time error; the logger's faults are told by kind and
        // message.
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
    // No port, no image: an empty store.txt would only stand for a download that never was.
    EXPECT_FALSE(work.exists("store.txt"));
}

TEST_F(DownloadCore, AFolderHeldByAnotherDownloadIsRefusedOrAwaited) {
    SimulatedLogger logger(oneChip());
    // Held by pointer so that the waiting part of the test can let the lock go at a moment of its
    // choosing. The lock belongs to this same process, so the holder reported below is the test's
    // own process number.
    auto other = std::make_unique<FolderLock>(kFolderLock);
    ASSERT_EQ(other->tryLock(), FolderLock::Result::Locked);

    // Refused: nothing is asked of the logger and no working file is touched.
    const auto refused = run();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, FailureKind::FolderBusy);
    ASSERT_EQ(recorder.busyHolders.size(), 1u);
    const std::string process = "process " + std::to_string(QCoreApplication::applicationPid());
    EXPECT_NE(recorder.busyHolders[0].find(process), std::string::npos) << recorder.busyHolders[0];
    EXPECT_EQ(refused->message, acquire::folderBusyText(recorder.busyHolders[0]));
    EXPECT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(logger.identificationsServed(), 0);
    EXPECT_FALSE(work.exists("store.txt"));

    // Awaited: the download starts once the other lets the folder go.
    recorder = {};
    // Set after the reset, which puts it back to false.
    recorder.waitForFolder = true;
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        other.reset();
    });
    const auto awaited = run();
    release.join();
    EXPECT_EQ(awaited, std::nullopt);
    // The other lock is held for 800 ms; two reports or more show that the download keeps trying
    // and says so each time.
    EXPECT_GE(recorder.folderWaits, 2);
    EXPECT_EQ(recorder.blocksDone, 128);
    EXPECT_TRUE(work.exists(kDataName));
    EXPECT_FALSE(work.exists(kFolderLock));  // let go when the download ends
}

TEST_F(DownloadCore, ALockLeftByADeadProcessIsTakenOver) {
    // A process that has ended, and a lock file of its own making left behind.
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForStarted());
    // Read while the process still counts as running, since QProcess gives 0 once it has seen the
    // end. Waiting for the finish then makes sure that the number belongs to a process that is
    // gone.
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    ASSERT_GT(deadPid, 0);
    QFileInfo program(QCoreApplication::applicationFilePath());
    // The first lock holds three lines: process number, program name and host name. The host is
    // this machine, where the number can be looked up and found dead. The second names nobody, so
    // only its age can show that it was abandoned.
    const struct {
        const char* name;
        std::string content;
        int ageSeconds;
    } cases[] = {
        {"a dead holder",
         std::to_string(deadPid) + "\n" + program.fileName().toStdString() + "\n" +
             QSysInfo::machineHostName().toStdString() + "\n",
         0},
        {"a lock its maker never finished writing", "", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        QFile::remove(work.pathOf(kDataName));
        work.write(kFolderLock, c.content);
        if (c.ageSeconds > 0) {
            QFile lock(work.pathOf(kFolderLock));
            // Qt changes a file's times only while the file is open.
            ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                             QFileDevice::FileModificationTime);
        }
        SimulatedLogger logger(oneChip());

        EXPECT_EQ(run(), std::nullopt);
        // An abandoned lock is taken over without asking the observer whether to wait.
        EXPECT_TRUE(recorder.busyHolders.empty());
        EXPECT_TRUE(work.exists(kDataName));
    }
}

TEST_F(DownloadCore, ANameAlreadyTakenIsLeftAloneAndTheDataFileWaitsForTheNextSecond) {
    // A data file of that second, and a link planted at the next second's name (the names are
    // guessable from the clock).
    SimulatedLogger logger(oneChip());
    work.write(kDataName, "an earlier download\r\n");
    work.write("victim.txt", "keep\r\n");
    // Writing through this link would change victim.txt, so the check of that file's text below
    // shows whether the link was followed.
    ASSERT_TRUE(
        QFile::link(work.pathOf("victim.txt"), work.pathOf("Tessaran 21May04 10-20-31.txt")));
    // The name changes only with the clock's second, so this test needs a clock that moves.
    RunningClock running;
    acquire::Download download(serial, running, kMonths);

    EXPECT_EQ(download.run(recorder), std::nullopt);

    // Second 30 is taken by the earlier file and 31 by the link, which leaves 32 as the first free
    // name.
    EXPECT_EQ(download.dataName(), "Tessaran 21May04 10-20-32.txt");
    EXPECT_TRUE(work.exists("Tessaran 21May04 10-20-32.txt"));
    EXPECT_EQ(work.read(kDataName), "an earlier download\r\n");
    EXPECT_EQ(work.read("victim.txt"), "keep\r\n");
}

TEST_F(DownloadCore, TheDataFileComesFromTheImageReceivedNotFromTheWorkingFilesOnDisk) {
    // Another program rewrites the working files between the steps: the data file is still
    // this logger's.
    const loggersim::Options options = oneChip(5);
    SimulatedLogger logger(options);
    const loggersim::Options otherLogger = oneChip(6);
    // Each hook fires just before the step that could read the file it rewrites: store.txt before
    // the conversion, store1.txt and store2.txt before the data file is written.
    recorder.onConverting = [&] { work.write("store.txt", otherLogger.memory + "\r\n"); };
    recorder.onWritingDataFile = [&] {
        work.write("store1.txt", "   9,   9,   9,   9,\r\n");
        work.write("store2.txt", "");
    };

    EXPECT_EQ(run(), std::nullopt);

    // The expected line is worked out from the memory this logger served; 16380 is the number of
    // words converted from one chip.
    const auto want = testing::expectedFiles(options.memory, options.splitPoint, 16380);
    EXPECT_EQ(work.read(kDataName), "Rate = 1m   Chips = 1\r\n 750 \r\n" + want.dataLine + "\r\n");
}

// Serial faults: each ends with its message within the deadline of the reply it hit (a block's
// 2 s, the identification's 5 s, shortened here), leaves no data file, and the next download
// works.
TEST_F(DownloadCore, TheLineDroppedAtEveryEighthBlockEndsInTimeAndTheNextDownloadWorks) {
    // Sixteen rounds, the last of them at block 128, where only the final block is lost.
    for (int block = 8; block <= 128; block += 8) {
        SCOPED_TRACE(block);
        loggersim::Options options = oneChip();
        options.dropAtBlock = block;
        faultThenRecovery(options, FailureKind::IncompleteBlock, 2 * kUnit);
    }
}

TEST_F(DownloadCore, ALoggerFallingMuteEndsAtTheBlocksTimeOutAndTheNextDownloadWorks) {
    // The first block, with nothing received before it, one in the middle, and the last.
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
