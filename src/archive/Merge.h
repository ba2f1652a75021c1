#pragma once
// The merge of a logger's downloads into its history: plain computation, no database, so the
// merge's rules are tested (and fuzzed) directly.
//
// A download holds the newest records of the logger's ring, oldest first: a run of the one
// sequence of records the logger ever took. The history is the union of those runs. Where
// downloads overlap, their runs agree record by record; downloads that share no records
// (a gap longer than the ring) give separate islands. Each island is a run of records known to
// be consecutive in the logger's sequence.
//
// The history is what the kept downloads make, merged one at a time in the order of their
// moments (see mergeOrder), so the same set gives the same history however it arrived. Every
// attribute of a record is then a choice that does not depend on the order of the imports:
//   - dated: whether any download held it in its last session (dated by the download's moment);
//   - its time: one time line per session (consecutive records one minute apart), that of the
//     download that ranks first among those dating the session (see timeRank);
//   - its price: that of the earliest download holding it (closest to when it was taken).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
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

// Where a record's time or price came from: the rank of the download that gave it (its moment,
// UTC ms, for a time line see timeRank); files without a download moment rank after every one.
inline constexpr std::int64_t kNoMoment = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMinuteMs = 60'000;

struct HistoryRecord {
    Fields fields;
    bool dated = false;
    std::int64_t timeMs = 0;              // when dated
    std::int64_t timeSource = kNoMoment;  // when dated: the rank of the time line it is on
    std::int64_t priceSource = kNoMoment;
    std::int64_t price = 0;

    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

using Island = std::vector<HistoryRecord>;

// The clock times (UTC ms) of an island's first and last dated records.
struct TimeRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};
// None where no record of the island is dated.
std::optional<TimeRange> datedTimeRange(const Island& island);
// Whether the dated ranges of different islands, kept apart, share no minute.
bool rangesApart(std::vector<TimeRange> ranges);

struct LoggerHistory {
    std::vector<Island> islands;  // in history order (see sortIslands)
};

// How a download's moment was learnt, so how its last session is dated. A session's time line
// is that of a corrected download first, then of the earliest download; a name read in the
// repeated hour that no other download decided comes last.
enum class Dating {
    None,          // no download name: the file dates nothing
    Name,          // read from its download name
    Recorded,      // the program's own download, which recorded its true moment
    Corrected,     // said by the user (archive redate)
    RepeatedHour,  // a name inside the repeated hour, read as the reading other downloads agree
                   // with
    EarlierHour,   // a name inside the repeated hour that nothing decided: the earlier reading
};

struct Download {
    std::optional<std::int64_t> momentMs;  // what dates its last session
    Dating kind = Dating::None;
    // A name inside the repeated hour: its later reading (momentMs holds the earlier one) until
    // resolveReadings chooses.
    std::optional<std::int64_t> laterReadingMs;
    std::int64_t price = 0;
    std::vector<Fields> records;
};

// The rank of a download's time line: lower wins. It is the download's moment, shifted by
// kRankShift before every moment for a corrected one and after every one for an undecided
// reading; momentOfRank gives the moment back.
std::int64_t timeRank(const Download& download);
inline constexpr std::int64_t kRankShift = std::int64_t{1} << 60;
constexpr std::int64_t momentOfRank(std::int64_t rank) {
    return rank < -kRankShift / 2                       ? rank + kRankShift
           : rank > kRankShift / 2 && rank != kNoMoment ? rank - kRankShift
                                                        : rank;
}

// Where a download's records lie in a history.
struct Placement {
    std::size_t island = 0;
    std::size_t first = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

enum class Refusal {
    None,
    DiffersInContent,  // its records overlap the history in time but differ in content
    OutOfOrder,        // its clock times put the history's records out of order
    JoinsDisagreeing,  // it joins two islands of the history that disagree
};

// The reason as a refusal's message gives it.
std::string refusalReason(Refusal refusal);

struct MergeResult {
    Refusal refusal = Refusal::None;
    std::size_t newRecords = 0;
    std::size_t newlyDated = 0;
    // Records placed on records of the history only because their values repeat, so neither
    // content nor clock time could place them (the reading of most overlap).
    std::size_t assumed = 0;
    Placement placed;              // where the download's records now lie
    std::vector<Placement> moved;  // where each island of the history before now begins

