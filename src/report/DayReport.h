#pragma once
// The texts of the day-by-day report of a loaded data file: its header, the bars of its chart,
// its day table with the whole-record total and the table as tab-separated text. No widgets;
// texts are Windows-1252 bytes, as the rest of the program keeps them.
//
// Every figure comes from display::summarize, so the total row is the main window's
// whole-record figures and each day row what the command line's summary prints; the records
// of an archive stretch cost each its own download's price, as the main window costs them.

#include <QDate>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datafile/ClockTime.h"
#include "datafile/Records.h"
#include "display/CalendarBars.h"
#include "display/Summary.h"
#include "energy/OwnPrices.h"

namespace tessaran::report {

// The loaded file as the main window holds it.
struct ReportInput {
    std::string path;  // the data file's path: its name may carry the download moment
    std::string name;  // the name the report shows
    const datafile::Records* records = nullptr;  // the loaded records; never null
    // The clock time of the records as the graphs read it; none: by the path's name.
    const datafile::ClockTime* clock = nullptr;
    long long price = 0;  // per kWh, hundredths of the minor unit
    std::string symbol;   // the main window's currency symbol
    // Each record's own price (an archive stretch joins downloads made at several prices), as
    // the main window costs them; none or empty: every record at `price`.
    const energy::PriceRuns* prices = nullptr;

    // The prices the records are costed at.
    energy::PriceRuns recordPrices() const;
};

// The figures of `input`'s records, each costed at its own price.
display::Summary summaryOf(const ReportInput& input);

struct HeaderLine {
    std::string label;
    std::string value;
};

// One bar pair of the chart: a day, or a week or a month of a long record.
struct ChartDay {
    std::string label;            // "07 Jun", "2026 W43", "Oct 2026", or "Day 1" without clock time
    std::array<double, 2> kWh{};  // channel 1, channel 2
    bool partial = false;
    std::string toolTip;
    std::optional<QDate> date;  // its (first) day, where the records have clock time
    std::array<long long, 2> wattHours{};
    std::array<long long, 2> cost{};  // hundredths of the minor unit
    // With tariffs: for each of DayReport::tariff's tariffs, both channels' kWh in each of its
    // bands; and the kWh of no clock time, which no band prices.
    std::vector<std::vector<double>> tariffKWh;
    double undatedKWh = 0.0;
};

// The report under tariffs: the chart stacks each day's energy by band, a bar a tariff, and a
// table of their own gives each day's kWh in each band and its cost under each beside the cost
// at the logger's price.
struct PricedTariff {
    std::string name;                // channel 2's own tariff named beside, as the costs are
    std::vector<std::string> bands;  // every band of the days, as they first come
};

struct TariffLines {
    std::vector<PricedTariff> tariffs;
    std::string comparison;  // of the tariffs, or of the one with the logger's price
    // A row a day, as the report's, then the total: the bands' kWh of each tariff, the cost
    // at the logger's price and under each tariff.
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // The same with the bands as rows, for tariffs of more bands than a row can hold: each
    // day's row of its kWh and costs, then a row for each band; last the bands of the whole
    // record and the total.
    std::vector<std::string> bandColumns;
    std::vector<std::vector<std::string>> bandRows;

    // "Day and night", "Flat and Economy 7", "A, B and C".
    std::string names() const;
};

struct DayReport {
    std::vector<HeaderLine> header;
    std::string priceText;  // "£0.15:00 per kWh"
    std::vector<ChartDay> chart;
    display::BarSpan chartSpan = display::BarSpan::Day;  // what a bar of the chart holds
    bool allDated = false;  // every day has a date: the chart's axis reads dates
    std::vector<std::string> columns;
    // One row a day, oldest first, then the total row of the whole record.
    std::vector<std::vector<std::string>> rows;
    // Beside rows: each channel's cost in hundredths of the minor unit, which the copied table
    // writes as plain numbers.
    std::vector<std::array<long long, 2>> costs;
    std::string symbol;             // the currency symbol of the costs
    std::vector<bool> partialRows;  // beside rows; the total row is never partial
    std::optional<TariffLines> tariff;

    std::size_t totalRow() const { return rows.size() - 1; }
};

inline constexpr const char* kNotADownloadName = "not a download name";
inline constexpr const char* kFromTheArchive = "several downloads, merged in the archive";
inline constexpr const char* kPartialMark = " (partial)";
inline constexpr const char* kTotalLabel = "Whole record";
// The columns of channel 1's and channel 2's cost.
inline constexpr std::array<std::size_t, 2> kCostColumns{3, 7};

DayReport buildReport(const ReportInput& input);

// Keeps the chart readable at any length: more than display::kMostBars days are drawn a bar a
// week, more weeks a bar a month, whatever a tariff stacked in them summed; the table keeps its
// days. Days without clock time go seven, or thirty, to a bar. Call it last.
void fitChart(DayReport& report);

// The PDF's suggested path: beside the data file, ".pdf" in place of its extension.
QString pdfPathBeside(const QString& dataFile);

// The columns and rows, one line each, cells split by tabs: a spreadsheet pastes it as cells.
// Each cost is a plain decimal number of the major unit, the currency in its column's title.
std::string tabSeparated(const DayReport& report);

}  // namespace tessaran::report
