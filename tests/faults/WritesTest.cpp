// Every write the program makes, on a real disk that is full or read-only: the user sees the
// error, the earlier file stays byte for byte as it was, nothing stray is left beside it, and
// once the disk is mended the same action works.

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "FaultDisk.h"
#include "acquire/Reference.h"
#include "acquire/TessaranOCX.h"
#include "app/AppFixture.h"
#include "browse/TessaranDIR.h"
#include "errors/ErrorReport.h"
#include "errors/TessaranShowError.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "report/DayByDayReport.h"
#include "report/ReportFixtures.h"
#include "support/Errors.h"
#include "support/SimulatedLogger.h"

namespace tessaran::testing {
namespace {

constexpr const char* kSettings = "TessaranSettings.txt";
constexpr const char* kHistory = "TessaranHistory.txt";
constexpr const char* kDataName = "Tessaran 21May04 10-20-30.txt";  // the FixedClock's moment
constexpr const char* kCopyName = "TessaranXCL 21May04 10-20-30.txt";

// The tests address these lines by number: the second is the file selection folder, the eighth the
// port and the ninth the True or False that Option2 changes.
const std::string kEarlierSettings = std::string("C:\\\r\nC:\\\r\n") + kDataName + "\r\n" +
                                     kDataName +
                                     "\r\nNo File Selected Yet\r\nNo File Selected Yet\r\n 0 \r\n"
                                     "1 OCX port value\r\nTrue\r\n\xA3\r\n";
// Two records of four values each. The spreadsheet test expects the last two of each record
// divided by 100: 987 and 5 become 9.87 and 0.05.
const std::string kEarlierData =
    "Rate = 1m   Chips = 1\r\n 750 \r\n   1, 231, 987,   5,   0, 229,  56, 120,\r\n";

// Counts lines from 1, so number 8 replaces lines[7]; a number outside the text makes at() throw.
// Each line is joined with its own line end, the last one included.
std::string replaceLine(const std::string& text, int number, const std::string& line) {
    std::vector<std::string> lines = files::splitLines(text);
    lines.at(static_cast<std::size_t>(number - 1)) = line;
    std::string joined;
    for (const std::string& each : lines) {
        joined += each + "\r\n";
    }
    return joined;
}

// A full disk and a read-only folder, with what the error screen says of each.
struct Fault {
    const char* name;
    // Called on a folder that is already set up, as a read-only folder could not take the test's
    // own files afterwards. FaultWorkFolder::repair() undoes it.
    std::function<void(FaultWorkFolder&)> apply;
    std::string description;
    std::string numberLine;
    std::string advice;
};

// The download tests pick entries by index, so the order counts: 0 is the full disk and 1 the
// read-only folder.
const Fault kFaults[] = {
    {"full disk", [](FaultWorkFolder& work) { work.fill(); }, "Disk full", "Error number 61",
     kStandardAdvice},
    {"read-only folder", [](FaultWorkFolder& work) { work.makeReadOnly(); }, "Permission denied",
     "Error number 70",
     "Are you trying to write to a Read-Only disk, or to a file that is already open?"},
};

// The small disk comes first, so the working folder on it and the window go before it.
struct OnItsOwnDisk {
    // A base class rather than a member of Session: bases are built in order and before members,
    // so the disk exists when MainWindowSession receives it, and is destroyed after that session.
    FaultDisk disk;
};

// The program on a fresh small disk, started with the files of an earlier run.
struct Session : OnItsOwnDisk, MainWindowSession<FaultWorkFolder> {
    Session() : MainWindowSession(disk) {
        // The files must be there before start(), so that the program finds an earlier run's state
        // instead of making its first files.
        work.write(kSettings, kEarlierSettings);
        work.write(kHistory, "C:\\\r\n");
        work.write("ClearTessaran.txt", "Tessaran first loaded 05-20-2004 09-00-00\r\n");
        work.write(kDataName, kEarlierData);
        start();
    }
    // Writes no files beforehand: the program meets the fault while it tries to create its first
    // ones in an empty folder.
    explicit Session(const Fault& beforeTheFirstStart) : MainWindowSession(disk) {
        beforeTheFirstStart.apply(work);
        start();
    }

