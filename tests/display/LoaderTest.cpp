/*
 * Runs InputSamples against files written into a temporary work folder and checks what a load
 * leaves in the labels, the six graph panels, the application state and the recorded dialogs. A
 * test sets the stage first (slot path, voltage range, queued dialog answers or a fault hook),
 * because the loader reads these as it runs. The later checks then go through the same fixture
 * window and fake shell. Pictures are compared by panel pixels, where even panels belong to graph
 * 1 and odd ones to graph 2. Refused and failed loads are checked as much for what they leave
 * alone as for what they change.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "display/DisplayWindow.h"
#include "display/Fixtures.h"
#include "display/InputSamples.h"
#include "display/Summary.h"
#include "energy/Energy.h"
#include "platform/Files.h"
#include "support/FakeShell.h"
#include "support/FaultHook.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using datafile::SampleRecord;
using testing::kPound;

// Traces are navy, the mains reference line yellow and the start markers white, so a colour alone
// tells which drawing step produced a pixel.
const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kWhite = qRgb(255, 255, 255);

const std::string kName = "Tessaran 21May04 10-20-30.txt";
const std::string kPath = "C:\\DATA\\" + kName;

// What a column of a panel shows: row -> colour, background left out.
std::map<int, QRgb> column(const GraphPanel& panel, int x) {
    const QImage area = panel.renderedArea();
    // A row missing from the map is background. Comparing the whole map therefore also proves that
    // nothing else was drawn in the column, and a size of 61 means the column is filled from top
    // to bottom.
    std::map<int, QRgb> shown;
    for (int y = 0; y < area.height(); ++y) {
        if (area.pixel(x, y) != GraphPanel::background().rgb()) {
            shown[y] = area.pixel(x, y);
        }
    }
    return shown;
}

// The rows in which a colour shows anywhere on a panel.
std::set<int> rowsOf(const GraphPanel& panel, QRgb colour) {
    const QImage area = panel.renderedArea();
    std::set<int> rows;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            if (area.pixel(x, y) == colour) {
                rows.insert(y);
            }
        }
    }
    return rows;
}

// Gives each test slot 0 pointing at one file on the emulated C: drive. The folder exists from the
// start but the file does not, so a test that writes nothing sees a missing file, not a missing
// folder.
class Loader : public ::testing::Test {
  protected:
    Loader() : window(shell) {
        QDir(work.driveRoot('C')).mkpath("DATA");
        state().SlotPath[0] = kPath;
        state().SlotName[0] = kName;
    }
    AppState& state() { return shell.state_; }
    // Writes the bytes as given, so a test chooses its own line endings and may leave out the last
    // one.
    void writeFile(std::string_view bytes) {
        testing::writeNative(work.driveRoot('C') + "/DATA/" + toQString(kName), bytes);
    }
    void load(std::string_view bytes) {
        writeFile(bytes);
        InputSamples(shell, window.controls);
    }
    std::string text(QLabel* label) { return window.text(label); }
    const DisplayControls& c() { return window.controls; }

    // Members are built in the order declared, and the window is built from the shell, so the
    // shell must stay above it.
    testing::WorkFolder work;
    testing::FakeShell shell;
    testing::DisplayWindow window;
};

TEST_F(Loader, ShowsTheWholeRecordFigures) {
    // Leaves cursor positions and readouts behind as if from an earlier file, so that the zeros
    // checked below can only come from the load.
    state().CursorX = {5, 6, 7, 8, 9, 10};
    state().CursorPanel = {1, 1, 1, 1, 1, 1};
    c().Value[0]->setText("231Vac");
    c().Timing[1]->setText("1h 2m");
    const std::string data = testing::steadyLine(4095);
    // 230 V at 4.35 A is 1000.5 W. Over 4095 one-minute records that makes 68.284 kWh, and at 7.50
    // pence each 512.13 pence, shown as 5.12:13. The price is kept in hundredths of a penny, hence
    // 750.
    load(datafile::fileText(1, 750, data));

    EXPECT_EQ(text(c().Label9), kName);
    EXPECT_EQ(text(c().UnitCost), "Cost per kWh " + kPound + "0.07:50");
    EXPECT_EQ(text(c().Label6), "68h 15m");
    EXPECT_EQ(text(c().CostChan1), "68.284kWh = " + kPound + "5.12:13");
    EXPECT_EQ(text(c().CostChan2), "0kWh = " + kPound + " 00.00:00");
    EXPECT_EQ(state().KwhPrice, 750);
    EXPECT_EQ(state().LoadedData, data);
    EXPECT_EQ(state().OperationText, kPath);
    EXPECT_EQ(text(c().Value[0]), "0Vac");
    EXPECT_EQ(text(c().Value[5]), "0.0A");
    EXPECT_EQ(text(c().Timing[1]), "0h 0m");
    EXPECT_EQ(state().CursorX, (std::array<float, 6>{}));
    EXPECT_EQ(state().CursorPanel, (std::array<int, 6>{}));
    // The pointer turns busy once and is restored once; a second pair or a missing false would
    // show here.
    EXPECT_EQ(shell.dialogs_.pointerChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_TRUE(shell.dialogs_.shown.empty());
}

// 2060 records: graph 1 full, nine on graph 2; a start marker at record 100.
std::string drawingFixture() {
    // Records 2050, 2051 and 2059 differ from their neighbours so that a single pixel can prove
    // each was drawn: the last of graph 1, the first of graph 2 and the last of the file.
    return testing::dataLine(2060, [](std::size_t k) {
        SampleRecord r{k == 100 ? 1 : 0, 250, 1000, 500};
        if (k == 2050)
            r.volts = 280;
        if (k == 2051)
            r.volts = 210;
        if (k == 2059)
            r.ampsC2 = 0;
        return r;
    });
}

TEST_F(Loader, DrawsEachRecordWhereItsFormulaPutsIt) {
    load(datafile::fileText(1, 750, drawingFixture()));
    // 250 V at y 50 (row 30) over the yellow 230 V line at y 70 (row 42); 10 A at a gain of 0.1
    // at y 153 (row 36); 5 A at y 203 (row 48).
    EXPECT_EQ(column(window.panel(0), 200), (std::map<int, QRgb>{{30, kNavy}, {42, kYellow}}));
    EXPECT_EQ(column(window.panel(2), 200), (std::map<int, QRgb>{{36, kNavy}}));
    EXPECT_EQ(column(window.panel(4), 200), (std::map<int, QRgb>{{48, kNavy}}));

    // Each trace starts at its first record's own point: no stroke at the left edge.
    EXPECT_EQ(column(window.panel(0), 0), (std::map<int, QRgb>{{30, kNavy}, {42, kYellow}}));
    EXPECT_EQ(column(window.panel(2), 0), (std::map<int, QRgb>{{36, kNavy}}));
    EXPECT_EQ(column(window.panel(4), 0), (std::map<int, QRgb>{{48, kNavy}}));

    // The marker of record 100 (column 34) stands on the volts and both amps panels of graph 1,
    // under the traces and the reference line, and on no panel of graph 2.
    for (int i : {0, 2, 4}) {
        // Record 100 lies at x 100, and 2051 units share 717 columns, so it falls in column 34.
        const auto shown = column(window.panel(i), 34);
        EXPECT_EQ(shown.size(), 61u) << i;
        EXPECT_EQ(shown.at(0), kWhite) << i;
        EXPECT_EQ(shown.at(60), kWhite) << i;
    }
    EXPECT_EQ(column(window.panel(0), 34).at(30), kNavy);
    EXPECT_EQ(column(window.panel(0), 34).at(42), kYellow);
    for (int i : {1, 3, 5}) {
        EXPECT_FALSE(rowsOf(window.panel(i), kWhite).count(0)) << i;
    }

    // Record 2050 (280 V, y 20) at the right edge of graph 1, record 2051 (210 V, y 90) at
    // the left edge of graph 2, which has its own reference line.
    EXPECT_EQ(window.panel(0).renderedArea().pixel(716, 12), kNavy);
    EXPECT_EQ(window.panel(1).renderedArea().pixel(0, 54), kNavy);
    // Graph 2 holds nine records, which end in column 2, so this far right the reference line
    // stands alone.
    EXPECT_EQ(column(window.panel(1), 300), (std::map<int, QRgb>{{42, kYellow}}));

    // The last record is drawn on every trace, channel 2 included (0 A at row 60, column 2).
    EXPECT_EQ(window.panel(5).renderedArea().pixel(2, 60), kNavy);
    EXPECT_EQ(window.panel(3).renderedArea().pixel(2, 36), kNavy);
}

TEST_F(Loader, The110VoltRangeHasItsLineAt40) {
    // The range is chosen before the load, which draws with it.
    window.choose110(state());
    load(datafile::fileText(1, 750, testing::dataLine(10, [](std::size_t) {
                                return SampleRecord{0, 110, 0, 0};
                            })));
    // The reference line at y 40 (row 16), 110 V at y 120 (row 48); graph 2 stays blank.
    EXPECT_EQ(column(window.panel(0), 1), (std::map<int, QRgb>{{16, kYellow}, {48, kNavy}}));
    // Ten records end in column 3, yet the reference line runs on past them. Graph 2, which has no
    // records, gets no line at all.
    EXPECT_EQ(column(window.panel(0), 100), (std::map<int, QRgb>{{16, kYellow}}));
    EXPECT_TRUE(rowsOf(window.panel(1), kYellow).empty());
    EXPECT_TRUE(rowsOf(window.panel(1), kNavy).empty());
}

TEST_F(Loader, ALongRecordStaysOnItsOwnPanels) {
    // Two chips: 8190 records, 4095 to a graph; a marker at record 5000 (graph 2, x 453).
    load(datafile::fileText(2, 750, testing::dataLine(8190, [](std::size_t k) {
                                return SampleRecord{k == 5000 ? 1 : 0, 250, 0, 500};
                            })));
    const struct {
        int panel;
        int row;
    } traces[] = {{0, 30}, {1, 30}, {2, 60}, {3, 60}, {4, 48}, {5, 48}};
    for (const auto& t : traces) {
        // With constant readings the trace must keep to one row. A stroke joining the end of graph
        // 1 to the start of graph 2, or running back across a panel, would colour other rows.
        EXPECT_EQ(rowsOf(window.panel(t.panel), kNavy), std::set<int>{t.row}) << t.panel;
        // From the left edge to the right edge of each panel.
        EXPECT_EQ(window.panel(t.panel).renderedArea().pixel(0, t.row), kNavy) << t.panel;
        EXPECT_EQ(window.panel(t.panel).renderedArea().pixel(716, t.row), kNavy) << t.panel;
    }
    for (int i : {1, 3, 5}) {
        EXPECT_EQ(column(window.panel(i), 158).at(0), kWhite) << i;
    }
    for (int i : {0, 2, 4}) {
        EXPECT_TRUE(rowsOf(window.panel(i), kWhite).empty()) << i;
    }
    EXPECT_EQ(text(c().Label6), "136h 30m");
}

TEST_F(Loader, AHandEditedDataLineStillLoads) {
    // Fields far beyond what a logger writes, negative ones, fractions and a broken record.
    load(
        "Rate = 1m   Chips = 1\r\n 750 \r\n"
        "   1,9e99,9e99,  -5, 1.5, 230,-435, 100,   1, 2\r\n");
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(text(c().Label6), "0h 2m");
    // The huge product comes out as 100000000 kWh, and the cost follows from that figure: at 7.50
    // pence it is 7500000 pounds.
    EXPECT_EQ(text(c().CostChan1), "100000000kWh = " + kPound + "7500000.00:00");
    // The second record alone, 230 V at 1.00 A for a minute, would give about 0.003 kWh. The
    // negative current against 9e99 V in the first outweighs it, and the total is shown as zero.
    EXPECT_EQ(text(c().CostChan2), "0kWh = " + kPound + " 00.00:00");
    // The first record's marker is still drawn, whatever its readings.
    EXPECT_EQ(column(window.panel(4), 0).at(0), kWhite);
}

// The summary's whole-record figures (the command line, the day-by-day report) are the ones the
// main window shows, also for lines that end inside a record.
TEST_F(Loader, TheWholeRecordFiguresAreTheSummarys) {
    const std::string steady = testing::dataLine(70, [](std::size_t k) {
        return SampleRecord{0, 229 + static_cast<long long>(k % 3), 437, 1};
    });
    // At 20 characters a record, the second line ends 14 characters into a 71st record and the
    // third stops one character short of its 69th. Window and summary must treat such a tail
    // alike.
    for (const std::string& line : {steady, steady + "   0, 230, 435", steady.substr(0, 1379)}) {
        load(datafile::fileText(1, 750, line));
        const display::Summary s =
            display::summarize(datafile::Records(line), 750, datafile::ClockTime());
        for (int c = 0; c < 2; ++c) {
            const display::ChannelFigures& channel = s.whole.channels[static_cast<std::size_t>(c)];
            // The loop variable hides the fixture's c(), so the controls have to be reached
            // through this.
            EXPECT_EQ(text(c == 0 ? this->c().CostChan1 : this->c().CostChan2),
                      energy::EnergyText(channel.wattHours) + "kWh = " + kPound +
                          energy::MoneyText(channel.cost))
                << line.size();
        }
    }
}

TEST_F(Loader, ThePanelsKeepTheirPictureWhenRepainted) {
    load(datafile::fileText(1, 750, drawingFixture()));
    for (int i = 0; i < 6; ++i) {
        // grab() paints the widget afresh, while renderedArea() gives the drawn picture; the graph
        // area starts 2 pixels in from the widget's top left corner. The conversion is there
        // because images of different formats do not compare as equal.
        const QImage shown = window.panel(i).grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.copy(2, 2, 717, 61), window.panel(i).renderedArea()) << i;
    }
}

TEST_F(Loader, ASlotWithoutAFileOnlySavesTheSettings) {
    state().SlotPath[0] = kNoFileSelected;
    // Puts a mark on the panel first, since on a blank one a cleared picture would look the same
    // as an untouched one.
    window.panel(0).drawPoint(10, 10, Qt::black);
    const QImage before = window.panel(0).renderedArea();
    c().Value[0]->setText("231Vac");
    InputSamples(shell, window.controls);
    EXPECT_EQ(text(c().Label9), kNoFileSelected);
    EXPECT_EQ(shell.saveDefaultsCalls, 1);
    EXPECT_EQ(window.panel(0).renderedArea(), before);
    EXPECT_EQ(text(c().Value[0]), "231Vac");
    EXPECT_TRUE(shell.dialogs_.pointerChanges.empty());
}

TEST_F(Loader, AnEmptyFileIsRefused) {
    // Sets values that a successful load would replace. An empty file must leave the data, the
    // price and its caption as they were, while the slot loses its path but keeps its name.
    state().LoadedData = "previous";
    state().KwhPrice = 12;
    c().UnitCost->setText("Cost per kWh x");
    load("");
    EXPECT_EQ(shell.dialogs_.beeps, 1);
    ASSERT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(shell.dialogs_.shown[0].text,
              "This file seems to be empty and input has been aborted");
    EXPECT_EQ(shell.dialogs_.shown[0].style, box::Exclamation);
    // The pointer is no longer busy when the message appears, so the user does not answer it under
    // a busy pointer.
    EXPECT_FALSE(shell.dialogs_.shown[0].busyPointer);
    EXPECT_EQ(text(c().Label9), kNoFileSelected);
    EXPECT_EQ(state().SlotPath[0], kNoFileSelected);
    EXPECT_EQ(state().SlotName[0], kName);
    EXPECT_EQ(state().LoadedData, "previous");
    EXPECT_EQ(state().KwhPrice, 12);
    EXPECT_EQ(text(c().UnitCost), "Cost per kWh x");
    EXPECT_EQ(text(c().Value[2]), "0.0A");
}

TEST_F(Loader, FilesWithoutADataLineShowThePriceAndDrawNothing) {
    const struct {
        const char* bytes;
        const char* loaded;
    } cases[] = {
        {"Rate = 1m   Chips = 1\r\n 65535 \r\n", " 65535 "},
        {"Rate = 1m   Chips = 1\r\n 65535 \r\nshort\r\n1234567\r\n", "1234567"},
        {"Rate = 1m   Chips = 1\n 65535", " 65535"},
    };
    // The state keeps the last line read, even one too short to be data: the price line itself, or
    // the 7-character line after it. The third case has bare line feeds and no final line end. The
    // price 65535 reads as 655.35 pence, or 6.55:35.
    for (const auto& t : cases) {
        c().Label6->setText("kept");
        c().CostChan1->setText("kept");
        load(t.bytes);
        EXPECT_EQ(text(c().UnitCost), "Cost per kWh " + kPound + "6.55:35");
        EXPECT_EQ(state().LoadedData, t.loaded);
        EXPECT_EQ(text(c().Label6), "kept");
        EXPECT_EQ(text(c().CostChan1), "kept");
        EXPECT_TRUE(rowsOf(window.panel(0), kYellow).empty());
        EXPECT_FALSE(shell.dialogs_.busy);
    }
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(Loader, ShortLinesBeforeTheDataLineArePassedOver) {
    const std::string data = testing::steadyLine(60);
    // An empty line, 3 characters and 7 characters are all passed over. The 60 records then give
    // 1.0005 kWh, shown as 1 kWh.
    load("Rate = 1m   Chips = 1\r\n 750 \r\n\r\nabc\r\n1234567\r\n" + data + "\r\n");
    EXPECT_EQ(state().LoadedData, data);
    EXPECT_EQ(text(c().Label6), "1h 0m");
    EXPECT_EQ(text(c().CostChan1), "1kWh = " + kPound + "0.07:50");
}

TEST_F(Loader, FailuresGoToTheErrorScreen) {
    // The loaded text tells how far the load came: nothing when the file cannot be opened, the
    // heading when the price line is missing, and the price line when its number is refused. The
    // price in the state stays 3 throughout.
    const struct {
        const char* bytes;  // nullptr: no file
        int error;
        const char* loaded;
    } cases[] = {
        {nullptr, err::FileNotFound, ""},
        {"Rate = 1m   Chips = 1\r\n", err::PastEndOfFile, "Rate = 1m   Chips = 1"},
        {"Rate = 1m   Chips = 1\r\n 1000000000 \r\n", err::Overflow, " 1000000000 "},
        {"Rate = 1m   Chips = 1\r\n -750 \r\n", err::Overflow, " -750 "},
    };
    for (const auto& t : cases) {
        shell.errorNumbers.clear();
        state().LoadedData.clear();
        state().KwhPrice = 3;
        // Takes away the previous case's file, so that a case without bytes really finds none.
        QFile::remove(work.driveRoot('C') + "/DATA/" + toQString(kName));
        if (t.bytes != nullptr) {
            writeFile(t.bytes);
        }
        InputSamples(shell, window.controls);
        EXPECT_EQ(shell.errorNumbers, std::vector<int>{t.error});
        EXPECT_EQ(state().LoadedData, t.loaded);
        EXPECT_EQ(state().KwhPrice, 3);
        EXPECT_FALSE(shell.dialogs_.busy);
    }
    EXPECT_TRUE(shell.dialogs_.shown.empty());
}

TEST_F(Loader, AMissingFolderAsksToRetryThenCancels) {
    state().SlotPath[0] = "C:\\GONE\\" + kName;
    // Retry meets the same missing folder and asks again, so two dialogs appear; Cancel then ends
    // the load without the error screen and sets the slot's folder back to the drive root.
    shell.dialogs_.answer({answer::Retry, answer::Cancel});
    InputSamples(shell, window.controls);
    ASSERT_EQ(shell.dialogs_.shown.size(), 2u);
    EXPECT_EQ(shell.dialogs_.shown[1].text, "Drive not ready for\r" + state().SlotPath[0]);
    EXPECT_EQ(shell.dialogs_.shown[1].style, box::RetryCancelExclamation);
    EXPECT_FALSE(shell.dialogs_.shown[0].busyPointer);
    EXPECT_EQ(state().SlotFolder[0], "C:\\");
    EXPECT_EQ(state().OperationText, "C:\\");
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(Loader, RetryRunsTheFailedStepAgainAndTheLoadGoesOn) {
    writeFile(datafile::fileText(1, 750, testing::steadyLine(60)));
    // Declared outside the inner block because the hook holds it by reference and must not outlive
    // it.
    int failures = 1;
    shell.dialogs_.answer({answer::Retry});
    {
        const testing::FaultHookGuard faults([&](files::Operation operation, const QString&) {
            // The counter drops only when a file is opened for reading: the first open fails with
            // a drive error, and the one after Retry gets 0, meaning no fault.
            return operation == files::Operation::OpenRead && failures-- > 0 ? err::DiskNotReady
                                                                             : 0;
        });
        InputSamples(shell, window.controls);
    }
    EXPECT_EQ(shell.dialogs_.shown.size(), 1u);
    EXPECT_EQ(text(c().CostChan1), "1kWh = " + kPound + "0.07:50");
    // 230 V falls on the reference line's own row, 42, and the trace is drawn over it, so navy
    // shows in that row alone.
    EXPECT_EQ(rowsOf(window.panel(0), kNavy), std::set<int>{42});
    EXPECT_FALSE(shell.dialogs_.busy);
}

}  // namespace
}  // namespace tessaran
