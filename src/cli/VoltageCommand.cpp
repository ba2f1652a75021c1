// tessaran voltage FILE: the mains voltage of a data file against the supply's limits.

#include "cli/DataInput.h"
#include "cli/OutputPaths.h"
#include "cli/Subcommands.h"
#include "cli/VoltageOutput.h"
#include "datafile/ClockTime.h"
#include "platform/LocalPath.h"

namespace tessaran::cli {

int runVoltage(const Command& command, Streams& streams) {
    LoadedFile loaded = loadDataFile(command.file, datafile::LineForm::Edited);
    const datafile::Records records(loaded.dataLine);
    std::string().swap(loaded.dataLine);  // the report reads the records alone
    if (records.empty()) {
        throw Failure(status::FileFailed, fileMessage(command.file, "holds no records"));
    }
    const datafile::ClockTime clock = datafile::ClockTime::of(clockNameOf(command.file), records);
    const voltage::VoltageReport report = voltage::analyse(records, clock, command.limits);
    const std::string file = shownText(command.file);
    streams.out << (command.json ? voltageJson(report, "file", file)
                                 : voltageText(report, "File", file));
    return status::Success;
}

}  // namespace tessaran::cli
