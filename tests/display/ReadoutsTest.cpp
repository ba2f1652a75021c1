/*
 * Pins the exact text made from data records: a line's duration, and the times, volts, amps,
 * period and costs for a pair of cursors. Data lines are built in memory and passed straight to
 * the text functions, with one record a minute and amps in hundredths.
 */
#include <gtest/gtest.h>

#include "display/Fixtures.h"
#include "display/Readouts.h"
#include "support/Locale.h"

namespace tessaran::display {
namespace {

using testing::kPound;
using testing::steadyLine;

TEST(Readouts, DurationOfADataLine) {
    EXPECT_EQ(durationText(steadyLine(4095)), "68h 15m");
    EXPECT_EQ(durationText(""), "0h 0m");
}

TEST(Readouts, CursorsReadTheirOwnRecordsAndThePeriodBetweenThem) {
    const datafile::Records records(testing::dataLine(4102, [](std::size_t k) {
        // Channel 1 repeats every 1000 records, so record 2061 holds 61, read as 0.61 A.
        return datafile::SampleRecord{0, 200 + static_cast<long long>(k % 100),
                                      static_cast<long long>(k % 1000), 5};
    }));
    // Red on record 2061, blue on record 119.
    const CursorReadouts out = cursorReadouts(records, {2061, 119}, 750, kPound);
    EXPECT_EQ(out.timing[0], "34h 21m");
    EXPECT_EQ(out.timing[1], "1h 59m");
    EXPECT_EQ(out.value[0], "261Vac");
    EXPECT_EQ(out.value[1], "219Vac");
    EXPECT_EQ(out.value[2], "0.61A");
    EXPECT_EQ(out.value[3], "1.19A");
    EXPECT_EQ(out.value[4], "0.05A");
    // The first cursor is the later one, yet the period is the positive difference, 1942 minutes.
    EXPECT_EQ(out.period, "32h 22m");  // records 119 to 2061

    // Before any load every figure is that of no records.
    const CursorReadouts none = cursorReadouts(datafile::Records(), {2338, 0}, 0, "");
    // Timing comes from the record number alone, 2338 minutes, even with no records.
    EXPECT_EQ(none.timing[0], "38h 58m");
    EXPECT_EQ(none.value[0], "0Vac");
    EXPECT_EQ(none.value[2], "0A");
    EXPECT_EQ(none.costChan1, "0kWh =  00.00:00");
    EXPECT_EQ(none.costChan2, "0kWh =  00.00:00");
}

TEST(Readouts, ReadTheSameInEveryLocale) {
    const datafile::Records records(testing::dataLine(2, [](std::size_t k) {
        return datafile::SampleRecord{0, 231, k == 0 ? 968 : 5, 1234};
    }));
    for (const char* locale : testing::kCommaLocales) {
        SCOPED_TRACE(locale);
        const testing::LocaleGuard guard(locale);
        // A missing locale must fail here, or the decimal point would go untested against a comma.
        ASSERT_TRUE(guard.set()) << "install locales-all";
        const CursorReadouts out = cursorReadouts(records, {0, 1}, 750, kPound);
        EXPECT_EQ(out.value[2], "9.68A");
        EXPECT_EQ(out.value[3], "0.05A");
        EXPECT_EQ(out.value[4], "12.34A");
    }
}

}  // namespace
}  // namespace tessaran::display
