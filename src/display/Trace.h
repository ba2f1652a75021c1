#pragma once
// A trace as the panels draw it: per pixel column, the rows of the records drawn there. The
// polyline through every record, drawn one pixel wide, covers in each column exactly the rows
// from the lowest to the highest record of the column, plus the segment that joins the
// column's last record to the next column's first; so a column's span and its joins draw the
// same pixels at the cost of one line per column, however many records share it.

#include <vector>

namespace tessaran::display {

struct ColumnSpan {
    int column = 0;
    int entry = 0;  // row of the column's first point
    int exit = 0;   // row of its last
    int low = 0;    // the least and greatest row in it
    int high = 0;
};

// Collects the points of a trace in drawing order, their columns never decreasing.
class TraceBuilder {
  public:
    void add(int column, int row) {
        if (spans_.empty() || spans_.back().column != column) {
            spans_.push_back(ColumnSpan{column, row, row, row, row});
            return;
        }
        ColumnSpan& span = spans_.back();
        span.exit = row;
        span.low = row < span.low ? row : span.low;
        span.high = row > span.high ? row : span.high;
    }
    const std::vector<ColumnSpan>& spans() const { return spans_; }
    void clear() { spans_.clear(); }

  private:
    std::vector<ColumnSpan> spans_;
};

}  // namespace tessaran::display
