// tessaran download end to end: the built program against the simulated logger on a
// pseudo-terminal, its files compared byte for byte with the window's from the same memory.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "Program.h"
#include "acquire/Reference.h"
#include "support/SerialDownloadScreen.h"
#include "support/SimulatedLogger.h"

namespace tessaran {
namespace {

using testing::dataFilesIn;
using testing::oneChip;
using testing::ProgramRun;
using testing::runProgram;
using testing::SimulatedLogger;

// Runs the program as a child process in fresh folders and judges it from outside, by its exit
// status, its printed text and the files it leaves in the working folder. The fixture lays down a
// known settings file first, so a later comparison shows what a run changed. Runs left alone go
// through download() or runProgram() and come back finished. Those to be interrupted or overlapped
// drive a QProcess by hand and watch standard error for a text that tells how far the program has
// got; the simulated logger's blocksServed() then tells how much was still sent after a signal.
constexpr const char* kSettings = "TessaranSettings.txt";
// Ten lines, each ended by CR LF, compared byte for byte after most runs. The third and fourth
// lines are the current slot, which a finished download renames, and the line beginning with 2
// holds the stored port. The pair of earlier.txt lines has to stay as it is, since a test finds it
// by its text and replaces it by its length.
const std::string kEarlierSettings =
    "C:\\\r\nC:\\DATA\r\nearlier.txt\r\nearlier.txt\r\nNo File Selected Yet\r\nNo File Selected "
    "Yet\r\n 0 \r\n2 OCX port value\r\nFalse\r\n$\r\n";

std::string readFile(const QString& path) {
    return testing::readNative(path);
}

// The program is started in one temporary folder and told to work in another, so a file that
// landed in the start folder by mistake would be missing from the working folder, where the tests
// look for it.
class DownloadProgram : public ::testing::Test {
  protected:
    // A working folder whose name is not ASCII, as a user's may be.
    DownloadProgram() : working(QDir(temp.path()).filePath(QString::fromUtf8("Zoë's logger"))) {
        // QTemporaryDir makes only its own folder, so the one inside it has to exist before the
        // settings can be written there.
        QDir().mkpath(working);
        testing::writeNative(folder(kSettings), kEarlierSettings);
    }

