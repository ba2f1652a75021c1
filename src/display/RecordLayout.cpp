#include "display/RecordLayout.h"

#include <algorithm>
#include <cmath>

namespace tessaran::display {

namespace {
constexpr int kLastColumn = kAreaColumns - 1;
constexpr auto kUnitSpan = static_cast<std::size_t>(kScaleWidth);
}  // namespace

int pixelOf(double value, double scale, int pixels) {
    const double position = value * pixels / scale;
    // The far edge itself (x = ScaleWidth, y = ScaleHeight) is the last pixel of the area.
    if (position >= pixels && position <= pixels + 1e-4) {
        return pixels - 1;
    }
    const double at = std::floor(position + 1e-4);
    return static_cast<int>(std::clamp(at, -1e6, 1e6));
}

double columnX(int column) {
    return column * kScaleWidth / kAreaColumns;
}

RecordLayout::RecordLayout(std::size_t recordCount) : RecordLayout(recordCount, View{}) {}

RecordLayout::RecordLayout(std::size_t recordCount, View view)
    : count_(recordCount),
      whole_(view.count == 0 || (view.count >= recordCount && recordCount > 2 * kRecordsPerHalf)) {
    if (whole_) {
        view = View{0, recordCount};
    }
    view.count = std::min(view.count, recordCount);
    view.first = std::min(view.first, recordCount - view.count);
    if (whole_ && recordCount <= 2 * kRecordsPerHalf) {
        // The loader's own layout of a short record: one unit a minute.
        first_[0] = 0;
        counts_[0] = std::min(recordCount, kRecordsPerHalf);
        first_[1] = kRecordsPerHalf;
        counts_[1] = recordCount - counts_[0];
        span_[0] = span_[1] = kUnitSpan;
        return;
    }
    first_[0] = view.first;
    counts_[0] = (view.count + 1) / 2;
    first_[1] = view.first + counts_[0];
    counts_[1] = view.count - counts_[0];
    for (int half = 0; half < 2; ++half) {
        span_[half] = std::max<std::size_t>(counts_[half], 2) - 1;
    }
}

bool RecordLayout::contains(std::size_t record) const {
    return record >= first_[0] && record < first_[0] + counts_[0] + counts_[1] &&
           (record < first_[0] + counts_[0] || record >= first_[1]);
}

double RecordLayout::xOf(std::size_t record) const {
    const int half = halfOf(record);
    const std::size_t j = record - first_[half];
    return static_cast<double>(j) * kScaleWidth / static_cast<double>(span_[half]);
}

int RecordLayout::columnIn(int half, std::size_t j) const {
    // As the loader always placed a record: its x, then that x's pixel column.
    const double x = static_cast<double>(j) * kScaleWidth / static_cast<double>(span_[half]);
    return std::min(pixelOf(x, kScaleWidth, kAreaColumns), kLastColumn);
}

int RecordLayout::columnOf(std::size_t record) const {
    const int half = halfOf(record);
    return columnIn(half, record - first_[half]);
}

std::size_t RecordLayout::firstAtOrAfter(int half, int column) const {
    // The exact column in whole numbers, then the step or two that the rounding of x and of its
    // column may have moved it, so that drawing and reading agree at every size.
    const auto c = static_cast<std::size_t>(column);
    const std::size_t count = counts_[half];
    std::size_t j = (c * span_[half] + kAreaColumns - 1) / kAreaColumns;
    while (j > 0 && j - 1 < count && columnIn(half, j - 1) >= column) {
        --j;
    }
    while (j < count && columnIn(half, j) < column) {
        ++j;
    }
    return j;
}

std::size_t RecordLayout::recordAtColumn(int half, int column) const {
    half = half == 0 ? 0 : 1;
    column = std::clamp(column, 0, kLastColumn);
    const std::size_t count = counts_[half];
    if (count == 0) {
        if (count_ == 0) {
            return first_[half] + firstAtOrAfter(half, column);
        }
        return first_[0] + counts_[0] + counts_[1] - 1;  // past the end: the last record
    }
    const std::size_t j =
        column == kLastColumn ? count - 1 : std::min(firstAtOrAfter(half, column), count - 1);
    return first_[half] + j;
}

std::size_t RecordLayout::recordAt(int half, double x) const {
    x = x > 0.0 ? std::min(x, kScaleWidth) : 0.0;  // NaN too
    return recordAtColumn(half, pixelOf(x, kScaleWidth, kAreaColumns));
}

std::pair<std::size_t, std::size_t> RecordLayout::recordsIn(int half, int column) const {
    half = half == 0 ? 0 : 1;
    const std::size_t count = counts_[half];
    if (count == 0 || column < 0 || column > kLastColumn) {
        return {1, 0};
    }
    const std::size_t from = firstAtOrAfter(half, column);
    const std::size_t to =
        column == kLastColumn ? count : std::min(firstAtOrAfter(half, column + 1), count);
    if (from >= to) {
        return {1, 0};
    }
    return {first_[half] + from, first_[half] + to - 1};
}

}  // namespace tessaran::display
