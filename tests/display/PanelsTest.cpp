#include <gtest/gtest.h>

#include <QToolTip>
#include <optional>
#include <random>

#include "display/Cursors.h"
#include "display/DisplayWindow.h"
#include "display/Fixtures.h"
#include "display/InputSamples.h"
#include "energy/Energy.h"
#include "support/FakeShell.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using datafile::SampleRecord;

const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kRed = qRgb(255, 0, 0);

std::array<QImage, 6> pictures(testing::DisplayWindow& window) {
    std::array<QImage, 6> shown;
    for (int i = 0; i < 6; ++i) {
        shown[i] = window.panel(i).renderedArea();
    }
    return shown;
}

// Looks for the colour in any row, because traces may cover parts of a cursor line.
bool columnHas(const QImage& image, int x, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == colour)
            return true;
    }
    return false;
}

// The panels as a polyline through every record of the view draws them, one segment a record,
// straight from the fields of the data line: the picture the column drawing must equal.
std::array<QImage, 6> polylinePicture(const std::string& data, double gain,
                                      const display::RecordLayout& layout) {
    std::array<std::unique_ptr<GraphPanel>, 6> panels;
    for (int i = 0; i < 6; ++i) {
        panels[i] = std::make_unique<GraphPanel>(i);
        // These heights belong to the 230 V range and must match the ones the load sets, or the
        // two pictures would differ everywhere.
        panels[i]->setScaleHeight(i < 2 ? 100 : 256);
    }
    auto field = [&](std::size_t k, std::size_t offset) {
        return datafile::valueAt(data, k * datafile::kRecordLength + offset);
    };
    auto half = [&](std::size_t k) { return layout.halfOf(k); };
    auto x = [&](std::size_t k) { return layout.xOf(k); };
    // The two halves of a view follow each other without a gap, so one run of record numbers
    // covers both graphs, and halfOf picks the panel.
    const std::size_t from = layout.firstOf(0);
    const std::size_t to = layout.firstOf(1) + layout.countOf(1);
    for (std::size_t k = from; k < to; ++k) {
        // Markers are drawn in a pass of their own before any trace, so that the traces lie over
        // them. Only a flag of exactly 1 counts, and its line goes on all three panels of the
        // record's half.
        if (field(k, datafile::kFlagOffset) == 1.0) {
            for (int q = 0; q < 3; ++q) {
                GraphPanel& p = *panels[half(k) + 2 * q];
                p.drawLine(x(k), 0, x(k), p.scaleHeight(), Qt::white);
            }
        }
    }
    auto trace = [&](int first, std::size_t offset, auto heightOf) {
        std::optional<double> lastY;
        for (std::size_t k = from; k < to; ++k) {
            GraphPanel& p = *panels[first + half(k)];
            const double y = heightOf(p, field(k, offset));
            // The first record of a half opens a new panel. The reference line comes first, to lie
            // under the trace. Then the trace begins at x 0 at the height of the previous record,
            // which for graph 2 is the last one of graph 1, so the step between the graphs shows
            // as a stroke at the left edge. At the very start there is no previous height, and the
            // record's own is used.
            if (k == layout.firstOf(half(k))) {
                if (first == 0) {
                    p.drawLine(0, 70, 2050, 70, Qt::yellow);
                }
                p.drawPoint(0, lastY.value_or(y), kNavy);
            }
            p.lineTo(x(k), y, kNavy);
            lastY = y;
        }
    };
    // Heights count downwards from the top: 230 V gives 100 - 30 = 70, and 300 V gives 0. For
    // amps, 1000 hundredths at a gain of 0.1 give 256 - 100 - 3 = 153. Results outside the scale
    // are passed on as they are, leaving the clipping to the panel.
    trace(0, datafile::kVoltsOffset,
          [](const GraphPanel& p, double v) { return p.scaleHeight() - (v - 230 + 30); });
    auto amps = [&](const GraphPanel& p, double a) { return p.scaleHeight() - gain * a - 3; };
    trace(2, datafile::kAmpsC1Offset, amps);
    trace(4, datafile::kAmpsC2Offset, amps);
    std::array<QImage, 6> images;
    for (int i = 0; i < 6; ++i) {
        images[i] = panels[i]->image();
    }
    return images;
}