    // With no name it gives the working folder itself, without a trailing slash.
    QString folder(const QString& name = {}) const {
        return name.isEmpty() ? working : working + '/' + name;
    }
    // Names the device with --port, so the port stored in the settings plays no part in these
    // runs.
    ProgramRun download(const SimulatedLogger& logger) {
        return testing::runDownload(logger.path(), working, start.path());
    }
    // Must stay above working: members are built in the order they are declared, and working's
    // initialiser calls temp.path().
    QTemporaryDir temp;
    QTemporaryDir start;
    QString working;
};

TEST_F(DownloadProgram, WritesTheWindowsFilesAndMakesTheDataFileCurrent) {
    const loggersim::Options options = oneChip();
    SimulatedLogger logger(options);

    // The window's download of the same memory, in a folder of its own.
    std::string windowData;
    // What the window wrote is copied into strings declared outside the block, because the window
    // and its folder object are gone by the time the program runs.
    std::vector<std::string> windowWorkingFiles;
    {
        testing::SerialDownloadScreen window;
        // The files are read straight after the click with no wait between, so this counts on the
        // click returning only when the download is over.
        QTest::mouseClick(window.screen.CmdStart, Qt::LeftButton);
        // Stops here if the window complained, as the files below would then be no standard to
        // compare with. The message reads shown[0] only when the assertion fails, that is, when
        // there is such an entry.
        ASSERT_TRUE(window.shell.dialogs_.shown.empty()) << window.shell.dialogs_.shown[0].text;
        // The window's file has a fixed name, while the program's is looked up by pattern below,
        // so the contents are compared and the names are not.
        windowData = window.work.read("Tessaran 21May04 10-20-30.txt");
        for (const char* name : {"store.txt", "store1.txt", "store2.txt", "TessaranOrigData.txt"}) {
            windowWorkingFiles.push_back(window.work.read(name));
        }
    }

    const ProgramRun run = download(logger);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const QStringList written = dataFilesIn(folder());
    // An assertion, not an expectation, because written[0] is read next.
    ASSERT_EQ(written.size(), 1);
    const QString dataPath = folder(written[0]);
    EXPECT_EQ(run.out, dataPath.toStdString() + "\n");
    EXPECT_EQ(readFile(dataPath), windowData);
    // Walks windowWorkingFiles in step with the names, so this list and the one in the window's
    // block must hold the same names in the same order.
    std::size_t i = 0;
    for (const char* name : {"store.txt", "store1.txt", "store2.txt", "TessaranOrigData.txt"}) {
        EXPECT_EQ(readFile(folder(name)), windowWorkingFiles[i++]) << name;
    }

    // The settings name the new file in the current slot, and keep everything else.
    std::string wantSettings = kEarlierSettings;
    const std::string name = written[0].toStdString();
    // 24 is the length of the text being replaced: 11 for earlier.txt, 2 for CR LF and 11 again.
    // Both lines take the bare file name, not its path.
    wantSettings.replace(wantSettings.find("earlier.txt\r\nearlier.txt"), 24, name + "\r\n" + name);
    EXPECT_EQ(readFile(folder(kSettings)), wantSettings);

    // Not a terminal: one line for each tenth of the transfer.
    for (int percent = 10; percent <= 100; percent += 10) {
        EXPECT_NE(run.err.find("Received " + std::to_string(percent) + "% ("), std::string::npos)
            << percent;
    }
    // The space before the 5 keeps 15% from matching and the % after it keeps 50% from matching,
    // so this finds only a step of five per cent.
    EXPECT_EQ(run.err.find("Received 5%"), std::string::npos);
}

TEST_F(DownloadProgram, FailuresExitWithTheirStatusAndTheWindowsWordsAndWriteNoDataFile) {
    // The status tells how far the logger got: 3 when it gave no block, 4 when the transfer broke
    // off after it had begun. The cases share one working folder, so files left by one run are
    // still there when the next starts.
    const struct {
        const char* name;
        loggersim::Options options;
        int exitStatus;
        std::string lastLine;
        bool deviceGone = false;  // the pseudo-terminal closed, as a pulled adapter goes
    } cases[] = {
        {"silent",
         [] {
             // The options come from a lambda called on the spot, which lets a table entry start
             // from oneChip() and change a single field.
             auto o = oneChip();
             o.silent = true;
             return o;
         }(),
         3,
         "tessaran: Ready not received from PIC... Check that the PIC is connected and "
         "running !"},
        {"no chips",
         [] {
             auto o = oneChip();
             o.chipDigit = '0';
             return o;
         }(),
         3,
         "tessaran: You do not appear to have any memory chips installed Download has been "
         "aborted"},
        {"line dropped at block 40",
         [] {
             auto o = oneChip();
             o.dropAtBlock = 40;
             return o;
         }(),
         4, "tessaran: For some reason, we didn't receive a complete block of data", true},
        {"silent from block 2, the line up",
         [] {
             // Ends in the same words as the dropped line above, but the device is still there, so
             // the extra line about the adapter must not follow.
             auto o = oneChip();
             o.muteFromBlock = 2;
             return o;
         }(),
         4, "tessaran: For some reason, we didn't receive a complete block of data"},
        {"bad block end",
         [] {
             auto o = oneChip();
             o.badEndBlock = 3;
             return o;
         }(),
         4, "tessaran: We didn't get the <CR> + <LF> at the end of the packet"},
    };
    for (const auto& c : cases) {
        SimulatedLogger logger(c.options, false);
        const ProgramRun run = download(logger);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name;
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.out, "") << c.name;
        // For the dropped line this is two lines, the second naming the pseudo-terminal's path,
        // which is known only once the logger has been made.
        const std::string tail =
            c.lastLine + "\n" +
            (c.deviceGone ? "tessaran: the device " + logger.path() +
                                " went away during the transfer: is the adapter still plugged "
                                "in?\n"
                          : "");
        // The line break in front makes the expected text begin on a line of its own, with
        // something printed before it.
        EXPECT_TRUE(run.err.ends_with("\n" + tail)) << c.name << ": " << run.err;
        EXPECT_TRUE(dataFilesIn(folder()).isEmpty()) << c.name;
        EXPECT_EQ(readFile(folder(kSettings)), kEarlierSettings) << c.name;
        // The image file as the window leaves it: empty when the logger gave no block, else
        // what arrived and its line end.
        const QFileInfo store(folder("store.txt"));
        EXPECT_TRUE(store.exists()) << c.name;
        // Compares two truths: the file is empty exactly when the status is 3. A silent logger
        // gives true and true, a line dropped at block 40 gives false and false.
        EXPECT_EQ(store.size() == 0, c.exitStatus == 3) << c.name << ": " << store.size();
    }
}

TEST_F(DownloadProgram, WithoutPortOptionItUsesThePortStoredInTheSettings) {
    SimulatedLogger logger(oneChip(), false);
    QProcessEnvironment environment = testing::noDisplayEnvironment();
    environment.insert("TESSARAN_COM2", QString::fromStdString(logger.path()));  // port 2 stored
    // A decoy: a program that took port 1 instead of the stored one would meet a device that does
    // not exist and fail.
    environment.insert("TESSARAN_COM1", "/dev/no-such-tty");
    const ProgramRun run =
        runProgram({"download", "--working-folder", working}, start.path(), environment);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("serial port h278 (COM2)"), std::string::npos) << run.err;
    EXPECT_EQ(dataFilesIn(folder()).size(), 1);
}