    // The error screen as the user sees it; its OK button then puts it away.
    void expectErrorScreen(const Fault& fault, const std::string& operation) {
        // A failed ASSERT leaves only this helper, not the test, which is why the callers wrap it
        // in ASSERT_NO_FATAL_FAILURE. Whether the screen exists is asked first, so errorScreen()
        // is not called without one.
        ASSERT_TRUE(window->errorScreenExists() && window->errorScreen().isVisible());
        TessaranShowError& screen = window->errorScreen();
        EXPECT_EQ(toCp1252(screen.Label2->text()), fault.description);
        EXPECT_EQ(toCp1252(screen.Label3->text()), fault.numberLine);
        EXPECT_EQ(toCp1252(screen.Label7->text()), operation);
        EXPECT_EQ(toCp1252(screen.Label1->text()), fault.advice);
        QTest::mouseClick(screen.Exit, Qt::LeftButton);
        EXPECT_FALSE(screen.isVisible());
    }
};

class FaultedWrite : public ::testing::Test {
  protected:
    // Skipping in SetUp() keeps the test body from running, so no test goes on to construct a
    // FaultDisk whose mount would throw.
    void SetUp() override {
        if (const std::string reason = FaultDisk::unavailable(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }
};

TEST_F(FaultedWrite, AFirstStartThatCannotWriteIsReportedOnceAndTheProgramRuns) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        Session s(fault);

        ASSERT_TRUE(s.started);
        ASSERT_NO_FATAL_FAILURE(
            s.expectErrorScreen(fault, "Cannot create TessaranHistory.txt in the working folder"));
        // One beep shows that the start reported a single error, although other files could not be
        // written either.
        EXPECT_EQ(s.dialogs.beeps, 1);
        EXPECT_TRUE(s.work.names().isEmpty());

        s.work.repair();
        QTest::mouseClick(s.window->Option1[1], Qt::LeftButton);
        // The settings file did not exist until this click, which creates it with the second port
        // on its eighth line, index 7.
        EXPECT_EQ(files::splitLines(s.work.read(kSettings)).at(7), "2 OCX port value");
    }
}

TEST_F(FaultedWrite, APartlyFullDiskFailsAWriteThatDoesNotFitAndTakesOneThatDoes) {
    // Room for some of the bytes but not all: the write fails part way, after its first
    // pieces went to the disk.
    const std::string big(256 * 1024, 'x');
    // The text is 262144 bytes, so neither 12288 nor 102400 free bytes can hold it, but both take
    // some of its first 4096-byte pieces: at most 3 and 25.
    for (const long long leave : {12 * 1024LL, 100 * 1024LL}) {
        SCOPED_TRACE(leave);
        FaultDisk disk;
        FaultWorkFolder work(disk);
        work.write(kSettings, kEarlierSettings);
        const QStringList names = work.names();
        work.fill(leave);

        // 61 is the number the error screen shows for a full disk. The same failure is tried
        // twice, once with the text in one call and once piece by piece.
        EXPECT_EQ(errorNumberOf([&] { files::writeAtomically(kSettings, big); }), 61);
        // The error may come from a write or from commit(), so both are inside the measured call.
        // Leaving it by the exception also destroys the writer uncommitted.
        EXPECT_EQ(errorNumberOf([&] {
                      files::AtomicWriter writer(kSettings);
                      for (std::size_t at = 0; at < big.size(); at += 4096) {
                          writer.write(std::string_view(big).substr(at, 4096));
                      }
                      writer.commit();
                  }),
                  61);
        EXPECT_EQ(work.read(kSettings), kEarlierSettings);
        // The filler lies in the disk's root, outside the working folder, so it is not among these
        // names; a temporary file left by either failed write would be.
        EXPECT_EQ(work.names(), names);

        // The disk has not been repaired here. This small write shows that the failed ones gave
        // back the room they had taken.
        files::writeAtomically(kSettings, "what fits\r\n");
        EXPECT_EQ(work.read(kSettings), "what fits\r\n");
        EXPECT_EQ(work.names(), names);
    }
}

TEST_F(FaultedWrite, APortClickKeepsTheSettingsFileAndSavesAtTheNextChange) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        Session s;
        const QStringList names = s.work.names();
        fault.apply(s.work);

