// The main window's Excel Format command: where the copy goes, what the user is told, and
// that a failure leaves every file whole.

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>

#include "app/ExcelCommand.h"
#include "platform/Files.h"
#include "support/FakeShell.h"
#include "support/FaultHook.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::FakeShell;
using testing::FaultHookGuard;
using testing::WorkFolder;

// Expected below for error numbers 70 and 75; the other failed writes get kStandardAdvice.
constexpr const char* kReadOnlyAdvice =
    "Are you trying to write to a Read-Only disk, or to a file that is already open?";

// Three records, the last with currents below a tenth of an ampere and of the maximum.
const std::string kDataLine = "   1, 231, 987,   5,   0, 229,  56, 120,   0, 240,9999,   0,";
// Each record is four fields of four characters and a comma: start flag, volts and the two
// currents in hundredths of an ampere.
const std::string kDataFile = "Rate = 1m   Chips = 1\r\n 750 \r\n" + kDataLine + "\r\n";
const std::string kCopy =
    "Start Flag,Volts AC,Amps C1,Amps C2\r\n"
    "   1, 231, 9.87, 0.05\r\n"
    "   0, 229, 0.56, 1.20\r\n"
    "   0, 240,99.99, 0.00\r\n";

// The names of the files in a native folder, sorted bytewise.
std::vector<std::string> filesIn(const QString& folder) {
    std::vector<std::string> names;
    // Hidden files are listed too, so a temporary file left behind under a dot name would fail the
    // comparisons.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        names.push_back(name.toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Puts the expected names in the same order as filesIn, so a case can list them in any order.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Where the copy goes for each kind of slot path, and what the user is told.
TEST(ExcelIt, WritesTheCopyBesideTheDataFile) {
    // The copy takes the slot path's spelling, not the disk's: in the first row the data file is
    // in mixed case and the copy in capitals. XCL goes in after a leading Tessaran; LOG.TXT, which
    // has none, gets it at the very end, after the extension.
    const struct {
        const char* folder;  // native, relative to drive C: ("" the root); null: working folder
        const char* fileOnDisk;
        const char* slotPath;
        const char* copyOnDisk;
        const char* copyPath;
    } cases[] = {
        {"Data", "Tessaran 21May04 10-20-30.txt", "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT",
         "TESSARANXCL 21MAY04 10-20-30.TXT", "C:\\DATA\\TESSARANXCL 21MAY04 10-20-30.TXT"},
        {nullptr, "Tessaran 21May04 10-20-30.txt", "Tessaran 21May04 10-20-30.txt",
         "TessaranXCL 21May04 10-20-30.txt", "TessaranXCL 21May04 10-20-30.txt"},
        {"", "Tessaran 21May04 10-20-30.txt", "C:\\TESSARAN 21MAY04 10-20-30.TXT",
         "TESSARANXCL 21MAY04 10-20-30.TXT", "C:\\TESSARANXCL 21MAY04 10-20-30.TXT"},
        {"Logger", "log.txt", "C:\\LOGGER\\LOG.TXT", "LOG.TXTXCL", "C:\\LOGGER\\LOG.TXTXCL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slotPath);
        // A new folder for each row, since the check below expects exactly two files in it.
        WorkFolder work;
        const QString folder =
            c.folder ? QDir(work.driveRoot('C')).filePath(c.folder) : work.path();
        QDir().mkpath(folder);
        testing::writeNative(folder + '/' + c.fileOnDisk, kDataFile);

        FakeShell shell;
        AppState& state = shell.state_;
        // Slot 0 holds a path that does not exist and slot 1 is the current one, so a command that
        // took the first slot would report an error here.
        state.SlotPath[0] = "C:\\ELSEWHERE.TXT";
        state.SlotPath[1] = c.slotPath;
        state.CurrentSlot = 1;
        // Stands for the data already on the graphs; the command reads the file for itself and
        // must leave this alone.
        state.LoadedData = "loaded";

        ExcelIt(shell);

        EXPECT_TRUE(shell.errors.empty());
        EXPECT_EQ(filesIn(folder), sorted({c.fileOnDisk, c.copyOnDisk}));
        EXPECT_EQ(testing::readNative(folder + '/' + c.copyOnDisk), kCopy);
        EXPECT_EQ(testing::readNative(folder + '/' + c.fileOnDisk), kDataFile);
        ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
        EXPECT_EQ(shell.dialogs_.shown[0].text,
                  std::string("Finished creating\r\r\n") + c.copyPath);
        EXPECT_EQ(shell.dialogs_.shown[0].style, box::Exclamation);
        EXPECT_EQ(shell.dialogs_.shown[0].title, "");
        EXPECT_EQ(shell.dialogs_.beeps, 1);
        // The name of the operation is cleared on success, so no later error can show it.
        EXPECT_EQ(state.OperationText, "");
        EXPECT_EQ(state.LoadedData, "loaded");
    }
}

TEST(ExcelIt, ReplacesAnEarlierCopy) {
    WorkFolder work;
    work.write("Tessaran 21May04 10-20-30.txt",
               "Rate = 1m   Chips = 1\r\n 750 \r\n   1, 231, 987,   5,\r\n");
    // Longer than the new copy, so writing over it without cutting it off would leave the old tail
    // behind.
    work.write("TessaranXCL 21May04 10-20-30.txt", kCopy + "a longer, older copy\r\n");
    FakeShell shell;
    shell.state_.SlotPath[0] = "Tessaran 21May04 10-20-30.txt";

    ExcelIt(shell);

    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(work.read("TessaranXCL 21May04 10-20-30.txt"),
              "Start Flag,Volts AC,Amps C1,Amps C2\r\n   1, 231, 9.87, 0.05\r\n");
}

TEST(ExcelIt, AnEmptyDataLineGivesTheHeaderAlone) {
    WorkFolder work;
    // The third line is there but empty, and a record follows on the fourth. Only the third line
    // counts as data, so that record must not reach the copy.
    work.write("T.txt", "Rate = 1m   Chips = 1\r\n 750 \r\n\r\n   1, 231, 987,   5,\r\n");
    FakeShell shell;
    shell.state_.SlotPath[0] = "T.txt";

    ExcelIt(shell);

    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(work.read("T.txtXCL"), "Start Flag,Volts AC,Amps C1,Amps C2\r\n");
    ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(shell.dialogs_.shown[0].text, "Finished creating\r\r\nT.txtXCL");
}

TEST(ExcelIt, NoFileSelectedWritesNothing) {
    WorkFolder work;
    FakeShell shell;

    ExcelIt(shell);

    ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(shell.dialogs_.shown[0].text, "No File Selected Yet");
    EXPECT_EQ(shell.dialogs_.shown[0].style, box::Exclamation);
    EXPECT_EQ(shell.dialogs_.beeps, 1);
    EXPECT_TRUE(shell.errors.empty());
    // The folder starts empty, so this also rules out a copy named after the missing selection.
    EXPECT_TRUE(filesIn(work.path()).empty());
}

TEST(ExcelIt, AMissingDataFileIsReportedAndNothingIsWritten) {
    WorkFolder work;
    // The folder is there and only the file is not, which makes the error 53 rather than one about
    // the path.
    QDir(work.driveRoot('C')).mkpath("Data");
    FakeShell shell;
    shell.state_.SlotPath[0] = "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT";

    ExcelIt(shell);

    ASSERT_EQ(shell.errorNumbers, std::vector<int>{53});
    EXPECT_EQ(shell.errors[0].operation, "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT");
    EXPECT_EQ(shell.errors[0].advice, "File not found at stated location");
    EXPECT_EQ(shell.errors[0].numberLine, "Error number 53");
    EXPECT_TRUE(shell.dialogs_.shown.empty());
    EXPECT_EQ(shell.dialogs_.beeps, 1);  // the error screen's
    // Cleared after a failure as well, though the recorded error above still names the file.
    EXPECT_EQ(shell.state_.OperationText, "");
    EXPECT_TRUE(filesIn(QDir(work.driveRoot('C')).filePath("Data")).empty());
}

// A data file that ends before its data line is reported; the earlier copy stays as it was
// rather than being cut down to a header.
TEST(ExcelIt, AFileOfFewerThanThreeLinesLeavesTheEarlierCopyWhole) {
    // Two lines, none and one. The line end after 750 does not begin a third line, so this differs
    // from the empty data line above, which is valid and gives a header.
    for (const char* shortFile : {"Rate = 1m   Chips = 1\r\n 750 \r\n", "", "Rate = 1m\r\n"}) {
        SCOPED_TRACE(shortFile);
        WorkFolder work;
        work.write("T.txt", shortFile);
        work.write("T.txtXCL", kCopy);
        FakeShell shell;
        shell.state_.SlotPath[0] = "T.txt";

        ExcelIt(shell);

        ASSERT_EQ(shell.errorNumbers, std::vector<int>{62});
        EXPECT_EQ(shell.errors[0].advice, kStandardAdvice);
        EXPECT_EQ(shell.errors[0].operation, "T.txt");
        EXPECT_TRUE(shell.dialogs_.shown.empty());
        // The data line has to be read before the copy is replaced; opening the copy first would
        // already have lost the older one.
        EXPECT_EQ(work.read("T.txtXCL"), kCopy);
        EXPECT_EQ(work.read("T.txt"), shortFile);
        EXPECT_EQ(filesIn(work.path()), sorted({"T.txt", "T.txtXCL"}));
    }
}

// A read-only or full disk: the error screen, and the data file and the earlier copy whole.
TEST(ExcelIt, AFailedWriteLeavesEveryFileWhole) {
    // Creating the file, writing to it and putting it in place can each fail, and each stage must
    // leave the earlier copy readable. The advice follows the error number: 70 and 75 suggest a
    // read-only disk, 61 gets the standard text.
    const struct {
        files::Operation failing;
        int number;
        const char* advice;
    } cases[] = {
        {files::Operation::Create, 70, kReadOnlyAdvice},
        {files::Operation::Write, 61, kStandardAdvice},
        {files::Operation::Commit, 61, kStandardAdvice},
        {files::Operation::Create, 75, kReadOnlyAdvice},
    };
    // Differs from what the data file would give, so a copy that was replaced after all cannot be
    // taken for the old one.
    const std::string oldCopy = "Start Flag,Volts AC,Amps C1,Amps C2\r\n   1, 230, 1.00, 2.00\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        WorkFolder work;
        QDir(work.driveRoot('C')).mkpath("Data");
        const QString data = QDir(work.driveRoot('C')).filePath("Data");
        testing::writeNative(data + "/Tessaran 21May04 10-20-30.txt", kDataFile);
        testing::writeNative(data + "/TessaranXCL 21May04 10-20-30.txt", oldCopy);
        // Only operations on a path containing XCL fail, and 0 lets the rest go ahead, so the data
        // file is still read normally. The guard comes after the files above are written.
        const FaultHookGuard guard([&](files::Operation operation, const QString& native) {
            return operation == c.failing && native.contains("XCL") ? c.number : 0;
        });
        FakeShell shell;
        shell.state_.SlotPath[0] = "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT";

        ExcelIt(shell);

        ASSERT_EQ(shell.errorNumbers, std::vector<int>{c.number});
        EXPECT_EQ(shell.errors[0].advice, c.advice);
        // The error names the data file the command was working on, even though it was the copy
        // that failed.
        EXPECT_EQ(shell.errors[0].operation, "C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT");
        EXPECT_TRUE(shell.dialogs_.shown.empty());
        EXPECT_EQ(shell.state_.OperationText, "");
        EXPECT_EQ(testing::readNative(data + "/Tessaran 21May04 10-20-30.txt"), kDataFile);
        EXPECT_EQ(testing::readNative(data + "/TessaranXCL 21May04 10-20-30.txt"), oldCopy);
        // Neither a half-written temporary file nor a second copy under the slot path's capitals
        // may remain.
        EXPECT_EQ(filesIn(data),
                  sorted({"Tessaran 21May04 10-20-30.txt", "TessaranXCL 21May04 10-20-30.txt"}));
    }
}

}  // namespace
}  // namespace tessaran
