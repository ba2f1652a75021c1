// The built program run as a user runs it: help and version with no display, usage errors,
// the working folder of a window start, and the file subcommands.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <iterator>

#include "Program.h"
#include "app/ExcelCommand.h"
#include "cli/CommandLine.h"
#include "datafile/DataFile.h"
#include "platform/Version.h"
#include "support/FakeShell.h"
#include "support/FifoReader.h"
#include "support/Locale.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::kLondon;
using testing::noDisplayEnvironment;
using testing::ProgramRun;
using testing::runProgram;

// Starts the built program as a child process and compares its exit status, its two outputs and
// its folder with what is expected, mostly to the byte. Plain runs go through runProgram(); bash
// stands between where a pipe, an ignored signal or a name that is not UTF-8 is needed. The
// fixtures build on one another: FileSubcommand gives a work folder, and Summary and Csv add a
// fixed time zone, so that clock times do not depend on the machine. Logger data is made here
// record by record, which allows the expected figures to be worked out by hand.
constexpr const char* kDataName = "Tessaran 07Jun04 09-05-03.txt";
// Three records of four fields: a start flag, volts, and the amps of channels 1 and 2 in
// hundredths. A field is four characters wide with a comma after it, so 9999 fills its field
// completely.
const std::string kDataLine = "   1, 231, 987,   5,   0, 229,  56, 120,   0, 240,9999,   0,";
// The layout of a data file: a heading line, the price in hundredths of the minor unit between two
// blanks, then the records on one line.
const std::string kDataFile = "Rate = 1m   Chips = 1\r\n 750 \r\n" + kDataLine + "\r\n";

QStringList words(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* word : list) {
        result << QString::fromUtf8(word);
    }
    return result;
}

// Hidden entries are listed too, so a leftover dot file also counts as something written.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Counts line breaks, so a last line without one is not counted: "a\nb" gives 1.
int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Program, HelpAndVersionPrintWithNoDisplayAndWriteNothing) {
    // The expected texts come from the same functions of the cli code, so this shows that the
    // program prints them whole and to standard output, not that their wording is right. In the
    // last case the folder elsewhere does not exist, and help is given all the same.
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
        // A fresh folder for every case, so an entry found afterwards was put there by that run.
        QTemporaryDir empty;
        const ProgramRun run = runProgram(c.arguments, empty.path());
        const std::string line = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitStatus, 0) << line << run.err;
        EXPECT_FALSE(run.crashed) << line;
        EXPECT_EQ(run.out, c.out) << line;
        EXPECT_EQ(run.err, "") << line;
        EXPECT_TRUE(entriesOf(empty.path()).isEmpty()) << line;
    }
    // With an empty version the --version case above would still agree with itself.
    EXPECT_NE(std::string(kVersion), "");
}