        QTest::mouseClick(s.window->Option1[1], Qt::LeftButton);

        ASSERT_NO_FATAL_FAILURE(s.expectErrorScreen(fault, kSettings));
        EXPECT_EQ(s.work.read(kSettings), kEarlierSettings);
        EXPECT_EQ(s.work.names(), names);

        s.work.repair();
        QTest::mouseClick(s.window->Option2[1], Qt::LeftButton);
        // The second click changes only the True or False line, yet the port line is new as well:
        // the choice that could not be saved stayed in the program and went out with this save.
        EXPECT_EQ(s.work.read(kSettings),
                  replaceLine(replaceLine(kEarlierSettings, 8, "2 OCX port value"), 9, "False"));
    }
}

TEST_F(FaultedWrite, LeavingTheFileSelectionScreenKeepsTheHistoryAndTheSettings) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        Session s;
        // Drive C: is the folder "C" beside the working folder, so this is what the program sees
        // as C:\Data.
        QDir().mkpath(s.disk.pathOf("C/Data"));
        s.window->Directory_Click();
        TessaranDIR& screen = s.window->browser();
        screen.setFolder("C:\\Data");  // a new folder for the history, saved in the settings
        // Taken after setFolder(), which has already saved the new folder in the settings; the
        // comparison below is about what leaving the screen does.
        const std::string settings = s.work.read(kSettings);
        const QStringList names = s.work.names();
        fault.apply(s.work);

        QTest::mouseClick(screen.Quit, Qt::LeftButton);

        ASSERT_NO_FATAL_FAILURE(s.expectErrorScreen(fault, kHistory));
        EXPECT_EQ(s.work.read(kHistory), "C:\\\r\n");
        EXPECT_EQ(s.work.read(kSettings), settings);
        EXPECT_EQ(s.work.names(), names);
        // The failed save does not hold the user on the screen: it closes all the same.
        EXPECT_FALSE(screen.isVisible());

        s.work.repair();
        s.window->Directory_Click();
        // Uses the reference taken before the fault, so the test relies on the second opening
        // showing the same screen object.
        QTest::mouseClick(screen.Quit, Qt::LeftButton);
        EXPECT_FALSE(s.window->errorScreen().isVisible());
        // The folder was given as C:\Data and is stored in capitals, added below the line that was
        // there.
        EXPECT_EQ(s.work.read(kHistory), "C:\\\r\nC:\\DATA\r\n");
        EXPECT_EQ(files::splitLines(s.work.read(kSettings)).at(1), "C:\\DATA");
    }
}

TEST_F(FaultedWrite, TheSpreadsheetCopyKeepsAnEarlierCopy) {
    // kEarlierData as a table: a heading, then one row for each record, with the amps divided by
    // 100 and written to two decimals, so 56 and 120 give 0.56 and 1.20.
    const std::string copy =
        "Start Flag,Volts AC,Amps C1,Amps C2\r\n   1, 231, 9.87, 0.05\r\n   0, 229, 0.56, 1.20\r\n";
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        Session s;
        s.work.write(kCopyName, "earlier copy\r\n");
        const QStringList names = s.work.names();
        fault.apply(s.work);

        QTest::mouseClick(s.window->ExcelIt, Qt::LeftButton);

        // The error screen names the data file being copied, not the copy that could not be
        // written.
        ASSERT_NO_FATAL_FAILURE(s.expectErrorScreen(fault, kDataName));
        // The closing message must not appear after a failure. The one box counted further down
        // therefore belongs to the second, successful click.
        EXPECT_TRUE(s.dialogs.shown.empty());
        EXPECT_EQ(s.work.read(kCopyName), "earlier copy\r\n");
        EXPECT_EQ(s.work.names(), names);

        s.work.repair();
        QTest::mouseClick(s.window->ExcelIt, Qt::LeftButton);
        EXPECT_EQ(s.work.read(kCopyName), copy);
        ASSERT_EQ(s.dialogs.shown.size(), 1u);
        EXPECT_EQ(s.dialogs.shown[0].text, std::string("Finished creating\r\r\n") + kCopyName);
    }
}

