// A data file through the loader's computation: the price line, the records, the sums and their
// captions, the cursor readouts, the duration, the record layout and its views, the summary,
// and the two copies for other programs (the spreadsheet copy and the CSV).
//
// The input is the file's bytes; a few numbers taken from its end choose the cursors, the view,
// the sums' range and the file's name.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
#include "datafile/ClockTime.h"
#include "datafile/DataFile.h"
#include "datafile/Records.h"
#include "display/Plot.h"
#include "display/Readouts.h"
#include "display/RecordLayout.h"
#include "display/Summary.h"
#include "energy/Energy.h"
#include "export/CsvExport.h"
#include "export/SpreadsheetExport.h"
#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

using namespace tessaran;
using namespace tessaran::display;
using namespace tessaran::energy;
using datafile::Field;
using fuzz::require;
using fuzz::shown;

namespace {

// Everything an input decides apart from the file's bytes. r0 and r1 are an inclusive range that
// LLVMFuzzerTestOneInput clamps to the records when there are some; with no records they keep raw
// values up to 65535. The cursors and the view are never clamped, so the code under test meets
// positions past the last record and cursors in either order.
struct Choices {
    std::size_t r0 = 0, r1 = 0;
    long long amount = 0;
    std::array<std::size_t, 2> cursors{};
    View view;
    int half = 0, column = 0, notches = 0;
    std::string name;
};

// Equality of the stored bits: 0.0 and -0.0 differ, and a NaN equals the same NaN, both unlike ==.
// The sums and fields are held to this, so a result that is merely close fails.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string at(std::size_t r) {
    return "record " + std::to_string(r);
}

// Reads each field three ways: by valueAt, by the general numericValue rule on the same four
// characters, and from the packed record. All three must agree to the bit.
void checkFields(std::string_view line, const datafile::Records& records) {
    // The order must be that of the Field enumerators, because the index f is also cast to a Field
    // below.
    constexpr std::array<std::size_t, 4> kOffsets{datafile::kFlagOffset, datafile::kVoltsOffset,
                                                  datafile::kAmpsC1Offset, datafile::kAmpsC2Offset};
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t f = 0; f < kOffsets.size(); ++f) {
            // Positions count from 1, as the offsets do, hence the position - 1 wherever the line
            // is cut.
            const std::size_t position = r * datafile::kRecordLength + kOffsets[f];
            const double fast = datafile::valueAt(line, position);
            // The last record may be cut short, so a field can begin past the end of the line. It
            // then counts as 0, and the test also keeps substr from being asked for a start beyond
            // the end, where it throws.
            const double general =
                position > line.size() ? 0.0 : numericValue(line.substr(position - 1, 4));
            if (!sameBits(fast, general)) {
                fuzz::broken("the digit path equals the numeric-value rule",
                             at(r) + " " + shown(line.substr(position - 1, 4)));
            }
            if (!sameBits(records.value(r, static_cast<Field>(f)), fast)) {
                fuzz::broken("a packed record reads back its field exactly", at(r));
            }
        }
    }
}

// A range's extent and start flags, as the drawing reads them from the records' pyramid, are
// what a walk over the range gives; the records read again compare equal.
void checkExtents(std::string_view line, const datafile::Records& records, const Choices& choices) {
    using datafile::Field;
    // Without records r0 and r1 were not clamped, and the walks below would index records that do
    // not exist.
    if (records.empty()) {
        return;
    }
    // Both ends belong to the range: 3 to 5 reads records 3, 4 and 5. A flag counts when it is
    // exactly 1; other values do not.
    bool flag = false;
    for (std::size_t r = choices.r0; r <= choices.r1; ++r) {
        flag = flag || records.startFlag(r) == 1.0;
    }
    require(records.anyFlagOfOne(choices.r0, choices.r1) == flag,
            "a range has a start flag of 1 where one of its records has", at(choices.r0));
    for (const Field field : {Field::Volts, Field::AmpsC1, Field::AmpsC2}) {
        // Both bounds start from the first record and not from 0, or a range holding nothing but
        // positive values would be given a lowest value of 0.
        double low = records.value(choices.r0, field);
        double high = low;
        for (std::size_t r = choices.r0; r <= choices.r1; ++r) {
            low = std::min(low, records.value(r, field));
            high = std::max(high, records.value(r, field));
        }
        const datafile::Extent extent = records.extent(choices.r0, choices.r1, field);
        require(extent.low == low && extent.high == high,
                "a range's extent is its records' lowest and highest", at(choices.r0));
    }
    require(datafile::Records(line) == records, "the records read again equal them");
}

