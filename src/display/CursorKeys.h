#pragma once
// The cursors from the keyboard: where a key sends a cursor on the panels that have the focus,
// and the view that then shows it. Plain computation over the record layout.

#include <cstddef>
#include <optional>

#include "display/RecordLayout.h"

namespace tessaran::display {

// The keys a graph panel takes while it has the focus.
enum class PanelKey {
    RecordBack,  // Left
    RecordOn,    // Right
    PageBack,    // Page Up: a tenth of the view back
    PageOn,      // Page Down
    First,       // Home
    Last,        // End
    ZoomIn,      // +
    ZoomOut,     // -
};

struct KeyedCursor {
    std::size_t record;        // where the cursor goes
    std::optional<View> view;  // the view that shows it, when the view must move
};

// Where a cursor at `cursor` (none: not placed since the load) goes for a movement key pressed
// on a panel of `half`. A cursor that is not placed, or lies outside the view, first comes to
// the first record of that half's panels; Home and End go to the first and the last record of
// the file at once. Moves stop at either end of the file. When the record lies outside the
// view, the view moves, keeping its size, just far enough to show it. None without records and
// for the zoom keys.
std::optional<KeyedCursor> cursorAfterKey(const RecordLayout& layout,
                                          std::optional<std::size_t> cursor, int half,
                                          PanelKey key);

}  // namespace tessaran::display
