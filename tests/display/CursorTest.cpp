#include <gtest/gtest.h>

#include "display/Cursors.h"
#include "display/DisplayWindow.h"
#include "display/Fixtures.h"
#include "display/InputSamples.h"
#include "display/RecordLayout.h"
#include "energy/Energy.h"
#include "support/FakeShell.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using datafile::SampleRecord;
using testing::kPound;

const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// Record k reads 200 + k mod 100 volts, k mod 1000 hundredths of an ampere on channel 1 and
// 7k mod 1000 on channel 2, so that a reading names its record.
std::string countingLine(std::size_t records) {
    return testing::dataLine(records, [](std::size_t k) {
        const auto n = static_cast<long long>(k);
        return SampleRecord{0, 200 + n % 100, n % 1000, 7 * n % 1000};
    });
}

QImage columnOf(const QImage& image, int x) {
    return image.copy(x, 0, 1, image.height());
}
bool columnIs(const QImage& image, int x, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) != colour)
            return false;
    }
    return true;
}

class Cursors : public ::testing::Test {
  protected:
    Cursors() : window(shell) {}
    AppState& state() { return shell.state_; }
    void load(const std::string& data) {
        work.write("data.txt", datafile::fileText(1, 750, data));
        state().SlotPath[0] = state().SlotName[0] = "data.txt";
        InputSamples(shell, window.controls);
        ASSERT_TRUE(shell.errors.empty());
    }
    std::string text(QLabel* label) { return window.text(label); }
    std::string value(int i) { return text(window.controls.Value[i]); }
    std::string timing(int i) { return text(window.controls.Timing[i]); }
    std::string period() { return text(window.controls.Label6); }
    std::string cost(int channel) {
        return text(channel == 1 ? window.controls.CostChan1 : window.controls.CostChan2);
    }

    testing::WorkFolder work;
    testing::FakeShell shell;
    testing::DisplayWindow window;
};

TEST_F(Cursors, AFirstPressOnGraph2ReadsTheRecordDrawnUnderIt) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(4095)));
    // Column 100 of graph 2 holds records 2051 + 286 to 2051 + 288; a press reads the first.
    window.press(3, 100);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(columnIs(window.panel(i).renderedArea(), 100, kRed), i % 2 == 1) << i;
    }
    EXPECT_EQ(window.panel(1).image().pixel(100, 38), kNavy);  // 237 V at y 63
    EXPECT_EQ(window.panel(1).image().pixel(100, 37), kNavy);  // 238 V at y 62
    EXPECT_EQ(timing(0), "38h 57m");
    EXPECT_EQ(value(0), "237Vac");
    EXPECT_EQ(value(2), "3.37A");
    EXPECT_EQ(value(4), "3.59A");
    // The blue cursor is still at record 0.
    EXPECT_EQ(timing(1), "0h 0m");
    EXPECT_EQ(value(1), "200Vac");
    EXPECT_EQ(value(3), "0A");
    EXPECT_EQ(value(5), "0A");
    EXPECT_EQ(period(), "38h 57m");
    EXPECT_EQ(state().CursorPanel[0], 1);
    EXPECT_EQ(state().CursorColour[0], (Rgb{255, 0, 0}));
}

TEST_F(Cursors, RedRightOfBlueKeepsEachReadoutWithItsColour) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(4095)));
    window.press(0, 300, Qt::LeftButton);   // record 858
    window.press(2, 100, Qt::RightButton);  // record 286
    EXPECT_EQ(timing(0), "14h 18m");
    EXPECT_EQ(timing(1), "4h 46m");
    EXPECT_EQ(value(0), "258Vac");
    EXPECT_EQ(value(1), "286Vac");
    EXPECT_EQ(value(3), "2.86A");
    EXPECT_EQ(period(), "9h 32m");
    EXPECT_EQ(state().CursorColour[1], (Rgb{0, 0, 255}));
}

