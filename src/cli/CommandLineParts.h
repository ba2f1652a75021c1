/*
 * Holds one set of QCommandLineOption objects, so the code that adds an option to a parser and the
 * code that later asks for it name the same object. The descriptions are empty: the wording users
 * read is written by hand in HelpText.cpp, and Qt's own generated help would list the options
 * unexplained. An option with a value name, such as DIR, takes a value; one without is a plain
 * flag. The take... steps write into the Command passed by reference and hand a problem back as an
 * optional UsageError.
 */
#pragma once
// Inside the command line's parser: the options, and the steps CommandLine.cpp (the program and
// its subcommands) and ArchiveCommandLine.cpp (the archive's verbs) share.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "cli/CommandLine.h"

namespace tessaran::cli::parts {

// Pairs an action with the word typed for it. kArchiveVerbs states its size, so a new verb needs
// the count raised too; a count larger than the list would leave an entry whose name is null.
struct SubcommandName {
    Action action;
    // The verb alone ("add"), whereas subcommandName gives the full "archive add".
    const char* name;
};

// The verbs of "tessaran archive".
inline constexpr std::array<SubcommandName, 9> kArchiveVerbs{{
    {Action::ArchiveAdd, "add"},
    {Action::ArchiveList, "list"},
    {Action::ArchiveCsv, "csv"},
    {Action::ArchiveSummary, "summary"},
    {Action::ArchiveCopy, "copy"},
    {Action::ArchiveRemove, "remove"},
    {Action::ArchiveMove, "move"},
    {Action::ArchiveRedate, "redate"},
    {Action::ArchiveVoltage, "voltage"},
}};

inline const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")}, QString());
inline const QCommandLineOption kVersionOption(QStringLiteral("version"), QString());
inline const QCommandLineOption kWorkingFolder(QStringLiteral("working-folder"), QString(),
                                               QStringLiteral("DIR"));
inline const QCommandLineOption kFromMenu(QStringLiteral("from-menu"), QString());
// Kept as text up to optionsFor, which takes exactly "1" or "2" as a port number and other
// non-empty text as a device name.
inline const QCommandLineOption kPort(QStringLiteral("port"), QString(), QStringLiteral("PORT"));
// To runCsv the value "-" means standard output, and an empty value means the path beside the data
// file.
inline const QCommandLineOption kOutput({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                        QStringLiteral("OUT"));
inline const QCommandLineOption kJson(QStringLiteral("json"), QString());
inline const QCommandLineOption kPrice(QStringLiteral("price"), QString(),
                                       QStringLiteral("HUNDREDTHS"));
inline const QCommandLineOption kCurrency(QStringLiteral("currency"), QString(),
                                          QStringLiteral("SYMBOL"));
// May be given several times. QCommandLineParser::value returns only the last one, so the whole
// list in its order comes from values.
inline const QCommandLineOption kTariff(QStringLiteral("tariff"), QString(),
                                        QStringLiteral("T.json"));
inline const QCommandLineOption kTariffC2(QStringLiteral("tariff-c2"), QString(),
                                          QStringLiteral("T.json"));
inline const QCommandLineOption kArchive(QStringLiteral("archive"), QString(),
                                         QStringLiteral("PATH"));
inline const QCommandLineOption kLogger(QStringLiteral("logger"), QString(),
                                        QStringLiteral("NAME"));
inline const QCommandLineOption kNoArchive(QStringLiteral("no-archive"), QString());
inline const QCommandLineOption kFrom(QStringLiteral("from"), QString(), QStringLiteral("DATE"));
// The spelling --to has two meanings: the last day included for the dated reports, and the target
// archive for "archive copy", which Command keeps apart as to and copyTo.
inline const QCommandLineOption kTo(QStringLiteral("to"), QString(), QStringLiteral("DATE"));
inline const QCommandLineOption kUndated(QStringLiteral("undated"), QString());
inline const QCommandLineOption kDownloads(QStringLiteral("downloads"), QString());
inline const QCommandLineOption kToLogger(QStringLiteral("to-logger"), QString(),
                                          QStringLiteral("LOGGER"));
inline const QCommandLineOption kLastRecord(QStringLiteral("last-record"), QString(),
                                            QStringLiteral("TIME"));
inline const QCommandLineOption kLimits(QStringLiteral("limits"), QString(), QStringLiteral("L"));

// A usage error whose message is made fit for one line.
UsageError usageError(const QString& message, std::optional<Action> subcommand = std::nullopt);
// A failed parse: an unknown option named as typed.
UsageError parseFailure(const QCommandLineParser& parser, const QStringList& arguments,
                        const QList<QCommandLineOption>& options, bool optionsEndAtPositional,
                        std::optional<Action> subcommand = std::nullopt);
bool given(const QCommandLineParser& parser, const QCommandLineOption& option);
// --archive and --logger.
std::optional<UsageError> takeArchiveOptions(const QCommandLineParser& parser, Action action,
                                             Command& command);
// --tariff (and --tariff-c2) of the summaries.
std::optional<UsageError> takeTariffs(const QCommandLineParser& parser, Action action,
                                      Command& command);
// --limits of the voltage report.
std::optional<UsageError> takeLimits(const QCommandLineParser& parser, Action action,
                                     Command& command);
// "tessaran archive VERB ...": the verb's options over the arguments that follow it.
Parsed parseArchive(const QStringList& arguments, Command command);

}  // namespace tessaran::cli::parts
