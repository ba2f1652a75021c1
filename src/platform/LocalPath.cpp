/*
 * Turns the bytes of a file name into a QString and back without loss, and makes a printable form
 * of a text. Decoding steps through the bytes with sequenceAt, which judges one UTF-8 sequence at
 * a time; a byte that starts none becomes a single unit from U+DC80 to U+DCFF. Encoding and
 * shownText both walk the text through forEachCodePoint and differ in what they do with such units
 * and with control characters.
 */
#include "platform/LocalPath.h"

namespace tessaran {

namespace {

constexpr char16_t kKeptByteBase = 0xDC00;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at` and its code point, or 0 when the
// byte there starts none (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
int sequenceAt(QByteArrayView bytes, qsizetype at, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    int length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // C0 and C1 could begin only overlong forms and F5 upwards would pass U+10FFFF, so they end in
    // the last branch, as a continuation byte without a lead does.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as none; this also keeps the loop below
    // inside the view.
    if (at + length > bytes.size()) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if (!isContinuation(next)) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xC0 | 0x29 =
        // U+00E9.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // Surrogates must be refused for the round trip: ED B3 A9 would give U+DCE9, the unit of the
    // kept byte E9, and three bytes would come back as one.
    if (codePoint < lowest || surrogate || codePoint > 0x10FFFF) {
        return 0;
    }
    return length;
}

// A kept byte is at least 0x80, because sequenceAt accepts every lower byte as a character of its
// own.
bool isKeptByte(char16_t unit) {
    return unit >= kKeptByteBase + 0x80 && unit <= kKeptByteBase + 0xFF;
}

void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Calls `each` with every code point of `text`, or with a kept byte's unit as it stands.
template <class Each>
void forEachCodePoint(const QString& text, Each each) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            // The index steps past the low half too; otherwise U+10080 (D800 DC80) would also hand
            // out its DC80 as a kept byte 80.
            each(QChar::surrogateToUcs4(unit, text[++i].unicode()));
        } else {
            each(static_cast<char32_t>(unit));
        }
    }
}

}  // namespace

QString decodeLocalPath(QByteArrayView bytes) {
    QString path;
    path.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const int length = sequenceAt(bytes, at, codePoint);
        if (length == 0) {
            // Only one byte is given up, so the next may start a sequence: E2 41 becomes U+DCE2
            // and "A".
            path +=
                QChar(static_cast<char16_t>(kKeptByteBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        path += QString::fromUcs4(&codePoint, 1);
        at += length;
    }
    return path;
}

QByteArray encodeLocalPath(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    forEachCodePoint(path, [&bytes](char32_t c) {
        // The range test must come before the cast, which would cut U+1DC80 down to DC80 and take
        // it for a kept byte.
        if (c <= 0xFFFF && isKeptByte(static_cast<char16_t>(c))) {
            bytes += static_cast<char>(c - kKeptByteBase);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            bytes += '?';  // a lone surrogate no name decodes to
        } else {
            appendUtf8(bytes, c);
        }
    });
    return bytes;
}

std::string shownText(const QString& text) {
    QByteArray shown;
    shown.reserve(text.size());
    forEachCodePoint(text, [&shown](char32_t c) {
        // Tested on code points, not bytes, since a C1 character is two bytes in UTF-8 (U+009B is
        // C2 9B).
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        if (control || surrogate) {
            shown += '?';
        } else {
            appendUtf8(shown, c);
        }
    });
    return shown.toStdString();
}

}  // namespace tessaran