    bool refused() const { return refusal != Refusal::None; }
};

// Merges `download` into `history`. A refused download leaves the history as it was.
MergeResult merge(LoggerHistory& history, const Download& download);

// The island `download` makes in a history that holds nothing else (what merge gives there, which
// never refuses), handed to `each` `size` records at a time and never held whole: a logger's
// first file may hold millions of records.
void aloneInPieces(const Download& download, std::size_t size,
                   const std::function<void(const Island&)>& each);

// A placement as it lies after a merge that moved the islands.
Placement movedPlacement(const Placement& placement, const std::vector<Placement>& moved);

// The download's records as the history holds them.
std::vector<Fields> recordsAt(const LoggerHistory& history, const Placement& placement,
                              std::size_t count);

// A download kept by the archive, as the merge orders it.
struct KeptDownload {
    std::string name;
    Download download;
};

// The order in which downloads are merged: by moment; those without one after them, by content,
// then by name.
std::vector<std::size_t> mergeOrder(const std::vector<KeptDownload>& downloads);

// What puts one download in that order, whatever stands for its content; `index` is its place
// in the set, which ends a tie, and what the order lists.
template <typename Content>
struct OrderKey {
    std::int64_t moment;
    Content content;
    const std::string* name;
    std::size_t index;
};

template <typename Content>
std::vector<std::size_t> indicesInOrder(std::vector<OrderKey<Content>> keys) {
    std::sort(keys.begin(), keys.end(), [](const OrderKey<Content>& a, const OrderKey<Content>& b) {
        return std::tie(a.moment, a.content, *a.name, a.index) <
               std::tie(b.moment, b.content, *b.name, b.index);
    });
    std::vector<std::size_t> order;
    for (const OrderKey<Content>& key : keys) {
        order.push_back(key.index);
    }
    return order;
}

// Chooses the reading of each name inside the repeated hour: the one the other downloads of
// its session agree with in clock time; where none decides, the earlier (kind EarlierHour).
void resolveReadings(std::vector<KeptDownload>& downloads);

// The history the downloads make, each merged in mergeOrder, and where each one lies.
struct Rebuilt {
    LoggerHistory history;
    std::vector<MergeResult> results;  // by the downloads' own index
    // Each download's moment and dating once the readings are chosen (see resolveReadings).
    std::vector<std::pair<std::optional<std::int64_t>, Dating>> readings;
    Refusal refusal = Refusal::None;  // a download of the set refused: the set is not one history
    std::size_t refusedIndex = 0;
};
Rebuilt rebuild(const std::vector<KeptDownload>& downloads);

// Where rebuild reads the records of download i of the set, when the set is given without them:
// they are then held one download at a time, never all at once (ten years of daily downloads
// hold 130 million records). `count(i)` is the size `records(i)` has.
struct RecordSource {
    std::function<std::size_t(std::size_t)> count;
    std::function<std::vector<Fields>(std::size_t)> records;
};
// The same as rebuild(downloads) with each download's records those of `source`; the records
// `downloads` hold are not read.
Rebuilt rebuild(const std::vector<KeptDownload>& downloads, const RecordSource& source);

// Two dated downloads of one logger taken less than the later one's length in minutes apart
// must share records (its oldest record was taken before the earlier download): a download
// that cannot is another logger's.
struct Reach {
    std::optional<std::int64_t> momentMs;
    std::size_t count = 0;
    Placement placed;
};
// The first download of `others` that `one` must share records with and does not.
std::optional<std::size_t> mustShareButDoesNot(const Reach& one, const std::vector<Reach>& others);

// Puts islands in history order: by their first dated record's time, undated islands last
// (by their content, so the order is always the same). Gives each island's new index.
std::vector<std::size_t> sortIslands(std::vector<Island>& islands);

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
