/*
 * Builds one kind of summary by two routes: from the records of a stretch, or from stored day
 * pieces without reading any record. The second route finds the span of pieces to cover, joins
 * their times into a clock, adds every piece to the whole's sums and readings, and then groups the
 * same pieces into day rows. Pieces give their places in the numbering of the full list, so each
 * step subtracts the first covered piece's place to count from 0. The pieces have to come in
 * rising order of place, since joining parts, prices and clock runs looks only at the neighbour
 * before.
 */
#include "history/ArchiveFigures.h"

#include <algorithm>
#include <map>
#include <optional>

#include "energy/Energy.h"
#include "energy/OwnPrices.h"
#include "history/HistoryStretch.h"

namespace tessaran::history {

// The newest record's price, or 0 for an empty stretch, goes into the summary first; the costs at
// each record's own price are then worked out on that same summary, so the order of the two calls
// matters.
display::Summary summarizeStretch(const archive::Stretch& stretch) {
    const datafile::Records records = stretch.fieldRecords();
    const long long price = stretch.records.empty() ? 0 : stretch.records.back().price;
    display::Summary summary = display::summarize(records, price, stretch.clock());
    display::costAtOwnPrices(summary, records, recordPrices(stretch));
    return summary;
}

}  // namespace tessaran::history

namespace tessaran::history {

namespace {

using archive::DayPiece;

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::size_t kBlockRecords = 1440;

// What a run of pieces adds up to, costed as their records are (energy::PricedEnergy).
struct PieceSums {
    energy::PricedEnergy energy;

    void add(const DayPiece& piece) {
        // Whole hundredths of a watt-minute: exact in a double far past any logger's years.
        energy.add(piece.price, {static_cast<double>(piece.hundredths[0]),
                                 static_cast<double>(piece.hundredths[1])});
    }
    void setFigures(display::RunFigures& run) const {
        const std::array<long long, 2> wattHours = energy.wattHours();
        const std::array<long long, 2> cost = energy.cost();
        for (std::size_t c = 0; c < 2; ++c) {
            run.channels[c].wattHours = wattHours[c];
            run.channels[c].cost = cost[c];
        }
    }
};

// The earliest highest currents and extreme volts of pieces, at their places in the stretch.
struct PieceReadings {
    std::optional<std::array<DayPiece::Reading, 4>> best;  // amps 1, amps 2, low, high volts
    // Places counted from the start of the stretch, in the same order as `best`.
    std::array<std::size_t, 4> at{};