// The digits of a money text are the amount: "1.23:45" is 12345.
long long moneyValue(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else {
            // A minus sign fails here too, so a negative amount cannot pass by losing its sign.
            require(c == ' ' || c == '.' || c == ':', "a money text holds digits, . and :", text);
        }
    }
    return std::stoll(digits);
}

// The thousandths of a kWh text are its watt-hours: "68.284" is 68284.
long long wattHoursOf(const std::string& energy) {
    // Works on the text and not through a double, which could not hold the largest amounts
    // exactly. The part after the point is padded with zeros and cut to three digits: "68.2"
    // becomes "68" and "200", so 68200, and "68" without a point becomes 68000.
    const std::size_t point = energy.find('.');
    const std::string thousandths =
        point == std::string::npos
            ? energy + "000"
            : energy.substr(0, point) + (energy.substr(point + 1) + "000").substr(0, 3);
    return std::stoll(thousandths);
}

// Any amount and any energy, up to the largest whole number, shows as itself.
void checkAmountTexts(long long amount) {
    // Both texts are turned back into a number and compared with the amount they came from, so a
    // digit lost or a separator misplaced in a way that changes the value shows up.
    require(moneyValue(MoneyText(amount)) == amount, "a money text shows its amount",
            MoneyText(amount));
    require(wattHoursOf(EnergyText(amount)) == amount, "a kWh text shows its watt-hours",
            EnergyText(amount));
}

// Follows one channel's sum S to its caption: S to whole watt-hours, those and the price to a
// cost, and both to text. The caption must be put together from exactly these parts.
void checkCaption(double S, long long price) {
    const long long wattHours = EnergyFigure(S);
    require(wattHours >= 0, "energy is never negative", numberText(S));
    const long long cost = ChannelCost(wattHours, price);
    // An upper bound, not the exact cost. The division drops the part kWh and the added price
    // makes up for it: 2500 Wh at 750 may cost at most 2 * 750 + 750 = 2250, where 2.5 times the
    // price is 1875.
    require(cost >= 0 && cost <= wattHours / 1000 * price + price, "cost is price x energy");
    checkAmountTexts(cost);
    checkAmountTexts(wattHours);
    const std::string energy = EnergyText(wattHours);
    // The literal ends right after \xA3 because a hex escape takes in every hex digit that follows
    // it.
    require(ChannelCaption(S, price, "\xA3") == energy + "kWh = \xA3" + MoneyText(cost),
            "a caption is its energy and cost");
}

// The channel sums of records r0 to r1 walked over the line's own fields, in the order and
// units of the program's sums: the oracle they are held to.
ChannelTotals lineSums(std::string_view line, std::size_t r0, std::size_t r1) {
    // The results are compared bit for bit, so the order of the arithmetic matters: each product
    // is added in record order and the division by 100 comes once, at the end. Dividing each term
    // instead could change the last bits. Fields of 150 and 240 add 36000, which gives 360.
    double sum1 = 0.0;
    double sum2 = 0.0;
    const std::size_t count = datafile::recordCount(line);
    // Stopping at count as well as r1 lets a caller pass an r1 past the last record, as checkSums
    // does with records.size(). An empty line gives two zero sums.
    for (std::size_t r = r0; r <= r1 && r < count; ++r) {
        const std::size_t base = r * datafile::kRecordLength;
        const double volts = datafile::valueAt(line, base + datafile::kVoltsOffset);
        sum1 += datafile::valueAt(line, base + datafile::kAmpsC1Offset) * volts;
        sum2 += datafile::valueAt(line, base + datafile::kAmpsC2Offset) * volts;
    }
    return {sum1 / 100.0, sum2 / 100.0};
}

