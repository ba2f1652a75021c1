#pragma once
// What the command line asks for: the window (with its working folder), the help, the version,
// or one of the subcommands with its options. Parsing is pure: arguments in, a command or a
// usage error out; nothing is printed, opened or written, so a fuzz target can call it.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <variant>

#include "voltage/Limits.h"

namespace tessaran::cli {

enum class Action {
    OpenWindow,
    ShowHelp,
    ShowVersion,
    Download,
    Export,
    Csv,
    Summary,
    Voltage,
    Archive,  // the archive's own help; its verbs follow
    ArchiveAdd,
    ArchiveList,
    ArchiveCsv,
    ArchiveSummary,
    ArchiveCopy,
    ArchiveRemove,
    ArchiveMove,
    ArchiveRedate,
    ArchiveVoltage,
};

struct Command {
    Action action = Action::OpenWindow;
    // For ShowHelp: the subcommand to explain; none for the program's own help.
    std::optional<Action> helpTopic{};

    // The window and download: where the program works.
    QString workingFolder{};  // --working-folder, empty when not given
    bool fromMenu = false;    // --from-menu: the desktop entry's start

    // download
    QString port{};  // "1", "2" or a device; empty: the port stored in the settings

    // export, csv, summary; the window: the data file to open in the current slot, as typed
    QString file{};
    QString output{};  // csv -o: empty for beside the data file, "-" for standard output

    // summary
    bool json = false;
    std::optional<long long> price{};  // hundredths of the minor unit a kWh
    std::optional<QString> currency{};
    QStringList tariffs{};  // --tariff, in the order given
    QString tariffC2{};     // --tariff-c2: channel 2's own tariff beside each --tariff

    // voltage, archive voltage: --limits (EN 50160's unless given)
    voltage::Limits limits = voltage::euLimits();

    // the archive: download and the archive's verbs
    QString archive{};  // --archive PATH, empty for TESSARAN_ARCHIVE or the working folder's
    std::optional<QString> logger{};  // --logger NAME
    bool loggerNamed = false;         // --logger given (add: the user chose the logger)
    bool noArchive = false;           // download --no-archive
    QStringList files{};              // archive add; the download names of remove, move, redate
    std::optional<QDate> from{};      // archive csv, summary: --from, --to (inclusive)
    std::optional<QDate> to{};
    bool undated = false;                   // archive csv --undated
    QString copyTo{};                       // archive copy --to ARCHIVE
    bool downloads = false;                 // archive list --downloads
    QString toLogger{};                     // archive move --to-logger LOGGER
    std::optional<QDateTime> lastRecord{};  // archive redate --last-record (local time)
};

struct UsageError {
    QString message;                   // one line, without the program's name
    std::optional<Action> subcommand;  // whose usage to show; none for the program's
};

using Parsed = std::variant<Command, UsageError>;

// Parses the arguments that follow the program's name.
Parsed parseCommandLine(const QStringList& arguments);

// The subcommand's name as typed ("csv", "archive add"), or empty for the actions that are not
// subcommands.
QString subcommandName(Action action);

// The full help of the program or of one subcommand, and the short usage shown after a usage
// error. Each ends with a line break.
std::string helpText(std::optional<Action> topic);
std::string usageText(std::optional<Action> topic);
std::string versionText();

// A UTF-8 text made fit for one line of a terminal: each control character becomes "?", also
// the C1 ones (U+0080 to U+009F, two bytes in UTF-8), which some terminals take as a line break.
// Every failure line and usage error goes through it, whatever the names in it hold.
std::string oneLine(const std::string& text);

}  // namespace tessaran::cli
