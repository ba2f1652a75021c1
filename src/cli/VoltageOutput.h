#pragma once
// The two forms of a voltage report: aligned text for people, one JSON object for scripts.

#include <string>

#include "voltage/VoltageReport.h"

namespace tessaran::cli {

// How many events the text lists before "and N more".
inline constexpr std::size_t kEventsInText = 20;

// `sourceLabel` and `source` name what was read: "File" and the file as given, or "Logger" and
// the logger with its archive (UTF-8).
std::string voltageText(const voltage::VoltageReport& report, const std::string& sourceLabel,
                        const std::string& source);
// `member` is the first member of the object, such as "file" or "logger", naming `source`.
std::string voltageJson(const voltage::VoltageReport& report, const std::string& member,
                        const std::string& source);

}  // namespace tessaran::cli
