// The text rules every reader shares: the numeric value, number texts, the Windows-1252 round
// trip, box text folding and upper-casing.

#include <QChar>
#include <QString>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Property.h"
#include "datafile/DataFile.h"
#include "platform/Text.h"

using namespace tessaran;
using fuzz::require;
using fuzz::shown;

namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkNumericValue(std::string_view text) {
    const double value = numericValue(text);
    require(std::isfinite(value), "a numeric value is finite", shown(text));
    // Leading blanks are skipped, and nothing after the longest numeric prefix counts.
    require(sameBits(numericValue(" \t" + std::string(text)), value),
            "leading blanks do not change the value", shown(text));
    require(sameBits(numericValue(std::string(text) + "x"), value),
            "a character after the number does not change the value", shown(text));
    // The field reader's digit path gives what the general rule gives, field by field.
    for (std::size_t position = 1; position <= text.size(); ++position) {
        for (const std::size_t length : {std::size_t{4}, text.size()}) {
            require(sameBits(datafile::valueAt(text, position, length),
                             numericValue(text.substr(position - 1, length))),
                    "valueAt equals the numeric value of the field",
                    shown(text) + " at " + std::to_string(position));
        }
    }
}

void checkNumberText(double value) {
    const std::string text = numberText(value);
    require(!text.empty() && text.front() != ' ', "a number text has no leading blank", text);
    require(text.find('e') == std::string::npos, "an exponent is written E", text);
    if (text.find('.') != std::string::npos && text.find('E') == std::string::npos) {
        require(text.back() != '0' && text.back() != '.', "no trailing zeros", text);
    }
    // The text reads back as a number that writes the same text (where 15 digits are exact:
    // not for subnormal numbers, nor for those that round up past the largest double).
    const double magnitude = std::fabs(value);
    if (magnitude < DBL_MIN || magnitude > 1e308) {
        return;
    }
    require(numberText(numericValue(text)) == text, "a number text reads back as itself", text);
}

void checkCodePage(std::string_view bytes) {
    const QString text = toQString(bytes);
    require(text.size() == static_cast<qsizetype>(bytes.size()),
            "one character a byte when decoding", shown(bytes));
    const std::string back = toCp1252(text);
    require(back.size() == bytes.size(), "the round trip keeps the length", shown(bytes));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A byte the code page leaves undefined may come back as '?', every other exactly.
        const bool undefined = text.at(static_cast<qsizetype>(i)) == QChar::ReplacementCharacter;
        require(back[i] == bytes[i] || (undefined && back[i] == '?'),
                "the round trip gives the bytes back", shown(bytes));
    }
}

void checkBoxText(std::string_view bytes) {
    const QString folded = boxText(bytes);
    require(!folded.contains(QLatin1Char('\r')), "no CR is left in a box text", shown(bytes));
    std::string withoutBreaks;
    std::size_t breakCharacters = 0;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            ++breakCharacters;
        } else {
            withoutBreaks += c;
        }
    }
    const auto breaks = static_cast<std::size_t>(folded.count(QLatin1Char('\n')));
    require(breaks <= breakCharacters && 2 * breaks >= breakCharacters,
            "each pair or lone CR or LF is one break", shown(bytes));
    require(QString(folded).remove(QLatin1Char('\n')) == toQString(withoutBreaks),
            "folding changes only the breaks", shown(bytes));
}

// What the toolkit gives as the upper case of each byte's character: where that is one
// character of the code page, that character; otherwise the byte itself.
const std::array<char, 256>& toolkitUpperCase() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> upper{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString expected = toQString(std::string_view(&byte, 1)).toUpper();
            const bool fits = expected.size() == 1 && fitsCp1252(expected) &&
                              expected.at(0) != QChar::ReplacementCharacter;
            upper[static_cast<std::size_t>(b)] = fits ? toCp1252(expected)[0] : byte;
        }
        return upper;
    }();
    return table;
}

void checkUpperCase(std::string_view bytes) {
    const std::string upper = upperCase(bytes);
    require(upper.size() == bytes.size(), "upper-casing keeps the length", shown(bytes));
    require(upperCase(upper) == upper, "upper-casing twice changes nothing", shown(bytes));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char want = toolkitUpperCase()[static_cast<unsigned char>(bytes[i])];
        if (upper[i] != want) {
            fuzz::broken("upper case as the toolkit has it",
                         shown(bytes.substr(i, 1)) + " gives " + shown(upper.substr(i, 1)));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Longer texts meet no rule that shorter ones miss, and cost a converter a character.
    const std::string_view bytes(reinterpret_cast<const char*>(data),
                                 std::min<std::size_t>(size, 512));
    checkNumericValue(bytes.substr(0, 64));
    checkNumberText(numericValue(bytes));
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        checkNumberText(raw);
    }
    checkCodePage(bytes);
    checkBoxText(bytes);
    checkUpperCase(bytes);
    return 0;
}