TEST_F(Cursors, ThePeriodShowsTheEnergyUsedInIt) {
    ASSERT_NO_FATAL_FAILURE(load(testing::steadyLine(4095)));
    // Records 0 and 58 (columns 0 and 20): 59 records of 1000.5 W.
    window.press(0, 0, Qt::LeftButton);
    window.press(0, 20, Qt::RightButton);
    EXPECT_EQ(timing(0), "0h 0m");
    EXPECT_EQ(period(), "0h 58m");
    EXPECT_EQ(cost(1), "0.983kWh = " + kPound + "0.07:37");
    EXPECT_EQ(cost(2), "0kWh = " + kPound + " 00.00:00");
    // Column 21 reads record 61: 62 records.
    window.press(0, 21, Qt::RightButton);
    EXPECT_EQ(timing(1), "1h 1m");
    EXPECT_EQ(period(), "1h 1m");
    EXPECT_EQ(cost(1), "1.033kWh = " + kPound + "0.07:74");

    // Both cursors on one minute: that one record.
    window.press(4, 50, Qt::LeftButton);
    window.press(4, 50, Qt::RightButton);
    EXPECT_EQ(period(), "0h 0m");
    EXPECT_EQ(cost(1), "0.016kWh = " + kPound + "0.00:12");
}

// Every record can be read: the first and the last of each half, also once a cursor has moved,
// and the period from the very first to the very last record is the whole record's.
TEST_F(Cursors, TheFirstAndTheLastRecordCanBeRead) {
    for (std::size_t records : {4095u, 36855u}) {
        ASSERT_NO_FATAL_FAILURE(load(countingLine(records)));
        const std::string wholeCost = cost(1);
        const std::size_t last = records - 1;
        const std::size_t lastOfGraph1 = records == 4095 ? 2050 : (records + 1) / 2 - 1;
        window.press(0, 300, Qt::LeftButton);
        window.press(0, 0, Qt::LeftButton);
        window.press(0, 716, Qt::RightButton);
        EXPECT_EQ(timing(0), "0h 0m") << records;
        EXPECT_EQ(value(0), "200Vac") << records;
        EXPECT_EQ(value(1), std::to_string(200 + lastOfGraph1 % 100) + "Vac") << records;
        window.press(1, 716, Qt::RightButton);
        EXPECT_EQ(timing(1), energy::TimeText(static_cast<long long>(last))) << records;
        EXPECT_EQ(value(1), std::to_string(200 + last % 100) + "Vac") << records;
        EXPECT_EQ(value(3), numberText(static_cast<double>(last % 1000) / 100) + "A") << records;
        EXPECT_EQ(period(), energy::TimeText(static_cast<long long>(last))) << records;
        EXPECT_EQ(cost(1), wholeCost) << records;
        // The line stands where the record is drawn: column 714 of a one-chip file's graph 2.
        const int column = display::RecordLayout(records).columnOf(last);
        EXPECT_EQ(column, records == 4095 ? 714 : 716);
        EXPECT_TRUE(columnIs(window.panel(5).renderedArea(), column, kBlue)) << records;
    }
}

TEST_F(Cursors, PastTheEndOfAShortRecordAPressReadsItsLastRecord) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(100)));
    window.press(0, 600, Qt::LeftButton);
    window.press(1, 5, Qt::RightButton);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(timing(c), "1h 39m") << c;
        EXPECT_EQ(value(c), "299Vac") << c;
        EXPECT_EQ(value(2 + c), "0.99A") << c;
        EXPECT_EQ(value(4 + c), "6.93A") << c;
    }
    EXPECT_EQ(period(), "0h 0m");
    // Both lines stand on record 99, column 34 of graph 1.
    EXPECT_TRUE(columnIs(window.panel(0).renderedArea(), 34, kBlue));
    EXPECT_FALSE(columnIs(window.panel(1).renderedArea(), 5, kBlue));
}

