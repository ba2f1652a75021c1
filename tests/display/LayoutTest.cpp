#include <gtest/gtest.h>

#include <set>

#include "display/Fixtures.h"
#include "display/Plot.h"
#include "display/RecordLayout.h"
#include "support/TimeZone.h"

namespace tessaran::display {
namespace {

constexpr int kLast = kAreaColumns - 1;

TEST(RecordLayout, TheWholeRecordIsOneUnitAMinuteUpTo4102Records) {
    const RecordLayout layout(4102);
    EXPECT_FALSE(layout.compressed());
    EXPECT_EQ(layout.halfOf(2050), 0);
    EXPECT_EQ(layout.xOf(2050), 2050);
    EXPECT_EQ(layout.columnOf(2050), kLast);
    EXPECT_EQ(layout.halfOf(2051), 1);
    EXPECT_EQ(layout.xOf(2051), 0);
    EXPECT_EQ(layout.xOf(4101), 2050);
    EXPECT_EQ(RecordLayout(100).countOf(1), 0u);
}

TEST(RecordLayout, LongerRecordsAreSplitByCountAndCompressed) {
    const RecordLayout layout(36855);
    EXPECT_TRUE(layout.compressed());
    EXPECT_EQ(layout.countOf(0), 18428u);
    EXPECT_EQ(layout.countOf(1), 18427u);
    EXPECT_EQ(layout.xOf(18427), 2050);
    EXPECT_EQ(layout.halfOf(18428), 1);
    EXPECT_EQ(layout.xOf(18428), 0);
    EXPECT_EQ(layout.xOf(36854), 2050);
    EXPECT_EQ(RecordLayout(4103).countOf(0), 2052u);
}

// The column rule: a column reads the first record drawn in it; column 0 the first record of
// its half, the last column the last; past the end of a short record, its last record.
TEST(RecordLayout, ColumnsReadTheFirstRecordDrawnInThemAndReachBothEnds) {
    const struct {
        std::size_t records;
        int half;
        int column;
        std::size_t record;
    } cases[] = {
        {4095, 0, 0, 0},        {4095, 0, 1, 3},          {4095, 0, kLast, 2050},
        {4095, 1, 0, 2051},     {4095, 1, 714, 4093},     {4095, 1, 715, 4094},
        {4095, 1, kLast, 4094}, {36855, 0, 0, 0},         {36855, 0, kLast, 18427},
        {36855, 1, 0, 18428},   {36855, 1, kLast, 36854}, {100, 0, 34, 98},
        {100, 0, 35, 99},       {100, 1, 0, 99},          {0, 1, 100, 2337},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordLayout(c.records).recordAtColumn(c.half, c.column), c.record)
            << c.records << " records, half " << c.half << ", column " << c.column;
    }
    // The x of a column's left edge, as a press gives it and the state keeps it in single
    // precision, reads the same record.
    const RecordLayout nine(36855);
    for (int column = 0; column < kAreaColumns; ++column) {
        const auto x = static_cast<float>(columnX(column));
        ASSERT_EQ(nine.recordAt(1, x), nine.recordAtColumn(1, column)) << column;
    }
}

// In any view, every column with records drawn in it reads the first of them, and the columns
// read the records in order.
TEST(RecordLayout, EveryColumnReadsTheRecordDrawnThere) {
    const struct {
        std::size_t records;
        View view;
    } cases[] = {{2051, {}},          {4095, {}},           {4103, {}},
                 {36855, {}},         {36855, {1000, 360}}, {36855, {36000, 855}},
                 {4095, {100, 2048}}, {368550, {}}};
    for (const auto& c : cases) {
        const RecordLayout layout(c.records, c.view);
        for (int half = 0; half < 2; ++half) {
            std::size_t previous = 0;
            for (int column = 0; column < kAreaColumns; ++column) {
                const std::size_t r = layout.recordAtColumn(half, column);
                ASSERT_GE(r, previous) << c.records << " column " << column;
                previous = r;
                const auto [first, last] = layout.recordsIn(half, column);
                if (first > last) {
                    continue;
                }
                for (std::size_t k = first; k <= last; ++k) {
                    ASSERT_EQ(layout.columnOf(k), column) << c.records << " record " << k;
                }
                ASSERT_EQ(r, column == kLast ? last : first) << c.records << " column " << column;
            }
        }
    }
}

TEST(View, AtTheClosestZoomEveryRecordCanBeChosen) {
    const RecordLayout layout(36855, View{20000, 360});
    std::set<std::size_t> reached;
    for (int half = 0; half < 2; ++half) {
        for (int column = 0; column < kAreaColumns; ++column) {
            reached.insert(layout.recordAtColumn(half, column));
        }
    }
    EXPECT_EQ(reached.size(), 360u);
    EXPECT_EQ(*reached.begin(), 20000u);
    EXPECT_EQ(*reached.rbegin(), 20359u);
    // Neighbouring records lie at least 4 pixels apart.
    EXPECT_GE(layout.columnOf(20001) - layout.columnOf(20000), 4);
}

TEST(View, TheWheelZoomsAboutTheRecordUnderThePointer) {
    const std::size_t n = 36855;
    RecordLayout layout(n);
    const std::size_t pointed = layout.recordAtColumn(1, 300);
    View view = zoomedView(layout, 1, 300, 1);
    EXPECT_EQ(view.count, n / 2);
    // The record under the pointer stays the one that column reads, at every step in.
    for (int notches = 1; notches <= 5; ++notches) {
        SCOPED_TRACE(notches);
        const View in = zoomedView(layout, 1, 300, notches);
        EXPECT_EQ(RecordLayout(n, in).recordAtColumn(1, 300), pointed);
    }

    // Down to the closest zoom, and no closer; back out to the whole record.
    view = zoomedView(RecordLayout(n, view), 0, 10, 20);
    EXPECT_EQ(view.count, kClosestView);
    EXPECT_EQ(zoomedView(RecordLayout(n, view), 0, 10, 1), view);
    EXPECT_EQ(zoomedView(RecordLayout(n, view), 0, 10, -20), View{});
    // Near the start the view stops at the first record.
    EXPECT_EQ(zoomedView(layout, 0, 0, 3).first, 0u);
    EXPECT_EQ(zoomedView(layout, 1, kLast, 3).first, n - n / 8);
    // A record shorter than the closest zoom is spread over both panels, every record 4 pixels
    // or more from the next, and comes no closer.
    const View all = zoomedView(RecordLayout(300), 0, 100, 1);
    EXPECT_EQ(all, (View{0, 300}));
    const RecordLayout spread(300, all);
    EXPECT_EQ(spread.countOf(1), 150u);
    EXPECT_EQ(spread.columnOf(150), 0);
    EXPECT_GE(spread.columnOf(1) - spread.columnOf(0), 4);
    EXPECT_EQ(zoomedView(spread, 0, 100, 1), all);
    EXPECT_EQ(pannedView(spread, 1), all);
    EXPECT_EQ(zoomedView(spread, 0, 100, -1), View{});
}

TEST(View, PanningMovesAQuarterOfTheViewAndStopsAtTheEnds) {
    const std::size_t n = 4095;
    const View view{1000, 400};
    EXPECT_EQ(pannedView(RecordLayout(n, view), 1), (View{900, 400}));
    EXPECT_EQ(pannedView(RecordLayout(n, view), -2), (View{1200, 400}));
    EXPECT_EQ(pannedView(RecordLayout(n, view), 20), (View{0, 400}));
    EXPECT_EQ(pannedView(RecordLayout(n, view), -40), (View{n - 400, 400}));
    EXPECT_EQ(pannedView(RecordLayout(n), 1), View{});  // the whole record stays whole
}

TEST(PointerText, NamesTheRecordOrTheExtremesOfTheColumn) {
    Plot plot;
    // Nine chips at 230 V, 2.00 A and 0 A, with a one-minute spike at record 20000: 300 V, 9.87 A.
    plot.records = datafile::Records(testing::dataLine(36855, [](std::size_t k) {
        return k == 20000 ? datafile::SampleRecord{0, 300, 987, 0}
                          : datafile::SampleRecord{0, 230, 200, 0};
    }));
    const RecordLayout layout = plot.layout();
    const int column = layout.columnOf(20000);
    const std::size_t first = layout.recordsIn(1, column).first;
    // No download name: no record has clock time, and the tooltip says so.
    const std::string time =
        std::to_string(first / 60) + "h " + std::to_string(first % 60) + "m\nno clock time";
    EXPECT_EQ(pointerText(plot, 1, column), time + "\nlowest 230 V, highest 300 V");
    EXPECT_EQ(pointerText(plot, 3, column), time + "\nlowest 2.00 A, highest 9.87 A");
    EXPECT_EQ(pointerText(plot, 5, column), time + "\n0.00 A");
    EXPECT_EQ(pointerText(plot, 0, 0), "0h 0m\nno clock time\n230 V");

    // Zoomed in on it, the spike is a record of its own.
    plot.view = View{19900, 360};
    const int spike = plot.layout().columnOf(20000);
    EXPECT_EQ(pointerText(plot, 2, spike), "333h 20m\nno clock time\n9.87 A");
    EXPECT_EQ(pointerText(Plot{}, 0, 10), "");
}

// The night the clocks went back: the repeated hour's times and a period across the change name
// their zones, so 01:38 BST is not read as coming after 01:04 GMT.
TEST(ClockText, TheRepeatedHourAndAPeriodAcrossTheChangeNameTheirZones) {
    const testing::LocalTimeZone zone(testing::kLondon);
    const datafile::Records records(testing::steadyLine(240));  // 00:00 BST to 02:59 GMT
    const auto clock = datafile::ClockTime::of("Tessaran 31Oct04 03-00-00.txt", records);
    EXPECT_EQ(cursorClockText(clock, 59), "Sun 31 Oct 2004 00:59");
    EXPECT_EQ(cursorClockText(clock, 98), "Sun 31 Oct 2004 01:38 BST");
    EXPECT_EQ(cursorClockText(clock, 124), "Sun 31 Oct 2004 01:04 GMT");
    EXPECT_EQ(cursorClockText(clock, 180), "Sun 31 Oct 2004 02:00");
    EXPECT_EQ(periodClockText(clock, 0, 239),
              "From Sun 31 Oct 2004 00:00 BST to Sun 31 Oct 2004 02:59 GMT");
    EXPECT_EQ(periodClockText(clock, 180, 239),
              "From Sun 31 Oct 2004 02:00 to Sun 31 Oct 2004 02:59");
}

TEST(PointerText, NoneOverTheBlankColumnsPastAShortTrace) {
    const testing::LocalTimeZone zone(testing::kLondon);
    Plot plot;
    plot.records = datafile::Records(testing::steadyLine(100));  // records 0 to 99 on graph 1
    plot.clock = datafile::ClockTime::of("Tessaran 08Jun04 11-47-30.txt", plot.records);
    EXPECT_EQ(pointerText(plot, 0, 0), "0h 0m\nTue 08 Jun 2004 10:07\n230 V");
    const int last = plot.layout().columnOf(99);  // records 98 and 99
    EXPECT_EQ(pointerText(plot, 0, last), "1h 38m\nTue 08 Jun 2004 11:45\n230 V");
    EXPECT_EQ(pointerText(plot, 0, last + 1), "");
    EXPECT_EQ(pointerText(plot, 2, kAreaColumns - 1), "");
    EXPECT_EQ(pointerText(plot, 1, 0), "");  // graph 2 holds none of them
}

// A hand-edited current may hold a fraction of a hundredth: the tooltip rounds it to the nearest
// hundredth, as the summary, the CSV and the report do.
TEST(PointerText, ACurrentReadsAsEveryOtherOutputShowsIt) {
    EXPECT_EQ(quantityText(2, 1.5), "0.02 A");
    EXPECT_EQ(quantityText(4, -0.4), "0.00 A");
    EXPECT_EQ(quantityText(0, 230), "230 V");
}

}  // namespace
}  // namespace tessaran::display
