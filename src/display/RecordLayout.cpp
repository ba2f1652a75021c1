#include "display/RecordLayout.h"

#include <algorithm>
#include <cmath>

namespace tessaran::display {

int pixelOf(double value, double scale, int pixels) {
    const double position = value * pixels / scale;
    // The far edge itself (x = ScaleWidth, y = ScaleHeight) is the last pixel of the area.
    if (position >= pixels && position <= pixels + 1e-4) {
        return pixels - 1;
    }
    const double at = std::floor(position + 1e-4);
    return static_cast<int>(std::clamp(at, -1e6, 1e6));
}

RecordLayout::RecordLayout(std::size_t recordCount)
    : count_(recordCount),
      compressed_(recordCount > 2 * kRecordsPerHalf),
      secondStart_(compressed_ ? (recordCount + 1) / 2 : kRecordsPerHalf) {}

std::size_t RecordLayout::countOf(int half) const {
    if (half == 0) {
        return std::min(count_, secondStart_);
    }
    return count_ > secondStart_ ? count_ - secondStart_ : 0;
}

double RecordLayout::xOf(std::size_t record) const {
    const int half = halfOf(record);
    const std::size_t j = record - firstOf(half);
    if (!compressed_) {
        return static_cast<double>(j);
    }
    return static_cast<double>(j) * kScaleWidth / static_cast<double>(countOf(half) - 1);
}

std::size_t RecordLayout::recordAt(int half, double x) const {
    half = half == 0 ? 0 : 1;
    x = x > 0.0 ? std::min(x, kScaleWidth) : 0.0;  // NaN too
    if (!compressed_) {
        // The tolerance keeps a position stored in single precision in its own minute.
        return firstOf(half) + static_cast<std::size_t>(std::floor(x + 1e-3));
    }
    // Each pixel column holds several records; take the first whose x falls in x's column,
    // computed in whole numbers so that it is the one the loader drew there.
    const auto column = static_cast<std::size_t>(pixelOf(x, kScaleWidth, kAreaColumns));
    const std::size_t last = countOf(half) - 1;
    const std::size_t j = (column * last + kAreaColumns - 1) / kAreaColumns;
    return firstOf(half) + std::min(j, last);
}

}  // namespace tessaran::display