TEST_F(DownloadProgram, AMissingDeviceIsLoggerNotFound) {
    const ProgramRun run = runProgram(
        {"download", "--port", "/dev/no-such-tty", "--working-folder", working}, start.path());
    EXPECT_EQ(run.exitStatus, 3);
    // Cuts off what was printed before the failure, so the device's name is counted in the failure
    // line alone. The + 1 steps over the line break; if the text is not found, npos + 1 is 0 and
    // the whole output is kept.
    const std::string failure = run.err.substr(run.err.find("\ntessaran: ") + 1);
    EXPECT_NE(failure.find("/dev/no-such-tty"), std::string::npos) << run.err;
    // The first and the last place where the name occurs are the same, so it is there once.
    EXPECT_EQ(failure.find("/dev/no-such-tty"), failure.rfind("/dev/no-such-tty")) << failure;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;  // waiting, failure
    EXPECT_TRUE(dataFilesIn(folder()).isEmpty());
    // No port, no download: nothing is left that looks like the image of one.
    EXPECT_EQ(QDir(working).entryList(QDir::Files), QStringList{kSettings});
}

TEST_F(DownloadProgram, AFifoAtTheSettingsIsOneLineNamingItBeforeTheLoggerIsAsked) {
    // The fixture has already written a plain file here, and mkfifo fails on a name that exists.
    QFile::remove(folder(kSettings));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder(kSettings)).constData(), 0600), 0);
    SimulatedLogger logger(oneChip(), false);
    // Opening a FIFO to read normally waits for a writer, and none comes here, so a program that
    // opened the settings without looking at their type would hang until runProgram() kills it.
    const ProgramRun run = download(logger);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.err, "tessaran: " + folder(kSettings).toStdString() +
                           ": is not a plain file; the program reads only plain files\n");
    EXPECT_EQ(logger.blocksServed(), 0);
    // QDir::Files alone lists only regular files; QDir::System adds the FIFO, which must still be
    // the one thing in the folder.
    EXPECT_EQ(QDir(working).entryList(QDir::Files | QDir::System), QStringList{kSettings});
}

// Ctrl+C (or another signal) once `shown` is on standard error; gives what the program printed
// and its status.
struct Interrupted {
    // Stays -1 when the program could not be started, and is set to -1 when it was ended by a
    // signal instead of exiting.
    int exitStatus = -1;
    std::string err;
    std::string out;
    int blocksAtInterrupt = 0;
};

