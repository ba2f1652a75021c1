// The parser and the working folder rule, called directly.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "cli/CommandLine.h"
#include "cli/WorkingFolder.h"
#include "platform/RunTimeError.h"
#include "support/Errors.h"

namespace tessaran::cli {
namespace {

// Checks the command line parser, the help texts and the choice of working folder by calling their
// functions in this process, without starting the program. Tables of cases are walked in loops
// that print the failing case. words() builds an argument list and parsedCommand() unwraps a line
// that must be accepted, while refusals are read straight from parseCommandLine(). The last test
// alone changes the process's current folder, which it has to put back for whatever runs after it.
QStringList words(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* word : list) {
        result << QString::fromUtf8(word);
    }
    return result;
}

// Reports an unexpected refusal as a failure with the parser's own message, then returns a default
// Command. Nothing is thrown, so the caller's loop goes on to the remaining cases.
Command parsedCommand(const QStringList& arguments) {
    const Parsed parsed = parseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        ADD_FAILURE() << arguments.join(' ').toStdString() << ": " << error->message.toStdString();
        return {};
    }
    return std::get<Command>(parsed);
}

// A case names just the fields its arguments should set. The others keep the defaults of Command
// and are compared too, so an option that leaks into an unrelated field is caught.
TEST(ParseCommandLine, ReadsTheWindowsOptionsHelpVersionAndEachSubcommand) {
    struct Case {
        QStringList arguments;
        Command want;
    };
    // Some values come back in a normal form rather than as typed: port "01" becomes "1", and the
    // limits "220-240.5" become the name "220.0-240.5" with the numbers 220 and 240.5. Options may
    // stand before or after the file, and a value may follow its option as the next word or after
    // "=". The word after -o is taken as its value even when it begins with a dash, as in
    // "-x.csv".
    const Case cases[] = {
        {{}, {}},
        {words({"--working-folder", "logs", "--from-menu"}),
         {.workingFolder = "logs", .fromMenu = true}},
        {words({"--working-folder=logs"}), {.workingFolder = "logs"}},
        // A data file for the window: a word that holds a "/" or a ".", as a file manager gives it.
        {words({"Tessaran 21May04 10-20-30.txt"}), {.file = "Tessaran 21May04 10-20-30.txt"}},
        {words({"--from-menu", "/home/ann/logs/day"}),
         {.fromMenu = true, .file = "/home/ann/logs/day"}},
        {words({"--working-folder", "w", "--", "-dash.txt"}),
         {.workingFolder = "w", .file = "-dash.txt"}},
        {words({"--help"}), {.action = Action::ShowHelp}},
        {words({"-h"}), {.action = Action::ShowHelp}},
        {words({"--version"}), {.action = Action::ShowVersion}},
        {words({"help"}), {.action = Action::ShowHelp}},
        {words({"help", "csv"}), {.action = Action::ShowHelp, .helpTopic = Action::Csv}},
        {words({"summary", "--help"}), {.action = Action::ShowHelp, .helpTopic = Action::Summary}},
        {words({"--help", "download"}),
         {.action = Action::ShowHelp, .helpTopic = Action::Download}},
        {words({"download"}), {.action = Action::Download}},
        {words({"download", "--port", "2", "--working-folder", "w"}),
         {.action = Action::Download, .workingFolder = "w", .port = "2"}},
        {words({"--working-folder", "w", "download", "--port=/dev/pts/7"}),
         {.action = Action::Download, .workingFolder = "w", .port = "/dev/pts/7"}},
        {words({"download", "--port", "01"}), {.action = Action::Download, .port = "1"}},
        {words({"export", "Tessaran 21May04 10-20-30.txt"}),
         {.action = Action::Export, .file = "Tessaran 21May04 10-20-30.txt"}},
        {words({"csv", "a.txt", "-o", "-"}),
         {.action = Action::Csv, .file = "a.txt", .output = "-"}},
        {words({"csv", "--", "-dash.txt"}), {.action = Action::Csv, .file = "-dash.txt"}},
        {words({"csv", "-o", "-x.csv", "a.txt"}),
         {.action = Action::Csv, .file = "a.txt", .output = "-x.csv"}},
        {words({"csv", "--output=b.csv", "a.txt"}),
         {.action = Action::Csv, .file = "a.txt", .output = "b.csv"}},
        // A file whose name begins with a dash, after the end of the options.
        {words({"csv", "--", "-a.txt"}), {.action = Action::Csv, .file = "-a.txt"}},
        {words({"summary", "a.txt", "--json", "--price", "750", "--currency", "$"}),
         {.action = Action::Summary, .file = "a.txt", .json = true, .price = 750, .currency = "$"}},
        {words({"summary", "a.txt", "--price", "999999999", "--currency", ""}),
         {.action = Action::Summary, .file = "a.txt", .price = 999999999, .currency = ""}},
        {words({"summary", "a.txt", "--tariff", "b.json", "--tariff=a.json"}),
         {.action = Action::Summary, .file = "a.txt", .tariffs = {"b.json", "a.json"}}},
        {words({"voltage", "a.txt"}), {.action = Action::Voltage, .file = "a.txt"}},
        {words({"voltage", "--limits", "uk", "a.txt", "--json"}),
         {.action = Action::Voltage, .file = "a.txt", .json = true, .limits = voltage::ukLimits()}},
        {words({"archive", "voltage", "--limits=220-240.5", "--json"}),
         {.action = Action::ArchiveVoltage,
          .json = true,
          .limits = {"220.0-240.5", 220, 240.5, false}}},
    };
    for (const Case& c : cases) {
        // A refused line comes back as a default Command, so the comparisons below may add further
        // failures for the same case; the parser's message is the one to read first.
        const Command got = parsedCommand(c.arguments);
        const std::string line = c.arguments.join(' ').toStdString();
        // Fields are compared one at a time so that a failure names the field that differs. A new
        // field in Command needs a line here, or the table will not check it.
        EXPECT_EQ(got.action, c.want.action) << line;
        // Three spellings lead to the same kind of result: "help csv", "summary --help" and
        // "--help download" all give ShowHelp with the subcommand as the topic. Plain "--help"
        // leaves the topic unset.
        EXPECT_EQ(got.helpTopic, c.want.helpTopic) << line;
        EXPECT_EQ(got.workingFolder, c.want.workingFolder) << line;
        EXPECT_EQ(got.fromMenu, c.want.fromMenu) << line;
        EXPECT_EQ(got.port, c.want.port) << line;
        // One field serves the window and the subcommands alike, so "Tessaran 21May04
        // 10-20-30.txt" lands here with or without "export" before it.
        EXPECT_EQ(got.file, c.want.file) << line;
        EXPECT_EQ(got.output, c.want.output) << line;
        EXPECT_EQ(got.json, c.want.json) << line;
        EXPECT_EQ(got.price, c.want.price) << line;
        EXPECT_EQ(got.currency, c.want.currency) << line;
        // The order matters: "--tariff b.json --tariff=a.json" must give b.json before a.json,
        // neither sorted nor with the last one winning.
        EXPECT_EQ(got.tariffs, c.want.tariffs) << line;
        EXPECT_EQ(got.limits, c.want.limits) << line;
    }
}

