/*
 * Turns the program's arguments into a Parsed value: a Command to carry out, or a UsageError with
 * a one-line message. parseCommandLine reads the program's own options up to the first plain word,
 * then lets that word choose the window, the help, the archive verbs or a subcommand, whose
 * remaining arguments get a second parser with its own options. A Command travels by value through
 * these stages, so settings read early reach the later ones. The take functions fill it in and
 * return an error or nothing, and the first error ends the parse.
 */
#include "cli/CommandLine.h"

#include "cli/CommandLineParts.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "datafile/DataFile.h"
#include "platform/Version.h"

namespace tessaran::cli {

namespace parts {

// Read in both directions: subcommandNamed goes from word to action, subcommandName from action to
// word. The array size is written out, so a new row needs it raised. "help" has no row, because
// parseCommandLine handles that word itself.
constexpr std::array<SubcommandName, 6> kSubcommands{{
    {Action::Download, "download"},
    {Action::Export, "export"},
    {Action::Csv, "csv"},
    {Action::Summary, "summary"},
    {Action::Voltage, "voltage"},
    {Action::Archive, "archive"},
}};

// The match is exact and case-sensitive. An empty name matches no row and gives nullopt, which
// parseCommandLine relies on when no word was typed.
std::optional<Action> subcommandNamed(const QString& name) {
    for (const SubcommandName& entry : kSubcommands) {
        if (name == QLatin1String(entry.name)) {
            return entry.action;
        }
    }
    return std::nullopt;
}

// The message quotes what the user typed; a line break or other control character in it
// would break the one line.
UsageError usageError(const QString& message, std::optional<Action> subcommand) {
    // The text goes through UTF-8 and back because oneLine works on bytes. A message quoting "a",
    // a line feed and "b" comes out with "a?b".
    return UsageError{QString::fromStdString(oneLine(message.toStdString())), subcommand};
}

// QCommandLineParser's own messages end with a full stop; ours do not.
QString trimmedMessage(QString message) {
    if (message.endsWith(QLatin1Char('.'))) {
        message.chop(1);
    }
    return message;
}

// --tariff, again for each tariff, and --tariff-c2 for channel 2's own meter.
std::optional<UsageError> takeTariffs(const QCommandLineParser& parser, Action action,
                                      Command& command) {
    command.tariffs = parser.values(kTariff);
    // QString() compares equal to an empty string as well as a null one, so a single `--tariff=`
    // among several good ones is enough to refuse the list.
    if (command.tariffs.contains(QString())) {
        return usageError(QStringLiteral("--tariff needs a tariff file"), action);
    }
    command.tariffC2 = parser.value(kTariffC2);
    // The isSet test keeps an option that was not given from being reported as an empty one.
    if (parser.isSet(kTariffC2) && command.tariffC2.isEmpty()) {
        return usageError(QStringLiteral("--tariff-c2 needs a tariff file"), action);
    }
    if (parser.isSet(kTariffC2) && command.tariffs.isEmpty()) {
        return usageError(QStringLiteral("--tariff-c2 prices channel 2 beside a --tariff for "
                                         "channel 1"),
                          action);
    }
    return std::nullopt;
}

// The argument that holds an option `options` lack, as the user typed it, if there is one: a
// "--name" (or "--name=value") of no option, or a "-abc" one of whose letters names none.
// Values of the options that take one are skipped; "--" ends the options, and so does the first
// positional argument when `optionsEndAtPositional`.
std::optional<QString> unknownOption(const QStringList& arguments,
                                     const QList<QCommandLineOption>& options,
                                     bool optionsEndAtPositional) {
    // The result points into `options`, so it is good only while the caller's list lives and stays
    // unchanged.
    auto find = [&options](const QString& name) -> const QCommandLineOption* {
        for (const QCommandLineOption& option : options) {
            if (option.names().contains(name)) {
                return &option;
            }
        }
        return nullptr;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            break;
        }
        // An empty argument and a lone "-" are too short to be options and count as positional,
        // which is what lets "-" stand for standard output.
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
            if (optionsEndAtPositional) {
                break;
            }
            continue;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            // Only the text before the first '=' is the name: "--price=5" is looked up as "price",
            // and "--price" comes through whole.
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            const QCommandLineOption* option = find(name);
            if (option == nullptr) {
                return argument;
            }
            // Adds 1 when the option takes a value and none was attached with '=', so the next
            // argument is passed over as that value. In `--limits -x` the "-x" is therefore not
            // taken for an unknown option.
            i += !option->valueName().isEmpty() && !argument.contains(QLatin1Char('='));
            continue;
        }
        // Reads the letters as the compacted short options set on the parsers. In "-oout.csv" the
        // 'o' takes a value, so the rest is that value and its letters are not looked up; in a
        // bare "-o" the letter is the last one, so the following argument is skipped instead.
        for (qsizetype letter = 1; letter < argument.size(); ++letter) {
            const QCommandLineOption* option = find(argument.mid(letter, 1));
            if (option == nullptr) {
                return argument;
            }
            if (!option->valueName().isEmpty()) {
                i += letter + 1 == argument.size();  // the value is the next argument
                break;                               // or the rest of this one
            }
        }
    }
    return std::nullopt;
}

