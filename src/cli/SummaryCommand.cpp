// tessaran summary FILE: the figures of the whole record and of each day, and under tariffs.

#include "cli/DataInput.h"
#include "cli/OutputPaths.h"
#include "cli/Subcommands.h"
#include "cli/SummaryOutput.h"
#include "datafile/ClockTime.h"
#include "persist/Settings.h"
#include "platform/LocalPath.h"
#include "platform/Text.h"

namespace tessaran::cli {

int runSummary(const Command& command, Streams& streams) {
    // Both tariff options are read before the data file, so a refused tariff ends the command with
    // the usage status before any record is loaded.
    const std::vector<tariff::Tariff> tariffs = readTariffFiles(command.tariffs);
    const std::optional<tariff::Tariff> channel2 = readChannel2Tariff(command.tariffC2);
    LoadedFile loaded = loadDataFile(command.file, datafile::LineForm::Edited);
    const datafile::Records records(loaded.dataLine);
    // Swapping with an empty temporary gives up the text's memory here, where clear() could keep
    // the capacity.
    std::string().swap(loaded.dataLine);  // the figures read the records alone
    // Tested before the clock and the figures are made, so both get at least one record.
    if (records.empty()) {
        throw Failure(status::FileFailed, fileMessage(command.file, "holds no records"));
    }
    const datafile::ClockTime clock = datafile::ClockTime::of(clockNameOf(command.file), records);
    // A price in the command replaces the file's own; the summary and the undated minutes under
    // each tariff then use the same one.
    const long long price = command.price.value_or(loaded.price);
    const display::Summary summary = display::summarize(records, price, clock);
    const std::vector<tariff::TariffCost> costs =
        costsUnder(tariffs, records, clock, energy::OnePrice(price), channel2);
    const SummaryLabels labels{
        shownText(command.file),
        command.currency ? command.currency->toStdString() : utf8(persist::kDefaultCurrencySymbol)};
    if (command.json) {
        writeSummaryJson(streams.out, summary, labels, costs);
    } else {
        writeSummaryText(streams.out, summary, labels);
        // Adds nothing when no tariff was given.
        streams.out << tariffsText(labels, costs);
    }
    return status::Success;
}

}  // namespace tessaran::cli
