#pragma once
// How the merge finds where a download meets an island of the history: by its content (runs of
// records that occur once), by clock time (both neighbouring minutes), and, where records only
// repeat one value, by the reading of most overlap. Inside the archive only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "archive/Merge.h"

namespace tessaran::archive::alignment {

// Two datings of one record may differ by the seconds of their download names, never more.
inline constexpr std::int64_t kPhaseTolerance = kMinuteMs;

std::uint64_t mix(std::uint64_t x);

template <typename FieldsAt>
std::uint64_t contentHash(std::size_t count, FieldsAt fieldsAt) {
    std::uint64_t hash = count;
    for (std::size_t i = 0; i < count; ++i) {
        hash = mix(hash ^ fieldsAt(i).packed());
    }
    return hash;
}

// What one download says of its records: the first of its last session, and the time line.
struct TimeLine {
    std::size_t firstDated = 0;  // records from here on are dated (none without a moment)
    std::int64_t moment = kNoMoment;
    std::int64_t rank = kNoMoment;

    explicit TimeLine(const Download& download);
    bool dated(std::size_t j) const { return moment != kNoMoment && j >= firstDated; }
    std::int64_t timeOf(std::size_t j, std::size_t n) const {
        return moment - static_cast<std::int64_t>(n - j) * kMinuteMs;
    }
};

// Download record j lies at island position j + offset.
struct Alignment {
    std::ptrdiff_t offset = 0;
    std::size_t overlap = 0;
};

// How the download meets the island at one offset.
struct Fit {
    bool agrees = false;      // every shared record equal
    std::size_t overlap = 0;  // records shared
    // Where both date a record, they date it alike (within the seconds of two names). A
    // download taken while the logger was off dates its last session too late, so content
    // decides there, and the time line that ranks first wins.
    bool timesAgree = true;
    std::size_t bothDated = 0;
    std::int64_t deviation = 0;  // the largest difference of two datings of one record
};

Fit fitAt(const Island& island, const Download& download, const TimeLine& line,
          std::ptrdiff_t offset);

// The download's runs of kAlignRun records that occur once in it, by their hash: where each
// begins (-1: more than once).
using Runs = std::unordered_map<std::uint64_t, std::ptrdiff_t>;
Runs distinctiveRuns(const Download& download);

// The best alignment by content or clock time; none where neither shows one.
std::optional<Alignment> align(const Island& island, const Download& download, const TimeLine& line,
                               const Runs& runs);

// Where neither shows one: the reading of most overlap in which only records repeating one
// value are shared, if any.
std::optional<Alignment> assumedAlignment(const Island& island, const Download& download,
                                          const TimeLine& line);

}  // namespace tessaran::archive::alignment
