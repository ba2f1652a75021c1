// The built program run as a user runs it: help and version with no display, usage errors,
// the working folder of a window start, and the file subcommands.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "Program.h"
#include "cli/CommandLine.h"
#include "export/SpreadsheetExport.h"
#include "platform/Version.h"
#include "support/FakeShell.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::noDisplayEnvironment;
using testing::ProgramRun;
using testing::runProgram;

constexpr const char* kDataName = "Tessaran 07Jun04 09-05-03.txt";
const std::string kDataLine = "   1, 231, 987,   5,   0, 229,  56, 120,   0, 240,9999,   0,";
const std::string kDataFile = "Rate = 1m   Chips = 1\r\n 750 \r\n" + kDataLine + "\r\n";

QStringList words(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* word : list) {
        result << QString::fromUtf8(word);
    }
    return result;
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Program, HelpAndVersionPrintWithNoDisplayAndWriteNothing) {
    const struct {
        QStringList arguments;
        std::string out;
    } cases[] = {
        {words({"--help"}), cli::helpText(std::nullopt)},
        {words({"-h"}), cli::helpText(std::nullopt)},
        {words({"help"}), cli::helpText(std::nullopt)},
        {words({"--version"}), std::string("tessaran ") + kVersion + "\n"},
        {words({"help", "summary"}), cli::helpText(cli::Action::Summary)},
        {words({"csv", "--help"}), cli::helpText(cli::Action::Csv)},
        {words({"download", "--help"}), cli::helpText(cli::Action::Download)},
        {words({"--working-folder", "elsewhere", "--help"}), cli::helpText(std::nullopt)},
    };
    for (const auto& c : cases) {
        QTemporaryDir empty;
        const ProgramRun run = runProgram(c.arguments, empty.path());
        const std::string line = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitStatus, 0) << line << run.err;
        EXPECT_FALSE(run.crashed) << line;
        EXPECT_EQ(run.out, c.out) << line;
        EXPECT_EQ(run.err, "") << line;
        EXPECT_TRUE(entriesOf(empty.path()).isEmpty()) << line;
    }
    EXPECT_NE(std::string(kVersion), "");
}

TEST(Program, AUsageErrorExitsTwoWithOneLineAndTheUsage) {
    const struct {
        QStringList arguments;
        std::string err;
    } cases[] = {
        {words({"--bogus"}), "tessaran: Unknown option 'bogus'\n" + cli::usageText(std::nullopt)},
        {words({"frobnicate"}),
         "tessaran: no subcommand 'frobnicate'\n" + cli::usageText(std::nullopt)},
        {words({"summary", "x.txt", "--price", "lots"}),
         "tessaran: --price takes a whole number of hundredths of the minor unit, 0 to "
         "999999999, not 'lots'\n" +
             cli::usageText(cli::Action::Summary)},
    };
    for (const auto& c : cases) {
        QTemporaryDir empty;
        const ProgramRun run = runProgram(c.arguments, empty.path());
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(entriesOf(empty.path()).isEmpty());
    }
}

