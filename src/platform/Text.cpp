#include "platform/Text.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tessaran {

namespace {

// The code page agrees with ASCII: such text needs no converter (making one costs far more than
// converting a short text).
bool allAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

QString toQString(std::string_view cp1252) {
    if (allAscii(cp1252)) {
        return QString::fromLatin1(cp1252.data(), static_cast<qsizetype>(cp1252.size()));
    }
    QStringDecoder decode("windows-1252");
    if (!decode.isValid()) {
        return QString::fromLatin1(cp1252.data(), static_cast<qsizetype>(cp1252.size()));
    }
    return decode(QByteArrayView(cp1252.data(), static_cast<qsizetype>(cp1252.size())));
}

std::string toCp1252(const QString& text) {
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        const QByteArray ascii = text.toLatin1();
        return std::string(ascii.constData(), static_cast<std::size_t>(ascii.size()));
    }
    QStringEncoder encode("windows-1252", QStringConverter::Flag::Default);
    if (!encode.isValid()) {
        const QByteArray latin = text.toLatin1();
        return std::string(latin.constData(), static_cast<std::size_t>(latin.size()));
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // Encode one character at a time so that a character the code page lacks becomes one '?'.
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder one("windows-1252");
        QByteArray bytes = one(text.mid(i, len));
        if (one.hasError() || bytes.size() != 1) {
            out.push_back('?');
        } else {
            out.push_back(bytes.at(0));
        }
        i += len - 1;
    }
    return out;
}

bool fitsCp1252(const QString& text) {
    return toQString(toCp1252(text)) == text;
}

QString boxText(std::string_view cp1252) {
    // One pass from the left: replacing CR LF first and then LF CR would join the LF of one
    // break to the CR of the next ("a CR LF CR b" would lose a break).
    const QString text = toQString(cp1252);
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            folded.append(c);
            continue;
        }
        const QChar partner = c == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
        if (i + 1 < text.size() && text.at(i + 1) == partner) {
            ++i;
        }
        folded.append(QLatin1Char('\n'));
    }
    return folded;
}

double numericValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                ++j;
            }
            i = j;
        }
    }
    // from_chars reads as the C locale does, whatever locale the user runs (strtod would take
    // "99,5" for a number under de_DE and "99.5" as 99); it takes no plus sign.
    const char* first = text.data() + start;
    const char* last = text.data() + i;
    if (*first == '+') {
        ++first;
    }
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z') {
            c = static_cast<char>(b - 32);
        } else if ((b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
            c = static_cast<char>(b - 32);  // à..þ to À..Þ, the division sign excepted
        } else if (b == 0x9A || b == 0x9C || b == 0x9E) {
            c = static_cast<char>(b - 16);  // š œ ž
        } else if (b == 0xFF) {
            c = static_cast<char>(0x9F);  // ÿ
        }
    }
    return out;
}

void appendWholeText(std::string& out, long long value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendNumberText(std::string& out, double value) {
    // A whole number of up to 15 digits, as "%.15g" writes it, without formatting it.
    if (value != 0.0 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
        appendWholeText(out, static_cast<long long>(value));
    } else {
        out += numberText(value);
    }
}

std::string numberText(double value) {
    if (value == 0.0 || !std::isfinite(value)) {
        return "0";
    }
    // As "%.15g" writes it in the C locale, whatever locale the user runs.
    char buffer[64];
    std::string text(
        buffer,
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr);
    if (text.find('e') != std::string::npos) {
        for (char& c : text) {
            if (c == 'e') {
                c = 'E';
            }
        }
    }
    return text;
}

}  // namespace tessaran
