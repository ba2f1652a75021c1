// The command line's arguments: parsed into a command or a usage error, nothing else.
//
// The input is the arguments after the program's name, as bytes (UTF-8 or not), each ended by
// a NUL.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <variant>

#include "Property.h"
#include "cli/CommandLine.h"
#include "datafile/DataFile.h"
#include "platform/LocalPath.h"

using namespace tessaran;
using namespace tessaran::cli;
using fuzz::require;

namespace {

// Turns the fuzzer's bytes into an argument list, parses it and holds the result to the rules for
// a usage error or a command. The entry point splits the input at its NULs, decodes each argument
// and passes the list to parseCommandLine. An error goes to checkUsageError. A command goes to
// checkCommand, which checks its fields against its action, writes it out again with argumentsOf,
// parses that and compares the two with same. The joined arguments serve as the detail of a failed
// check.
std::string joined(const QStringList& arguments) {
    return arguments.join(QStringLiteral(" | ")).toStdString();
}

void checkUsageError(const UsageError& error, const QStringList& arguments) {
    require(!error.message.isEmpty(), "a usage error says what is wrong", joined(arguments));
    for (const QChar c : error.message) {
        // Line feeds, tabs and escape characters are all in this category, so an argument quoted
        // in the message must not bring one in raw.
        require(c.category() != QChar::Other_Control, "a usage error is one line of text",
                error.message.toStdString());
    }
    require(!usageText(error.subcommand).empty(), "a usage error shows a usage");
}

// The arguments that ask for `command` again, each option in its "--name=value" form.
QStringList argumentsOf(const Command& command) {
    QStringList arguments;
    if (command.fromMenu) {
        arguments << QStringLiteral("--from-menu");
    }
    // Download is left out here because its folder is written after the subcommand's name, further
    // down. Writing it in both places would give the option twice.
    if (!command.workingFolder.isEmpty() && command.action != Action::Download) {
        arguments << QStringLiteral("--working-folder=") + command.workingFolder;
    }
    if (command.action == Action::OpenWindow) {
        if (!command.file.isEmpty()) {
            // The "--" ends the options, so a file whose name starts with a dash, such as "-x", is
            // read back as a file.
            arguments << QStringLiteral("--") << command.file;
        }
        return arguments;
    }
    arguments << subcommandName(command.action);
    if (command.action == Action::Download) {
        if (!command.port.isEmpty()) {
            arguments << QStringLiteral("--port=") + command.port;
        }
        if (!command.workingFolder.isEmpty()) {
            arguments << QStringLiteral("--working-folder=") + command.workingFolder;
        }
        return arguments;
    }
    if (!command.output.isEmpty()) {
        arguments << QStringLiteral("--output=") + command.output;
    }
    if (command.json) {
        arguments << QStringLiteral("--json");
    }
    // Tests that a price is present, not that it is above zero: a price of 0 is written as
    // "--price=0" and must come back as 0, not as no price.
    if (command.price) {
        arguments << QStringLiteral("--price=") + QString::number(*command.price);
    }
    if (command.currency) {
        arguments << QStringLiteral("--currency=") + *command.currency;
    }
    arguments << QStringLiteral("--") << command.file;
    return arguments;
}

// Compares field by field, so a new field of Command has to be added both here and in argumentsOf.
// Left out here, its loss in the round trip would go unnoticed.
bool same(const Command& a, const Command& b) {
    return a.action == b.action && a.helpTopic == b.helpTopic &&
           a.workingFolder == b.workingFolder && a.fromMenu == b.fromMenu && a.port == b.port &&
           a.file == b.file && a.output == b.output && a.json == b.json && a.price == b.price &&
           a.currency == b.currency;
}

void checkCommand(const Command& command, const QStringList& arguments) {
    const std::string given = joined(arguments);
    const bool takesFile = command.action == Action::Export || command.action == Action::Csv ||
                           command.action == Action::Summary;
    // Each rule of the form "if A then B" is written as "not A, or B", here and in the checks
    // below.
    require(!takesFile || !command.file.isEmpty(), "a subcommand on a file has one", given);
    require(takesFile || command.action == Action::OpenWindow || command.file.isEmpty(),
            "only the window and the subcommands on a file take one", given);
    require(!command.price || (*command.price >= 0 && *command.price <= datafile::kPriceMax),
            "a price is in range", given);
    require(command.output.isEmpty() || command.action == Action::Csv, "only csv takes -o", given);
    require(command.port.isEmpty() || command.action == Action::Download,
            "only download takes a port", given);
    // toInt clears isNumber when the text is not a whole number, so a port given as a name passes.
    // "2" passes too, and "3" fails.
    bool isNumber = false;
    const int port = command.port.toInt(&isNumber);
    require(!isNumber || port == 1 || port == 2, "a numbered port is 1 or 2", given);
    // Help and version stop here because argumentsOf does not write helpTopic, so their round trip
    // could not compare equal.
    if (command.action == Action::ShowHelp || command.action == Action::ShowVersion) {
        return;
    }
    // The same command typed in its plain form gives the same command.
    const QStringList again = argumentsOf(command);
    const Parsed reparsed = parseCommandLine(again);
    const Command* back = std::get_if<Command>(&reparsed);
    // get_if gives null when the second parse ended in a usage error. The null test comes first so
    // that the comparison has a command to read.
    require(back != nullptr && same(*back, command), "a command parses back from its own form",
            given + "  =>  " + joined(again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList arguments;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // split gives one piece more than there are NULs: "a", NUL, "b", NUL becomes "a", "b" and an
    // empty piece, which is dropped after the loop. Two NULs in a row give an empty argument,
    // which is kept.
    for (const QByteArray& argument : bytes.split('\0')) {
        // As the program takes them: the bytes kept, whatever they are.
        const QString decoded = decodeLocalPath(argument);
        require(encodeLocalPath(decoded) == argument, "an argument's bytes come back as they were",
                argument.toHex().toStdString());
        for (const char c : shownText(decoded)) {
            // The cast matters where char is signed: the bytes of a UTF-8 letter, from 0x80 up,
            // would be negative and fail the comparison.
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
                    "a shown name has no control character", argument.toHex().toStdString());
        }
        arguments << decoded;
    }
    if (bytes.endsWith('\0')) {
        arguments.removeLast();
    }
    const Parsed parsed = parseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        checkUsageError(*error, arguments);
    } else {
        checkCommand(std::get<Command>(parsed), arguments);
    }
    return 0;
}
