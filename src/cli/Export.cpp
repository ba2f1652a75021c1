// tessaran export FILE: the spreadsheet copy, as the window's Excel Format button writes it.

#include "cli/DataInput.h"
#include "cli/OutputPaths.h"
#include "cli/Subcommands.h"
#include "export/SpreadsheetExport.h"
#include "platform/Files.h"
#include "platform/LocalPath.h"
#include "platform/RunTimeError.h"

namespace tessaran::cli {

int runExport(const Command& command, Streams& streams) {
    // The copy takes the third line, whatever it holds; a shorter file has none.
    std::size_t count = 0;
    std::string third;
    forEachTextLine(command.file, [&](std::string&& line) {
        if (count++ == 2) {
            third = std::move(line);
        }
    });
    if (count < 3) {
        throw Failure(status::FileFailed,
                      fileMessage(command.file, errorDescription(err::PastEndOfFile)));
    }
    const QString outputPath = exportPathOf(command.file);
    try {
        files::AtomicWriter file(LocalPath{outputPath});
        writeExport(third, [&file](std::string_view piece) { file.write(piece); });
        file.commit();
    } catch (const RunTimeError& error) {
        throw Failure(status::FileFailed, fileMessage(outputPath, error.description()));
    }
    streams.out << shownText(outputPath) << '\n';
    return status::Success;
}

}  // namespace tessaran::cli
