#include "display/InputSamples.h"

#include <QLabel>
#include <cstdint>
#include <optional>
#include <utility>

#include "datafile/DataFile.h"
#include "display/Panels.h"
#include "display/Readouts.h"
#include "energy/Energy.h"
#include "errors/ErrorReport.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace tessaran {

namespace {

// Sets a label's text and repaints it at once, so that it reads right while the load goes on.
void show(QLabel* label, const std::string& text) {
    if (label != nullptr) {
        label->setText(toQString(text));
        label->repaint();
    }
}

// Runs one step of the load. A drive or folder that is not there puts up the Retry/Cancel box:
// Retry runs the step again, Cancel ends the load; any other error goes to the error screen and
// ends the load. Returns the step's result, or nothing when the load must end.
template <class Step>
auto attempt(Shell& shell, Step&& step) -> std::optional<decltype(step())> {
    for (;;) {
        try {
            return step();
        } catch (const RunTimeError& error) {
            shell.dialogs().setBusyPointer(false);
            if (!isDriveNotReady(error.number())) {
                shell.reportError(error);
                return std::nullopt;
            }
            if (!shell.driveNotReady()) {
                return std::nullopt;
            }
        }
    }
}

// The scales the records are drawn at, as the controls stand at this load.
display::PlotScale scaleNow(const AppState& state, const DisplayControls& controls) {
    display::PlotScale scale;
    for (int i = 0; i < 6; ++i) {
        scale.height.at(static_cast<std::size_t>(i)) = controls.Picture1.at(i)->scaleHeight();
    }
    scale.nominal = state.MainsNominal;
    scale.gain = state.AmpsGain;
    const bool on230 = controls.Option2_0 == nullptr || controls.Option2_0->isChecked();
    scale.reference = on230 ? scale.height[0] - 30 : 40;
    return scale;
}

// The first steps of every load: the name it shows, and the panels, readouts and cursors
// back to nothing.
void startLoad(Shell& shell, DisplayControls& controls, const std::string& name) {
    AppState& state = shell.state();
    show(controls.Label9, name);
    shell.dialogs().setBusyPointer(true);
    for (int i = 0; i < 6; ++i) {
        if (GraphPanel* p = controls.Picture1.at(i)) {
            p->clear();
            p->repaint();
        }
        show(controls.Value.at(i), i < 2 ? "0Vac" : "0.0A");
    }
    state.CursorX.fill(0.0f);
    state.CursorPanel.fill(0);
    controls.plot.cursor = {};
    for (QLabel* timing : controls.Timing) {
        show(timing, "0h 0m");
    }
}

// The last steps of a load that found records: draws the plot's records, whose clock time is
// `clock`, and shows the whole-record figures.
void drawLoaded(Shell& shell, DisplayControls& controls, datafile::ClockTime clock) {
    const AppState& state = shell.state();
    display::Plot& plot = controls.plot;
    plot.clock = std::move(clock);
    plot.scale = scaleNow(state, controls);
    drawPlot(controls);

    const std::string symbol = controls.currencySymbol();
    const std::size_t last = plot.records.empty() ? 0 : plot.records.size() - 1;
    const std::array<std::string, 2> costs =
        display::costCaptions(plot.records, 0, last, plot.pricesWith(state.KwhPrice), symbol);
    show(controls.Label6, display::durationText(state.LoadedData));
    show(controls.CostChan1, costs[0]);
    show(controls.CostChan2, costs[1]);
    showClockTimes(controls, 0, 0, 0, last);
    shell.dialogs().setBusyPointer(false);
}

// No file in the slot: the name says so, and the settings are saved as after any load.
void showNoFile(Shell& shell, DisplayControls& controls) {
    show(controls.Label9, kNoFileSelected);
    try {
        shell.saveDefaults();
    } catch (const RunTimeError& error) {
        shell.reportError(error);
    }
}

// Whether the file holds anything; an empty one is taken out of the slot with a message.
bool holdsAnything(Shell& shell, DisplayControls& controls, std::string& slotPath,
                   std::int64_t length) {
    if (length != 0) {
        return true;
    }
    Dialogs& dialogs = shell.dialogs();
    dialogs.beep();
    dialogs.setBusyPointer(false);
    show(controls.Label9, kNoFileSelected);
    slotPath = kNoFileSelected;
    dialogs.messageBox("This file seems to be empty and input has been aborted", box::Exclamation);
    return false;
}

// The previous data line and its records go before the new one is read, so that a reload never
// holds two copies of a long file.
void forgetLoaded(AppState& state, DisplayControls& controls) {
    std::string().swap(state.LoadedData);
    controls.plot.records = datafile::Records();
    controls.plot.clock = datafile::ClockTime();
    controls.plot.prices.clear();  // a file's records hold its one price
    showClockTimes(controls, 0, 0, 0, 0);
}

// The records always follow the line last read, however the load ends.
class RecordsFollowTheLine {
  public:
    RecordsFollowTheLine(display::Plot& plot, const std::string& line, const std::string& path)
        : plot_(plot), line_(line), path_(path) {}
    ~RecordsFollowTheLine() {
        if (plot_.records.empty()) {
            plot_.records = datafile::Records(line_);
            plot_.clock = datafile::ClockTime::of(path_, plot_.records);
        }
    }
    RecordsFollowTheLine(const RecordsFollowTheLine&) = delete;
    RecordsFollowTheLine& operator=(const RecordsFollowTheLine&) = delete;