// Holds the sums taken from the packed records to lineSums, first over the whole record and then
// over the chosen range, and passes the whole sums on to the caption check.
void checkSums(std::string_view line, const datafile::Records& records, const Choices& choices,
               long long price) {
    const ChannelTotals whole = WholeRecordSums(records);
    const ChannelTotals walked = lineSums(line, 0, records.size());
    require(sameBits(whole.S1, walked.S1) && sameBits(whole.S2, walked.S2),
            "whole-record sums are the sums of the line's fields");
    if (!records.empty()) {
        // Sums asked past the last record stop at it.
        const std::size_t last = records.size() - 1;
        // With 10 records and r1 = 4 this asks for sums up to record 13, which must equal those up
        // to record 9.
        const ChannelTotals held = ChannelSums(records, choices.r0, last + choices.r1);
        const ChannelTotals toLast = ChannelSums(records, choices.r0, last);
        require(sameBits(held.S1, toLast.S1) && sameBits(held.S2, toLast.S2),
                "sums past the last record end at it", at(choices.r0));
        const ChannelTotals fromRecords = ChannelSums(records, choices.r0, choices.r1);
        const ChannelTotals fromLine = lineSums(line, choices.r0, choices.r1);
        require(sameBits(fromLine.S1, fromRecords.S1) && sameBits(fromLine.S2, fromRecords.S2),
                "sums of the records are the sums of the line's fields",
                at(choices.r0) + " to " + at(choices.r1));
    }
    // Outside the test for records, so the zero sums of an empty record are captioned as well.
    checkCaption(whole.S1, price);
    checkCaption(whole.S2, price);
}

void checkReadouts(const datafile::Records& records, const Choices& choices, long long price,
                   std::string_view line) {
    const CursorReadouts readouts = cursorReadouts(records, choices.cursors, price, "\xA3");
    // std::minmax returns references to its arguments, so early and late refer to the cursors
    // inside choices. Passing temporaries here would leave them dangling. Equal cursors give a
    // period of zero minutes.
    const auto [early, late] = std::minmax(choices.cursors[0], choices.cursors[1]);
    require(readouts.period == TimeText(static_cast<long long>(late - early)),
            "the period runs between the cursors");
    const std::string duration = durationText(line);
    // The search for the m starts at h, so h has to be declared first. When "h " is not found the
    // next line fails before any position is used.
    const std::size_t h = duration.find("h "), m = duration.find('m', h);
    require(h != std::string::npos && m == duration.size() - 1, "a duration reads Xh Ym", duration);
    // std::stoll stops at the first character that is not a digit, which drops the closing m: "1h
    // 5m" gives 1 * 60 + 5 = 65, the number of records expected.
    require(std::stoll(duration.substr(0, h)) * 60 + std::stoll(duration.substr(h + 2)) ==
                static_cast<long long>(records.size()),
            "the duration is one minute a record", duration);
}