TEST(Program, AUsageErrorExitsTwoWithOneLineAndTheUsage) {
    // The usage that follows the message is the subcommand's own once one has been recognised, as
    // for csv and summary, and the general one otherwise.
    const struct {
        QStringList arguments;
        std::string err;
    } cases[] = {
        {words({"--bogus"}), "tessaran: unknown option --bogus\n" + cli::usageText(std::nullopt)},
        {words({"csv", "-dash.txt"}),
         "tessaran: unknown option -dash.txt; use -- before a file name that begins with -\n" +
             cli::usageText(cli::Action::Csv)},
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

TEST(Program, AFullDiskBehindStandardOutputIsExitFiveAndSaysSo) {
    QTemporaryDir empty;
    // Driven by hand because runProgram() collects standard output through a pipe, and here it has
    // to go to a device.
    QProcess process;
    process.setProcessEnvironment(noDisplayEnvironment());
    process.setWorkingDirectory(empty.path());
    // On Linux writes to this device fail for lack of space, so the program has to notice an error
    // that may come only when its output is flushed.
    process.setStandardOutputFile("/dev/full");
    process.start(QStringLiteral(TESSARAN_PROGRAM), {"--help"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 5);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "tessaran: standard output: Disk full\n");
}

// `| head` closes the pipe early: the program ends quietly with 141, whether SIGPIPE ends it
// or, ignored (as some service managers and languages leave it), the write fails.
TEST(Program, AClosedPipeEndsQuietlyWithStatus141) {
    QTemporaryDir folder;
    std::string line;
    // A row of the CSV takes about 20 bytes, so 20000 of them make some 400000, far more than the
    // 65536 a Linux pipe holds by default. The program is thus still writing when head has taken
    // its 10 bytes and gone.
    for (int k = 0; k < 20000; ++k) {
        line += datafile::recordText({0, 230, 435, 5});
    }
    testing::writeNative(folder.filePath("long.txt"),
                         "Rate = 1m   Chips = 1\r\n 750 \r\n" + line + "\r\n");
    // A signal ignored by the shell stays ignored in the programs it starts, so the second round
    // makes the write fail where the first lets the signal end the program.
    for (const char* sigpipe : {"", "trap '' PIPE; "}) {
        // The argument after the script becomes $0, which spares quoting the program's path inside
        // it. PIPESTATUS[0] is the status of the program, where $? would be that of head.
        const ProgramRun run =
            runProgram({"-c",
                        QString(sigpipe) + "\"$0\" csv long.txt -o - | head -c 10 >/dev/null; echo "
                                           "\"${PIPESTATUS[0]}\"",
                        TESSARAN_PROGRAM},
                       folder.path(), noDisplayEnvironment(), {}, "/bin/bash");
        // 141 is 128 + 13, the number of SIGPIPE. Only echo reaches standard output here, since
        // head's share goes to /dev/null.
        EXPECT_EQ(run.out, "141\n") << sigpipe;
        EXPECT_EQ(run.err, "") << sigpipe;
    }
}

// A window start, stopped once start-up has written its settings into some folder.
class WindowStart : public ::testing::Test {
  protected:
    // Makes the places where settings might appear, but not home/Tessaran, which the program has
    // to create by itself.
    WindowStart() {
        QDir root(temp.path());
        for (const char* folder : {"home", "start", "chosen", "env"}) {
            root.mkpath(QString::fromLatin1(folder));
        }
        environment.insert("HOME", temp.filePath("home"));
        // noDisplayEnvironment() has taken the platform out, and this one lets a window start
        // without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", temp.path());
        // The toolkit's caches go elsewhere, so that the home folder shows only the program's.
        environment.insert("XDG_CACHE_HOME", temp.filePath("cache"));
        environment.insert("XDG_CONFIG_HOME", temp.filePath("config"));
    }

    // Starts the window and gives the folder in which the settings file appeared.
    QString settingsFolderOf(const QStringList& arguments) {
        // Looks every 50 ms for the settings file in the places where it may appear, and gives an
        // empty name if it has not come within 60 s.
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(temp.filePath("start"));
        process.start(QStringLiteral(TESSARAN_PROGRAM), arguments);
        QString found;
        QElapsedTimer clock;
        clock.start();
        while (found.isEmpty() && clock.elapsed() < 60000 &&
               process.state() != QProcess::NotRunning) {
            // home/Tessaran and home are looked at separately, so a settings file lying loose in
            // the home folder gives a different answer from one in its Tessaran folder.
            for (const char* folder : {"home/Tessaran", "home", "start", "chosen", "env"}) {
                if (QFileInfo::exists(temp.filePath(folder) + "/TessaranSettings.txt")) {
                    found = QString::fromLatin1(folder);
                }
            }
            QThread::msleep(50);
        }
        // A window waits for its user and would not end by itself. Only what start-up writes is
        // seen here, never what an orderly close might add.
        process.kill();
        process.waitForFinished();
        return found;
    }

    QTemporaryDir temp;
    // Filled before the constructor's body runs, which then adds to it. It holds no TESSARAN_HOME
    // from the machine, so only tests that set one see its effect.
    QProcessEnvironment environment = noDisplayEnvironment();
};

TEST_F(WindowStart, FromATerminalWorksInTheStartFolder) {
    EXPECT_EQ(settingsFolderOf({}), "start");
}

TEST_F(WindowStart, WorkingFolderOptionWinsOverTessaranHome) {
    environment.insert("TESSARAN_HOME", temp.filePath("env"));
    // Both folders exist, so the answer shows which setting was preferred and not which one could
    // be used.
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
    // The program is expected to end by itself here, so runProgram() serves even though this is a
    // window start.
    const ProgramRun run = runProgram({"--working-folder", temp.filePath("missing")},
                                      temp.filePath("start"), environment);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.err,
              "tessaran: " + temp.filePath("missing").toStdString() + ": Path not found\n");
    // A folder named by the user is not created, unlike the Tessaran folder of a menu start.
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("missing")));
}

