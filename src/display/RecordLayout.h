#pragma once
// Where each record of a data line is drawn, and which record lies under an x of a panel: the
// one mapping that the loader draws by and the cursors read by.
//
// Each quantity has two panels, graph 1 (half 0) and graph 2 (half 1), 2050 units wide. Up to
// 4102 records, record k is drawn at x = k on graph 1 (k = 0 to 2050) and at x = k - 2051 on
// graph 2: one unit a minute. A longer record is split in two halves by count, graph 1 holding
// the first ceil(n / 2) records, and each half is compressed so that its first record is at
// x = 0 and its last at x = 2050.

#include <cstddef>

namespace tessaran::display {

inline constexpr double kScaleWidth = 2050;
inline constexpr int kAreaColumns = 717;  // pixel columns of a panel's drawing area
inline constexpr std::size_t kRecordsPerHalf = 2051;

// The pixel (column or row) of a user coordinate on an axis of `pixels` pixels spanning
// `scale` units; the far edge (value = scale) is the last pixel. A small tolerance keeps a
// position stored in single precision on its own pixel; coordinates far outside the area are
// held to a range an int can carry.
int pixelOf(double value, double scale, int pixels);

class RecordLayout {
  public:
    explicit RecordLayout(std::size_t recordCount);

    std::size_t count() const { return count_; }
    bool compressed() const { return compressed_; }

    std::size_t firstOf(int half) const { return half == 0 ? 0 : secondStart_; }
    std::size_t countOf(int half) const;

    int halfOf(std::size_t record) const { return record < secondStart_ ? 0 : 1; }
    // The x of a record on the panel of its half.
    double xOf(std::size_t record) const;
    // The record drawn at `x` on `half`'s panel (x held to 0..2050). Up to 4102 records this is
    // the record whose minute holds x, which may lie past the end of the data; in a compressed
    // layout it is the first record drawn in x's pixel column.
    std::size_t recordAt(int half, double x) const;

  private:
    std::size_t count_;
    bool compressed_;
    std::size_t secondStart_;
};

}  // namespace tessaran::display