    // The comparisons are strict, so of equal readings the earliest stays. With origin 1000, a
    // reading at 15 in a piece that starts at 2440 is put at 1455.
    void add(const DayPiece& piece, std::size_t origin) {
        const std::array<DayPiece::Reading, 4> readings{piece.peakAmps[0], piece.peakAmps[1],
                                                        piece.lowVolts, piece.highVolts};
        const bool firstPiece = !best;
        if (firstPiece) {
            best = readings;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            const bool lower = k == 2;
            // The first piece has just been copied into `best` and would never beat itself; the
            // flag makes its places get stored too.
            if (firstPiece || (lower ? readings[k].value < (*best)[k].value
                                     : readings[k].value > (*best)[k].value)) {
                (*best)[k] = readings[k];
                at[k] = piece.first - origin + readings[k].at;
            }
        }
    }
    // Needs at least one piece added before, as `best` is read without a check.
    void setReadings(display::RunFigures& run, const datafile::ClockTime& clock) const {
        const auto reading = [&](std::size_t k) {
            return display::Reading{static_cast<double>((*best)[k].value), at[k], clock.at(at[k])};
        };
        run.channels[0].peakAmps = reading(0);
        run.channels[1].peakAmps = reading(1);
        run.lowVolts = reading(2);
        run.highVolts = reading(3);
    }
};

// A row of the days being made.
struct DayMade {
    display::DayFigures figures;
    PieceSums sums;
    PieceReadings readings;
    // Tells one undated block from the next; dated rows are found by their date instead.
    std::size_t blockFirst = 0;
};

// A piece that begins where the last part ends lengthens it: 600 records at 0 and then 840 at 600
// give one part of 1440. Otherwise a new part begins, so a day may have several.
void addPart(display::RunFigures& run, std::size_t first, std::size_t count) {
    if (!run.parts.empty() && run.parts.back().first + run.parts.back().count == first) {
        run.parts.back().count += count;
    } else {
        run.parts.push_back({first, count});
    }
    run.count += count;
}

// Makes the dated runs of pieces `begin` up to but not including `end`, which must hold at least
// one piece. Undated pieces give no run but still count in the total length, so their records stay
// without a time.
datafile::ClockTime clockOf(const std::vector<DayPiece>& pieces, std::size_t begin,
                            std::size_t end) {
    const std::size_t origin = pieces[begin].first;
    std::vector<datafile::DatedRun> runs;
    for (std::size_t p = begin; p < end; ++p) {
        const DayPiece& piece = pieces[p];
        if (!piece.date) {
            continue;
        }
        const std::size_t first = piece.first - origin;
        if (!runs.empty()) {
            datafile::DatedRun& last = runs.back();
            // Both place and time must carry on. A gap in place means an undated piece lies
            // between, and a gap in time means the clock jumped; either one starts a new run.
            if (last.first + last.count == first &&
                last.firstMSecs + static_cast<qint64>(last.count) * kMinuteMs == piece.firstMs) {
                last.count += piece.count;
                continue;
            }
        }
        runs.push_back({first, piece.count, piece.firstMs});
    }
    return datafile::ClockTime::ofRuns(pieces[end - 1].end() - origin, std::move(runs));
}

std::vector<display::DayFigures> daysOf(const std::vector<DayPiece>& pieces, std::size_t begin,
                                        std::size_t end, const datafile::ClockTime& clock) {
    const std::size_t origin = pieces[begin].first;
    std::vector<DayMade> made;
    std::map<QDate, std::size_t> dated;  // a calendar day's row
    for (std::size_t p = begin; p < end; ++p) {
        const DayPiece& piece = pieces[p];
        // One past the last row stands for "a new row" until a fitting row is found.
        std::size_t row = made.size();
        if (piece.date) {
            // emplace leaves a date already present as it is and gives back its row, so pieces of
            // one day are gathered even when others lie between them.
            row = dated.emplace(*piece.date, made.size()).first->second;
        } else if (!made.empty() && !made.back().figures.date &&
                   made.back().blockFirst == piece.blockFirst) {
            row = made.size() - 1;
        }
        if (row == made.size()) {
            made.emplace_back();
            made.back().figures.date = piece.date;
            made.back().blockFirst = piece.blockFirst;
        }
        // Taken only after a row may have been added, because growing the vector would leave an
        // earlier reference dangling.
        DayMade& day = made[row];
        addPart(day.figures, piece.first - origin, piece.count);
        day.sums.add(piece);
        day.readings.add(piece, origin);
    }
    std::vector<display::DayFigures> days;
    days.reserve(made.size());
    for (DayMade& day : made) {
        display::DayFigures& figures = day.figures;
        figures.first = figures.parts.front().first;
        day.sums.setFigures(figures);
        day.readings.setReadings(figures, clock);
        // The length of a dated day in minutes, from one local midnight to the next: 1380 or 1500
        // where the clocks change by an hour, otherwise 1440. A row with fewer records than that
        // is partial.
        const qint64 length =
            figures.date
                ? figures.date->startOfDay().secsTo(figures.date->addDays(1).startOfDay()) / 60
                : static_cast<qint64>(kBlockRecords);
        figures.partial = static_cast<qint64>(figures.count) < length;
        figures.number = static_cast<int>(days.size() + 1);
        days.push_back(std::move(figures));
    }
    return days;
}

}  // namespace

// The span runs from the first to the last dated piece within the limits, a missing limit being
// open. Undated pieces between those two are covered, while undated ones before or after them are
// left out.
display::Summary summarizeTotals(const std::vector<DayPiece>& pieces, std::optional<QDate> from,
                                 std::optional<QDate> to) {
    const auto inRange = [&](const DayPiece& piece) {
        return piece.date && (!from || *piece.date >= *from) && (!to || *piece.date <= *to);
    };
    const auto first = std::find_if(pieces.begin(), pieces.end(), inRange);
    if (first == pieces.end()) {
        return display::summarize(datafile::Records(), 0, datafile::ClockTime());
    }
    const auto last = std::find_if(pieces.rbegin(), pieces.rend(), inRange);
    const auto begin = static_cast<std::size_t>(first - pieces.begin());
    // One past the last match: if the fourth of five pieces is the last in range, this gives 4.
    const auto end = static_cast<std::size_t>(pieces.rend() - last);
    const std::size_t origin = pieces[begin].first;

    display::Summary summary;
    summary.records = pieces[end - 1].end() - origin;
    summary.price = pieces[end - 1].price;
    summary.priceRange = {summary.price, summary.price};
    summary.clock = clockOf(pieces, begin, end);
    PieceSums sums;
    PieceReadings readings;
    for (std::size_t p = begin; p < end; ++p) {
        const DayPiece& piece = pieces[p];
        // The first covered piece opens a session even if its session began before the span, so
        // there is always one to add the count to.
        if (p == begin || piece.startsSession) {
            summary.sessions.push_back({piece.first - origin, 0});
        }
        summary.sessions.back().count += piece.count;
        summary.priceRange = {std::min(summary.priceRange[0], piece.price),
                              std::max(summary.priceRange[1], piece.price)};
        sums.add(piece);
        readings.add(piece, origin);
    }
    display::RunFigures& whole = summary.whole;
    whole.count = summary.records;
    whole.parts = {{0, summary.records}};
    sums.setFigures(whole);
    readings.setReadings(whole, summary.clock);
    summary.days = daysOf(pieces, begin, end, summary.clock);
    return summary;
}

}  // namespace tessaran::history
