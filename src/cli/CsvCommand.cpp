// tessaran csv FILE [-o OUT]: the records with clock times, for spreadsheets and scripts.

#include <QFileInfo>

#include "cli/DataInput.h"
#include "cli/Subcommands.h"
#include "datafile/ClockTime.h"
#include "export/CsvExport.h"
#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::cli {

namespace {

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}

}  // namespace

int runCsv(const Command& command, Streams& streams) {
    const LoadedFile loaded = loadDataFile(command.file);
    const std::string dataPath = toCp1252(command.file);
    const datafile::ClockTime clock = datafile::ClockTime::of(dataPath, loaded.dataLine);

    if (command.output == QLatin1String("-")) {
        writeCsv(loaded.dataLine, clock, [&streams](std::string_view bytes) {
            streams.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        });
        streams.out.flush();
        return status::Success;
    }

    const std::string outputPath =
        command.output.isEmpty() ? csvPath(dataPath) : toCp1252(command.output);
    if (sameFile(files::nativePath(outputPath), files::nativePath(dataPath))) {
        throw Failure(status::Usage,
                      utf8(outputPath) + ": the CSV would replace the data file it is made of");
    }
    // The CSV goes to a temporary file piece by piece and is then put in place, so a failed
    // write leaves any earlier CSV of that name as it was, and a long record's CSV is never
    // held whole.
    try {
        writeCsvFile(outputPath, loaded.dataLine, clock);
    } catch (const RunTimeError& error) {
        throw Failure(status::FileFailed, fileMessage(toQString(outputPath), error.description()));
    }
    streams.out << utf8(outputPath) << '\n';
    return status::Success;
}

}  // namespace tessaran::cli
