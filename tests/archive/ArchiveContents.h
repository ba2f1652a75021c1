#pragma once
// What an archive holds, as lines of text to compare: each logger's figures, its downloads and
// its history. A download's count of new records depends on the order of the imports and is
// left out.

#include <string>
#include <vector>

#include "ArchiveTruth.h"
#include "archive/Archive.h"

namespace tessaran::testing {

inline std::vector<std::string> contentsOf(archive::Archive& archive) {
    std::vector<std::string> lines;
    for (const archive::LoggerInfo& logger : archive.loggers()) {
        lines.push_back("logger " + logger.name + " " + std::to_string(logger.records) + " " +
                        std::to_string(logger.undated) + " " + std::to_string(logger.sessions) +
                        " " + std::to_string(logger.downloads));
        for (const archive::DownloadInfo& download : archive.downloads(logger.name)) {
            lines.push_back("download " + download.name + " " + std::to_string(download.records) +
                            " " + std::to_string(download.price));
        }
        for (const std::string& record : historyText(archive.history(logger.name))) {
            lines.push_back(record);
        }
    }
    return lines;
}

}  // namespace tessaran::testing
