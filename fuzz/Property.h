#pragma once
// A broken property is a finding like a crash: it names what broke and aborts, so libFuzzer
// keeps the input as a reproducer and prints the stack.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tessaran::fuzz {

[[noreturn]] inline void broken(const char* property, const std::string& detail) {
    std::fprintf(stderr, "\nBROKEN PROPERTY: %s\n  %s\n", property, detail.c_str());
    std::abort();
}

inline void require(bool holds, const char* property, const std::string& detail = {}) {
    if (!holds) {
        broken(property, detail);
    }
}

// A text shown with its control and 8-bit bytes escaped, for a finding's message.
inline std::string shown(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7f || c == '"' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace tessaran::fuzz