// Record k reads 200 + k mod 100 volts, so that a reading names its record.
std::string countingLine(std::size_t records) {
    return testing::dataLine(records, [](std::size_t k) {
        const auto n = static_cast<long long>(k);
        return SampleRecord{0, 200 + n % 100, n % 1000, 7 * n % 1000};
    });
}

class Panels : public ::testing::Test {
  protected:
    Panels() : window(shell) {}
    AppState& state() { return shell.state_; }
    // An ASSERT in a helper leaves only the helper. Callers wrap this in ASSERT_NO_FATAL_FAILURE
    // so that a failed load ends the test too. The name serves as both path and name of the slot,
    // and loading under the same name again counts as a reload.
    void load(const std::string& data, const std::string& name = "data.txt") {
        work.write(toQString(name), datafile::fileText(9, 750, data));
        state().SlotPath[0] = state().SlotName[0] = name;
        InputSamples(shell, window.controls);
        ASSERT_TRUE(shell.errors.empty());
    }
    display::Plot& plot() { return window.controls.plot; }
    // Worked out anew from the current view at each call. A layout kept from before a wheel or a
    // load would map columns to the wrong records.
    display::RecordLayout layout() { return plot().layout(); }
    // The record a left press on a column reads.
    std::size_t pressed(int panel, int column) {
        // The press must come first: the cursor is an optional that is empty after a load, and
        // reading it then is undefined.
        window.press(panel, column);
        return *plot().cursor[0];
    }

    testing::WorkFolder work;
    testing::FakeShell shell;
    testing::DisplayWindow window;
};

TEST_F(Panels, ColumnDrawingIsThePolylineThroughEveryRecord) {
    // Wild swings from minute to minute, so that most columns hold a span of rows, off-scale
    // values, and start markers.
    std::mt19937 random(12);
    // The seed is fixed, and the values in braces are evaluated left to right, so the data is the
    // same in every run. Volts from 180 to 319 leave the scale at both ends, and currents above
    // 25.30 A pass the top at this gain.
    const std::string data = testing::dataLine(4095, [&](std::size_t) {
        return SampleRecord{
            random() % 40 == 0 ? 1 : 0, 180 + static_cast<long long>(random() % 140),
            static_cast<long long>(random() % 2600), static_cast<long long>(random() % 50) * 50};
    });
    ASSERT_NO_FATAL_FAILURE(load(data));
    const std::array<QImage, 6> expected = polylinePicture(data, 0.1, layout());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(window.panel(i).image(), expected[i]) << "panel " << i;
    }
}

// A long record draws each column from the extremes of many records at once: the picture is
// still the polyline through every record, at the whole view, at every zoom step to the closest
// and back out, and panned, also where values are no whole numbers or off any scale.
TEST_F(Panels, EveryViewOfALongRecordIsThePolylineThroughEveryRecordOfIt) {
    std::mt19937 random(19);
    const std::string data = testing::dataLine(800'000, [&](std::size_t k) {
        const auto wave = static_cast<long long>(40 * std::sin(static_cast<double>(k) / 300));
        SampleRecord r{random() % 5000 == 0 ? 1 : 0,
                       230 + wave + static_cast<long long>(random() % 9),
                       static_cast<long long>(random() % 2600),
                       k / 700 % 3 == 0 ? 1250 : static_cast<long long>(random() % 40)};
        if (random() % 20000 == 0) {
            r.ampsC1 = 40000;  // off every scale, and wider than the pyramid keeps
        }
        return r;
    });
    // The replacements have the same four characters as the fields they overwrite, so the records
    // behind them keep their places. Both records lie in stretches where channel 2 is a steady
    // 1250, which makes a lost odd value visible.
    std::string edited = data;
    // Among channel 2's 1250s: a fraction that shows above the bottom row, and a -0.
    edited.replace(630'350 * datafile::kRecordLength + datafile::kAmpsC2Offset - 1, 4, "99.5");
    edited.replace(632'400 * datafile::kRecordLength + datafile::kAmpsC2Offset - 1, 4, "  -0");
    ASSERT_NO_FATAL_FAILURE(load(edited));
    // The layout is taken at each call, so the expected picture follows the view just set. An
    // ASSERT in here ends only the lambda: a step that differs is reported and the later steps
    // still run.
    auto same = [&](const char* step) {
        const std::array<QImage, 6> expected = polylinePicture(edited, 0.1, layout());
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(window.panel(i).image(), expected[i]) << step << ", panel " << i;
        }
    };
    same("whole");
    for (int notch = 0; notch < 11; ++notch) {
        window.wheel(1, 250, 1);
        same("in");
    }
    ASSERT_EQ(plot().view.count, display::kClosestView);
    window.wheel(0, 100, 3, Qt::ShiftModifier);
    same("panned");
    for (int notch = 0; notch < 11; ++notch) {
        window.wheel(0, 600, -1);
        same("out");
    }
}

