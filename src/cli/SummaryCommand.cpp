// tessaran summary FILE: the figures of the whole record and of each day, and under tariffs.

#include "cli/DataInput.h"
#include "cli/OutputPaths.h"
#include "cli/Subcommands.h"
#include "cli/SummaryOutput.h"
#include "datafile/ClockTime.h"
#include "persist/Settings.h"
#include "platform/LocalPath.h"
#include "platform/Text.h"
#include "tariff/Tariff.h"

namespace tessaran::cli {

namespace {

// Every tariff file is read and checked before anything is computed: a refused one is a
// mistake in what was asked, like a bad option.
std::vector<tariff::Tariff> readTariffs(const QStringList& paths) {
    std::vector<tariff::Tariff> tariffs;
    for (const QString& path : paths) {
        try {
            tariffs.push_back(tariff::readTariffFile(path));
        } catch (const tariff::Refusal& refusal) {
            throw Failure(status::Usage, refusal.what());
        }
    }
    return tariffs;
}

}  // namespace

int runSummary(const Command& command, Streams& streams) {
    const std::vector<tariff::Tariff> tariffs = readTariffs(command.tariffs);
    LoadedFile loaded = loadDataFile(command.file);
    const datafile::Records records(loaded.dataLine);
    std::string().swap(loaded.dataLine);  // the figures read the records alone
    if (records.empty()) {
        throw Failure(status::FileFailed, fileMessage(command.file, "holds no records"));
    }
    const datafile::ClockTime clock = datafile::ClockTime::of(clockNameOf(command.file), records);
    const long long price = command.price.value_or(loaded.price);
    const display::Summary summary = display::summarize(records, price, clock);
    std::vector<tariff::TariffCost> costs;
    for (const tariff::Tariff& tariff : tariffs) {
        costs.push_back(tariff::costUnder(tariff, records, clock, price));
    }
    const SummaryLabels labels{
        shownText(command.file),
        command.currency ? command.currency->toStdString() : utf8(persist::kDefaultCurrencySymbol)};
    if (command.json) {
        writeSummaryJson(streams.out, summary, labels, costs);
    } else {
        writeSummaryText(streams.out, summary, labels);
        streams.out << tariffsText(summary, labels, costs);
    }
    return status::Success;
}

}  // namespace tessaran::cli
