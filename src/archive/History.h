#pragma once
// A logger's history in memory and the merge of one download into it: plain computation, no
// database, so the merge's rules are tested (and fuzzed) directly.
//
// A download holds the newest records of the logger's ring, oldest first: a stretch of the one
// sequence of records the logger ever took. The history is the union of those stretches. Where
// downloads overlap, their stretches agree record by record; downloads that share no records
// (a gap longer than the ring) give separate islands. Each island is a run of records known to
// be consecutive in the logger's sequence.
//
// Every attribute of a record is a choice that does not depend on the order of the imports:
//   - dated: whether any download held it in its last session (dated by the download's name);
//   - its time: one time line per session (consecutive records one minute apart), that of the
//     earliest download dating any record of the session;
//   - its price: that of the earliest download holding it (closest to when it was taken).

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessaran::archive {

// A record's four fields, 0 to 9999 each.
struct Fields {
    std::array<std::uint16_t, 4> values{};  // start flag, volts, amps C1, amps C2

    bool startsSession() const { return values[0] == 1; }
    std::uint64_t packed() const {
        return values[0] | (std::uint64_t{values[1]} << 16) | (std::uint64_t{values[2]} << 32) |
               (std::uint64_t{values[3]} << 48);
    }
    friend bool operator==(const Fields&, const Fields&) = default;
};

// Where a record's time or price came from: the download moment (UTC ms) of the download that
// gave it; files without a download moment rank after every moment.
inline constexpr std::int64_t kNoMoment = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMinuteMs = 60'000;

struct HistoryRecord {
    Fields fields;
    bool dated = false;
    std::int64_t timeMs = 0;              // when dated
    std::int64_t timeSource = kNoMoment;  // when dated: the moment whose time line it is
    std::int64_t priceSource = kNoMoment;
    std::int64_t price = 0;

    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

using Island = std::vector<HistoryRecord>;

struct LoggerHistory {
    std::vector<Island> islands;  // in history order (see sortIslands)
};

struct Download {
    std::optional<std::int64_t> momentMs;  // from a download name
    std::int64_t price = 0;
    std::vector<Fields> records;
};

struct MergeResult {
    bool refused = false;
    std::string reason;  // when refused: what disagreed, for the message
    std::size_t newRecords = 0;
    std::size_t newlyDated = 0;
};

// Merges `download` into `history`. A refused download leaves the history as it was.
MergeResult merge(LoggerHistory& history, const Download& download);

// Puts islands in history order: by their first dated record's time, undated islands last
// (by their content, so the order is always the same).
void sortIslands(std::vector<Island>& islands);

// The session number of each record of the history, in history order: a session begins at each
// island's first record and at every record whose start flag is 1.
std::vector<int> sessionNumbers(const LoggerHistory& history);

// The shortest run of records that aligns two downloads: runs this long that occur once in a
// download are how the merge finds shared records.
inline constexpr std::size_t kAlignRun = 12;
// Every this many records of a history a run is looked up, so downloads that share at least
// kShortestOverlap records are found by their content whatever their clock times.
inline constexpr std::size_t kProbeStride = 4;
inline constexpr std::size_t kShortestOverlap = kAlignRun + kProbeStride - 1;

}  // namespace tessaran::archive
