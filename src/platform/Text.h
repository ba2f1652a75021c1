#pragma once
// The program's text is 8-bit Windows-1252, one byte a character, kept as std::string bytes.
// Conversion to QString happens only at the widget and file-name edge, through this pair.

#include <QString>
#include <string>
#include <string_view>

namespace tessaran {

QString toQString(std::string_view cp1252);
std::string toCp1252(const QString& text);  // characters outside the code page become '?'
// Whether every character of `text` is one of the code page's.
bool fitsCp1252(const QString& text);

// A message text as a box shows it: the program builds its line breaks from CR and LF in
// several orders (CR LF, LF CR, a lone CR or LF); each pair or lone character is one break.
QString boxText(std::string_view cp1252);

// The numeric value of a text: leading blanks skipped, the longest numeric prefix taken,
// no number gives 0. Every reader of files and replies uses it.
double numericValue(std::string_view text);

// Upper case as the program's own files and paths use it (Windows-1252 letters included).
std::string upperCase(std::string_view text);

// A number in plain decimal with at most 15 significant digits, no leading blank and no
// trailing zeros: 231, 1.23, 0.05, 0, 60.029.
std::string numberText(double value);
// The same text added to `out`, for writers of a million numbers.
void appendNumberText(std::string& out, double value);
// A whole number's decimal text added to `out`.
void appendWholeText(std::string& out, long long value);

// `text` with its first `count` characters, or all of it when shorter.
inline std::string leftOf(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, count));
}
inline std::string rightOf(std::string_view text, std::size_t count) {
    return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

}  // namespace tessaran