TEST_F(Panels, ASingleMinuteSpikeShowsInTheWholeRecordAndItsColumnNamesIt) {
    ASSERT_NO_FATAL_FAILURE(load(testing::dataLine(36855, [](std::size_t k) {
        return k == 20000 ? SampleRecord{0, 300, 987, 0} : SampleRecord{0, 230, 200, 0};
    })));
    const int column = layout().columnOf(20000);
    const QImage volts = window.panel(1).image();
    EXPECT_EQ(volts.pixel(column, 0), kNavy);  // 300 V at y 0
    EXPECT_NE(volts.pixel(column - 2, 0), kNavy);
    // Resting the pointer there.
    const QPoint at(GraphPanel::kBorder + column, 30);
    QHelpEvent help(QEvent::ToolTip, at, window.panel(1).mapToGlobal(at));
    QApplication::sendEvent(&window.panel(1), &help);
    EXPECT_TRUE(QToolTip::text().endsWith("\nlowest 230 V, highest 300 V"))
        << QToolTip::text().toStdString();
    // Three notches in about it, and it is a record of its own.
    window.wheel(1, column, 6);
    const int spike = layout().columnOf(20000);
    EXPECT_EQ(Picture1_ToolTip(window.controls, 3, spike), "333h 20m\nno clock time\n9.87 A");
}

TEST_F(Panels, ZoomedInEveryRecordOfTheViewCanBeChosen) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(36855)));
    const std::size_t pointed = layout().recordAtColumn(1, 300);
    window.wheel(1, 300, 1);
    EXPECT_EQ(plot().view.count, 36855u / 2);
    window.wheel(1, 300, 20);  // no closer than the closest zoom
    const display::View view = plot().view;
    ASSERT_EQ(view.count, display::kClosestView);
    EXPECT_NEAR(static_cast<double>(pressed(1, 300)), static_cast<double>(pointed), 30);

    // Column by column the presses read the view's records in order, none left out.
    std::size_t expected = view.first;
    for (int half = 0; half < 2; ++half) {
        for (int column = 0; column < display::kAreaColumns; ++column) {
            const std::size_t r = pressed(half, column);
            ASSERT_TRUE(r == expected || r == expected + 1) << half << " " << column;
            expected = r;
        }
    }
    EXPECT_EQ(expected, view.first + view.count - 1);
    EXPECT_EQ(pressed(0, 0), view.first);
    // After the sweep the red cursor stands on the view's first record, and the volts show that
    // record's number modulo 100.
    EXPECT_EQ(window.text(window.controls.Value[0]),
              std::to_string(200 + view.first % 100) + "Vac");
}