class FileSubcommand : public ::testing::Test {
  protected:
    // Runs in the work folder, so the tests can give bare file names and expect the messages to
    // show them the same way.
    ProgramRun run(const QStringList& arguments) { return runProgram(arguments, work.path()); }
    testing::WorkFolder work;
};

TEST_F(FileSubcommand, ExportWritesTheWindowsCopyBesideTheFileAndPrintsItsPath) {
    // The window's copy, made by its Excel Format command from the current slot.
    work.makeFolder("window");
    work.write(QString("window/") + kDataName, kDataFile);
    testing::FakeShell shell;
    // The window's command takes its input from the current slot, and is called here directly,
    // inside the test's own process.
    shell.state_.SlotPath[0] = std::string("window/") + kDataName;
    ExcelIt(shell);
    const std::string windowCopy = work.read("window/TessaranXCL 07Jun04 09-05-03.txt");
    // Without this, a window copy that was never made could pass as equal to an empty one from the
    // program.
    ASSERT_FALSE(windowCopy.empty());

    work.makeFolder("data");
    // The same bytes under the same name in a second folder, so that the two copies, which also
    // share a name, do not overwrite each other.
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
    // When false no file is made, and the run has to fail on the name alone.
    bool exists;
    // The binary entry gives its length, 20, because a string made from the literal alone would
    // end at its first zero byte.
    std::string bytes;
    // How the message begins after "tessaran: ". A line break in a name is shown as a question
    // mark, which keeps the message on one line.
    const char* says;
} kBadInputs[] = {
    {"missing.txt", false, "", "missing.txt: File not found"},
    // A name with a line break in it still gives one line.
    {"two\nlines.txt", false, "", "two?lines.txt: File not found"},
    {"next\u0085line.txt", false, "", "next?line.txt: File not found"},
    {"empty.txt", true, "", "empty.txt: Input past end of file"},
    {"one-line.txt", true, "Rate = 1m   Chips = 1\r\n", "one-line.txt: Input past end of file"},
    {"binary.txt", true, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\r\n\r\n", 20),
     "binary.txt: not a data file (binary data)"},
};

TEST_F(FileSubcommand, BadInputIsOneLineAndExitFiveAndWritesNothing) {
    for (const char* subcommand : {"export", "summary", "csv"}) {
        for (const BadInput& bad : kBadInputs) {
            if (bad.exists) {
                work.write(bad.name, bad.bytes);
            }
            // Listed after the input has been written and before the program runs, so a difference
            // afterwards is the program's doing.
            const QStringList before = entriesOf(work.path());
            const ProgramRun got = run({subcommand, bad.name});
            const std::string what = std::string(subcommand) + " " + bad.name;
            EXPECT_EQ(got.exitStatus, 5) << what;
            EXPECT_FALSE(got.crashed) << what;
            EXPECT_EQ(lineCount(got.err), 1) << what << ": " << got.err;
            EXPECT_TRUE(got.err.starts_with(std::string("tessaran: ") + bad.says)) << got.err;
            EXPECT_EQ(got.out, "") << what;
            EXPECT_EQ(entriesOf(work.path()), before) << what;
        }
    }
}

// The program's arguments as a shell gives them, byte for byte, UTF-8 or not: bash spells
// each one with printf's octal escapes.
ProgramRun runWithBytes(const std::vector<std::string>& arguments, const QString& folder) {
    // exec puts the program in bash's place, so the status that comes back is its own. $0 is the
    // program's path, passed after the script.
    QString script = "exec \"$0\"";
    for (const std::string& argument : arguments) {
        script += " \"$(printf '";
        // The bytes are read as unsigned: 0xE9 becomes \351, while a negative char would print as
        // a much longer number. Line breaks at the end of an argument would be lost, as $( )
        // strips them.
        for (const unsigned char c : argument) {
            script += QString::asprintf("\\%03o", c);
        }
        script += "')\"";
    }
    return runProgram({"-c", script, TESSARAN_PROGRAM}, folder, noDisplayEnvironment(), {},
                      "/bin/bash");
}