TEST_F(FaultedWrite, ASavedReportKeepsAnEarlierPdf) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        FaultDisk disk;
        FaultWorkFolder work(disk);
        ScriptedDialogs dialogs;
        ScriptedDocumentDialogs documents;
        // The report window is built directly, without a Session. The scripted dialogs record its
        // messages and answer its question for a file name.
        report::DayByDayReport window(dialogs, documents);
        window.refresh(reportInput(kDownloadPath, twoMidnightsLine()),
                       work.path() + "/Tessaran data.txt");
        work.write("week.pdf", "earlier report\n");
        documents.saveAnswer = work.path() + "/week.pdf";
        // Listed once the earlier PDF is there, so the comparison below finds both a lost file and
        // a stray one.
        const QStringList names = work.names();
        fault.apply(work);

        window.SavePdf_Click();

        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text,
                  "The report could not be written to " + toCp1252(*documents.saveAnswer));
        EXPECT_EQ(dialogs.beeps, 1);
        EXPECT_EQ(work.read("week.pdf"), "earlier report\n");
        EXPECT_EQ(work.names(), names);

        work.repair();
        window.SavePdf_Click();
        // Still the box from the failed attempt: a successful save shows none.
        EXPECT_EQ(dialogs.shown.size(), 1u);
        const std::string pdf = work.read("week.pdf");
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
        // A whole PDF ends with this mark. The search starts eight bytes from the end, which
        // leaves room for the five characters and a short line end, so a file cut off earlier does
        // not pass.
        EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
    }
}

// A download through the main window's button and the Start button, against the simulated
// logger on a pseudo-terminal, a minute after the one before: a download never replaces a data
// file. Gives the name of the data file it writes.
std::string download(Session& s) {
    // The name is made from the clock to the second, so each call gives a new one: after 10-20-30
    // come 10-21-30 and 10-22-30. The name is returned even when the download fails, which lets a
    // test check that no such file exists.
    s.clock.moment = s.clock.moment.addSecs(60);
    QTest::mouseClick(s.window->SerialInput, Qt::LeftButton);
    QTest::mouseClick(s.window->downloader().CmdStart, Qt::LeftButton);
    return datafile::fileName(s.clock.moment, datafile::monthNameTable());
}

// The expected file is worked out from the simulated logger's memory by the reference conversion,
// not by the code under test.
std::string dataFileOf(const loggersim::Options& logger) {
    const auto want = expectedFiles(logger.memory, logger.splitPoint, 16380);
    return "Rate = 1m   Chips = 1\r\n 750 \r\n" + want.dataLine + "\r\n";
}