TEST_F(Panels, PanningStopsAtTheEndsAndTheMiddleButtonShowsTheWholeRecordAgain) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(36855)));
    const std::array<QImage, 6> whole = pictures(window);
    window.wheel(0, 200, 4);
    // Panning past an end must stop the view there with its size unchanged, not shorten it. A
    // positive turn moves towards the start. The last argument makes the wheel pan without Shift.
    const std::size_t count = plot().view.count;
    window.wheel(0, 200, 50, Qt::ShiftModifier);
    EXPECT_EQ(plot().view, (display::View{0, count}));
    window.wheel(0, 200, -100, Qt::NoModifier, true);
    EXPECT_EQ(plot().view, (display::View{36855 - count, count}));
    // Makes sure the picture did change, so that the equality after the middle button proves a
    // return.
    EXPECT_NE(pictures(window), whole);
    window.press(3, 10, Qt::MiddleButton);
    EXPECT_EQ(plot().view, display::View{});
    EXPECT_EQ(pictures(window), whole);
}

TEST_F(Panels, AReloadKeepsTheViewAndAnotherFileStartsWhole) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(8190)));
    window.wheel(0, 200, 2);
    const display::View view = plot().view;
    ASSERT_NE(view, display::View{});
    state().AmpsGain = 1;  // as the slider sets it before it reloads
    InputSamples(shell, window.controls);
    EXPECT_EQ(plot().view, view);
    // The data is the same as before, so the name alone makes this another file and resets the
    // view.
    ASSERT_NO_FATAL_FAILURE(load(countingLine(8190), "other.txt"));
    EXPECT_EQ(plot().view, display::View{});
}

TEST_F(Panels, CursorsStayOnTheirRecordsWhileTheViewChanges) {
    ASSERT_NO_FATAL_FAILURE(load(countingLine(36855)));
    window.press(1, 300, Qt::LeftButton);
    const std::size_t red = *plot().cursor[0];
    const std::string timing = window.text(window.controls.Timing[0]);
    window.wheel(1, 300, 3);
    ASSERT_TRUE(layout().contains(red));
    const int column = layout().columnOf(red);
    for (int i = 0; i < 6; ++i) {
        const QImage shown = window.panel(i).renderedArea();
        // The chosen record lies on graph 2, so the red line appears on the three odd panels and
        // not on the even ones.
        EXPECT_EQ(columnHas(shown, column, kRed), i % 2 == 1) << i;
    }
    EXPECT_EQ(window.text(window.controls.Timing[0]), timing);
    // Panned away from it: no red line anywhere.
    window.wheel(1, 300, 50, Qt::ShiftModifier);
    ASSERT_FALSE(layout().contains(red));
    for (int i = 0; i < 6; ++i) {
        const QImage shown = window.panel(i).renderedArea();
        for (int x = 0; x < shown.width(); ++x) {
            // Red in the top and bottom rows of one column is taken as a cursor line over the full
            // height.
            ASSERT_FALSE(shown.pixel(x, 0) == kRed && shown.pixel(x, 60) == kRed) << i << " " << x;
        }
    }
    window.press(0, 0, Qt::MiddleButton);
    EXPECT_EQ(window.panel(1).renderedArea().pixel(300, 20), kRed);
}

