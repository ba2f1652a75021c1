#pragma once
// The records of a data line with every field read once by its numeric value, for the code that
// reads many records many times (drawing, sums, readouts, the command line's summaries).
//
// A record is kept in a few bytes, not as four doubles: the fields of each block of records
// are stored as whole-number offsets from the block's least value, in as many bits as the
// block's range needs. A field that is no whole number of that kind (a hand-edited 12.5, -0 or
// 9e99) is kept apart exactly, so every value reads back as valueAt gives it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "datafile/DataFile.h"

namespace tessaran::datafile {

enum class Field { StartFlag = 0, Volts = 1, AmpsC1 = 2, AmpsC2 = 3 };

// The least and the greatest value of a field over a range of records.
struct Extent {
    double low = 0;
    double high = 0;
};

class Records {
  public:
    Records() = default;
    // Reads the records of `dataLine` (as many as recordCount gives); a field past the end of
    // the line reads 0, as valueAt reads it.
    explicit Records(std::string_view dataLine);
    // The records `recordAt` gives for 0 to count - 1 (the archive's, whole numbers already):
    // the same values as a data line of them would give, with no text in between.
    Records(std::size_t count, const std::function<SampleRecord(std::size_t)>& recordAt);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Record r (from 0, below size()): a field's value by the numeric-value rule, exactly as
    // valueAt gives it.
    double value(std::size_t r, Field field) const {
        const Block& block = blocks_[r / kBlockRecords];
        const auto f = static_cast<unsigned>(field);
        const unsigned width = block.width[f];
        if (width == 0) {
            return block.base[f];
        }
        const std::size_t bit = block.start[f] + (r % kBlockRecords) * width;
        std::uint64_t word;
        std::memcpy(&word, block.bits + bit / 8, sizeof word);
        const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
        const std::uint64_t code = (word >> (bit % 8)) & mask;
        if (((block.escaped >> f) & 1U) != 0 && code == mask) {
            return exactValue(r, f);
        }
        return static_cast<double>(block.base[f] + static_cast<std::int64_t>(code));
    }
    double startFlag(std::size_t r) const { return value(r, Field::StartFlag); }
    double volts(std::size_t r) const { return value(r, Field::Volts); }
    double ampsC1(std::size_t r) const { return value(r, Field::AmpsC1); }  // hundredths of an A
    double ampsC2(std::size_t r) const { return value(r, Field::AmpsC2); }

    // The extent of a field over records first..last (first <= last < size()), and whether any
    // of them has a start flag of exactly 1: what reading each of them gives, read from a pyramid
    // of the extremes of every 64, 512, 4096, ... records, built with the records, so that a
    // range costs a few hundred reads at most however many records it holds.
    Extent extent(std::size_t first, std::size_t last, Field field) const;
    bool anyFlagOfOne(std::size_t first, std::size_t last) const;

    // Whether two sets of records hold the same values, field for field and bit for bit: a
    // reload of an unchanged file gives records equal to the last.
    friend bool operator==(const Records& a, const Records& b);

    // The bytes the records take, for the benchmarks.
    std::size_t storageBytes() const;

  private:
    static_assert(std::endian::native == std::endian::little, "packed fields are read LSB first");
    static constexpr std::size_t kBlockRecords = 128;
    static constexpr std::size_t kFields = 4;

    struct Block {
        const std::uint8_t* bits = nullptr;  // the block's packed fields, one after the other
        std::int32_t base[kFields]{};
        std::uint16_t start[kFields]{};  // bit where each field's first value starts
        std::uint8_t width[kFields]{};   // bits a value
        std::uint8_t escaped = 0;        // fields whose highest code means "kept apart"
    };

    // One entry of the pyramid, over 64 x 8^(level - 1) records: the extremes of the volts and the
    // two currents where they are whole numbers that fit (else `inexact` sends a reader to the
    // level below), and whether a record there has a start flag of 1.
    struct Summit {
        std::int16_t low[kFields - 1];
        std::int16_t high[kFields - 1];
        std::uint8_t inexact = 0;  // bit f - 1 for field f
        bool flagOfOne = false;
    };
    using Pyramid = std::vector<std::vector<Summit>>;  // [0]: each 64 records, then 8 times more

    // Fills the values of `count` records from `first` on, for one block.
    using BlockValues =
        std::function<void(std::size_t first, std::size_t count, double (*values)[kFields])>;
    void build(const BlockValues& valuesOf);
    void appendBlock(const double (*values)[kFields], std::size_t count);
    void appendSummits(const double (*values)[kFields], std::size_t count, Pyramid& pyramid) const;
    template <typename Visit>
    void visitRange(std::size_t level, std::size_t first, std::size_t last,
                    const Visit& visit) const;
    std::uint8_t* reserveBits(std::size_t bytes);
    double exactValue(std::size_t r, unsigned field) const;

    std::size_t size_ = 0;
    std::vector<Block> blocks_;
    // Fixed-size pieces of storage, so that filling them never copies what is stored.
    std::vector<std::shared_ptr<std::uint8_t>> chunks_;
    std::size_t chunkUsed_ = 0;
    std::vector<std::pair<std::uint64_t, double>> exact_;  // (r x 4 + field, value), in order
    std::shared_ptr<const Pyramid> pyramid_;               // shared by copies, as the chunks are
};

}  // namespace tessaran::datafile