// Walks the columns of both halves and holds the two directions of the mapping, column to record
// and record to column, to each other. checkViews runs it on the whole record and on the view the
// input chose.
void checkLayout(const RecordLayout& layout) {
    const View view = layout.view();
    for (int half = 0; half < 2; ++half) {
        const std::size_t first = layout.firstOf(half);
        const std::size_t count = layout.countOf(half);
        std::size_t previous = 0;
        for (int column = 0; column < kAreaColumns; ++column) {
            const std::size_t record = layout.recordAtColumn(half, column);
            const std::string where =
                "half " + std::to_string(half) + " column " + std::to_string(column);
            // A half without records has none to name. The call above is still made for it, so
            // recordAtColumn has to return there too.
            if (count == 0) {
                continue;
            }
            require(record >= first && record < first + count,
                    "a column reads a record of its half", where);
            // Neighbouring columns may read the same record, so the order is not strict. Column 0
            // has no column before it in its half.
            require(column == 0 || record >= previous, "columns read records in order", where);
            previous = record;
            const auto [drawnFirst, drawnLast] = layout.recordsIn(half, column);
            // A column in which no record is drawn is told by a first above its last, and there is
            // nothing to map back.
            if (drawnFirst <= drawnLast) {
                require(record == drawnFirst, "a column reads the first record drawn in it", where);
                for (const std::size_t drawn : {drawnFirst, drawnLast}) {
                    require(layout.halfOf(drawn) == half && layout.columnOf(drawn) == column,
                            "a record drawn in a column maps back to it", where);
                }
            }
        }
        if (count > 0) {
            require(layout.recordAtColumn(half, 0) == first, "column 0 reads the half's first");
            require(layout.recordAtColumn(half, kAreaColumns - 1) == first + count - 1,
                    "the last column reads the half's last");
        }
    }
    // With 100 records a view of 10 from 90 passes and one of 11 from 90 fails. The max lets an
    // empty view that begins past the end pass, such as 0 records from 120.
    require(view.first + view.count <= std::max(layout.count(), view.first),
            "a view lies inside the record");
}

void checkViews(const datafile::Records& records, const Choices& choices) {
    const std::size_t n = records.size();
    const RecordLayout whole(n);
    checkLayout(whole);
    // Within this function the name shown is the layout and hides the text helper of the same
    // name. The view comes straight from the input and may reach past the records; the layout has
    // to bring it inside.
    const RecordLayout shown(n, choices.view);
    checkLayout(shown);
    const View zoomed = zoomedView(shown, choices.half, choices.column, choices.notches);
    require(zoomed.count == 0 || zoomed.first + zoomed.count <= n,
            "a zoomed view stays inside the record");
    // A record shorter than the closest view can be shown no closer than whole, so its own length
    // is then the limit.
    const std::size_t closest = std::min(n, kClosestView);
    // The input may choose a view that is already smaller than the limit. The rule is not applied
    // to a zoom that starts from there.
    const bool reachable = shown.whole() || shown.view().count >= closest;
    require(!reachable || zoomed.count == 0 || zoomed.count >= closest,
            "no zoom comes closer than the closest view",
            std::to_string(shown.view().count) + " records zoomed to " +
                std::to_string(zoomed.count) + " of " + std::to_string(n));
    const View panned = pannedView(shown, choices.notches);
    require(panned.count == 0 || panned.first + panned.count <= n,
            "a panned view stays inside the record");
    require(shown.whole() || panned.count == shown.view().count, "panning keeps the view's size");
}

