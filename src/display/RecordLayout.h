#pragma once
// Where each record of a data line is drawn, and which record lies under a pixel column of a
// panel: the one mapping that the loader draws by, the cursors read by and the tooltips name.
//
// Each quantity has two panels, graph 1 (half 0) and graph 2 (half 1), 2050 units wide over
// 717 pixel columns. The records shown are a view, a range of the file's records; the first
// half of the view is drawn on graph 1 and the second on graph 2.
//
// The whole record, up to 4102 records: record k is drawn at x = k on graph 1 (k = 0 to 2050)
// and at x = k - 2051 on graph 2, one unit a minute. Any other view, and a whole record that
// is longer, is split in two halves by count, graph 1 holding the first ceil(n / 2) records,
// and each half is stretched or compressed so that its first record is at x = 0 and its last
// at x = 2050.

#include <cstddef>
#include <utility>

namespace tessaran::display {

// The geometry of a panel's drawing area, which the panels and the mapping share.
inline constexpr double kScaleWidth = 2050;
inline constexpr int kAreaColumns = 717;
inline constexpr int kAreaRows = 61;
inline constexpr std::size_t kRecordsPerHalf = 2051;

// The pixel (column or row) of a user coordinate on an axis of `pixels` pixels spanning
// `scale` units; the far edge (value = scale) is the last pixel. A small tolerance keeps a
// position stored in single precision on its own pixel; coordinates far outside the area are
// held to a range an int can carry.
int pixelOf(double value, double scale, int pixels);

// The user x of the left edge of a pixel column.
double columnX(int column);

// A range of records shown on the panels. A view of no records stands for the whole record in
// the loader's layout; a view of every record of a short record spreads it over both panels.
struct View {
    std::size_t first = 0;
    std::size_t count = 0;
    friend bool operator==(const View&, const View&) = default;
};

class RecordLayout {
  public:
    // The whole record of `recordCount` records.
    explicit RecordLayout(std::size_t recordCount);
    // A view of a record of `recordCount` records, held inside the record.
    RecordLayout(std::size_t recordCount, View view);

    std::size_t count() const { return count_; }
    View view() const { return {first_[0], countOf(0) + countOf(1)}; }
    bool whole() const { return whole_; }
    bool compressed() const { return span_[0] != static_cast<std::size_t>(kScaleWidth); }

    std::size_t firstOf(int half) const { return first_[half == 0 ? 0 : 1]; }
    std::size_t countOf(int half) const { return counts_[half == 0 ? 0 : 1]; }
    bool contains(std::size_t record) const;

    // For a record of the view: the half it is drawn on, its x there and its pixel column.
    int halfOf(std::size_t record) const { return record < first_[1] ? 0 : 1; }
    double xOf(std::size_t record) const;
    int columnOf(std::size_t record) const;

    // The record a pixel column of `half`'s panel reads: the first record drawn in that
    // column, or where none is, the next one drawn; column 0 reads the half's first record
    // and the last column its last. Past the last record of the view it reads that record.
    // With no records at all it is the record whose minute would be drawn there.
    std::size_t recordAtColumn(int half, int column) const;
    // The same for a user x (held to 0..2050).
    std::size_t recordAt(int half, double x) const;
    // The records drawn in a column, first and last; first > last when none is.
    std::pair<std::size_t, std::size_t> recordsIn(int half, int column) const;

  private:
    // The column of index j within a half, and the first index drawn at or right of `column`.
    int columnIn(int half, std::size_t j) const;
    std::size_t firstAtOrAfter(int half, int column) const;

    std::size_t count_;
    bool whole_;
    std::size_t first_[2];
    std::size_t counts_[2];
    // Record j of a half lies at x = j x 2050 / span: span 2050 is one unit a minute.
    std::size_t span_[2];
};

}  // namespace tessaran::display
