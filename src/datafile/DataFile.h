#pragma once
// The logged data file: a rate line, a price line and one data line of 20-character sample
// records (start flag, volts, amps C1, amps C2; each right-justified in 4 characters and
// followed by a comma), one record a minute, oldest first.

#include <QDateTime>
#include <array>
#include <string>
#include <string_view>

namespace tessaran::datafile {

inline constexpr std::size_t kRecordLength = 20;
inline constexpr int kFieldMax = 9999;

// 1-based character positions of a record's fields, counted from the record's first character.
inline constexpr std::size_t kFlagOffset = 1;
inline constexpr std::size_t kVoltsOffset = 6;
inline constexpr std::size_t kAmpsC1Offset = 11;
inline constexpr std::size_t kAmpsC2Offset = 16;

struct SampleRecord {
    long long startFlag = 0;
    long long volts = 0;
    long long ampsC1 = 0;  // hundredths of an ampere
    long long ampsC2 = 0;
};

// The month names of a download's file name, by month number 1 to 12 (entry 0 is empty): the
// one table that start-up puts into AppState and that the name's reader matches against.
inline constexpr std::array<std::string_view, 13> kMonthNames = {
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// kMonthNames in the form AppState keeps them.
std::array<std::string, 13> monthNameTable();

// "Tessaran 07Jun04 09-05-03.txt" for a download started on 7 June 2004 at 09:05:03.
std::string fileName(const QDateTime& moment, const std::array<std::string, 13>& monthNames);

// A value as a record field: right-justified in 4 characters, then a comma; values above 9999
// are stored as 9999 (and below 0 as 0).
std::string field(long long value);
std::string recordText(const SampleRecord& record);

std::string rateLine(int chipCount);     // "Rate = 1m   Chips = 2"
std::string priceLine(long long price);  // " 750 "

// The whole file: the three lines, each ended by CR LF.
std::string fileText(int chipCount, long long price, std::string_view dataLine);

// Replaces the data file at `path` with the three lines, atomically. Throws RunTimeError.
void write(std::string_view path, int chipCount, long long price, std::string_view dataLine);

// The numeric value of the `length` characters at 1-based `position` of `line`; characters
// past the end of the line read as nothing, so a field wholly past the end reads 0.
double valueAt(std::string_view line, std::size_t position, std::size_t length = 4);

// A current as a field holds it, in hundredths of an ampere, as amperes with two decimals:
// 435 reads 4.35, 5 reads 0.05, -435 reads -4.35; a fraction of a hundredth (a hand-edited
// field) is rounded to the nearest.
std::string amperesText(double hundredths);
// The same text added to `out`, for writers of a million currents.
void appendAmperesText(std::string& out, double hundredths);

// The highest price per kWh a data file may carry: 999,999,999 hundredths of the minor unit
// (99,999.99 pounds, or the major unit of any currency, a kWh). The logger stores at most 65535.
inline constexpr long long kPriceMax = 999'999'999;

// The price per kWh of a price line, by its numeric value: a fractional part is dropped; a
// negative value or one above kPriceMax is error 6 (overflow).
long long priceValue(std::string_view priceLine);

// The data line is the first line after the price line that is at least this long; a shorter
// one (a blank line, a hand-edited remark) is passed over.
inline constexpr std::size_t kShortestDataLine = 8;

// The records of a data line. A record counts once its four fields are there: a hand-edited
// line may lack the comma after the last one.
inline std::size_t recordCount(std::string_view dataLine) {
    return (dataLine.size() + 1) / kRecordLength;
}

// Whether a data line is one of records of the fixed-width form, 20 characters each: four
// fields of 4 characters, each followed by its comma. What stands in that place in a
// spreadsheet copy, a CSV or a text is not.
//   Written: as a download writes it, whole records, every field a number right-justified in
//     its 4 characters (blanks, then digits). The archive takes only such a line, so it never
//     keeps a spreadsheet row as a record.
//   Edited: the commas in their places, anything in the fields, the last record's comma
//     possibly missing: a data file edited by hand, as the command line's readers take it.
enum class LineForm { Written, Edited };
bool isDataLine(std::string_view dataLine, LineForm form = LineForm::Written);

}  // namespace tessaran::datafile