// A failed parse: an unknown option named as typed (Qt names each letter of "-dash.txt"
// apart), and for a subcommand that takes a file the way to name one that begins with '-'.
UsageError parseFailure(const QCommandLineParser& parser, const QStringList& arguments,
                        const QList<QCommandLineOption>& options, bool optionsEndAtPositional,
                        std::optional<Action> subcommand) {
    // The search repeats the parser's reading of the arguments, so `options` and
    // `optionsEndAtPositional` must match how that parser was set up. When it finds nothing, the
    // parse failed for another reason, such as a missing value, and Qt's own text is used.
    if (const std::optional<QString> unknown =
            unknownOption(arguments, options, optionsEndAtPositional)) {
        const bool takesFile = subcommand && *subcommand != Action::Download;
        const bool mayBeFile = !unknown->startsWith(QLatin1String("--"));
        // Both texts go in with one arg() call, which fills the two places at once, so a "%2"
        // typed by the user stays as it is.
        return usageError(QStringLiteral("unknown option %1%2")
                              .arg(*unknown, takesFile && mayBeFile
                                                 ? QStringLiteral("; use -- before a file name "
                                                                  "that begins with -")
                                                 : QString()),
                          subcommand);
    }
    return usageError(trimmedMessage(parser.errorText()), subcommand);
}

// "1", "2" or a device; any other plain number is a mistake, not a device name.
std::optional<QString> checkedPort(const QString& port) {
    // nullopt means refused, and the caller words the error.
    if (port.isEmpty()) {
        return std::nullopt;
    }
    bool isNumber = false;
    const int number = port.toInt(&isNumber);
    if (isNumber && number != 1 && number != 2) {
        return std::nullopt;
    }
    // A number is written out afresh, so "02" becomes "2", while a name such as "/dev/ttyUSB0"
    // passes unchanged. "0" and "3" have already been refused.
    return isNumber ? QString::number(number) : port;
}