// Files named by bytes, which QFile cannot spell when they are no UTF-8.
void writeBytesNamed(const QString& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder.toStdString() + "/" + name, std::ios::binary) << bytes;
}
// A file that cannot be opened reads as empty, which then fails the callers' checks on its
// contents.
std::string readBytesNamed(const QString& folder, const std::string& name) {
    std::ifstream file(folder.toStdString() + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(FileSubcommand, PathsAreTheShellsBytesAndOutputsAreNamedAsTypedOrDerived) {
    const struct {
        std::string data;                    // the data file's name, as bytes
        std::vector<std::string> arguments;  // after the subcommand; {} for the name alone
        const char* subcommand;
        // export puts XCL after the eighth character of the name: the six letters of Привет, the
        // dot and one t come first, giving Привет.tXCLxt. The Latin-1 name has exactly eight, so
        // XCL goes at its end; the byte that is not UTF-8 counts as one character. csv replaces
        // the name from its dot on.
        std::string written;  // the output's name on disk
        // Differs from the name on disk where a byte is not UTF-8 or is a control character: the
        // file keeps the byte, and the printed line has a question mark in its place.
        std::string shown;    // the line on standard output
    } cases[] = {
        {"Привет.txt", {}, "csv", "Привет.csv", "Привет.csv"},
        {"Привет.txt", {}, "export", "Привет.tXCLxt", "Привет.tXCLxt"},
        // Characters a code page lacks keep two outputs apart.
        {"Привет.txt", {"Привет.txt", "-o", "日本.csv"}, "csv", "日本.csv", "日本.csv"},
        {"Привет.txt", {"Привет.txt", "-o", "中国.csv"}, "csv", "中国.csv", "中国.csv"},
        // A backslash is a character of a name, not a folder's end.
        {"a\\b.txt", {}, "csv", "a\\b.csv", "a\\b.csv"},
        {"x.y\\z", {}, "csv", "x.csv", "x.csv"},
        // A Latin-1 name, no UTF-8: its bytes reach the system as they are.
        {"caf\xe9.txt", {}, "csv", "caf\xe9.csv", "caf?.csv"},
        {"caf\xe9.txt", {}, "export", "caf\xe9.txtXCL", "caf?.txtXCL"},
        {"-dash.txt", {"--", "-dash.txt"}, "csv", "-dash.csv", "-dash.csv"},
        {"x\x01y.txt", {}, "csv", "x\x01y.csv", "x?y.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data + " " + c.subcommand + " " + c.written);
        writeBytesNamed(work.path(), c.data, kDataFile);
        std::vector<std::string> arguments{c.subcommand};
        // An empty list stands for the data file's name alone; a list that is given replaces it
        // and must then name the file itself.
        if (c.arguments.empty()) {
            arguments.push_back(c.data);
        }
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun got = runWithBytes(arguments, work.path());
        EXPECT_EQ(got.exitStatus, 0) << got.err;
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.out, c.shown + "\n");
        const std::string written = readBytesNamed(work.path(), c.written);
        // The heading tells the two outputs apart. One side is made a std::string because
        // comparing two char pointers would compare addresses, not text.
        EXPECT_TRUE(written.starts_with(c.subcommand == std::string("csv") ? "time,minute"
                                                                           : "Start Flag,Volts AC"))
            << written;
    }
    EXPECT_EQ(readBytesNamed(work.path(), "Привет.txt"), kDataFile);  // never replaced
}

TEST_F(FileSubcommand, NamesThatDifferOnlyInLettersTheCodePageLacksAreTwoFiles) {
    // Both names have six letters before the dot, so a conversion that put one substitute in place
    // of each would make them the same name. The prices, 100 and 200, tell which file was really
    // read.
    writeBytesNamed(work.path(), "данные.txt", "Rate = 1m   Chips = 1\r\n 100 \r\n" + kDataLine);
    writeBytesNamed(work.path(), "ыыыыыы.txt", "Rate = 1m   Chips = 1\r\n 200 \r\n" + kDataLine);
    const ProgramRun first = runWithBytes({"summary", "данные.txt", "--json"}, work.path());
    const ProgramRun second = runWithBytes({"summary", "ыыыыыы.txt", "--json"}, work.path());
    EXPECT_NE(first.out.find("\"file\": \"данные.txt\",\n"), std::string::npos) << first.err;
    EXPECT_NE(first.out.find("\"price\": 100,"), std::string::npos) << first.out;
    EXPECT_NE(second.out.find("\"price\": 200,"), std::string::npos) << second.out;
}

TEST_F(FileSubcommand, TheSummarysFileLineShowsAControlCharacterAsAQuestionMark) {
    // The name holds an escape character followed by [2J, which many terminals obey by clearing
    // the screen. With the escape shown as a question mark, the rest is plain text.
    writeBytesNamed(work.path(), "x\x1b[2Jy.txt", kDataFile);
    const ProgramRun got = runWithBytes({"summary", "x\x1b[2Jy.txt"}, work.path());
    EXPECT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_TRUE(got.out.starts_with("File        x?[2Jy.txt\n")) << got.out;
}

// 100 records downloaded at 00:30 on 8 June 2004 (BST), the logger restarted at record 10:
// records 0 to 9 have no clock time, 10 to 69 are 23:00 to 23:59 on 7 June, 70 to 99 are
// 00:00 to 00:29 on 8 June. 230 V, 6 A and 1 A, but for 250 V at record 20, 10 A on channel 1
// at record 75 and 3 A on channel 2 at record 5. 15p a kWh.
constexpr const char* kAcrossMidnight = "Tessaran 08Jun04 00-30-00.txt";
// The clock times count back from the time in the file's name: record k lies 100 - k minutes
// before 00:30, so record 10 is at 23:00 and record 70 at midnight.
std::string acrossMidnight() {
    std::string line;
    for (int k = 0; k < 100; ++k) {
        // The fields are start flag, volts and the two channels' amps in hundredths, so 600 is 6
        // A. The flags at records 0 and 10 begin the two sessions.
        datafile::SampleRecord r{k == 0 || k == 10 ? 1 : 0, k == 20 ? 250 : 230,
                                 k == 75 ? 1000 : 600, k == 5 ? 300 : 100};
        line += datafile::recordText(r);
    }
    return "Rate = 1m   Chips = 1\r\n 1500 \r\n" + line + "\r\n";
}

class Summary : public FileSubcommand {
  protected:
    Summary() { work.write(kAcrossMidnight, acrossMidnight()); }
    ProgramRun summary(QStringList options) {
        QProcessEnvironment environment = noDisplayEnvironment();
        // The offsets in the expected times, such as +01:00, depend on the zone, so it must not be
        // left to the machine.
        environment.insert("TZ", kLondon);
        return runProgram(QStringList{"summary", kAcrossMidnight} + options, work.path(),
                          environment);
    }
};

TEST_F(Summary, JsonGivesTheEnergyRulesFiguresAndTheDaysAcrossMidnight) {
    // Each figure by the energy rules: watt-hours floor(floor(sum of W x min) / 60), cost
    // floor(price x Wh / 1000). Channel 1 of 7 June: 59 x 1380 + 1500 = 82920 W min, 1382 Wh,
    // 2073 (2073.0); the whole record 139040 W min, 2317 Wh, 3475 (3475.5 cut).
    const ProgramRun got = summary({"--json"});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_EQ(got.err, "");
    // Channel 1 on 8 June is cut twice: 29 x 1380 + 2300 = 42320 W min is 705.33 Wh, cut to 705,
    // and 1500 x 705 / 1000 = 1057.5 is cut to 1057. The ten records before the restart have no
    // clock, so their day is the number 1 instead of a date and their times are null.
    EXPECT_EQ(got.out,
              "{\n"
              "  \"file\": \"Tessaran 08Jun04 00-30-00.txt\",\n"
              "  \"minutes\": 100,\n"
              "  \"download_time\": \"2004-06-08T00:30:00+01:00\",\n"
              "  \"price\": 1500,\n"
              "  \"currency\": \"£\",\n"
              "  \"sessions\": [\n"
              "    {\"number\": 1, \"first_minute\": 0, \"time\": null, \"minutes\": 10},\n"
              "    {\"number\": 2, \"first_minute\": 10, \"time\": \"2004-06-07T23:00:00+01:00\", "
              "\"minutes\": 90}\n"
              "  ],\n"
              "  \"channels\": [\n"
              "    {\"channel\": 1, \"energy_wh\": 2317, \"cost\": 3475, \"peak_amps\": 10.00, "
              "\"peak_amps_minute\": 75, \"peak_amps_time\": \"2004-06-08T00:05:00+01:00\"},\n"
              "    {\"channel\": 2, \"energy_wh\": 391, \"cost\": 586, \"peak_amps\": 3.00, "
              "\"peak_amps_minute\": 5, \"peak_amps_time\": null}\n"
              "  ],\n"
              "  \"volts\": {\"lowest\": 230, \"lowest_minute\": 0, \"lowest_time\": null, "
              "\"highest\": 250, \"highest_minute\": 20, \"highest_time\": "
              "\"2004-06-07T23:10:00+01:00\"},\n"
              "  \"days\": [\n"
              "    {\"day\": 1, \"first_minute\": 0, \"minutes\": 10, \"partial\": true, "
              "\"energy_wh_c1\": 230, \"cost_c1\": 345, \"energy_wh_c2\": 46, \"cost_c2\": 69},\n"
              "    {\"day\": \"2004-06-07\", \"first_minute\": 10, \"minutes\": 60, \"partial\": "
              "true, \"energy_wh_c1\": 1382, \"cost_c1\": 2073, \"energy_wh_c2\": 230, "
              "\"cost_c2\": 345},\n"
              "    {\"day\": \"2004-06-08\", \"first_minute\": 70, \"minutes\": 30, \"partial\": "
              "true, \"energy_wh_c1\": 705, \"cost_c1\": 1057, \"energy_wh_c2\": 115, "
              "\"cost_c2\": 172}\n"
              "  ]\n"
              "}\n");
}

TEST_F(Summary, TextShowsMoneyAsTheProgramWritesItAtTheGivenPriceAndSymbol) {
    // The options win over the file's own price of 1500. The amounts show hundredths of the minor
    // unit after the colon: 750 x 2317 / 1000 = 1737.75 is cut to 1737 and written $0.17:37;
    // likewise 705 Wh cost 528, written $0.05:28, and 115 Wh cost 86, written $0.00:86.
    const ProgramRun got = summary({"--price", "750", "--currency", "$"});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_NE(got.out.find("Price       $0.07:50 per kWh\n"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("      1  2.317 kWh  $0.17:37"), std::string::npos) << got.out;
    EXPECT_NE(got.out.find("\n2004-06-08 (part)            70       30  0.705 kWh  $0.05:28  "
                           "0.115 kWh  $0.00:86\n"),
              std::string::npos)
        << got.out;
}

// 120 records downloaded at 02:30 GMT on 31 October 2004, the morning the clocks went back
// an hour at 02:00 BST, the logger restarted at record 10: records 0 to 9 have no clock time,
// 10 to 29 are 01:40 to 01:59 BST, 30 to 119 are 01:00 to 02:29 GMT.
constexpr const char* kClocksBack = "Tessaran 31Oct04 02-30-00.txt";
// Record k lies 120 - k minutes before 02:30 GMT, so record 30 is at 01:00 GMT and record 10 at
// 00:40 GMT, which is 01:40 BST.
std::string clocksBack() {
    std::string line;
    // The volts run 230, 231, 232 and round again, so a row shifted by one is noticed, and the
    // 9999 marks record 30, the first after the clocks change.
    for (int k = 0; k < 120; ++k) {
        line +=
            datafile::recordText({k == 0 || k == 10 ? 1 : 0, 230 + k % 3, 435, k == 30 ? 9999 : 5});
    }
    return "Rate = 1m   Chips = 1\r\n 750 \r\n" + line + "\r\n";
}

// Splits at CR LF only, so a lone line feed stays inside its row. Text after the last CR LF is
// marked, which makes a missing line end fail the comparison: "a\r\nb" gives a and b<no CR LF>.
// Empty text gives no rows.
std::vector<std::string> rowsOf(const std::string& csv) {
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < csv.size();) {
        const std::size_t end = csv.find("\r\n", start);
        if (end == std::string::npos) {
            rows.push_back(csv.substr(start) + "<no CR LF>");
            break;
        }
        rows.push_back(csv.substr(start, end - start));
        start = end + 2;
    }
    return rows;
}

class Csv : public FileSubcommand {
  protected:
    ProgramRun csv(QStringList arguments) {
        QProcessEnvironment environment = noDisplayEnvironment();
        // Fixes the zone, so that the British change of clocks applies wherever the test runs.
        environment.insert("TZ", kLondon);
        return runProgram(QStringList{"csv"} + arguments, work.path(), environment);
    }
};

TEST_F(Csv, TheLastSessionHasClockTimesAcrossTheClocksGoingBack) {
    work.write(kClocksBack, clocksBack());
    const ProgramRun got = csv({kClocksBack});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_EQ(got.out, "Tessaran 31Oct04 02-30-00.csv\n");
    const std::vector<std::string> rows = rowsOf(work.read("Tessaran 31Oct04 02-30-00.csv"));
    // The heading and 120 records. Row n is record n - 1, and the check has to come before
    // rows[120] is read.
    ASSERT_EQ(rows.size(), 121u);
    EXPECT_EQ(rows[0], "time,minute,session,volts,amps_c1,amps_c2");
    EXPECT_EQ(rows[1], ",0,1,230,4.35,0.05");
    EXPECT_EQ(rows[10], ",9,1,230,4.35,0.05");
    EXPECT_EQ(rows[11], "2004-10-31T01:40:00+01:00,10,2,231,4.35,0.05");
    // This row and the next are one minute apart although the clock time falls from 01:59 to
    // 01:00; only the offset tells the two hours apart.
    EXPECT_EQ(rows[30], "2004-10-31T01:59:00+01:00,29,2,232,4.35,0.05");
    EXPECT_EQ(rows[31], "2004-10-31T01:00:00+00:00,30,2,230,4.35,99.99");
    EXPECT_EQ(rows[120], "2004-10-31T02:29:00+00:00,119,2,232,4.35,0.05");
}

TEST_F(Csv, AFileNamedOtherwiseHasNoTimesAndMinusWritesToStandardOutput) {
    // The times come from the date in the file's name, and this name has none. The sessions come
    // from the start flags, so they are still numbered.
    work.write("copy of logger.txt", clocksBack());
    const ProgramRun got = csv({"copy of logger.txt", "-o", "-"});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    const std::vector<std::string> rows = rowsOf(got.out);
    ASSERT_EQ(rows.size(), 121u);
    EXPECT_EQ(rows[11], ",10,2,231,4.35,0.05");
    EXPECT_EQ(rows[120], ",119,2,232,4.35,0.05");
    // With the rows on standard output, no file may be made under the name csv would otherwise
    // derive.
    EXPECT_FALSE(work.exists("copy of logger.csv"));
}

TEST_F(Csv, NeverReplacesTheDataFileItReads) {
    work.write(kClocksBack, clocksBack());
    // The ./ spells the same file another way, so comparing the two names as text would not be
    // enough to protect it.
    const ProgramRun got = csv({kClocksBack, "-o", QString("./") + kClocksBack});
    EXPECT_EQ(got.exitStatus, 2);
    EXPECT_EQ(lineCount(got.err), 1) << got.err;
    EXPECT_EQ(work.read(kClocksBack), clocksBack());

    // A folder that does not exist is a file error with status 5, not the usage error above.
    const ProgramRun other = csv({kClocksBack, "-o", "out/elsewhere.csv"});
    EXPECT_EQ(other.exitStatus, 5);
    EXPECT_EQ(other.err, "tessaran: out/elsewhere.csv: Path not found\n");
}

TEST_F(Csv, AnOutThatIsADeviceOrAFifoIsWrittenInPlace) {
    work.write(kClocksBack, clocksBack());
    // An assertion that fails in here leaves only the lambda, and the test goes on with its next
    // output.
    auto expectRows = [](const std::string& csv) {
        const std::vector<std::string> rows = rowsOf(csv);
        ASSERT_EQ(rows.size(), 121u);
        EXPECT_EQ(rows[11], "2004-10-31T01:40:00+01:00,10,2,231,4.35,0.05");
    };

    // Standard output, here a pipe: the rows and nothing else.
    const ProgramRun toStdout = csv({kClocksBack, "-o", "/dev/stdout"});
    ASSERT_EQ(toStdout.exitStatus, 0) << toStdout.err;
    // Exactly 121 rows also means that the output's name was not printed among them.
    expectRows(toStdout.out);

    // A FIFO another program reads: it gets the rows and stays a FIFO.
    const QString fifo = work.pathOf("rows.fifo");
    // The reader has to be there first: opening a FIFO to write normally waits until someone opens
    // it to read.
    testing::FifoReader reader(fifo);
    ASSERT_TRUE(reader.made());
    const ProgramRun toFifo = csv({kClocksBack, "-o", "rows.fifo"});
    const std::string read = reader.finish();
    ASSERT_EQ(toFifo.exitStatus, 0) << toFifo.err;
    EXPECT_EQ(toFifo.out, "");
    expectRows(read);
    // Had the program written a new file and moved it to this name, a plain file would stand here
    // now.
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    // A device node of its own (the system's are not put at risk): a full one says so and
    // stays a device.
    const QString full = work.pathOf("full");
    // On Linux, major 1 and minor 7 are the numbers of /dev/full. Making a node needs privileges,
    // so this part stands last: where it is skipped, the checks above have already run.
    if (::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "no device nodes can be made here (mknod needs root)";
    }
    const ProgramRun toFull = csv({kClocksBack, "-o", "full"});
    EXPECT_EQ(toFull.exitStatus, 5);
    EXPECT_EQ(toFull.err, "tessaran: full: Disk full\n");
    struct stat status {};
    // lstat looks at the entry itself, where stat would follow a link put in its place.
    ASSERT_EQ(::lstat(QFile::encodeName(full).constData(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(FileSubcommand, ACopyOrCsvNeverGoesThroughALinkAtItsName) {
    work.write(kDataName, kDataFile);
    work.write("victim.txt", "keep\n");
    // Links stand at both names the subcommands derive, one for the export copy and one for the
    // CSV, and both lead to the same victim.
    ASSERT_TRUE(
        QFile::link(work.pathOf("victim.txt"), work.pathOf("TessaranXCL 07Jun04 09-05-03.txt")));
    ASSERT_TRUE(
        QFile::link(work.pathOf("victim.txt"), work.pathOf("Tessaran 07Jun04 09-05-03.csv")));
    for (const char* subcommand : {"export", "csv"}) {
        SCOPED_TRACE(subcommand);
        const ProgramRun got = run({subcommand, kDataName});
        EXPECT_EQ(got.exitStatus, 5);
        // Only the end is compared, since the message begins with an output name that differs
        // between the two subcommands.
        EXPECT_TRUE(
            got.err.ends_with(": is a symbolic link; the program does not write through links\n"))
            << got.err;
        EXPECT_EQ(lineCount(got.err), 1);
    }
    // Checked after both runs, so a write through either link would show.
    EXPECT_EQ(work.read("victim.txt"), "keep\n");
}

TEST_F(Csv, EveryOutputReadsTheSameInEveryLocale) {
    // A volts field with a fraction, as an edited file may hold: 99.5 in every locale.
    std::string line;
    for (int k = 0; k < 90; ++k) {
        // Record 40 is typed out by hand to get its fraction, still four characters wide. Under a
        // decimal comma, 99.5 could be misread, or be written as 99,5 and split into two fields of
        // the CSV.
        line += k == 40 ? "   0,99.5, 968,   5," : datafile::recordText({k == 0, 231, 968, 5});
    }
    work.write(kClocksBack, "Rate = 1m   Chips = 1\r\n 750 \r\n" + line + "\r\n");
    const QString copy = "TessaranXCL 31Oct04 02-30-00.txt";
    // Gives six texts: what each of the five runs printed, then the file export wrote. The checks
    // below pick them by position, 1 being the JSON and 3 the CSV, so the order of the runs
    // matters.
    auto outputsUnder = [&](const char* locale) {
        QProcessEnvironment environment = noDisplayEnvironment();
        environment.insert("TZ", kLondon);
        // LC_ALL overrides LANG, and both are set so that no value from the machine is left in
        // either.
        for (const char* name : {"LANG", "LC_ALL"}) {
            environment.insert(name, locale);
        }
        std::vector<std::string> outputs;
        for (const QStringList& arguments :
             {QStringList{"summary", kClocksBack}, QStringList{"summary", "--json", kClocksBack},
              QStringList{"summary", "--price", "1234", kClocksBack},
              QStringList{"csv", kClocksBack, "-o", "-"}, QStringList{"export", kClocksBack}}) {
            const ProgramRun got = runProgram(arguments, work.path(), environment);
            EXPECT_EQ(got.exitStatus, 0) << got.err;
            outputs.push_back(got.out + got.err);
        }
        // export prints only the name of its copy, so the contents are read from the file, after
        // the run that wrote it.
        outputs.push_back(work.read(copy));
        return outputs;
    };

    const std::vector<std::string> plain = outputsUnder("C");
    // Makes sure that the fraction reached the outputs, as the comparisons below would prove
    // little without one.
    EXPECT_NE(plain[1].find("99.5"), std::string::npos) << plain[1];
    EXPECT_NE(plain[3].find(",99.5,9.68,0.05"), std::string::npos);
    for (const char* locale : testing::kCommaLocales) {
        SCOPED_TRACE(locale);
        // Compared with the C locale's texts as a whole, so a single changed character in one
        // output is enough to fail.
        EXPECT_EQ(outputsUnder(locale), plain);
    }
}

}  // namespace
}  // namespace tessaran