// Clock time: the last session's records a minute apart, the newest a minute before the
// download; the tooltips and the cursors' texts say so or why there is none.
void checkClock(const datafile::Records& records, const Choices& choices,
                const datafile::ClockTime& clock) {
    const std::size_t n = records.size();
    if (const auto& moment = clock.downloadMoment()) {
        // Only a download's own name carries its moment: the name it would be given again.
        const std::string name = choices.name.substr(choices.name.find_last_of("/\\") + 1);
        const std::string again = datafile::fileName(*moment, datafile::monthNameTable());
        // Case is ignored because a name in capitals is read too, while fileName writes its own
        // spelling.
        require(upperCase(again) == upperCase(name), "a download moment is read from its name",
                shown(name) + " read as " + shown(again));
    }
    // A known clock must mean at least one record and a download moment: n - 1 would wrap without
    // records, and both values are dereferenced here.
    if (clock.known()) {
        const QDateTime newest = *clock.at(n - 1);
        // secsTo counts elapsed seconds, so a change of the clocks between the two moments does
        // not disturb the 60.
        require(newest.secsTo(*clock.downloadMoment()) == 60,
                "the newest record is a minute before the download", choices.name);
        // Moves r0 into the session that has clock time. With 100 records and r = 90, the newest
        // is record 99, so 9 * 60 = 540 seconds must lie between them.
        const std::size_t r = std::clamp(choices.r0, clock.firstTimed(), n - 1);
        require(clock.at(r) && clock.at(r)->secsTo(newest) == 60 * static_cast<qint64>(n - 1 - r),
                "the last session's records are a minute apart", choices.name);
        require(clock.firstTimed() == 0 || !clock.at(clock.firstTimed() - 1),
                "records before the last restart have no clock time", choices.name);
    }
    Plot plot{records, choices.name, choices.view, {}, {}, clock, {}};
    const RecordLayout layout = plot.layout();
    for (int panel = 0; panel < 6; ++panel) {
        const std::string text = pointerText(plot, panel, choices.column);
        if (n == 0) {
            require(text.empty(), "no records, no pointer text");
            continue;
        }
        // Even panels show half 0 and odd ones half 1.
        const int half = panel % 2;
        const std::size_t drawn = layout.countOf(half);
        // An empty half is tested first, since the last drawn record would otherwise be worked out
        // as one before its first. A column left of the area, down to -2, is not past the trace
        // and must still give a text.
        const bool pastTheTrace =
            drawn == 0 || choices.column > layout.columnOf(layout.firstOf(half) + drawn - 1);
        if (pastTheTrace) {
            require(text.empty(), "no pointer text over the blank past the trace", shown(text));
            continue;
        }
        const std::size_t record = layout.recordAtColumn(half, choices.column);
        // rfind from position 0 tests the beginning of the text and nothing further. The line
        // break belongs to the comparison, so the time must fill the whole first line.
        require(text.rfind(TimeText(static_cast<long long>(record)) + "\n", 0) == 0,
                "the pointer text starts with its record's time", shown(text));
    }
    const auto [early, late] = std::minmax(choices.cursors[0], choices.cursors[1]);
    // Where there are records but no clock time, the text must still say something; it is empty
    // just when there are no records. This holds for cursors past the last record too.
    require(cursorClockText(clock, choices.cursors[0]).empty() == (n == 0),
            "a cursor's clock text says why there is none");
    require(periodClockText(clock, early, late).empty() == (n == 0),
            "a period's clock text says why there is none");
}

void checkSummary(const datafile::Records& records, long long price,
                  const datafile::ClockTime& clock) {
    const Summary summary = summarize(records, price, clock);
    require(summary.records == records.size(), "the summary counts every record");
    // The record at which the next day must begin. Days of 600 and 1440 records must start at 0
    // and 600 and leave 2040, which has to be the number of records at the end.
    std::size_t next = 0;
    std::optional<QDate> previousDate;
    for (const DayFigures& day : summary.days) {
        require(day.first == next && day.count > 0, "the days follow each other without gaps");
        next += day.count;
        // A calendar day holds at most the local day's minutes (23 or 25 hours when the clocks
        // change), a block of records without clock time 1440; fewer is a part day.
        const qint64 minutes =
            day.date ? day.date->startOfDay().secsTo(day.date->addDays(1).startOfDay()) / 60 : 1440;
        // On the day the clocks go forward the limit is 23 * 60 = 1380, so 1380 records make a
        // full day there and a part day on any ordinary date.
        require(static_cast<qint64>(day.count) <= minutes &&
                    day.partial == (static_cast<qint64>(day.count) < minutes),
                "a day holds no more than its minutes, and fewer is a part day",
                (day.date ? day.date->toString(Qt::ISODate).toStdString() : "block") + ": " +
                    std::to_string(day.count) + " records");
        // Once a dated day has been seen, an undated block after it fails, as does a repeated or
        // earlier date.
        require(!previousDate || (day.date && *day.date > *previousDate),
                "dated days follow the undated blocks, in calendar order");
        previousDate = day.date;
        if (day.date) {
            const auto time = clock.at(day.first);
            require(time && time->date() == *day.date, "a day's first record lies on it",
                    day.date->toString(Qt::ISODate).toStdString());
        }
    }
    require(next == records.size(), "the days hold every record");
    const ChannelTotals sums = WholeRecordSums(records);
    require(summary.whole.channels[0].wattHours == EnergyFigure(sums.S1) &&
                summary.whole.channels[1].wattHours == EnergyFigure(sums.S2),
            "the summary's whole record is the main window's");
}

