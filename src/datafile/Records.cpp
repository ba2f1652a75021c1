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

bool wholeNumber(double value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max() && value == std::trunc(value) &&
           !(value == 0.0 && std::signbit(value));
}

}  // namespace

Records::Records(std::string_view dataLine) : size_(recordCount(dataLine)) {
    blocks_.reserve((size_ + kBlockRecords - 1) / kBlockRecords);
    double values[kBlockRecords][kFields];
    for (std::size_t first = 0; first < size_; first += kBlockRecords) {
        const std::size_t count = std::min(kBlockRecords, size_ - first);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t base = (first + i) * kRecordLength;
            values[i][0] = valueAt(dataLine, base + kFlagOffset);
            values[i][1] = valueAt(dataLine, base + kVoltsOffset);
            values[i][2] = valueAt(dataLine, base + kAmpsC1Offset);
            values[i][3] = valueAt(dataLine, base + kAmpsC2Offset);
        }
        appendBlock(values, count);
    }
}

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
        if (low > high) {
            low = high = 0;
        }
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
        if (width == 0) {
            continue;
        }
        const std::uint64_t escapeCode = (std::uint64_t{1} << width) - 1;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t code = escapeCode;
            if (whole[i][f]) {
                code = static_cast<std::uint64_t>(numbers[i][f] - block.base[f]);
            } else {
                keptApart.emplace_back((firstRecord + i) * kFields + f, values[i][f]);
            }
            const std::size_t bit = block.start[f] + i * width;
            std::uint64_t word;
            std::memcpy(&word, out + bit / 8, sizeof word);
            word |= code << (bit % 8);
            std::memcpy(out + bit / 8, &word, sizeof word);
        }
    }
    blocks_.push_back(block);
    std::sort(keptApart.begin(), keptApart.end());  // gathered field by field
    exact_.insert(exact_.end(), keptApart.begin(), keptApart.end());
}

std::uint8_t* Records::reserveBits(std::size_t bytes) {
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
    return at != exact_.end() && at->first == key ? at->second : 0.0;
}

std::size_t Records::storageBytes() const {
    const std::size_t chunkBytes =
        chunks_.empty() ? 0 : (chunks_.size() - 1) * kChunkBytes + chunkUsed_;
    return chunkBytes + blocks_.capacity() * sizeof(Block) +
           exact_.capacity() * sizeof(exact_.front());
}

}  // namespace tessaran::datafile
