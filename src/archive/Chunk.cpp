/*
 * Packs a stretch of history records into the compact byte form a chunk is stored in, and turns
 * stored bytes back into records. Packing writes the field values column by column, then runs of
 * times, then runs of prices; compression is a separate step after it. Reading goes the other way,
 * inflating first and then decoding, and ends in an ArchiveError when a length, count or value is
 * out of bounds. The writing and reading halves must agree on the order and width of every item,
 * so a change to one needs the same change in the other.
 */
#include "archive/Chunk.h"

#include <zlib.h>

#include <cstring>
#include <string>

#include "archive/Archive.h"
#include "datafile/DataFile.h"

namespace tessaran::archive {

namespace {

// First byte of the packed form. unpackPacked refuses any other value, so raising it makes chunks
// already stored unreadable unless the old layout is still decoded.
constexpr char kFormat = 1;

// Callers spell out T because it fixes the width written; the matching take must name the same
// type.
template <typename T>
void put(std::string& out, T value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value,
                sizeof(T));  // little-endian, as every platform we build on
}

// Keeps a reference, not a copy, so the bytes must outlive the reader.
class Reader {
  public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    template <typename T>
    T take() {
        if (at_ + static_cast<qsizetype>(sizeof(T)) > bytes_.size()) {
            throw ArchiveError(ArchiveError::Kind::Database, "the archive holds a damaged chunk");
        }
        // Copied rather than read through a pointer, since values lie unaligned: the record count
        // starts at byte 1, straight after the format byte.
        T value;
        std::memcpy(&value, bytes_.constData() + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    bool done() const { return at_ == bytes_.size(); }

  private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

[[noreturn]] void damaged() {
    throw ArchiveError(ArchiveError::Kind::Database, "the archive holds a damaged chunk");
}

}  // namespace

// The count must be from 1 to kChunkRecords, or unpackPacked will refuse the result.
QByteArray packChunk(const HistoryRecord* records, std::size_t count) {
    std::string out;
    out.reserve(count * 8 + 64);
    out += kFormat;
    put<std::uint16_t>(out, static_cast<std::uint16_t>(count));
    for (std::size_t f = 0; f < 4; ++f) {
        for (std::size_t i = 0; i < count; ++i) {
            put<std::uint16_t>(out, records[i].fields.values[f]);
        }
    }
    // Runs of dated records on one time line.
    std::string runs;
    // There is at most one run per record, so this fits whenever the count does.
    std::uint16_t runCount = 0;
    for (std::size_t i = 0; i < count;) {
        if (!records[i].dated) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // Each time is measured from the run's first record. Times T, T+1, T+2 and T+5 minutes of
        // one source give two runs: start 0 length 3, and start 3 length 1. Undated records belong
        // to no run, which is why a run stores its start.
        while (end < count && records[end].dated &&
               records[end].timeSource == records[i].timeSource &&
               records[end].timeMs ==
                   records[i].timeMs + static_cast<std::int64_t>(end - i) * kMinuteMs) {
            ++end;
        }
        put<std::uint16_t>(runs, static_cast<std::uint16_t>(i));
        put<std::uint16_t>(runs, static_cast<std::uint16_t>(end - i));
        put<std::int64_t>(runs, records[i].timeMs);
        put<std::int64_t>(runs, records[i].timeSource);
        ++runCount;
        i = end;
    }
    put<std::uint16_t>(out, runCount);
    out += runs;
    // Runs of one price from one download.
    runs.clear();
    runCount = 0;
    for (std::size_t i = 0; i < count;) {
        // Price runs cover every record in order, so a length is enough: prices 5, 5, 7 from one
        // source give lengths 2 and 1.
        std::size_t end = i + 1;
        while (end < count && records[end].price == records[i].price &&
               records[end].priceSource == records[i].priceSource) {
            ++end;
        }
        put<std::uint16_t>(runs, static_cast<std::uint16_t>(end - i));
        put<std::int64_t>(runs, records[i].price);
        put<std::int64_t>(runs, records[i].priceSource);
        ++runCount;
        i = end;
    }
    put<std::uint16_t>(out, runCount);
    out += runs;
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QByteArray compressChunk(const QByteArray& packed) {
    return qCompress(packed, 6);
}

namespace {

// The packed form of a stored chunk: Qt's compressed form (the packed length, four bytes big
// endian, then a zlib stream), inflated by zlib itself so that a length no chunk can have is
// refused before anything is allocated, and a damaged stream says so in our words alone.
QByteArray inflateChunk(const QByteArray& stored) {
    // Also keeps the size passed to zlib below, stored size less four, from going negative.
    if (stored.size() < 4) {
        damaged();
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(stored.constData());
    const std::uint32_t length = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                 (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    if (length == 0 || length > kLongestPackedChunk) {
        damaged();
    }
    QByteArray packed(static_cast<qsizetype>(length), Qt::Uninitialized);
    // Goes in as the room available and comes out as the bytes produced. A stream shorter than its
    // stated length still returns Z_OK, so the two are compared afterwards.
    uLongf inflated = length;
    if (uncompress(reinterpret_cast<Bytef*>(packed.data()), &inflated, bytes + 4,
                   static_cast<uLong>(stored.size() - 4)) != Z_OK ||
        inflated != length) {
        damaged();
    }
    return packed;
}

std::int64_t checkedTime(std::int64_t ms) {
    if (!showableTime(ms)) {
        damaged();
    }
    return ms;
}

// Where a price came from: a download's moment, or none.
std::int64_t checkedSource(std::int64_t moment) {
    return moment == kNoMoment ? moment : checkedTime(moment);
}

}  // namespace

// Appends the records to the island and hands back the inflated bytes they were decoded from.
QByteArray unpackChunk(const QByteArray& stored, Island& island) {
    QByteArray packed = inflateChunk(stored);
    unpackPacked(packed, island);
    return packed;
}

void unpackPacked(const QByteArray& packed, Island& island) {
    Reader in(packed);
    if (in.take<char>() != kFormat) {
        damaged();
    }
    const std::size_t count = in.take<std::uint16_t>();
    if (count == 0 || count > kChunkRecords) {
        damaged();
    }
    // Decoded apart from the island and appended only at the end, so a chunk refused halfway
    // leaves the island as it was.
    Island records(count);
    for (std::size_t f = 0; f < 4; ++f) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto value = in.take<std::uint16_t>();
            if (value > datafile::kFieldMax) {
                damaged();
            }
            records[i].fields.values[f] = value;
        }
    }
    const std::size_t timeRuns = in.take<std::uint16_t>();
    for (std::size_t r = 0; r < timeRuns; ++r) {
        const std::size_t start = in.take<std::uint16_t>();
        const std::size_t length = in.take<std::uint16_t>();
        const auto timeMs = checkedTime(in.take<std::int64_t>());
        // A time line's rank is the moment of the download it came from (Merge.h).
        const auto source = in.take<std::int64_t>();
        checkedTime(momentOfRank(source));
        // The zero test comes first because length - 1 would wrap around. With 4 records, start 3
        // length 1 passes and start 3 length 2 is refused before anything is written.
        if (length == 0 || start + length > count ||
            !showableTime(timeMs + static_cast<std::int64_t>(length - 1) * kMinuteMs)) {
            damaged();
        }
        for (std::size_t i = 0; i < length; ++i) {
            HistoryRecord& record = records[start + i];
            record.dated = true;
            record.timeMs = timeMs + static_cast<std::int64_t>(i) * kMinuteMs;
            record.timeSource = source;
        }
    }
    const std::size_t priceRuns = in.take<std::uint16_t>();
    std::size_t at = 0;
    for (std::size_t r = 0; r < priceRuns; ++r) {
        const std::size_t length = in.take<std::uint16_t>();
        const auto price = in.take<std::int64_t>();
        const auto source = checkedSource(in.take<std::int64_t>());
        if (at + length > count || price < 0 || price > datafile::kPriceMax) {
            damaged();
        }
        for (std::size_t i = 0; i < length; ++i, ++at) {
            records[at].price = price;
            records[at].priceSource = source;
        }
    }
    // The price runs must add up to exactly the record count, and no byte may follow them.
    if (at != count || !in.done()) {
        damaged();
    }
    island.insert(island.end(), records.begin(), records.end());
}

}  // namespace tessaran::archive