// A window start, stopped once start-up has written its settings into some folder.
class WindowStart : public ::testing::Test {
  protected:
    WindowStart() {
        QDir root(temp.path());
        for (const char* folder : {"home", "start", "chosen", "env"}) {
            root.mkpath(QString::fromLatin1(folder));
        }
        environment.insert("HOME", temp.filePath("home"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", temp.path());
        // The toolkit's caches go elsewhere, so that the home folder shows only the program's.
        environment.insert("XDG_CACHE_HOME", temp.filePath("cache"));
        environment.insert("XDG_CONFIG_HOME", temp.filePath("config"));
    }

    // Starts the window and gives the folder in which the settings file appeared.
    QString settingsFolderOf(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(temp.filePath("start"));
        process.start(QStringLiteral(TESSARAN_PROGRAM), arguments);
        QString found;
        QElapsedTimer clock;
        clock.start();
        while (found.isEmpty() && clock.elapsed() < 60000 &&
               process.state() != QProcess::NotRunning) {
            for (const char* folder : {"home/Tessaran", "home", "start", "chosen", "env"}) {
                if (QFileInfo::exists(temp.filePath(folder) + "/TessaranSettings.txt")) {
                    found = QString::fromLatin1(folder);
                }
            }
            QThread::msleep(50);
        }
        process.kill();
        process.waitForFinished();
        return found;
    }

    QTemporaryDir temp;
    QProcessEnvironment environment = noDisplayEnvironment();
};

TEST_F(WindowStart, FromATerminalWorksInTheStartFolder) {
    EXPECT_EQ(settingsFolderOf({}), "start");
}

TEST_F(WindowStart, WorkingFolderOptionWinsOverTessaranHome) {
    environment.insert("TESSARAN_HOME", temp.filePath("env"));
    EXPECT_EQ(settingsFolderOf({"--working-folder", temp.filePath("chosen")}), "chosen");
}

TEST_F(WindowStart, TessaranHomeWinsOverTheMenuFolder) {
    environment.insert("TESSARAN_HOME", temp.filePath("env"));
    EXPECT_EQ(settingsFolderOf({"--from-menu"}), "env");
}

TEST_F(WindowStart, FromTheMenuIntoAFreshHomeCreatesTessaranThere) {
    EXPECT_EQ(settingsFolderOf({"--from-menu"}), "home/Tessaran");
    // Nothing lands loose in the home folder.
    EXPECT_EQ(entriesOf(temp.filePath("home")), QStringList{"Tessaran"});
}

TEST_F(WindowStart, AMissingWorkingFolderIsOneLineAndExitFive) {
    const ProgramRun run = runProgram({"--working-folder", temp.filePath("missing")},
                                      temp.filePath("start"), environment);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.err,
              "tessaran: " + temp.filePath("missing").toStdString() + ": Path not found\n");
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("missing")));
}

class FileSubcommand : public ::testing::Test {
  protected:
    ProgramRun run(const QStringList& arguments) { return runProgram(arguments, work.path()); }
    testing::WorkFolder work;
};

TEST_F(FileSubcommand, ExportWritesTheWindowsCopyBesideTheFileAndPrintsItsPath) {
    // The window's copy, made by its Excel Format command from the current slot.
    work.makeFolder("window");
    work.write(QString("window/") + kDataName, kDataFile);
    testing::FakeShell shell;
    shell.state_.SlotPath[0] = std::string("window/") + kDataName;
    ExcelIt(shell);
    const std::string windowCopy = work.read("window/TessaranXCL 07Jun04 09-05-03.txt");
    ASSERT_FALSE(windowCopy.empty());

    work.makeFolder("data");
    work.write(QString("data/") + kDataName, kDataFile);
    const ProgramRun got = run({"export", QString("data/") + kDataName});
    EXPECT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_EQ(got.out, "data/TessaranXCL 07Jun04 09-05-03.txt\n");
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(work.read("data/TessaranXCL 07Jun04 09-05-03.txt"), windowCopy);
}

// Files a data file reader must refuse: each gives exit 5 and one line naming the file, and
// nothing is written.
const struct BadInput {
    const char* name;
    std::string bytes;  // empty name's bytes are not written: the file is missing
    const char* says;
} kBadInputs[] = {
    {"missing.txt", "", "missing.txt: File not found"},
    {"empty.txt", "", "empty.txt: Input past end of file"},
    {"one-line.txt", "Rate = 1m   Chips = 1\r\n", "one-line.txt: Input past end of file"},
    {"binary.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\r\n\r\n", 20),
     "binary.txt: not a data file (binary data)"},
};

TEST_F(FileSubcommand, ExportOfBadInputIsOneLineAndExitFive) {
    for (const BadInput& bad : kBadInputs) {
        if (std::string(bad.name) != "missing.txt") {
            work.write(bad.name, bad.bytes);
        }
        const QStringList before = entriesOf(work.path());
        const ProgramRun got = run({"export", bad.name});
        EXPECT_EQ(got.exitStatus, 5) << bad.name;
        EXPECT_FALSE(got.crashed);
        EXPECT_EQ(got.err, std::string("tessaran: ") + bad.says + "\n");
        EXPECT_EQ(lineCount(got.err), 1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(entriesOf(work.path()), before) << bad.name;
    }
}

}  // namespace
}  // namespace tessaran
