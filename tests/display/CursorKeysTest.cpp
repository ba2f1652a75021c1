// Where the keys of a focused panel send a cursor, on a file longer than the two panels hold at
// one unit a minute (so the halves are split by count) and on a view of part of it.

#include <gtest/gtest.h>

#include "display/CursorKeys.h"

namespace tessaran::display {
namespace {

TEST(CursorKeys, MovesStopAtTheEndsAndTheViewFollowsTheCursor) {
    const RecordLayout whole(6000);              // halves of 3000
    const RecordLayout part(6000, {1000, 800});  // records 1000 to 1799, halves of 400
    const struct {
        const char* what;
        const RecordLayout& layout;
        std::optional<std::size_t> cursor;
        int half;
        PanelKey key;
        std::size_t record;
        std::optional<View> view;
    } cases[] = {
        {"not placed: the first record of graph 2", whole, std::nullopt, 1, PanelKey::RecordOn,
         3000, std::nullopt},
        {"not placed, Home goes to the file's first", part, std::nullopt, 1, PanelKey::First, 0,
         View{0, 800}},
        {"out of the view: comes into it first", part, 5, 0, PanelKey::RecordBack, 1000,
         std::nullopt},
        {"a record on", whole, 10, 0, PanelKey::RecordOn, 11, std::nullopt},
        {"a record back at the start", whole, 0, 0, PanelKey::RecordBack, 0, std::nullopt},
        {"a tenth of the whole view", whole, 10, 0, PanelKey::PageOn, 610, std::nullopt},
        {"a tenth of a part", part, 1100, 0, PanelKey::PageBack, 1020, std::nullopt},
        {"a page past the view's end moves it", part, 1750, 1, PanelKey::PageOn, 1830,
         View{1031, 800}},
        {"a page past the file's end stops at the last", whole, 5990, 1, PanelKey::PageOn, 5999,
         std::nullopt},
        {"End", part, 1100, 0, PanelKey::Last, 5999, View{5200, 800}},
    };
    for (const auto& c : cases) {
        const std::optional<KeyedCursor> keyed = cursorAfterKey(c.layout, c.cursor, c.half, c.key);
        ASSERT_TRUE(keyed) << c.what;
        EXPECT_EQ(keyed->record, c.record) << c.what;
        EXPECT_EQ(keyed->view, c.view) << c.what;
    }
    EXPECT_FALSE(cursorAfterKey(RecordLayout(0), std::nullopt, 0, PanelKey::RecordOn));
    EXPECT_FALSE(cursorAfterKey(whole, 10, 0, PanelKey::ZoomIn));
}

}  // namespace
}  // namespace tessaran::display