// Each line of the spreadsheet copy holds whole fields: the flag, then the volts, then each
// current as five characters of amperes.
void checkExport(std::string_view line) {
    const std::string text = exportText(line);
    const std::vector<std::string> lines = files::splitLines(text);
    require(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n", "the copy ends in CR LF");
    require(!lines.empty() && lines[0] == kExportHeader, "the copy starts with its header");
    // The header is not counted on the left, and the division rounds up, so a record cut short at
    // the end of the data line may have a line of its own.
    require(
        lines.size() - 1 <= (line.size() + datafile::kRecordLength - 1) / datafile::kRecordLength,
        "one line at most for each piece of the data line");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& out = lines[i];
        const std::size_t length = out.size();
        // The flag takes 4 characters, a separator and the volts 5 more, and a separator and each
        // current 6 more: 4, 9, 15 and 21. A line may stop after any of these fields.
        require(length == 4 || length == 9 || length == 15 || length == 21,
                "an export line has whole fields", shown(out));
        // Where the two currents begin: characters 10 to 14 and 16 to 20. If the first is absent
        // so is the second, hence the break.
        for (std::size_t start : {std::size_t{10}, std::size_t{16}}) {
            if (start + 5 > length) {
                break;
            }
            const std::string amps = out.substr(start, 5);
            const std::size_t point = amps.find('.');
            // In "12.34" the point is at 2, and 2 + 3 is the length of 5.
            require(point != std::string::npos && point + 3 == amps.size(),
                    "a current has two decimals", shown(out));
        }
    }
}

// The copies lie beside the data file and never take its place, whatever its name.
void checkCopyPaths(const std::string& dataPath) {
    const std::string csv = csvPath(dataPath);
    // Compared without regard to case, because names that differ in case alone are one file on
    // Windows. The length is tested before the ending is cut out.
    require(upperCase(csv) != upperCase(dataPath) && csv.size() >= 4 &&
                csv.substr(csv.size() - 4) == ".csv",
            "the CSV is a .csv file of its own", shown(dataPath) + " gives " + shown(csv));
    const std::string copy = exportPath(dataPath);
    // For "C:\DATA\LOG" this is 8, just past the last separator, and the first 8 characters must
    // be kept. A name without a folder gives 0 and an empty beginning to compare.
    const std::size_t folderEnd = dataPath.find_last_of("\\/") + 1;
    require(upperCase(copy) != upperCase(dataPath) &&
                copy.substr(0, folderEnd) == dataPath.substr(0, folderEnd),
            "the spreadsheet copy lies beside the data file under a name of its own",
            shown(dataPath) + " gives " + shown(copy));
}

void checkCsv(std::string_view line, const datafile::ClockTime& clock) {
    std::string csv;
    // writeCsv hands its text over in pieces, which are joined before the rows are counted.
    writeCsv(line, clock, [&](std::string_view piece) { csv += piece; });
    const std::vector<std::string> rows = files::splitLines(csv);
    require(rows.size() == datafile::recordCount(line) + 1, "a CSV row for each record");
    require(rows[0] == kCsvHeader, "the CSV starts with its header");
    for (const std::string& row : rows) {
        // The header row is counted as well. Five commas mean six fields as long as no field holds
        // a comma itself.
        require(std::count(row.begin(), row.end(), ',') == 5, "every CSV row has six fields",
                shown(row));
    }
}

