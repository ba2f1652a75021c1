// tessaran csv FILE [-o OUT]: the records with clock times, for spreadsheets and scripts.

#include "cli/DataInput.h"
#include "cli/OutputPaths.h"
#include "cli/Subcommands.h"
#include "datafile/ClockTime.h"
#include "export/CsvExport.h"
#include "platform/Files.h"
#include "platform/LocalPath.h"
#include "platform/RunTimeError.h"

namespace tessaran::cli {

int runCsv(const Command& command, Streams& streams) {
    const LoadedFile loaded = loadDataFile(command.file, datafile::LineForm::Edited);
    const datafile::ClockTime clock =
        datafile::ClockTime::of(clockNameOf(command.file), loaded.dataLine);

    if (command.output == QLatin1String("-")) {
        writeCsv(loaded.dataLine, clock, [&streams](std::string_view bytes) {
            // A reader gone away stops the rows, however many are left.
            if (!streams.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
                throw OutputFailed{};
            }
        });
        streams.out.flush();
        return status::Success;
    }

    const QString outputPath = command.output.isEmpty() ? csvPathOf(command.file) : command.output;
    if (files::sameFile(LocalPath{outputPath}, LocalPath{command.file})) {
        throw Failure(status::Usage,
                      fileMessage(outputPath, "the CSV would replace the data file it is made of"));
    }
    // The CSV goes to a temporary file piece by piece and is then put in place, so a failed
    // write leaves any earlier CSV of that name as it was, and a long record's CSV is never
    // held whole. An OUT that is a device or a FIFO is written where it is.
    const auto target = command.output.isEmpty() ? files::AtomicWriter::Target::ProgramFile
                                                 : files::AtomicWriter::Target::UserNamed;
    bool inPlace = false;
    try {
        files::AtomicWriter file(LocalPath{outputPath}, target);
        writeCsv(loaded.dataLine, clock, [&file](std::string_view piece) { file.write(piece); });
        file.commit();
        inPlace = file.inPlace();
    } catch (const RunTimeError& error) {
        throw Failure(status::FileFailed, fileMessage(outputPath, error.description()));
    }
    // A device or a FIFO took the rows (/dev/stdout among them): no file to name.
    if (!inPlace) {
        streams.out << shownText(outputPath) << '\n';
    }
    return status::Success;
}

}  // namespace tessaran::cli