// Polls standard error in steps of up to 100 ms and gives up looking after 60 s. Callers check the
// printed text and the status themselves, as the result does not say whether the awaited text
// came.
Interrupted interruptOnceShown(const SimulatedLogger& logger, const QString& workFolder,
                               const QString& startFolder, const QByteArray& shown,
                               int signalNumber = SIGINT) {
    QProcess process;
    process.setProcessEnvironment(testing::noDisplayEnvironment());
    process.setWorkingDirectory(startFolder);
    process.start(QStringLiteral(TESSARAN_PROGRAM),
                  {"download", "--port", QString::fromStdString(logger.path()), "--working-folder",
                   workFolder});
    Interrupted result;
    if (!process.waitForStarted()) {
        return result;
    }
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains(shown) && clock.elapsed() < 60000 &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        // Collected over the rounds, because the awaited text may arrive split between two reads.
        err += process.readAllStandardError();
    }
    // Read before the signal goes out, so that blocks served later can be counted against it.
    result.blocksAtInterrupt = logger.blocksServed();
    ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    err += process.readAllStandardError();
    // A program that dies of the signal itself counts as a crash and gives -1, as does one killed
    // after 30 s. A status such as 130 therefore shows that the program caught the signal and
    // exited by itself.
    result.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.err = err.toStdString();
    result.out = process.readAllStandardOutput().toStdString();
    return result;
}

TEST_F(DownloadProgram, CtrlCStopsAtTheNextBlockAndLeavesNoDataFile) {
    loggersim::Options options = oneChip();
    options.pace = true;  // about 35 s for the chip: time to interrupt it
    SimulatedLogger logger(options, false);

    const Interrupted got = interruptOnceShown(logger, working, start.path(), "Received 10%");
    // 128 plus the signal's number, which for SIGINT is 2.
    EXPECT_EQ(got.exitStatus, 130);
    EXPECT_NE(got.err.find("Received 10%"), std::string::npos) << got.err;
    EXPECT_TRUE(got.err.ends_with("\ntessaran: Download stopped\n")) << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_TRUE(dataFilesIn(folder()).isEmpty());
    EXPECT_EQ(readFile(folder(kSettings)), kEarlierSettings);
    // It stopped at the next block, long before the last.
    EXPECT_LE(logger.blocksServed(), got.blocksAtInterrupt + 2);
    EXPECT_LT(logger.blocksServed(), 64);
}

// timeout, systemctl stop and a closed SSH session stop a download as Ctrl+C does, and the
// status tells which signal it was.
TEST_F(DownloadProgram, TermAndHangUpStopAsCtrlCDoesWithTheirOwnStatus) {
    // 143 is 128 + 15 and 129 is 128 + 1. The first pair spells out its type so that the second
    // can be a bare list.
    for (const auto& [signalNumber, exitStatus] : {std::pair{SIGTERM, 143}, {SIGHUP, 129}}) {
        SCOPED_TRACE(signalNumber);
        loggersim::Options options = oneChip();
        options.pace = true;
        SimulatedLogger logger(options, false);

        const Interrupted got =
            interruptOnceShown(logger, working, start.path(), "Received 10%", signalNumber);
        EXPECT_EQ(got.exitStatus, exitStatus);
        EXPECT_TRUE(got.err.ends_with("\ntessaran: Download stopped\n")) << got.err;
        EXPECT_EQ(got.out, "");
        EXPECT_TRUE(dataFilesIn(folder()).isEmpty());
        EXPECT_EQ(readFile(folder(kSettings)), kEarlierSettings);
        EXPECT_LE(logger.blocksServed(), got.blocksAtInterrupt + 2);
    }
}