TEST_F(Cursors, BeforeAnyLoadTheFiguresAreThoseOfNoRecords) {
    window.press(1, 100);
    EXPECT_EQ(value(0), "0Vac");
    EXPECT_EQ(value(2), "0A");
    EXPECT_EQ(timing(0), "38h 57m");
    EXPECT_EQ(cost(1), "0kWh = " + kPound + " 00.00:00");
    EXPECT_EQ(cost(2), "0kWh = " + kPound + " 00.00:00");
}

TEST_F(Cursors, BeforeAnyLoadEachLineStaysWhereItWasPlaced) {
    window.press(0, 100, Qt::LeftButton);
    window.press(3, 300, Qt::RightButton);
    window.press(2, 200, Qt::LeftButton);  // the red line moves; the blue one stays
    for (int i = 0; i < 6; ++i) {
        const QImage shown = window.panel(i).renderedArea();
        EXPECT_FALSE(columnIs(shown, 100, kRed)) << i;
        EXPECT_EQ(columnIs(shown, 200, kRed), i % 2 == 0) << i;
        EXPECT_EQ(columnIs(shown, 300, kBlue), i % 2 == 1) << i;
    }
}

TEST_F(Cursors, OtherButtonsDoNothing) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(100)));
    const QImage before = window.panel(0).renderedArea();
    window.press(0, 10, Qt::MiddleButton);
    Picture1_MouseDown(shell, window.controls, 0, 0, 30);
    EXPECT_EQ(window.panel(0).renderedArea(), before);
    EXPECT_EQ(value(0), "0Vac");
    EXPECT_EQ(timing(0), "0h 0m");
    EXPECT_EQ(state().CursorColour[0], (Rgb{}));
}

TEST_F(Cursors, MovingACursorLeavesTheGraphWhole) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(4095)));
    std::array<QImage, 6> graph;
    for (int i = 0; i < 6; ++i) {
        graph[i] = window.panel(i).renderedArea();
    }
    window.press(0, 300, Qt::RightButton);
    window.press(0, 100, Qt::LeftButton);
    window.press(2, 200, Qt::LeftButton);  // the red line moves on
    for (int i = 0; i < 6; ++i) {
        const QImage shown = window.panel(i).renderedArea();
        EXPECT_EQ(columnOf(shown, 100), columnOf(graph[i], 100)) << i;
        EXPECT_EQ(columnIs(shown, 200, kRed), i % 2 == 0) << i;
        EXPECT_EQ(columnIs(shown, 300, kBlue), i % 2 == 0) << i;
    }
    // Red over blue and away again: the blue line stays whole.
    window.press(0, 300, Qt::LeftButton);
    window.press(0, 400, Qt::LeftButton);
    EXPECT_TRUE(columnIs(window.panel(4).renderedArea(), 300, kBlue));
    // To graph 2: every first-half panel shows its graph again, bar the blue line.
    window.press(5, 10, Qt::LeftButton);
    for (int i : {0, 2, 4}) {
        QImage expected = graph[i];
        for (int y = 0; y < 61; ++y)
            expected.setPixel(300, y, kBlue);
        EXPECT_EQ(window.panel(i).renderedArea(), expected) << i;
    }
    EXPECT_TRUE(columnIs(window.panel(1).renderedArea(), 10, kRed));
}

TEST_F(Cursors, OnALongRecordACursorReadsTheCompressedGraph) {
    // Two chips; records 6000 to 6049 at 290 V (columns 333 to 342 of graph 2), the rest 210 V.
    ASSERT_NO_FATAL_FAILURE(load(testing::dataLine(8190, [](std::size_t k) {
        return SampleRecord{0, k >= 6000 && k < 6050 ? 290 : 210, 100, 0};
    })));
    window.press(1, 338);
    EXPECT_EQ(value(0), "290Vac");
    EXPECT_EQ(timing(0).rfind("100h ", 0), 0u) << timing(0);
    EXPECT_EQ(window.panel(1).image().pixel(338, 6), kNavy);  // 290 V at y 10
    window.press(1, 330);
    EXPECT_EQ(value(0), "210Vac");
}

}  // namespace
}  // namespace tessaran