TEST_F(Panels, ClockTimesAtTheCursorsAndUnderThePointer) {
    testing::LocalTimeZone zone("Europe/London");
    window.controls.Timing[0]->setToolTip("Timing at red vertical line");
    // Two sessions of one record each, downloaded at 11:47:30 on Tuesday 8 June 2004: only the
    // last session, record 1 at 11:46:30, has clock time.
    ASSERT_NO_FATAL_FAILURE(
        load(testing::dataLine(2,
                               [](std::size_t k) {
                                   return SampleRecord{1, 230 + static_cast<long long>(k), 100, 0};
                               }),
             "Tessaran 08Jun04 11-47-30.txt"));
    auto tip = [](QWidget* w) { return w->toolTip().toStdString(); };
    const std::string before = "No clock time: before the logger's last restart";
    EXPECT_EQ(tip(window.controls.Timing[0]), "Timing at red vertical line\n" + before);
    EXPECT_EQ(tip(window.controls.Label6),
              "From before the logger's last restart (no clock time) to Tue 08 Jun 2004 11:46");

    window.press(0, 1, Qt::RightButton);
    EXPECT_EQ(window.text(window.controls.Timing[1]), "0h 1m");
    EXPECT_EQ(tip(window.controls.Timing[1]), "Tue 08 Jun 2004 11:46");
    EXPECT_EQ(tip(window.controls.Timing[0]), "Timing at red vertical line\n" + before);
    EXPECT_EQ(Picture1_ToolTip(window.controls, 0, 0).toStdString(),
              "0h 0m\nno clock time\nlowest 230 V, highest 231 V");
    EXPECT_EQ(Picture1_ToolTip(window.controls, 0, 1).toStdString(), "");  // past the trace
    EXPECT_EQ(Picture1_ToolTip(window.controls, 2, 0).toStdString(),
              "0h 0m\nno clock time\n1.00 A");
    window.press(0, 5, Qt::LeftButton);
    EXPECT_EQ(tip(window.controls.Label6), "From Tue 08 Jun 2004 11:46 to Tue 08 Jun 2004 11:46");

    // A file named otherwise has no clock time.
    ASSERT_NO_FATAL_FAILURE(load(countingLine(2), "data.txt"));
    window.press(0, 1, Qt::RightButton);
    EXPECT_EQ(tip(window.controls.Timing[1]),
              "No clock time: the file's name is not a download name");
    EXPECT_EQ(tip(window.controls.Timing[0]),
              "Timing at red vertical line\nNo clock time: the file's name is not a download name");
    EXPECT_EQ(Picture1_ToolTip(window.controls, 0, 0).toStdString(),
              "0h 0m\nno clock time\nlowest 200 V, highest 201 V");
}