TEST_F(FaultedWrite, AWorkingFileOfADownloadStopsItWithTheEarlierDataFileWhole) {
    const struct {
        const Fault& fault;
        const char* failing;  // the first file the fault stops
        // Zero means that the fault's own apply() is used; a larger number fills the disk directly
        // and leaves that much.
        long long leave;      // bytes left free on a full disk
    } cases[] = {
        {kFaults[0], "store.txt", 0},
        {kFaults[0], "store1.txt", 40960},  // store.txt fits whole, its conversion does not
        {kFaults[1], "store.txt", 0},
    };
    const loggersim::Options options = oneChip();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault.name) + ", " + c.failing);
        Session s;
        // Made after the session, so it is destroyed before the window that talks to it.
        SimulatedLogger logger(options);
        if (c.leave > 0) {
            s.work.fill(c.leave);
        } else {
            c.fault.apply(s.work);
        }

        const std::string failedName = download(s);

        // A working file that fails is reported in a message box, and the error screen stays away;
        // a data file that fails does the reverse, as the next test shows.
        ASSERT_EQ(s.dialogs.shown.size(), 1u);
        EXPECT_EQ(s.dialogs.shown[0].text, "An error occured - " + c.fault.description);
        EXPECT_FALSE(s.work.exists(QString::fromStdString(failedName)));
        EXPECT_EQ(s.dialogs.shown[0].style, box::Critical);
        EXPECT_FALSE(s.window->errorScreenExists() && s.window->errorScreen().isVisible());
        EXPECT_EQ(s.work.read(kDataName), kEarlierData);
        // The first slot still names the earlier file, so the failed download has not taken its
        // place in the window.
        EXPECT_EQ(s.window->state().SlotPath[0], kDataName);
        EXPECT_FALSE(s.window->downloader().CmdStart->isHidden());
        EXPECT_FALSE(s.dialogs.busy);
        if (c.leave > 0) {
            // Shows that the fault struck where the case says: the first working file was
            // complete, so it was the next one that ran out of room.
            EXPECT_EQ(s.work.read("store.txt"), options.memory + "\r\n");
        }

        s.work.repair();
        const std::string name = download(s);
        // Still the box of the failed attempt; the repeated download adds none.
        EXPECT_EQ(s.dialogs.shown.size(), 1u);
        EXPECT_EQ(s.work.read(QString::fromStdString(name)), dataFileOf(options));
        EXPECT_EQ(s.work.read(kDataName), kEarlierData);
        EXPECT_TRUE(s.window->downloader().isHidden());
    }
}

TEST_F(FaultedWrite, ADataFileThatDoesNotFitLeavesTheEarlierOneWhole) {
    Session s;
    const loggersim::Options earlier = oneChip(7);
    const loggersim::Options later = oneChip(8);
    std::string earlierName;
    {
        // The block ends the first logger before the second one starts.
        SimulatedLogger logger(earlier);
        earlierName = download(s);
    }
    ASSERT_TRUE(s.dialogs.shown.empty());
    const std::string settings = s.work.read(kSettings);
    const QStringList names = s.work.names();
    // The working files of the next download take the room of these; the new data file has
    // none.
    s.work.fill();
    SimulatedLogger logger(later);

    const std::string failedName = download(s);

    // The operation shown is the new data file's name, which tells this failure from one in a
    // working file.
    ASSERT_NO_FATAL_FAILURE(s.expectErrorScreen(kFaults[0], failedName));
    EXPECT_TRUE(s.dialogs.shown.empty());
    EXPECT_EQ(s.work.read(QString::fromStdString(earlierName)), dataFileOf(earlier));
    EXPECT_EQ(s.work.read(kSettings), settings);
    // Neither a part of the new data file nor a temporary file has joined the names taken before
    // the disk was filled.
    EXPECT_EQ(s.work.names(), names);
    EXPECT_FALSE(s.window->downloader().CmdStart->isHidden());

    s.work.repair();
    const std::string laterName = download(s);
    // The two simulated loggers differ, so the archive takes the later one for another
    // logger's: its box is the only one.
    for (const auto& box : s.dialogs.shown) {
        // Checks whatever boxes there are, so a box about something other than the archive fails
        // here.
        EXPECT_NE(box.text.find("the archive did not take it"), std::string::npos) << box.text;
    }
    EXPECT_FALSE(s.window->errorScreen().isVisible());
    EXPECT_EQ(s.work.read(QString::fromStdString(laterName)), dataFileOf(later));
}

}  // namespace
}  // namespace tessaran::testing
