#include "history/ArchiveFigures.h"

#include <optional>

#include "energy/Energy.h"

namespace tessaran::history {

namespace {

// The cost of a run's records, each run of one price at that price. A day that a restart split
// is cut once where one price goes on across its parts.
std::array<long long, 2> costAtOwnPrices(const archive::Stretch& stretch,
                                         const datafile::Records& records,
                                         const std::vector<display::RecordSpan>& parts) {
    std::array<long long, 2> cost{0, 0};
    energy::ChannelTotals hundredths;
    std::optional<long long> price;
    const auto settle = [&] {
        if (price) {
            cost[0] += energy::ChannelCost(energy::EnergyFigure(hundredths.S1 / 100.0), *price);
            cost[1] += energy::ChannelCost(energy::EnergyFigure(hundredths.S2 / 100.0), *price);
        }
        hundredths = {};
    };
    for (const display::RecordSpan& part : parts) {
        const std::size_t end = part.first + part.count;
        for (std::size_t run = part.first; run < end;) {
            const long long runPrice = stretch.records[run].price;
            std::size_t last = run;
            while (last + 1 < end && stretch.records[last + 1].price == runPrice) {
                ++last;
            }
            if (price != runPrice) {
                settle();
                price = runPrice;
            }
            const energy::ChannelTotals sums = energy::ChannelHundredths(records, run, last);
            hundredths.S1 += sums.S1;
            hundredths.S2 += sums.S2;
            run = last + 1;
        }
    }
    settle();
    return cost;
}

void reprice(display::RunFigures& run, const archive::Stretch& stretch,
             const datafile::Records& records) {
    if (run.count == 0) {
        return;
    }
    const auto cost = costAtOwnPrices(stretch, records, run.parts);
    run.channels[0].cost = cost[0];
    run.channels[1].cost = cost[1];
}

}  // namespace

display::Summary summarizeStretch(const archive::Stretch& stretch) {
    const datafile::Records records = stretch.fieldRecords();
    const long long price = stretch.records.empty() ? 0 : stretch.records.back().price;
    display::Summary summary = display::summarize(records, price, stretch.clock());
    reprice(summary.whole, stretch, records);
    for (display::DayFigures& day : summary.days) {
        reprice(day, stretch, records);
    }
    return summary;
}

}  // namespace tessaran::history