// Each case gives a fragment of the message and the subcommand whose usage belongs with it. The
// usage is empty when the fault lies outside a known subcommand, as with "sumary" or "help bogus".
TEST(ParseCommandLine, RefusesWhatItCannotRunWithOneLineAndTheRightUsage) {
    struct Case {
        QStringList arguments;
        const char* message;  // a part of the one line
        std::optional<Action> usage;
    };
    // Several cases sit just past a limit that the accepting test above reaches: price 999999999
    // is taken there and 1000000000 refused here, ports 1 and 2 are taken and 3 refused. Limits
    // given as "240-220" are well formed but in the wrong order, so they get a message of their
    // own. An option that exists elsewhere, such as --tariff after "csv", is reported as unknown
    // to that subcommand.
    const Case cases[] = {
        {words({"--bogus"}), "unknown option --bogus", std::nullopt},
        {words({"-x"}), "unknown option -x", std::nullopt},
        {words({"--working-folder"}), "Missing value after '--working-folder'", std::nullopt},
        {words({"--working-folder", ""}), "--working-folder needs a folder", std::nullopt},
        {words({"sumary"}), "no subcommand 'sumary'", std::nullopt},  // a word, not a file
        {words({"a.txt", "b.txt"}), "the window opens one data file, not 2", std::nullopt},
        {words({"help", "bogus"}), "no subcommand 'bogus'", std::nullopt},
        {words({"help", "csv", "export"}), "one subcommand at a time", std::nullopt},
        {words({"csv"}), "csv needs a data file", Action::Csv},
        {words({"export", "a.txt", "b.txt"}), "export takes one data file, not 2", Action::Export},
        {words({"export", "a.txt", "--json"}), "unknown option --json", Action::Export},
        // A name that begins with '-' is named whole, with the way to give it as a file.
        {words({"csv", "-dash.txt"}),
         "unknown option -dash.txt; use -- before a file name that begins with -", Action::Csv},
        {words({"summary", "--json", "-hj.txt"}), "unknown option -hj.txt; use --",
         Action::Summary},
        {words({"csv", "-o", "out.csv", "-x", "a.txt"}), "unknown option -x;", Action::Csv},
        {words({"download", "-p"}), "unknown option -p", Action::Download},
        {words({"csv", "a.txt", "-o"}), "Missing value after '-o'", Action::Csv},
        {words({"csv", "a.txt", "-o", ""}), "-o needs a file name", Action::Csv},
        {words({"summary", "a.txt", "--price", "7.50"}), "not '7.50'", Action::Summary},
        {words({"summary", "a.txt", "--price", "-1"}), "not '-1'", Action::Summary},
        {words({"summary", "a.txt", "--price", ""}), "whole number", Action::Summary},
        {words({"summary", "a.txt", "--price", "1000000000"}), "0 to 999999999", Action::Summary},
        {words({"summary", "a.txt", "--tariff", ""}), "--tariff needs a tariff file",
         Action::Summary},
        {words({"archive", "summary", "--tariff="}), "--tariff needs a tariff file",
         Action::ArchiveSummary},
        {words({"archive", "list", "--tariff", "t.json"}), "unknown option --tariff",
         Action::ArchiveList},
        {words({"csv", "a.txt", "--tariff", "t.json"}), "unknown option --tariff", Action::Csv},
        {words({"voltage"}), "voltage needs a data file", Action::Voltage},
        {words({"voltage", "a.txt", "--limits", "240-220"}),
         "--limits '240-220': the low limit must be below the high one", Action::Voltage},
        {words({"voltage", "a.txt", "--limits", "us"}), "uk, eu or LOW-HIGH", Action::Voltage},
        {words({"archive", "voltage", "--limits="}), "uk, eu or LOW-HIGH", Action::ArchiveVoltage},
        {words({"summary", "a.txt", "--limits", "uk"}), "unknown option --limits", Action::Summary},
        {words({"download", "--port", "3"}), "--port takes 1, 2 or a serial device",
         Action::Download},
        {words({"download", "--port", ""}), "--port takes 1, 2", Action::Download},
        {words({"download", "a.txt"}), "download takes no file", Action::Download},
        {words({"--working-folder", "w", "csv", "a.txt"}), "takes no working folder", Action::Csv},
        {words({"--from-menu", "summary", "a.txt"}), "takes no working folder", Action::Summary},
        // What the user typed is quoted on the one line, its control characters shown as '?'.
        {words({"csv\nx"}), "no subcommand 'csv?x'", std::nullopt},
        {words({"--port\r"}), "unknown option --port?", std::nullopt},
    };
    for (const Case& c : cases) {
        // Called directly, since parsedCommand() would count the expected refusal as a failure.
        const Parsed parsed = parseCommandLine(c.arguments);
        const std::string line = c.arguments.join(' ').toStdString();
        const auto* error = std::get_if<UsageError>(&parsed);
        // Has to be an ASSERT, because the pointer is used in the lines below. A line that is
        // wrongly accepted therefore ends the test, and later cases are not tried.
        ASSERT_NE(error, nullptr) << line;
        // Looks for a fragment, so the rest of a message can be reworded without touching the
        // table.
        EXPECT_TRUE(error->message.contains(QString::fromUtf8(c.message)))
            << line << ": " << error->message.toStdString();
        // Guards the promise of one line for typed input as well: "csv" followed by a newline and
        // "x" must be quoted as "csv?x".
        EXPECT_FALSE(error->message.contains('\n')) << line;
        EXPECT_EQ(error->subcommand, c.usage) << line;
    }
}

