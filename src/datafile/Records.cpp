/*
 * Keeps the four fields of each record in little memory and answers range questions without
 * reading every record. build() takes the values block by block: appendBlock packs them as bit
 * fields above a base for each field and sets aside in exact_ the values that are not 32-bit whole
 * numbers, while appendSummits notes lows, highs and flags for the pyramid. extent() and
 * anyFlagOfOne() then walk the pyramid through visitRange and go down to single records only where
 * its entries do not fit the range or cannot answer. Blocks must be appended in record order,
 * since block positions, pyramid entries and the sorted exact_ all rest on it.
 */
#include "datafile/Records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "datafile/DataFile.h"

namespace tessaran::datafile {

namespace {

// A chunk holds many blocks (a block of 128 records takes at most about 2 KB). Chunks come
// zeroed from calloc, whose pages stay untouched, and so cost nothing, until they are written.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kReadSlack = sizeof(std::uint64_t);  // a value is read as 8 bytes

// The pyramid's finest entries cover 64 records (finer ones would cost more memory than the
// records themselves), each level above 8 times as many.
constexpr std::size_t kBaseSummitRecords = 64;
constexpr std::size_t kSummitRecords = 8;

// Levels count from 1 for the pyramid's first vector, with 0 for single records: levels 0, 1, 2
// and 3 span 1, 64, 512 and 4096 records.
std::size_t summitRecords(std::size_t level) {
    std::size_t span = level == 0 ? 1 : kBaseSummitRecords;
    for (std::size_t l = 1; l < level; ++l) {
        span *= kSummitRecords;
    }
    return span;
}

// A value a summit of the pyramid holds as it is: a whole number of 16 bits, not -0.
bool fitsSummit(double value) {
    // A NaN fails the comparisons and so does not fit either.
    return value >= std::numeric_limits<std::int16_t>::min() &&
           value <= std::numeric_limits<std::int16_t>::max() && value == std::trunc(value) &&
           !(value == 0.0 && std::signbit(value));
}

// The 32-bit limit lets a block's base be an int32 and keeps a code within 33 bits. -0 is refused
// because its sign would be lost in an integer.
bool wholeNumber(double value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max() && value == std::trunc(value) &&
           !(value == 0.0 && std::signbit(value));
}

}  // namespace

Records::Records(std::string_view dataLine) : size_(recordCount(dataLine)) {
    build([&](std::size_t first, std::size_t count, double(*values)[kFields]) {
        for (std::size_t i = 0; i < count; ++i) {
            // The offsets are 1-based, as valueAt wants them: the volts of record 2 start at 2 *
            // 20 + 6 = 46.
            const std::size_t base = (first + i) * kRecordLength;
            values[i][0] = valueAt(dataLine, base + kFlagOffset);
            values[i][1] = valueAt(dataLine, base + kVoltsOffset);
            values[i][2] = valueAt(dataLine, base + kAmpsC1Offset);
            values[i][3] = valueAt(dataLine, base + kAmpsC2Offset);
        }
    });
}

// recordAt is called once for each record, in rising order.
Records::Records(std::size_t count, const std::function<SampleRecord(std::size_t)>& recordAt)
    : size_(count) {
    build([&](std::size_t first, std::size_t n, double(*values)[kFields]) {
        for (std::size_t i = 0; i < n; ++i) {
            const SampleRecord record = recordAt(first + i);
            values[i][0] = static_cast<double>(record.startFlag);
            values[i][1] = static_cast<double>(record.volts);
            values[i][2] = static_cast<double>(record.ampsC1);
            values[i][3] = static_cast<double>(record.ampsC2);
        }
    });
}

void Records::build(const BlockValues& valuesOf) {
    blocks_.reserve((size_ + kBlockRecords - 1) / kBlockRecords);
    auto pyramid = std::make_shared<Pyramid>();
    pyramid->emplace_back().reserve((size_ + kBaseSummitRecords - 1) / kBaseSummitRecords);
    double values[kBlockRecords][kFields];
    for (std::size_t first = 0; first < size_; first += kBlockRecords) {
        const std::size_t count = std::min(kBlockRecords, size_ - first);
        valuesOf(first, count, values);
        appendBlock(values, count);
        // Each call starts a new entry, so entry e covers records from 64 * e only while
        // kBlockRecords is a multiple of 64. Only the very last entry may be short.
        appendSummits(values, count, *pyramid);
    }
    // Each level above from the one below, until one entry covers every record.
    while (pyramid->back().size() > 1) {
        const std::vector<Summit>& below = pyramid->back();
        // Rounded up, so a short last group gets an entry too: 100,000 records give levels of
        // 1563, 196, 25, 4 and 1 entries.
        std::vector<Summit> level((below.size() + kSummitRecords - 1) / kSummitRecords);
        for (std::size_t e = 0; e < level.size(); ++e) {
            Summit& summit = level[e];
            // Starts from a real entry, since zeros would pull the lows and highs towards 0.
            summit = below[e * kSummitRecords];
            const std::size_t end = std::min(below.size(), (e + 1) * kSummitRecords);
            for (std::size_t b = e * kSummitRecords + 1; b < end; ++b) {
                for (std::size_t f = 0; f + 1 < kFields; ++f) {
                    summit.low[f] = std::min(summit.low[f], below[b].low[f]);
                    summit.high[f] = std::max(summit.high[f], below[b].high[f]);
                }
                // One inexact entry below makes the field inexact here too. The low and high
                // merged for such a field mean nothing, and extent() does not read them.
                summit.inexact |= below[b].inexact;
                summit.flagOfOne = summit.flagOfOne || below[b].flagOfOne;
            }
        }
        pyramid->push_back(std::move(level));
    }
    pyramid_ = std::move(pyramid);
}

void Records::appendSummits(const double (*values)[kFields], std::size_t count,
                            Pyramid& pyramid) const {
    for (std::size_t from = 0; from < count; from += kBaseSummitRecords) {
        Summit summit{};
        const std::size_t to = std::min(count, from + kBaseSummitRecords);
        for (std::size_t f = 1; f < kFields; ++f) {
            double low = values[from][f];
            double high = low;
            bool exact = true;
            for (std::size_t i = from; i < to; ++i) {
                const double v = values[i][f];
                exact = exact && fitsSummit(v);
                low = std::min(low, v);
                high = std::max(high, v);
            }
            // One value that does not fit, such as 40000 or 2.5, makes the field inexact for the
            // whole entry. The zeros are placeholders; the bit in `inexact` tells readers to look
            // at the records instead.
            summit.low[f - 1] = exact ? static_cast<std::int16_t>(low) : 0;
            summit.high[f - 1] = exact ? static_cast<std::int16_t>(high) : 0;
            summit.inexact |= static_cast<std::uint8_t>((exact ? 0U : 1U) << (f - 1));
        }
        for (std::size_t i = from; i < to; ++i) {
            summit.flagOfOne = summit.flagOfOne || values[i][0] == 1.0;
        }
        pyramid.front().push_back(summit);
    }
}

// Calls visit(summit) for the largest entries that lie wholly inside first..last, and
// visit(record) for each record at the ragged ends, from `level` down (level 0: records).
template <typename Visit>
void Records::visitRange(std::size_t level, std::size_t first, std::size_t last,
                         const Visit& visit) const {
    if (level == 0) {
        for (std::size_t r = first; r <= last; ++r) {
            visit(r, nullptr);
        }
        return;
    }
    const std::size_t span = summitRecords(level);
    // For records 100 to 1000 at level 1, from is 163 / 64 = 2 and to is 1001 / 64 = 15. Entries 2
    // to 14 cover 128 to 959, and the ends 100 to 127 and 960 to 1000 go a level down.
    const std::size_t from = (first + span - 1) / span;  // entries wholly inside
    const std::size_t to = (last + 1) / span;
    // A range can be as long as an entry and still hold none whole, because entries start at
    // multiples of the span: 100 to 1000 holds no whole entry of 512.
    if (from >= to) {
        visitRange(level - 1, first, last, visit);
        return;
    }
    if (first < from * span) {
        visitRange(level - 1, first, from * span - 1, visit);
    }
    const std::vector<Summit>& entries = (*pyramid_)[level - 1];
    for (std::size_t e = from; e < to; ++e) {
        // A visit that returns false could not use the entry, so its span is walked again one
        // level finer, at worst down to the records. The span ends within `last`, as `to` counts
        // full entries only.
        if (!visit(e * span, &entries[e])) {
            visitRange(level - 1, e * span, e * span + span - 1, visit);
        }
    }
    if (to * span <= last) {
        visitRange(level - 1, to * span, last, visit);
    }
}

namespace {

// The coarsest level whose entries are no longer than a range of `records`.
std::size_t levelFor(std::size_t records, std::size_t levels) {
    // A range of 1000 records starts at level 2 (512), since level 3 needs 4096. Without a pyramid
    // `levels` is 0 and the walk goes record by record.
    std::size_t level = 0;
    while (level < levels && summitRecords(level + 1) <= records) {
        ++level;
    }
    return level;
}

}  // namespace

// Needs first <= last, both of them existing records: the first value seeds the result, and the
// length is worked out unsigned.
Extent Records::extent(std::size_t first, std::size_t last, Field field) const {
    const auto f = static_cast<unsigned>(field);
    Extent extent{value(first, field), value(first, field)};
    // The start flag has no low and high in the pyramid, so it is read from the records; this also
    // keeps f - 1 below from wrapping.
    const std::size_t levels = f == 0 || !pyramid_ ? 0 : pyramid_->size();
    visitRange(levelFor(last - first + 1, levels), first, last,
               [&](std::size_t r, const Summit* summit) {
                   if (summit == nullptr) {
                       const double v = value(r, field);
                       extent.low = std::min(extent.low, v);
                       extent.high = std::max(extent.high, v);
                       return true;
                   }
                   if (((summit->inexact >> (f - 1)) & 1U) != 0) {
                       return false;
                   }
                   extent.low = std::min<double>(extent.low, summit->low[f - 1]);
                   extent.high = std::max<double>(extent.high, summit->high[f - 1]);
                   return true;
               });
    return extent;
}

bool Records::anyFlagOfOne(std::size_t first, std::size_t last) const {
    bool found = false;
    const std::size_t levels = pyramid_ ? pyramid_->size() : 0;
    visitRange(levelFor(last - first + 1, levels), first, last,
               [&](std::size_t r, const Summit* summit) {
                   // A summit's flagOfOne is exact whatever the values were, so no entry is ever
                   // refused. Once found, the remaining visits read nothing more.
                   found = found || (summit != nullptr ? summit->flagOfOne : startFlag(r) == 1.0);
                   return true;
               });
    return found;
}

// Works in two passes: the first finds each field's range and so its width, the second writes the
// codes. Volts of 228 to 241 get base 228 and codes 0 to 13, 4 bits each, so 128 records take 64
// bytes for that field.
void Records::appendBlock(const double (*values)[kFields], std::size_t count) {
    const std::size_t firstRecord = blocks_.size() * kBlockRecords;
    Block block;
    std::size_t bits = 0;
    bool whole[kBlockRecords][kFields];
    std::int64_t numbers[kBlockRecords][kFields];
    for (unsigned f = 0; f < kFields; ++f) {
        std::int64_t low = std::numeric_limits<std::int64_t>::max();
        std::int64_t high = std::numeric_limits<std::int64_t>::min();
        bool escape = false;
        for (std::size_t i = 0; i < count; ++i) {
            whole[i][f] = wholeNumber(values[i][f]);
            if (!whole[i][f]) {
                escape = true;
                continue;
            }
            const auto v = static_cast<std::int64_t>(values[i][f]);
            numbers[i][f] = v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // No whole number in the field: the base becomes 0 and the escape alone gives a width of
        // 1.
        if (low > high) {
            low = high = 0;
        }
        // The extra code keeps the all-ones pattern free for the escape. Values 0 to 15 with an
        // escape need 16, hence 5 bits and escape code 31; in 4 bits the value 15 would read as an
        // escape.
        const auto codes = static_cast<std::uint64_t>(high - low) + (escape ? 1 : 0);
        block.base[f] = static_cast<std::int32_t>(low);
        block.width[f] = static_cast<std::uint8_t>(std::bit_width(codes));
        block.escaped |= static_cast<std::uint8_t>((escape ? 1U : 0U) << f);
        block.start[f] = static_cast<std::uint16_t>(bits);
        bits += block.width[f] * count;
    }

    std::uint8_t* out = reserveBits((bits + 7) / 8);
    block.bits = out;
    std::vector<std::pair<std::uint64_t, double>> keptApart;
    for (unsigned f = 0; f < kFields; ++f) {
        const unsigned width = block.width[f];
        // All values equal the base, so nothing is stored. An escape makes the width at least 1,
        // so none is missed here.
        if (width == 0) {
            continue;
        }
        const std::uint64_t escapeCode = (std::uint64_t{1} << width) - 1;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t code = escapeCode;
            if (whole[i][f]) {
                code = static_cast<std::uint64_t>(numbers[i][f] - block.base[f]);
            } else {
                // The key orders by record, then field: field 2 of record 10 has key 42.
                // exactValue() builds the same key.
                keptApart.emplace_back((firstRecord + i) * kFields + f, values[i][f]);
            }
            const std::size_t bit = block.start[f] + i * width;
            std::uint64_t word;
            // A code of up to 33 bits shifted by up to 7 fits the 8-byte word, whose first byte is
            // taken as the lowest (little-endian). The OR relies on the bits being zero
            // beforehand, and the word may reach past the block's own bytes, which kReadSlack
            // allows for.
            std::memcpy(&word, out + bit / 8, sizeof word);
            word |= code << (bit % 8);
            std::memcpy(out + bit / 8, &word, sizeof word);
        }
    }
    blocks_.push_back(block);
    // exactValue() searches exact_ by halving, so it must stay sorted. Sorting this block's part
    // is enough, because the keys of later blocks are all higher.
    std::sort(keptApart.begin(), keptApart.end());  // gathered field by field
    exact_.insert(exact_.end(), keptApart.begin(), keptApart.end());
}

std::uint8_t* Records::reserveBits(std::size_t bytes) {
    // A block never straddles two chunks; what is left of the old chunk stays unused. The new one
    // must come zeroed, as appendBlock only ORs bits in.
    if (chunks_.empty() || chunkUsed_ + bytes + kReadSlack > kChunkBytes) {
        void* memory = std::calloc(kChunkBytes, 1);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        chunks_.emplace_back(static_cast<std::uint8_t*>(memory), std::free);
        chunkUsed_ = 0;
    }
    std::uint8_t* out = chunks_.back().get() + chunkUsed_;
    chunkUsed_ += bytes;
    return out;
}

double Records::exactValue(std::size_t r, unsigned field) const {
    const std::uint64_t key = r * kFields + field;
    const auto at = std::lower_bound(exact_.begin(), exact_.end(), key,
                                     [](const std::pair<std::uint64_t, double>& entry,
                                        std::uint64_t k) { return entry.first < k; });
    // A key that was not set aside reads as 0.
    return at != exact_.end() && at->first == key ? at->second : 0.0;
}

bool operator==(const Records& a, const Records& b) {
    if (a.size_ != b.size_ || a.blocks_.size() != b.blocks_.size() ||
        a.exact_.size() != b.exact_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.blocks_.size(); ++i) {
        const Records::Block& x = a.blocks_[i];
        const Records::Block& y = b.blocks_[i];
        if (std::memcmp(x.base, y.base, sizeof x.base) != 0 ||
            std::memcmp(x.start, y.start, sizeof x.start) != 0 ||
            std::memcmp(x.width, y.width, sizeof x.width) != 0 || x.escaped != y.escaped) {
            return false;
        }
        // Values are packed the same way from the same values, so equal bits are equal values.
        const std::size_t count =
            std::min(Records::kBlockRecords, a.size_ - i * Records::kBlockRecords);
        // The last block may be short, so the length follows from its count. Spare bits in the
        // last byte are zero in both, so whole bytes can be compared.
        std::size_t bits = 0;
        for (std::size_t f = 0; f < Records::kFields; ++f) {
            bits += x.width[f] * count;
        }
        if (x.bits != y.bits && std::memcmp(x.bits, y.bits, (bits + 7) / 8) != 0) {
            return false;
        }
    }
    // Compared as bytes, so a NaN equals the same NaN and the two objects can still be equal.
    return a.exact_.empty() || std::memcmp(a.exact_.data(), b.exact_.data(),
                                           a.exact_.size() * sizeof(a.exact_.front())) == 0;
}

std::size_t Records::storageBytes() const {
    // Chunks before the last count in full, the last one only as far as it is used; the vectors
    // count by capacity, not by size.
    const std::size_t chunkBytes =
        chunks_.empty() ? 0 : (chunks_.size() - 1) * kChunkBytes + chunkUsed_;
    std::size_t pyramidBytes = 0;
    if (pyramid_) {
        for (const std::vector<Summit>& level : *pyramid_) {
            pyramidBytes += level.capacity() * sizeof(Summit);
        }
    }
    return chunkBytes + blocks_.capacity() * sizeof(Block) +
           exact_.capacity() * sizeof(exact_.front()) + pyramidBytes;
}

}  // namespace tessaran::datafile