// Accepts plain decimal digits from 0 to datafile::kPriceMax and gives nullopt for everything
// else, including an empty text and a number too large for long long.
std::optional<long long> checkedPrice(const QString& text) {
    for (const QChar c : text) {
        // isDigit also accepts the digits of other scripts, so the second test narrows it to '0'
        // to '9'. Signs and spaces, which toLongLong would let through, stop here too, and that is
        // why no lower bound is tested below.
        if (!c.isDigit() || c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const long long price = text.toLongLong(&ok);
    if (!ok || text.isEmpty() || price > datafile::kPriceMax) {
        return std::nullopt;
    }
    return price;
}

// Whether an option was given, asked also of options that this subcommand does not take.
bool given(const QCommandLineParser& parser, const QCommandLineOption& option) {
    // optionNames holds the names the parser found, so it can be asked about an option that was
    // never added, where isSet would print a warning. Comparing with each of the option's names
    // finds it whichever one was typed.
    const QStringList found = parser.optionNames();
    const QStringList names = option.names();
    return std::any_of(names.begin(), names.end(),
                       [&found](const QString& name) { return found.contains(name); });
}

// --archive and --logger, where a subcommand takes them.
std::optional<UsageError> takeArchiveOptions(const QCommandLineParser& parser, Action action,
                                             Command& command) {
    if (given(parser, kArchive)) {
        command.archive = parser.value(kArchive);
        if (command.archive.isEmpty()) {
            return usageError(QStringLiteral("--archive needs an archive file"), action);
        }
    }
    if (given(parser, kLogger)) {
        // Trimmed before the test, so a name made only of spaces is refused like an empty one.
        command.logger = parser.value(kLogger).trimmed();
        command.loggerNamed = true;
        if (command.logger->isEmpty()) {
            return usageError(QStringLiteral("--logger needs a logger's name"), action);
        }
    }
    return std::nullopt;
}

// --limits L, where a subcommand takes it.
std::optional<UsageError> takeLimits(const QCommandLineParser& parser, Action action,
                                     Command& command) {
    // Without the option, command.limits keeps the value it came with.
    if (!given(parser, kLimits)) {
        return std::nullopt;
    }
    std::string why;
    const std::optional<voltage::Limits> limits =
        voltage::parseLimits(parser.value(kLimits).toStdString(), why);
    if (!limits) {
        return usageError(QStringLiteral("--limits '%1': %2")
                              .arg(parser.value(kLimits), QString::fromStdString(why)),
                          action);
    }
    command.limits = *limits;
    return std::nullopt;
}

// The options each subcommand takes besides --help.
QList<QCommandLineOption> subcommandOptions(Action action) {
    // The same list sets up the parser and feeds unknownOption, so an option added here is known
    // to both. Reading its value is a separate step in the take functions. Export has no case and
    // gets only the help option.
    switch (action) {
        case Action::Download:
            return {kHelp, kPort, kWorkingFolder, kArchive, kLogger, kNoArchive};
        case Action::Csv:
            return {kHelp, kOutput};
        case Action::Summary:
            return {kHelp, kJson, kPrice, kCurrency, kTariff, kTariffC2};
        case Action::Voltage:
            return {kHelp, kJson, kLimits};
        default:
            return {kHelp};
    }
}

// download: no file; the port, the working folder and the archive.
std::optional<UsageError> takeDownloadOptions(const QCommandLineParser& parser, Command& command) {
    const Action action = Action::Download;
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        return usageError(QStringLiteral("download takes no file: '%1'").arg(positional[0]),
                          action);
    }
    // An option that is not given leaves its field untouched, here and below.
    if (parser.isSet(kPort)) {
        const std::optional<QString> port = checkedPort(parser.value(kPort));
        if (!port) {
            return usageError(QStringLiteral("--port takes 1, 2 or a serial device, not '%1'")
                                  .arg(parser.value(kPort)),
                              action);
        }
        command.port = *port;
    }
    if (parser.isSet(kWorkingFolder)) {
        // Replaces a folder given before the subcommand: `--working-folder a download
        // --working-folder b` ends with "b".
        command.workingFolder = parser.value(kWorkingFolder);
        if (command.workingFolder.isEmpty()) {
            return usageError(QStringLiteral("--working-folder needs a folder"), action);
        }
    }
    if (const auto error = takeArchiveOptions(parser, action, command)) {
        return error;
    }
    command.noArchive = given(parser, kNoArchive);
    return std::nullopt;
}

// The one data file of export, csv, summary and voltage.
std::optional<UsageError> takeDataFile(const QCommandLineParser& parser, Action action,
                                       Command& command) {
    const QStringList positional = parser.positionalArguments();
    // Anything but exactly one file is an error: `csv a b` gives "csv takes one data file, not 2".
    if (positional.size() != 1) {
        return usageError(positional.isEmpty()
                              ? QStringLiteral("%1 needs a data file").arg(subcommandName(action))
                              : QStringLiteral("%1 takes one data file, not %2")
                                    .arg(subcommandName(action))
                                    .arg(positional.size()),
                          action);
    }
    command.file = positional[0];
    // An empty argument still counts as one positional, so it passes the count above and needs its
    // own test.
    if (command.file.isEmpty()) {
        return usageError(QStringLiteral("the data file's name is empty"), action);
    }
    return std::nullopt;
}

// csv -o OUT.
std::optional<UsageError> takeOutput(const QCommandLineParser& parser, Action action,
                                     Command& command) {
    if (parser.isSet(kOutput)) {
        // A "-" is stored as typed; nothing here turns it into a stream.
        command.output = parser.value(kOutput);
        if (command.output.isEmpty()) {
            return usageError(QStringLiteral("-o needs a file name, or - for standard output"),
                              action);
        }
    }
    return std::nullopt;
}

// summary: --json, --price, --currency and --tariff.
std::optional<UsageError> takeSummaryOptions(const QCommandLineParser& parser, Command& command) {
    const Action action = Action::Summary;
    command.json = parser.isSet(kJson);
    if (parser.isSet(kPrice)) {
        // checkedPrice gives nullopt for a bad text, so after this line an empty price can only
        // mean a refusal. Without --price the field is not touched.
        command.price = checkedPrice(parser.value(kPrice));
        if (!command.price) {
            // The limit is filled in before the user's text. In a chain of arg() calls the other
            // order would let a "%1" typed by the user be replaced by the number.
            return usageError(
                QStringLiteral("--price takes a whole number of hundredths of the minor unit, "
                               "0 to %1, not '%2'")
                    .arg(datafile::kPriceMax)
                    .arg(parser.value(kPrice)),
                action);
        }
    }
    if (parser.isSet(kCurrency)) {
        // Taken as typed, with no check at this point.
        command.currency = parser.value(kCurrency);
    }
    return takeTariffs(parser, action, command);
}

// The options of a subcommand that works on one data file.
std::optional<UsageError> takeFileOptions(const QCommandLineParser& parser, Action action,
                                          Command& command) {
    // The file comes first, so `summary --price x` complains of the missing data file, not of the
    // price.
    if (const auto error = takeDataFile(parser, action, command)) {
        return error;
    }
    switch (action) {
        case Action::Csv:
            return takeOutput(parser, action, command);
        case Action::Summary:
            return takeSummaryOptions(parser, command);
        case Action::Voltage:
            command.json = parser.isSet(kJson);
            return takeLimits(parser, action, command);
        default:
            return std::nullopt;
    }
}

// The subcommand's own options over the arguments that follow its name.
Parsed parseSubcommand(Action action, const QStringList& arguments, Command command) {
    // `command` arrives with what parseCommandLine already read, and the take functions add to
    // that copy.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QList<QCommandLineOption> options = subcommandOptions(action);
    parser.addOptions(options);
    // parse() skips its first element as the program's name, so one is put in front; without it
    // the first real argument would be lost. Unlike process(), it reports failure by its result
    // and does not end the program.
    if (!parser.parse(QStringList{QStringLiteral("tessaran")} + arguments)) {
        // false because a subcommand's options may also follow its file, as in `csv a.dat -o
        // b.csv`.
        return parseFailure(parser, arguments, options, false, action);
    }
    // Asked before any other check, so `csv --help` works without a data file. An unknown option
    // still wins, since the parse has failed by then.
    if (parser.isSet(kHelp)) {
        return Command{.action = Action::ShowHelp, .helpTopic = action};
    }
    command.action = action;
    const std::optional<UsageError> error = action == Action::Download
                                                ? takeDownloadOptions(parser, command)
                                                : takeFileOptions(parser, action, command);
    if (error) {
        return *error;
    }
    return command;
}

// A word that is no subcommand opens the window on a file when it reads as one: it names a
// folder or has an extension, as data files do. Any other word is a mistyped subcommand.
bool looksLikeAFile(const QString& word) {
    // Asked only after the subcommand table has failed to match, so "export" is the subcommand and
    // "./export" a file.
    return word.contains(QLatin1Char('/')) || word.contains(QLatin1Char('.'));
}

// "help" and "help SUBCOMMAND".
Parsed parseHelp(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        return Command{.action = Action::ShowHelp};
    }
    // The one two-word topic, which has to be tried before the general limit of one argument
    // below.
    if (arguments.size() == 2 && arguments[0] == QLatin1String("archive")) {
        for (const SubcommandName& entry : kArchiveVerbs) {
            if (arguments[1] == QLatin1String(entry.name)) {
                return Command{.action = Action::ShowHelp, .helpTopic = entry.action};
            }
        }
        return usageError(QStringLiteral("archive has no '%1'").arg(arguments[1]));
    }
    if (arguments.size() > 1) {
        return usageError(QStringLiteral("help explains one subcommand at a time"));
    }
    // `help help` gives the general help. It needs its own test because "help" is not in the table
    // and would be refused as unknown.
    if (arguments[0] == QLatin1String("help")) {
        return Command{.action = Action::ShowHelp};
    }
    const std::optional<Action> topic = subcommandNamed(arguments[0]);
    if (!topic) {
        return usageError(QStringLiteral("no subcommand '%1'").arg(arguments[0]));
    }
    return Command{.action = Action::ShowHelp, .helpTopic = topic};
}

}  // namespace parts