TEST_F(Panels, AStretchIsDrawnAsItsFileAndReadsItsOwnClockTimes) {
    testing::LocalTimeZone zone("Europe/London");
    window.controls.Timing[0]->setToolTip("Timing at red vertical line");
    const std::string data = countingLine(5000);
    ASSERT_NO_FATAL_FAILURE(load(data, "data.txt"));
    const std::array<QImage, 6> fromFile = pictures(window);
    const std::string label6 = window.text(window.controls.Label6);
    const std::string cost1 = window.text(window.controls.CostChan1);

    // Records 0 to 2999 from 06:00 on Tuesday 8 June 2004, 3000 to 3999 undated, then a run
    // from 09:00 on Wednesday.
    auto at = [](int day, int hour) {
        return QDateTime(QDate(2004, 6, day), QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch();
    };
    display::Stretch stretch;
    stretch.key = "archive";
    stretch.name = "2004-06-08 to 2004-06-09";
    stretch.dataLine = data;
    stretch.records = datafile::Records(data);
    stretch.price = 750;
    stretch.clock =
        datafile::ClockTime::ofRuns(5000, {{0, 3000, at(8, 6)}, {4000, 1000, at(9, 9)}});
    InputStretch(shell, window.controls, stretch);
    EXPECT_EQ(pictures(window), fromFile);
    EXPECT_EQ(window.text(window.controls.Label9), "2004-06-08 to 2004-06-09");
    EXPECT_EQ(window.text(window.controls.Label6), label6);
    EXPECT_EQ(window.text(window.controls.CostChan1), cost1);
    EXPECT_EQ(state().LoadedData, data);
    auto tip = [](QWidget* w) { return w->toolTip().toStdString(); };
    EXPECT_EQ(tip(window.controls.Timing[0]), "Timing at red vertical line\nTue 08 Jun 2004 06:00");
    EXPECT_EQ(tip(window.controls.Label6), "From Tue 08 Jun 2004 06:00 to Thu 10 Jun 2004 01:39");

    const std::size_t undated = pressed(1, 200);
    ASSERT_GE(undated, 3000u);
    ASSERT_LT(undated, 4000u);
    EXPECT_EQ(tip(window.controls.Timing[0]),
              "Timing at red vertical line\nNo clock time: no download dated this record");
    EXPECT_EQ(tip(window.controls.Label6), "From Tue 08 Jun 2004 06:00 to an undated record");
    window.press(0, 100, Qt::RightButton);
    const std::size_t blue = *plot().cursor[1];
    const std::string pointer = Picture1_ToolTip(window.controls, 0, 100).toStdString();
    const std::string clockLine = display::clockText(QDateTime::fromMSecsSinceEpoch(
        at(8, 6) + static_cast<qint64>(blue) * 60000, Qt::LocalTime));
    EXPECT_EQ(pointer.substr(0, pointer.rfind('\n')),
              energy::TimeText(static_cast<long long>(blue)) + "\n" + clockLine);

    // A reload of the same stretch keeps the view, as a reload of a file does.
    window.wheel(1, 300, 2);
    const display::View view = plot().view;
    ASSERT_NE(view, display::View{});
    InputStretch(shell, window.controls, stretch);
    EXPECT_EQ(plot().view, view);
    EXPECT_FALSE(plot().cursor[0]);
}

// A stretch of two downloads' records, the first hour at 9.00p and the second at 13.50p:
// 1000 W and 500 W, so an hour is 1000 Wh and 500 Wh.
TEST_F(Panels, AStretchOfSeveralPricesCostsEachRecordAtItsOwn) {
    const std::string pound = "\xA3";
    const std::string data = testing::dataLine(120, [](std::size_t k) {
        return SampleRecord{k == 0 ? 1 : 0, 250, 400, 200};
    });
    display::Stretch stretch;
    stretch.key = "archive";
    stretch.name = "2026-09-30 to 2026-10-01";
    stretch.dataLine = data;
    stretch.records = datafile::Records(data);
    stretch.price = 1350;
    stretch.prices = {{0, 900}, {60, 1350}};
    InputStretch(shell, window.controls, stretch);
    const auto cost = [&](std::size_t channel) {
        return window.text(channel == 1 ? window.controls.CostChan1 : window.controls.CostChan2);
    };
    // 900 + 1350 and 450 + 675; at the newest price alone they would be 2700 and 1350.
    EXPECT_EQ(cost(1), "2kWh = " + pound + "0.22:50");
    EXPECT_EQ(cost(2), "1kWh = " + pound + "0.11:25");
    EXPECT_EQ(window.text(window.controls.UnitCost),
              "Per kWh " + pound + "0.09:00 to " + pound + "0.13:50");

    // Between the cursors: the first hour alone; the last half of it and the second hour, 500
    // Wh at 9.00p and 1000 Wh at 13.50p (450 + 1350), 250 Wh and 500 Wh (225 + 675).
    const auto between = [&](std::size_t red, std::size_t blue) {
        plot().cursor = {red, blue};
        showCursorReadouts(shell, window.controls);
    };
    between(0, 59);
    EXPECT_EQ(cost(1), "1kWh = " + pound + "0.09:00");
    between(119, 30);
    EXPECT_EQ(cost(1), "1.5kWh = " + pound + "0.18:00");
    EXPECT_EQ(cost(2), "0.75kWh = " + pound + "0.09:00");

    // A stretch of one price reads as a file of it; a file loaded after one of several prices
    // is at its own.
    stretch.prices = {{0, 1350}};
    InputStretch(shell, window.controls, stretch);
    EXPECT_EQ(cost(1), "2kWh = " + pound + "0.27:00");
    EXPECT_EQ(window.text(window.controls.UnitCost), "Cost per kWh " + pound + "0.13:50");
    stretch.prices = {{0, 900}, {60, 1350}};
    InputStretch(shell, window.controls, stretch);
    ASSERT_NO_FATAL_FAILURE(load(data));
    EXPECT_EQ(cost(1), "2kWh = " + pound + "0.15:00");
    EXPECT_EQ(window.text(window.controls.UnitCost), "Cost per kWh " + pound + "0.07:50");
    between(0, 59);
    EXPECT_EQ(cost(1), "1kWh = " + pound + "0.07:50");
}

}  // namespace
}  // namespace tessaran
