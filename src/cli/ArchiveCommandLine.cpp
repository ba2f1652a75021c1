// The command line of "tessaran archive VERB ...": each verb's options, files and names, in
// named steps.

#include <QRegularExpression>

#include "cli/CommandLine.h"
#include "cli/CommandLineParts.h"

namespace tessaran::cli::parts {

namespace {

// A DATE of --from or --to: YYYY-MM-DD, a real day.
std::optional<QDate> checkedDate(const QString& text) {
    // Being static, the pattern is compiled on the first call and reused. It fixes the form before
    // Qt parses, because Qt's ISO reading is looser and can accept other separators or text after
    // the day.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    // The pattern only counts digits, so 2023-02-30 gets past it; the calendar check here turns it
    // down.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The archive verb named, if any.
std::optional<Action> archiveVerb(const QString& verb) {
    for (const SubcommandName& entry : kArchiveVerbs) {
        if (verb == QLatin1String(entry.name)) {
            return entry.action;
        }
    }
    return std::nullopt;
}

// The list is what the parser in parseArchive will know, so an option missing from a verb's case
// makes the parse fail there instead of being silently ignored.
QList<QCommandLineOption> archiveOptions(Action action) {
    QList<QCommandLineOption> options{kHelp, kArchive};
    switch (action) {
        case Action::ArchiveAdd:
        case Action::ArchiveRemove:
            options << kLogger;
            break;
        case Action::ArchiveList:
            options << kJson << kDownloads;
            break;
        case Action::ArchiveCsv:
            options << kLogger << kFrom << kTo << kUndated << kOutput;
            break;
        case Action::ArchiveCopy:
            options << kTo;  // here the archive to copy into, not a date
            break;
        case Action::ArchiveMove:
            options << kLogger << kToLogger;
            break;
        case Action::ArchiveRedate:
            options << kLogger << kLastRecord;
            break;
        case Action::ArchiveVoltage:
            options << kLogger << kFrom << kTo << kJson << kLimits;
            break;
        // The summary has no case of its own and lands here. A verb newly added to kArchiveVerbs
        // would get the summary's options too until it has a case.
        default:
            options << kLogger << kFrom << kTo << kJson << kTariff << kTariffC2;
            break;
    }
    return options;
}

// The files of add, the download names of remove, move and redate; no other verb takes any.
std::optional<UsageError> takePositional(const QStringList& positional, Action action,
                                         Command& command) {
    const bool named = action == Action::ArchiveRemove || action == Action::ArchiveMove ||
                       action == Action::ArchiveRedate;
    if (action == Action::ArchiveAdd || named) {
        if (positional.isEmpty()) {
            return usageError(action == Action::ArchiveAdd
                                  ? QStringLiteral("archive add needs a data file")
                                  : QStringLiteral("%1 needs a download's name (archive list"
                                                   " --downloads shows them)")
                                        .arg(subcommandName(action)),
                              action);
        }
        // An argument of "" (an unset shell variable in quotes, say) still counts as an argument,
        // so the isEmpty test above lets it through. A null QString compares equal to an empty
        // one, so this finds both.
        if (positional.contains(QString())) {
            return usageError(action == Action::ArchiveAdd
                                  ? QStringLiteral("the data file's name is empty")
                                  : QStringLiteral("a download's name is empty"),
                              action);
        }
        // One --last-record can date only one download, and runArchiveChange reads just the first
        // name for this verb.
        if (action == Action::ArchiveRedate && positional.size() > 1) {
            return usageError(QStringLiteral("archive redate takes one download"), action);
        }
        // The same field carries paths for add and download names for remove, move and redate;
        // command.action tells which.
        command.files = positional;
        return std::nullopt;
    }
    if (!positional.isEmpty()) {
        return usageError(
            QStringLiteral("%1 takes no file: '%2'").arg(subcommandName(action), positional[0]),
            action);
    }
    return std::nullopt;
}

// --to-logger of move, --last-record of redate.
std::optional<UsageError> takeChangeOptions(const QCommandLineParser& parser, Action action,
                                            Command& command) {
    if (action == Action::ArchiveMove) {
        // Trimming comes before the test, so a name of spaces alone is refused like a missing one,
        // and the stored name has no blanks around it.
        const QString to = parser.value(kToLogger).trimmed();
        if (to.isEmpty()) {
            return usageError(QStringLiteral("archive move needs --to-logger LOGGER"), action);
        }
        command.toLogger = to;
    }
    if (action == Action::ArchiveRedate) {
        const QString text = parser.value(kLastRecord);
        static const QRegularExpression form(
            QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}$"));
        // Both tests below are needed: the pattern insists on two digits in each place, and
        // isValid rejects what has the right form but does not exist, such as 2023-02-30 10:00 or
        // an hour of 25. An empty text fails the pattern, so it gets the same message.
        const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!form.match(text).hasMatch() || !time.isValid()) {
            return usageError(
                QStringLiteral("archive redate needs --last-record \"YYYY-MM-DD HH:MM\" (local"
                               " time), not '%1'")
                    .arg(text),
                action);
        }
        command.lastRecord = time;
    }
    return std::nullopt;
}

// --json, --undated, --tariff, --from, --to and -o of the queries.
std::optional<UsageError> takeQueryOptions(const QCommandLineParser& parser, Action action,
                                           Command& command) {
    command.json = given(parser, kJson);
    command.undated = given(parser, kUndated);
    command.downloads = given(parser, kDownloads);
    if (const auto error = takeLimits(parser, action, command)) {
        return error;
    }
    // Only the summary prices records, and the other verbs that reach this step do not declare the
    // tariff options.
    if (action == Action::ArchiveSummary) {
        if (const auto error = takeTariffs(parser, action, command)) {
            return error;
        }
    }
    for (const auto& [option, date] :
         {std::pair{&kFrom, &command.from}, std::pair{&kTo, &command.to}}) {
        // The pair holds pointers, so the result is written straight into command.from or
        // command.to. A bad date leaves that field empty, which is what the next test looks for;
        // an option not given leaves the field untouched.
        if (given(parser, *option)) {
            *date = checkedDate(parser.value(*option));
            if (!*date) {
                return usageError(QStringLiteral("--%1 takes a date as YYYY-MM-DD, not '%2'")
                                      .arg(option->names().constFirst(), parser.value(*option)),
                                  action);
            }
        }
    }
    // The comparison needs both ends; one alone leaves the range open on the other side. The same
    // day twice is accepted and asks for that single day.
    if (command.from && command.to && *command.to < *command.from) {
        return usageError(QStringLiteral("--to is before --from"), action);
    }
    if (given(parser, kOutput)) {
        command.output = parser.value(kOutput);
        // CsvOutput takes an empty name for standard output, so -o "" has to be stopped here or it
        // would pass as if -o had not been given.
        if (command.output.isEmpty()) {
            return usageError(QStringLiteral("-o needs a file name, or - for standard output"),
                              action);
        }
    }
    return std::nullopt;
}

}  // namespace

// Works in a fixed order: verb, parse, help, then the verb's own checks, each step returning the
// first error it meets. The command comes in by value and is filled in; a help request returns a
// fresh one instead.
Parsed parseArchive(const QStringList& arguments, Command command) {
    QStringList rest = arguments;
    // The verb is taken off the list so that the parser does not see it as a positional argument.
    // With no arguments it stays empty, which selects the message listing the verbs.
    const QString verb = rest.isEmpty() ? QString() : rest.takeFirst();
    if (verb == QLatin1String("-h") || verb == QLatin1String("--help") ||
        verb == QLatin1String("help")) {
        return Command{.action = Action::ShowHelp, .helpTopic = Action::Archive};
    }
    const std::optional<Action> action = archiveVerb(verb);
    if (!action) {
        return usageError(verb.isEmpty() ? QStringLiteral("archive needs add, list, csv, summary,"
                                                          " copy, voltage, remove, move or"
                                                          " redate")
                                         : QStringLiteral("archive has no '%1'").arg(verb),
                          Action::Archive);
    }
    QCommandLineParser parser;
    // With this mode -oout.csv is read as -o with the value out.csv, not as one long option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QList<QCommandLineOption> options = archiveOptions(*action);
    parser.addOptions(options);
    // Qt's parser skips the first element as the program's name, so one is put in front; without
    // it the first real argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("tessaran")} + rest)) {
        return parseFailure(parser, rest, options, false, action);
    }
    // Asked after the parse but before the required arguments are checked, so "archive move
    // --help" works without a name, while an unknown option beside --help is still an error.
    if (given(parser, kHelp)) {
        return Command{.action = Action::ShowHelp, .helpTopic = action};
    }
    command.action = *action;
    for (const auto take : {takeArchiveOptions, takeChangeOptions}) {
        if (const auto error = take(parser, *action, command)) {
            return *error;
        }
    }
    if (const auto error = takePositional(parser.positionalArguments(), *action, command)) {
        return *error;
    }
    // Copy has to leave before takeQueryOptions, which would read its --to as a date and refuse
    // the archive's name.
    if (*action == Action::ArchiveCopy) {
        command.copyTo = parser.value(kTo);
        if (command.copyTo.isEmpty()) {
            return usageError(QStringLiteral("archive copy needs --to ARCHIVE"), action);
        }
        return command;
    }
    if (const auto error = takeQueryOptions(parser, *action, command)) {
        return *error;
    }
    return command;
}

}  // namespace tessaran::cli::parts