using namespace parts;

// Archive verbs come back with their parent word in front, the way they are typed. An action in
// neither table gives an empty string.
QString subcommandName(Action action) {
    for (const SubcommandName& entry : kArchiveVerbs) {
        if (entry.action == action) {
            return QStringLiteral("archive ") + QLatin1String(entry.name);
        }
    }
    for (const SubcommandName& entry : kSubcommands) {
        if (entry.action == action) {
            return QLatin1String(entry.name);
        }
    }
    return {};
}

// The order of the checks decides what wins: a failed parse, an empty working folder, --help,
// --version, and only then the word that names what to do.
Parsed parseCommandLine(const QStringList& arguments) {
    // The program's own options come before any subcommand; what follows the subcommand's
    // name is the subcommand's.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Stops option parsing at the first plain word, so in `csv -o out.csv a.dat` the "-o" is kept
    // in the positional list for the subcommand's parser and not refused here. parseFailure gets
    // true below to stop at the same place.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QList<QCommandLineOption> options{kHelp, kVersionOption, kWorkingFolder, kFromMenu};
    parser.addOptions(options);
    if (!parser.parse(QStringList{QStringLiteral("tessaran")} + arguments)) {
        return parseFailure(parser, arguments, options, true);
    }

    Command command;
    command.fromMenu = parser.isSet(kFromMenu);
    if (parser.isSet(kWorkingFolder)) {
        command.workingFolder = parser.value(kWorkingFolder);
        if (command.workingFolder.isEmpty()) {
            return usageError(QStringLiteral("--working-folder needs a folder"));
        }
    }

    // takeFirst works on a copy, so the parser's own list still holds the name when it is asked
    // again below.
    QStringList rest = parser.positionalArguments();
    const QString name = rest.isEmpty() ? QString() : rest.takeFirst();
    const std::optional<Action> subcommand = subcommandNamed(name);
    if (parser.isSet(kHelp)) {
        // With `--help export` the topic is export. A word that is no subcommand leaves the topic
        // empty and is not reported.
        return Command{.action = Action::ShowHelp, .helpTopic = subcommand};
    }
    if (parser.isSet(kVersionOption)) {
        return Command{.action = Action::ShowVersion};
    }
    // Tells an empty word from no word at all: `tessaran ''` has one positional, so it is an error
    // and does not open the window.
    if (name.isEmpty() && !parser.positionalArguments().isEmpty()) {
        return usageError(QStringLiteral("no subcommand ''"));
    }
    if (name.isEmpty()) {
        return command;  // the window
    }
    if (name == QLatin1String("help")) {
        if (command.fromMenu || !command.workingFolder.isEmpty()) {
            return usageError(QStringLiteral("help takes no working folder"));
        }
        return parseHelp(rest);
    }
    if (!subcommand && looksLikeAFile(name)) {
        // A data file for the window (as a file manager's "Open with" gives it).
        if (!rest.isEmpty()) {
            // The name has been taken out of `rest`, hence the added 1: three files leave two in
            // `rest` and the message says 3.
            return usageError(
                QStringLiteral("the window opens one data file, not %1").arg(rest.size() + 1));
        }
        command.file = name;
        return command;
    }
    if (!subcommand) {
        return usageError(QStringLiteral("no subcommand '%1'").arg(name));
    }
    // An empty folder was refused above, so a folder that is not empty means the option was given.
    // This must stay below the !subcommand test, because it dereferences the optional.
    if (*subcommand != Action::Download && (command.fromMenu || !command.workingFolder.isEmpty())) {
        return usageError(
            QStringLiteral("%1 works on the file it is given and takes no working folder")
                .arg(name),
            subcommand);
    }
    // Archive has a second word of its own, so it leaves here before the one-level parsing below.
    if (*subcommand == Action::Archive) {
        return parseArchive(rest, command);
    }
    return parseSubcommand(*subcommand, rest, command);
}

std::string versionText() {
    // Starting from a std::string makes each + a concatenation and not pointer arithmetic on
    // literals.
    return std::string("tessaran ") + kVersion + "\n";
}

// Works on UTF-8 bytes and puts one '?' for each control character: those below 0x20, 0x7f, and
// U+0080 to U+009F, which take two bytes. Other bytes are copied, so accented letters survive, and
// the result is never longer than the input.
std::string oneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F are encoded as C2 80 to C2 9F, and the mask 0xE0 picks out just that
        // range of second bytes. C2 A0, the no-break space, gives 0xA0 and is kept. The length
        // test keeps a C2 at the very end from reading past the text.
        const bool c1 = b == 0xC2 && i + 1 < text.size() &&
                        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c1) {
            // Steps over the second byte, so the pair becomes a single '?' and no stray byte is
            // left to spoil the UTF-8.
            ++i;
        }
        line += b < 0x20 || b == 0x7f || c1 ? '?' : text[i];
    }
    return line;
}

}  // namespace tessaran::cli