TEST_F(DownloadProgram, CtrlCWhileWaitingForASilentLoggerIsAStopToo) {
    loggersim::Options options = oneChip();
    // Left alone, this logger ends in status 3, as in the failure table above. No block ever
    // comes, so the stop has to take effect during the wait.
    options.silent = true;
    SimulatedLogger logger(options, false);

    const Interrupted got =
        interruptOnceShown(logger, working, start.path(), "Waiting for data from PIC");
    EXPECT_EQ(got.exitStatus, 130);
    EXPECT_TRUE(got.err.ends_with("\ntessaran: Download stopped\n")) << got.err;
    EXPECT_TRUE(dataFilesIn(folder()).isEmpty());
}

// The README's cron pattern: two loggers on two ports, one folder, started together.
TEST_F(DownloadProgram, TwoDownloadsIntoOneFolderRunOneAfterTheOtherAndEachKeepsItsLoggersData) {
    // The last checks tell the two downloads apart by their loggers' memory, which works only
    // while the two memories differ.
    std::vector<loggersim::Options> loggers{oneChip(11), oneChip(12)};
    for (loggersim::Options& options : loggers) {
        options.pace = true;
        options.bitRate = 115200;  // about 3 s for the chip: long enough to overlap
    }
    SimulatedLogger first(loggers[0], false);
    SimulatedLogger second(loggers[1], false);
    QProcess processes[2];
    // Returns as soon as the program is running, unlike runProgram(), which waits for its end;
    // that is what lets the two overlap.
    auto startDownload = [&](QProcess& process, const SimulatedLogger& logger) {
        process.setProcessEnvironment(testing::noDisplayEnvironment());
        process.setWorkingDirectory(start.path());
        process.start(QStringLiteral(TESSARAN_PROGRAM),
                      {"download", "--port", QString::fromStdString(logger.path()),
                       "--working-folder", working});
        return process.waitForStarted();
    };
    ASSERT_TRUE(startDownload(processes[0], first));
    QByteArray firstErr;
    QElapsedTimer clock;
    clock.start();
    // Holds the second start back until the first is talking to its logger. Started at once,
    // either could be first in the folder, and the checks on who waited would no longer hold.
    while (!firstErr.contains("Memory chips detected") && clock.elapsed() < 30000 &&
           processes[0].state() == QProcess::Running) {
        processes[0].waitForReadyRead(100);
        firstErr += processes[0].readAllStandardError();
    }
    ASSERT_TRUE(startDownload(processes[1], second));
    for (QProcess& process : processes) {
        ASSERT_TRUE(process.waitForFinished(120000));
    }
    // Read after both have ended, and added to what the loop above had already taken.
    firstErr += processes[0].readAllStandardError();
    const std::string secondErr = processes[1].readAllStandardError().toStdString();

    for (QProcess& process : processes) {
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
    EXPECT_FALSE(firstErr.contains("waiting for the download in progress")) << firstErr.data();
    // The second said it waits, and only then turned to its logger.
    const auto waits = secondErr.find("waiting for the download in progress in this folder\n");
    ASSERT_NE(waits, std::string::npos) << secondErr;
    EXPECT_GT(secondErr.find("Waiting for data from PIC"), waits) << secondErr;

    // Two data files, each of its own logger, named by the paths each printed.
    EXPECT_EQ(dataFilesIn(folder()).size(), 2);
    // processes[i] was started on the device of loggers[i], so data swapped between the runs would
    // show here.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string path = processes[i].readAllStandardOutput().toStdString();
        ASSERT_TRUE(path.ends_with(".txt\n")) << path;
        const auto want = testing::expectedFiles(loggers[i].memory, loggers[i].splitPoint, 16380);
        // Drops the line break that ends the printed path.
        EXPECT_EQ(readFile(QString::fromStdString(path.substr(0, path.size() - 1))),
                  "Rate = 1m   Chips = 1\r\n 750 \r\n" + want.dataLine + "\r\n");
    }
    // The working files are the second download's, and the lock is gone.
    EXPECT_EQ(readFile(folder("store.txt")), loggers[1].memory + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(folder(".tessaran-download.lock")));
}

}  // namespace
}  // namespace tessaran