// The order of these draws is the format of the saved inputs: adding, removing or moving one gives
// the later choices other bytes, and old findings may stop reproducing. Input that runs out is no
// error; each remaining number takes the lowest value of its range.
Choices choose(FuzzedDataProvider& input) {
    Choices c;
    c.amount = input.ConsumeIntegralInRange<long long>(0, LLONG_MAX);
    c.r0 = input.ConsumeIntegral<std::uint16_t>();
    c.r1 = input.ConsumeIntegral<std::uint16_t>();
    c.cursors = {input.ConsumeIntegral<std::uint16_t>(), input.ConsumeIntegral<std::uint16_t>()};
    c.view = {input.ConsumeIntegral<std::uint16_t>(), input.ConsumeIntegral<std::uint16_t>()};
    c.half = input.ConsumeIntegralInRange(0, 1);
    // Two columns beyond each edge of the area are included, to try positions outside it.
    c.column = input.ConsumeIntegralInRange(-2, kAreaColumns + 1);
    c.notches = input.ConsumeIntegralInRange(-4, 4);
    // Names taken whole leave the file's bytes as they are; the rest are read from its front.
    // In the zone the runs use (Europe/London) the clocks went forward at 01:00 on 28 March
    // 2004 and back at 02:00 on 31 October 2004.
    static constexpr const char* kNames[] = {
        "C:\\DATA\\Tessaran 07Jun04 09-05-03.txt",
        "Tessaran 28Mar04 03-10-00.txt",
        "C:\\TESSARAN 31OCT04 02-40-00.TXT",
        "/home/ann/Tessaran 01Jan05 00-30-00.txt",
        "C:\\DATA\\LOG",
        "C:\\DATA.V2\\.txt",
    };
    // 0 to 5 index kNames, 6 makes a name of the program's own shape around random text, and 7
    // takes any text. A name added to the table means moving all these bounds.
    const int name = input.ConsumeIntegralInRange(0, 7);
    if (name < 6) {
        c.name = kNames[name];
    } else if (name == 6) {
        c.name = "Tessaran " + input.ConsumeRandomLengthString(20) + ".txt";
    } else {
        c.name = input.ConsumeRandomLengthString(40);
    }
    return c;
}

}  // namespace

// Splits the input into choices and file, reads the file's price and data line, and puts the one
// set of records through every check. The choices must be taken first, since the file is all the
// bytes that remain. A broken property aborts, so returning means that each check held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Choices choices = choose(input);
    const std::string file = input.ConsumeRemainingBytesAsString();
    // As the loader reads a data file: line 2 is the price, the data line the first later line
    // of at least 8 characters.
    const std::vector<std::string> lines = files::splitLines(file);
    // Stays 0 when the file has no second line or its price overflows, and the checks go on with
    // that.
    long long price = 0;
    if (lines.size() >= 2) {
        try {
            price = datafile::priceValue(lines[1]);
            // A failure here aborts and does not throw, so the catch below cannot swallow it.
            require(price >= 0 && price <= datafile::kPriceMax, "a price is in range");
        } catch (const RunTimeError& error) {
            require(error.number() == err::Overflow, "a bad price is an overflow");
        }
    }
    // The min keeps the start of the search at the end of the list, not past it, for a file of
    // fewer than two lines. When no line is long enough the data line is empty, and the checks run
    // on zero records.
    const auto found =
        std::find_if(lines.begin() + std::min<std::size_t>(2, lines.size()), lines.end(),
                     [](const std::string& l) { return l.size() >= datafile::kShortestDataLine; });
    const std::string line = found == lines.end() ? std::string() : *found;

    const datafile::Records records(line);
    require(records.size() == datafile::recordCount(line), "every record is read");
    if (!records.empty()) {
        // r1 is clamped first so that r0 can then be held to it. With 10 records, 40 and 500
        // become 9 and 9; the other way round r0 would stay at 40, above r1.
        choices.r1 = std::min(choices.r1, records.size() - 1);
        choices.r0 = std::min(choices.r0, choices.r1);
    }
    checkFields(line, records);
    checkSums(line, records, choices, price);
    checkExtents(line, records, choices);
    checkAmountTexts(choices.amount);
    checkReadouts(records, choices, price, line);
    checkViews(records, choices);
    // Made once from the name and the records, then shared by the clock, summary and CSV checks so
    // that they speak of the same times.
    const datafile::ClockTime clock = datafile::ClockTime::of(choices.name, records);
    checkClock(records, choices, clock);
    checkSummary(records, price, clock);
    checkExport(line);
    checkCsv(line, clock);
    checkCopyPaths(choices.name);
    return 0;
}