TEST(HelpText, ExplainsEveryOptionItsSubcommandTakes) {
    // An empty topic stands for the general help, which has to name the subcommands and the
    // window's options. The mentions include output column and field names such as "amps_c2" and
    // "days[]", so renaming one of them in the help means changing it here too.
    const struct {
        std::optional<Action> topic;
        std::vector<const char*> mentions;
    } cases[] = {
        {std::nullopt,
         {"--working-folder DIR", "--from-menu", "--version", "download", "export", "csv",
          "summary", "TESSARAN_HOME", "Exit status"}},
        {Action::Download, {"--port 1|2|DEVICE", "--working-folder DIR", "Ctrl+C"}},
        {Action::Csv, {"-o, --output OUT", "time", "minute", "session", "amps_c2"}},
        {Action::Summary,
         {"--json", "--price HUNDREDTHS", "--currency SYMBOL", "energy_wh", "peak_amps_minute",
          "days[]"}},
        {Action::Voltage,
         {"--limits L", "--json", "EN 50160", "216.2-253.0 V", "no_supply", "within_percent",
          "elapsed_minutes", "ten_minute_means", "histogram[]"}},
        {Action::ArchiveVoltage, {"archive voltage", "--limits L"}},
    };
    for (const auto& c : cases) {
        const std::string text = helpText(c.topic);
        for (const char* mention : c.mentions) {
            // EXPECT rather than ASSERT, so one run lists all the missing mentions.
            EXPECT_NE(text.find(mention), std::string::npos) << mention;
        }
        // The usage a usage error shows is the head of the help.
        const std::string usage = usageText(c.topic);
        // Compares the first lines only: find() gives the position of the first newline and
        // substr() cuts there. Differences further down do not fail this check.
        EXPECT_EQ(text.substr(0, text.find('\n')), usage.substr(0, usage.find('\n')));
    }
}

