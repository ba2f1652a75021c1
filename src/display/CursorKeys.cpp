/*
 * Turns a movement key into the cursor's next record, and into a moved view when that record is
 * out of sight. Nothing is changed here: the caller applies the result.
 */
#include "display/CursorKeys.h"

#include <algorithm>

namespace tessaran::display {

namespace {

// The view of the layout's size that shows `record`, moved as little as it can be.
View viewShowing(const RecordLayout& layout, std::size_t record) {
    View view = layout.view();
    if (record < view.first) {
        view.first = record;
    } else if (record >= view.first + view.count) {
        // The record becomes the view's last: a view of 50 from 100 asked for 150 starts at 101.
        view.first = record + 1 - view.count;
    }
    return view;
}

}  // namespace

std::optional<KeyedCursor> cursorAfterKey(const RecordLayout& layout,
                                          std::optional<std::size_t> cursor, int half,
                                          PanelKey key) {
    const std::size_t count = layout.count();
    // Without records, count - 1 below would wrap.
    if (count == 0 || key == PanelKey::ZoomIn || key == PanelKey::ZoomOut) {
        return std::nullopt;
    }
    const std::size_t last = count - 1;
    std::size_t record = 0;
    if (key == PanelKey::First) {
        record = 0;
    } else if (key == PanelKey::Last) {
        record = last;
    } else if (!cursor || !layout.contains(*cursor)) {
        record = std::min(layout.firstOf(half), last);
    } else {
        // At least one record, or a view of fewer than 10 would not move.
        const std::size_t page = std::max<std::size_t>(1, layout.view().count / 10);
        const std::size_t step =
            key == PanelKey::PageBack || key == PanelKey::PageOn ? page : std::size_t{1};
        const bool back = key == PanelKey::RecordBack || key == PanelKey::PageBack;
        // Unsigned, so the step back is cut to the cursor's own position before subtracting.
        record = back ? *cursor - std::min(*cursor, step) : std::min(last, *cursor + step);
    }
    KeyedCursor keyed{record, std::nullopt};
    if (!layout.contains(record)) {
        keyed.view = viewShowing(layout, record);
    }
    return keyed;
}

}  // namespace tessaran::display