  private:
    display::Plot& plot_;
    const std::string& line_;
    const std::string& path_;
};

// Line 2, the price, read by its numeric value and shown; line 1 is for people only.
bool readPrice(Shell& shell, DisplayControls& controls, files::LineReader& reader) {
    AppState& state = shell.state();
    const auto price = attempt(shell, [&] {
        state.LoadedData = reader.readLine();
        state.LoadedData = reader.readLine();
        return datafile::priceValue(state.LoadedData);
    });
    if (!price) {
        return false;
    }
    state.KwhPrice = *price;
    show(controls.UnitCost, energy::UnitCostCaption(state.KwhPrice, controls.currencySymbol()));
    return true;
}

// From here the file is the loaded one, also when it holds no records; a different file starts
// whole, a reload keeps the view.
void takeAsLoaded(display::Plot& plot, const std::string& path) {
    if (plot.path != path) {
        plot.view = display::View{};
        plot.path = path;
    }
}

// The data line: the first later line long enough to hold a record. A file that ends before it
// shows its price and draws nothing.
bool readDataLine(AppState& state, files::LineReader& reader) {
    while (!reader.atEnd()) {
        state.LoadedData = reader.readLine();
        if (state.LoadedData.size() >= datafile::kShortestDataLine) {
            return true;
        }
    }
    return false;
}

void load(Shell& shell, DisplayControls& controls) {
    AppState& state = shell.state();
    std::string& slotPath = checkedAt(state.SlotPath, state.CurrentSlot);
    if (slotPath == kNoFileSelected) {
        showNoFile(shell, controls);
        return;
    }
    startLoad(shell, controls, checkedAt(state.SlotName, state.CurrentSlot));
    state.OperationText = slotPath;
    const std::string path = slotPath;
    const auto length = attempt(shell, [&] { return files::length(path); });
    if (!length || !holdsAnything(shell, controls, slotPath, *length)) {
        return;
    }
    auto reader = attempt(shell, [&] { return files::LineReader(path); });
    if (!reader) {
        return;
    }
    display::Plot& plot = controls.plot;
    forgetLoaded(state, controls);
    const RecordsFollowTheLine follow(plot, state.LoadedData, path);
    if (!readPrice(shell, controls, *reader)) {
        return;
    }
    takeAsLoaded(plot, path);
    if (!readDataLine(state, *reader)) {
        shell.dialogs().setBusyPointer(false);
        return;
    }
    reader.reset();
    plot.records = datafile::Records(state.LoadedData);
    drawLoaded(shell, controls, datafile::ClockTime::of(path, plot.records));
}

}  // namespace

void InputStretch(Shell& shell, DisplayControls& controls, const display::Stretch& stretch) {
    AppState& state = shell.state();
    startLoad(shell, controls, stretch.name);
    display::Plot& plot = controls.plot;
    if (plot.path != stretch.key) {
        plot.view = display::View{};
        plot.path = stretch.key;
    }
    std::string().swap(state.LoadedData);
    state.LoadedData = stretch.dataLine;
    state.KwhPrice = stretch.price;
    plot.prices = stretch.prices;
    show(controls.UnitCost,
         display::unitCostText(plot.pricesWith(state.KwhPrice), controls.currencySymbol()));
    plot.records = stretch.records;
    const bool sameCount = stretch.clock.recordCount() == plot.records.size();
    drawLoaded(shell, controls, sameCount ? stretch.clock : datafile::ClockTime());
}

void InputSamples(Shell& shell, DisplayControls& controls) {
    try {
        load(shell, controls);
    } catch (const RunTimeError& error) {
        // Nothing above lets one escape; a fault in the program itself still reaches the user.
        shell.dialogs().setBusyPointer(false);
        shell.reportError(error);
    }
}

}  // namespace tessaran
