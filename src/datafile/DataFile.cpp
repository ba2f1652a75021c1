#include "datafile/DataFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::datafile {

std::array<std::string, 13> monthNameTable() {
    std::array<std::string, 13> table;
    std::copy(kMonthNames.begin(), kMonthNames.end(), table.begin());
    return table;
}

std::string fileName(const QDateTime& moment, const std::array<std::string, 13>& monthNames) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    char text[64];
    std::snprintf(text, sizeof text, "Tessaran %02d%s%02d %02d-%02d-%02d.txt", date.day(),
                  monthNames.at(static_cast<std::size_t>(date.month())).c_str(), date.year() % 100,
                  time.hour(), time.minute(), time.second());
    return text;
}

namespace {

// A field's five characters at `out`: the value held to 0..9999, right-justified in four, then
// a comma. Written by hand, not by printf: a stretch of the archive formats a year of records.
void putField(char* out, long long value) {
    auto n = static_cast<int>(std::clamp<long long>(value, 0, kFieldMax));
    for (int i = 3; i >= 0; --i) {
        out[i] = n > 0 || i == 3 ? static_cast<char>('0' + n % 10) : ' ';
        n /= 10;
    }
    out[4] = ',';
}

}  // namespace

std::string field(long long value) {
    std::string text(5, ' ');
    putField(text.data(), value);
    return text;
}

std::string recordText(const SampleRecord& record) {
    std::string text(kRecordLength, ' ');
    putField(text.data(), record.startFlag);
    putField(text.data() + 5, record.volts);
    putField(text.data() + 10, record.ampsC1);
    putField(text.data() + 15, record.ampsC2);
    return text;
}

std::string rateLine(int chipCount) {
    return "Rate = 1m   Chips = " + std::to_string(chipCount);
}

std::string priceLine(long long price) {
    char text[32];
    std::snprintf(text, sizeof text, " %lld ", price);
    return text;
}

std::string fileText(int chipCount, long long price, std::string_view dataLine) {
    std::string text;
    text.reserve(dataLine.size() + 48);
    text += rateLine(chipCount);
    text += "\r\n";
    text += priceLine(price);
    text += "\r\n";
    text += dataLine;
    text += "\r\n";
    return text;
}

void write(std::string_view path, int chipCount, long long price, std::string_view dataLine) {
    files::writeAtomically(path, fileText(chipCount, price, dataLine));
}

double valueAt(std::string_view line, std::size_t position, std::size_t length) {
    if (position == 0 || position > line.size()) {
        return 0.0;
    }
    const std::string_view text = line.substr(position - 1, length);
    // Fast path for what the writer writes, blanks and plain digits: the same value as the
    // numeric-value rule, without going through strtod for each of a large file's fields.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    const std::size_t digitsFrom = i;
    long long whole = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digitsFrom < 15) {
        whole = whole * 10 + (text[i] - '0');
        ++i;
    }
    const bool plain = i > digitsFrom &&
                       (i == text.size() || (text[i] != '.' && text[i] != 'e' && text[i] != 'E' &&
                                             (text[i] < '0' || text[i] > '9')));
    return plain ? static_cast<double>(whole) : numericValue(text);
}

std::string amperesText(double hundredths) {
    std::string text;
    appendAmperesText(text, hundredths);
    return text;
}

void appendAmperesText(std::string& out, double hundredths) {
    constexpr double kExactWhole = 1e15;  // below this a double holds every whole number exactly
    if (std::isfinite(hundredths) && std::fabs(hundredths) < kExactWhole) {
        const long long whole = std::llround(hundredths);
        const long long magnitude = whole < 0 ? -whole : whole;
        if (whole < 0) {
            out += '-';
        }
        appendWholeText(out, magnitude / 100);
        const long long cents = magnitude % 100;
        out += '.';
        out += static_cast<char>('0' + cents / 10);
        out += static_cast<char>('0' + cents % 10);
        return;
    }
    // Fixed notation as the C locale writes it, whatever locale the user runs.
    char text[400];  // room for the widest double in fixed notation
    out.append(text, std::to_chars(text, text + sizeof text, hundredths / 100.0,
                                   std::chars_format::fixed, 2)
                         .ptr);
}

long long priceValue(std::string_view priceLine) {
    const double value = numericValue(priceLine);
    if (value < 0.0 || value >= static_cast<double>(kPriceMax) + 1.0) {
        throw RunTimeError(err::Overflow);
    }
    return static_cast<long long>(value);
}

namespace {

bool isField(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') {
        ++i;
    }
    if (i == field.size()) {
        return false;
    }
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9') {
            return false;
        }
    }
    return true;
}

// A record, or the last one of an edited line without its final comma (19 characters).
bool isRecord(std::string_view record, LineForm form) {
    for (std::size_t f = 0; f < 4; ++f) {
        const std::size_t comma = 5 * f + 4;
        if (form == LineForm::Written && !isField(record.substr(5 * f, 4))) {
            return false;
        }
        if (comma < record.size() ? record[comma] != ',' : f != 3) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isDataLine(std::string_view dataLine, LineForm form) {
    const std::size_t rest = dataLine.size() % kRecordLength;
    if (dataLine.empty() ||
        (rest != 0 && (form == LineForm::Written || rest != kRecordLength - 1))) {
        return false;
    }
    for (std::size_t at = 0; at < dataLine.size(); at += kRecordLength) {
        if (!isRecord(dataLine.substr(at, kRecordLength), form)) {
            return false;
        }
    }
    return true;
}

}  // namespace tessaran::datafile
