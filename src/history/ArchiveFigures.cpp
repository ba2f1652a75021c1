#include "history/ArchiveFigures.h"

#include "energy/Energy.h"

namespace tessaran::history {

namespace {

// The cost of records first to first + count - 1, each run of one price at that price.
std::array<long long, 2> costAtOwnPrices(const archive::Stretch& stretch,
                                         const datafile::Records& records, std::size_t first,
                                         std::size_t count) {
    std::array<long long, 2> cost{0, 0};
    const std::size_t end = first + count;
    for (std::size_t run = first; run < end;) {
        const long long price = stretch.records[run].price;
        std::size_t last = run;
        while (last + 1 < end && stretch.records[last + 1].price == price) {
            ++last;
        }
        const energy::ChannelTotals sums = energy::ChannelSums(records, run, last);
        cost[0] += energy::ChannelCost(energy::EnergyFigure(sums.S1), price);
        cost[1] += energy::ChannelCost(energy::EnergyFigure(sums.S2), price);
        run = last + 1;
    }
    return cost;
}

void reprice(display::RunFigures& run, const archive::Stretch& stretch,
             const datafile::Records& records) {
    if (run.count == 0) {
        return;
    }
    const auto cost = costAtOwnPrices(stretch, records, run.first, run.count);
    run.channels[0].cost = cost[0];
    run.channels[1].cost = cost[1];
}

}  // namespace

display::Summary summarizeStretch(const archive::Stretch& stretch) {
    const datafile::Records records(stretch.dataLine());
    const long long price = stretch.records.empty() ? 0 : stretch.records.back().price;
    display::Summary summary = display::summarize(records, price, stretch.clock());
    reprice(summary.whole, stretch, records);
    for (display::DayFigures& day : summary.days) {
        reprice(day, stretch, records);
    }
    return summary;
}

}  // namespace tessaran::history