// The file subcommands must not list statuses that belong to talking to a logger, and download
// must list them.
TEST(HelpText, ListsOnlyTheExitStatusesItsCommandCanGive) {
    for (const Action fileCommand :
         {Action::Export, Action::Csv, Action::Summary, Action::Voltage}) {
        const std::string text = helpText(fileCommand);
        // Cuts the text down to the status section, because a word like "logger" may rightly stand
        // in the description above it. If the heading were missing, find() would give npos and
        // substr() would throw, which fails the test.
        const std::string statuses = text.substr(text.find("Exit status:"));
        EXPECT_NE(statuses.find("5 a file could not be read or written"), std::string::npos);
        EXPECT_NE(statuses.find("141"), std::string::npos);
        for (const char* foreign : {"logger", "transfer", "130", "143", "SIGTERM"}) {
            EXPECT_EQ(statuses.find(foreign), std::string::npos) << foreign << " in " << statuses;
        }
    }
    // Searched as a whole, since these checks ask only that the text is present and a match
    // further up does no harm.
    const std::string download = helpText(Action::Download);
    for (const char* status : {"3 the logger", "4 the transfer", "130", "143", "129"}) {
        EXPECT_NE(download.find(status), std::string::npos) << status;
    }
}

// The order of the name is tested by giving several sources at once and seeing which one wins.
TEST(WorkingFolder, OptionThenEnvironmentThenMenuFolderThenStartFolder) {
    // The two places share the start and home folders and differ in the third value, the one taken
    // from the environment.
    const StartPlace place{"/srv/start", "/home/ann", ""};
    const StartPlace withHome{"/srv/start", "/home/ann", "/data/logger"};
    // With --from-menu and the environment's folder both present, "/data/logger" wins over
    // "/home/ann/Tessaran", and an option given as well beats both. Relative folders are resolved
    // against the start folder and tidied: "logs/../w" becomes "/srv/start/w".
    const struct {
        Command command;
        StartPlace place;
        const char* folder;
        bool created;
    } cases[] = {
        {{}, place, "/srv/start", false},
        {{.fromMenu = true}, place, "/home/ann/Tessaran", true},
        {{.fromMenu = true}, withHome, "/data/logger", false},
        {{}, withHome, "/data/logger", false},
        {{.workingFolder = "/tmp/w", .fromMenu = true}, withHome, "/tmp/w", false},
        {{.workingFolder = "logs/../w"}, place, "/srv/start/w", false},
        {{}, {"/srv/start", "/home/ann", "relative"}, "/srv/start/relative", false},
    };
    for (const auto& c : cases) {
        const WorkingFolder got = chooseWorkingFolder(c.command, c.place);
        EXPECT_EQ(got.path.toStdString(), c.folder);
        // Creation is allowed for the default menu folder alone. A folder the user named is left
        // missing, so a typing mistake does not quietly become a new folder.
        EXPECT_EQ(got.createIfMissing, c.created) << c.folder;
    }
}

TEST(WorkingFolder, OnlyTheMenuFolderComesIntoBeing) {
    // The current folder belongs to the whole process, so it is remembered here and restored
    // before the next step and later tests.
    const QString before = QDir::currentPath();
    QTemporaryDir temp;
    // The parent "home" does not exist in the fresh temporary folder either, so entering must
    // create both levels.
    const QString menuFolder = temp.filePath("home/Tessaran");
    enterWorkingFolder({menuFolder, true});
    // The system reports the current folder with symbolic links resolved, and the temporary folder
    // may lie behind one, so the expected path is resolved as well.
    EXPECT_EQ(QDir::currentPath(), QDir(menuFolder).canonicalPath());
    // Going back at this point also gets the process out of the temporary folder before
    // QTemporaryDir removes it at the end of the test.
    QDir::setCurrent(before);

    // The same call with creation turned off must raise the error for a path that was not found.
    EXPECT_EQ(testing::errorNumberOf([&] {
                  enterWorkingFolder({temp.filePath("missing"), false});
              }),
              err::PathNotFound);
    EXPECT_FALSE(QDir(temp.filePath("missing")).exists());
    // A failed entry must leave the process where it was, or relative file names used afterwards
    // would point somewhere else.
    EXPECT_EQ(QDir::currentPath(), before);
}

}  // namespace
}  // namespace tessaran::cli
